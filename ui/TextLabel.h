#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <optional>

namespace dravix {

// A label as the layouts use it: fixed size, text clipped to its area, "&" as the mnemonic
// mark ("&x" underlines x, "&&" draws one "&"), transparent unless it has a background colour.
class TextLabel : public QWidget {
    Q_OBJECT
  public:
    explicit TextLabel(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return text_; }  // as set: the mnemonic marks stay in the text
    void setAlignment(Qt::Alignment alignment);
    Qt::Alignment alignment() const { return alignment_; }
    void setWordWrap(bool on);
    bool wordWrap() const { return wordWrap_; }
    void setTextColor(const QColor& color);
    QColor textColor() const { return textColor_; }
    // A label with a background colour fills its area; without one it is transparent.
    void setBackgroundColor(std::optional<QColor> color);

    // The flags the text is drawn with.
    int drawFlags() const;
    // The room a text needs when this label draws it (its font, flags and width for wrapping),
    // which may be more than the label has: the author tool tells what would be cut off.
    QSize neededSize(const QString& text) const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString text_;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignTop;
    bool wordWrap_ = false;
    QColor textColor_ = Qt::black;
    std::optional<QColor> background_;
};

}  // namespace dravix
