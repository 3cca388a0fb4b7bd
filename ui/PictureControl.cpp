#include "ui/PictureControl.h"

#include <QKeyEvent>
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
    picture2x_ = Picture();
    drawError_.reset();
    invalidateCache();
    if (autoSize_) applyAutoSize();
    update();
}

void PictureControl::setDoubleSizePicture(const Picture& picture) {
    picture2x_ = picture;
    invalidateCache();
    update();
}

void PictureControl::setButton(bool on, bool tabStop) {
    button_ = on;
    tabStop_ = tabStop;
    if (!on) {
        hovered_ = false;
        pressed_ = false;
    }
    updateFocusPolicy();
    update();
}

// A hot zone a skin shrank to nothing cannot be clicked, and Tab passes it by as well.
void PictureControl::updateFocusPolicy() {
    setFocusPolicy(button_ && tabStop_ && !size().isEmpty() ? Qt::TabFocus : Qt::NoFocus);
}

void PictureControl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateFocusPolicy();
}

void PictureControl::click() {
    emit clicked();
}

void PictureControl::setPressed(bool on) {
    if (pressed_ == on) return;
    pressed_ = on;
    if (button_) update();
}

void PictureControl::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const bool activates = key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
    if (!button_ || !activates || (event->modifiers() & ~Qt::KeypadModifier)) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    if (!event->isAutoRepeat()) click();
}

// The mark shows for focus that came by the keyboard. A window coming back to the front gives
// the keyboard back where it was, and the mark with it; a window shown for the first time gives
// it to its first stop, which a mouse user did not ask for.
void PictureControl::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    switch (event->reason()) {
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
        case Qt::ShortcutFocusReason:
            keyboardFocus_ = true;
            break;
        case Qt::ActiveWindowFocusReason:
            break;
        default:
            keyboardFocus_ = false;
    }
    update();
}

void PictureControl::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void PictureControl::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    hovered_ = true;
    if (button_) update();
}

void PictureControl::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    hovered_ = false;
    if (button_) update();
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

// Only where the picture fills the whole control, as every built-in one does: clipped or drawn
// at its own size in a larger control, the picture keeps its pixels as they are.
bool PictureControl::usesDoubleSize() const {
    return devicePixelRatioF() > 1 && !picture2x_.isEmpty() && visiblePart() == rect() &&
           (stretch_ || size() == picture_.size());
}

const QImage& PictureControl::renderedImage() {
    if (picture_.isEmpty()) {
        invalidateCache();
        return cache_;
    }
    const QRect shown = visiblePart();
    const qreal ratio = usesDoubleSize() ? devicePixelRatioF() : 1;
    if (cacheValid_ && cacheSize_ == size() && cacheStretch_ == stretch_ && cacheClip_ == shown &&
        cacheRatio_ == ratio)
        return cache_;
    Decoded<QImage> drawn;
    if (ratio > 1) {
        const QSize device(qRound(width() * ratio), qRound(height() * ratio));
        drawn = picture2x_.render(device, true);
        drawn.value.setDevicePixelRatio(ratio);
    } else {
        drawn = shown == rect() ? picture_.render(size(), stretch_)
                                : picture_.render(size(), stretch_, shown);
    }
    cache_ = std::move(drawn.value);
    cacheRatio_ = ratio;
    drawError_ = std::move(drawn.damage);
    // A picture cut short is left out, as every reader but the JPEG one (which finds the end of
    // the data only when drawing) leaves it out at loading: half a picture over grey looks
    // broken, no picture looks as if the item has none.
    if (drawError_ && drawError_->kind == ErrorKind::Truncated) cache_ = QImage();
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

void PictureControl::paintEvent(QPaintEvent* event) {
    guarded(objectName() + QStringLiteral("Paint"), [this, event] {
        const QImage& image = renderedImage();
        QPainter painter(this);
        if (!image.isNull()) {
            // The widget clips what lies beyond it. A background under other controls has a
            // region of many rectangles to paint; Qt draws an image into such a region a line
            // at a time and hands the lines to a pool of threads it starts for it, while one
            // rectangle at a time is a plain copy on this thread.
            for (const QRect& part : event->region()) {
                painter.setClipRect(part);
                painter.drawImage(renderedOrigin(), image);
            }
            painter.setClipping(false);
        }
        if (!button_) return;
        if (pressed_)
            painter.fillRect(rect(), kPressShade);
        else if (hovered_)
            painter.fillRect(rect(), kHoverLight);
        if (showsFocusMark() && width() > 4 && height() > 4) {
            painter.setPen(QPen(kFocusDark, 1));
            painter.drawRect(rect().adjusted(0, 0, -1, -1));
            painter.setPen(QPen(kFocusGold, 1));
            painter.drawRect(rect().adjusted(1, 1, -2, -2));
        }
    });
}

// Only the left button makes clicks. A press that is the second half of a double-click arrives
// as a double-click event and so starts no click.
void PictureControl::mousePressEvent(QMouseEvent* event) {
    pressInside_ = event->button() == Qt::LeftButton;
    if (pressInside_) setPressed(true);
    emit mousePressed(event->button(), event->position().toPoint());
}

// Only the left button captures the mouse. Qt hands every release to the pressed widget, so a
// release of another button counts only while the pointer is still over the control.
void PictureControl::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const bool left = event->button() == Qt::LeftButton;
    const bool inside = rect().contains(pos);
    const bool click = left && pressInside_ && inside;
    if (left) {
        pressInside_ = false;
        setPressed(false);
    }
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
