#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <optional>

namespace dravix {

// A label as the layouts use it: fixed size, text clipped to its area, "&" as the mnemonic
// mark ("&x" underlines x, "&&" draws one "&"), transparent unless it has a background colour.
//
// Two ways of its own to show a text longer than its area: a one-line label may cut it with
// "…" and give the whole text as a tip (elide), and a wrapped one may scroll what does not fit
// (scrolls): a slim bar in the window's colours appears at its right edge only then, the wheel
// scrolls it, and Tab reaches it so that the keys scroll it too.
class TextLabel : public QWidget {
    Q_OBJECT
  public:
    // The bar of a scrolling label: its width, the gap it keeps from the text, and its colours
    // (the gold of the window's frames on a dark track).
    static constexpr int kScrollBarWidth = 4;
    static constexpr int kScrollBarGap = 3;
    static inline const QColor kScrollTrack{60, 50, 38};
    static inline const QColor kScrollThumb{222, 184, 74};

    explicit TextLabel(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return text_; }  // as set: the mnemonic marks stay in the text
    // The text as read: the mnemonic marks taken out ("&&" is one "&").
    QString plainText() const;
    void setAlignment(Qt::Alignment alignment);
    Qt::Alignment alignment() const { return alignment_; }
    void setWordWrap(bool on);
    bool wordWrap() const { return wordWrap_; }
    void setTextColor(const QColor& color);
    QColor textColor() const { return textColor_; }
    // A label with a background colour fills its area; without one it is transparent.
    void setBackgroundColor(std::optional<QColor> color);

    void setElide(bool on);
    bool elides() const { return elide_; }
    bool isElided() const;  // the text is cut with "…" now

    void setScrolls(bool on);
    bool scrolls() const { return scrolls_; }
    bool overflows() const;  // a scrolling label whose text is higher than its area
    int scrollOffset() const { return offset_; }
    int maxScrollOffset() const;
    void scrollTo(int offset);
    QRect scrollBarRect() const;  // empty while the text fits
    QRect scrollThumbRect() const;
    bool showsFocusMark() const { return overflows() && hasFocus(); }

    // The flags the text is drawn with.
    int drawFlags() const;
    // The room a text needs when this label draws it (its font, flags and width for wrapping),
    // which may be more than the label has: the author tool tells what would be cut off.
    QSize neededSize(const QString& text) const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    QString shownText() const;
    QRect textArea() const;  // where the wrapped text runs, beside the bar when there is one
    int textHeight(int width) const;
    int lineStep() const;
    void relayout();   // after a change of text, size or font
    void updateTip();  // the whole text as the tip while it is cut, once the label is shown

    QString text_;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignTop;
    bool wordWrap_ = false;
    QColor textColor_ = Qt::black;
    std::optional<QColor> background_;
    bool elide_ = false;
    bool scrolls_ = false;
    int offset_ = 0;
    int contentHeight_ = 0;  // of the wrapped text beside the bar, while it overflows
    bool overflows_ = false;
    int wheelRemainder_ = 0;
};

}  // namespace dravix
