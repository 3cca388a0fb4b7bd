#pragma once

#include <QString>
#include <QWidget>
#include <vector>

namespace dravix {

// A page control whose tabs nobody draws: only the active page is shown, placed in the display
// area below the row of button-style tabs.
class PageControl : public QWidget {
    Q_OBJECT
  public:
    // The display area: the 20-pixel button row with its spacing takes 24 rows at the top and
    // the frame keeps 4 pixels on the other sides. Placed at (1, -22) in its panel, the page's
    // origin lands at (5, 2) in the panel's coordinates.
    static constexpr int kTabRowHeight = 24;
    static constexpr int kMargin = 4;

    explicit PageControl(QWidget* parent = nullptr);

    void addPage(QWidget* page);  // the first page added is the active one
    int pageCount() const { return int(pages_.size()); }
    QWidget* page(int index) const { return pages_.at(size_t(index)); }
    int activePageIndex() const { return active_; }
    void setActivePageIndex(int index);
    int indexOf(const QWidget* page) const;  // -1 when it is none of the pages
    QRect displayRect() const;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void placePages();
    std::vector<QWidget*> pages_;
    int active_ = 0;
};

// The hidden description holder. It keeps the text exactly as given (line breaks as CR LF and
// every character as is), which a text document would normalise. It is never shown, so it
// holds the text and nothing more: a text editor here cost a tenth of the start-up.
class MemoControl : public QWidget {
    Q_OBJECT
  public:
    explicit MemoControl(QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const { return text_; }

  private:
    QString text_;
};

// A window that fills itself with one colour and draws nothing else (its caption lies under
// its child).
class PanelControl : public QWidget {
    Q_OBJECT
  public:
    explicit PanelControl(QWidget* parent = nullptr);
    void setColor(const QColor& color);
    void setCaption(const QString& caption) { caption_ = caption; }
    QString caption() const { return caption_; }

  private:
    QString caption_;
};

}  // namespace dravix
