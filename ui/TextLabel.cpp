/*
 * Draws a text with mnemonic marks inside a fixed area and, where asked, cuts it with an ellipsis
 * or lets it scroll. Changes of text, size, font, wrapping or mode go through relayout(), which
 * works out whether the text overflows, how high it is and how far it may scroll. The painting,
 * the bar, the wheel and the keys read that stored state, so it must be current before they run.
 * Offsets are pixels from the top of the text, held between 0 and maxScrollOffset().
 */
#include "ui/TextLabel.h"

#include <QAccessible>
#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>

#include "ui/ErrorGuard.h"

namespace dravix {

namespace {

constexpr int kWheelLines = 3;  // lines a notch of the wheel scrolls, as desktops default

}  // namespace

TextLabel::TextLabel(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
}

void TextLabel::setText(const QString& text) {
    // Setting the same text again keeps the reader's scroll position and tells a screen reader
    // nothing.
    if (text_ == text) return;
    text_ = text;
    offset_ = 0;  // a new text starts at its top
    relayout();
    update();
    if (QAccessible::isActive()) {  // a screen reader reads the new text
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

QString TextLabel::plainText() const {
    QString plain;
    plain.reserve(text_.size());
    for (qsizetype i = 0; i < text_.size(); ++i) {
        if (text_[i] == QLatin1Char('&')) {
            // Of a pair the second mark is kept and skipped over, so it is not read as the start
            // of another: "R&D && Co" gives "RD & Co". A single mark at the very end is dropped.
            if (i + 1 < text_.size() && text_[i + 1] == QLatin1Char('&')) plain += text_[++i];
            continue;
        }
        plain += text_[i];
    }
    plain.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return plain;
}

void TextLabel::setAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    update();
}

void TextLabel::setWordWrap(bool on) {
    wordWrap_ = on;
    relayout();
    update();
}

void TextLabel::setTextColor(const QColor& color) {
    textColor_ = color;
    update();
}

void TextLabel::setBackgroundColor(std::optional<QColor> color) {
    background_ = color;
    // Qt may leave the area unpainted only while there is no colour; with one, paintEvent fills it
    // all.
    setAttribute(Qt::WA_NoSystemBackground, !background_);
    update();
}

void TextLabel::setElide(bool on) {
    elide_ = on;
    relayout();
    update();
}

void TextLabel::setScrolls(bool on) {
    scrolls_ = on;
    relayout();
    update();
}

int TextLabel::drawFlags() const {
    int flags = int(alignment_) | Qt::TextShowMnemonic | Qt::TextExpandTabs;
    if (wordWrap_) flags |= Qt::TextWordWrap;
    return flags;
}

// Descriptions break lines with CR LF; Qt would draw the CR as a blank.
QString TextLabel::shownText() const {
    QString shown = text_;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return shown;
}

QSize TextLabel::neededSize(const QString& text) const {
    QString drawn = text;
    drawn.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // Wrapping happens at the label's present width, but the height is not limited by the label,
    // so the result can be larger than rect().
    return QFontMetrics(font()).boundingRect(rect(), drawFlags(), drawn).size();
}

bool TextLabel::isElided() const {
    if (!elide_ || wordWrap_ || text_.isEmpty()) return false;
    return fontMetrics().size(Qt::TextShowMnemonic | Qt::TextExpandTabs, shownText()).width() >
           width();
}

bool TextLabel::overflows() const {
    return overflows_;
}

int TextLabel::textHeight(int width) const {
    if (text_.isEmpty()) return 0;
    // The box is made far higher than a text needs, so vertical alignment could only move the text
    // within it; what counts is the wrapped height.
    const int flags = drawFlags() & ~int(Qt::AlignVertical_Mask);
    return fontMetrics()
        .boundingRect(QRect(0, 0, std::max(width, 1), 1 << 24), flags, shownText())
        .height();
}

int TextLabel::lineStep() const {
    // At least 1, because textArea() divides by it.
    return std::max(fontMetrics().lineSpacing(), 1);
}

// A text that scrolls shows whole lines only: a line cut through the middle reads as the end
// of the text, or as nothing at all.
QRect TextLabel::textArea() const {
    if (!overflows_) return rect();
    const int step = lineStep();
    // With a height of 100 and lines of 15, 100 / 15 * 15 gives 90, six whole lines. A label lower
    // than one line gets its own height through the min below.
    const int whole = std::max(step, height() / step * step);
    return QRect(0, 0, std::max(0, width() - (kScrollBarWidth + kScrollBarGap)),
                 std::min(whole, height()));
}

int TextLabel::maxScrollOffset() const {
    // The last position shows the end of the text at the bottom of the area: 400 of text in an
    // area of 90 scrolls up to 310.
    return overflows_ ? std::max(0, contentHeight_ - textArea().height()) : 0;
}

void TextLabel::scrollTo(int offset) {
    // Callers may pass a position beyond either end; it is brought into range here.
    const int clamped = std::clamp(offset, 0, maxScrollOffset());
    if (clamped == offset_) return;
    offset_ = clamped;
    update();
}

QRect TextLabel::scrollBarRect() const {
    if (!overflows_) return QRect();
    return QRect(width() - kScrollBarWidth, 0, kScrollBarWidth, height());
}

QRect TextLabel::scrollThumbRect() const {
    const QRect bar = scrollBarRect();
    if (bar.isEmpty() || contentHeight_ <= 0) return QRect();
    // The thumb's share of the bar is the label's share of the text, but at least 8 pixels: a bar
    // of 100 over a text of 400 gives 25. That leaves 75 to travel, so offset 155 of 310 puts its
    // top at 37. The products are 64-bit so that a long text cannot overflow them.
    const int thumb = std::max(8, int(qint64(bar.height()) * height() / contentHeight_));
    const int travel = bar.height() - thumb;
    const int max = maxScrollOffset();
    const int top = max > 0 ? int(qint64(travel) * offset_ / max) : 0;
    return QRect(bar.left(), bar.top() + top, bar.width(), std::min(thumb, bar.height()));
}

// Measuring text loads the fonts, fontconfig's whole configuration with them: half the work
// of the menu's start. A label not yet on screen waits for its show, so that the splash is up
// before any of that.
void TextLabel::updateTip() {
    if (elide_ && isVisible()) setToolTip(isElided() ? plainText() : QString());
}

void TextLabel::relayout() {
    updateTip();
    const bool before = overflows_;
    // Overflow is judged at the full width, without a bar. It must be stored before the next line,
    // since textArea() reads it and gives the narrower width beside the bar, where the text may
    // wrap into more lines. The offset is clamped last, against the new height. Labels that don't
    // scroll are not measured here.
    overflows_ = scrolls_ && wordWrap_ && textHeight(width()) > height();
    contentHeight_ = overflows_ ? textHeight(textArea().width()) : 0;
    offset_ = std::clamp(offset_, 0, maxScrollOffset());
    if (scrolls_) {
        // A stop for the keyboard only while there is something to scroll.
        setFocusPolicy(overflows_ ? Qt::TabFocus : Qt::NoFocus);
        // Without a focus policy the label would still hold the keyboard it already has, so the
        // focus is passed on.
        if (before && !overflows_ && hasFocus()) focusNextChild();
    }
}

void TextLabel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void TextLabel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateTip();
}

void TextLabel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) relayout();
}

void TextLabel::wheelEvent(QWheelEvent* event) {
    if (!overflows_) {
        // Left unaccepted, the event goes on to the parent widget.
        event->ignore();
        return;
    }
    // A notch is 120 units, and fine wheels send less at a time. Three deltas of 50 make 150: one
    // notch is scrolled and 30 is kept for the next event. Division rounds towards zero, so the
    // rest keeps its sign when scrolling the other way.
    wheelRemainder_ += event->angleDelta().y();
    const int notches = wheelRemainder_ / 120;
    wheelRemainder_ -= notches * 120;
    // Turning the wheel towards the user gives negative deltas and must raise the offset, hence
    // the minus signs. Pixel deltas count only when the device sends no angle.
    const int pixels = event->angleDelta().y() == 0 ? -event->pixelDelta().y()
                                                    : -notches * kWheelLines * lineStep();
    scrollTo(offset_ + pixels);
    event->accept();
}

void TextLabel::keyPressEvent(QKeyEvent* event) {
    if (!overflows_) {
        QWidget::keyPressEvent(event);
        return;
    }
    // A page is one line less than the height, so that a line of the old view stays in sight, but
    // never less than one line.
    const int page = std::max(height() - lineStep(), lineStep());
    switch (event->key()) {
        case Qt::Key_Up:
            scrollTo(offset_ - lineStep());
            break;
        case Qt::Key_Down:
            scrollTo(offset_ + lineStep());
            break;
        case Qt::Key_PageUp:
            scrollTo(offset_ - page);
            break;
        case Qt::Key_PageDown:
            scrollTo(offset_ + page);
            break;
        case Qt::Key_Home:
            scrollTo(0);
            break;
        case Qt::Key_End:
            scrollTo(maxScrollOffset());
            break;
        default:
            // Other keys keep their usual handling and must not reach the accept() below.
            QWidget::keyPressEvent(event);
            return;
    }
    event->accept();
}

void TextLabel::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // The dotted focus mark is drawn in paintEvent, so gaining or losing the focus needs a
    // repaint.
    update();
}

void TextLabel::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void TextLabel::paintEvent(QPaintEvent*) {
    guarded(objectName() + QStringLiteral("Paint"), [this] {
        QPainter painter(this);
        if (background_) painter.fillRect(rect(), *background_);
        if (!text_.isEmpty()) {
            painter.setFont(font());
            painter.setPen(textColor_);
            if (overflows_) {
                const QRect area = textArea();
                painter.save();
                painter.setClipRect(area);
                // Scrolling moves the rectangle up by the offset, and the clip hides what leaves
                // the area. The rectangle is as high as the whole text, so that vertical alignment
                // does not shift it.
                painter.drawText(QRect(area.left(), area.top() - offset_, area.width(),
                                       std::max(contentHeight_, area.height())),
                                 drawFlags(), shownText());
                painter.restore();
            } else if (isElided()) {
                // Cut at the end; a right-aligned text (the rating) then starts at the left, so
                // that its beginning stays in sight.
                const QString cut = fontMetrics().elidedText(shownText(), Qt::ElideRight, width(),
                                                             Qt::TextShowMnemonic);
                const int flags = (drawFlags() & ~int(Qt::AlignHorizontal_Mask)) | Qt::AlignLeft;
                painter.drawText(rect(), flags, cut);
            } else {
                painter.drawText(rect(), drawFlags(), shownText());
            }
        }
        if (overflows_) {
            painter.fillRect(scrollBarRect(), kScrollTrack);
            painter.fillRect(scrollThumbRect(), kScrollThumb);
            if (hasFocus()) {
                painter.setPen(QPen(kScrollThumb, 1, Qt::DotLine));
                // An outline with a one-pixel pen reaches one pixel past the rectangle's right and
                // bottom, so it is drawn one smaller to stay inside the label.
                painter.drawRect(rect().adjusted(0, 0, -1, -1));
            }
        }
    });
}

}  // namespace dravix
