#pragma once

#include <QString>
#include <QTreeWidgetItem>
#include <functional>
#include <memory>

#include "common/Error.h"
#include "common/IniFile.h"
#include "common/Picture.h"

class QTreeWidget;

namespace dravix {

// The entry record of one tree node: an item's data, or a group's banner (texts empty).
struct TMyRec {
    QString Naslov;    // title, as read
    QString Opis;      // description, "<BR>" already turned into CR LF
    QString Ocjena;    // rating, free text
    QString CMDPath;   // as written, resolved only when selected
    QString CMDParam;  // as written, resolved only when selected
    Picture pPicture;  // empty when the catalogue names none
};

// Node images of the content tree.
enum NodeImage { kImageNormal = 0, kImageSelected = 1, kImageSpare = 2 };

// A tree node that owns its record. Image indexes are read through item data roles so that
// the tree's delegate can draw the normal or the selected image; they are kept as plain
// numbers, since a large catalogue makes many nodes and a stored role costs far more.
class CatalogueNode : public QTreeWidgetItem {
  public:
    static constexpr int kImageIndexRole = Qt::UserRole + 1;
    static constexpr int kSelectedImageIndexRole = Qt::UserRole + 2;
    static constexpr int kType = QTreeWidgetItem::UserType + 1;

    explicit CatalogueNode(const QString& text);

    TMyRec* record() const { return record_.get(); }
    void setRecord(std::unique_ptr<TMyRec> r) { record_ = std::move(r); }
    int imageIndex() const { return image_; }
    int selectedImageIndex() const { return selectedImage_; }
    void setImageIndex(int i);
    void setSelectedImageIndex(int i);

    QVariant data(int column, int role) const override;
    void setData(int column, int role, const QVariant& value) override;

  private:
    std::unique_ptr<TMyRec> record_;
    int image_ = kImageNormal;
    int selectedImage_ = kImageNormal;
};

// The record a tree item carries, or null (a group without a banner, or a foreign item).
TMyRec* recordOf(const QTreeWidgetItem* item);

// What the walk needs from its surroundings.
struct FillContext {
    QString appPath;                     // gbAppPath
    const IniFile* catalogue = nullptr;  // gbINI; null when it was never opened
    DiagnosticSink* sink = nullptr;      // null in the menu: silent
    // The main window's cursor: true = hourglass, false = default.
    std::function<void(bool)> setBusyCursor;
    // Items done out of items listed so far, for the splash's progress bar.
    std::function<void(int done, int listed)> progress;
};

// Subgroups nest at most this deep; a deeper chain, or a loop, gets no further children.
constexpr int kMaxSubgroupDepth = 64;
// A section listed more than once is filled again each time, so a few lines can ask for an
// exponential tree. Nodes added by such repeats stop at this many; each section's first fill,
// which the file's own size bounds, does not count.
constexpr int kMaxRepeatedNodes = 50'000;
// The tree holds at most this many nodes; the walk ends there.
constexpr int kMaxTreeNodes = 250'000;
// Pictures the tree keeps loaded (decoded pixels, compressed JPEG bytes) stop at this much
// memory; a picture beyond it is left out. A file named more than once is loaded once.
constexpr qint64 kMaxPictureBytes = 768ll << 20;

// The catalogue's file name, and its path: gbAppPath + "\CDIndex.inf".
inline constexpr char kCatalogueFileName[] = "CDIndex.inf";
QString catalogueFilePath(const QString& appPath);

// Removes every node, then fills the tree from the root section "Grupa".
void FillTreeView(QTreeWidget* tree, const FillContext& context);

// The node reached by following node texts from the top level, first match at each level;
// null when there is none.
QTreeWidgetItem* findNode(const QTreeWidget& tree, const QStringList& texts);

// Resolves a path written relative to the content root, as the launch target does.
QString resolveContentPath(const QString& appPath, const QString& written);

}  // namespace dravix
