#include "ui/ContentTree.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <utility>

#include "catalogue/Catalogue.h"
#include "catalogue/CatalogueModel.h"
#include "ui/ErrorGuard.h"

namespace dravix {

namespace {

// Keeps the style from highlighting the branch area of a selected row: only the text box is
// highlighted, and only by the delegate.
class TreeStyle : public QProxyStyle {
  public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_ItemView_ShowDecorationSelected) return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

int imageIndexOf(const QModelIndex& index, bool selected) {
    const QVariant v = index.data(selected ? CatalogueModel::kSelectedImageIndexRole
                                           : CatalogueModel::kImageIndexRole);
    return v.isValid() ? v.toInt() : 0;  // a node's image indexes default to 0
}

class NodeDelegate : public QStyledItemDelegate {
  public:
    explicit NodeDelegate(ContentTree* tree) : QStyledItemDelegate(tree), tree_(tree) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        guarded(QStringLiteral("TreeView1Paint"), [&] {
            const bool selected = option.state & QStyle::State_Selected;
            const QRect& r = option.rect;
            const qreal ratio = painter->device()->devicePixelRatioF();
            if (const QPixmap* img = tree_->image(imageIndexOf(index, selected), ratio))
                painter->drawPixmap(r.left(), r.top() + (r.height() - ContentTree::kImageSize) / 2,
                                    *img);
            const QString text = index.data(Qt::DisplayRole).toString();
            const QRect box = textBox(option, text);
            const QPalette& pal = tree_->palette();
            QColor pen = pal.color(QPalette::Text);
            if (selected && tree_->hasFocus()) {
                painter->fillRect(box, pal.color(QPalette::Active, QPalette::Highlight));
                pen = pal.color(QPalette::Active, QPalette::HighlightedText);
            }
            painter->save();
            painter->setFont(option.font);
            painter->setPen(pen);
            painter->drawText(box.adjusted(ContentTree::kTextPadding, 0, 0, 0),
                              Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
            painter->restore();
        });
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QString text = index.data(Qt::DisplayRole).toString();
        return QSize(textBox(option, text).right() + 1 - option.rect.left(), tree_->rowHeight());
    }

    static QRect textBox(const QStyleOptionViewItem& option, const QString& text) {
        const QFontMetrics fm(option.font);
        const int left = option.rect.left() + ContentTree::kImageSize + ContentTree::kImageGap;
        return QRect(left, option.rect.top(),
                     fm.horizontalAdvance(text) + 2 * ContentTree::kTextPadding,
                     option.rect.height());
    }

  private:
    ContentTree* tree_;
};

// Dotted lines as the window system's tree draws them: every other pixel, aligned to the
// viewport so that the dots of neighbouring rows continue each other.
void dottedVertical(QPainter* p, int x, int y0, int y1) {
    for (int y = y0 + ((y0 & 1) ? 1 : 0); y <= y1; y += 2) p->drawPoint(x, y);
}
void dottedHorizontal(QPainter* p, int y, int x0, int x1) {
    for (int x = x0 + ((x0 & 1) ? 1 : 0); x <= x1; x += 2) p->drawPoint(x, y);
}

bool hasNextSibling(const QModelIndex& index) {
    return index.row() + 1 < index.model()->rowCount(index.parent());
}

}  // namespace

ContentTree::ContentTree(QWidget* parent) : QTreeView(parent), model_(new CatalogueModel(this)) {
    setModel(model_);
    // The header goes first: while it is shown, every change of style or font measures its
    // caption, which loads the fonts (fontconfig's whole configuration) long before any text is
    // drawn.
    setHeaderHidden(true);
    // The one column always fills the viewport exactly, however narrow a skin makes the tree.
    // Qt keeps a stretched column at least as wide as its size before the stretch (100) and as
    // the widest glyph of the header's font: in a narrower tree, with no scroll bar shown, the
    // Right key and a sideways wheel would then shift the lines and images out of place. Asking
    // the font for its widest glyph is also what loaded every font before the splash was up.
    header()->setMinimumSectionSize(0);
    auto* style = new TreeStyle;
    style->setParent(this);
    setStyle(style);
    setItemDelegate(new NodeDelegate(this));
    header()->resizeSection(0, 0);  // the floor of the stretched column
    header()->setStretchLastSection(true);
    setFrameShape(QFrame::NoFrame);
    setIndentation(19);
    setRootIsDecorated(false);
    setItemsExpandable(true);
    setExpandsOnDoubleClick(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setTextElideMode(Qt::ElideNone);  // cut off, with the whole text in a tip
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setIconSize(QSize(kImageSize, kImageSize));
    setUniformRowHeights(true);
    setAllColumnsShowFocus(false);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_MacShowFocusRect, false);

    // The selection follows the current node, as in the window system's tree: whichever way
    // the current node moves, it is also the selected one.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid() && !selectionModel()->isSelected(current))
                    selectionModel()->select(current, QItemSelectionModel::ClearAndSelect);
                emit currentNodeChanged(current);
            });
}

const Catalogue* ContentTree::catalogue() const {
    return model_->catalogue();
}

const CatalogueEntry* ContentTree::currentEntry() const {
    return CatalogueModel::entryAt(currentIndex());
}

QModelIndex ContentTree::indexOf(const CatalogueEntry* entry) const {
    return model_->indexOf(entry);
}

void ContentTree::selectEntry(const CatalogueEntry* entry) {
    const QModelIndex index = indexOf(entry);
    if (!index.isValid()) return;
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent()) expand(p);
    setCurrentIndex(index);
    scrollTo(index);
}

const CatalogueEntry* entryOf(const QModelIndex& index) {
    if (index.isValid() && !qobject_cast<const CatalogueModel*>(index.model())) return nullptr;
    return CatalogueModel::entryAt(index);
}

const TMyRec* recordOf(const QModelIndex& index) {
    const CatalogueEntry* e = entryOf(index);
    return e ? e->record.get() : nullptr;
}

QModelIndex findNode(const ContentTree& tree, const QStringList& texts) {
    return tree.catalogueModel()->find(texts);
}

void FillTreeView(ContentTree* tree, const FillContext& context) {
    tree->showCatalogue(nullptr);
    if (!context.catalogue) return;  // never opened: nothing to add, no hourglass
    tree->showCatalogue(std::make_shared<const Catalogue>(walkCatalogue(context)));
}

void ContentTree::showCatalogue(std::shared_ptr<const Catalogue> catalogue) {
    model_->setCatalogue(std::move(catalogue));
}

void ContentTree::setImageList(std::vector<QPixmap> images,
                               std::function<std::vector<QPixmap>()> doubleSize) {
    images_ = std::move(images);
    images2x_.clear();
    makeImages2x_ = std::move(doubleSize);
    viewport()->update();
}

const QPixmap* ContentTree::image(int index, qreal devicePixelRatio) const {
    const QPixmap* normal = image(index);
    if (!normal || devicePixelRatio <= 1) return normal;
    if (makeImages2x_) images2x_ = std::exchange(makeImages2x_, nullptr)();
    if (size_t(index) >= images2x_.size() || images2x_[size_t(index)].isNull()) return normal;
    return &images2x_[size_t(index)];
}

void ContentTree::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const QModelIndex node = currentIndex();
    if (!enter || !node.isValid() || (event->modifiers() & ~Qt::KeypadModifier)) {
        QTreeView::keyPressEvent(event);
        return;
    }
    event->accept();
    if (event->isAutoRepeat()) return;  // one launch for one press, however long it is held
    if (model()->hasChildren(node))
        setExpanded(node, !isExpanded(node));
    else
        emit enterOnItem();
}

const QPixmap* ContentTree::image(int index) const {
    if (index < 0 || size_t(index) >= images_.size() || images_[size_t(index)].isNull())
        return nullptr;
    return &images_[size_t(index)];
}

int ContentTree::rowHeight() const {
    // Text height plus three, at least the image height, rounded down to an even number.
    const int h = std::max(fontMetrics().height() + 3, kImageSize);
    return h & ~1;
}

QRect ContentTree::textBoxRect(const QModelIndex& index) const {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    return NodeDelegate::textBox(option, index.data(Qt::DisplayRole).toString());
}

bool ContentTree::isTextCutOff(const QModelIndex& index) const {
    return index.isValid() && textBoxRect(index).right() >= viewport()->width();
}

// The window system's tree never loses its selection to the user: Ctrl with a click or the
// space bar, which would deselect in Qt, selects the node like any other click or key.
QItemSelectionModel::SelectionFlags ContentTree::selectionCommand(const QModelIndex& index,
                                                                  const QEvent* event) const {
    QItemSelectionModel::SelectionFlags flags = QTreeView::selectionCommand(index, event);
    if (index.isValid() && (flags & (QItemSelectionModel::Deselect | QItemSelectionModel::Toggle)))
        flags = QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    return flags;
}

void ContentTree::drawBranches(QPainter* painter, const QRect& rect,
                               const QModelIndex& index) const {
    // One column of indentation per level above the node; top-level nodes have none, so there
    // are no lines at the root.
    const int indent = indentation();
    int depth = 0;
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent()) ++depth;
    if (depth == 0) return;
    painter->save();
    painter->setPen(lineColor());
    const int midY = rect.top() + rect.height() / 2;
    const int right = rect.left() + depth * indent;
    // The node's own column: down from the row's top to its middle, on to the bottom when a
    // sibling follows, and across to the image.
    QModelIndex node = index;
    int column = depth - 1;
    int x = rect.left() + column * indent + indent / 2;
    dottedVertical(painter, x, rect.top(), hasNextSibling(node) ? rect.bottom() : midY);
    dottedHorizontal(painter, midY, x, right - 1);
    // The columns of the ancestors: a full line where an ancestor has a sibling below it.
    for (node = node.parent(), --column; column >= 0; node = node.parent(), --column) {
        if (!hasNextSibling(node)) continue;
        x = rect.left() + column * indent + indent / 2;
        dottedVertical(painter, x, rect.top(), rect.bottom());
    }
    painter->restore();
}

bool ContentTree::isOnNode(QPoint pos) const {
    const QModelIndex index = indexAt(pos);
    if (!index.isValid()) return false;
    return pos.x() >= visualRect(index).left() && pos.x() <= textBoxRect(index).right();
}

// Only the left button selects, and only on a node itself; a press anywhere else leaves the
// selection alone (the right button does not select, as in the window system's tree).
bool ContentTree::handlesButton(const QMouseEvent* event) const {
    if (event->button() != Qt::LeftButton) return false;
    return isOnNode(event->position().toPoint()) || !indexAt(event->position().toPoint()).isValid();
}

void ContentTree::mousePressEvent(QMouseEvent* event) {
    if (handlesButton(event))
        QTreeView::mousePressEvent(event);
    else
        event->accept();
}

void ContentTree::mouseReleaseEvent(QMouseEvent* event) {
    if (handlesButton(event))
        QTreeView::mouseReleaseEvent(event);
    else
        event->accept();
}

// No selection by dragging: the window system's tree selects on the press only.
void ContentTree::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
}

void ContentTree::mouseDoubleClickEvent(QMouseEvent* event) {
    if (handlesButton(event)) QTreeView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton) emit doubleClickedAnywhere();
}

bool ContentTree::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        if (isTextCutOff(index))
            QToolTip::showText(help->globalPos(), index.data(Qt::DisplayRole).toString(),
                               viewport(), visualRect(index));
        else
            QToolTip::hideText();
        return true;
    }
    return QTreeView::viewportEvent(event);
}

void ContentTree::focusInEvent(QFocusEvent* event) {
    QTreeView::focusInEvent(event);
    viewport()->update();
}

void ContentTree::focusOutEvent(QFocusEvent* event) {
    QTreeView::focusOutEvent(event);
    viewport()->update();
}

}  // namespace dravix
