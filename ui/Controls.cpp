/*
 * Page stacking, plain text storage and colour filling for three simple widgets. Adding a page,
 * switching pages and resizing all end in the same placement pass, which derives geometry and
 * visibility afresh from the page list and the active index.
 */
#include "ui/Controls.h"

#include <QPalette>

namespace dravix {

PageControl::PageControl(QWidget* parent) : QWidget(parent) {
    // Transparent: the page control and its pages show the panel's colour through.
    setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);  // no tab stop
}

QRect PageControl::displayRect() const {
    // A control of 200 by 100 gives an area at (4, 24) of 192 by 72.
    return rect().adjusted(kMargin, kTabRowHeight, -kMargin, -kMargin);
}

void PageControl::addPage(QWidget* page) {
    pages_.push_back(page);
    page->setParent(this);
    placePages();
}

void PageControl::setActivePageIndex(int index) {
    // With no pages every index is refused, so the active index stays 0 for the first page added.
    if (index < 0 || index >= pageCount() || index == active_) return;
    active_ = index;
    placePages();
}

int PageControl::indexOf(const QWidget* page) const {
    for (size_t i = 0; i < pages_.size(); ++i)
        if (pages_[i] == page) return int(i);
    return -1;
}

void PageControl::resizeEvent(QResizeEvent*) {
    placePages();
}

void PageControl::placePages() {
    const QRect area = displayRect();
    for (size_t i = 0; i < pages_.size(); ++i) {
        pages_[i]->setGeometry(area);
        // Also shows an active page that setParent hid while moving it here from another parent.
        pages_[i]->setVisible(int(i) == active_);
    }
}

MemoControl::MemoControl(QWidget* parent) : QWidget(parent) {}

void MemoControl::setText(const QString& text) {
    text_ = text;
}

PanelControl::PanelControl(QWidget* parent) : QWidget(parent) {
    // Without this a child widget would not paint the Window colour that setColor puts in the
    // palette.
    setAutoFillBackground(true);
}

void PanelControl::setColor(const QColor& color) {
    QPalette p = palette();
    p.setColor(QPalette::Window, color);
    setPalette(p);
}

}  // namespace dravix
