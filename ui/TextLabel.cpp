#include "ui/TextLabel.h"

#include <QFontMetrics>
#include <QPainter>

#include "ui/ErrorGuard.h"

namespace dravix {

namespace {

// Descriptions break lines with CR LF; Qt would draw the CR as a blank.
QString asDrawn(const QString& text) {
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return shown;
}

}  // namespace

TextLabel::TextLabel(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
}

void TextLabel::setText(const QString& text) {
    if (text_ == text) return;
    text_ = text;
    update();
}

void TextLabel::setAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    update();
}

void TextLabel::setWordWrap(bool on) {
    wordWrap_ = on;
    update();
}

void TextLabel::setTextColor(const QColor& color) {
    textColor_ = color;
    update();
}

void TextLabel::setBackgroundColor(std::optional<QColor> color) {
    background_ = color;
    setAttribute(Qt::WA_NoSystemBackground, !background_);
    update();
}

int TextLabel::drawFlags() const {
    int flags = int(alignment_) | Qt::TextShowMnemonic | Qt::TextExpandTabs;
    if (wordWrap_) flags |= Qt::TextWordWrap;
    return flags;
}

QSize TextLabel::neededSize(const QString& text) const {
    return QFontMetrics(font()).boundingRect(rect(), drawFlags(), asDrawn(text)).size();
}

void TextLabel::paintEvent(QPaintEvent*) {
    guarded(objectName() + QStringLiteral("Paint"), [this] {
        QPainter painter(this);
        if (background_) painter.fillRect(rect(), *background_);
        if (text_.isEmpty()) return;
        painter.setFont(font());
        painter.setPen(textColor_);
        painter.drawText(rect(), drawFlags(), asDrawn(text_));
    });
}

}  // namespace dravix
