#pragma once

#include <QPixmap>
#include <QTreeView>
#include <functional>
#include <memory>
#include <vector>

namespace dravix {

struct Catalogue;
struct CatalogueEntry;
class CatalogueModel;
struct FillContext;
struct TMyRec;

// A node of the content tree: it shows one entry of the catalogue, whose image indexes it
// serves through item data roles so that the tree's delegate can draw the normal or the selected
// image. They are kept as plain numbers, since a large catalogue makes many nodes and a stored
// role costs far more.
// The content tree as the layout wants it: node images from an image list (the normal one, or
// the selected one for the selected node), connecting lines between siblings and children but
// none at the root, no expand buttons, the selection shown only while the tree has the focus,
// and a tip with the whole text of a node that the tree's width cuts off.
class ContentTree : public QTreeView {
    Q_OBJECT
  public:
    static constexpr int kImageSize = 16;
    static constexpr int kImageGap = 3;     // between a node's image and its text box
    static constexpr int kTextPadding = 2;  // inside the text box, left and right

    explicit ContentTree(QWidget* parent = nullptr);

    // The node images, and what makes the same drawn at twice the size for screens with two
    // device pixels to a pixel, called when such a screen first needs them (none: the first list
    // serves every screen). Most screens never do, and the start does not pay for them.
    void setImageList(std::vector<QPixmap> images,
                      std::function<std::vector<QPixmap>()> doubleSize = {});

    // Removes every node, then shows the catalogue (null: nothing). The tree's model keeps the
    // catalogue.
    void showCatalogue(std::shared_ptr<const Catalogue> catalogue);
    const Catalogue* catalogue() const;
    CatalogueModel* catalogueModel() const { return model_; }

    // The entry of the current node (null when there is none), and the node of an entry.
    const CatalogueEntry* currentEntry() const;
    QModelIndex indexOf(const CatalogueEntry* entry) const;
    // Makes an entry's node the current and selected one, every group above it opened.
    void selectEntry(const CatalogueEntry* entry);
    const QPixmap* image(int index) const;  // null outside the list or for an empty image
    // The one to draw on a device with this pixel ratio.
    const QPixmap* image(int index, qreal devicePixelRatio) const;

    // Where a node's text box lies in viewport coordinates, and whether the tree's width cuts
    // it off.
    QRect textBoxRect(const QModelIndex& index) const;
    bool isTextCutOff(const QModelIndex& index) const;
    int rowHeight() const;

    QColor lineColor() const { return QColor(128, 128, 128); }

  signals:
    // A left double-click anywhere in the tree, on a node or on empty space, after the tree's
    // own handling (which opens or closes a group).
    void doubleClickedAnywhere();
    // Enter (or the keypad's) on a node that holds no others: it is to be launched. On a group
    // the key opens or closes it instead.
    void enterOnItem();
    // The current node changed (to an invalid index when there is none).
    void currentNodeChanged(const QModelIndex& current);

  protected:
    QItemSelectionModel::SelectionFlags selectionCommand(
        const QModelIndex& index, const QEvent* event = nullptr) const override;
    void drawBranches(QPainter* painter, const QRect& rect,
                      const QModelIndex& index) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    // Whether a point lies on a node's image or text box, where the window system's tree takes
    // a click; the indentation and the rest of the row are empty space to it.
    bool isOnNode(QPoint pos) const;
    bool handlesButton(const QMouseEvent* event) const;

    std::vector<QPixmap> images_;
    mutable std::function<std::vector<QPixmap>()> makeImages2x_;
    mutable std::vector<QPixmap> images2x_;
    CatalogueModel* model_ = nullptr;
};

// Removes all nodes of the tree, then walks the catalogue from its root section "Grupa" and
// shows what the walk found.
void FillTreeView(ContentTree* tree, const FillContext& context);

// The node reached by following node texts from the top level, first match at each level;
// invalid when there is none.
QModelIndex findNode(const ContentTree& tree, const QStringList& texts);
// The entry a node of the content tree shows (null: none).
const CatalogueEntry* entryOf(const QModelIndex& index);
// The record it carries, or null (a group without a banner, or no entry).
const TMyRec* recordOf(const QModelIndex& index);

}  // namespace dravix
