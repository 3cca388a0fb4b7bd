#include "ui/PictureControl.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "ui/ErrorGuard.h"

namespace dravix {

PictureControl::PictureControl(QWidget* parent) : QWidget(parent) {
    // Nothing is painted where there is no picture: a hot zone shows what lies beneath it.
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
}

void PictureControl::setPicture(const Picture& picture) {
    picture_ = picture;
    drawError_.reset();
    invalidateCache();
    if (autoSize_) applyAutoSize();
    update();
}

void PictureControl::setAutoSize(bool on) {
    autoSize_ = on;
    if (autoSize_) applyAutoSize();
}

void PictureControl::setStretch(bool on) {
    if (stretch_ == on) return;
    stretch_ = on;
    invalidateCache();
    update();
}

void PictureControl::setControlLeft(int left) {
    move(left, y());
}
void PictureControl::setControlTop(int top) {
    move(x(), top);
}

// While auto-size is on the picture decides the size, so a width or height set then is
// overridden at once.
void PictureControl::setControlWidth(int width) {
    resize(std::max(0, width), height());
    if (autoSize_) applyAutoSize();
}

void PictureControl::setControlHeight(int height) {
    resize(width(), std::max(0, height));
    if (autoSize_) applyAutoSize();
}

void PictureControl::applyAutoSize() {
    resize(picture_.isEmpty() ? QSize(0, 0) : picture_.size().expandedTo(QSize(0, 0)));
}

void PictureControl::invalidateCache() {
    cacheValid_ = false;
    cache_ = QImage();
}

const QImage& PictureControl::renderedImage() {
    if (picture_.isEmpty()) {
        invalidateCache();
        return cache_;
    }
    const QRect shown = visiblePart();
    if (cacheValid_ && cacheSize_ == size() && cacheStretch_ == stretch_ && cacheClip_ == shown)
        return cache_;
    // The renderer writes the error only when something went wrong, never with an empty message.
    Error error;
    cache_ = shown == rect() ? picture_.render(size(), stretch_, &error)
                             : picture_.render(size(), stretch_, shown, &error);
    if (!error.message.isEmpty())
        drawError_ = error;
    else
        drawError_.reset();
    cacheSize_ = size();
    cacheStretch_ = stretch_;
    cacheClip_ = shown;
    cacheValid_ = true;
    return cache_;
}

// A skin may make a control far larger than its window, or put most of it outside: only the
// part inside the parent can be seen, and only that part is drawn and kept.
QRect PictureControl::visiblePart() const {
    if (!parentWidget()) return rect();
    return rect() & QRect(-pos(), parentWidget()->size());
}

QPoint PictureControl::renderedOrigin() const {
    const QRect shown = visiblePart();
    // Icons are drawn whole at the control's corner, whatever part of it shows.
    return shown == rect() || picture_.drawsAtOwnSize() ? QPoint(0, 0) : shown.topLeft();
}

void PictureControl::paintEvent(QPaintEvent*) {
    guarded(objectName() + QStringLiteral("Paint"), [this] {
        const QImage& image = renderedImage();
        if (image.isNull()) return;
        QPainter painter(this);
        painter.drawImage(renderedOrigin(), image);  // the widget clips what lies beyond it
    });
}

// Only the left button makes clicks. A press that is the second half of a double-click arrives
// as a double-click event and so starts no click.
void PictureControl::mousePressEvent(QMouseEvent* event) {
    pressInside_ = event->button() == Qt::LeftButton;
    emit mousePressed(event->button(), event->position().toPoint());
}

// Only the left button captures the mouse. Qt hands every release to the pressed widget, so a
// release of another button counts only while the pointer is still over the control.
void PictureControl::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const bool left = event->button() == Qt::LeftButton;
    const bool inside = rect().contains(pos);
    const bool click = left && pressInside_ && inside;
    if (left) pressInside_ = false;
    if (left || inside) emit mouseReleased(event->button(), pos);
    if (click) emit clicked();
}

void PictureControl::mouseDoubleClickEvent(QMouseEvent* event) {
    pressInside_ = false;
    // As the window system orders it: the double-click first, then the press it also is.
    if (event->button() == Qt::LeftButton) emit doubleClicked();
    emit mousePressed(event->button(), event->position().toPoint());
}

}  // namespace dravix
