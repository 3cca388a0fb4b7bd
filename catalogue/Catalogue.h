#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "common/Error.h"
#include "common/IniFile.h"

namespace dravix {

class PictureReader;

// The entry record of one tree node: an item's data, or a group's banner (texts empty).
// It names its picture and never holds one: pictures come from the medium later, through a
// PictureReader, by their slot.
struct TMyRec {
    QString Naslov;       // title, as read
    QString Opis;         // description, "<BR>" already turned into CR LF
    QString Ocjena;       // rating, free text
    QString CMDPath;      // as written, resolved only when selected
    QString CMDParam;     // as written, resolved only when selected
    QString PicPath;      // the picture file, resolved (catalogue form); empty when none is named
    int picture = -1;     // its slot in Catalogue::pictures; -1 when none is named
    int pictureLine = 0;  // the catalogue line that names it
    QString pictureWritten;  // the picture's value as written, for the author's messages
    // The lines of the item's values (0: not in the file), for the author's messages.
    struct Lines {
        int Naslov = 0, Opis = 0, Ocjena = 0, CMDPath = 0, CMDParam = 0;
    } lines;
};

// Node images of the content tree.
enum NodeImage { kImageNormal = 0, kImageSelected = 1, kImageSpare = 2 };

// Where a node came from: the key that made it, in the section that lists it. The node's own
// section (a group's items, a subgroup's children, an item's values) is the one the key names.
struct EntrySource {
    QString file;     // the catalogue file
    QString section;  // the section that lists the key
    QString key;      // as written: "!Name" for a subgroup
    int line = 0;     // the key's line
};

// One node of the content tree as the walk built it: plain data, no widget, no picture bytes.
struct CatalogueEntry {
    enum class Kind : unsigned char { Group, Subgroup, Item };

    QString text;
    Kind kind = Kind::Item;
    EntrySource source;
    int imageIndex = kImageNormal;
    int selectedImageIndex = kImageNormal;
    std::unique_ptr<TMyRec> record;  // null: a group without a banner
    std::vector<CatalogueEntry> children;
    // The first picture slot the walk had not yet named when it reached this node: the
    // pictures from that slot on are those of the nodes that follow it in the walk.
    int nextPicture = 0;
    // Set once the walk is done (linkCatalogue): the node above (null at the top) and this
    // node's place among its siblings.
    const CatalogueEntry* parent = nullptr;
    int row = 0;

    const QString& section() const { return source.key; }  // the node's own section
    bool isItem() const { return kind == Kind::Item; }
};

// The whole catalogue as the walk found it. Built once, then only read.
struct Catalogue {
    QString file;  // the catalogue file, as the author tool names it
    std::vector<CatalogueEntry> topLevel;
    // Every picture file named, once however many nodes name it, in the order the walk first
    // names them.
    QStringList pictures;
};

// Sets every entry's parent and row; the walk does it when done. Call it again after changing
// the tree by hand.
void linkCatalogue(Catalogue& catalogue);

// Every node in walk order (a node, then its children), with a visitor that may stop the walk
// by returning false.
void forEachEntry(const Catalogue& catalogue,
                  const std::function<bool(const CatalogueEntry&)>& visit);

// What the walk needs from its surroundings.
struct FillContext {
    QString appPath;                     // gbAppPath
    const IniFile* catalogue = nullptr;  // gbINI; null when it was never opened
    DiagnosticSink* sink = nullptr;      // null in the menu: silent
    // The main window's cursor: true = hourglass, false = default.
    std::function<void(bool)> setBusyCursor;
    // Items done out of items listed so far, and the picture files named so far.
    std::function<void(int done, int listed, int pictures)> progress;
    // The author tool: every picture is read into this as the walk names it, and one that
    // cannot be read is reported at each line that names it. The menu reads none during the
    // walk.
    PictureReader* readPicturesNow = nullptr;
};

// Subgroups nest at most this deep; a deeper chain, or a loop, gets no further children.
constexpr int kMaxSubgroupDepth = 64;
// A section listed more than once is filled again each time, so a few lines can ask for an
// exponential tree. Nodes added by such repeats stop at this many; each section's first fill,
// which the file's own size bounds, does not count.
constexpr int kMaxRepeatedNodes = 50'000;
// The tree holds at most this many nodes; the walk ends there.
constexpr int kMaxTreeNodes = 250'000;

// The catalogue's file name, and its path: gbAppPath + "\CDIndex.inf".
inline constexpr char kCatalogueFileName[] = "CDIndex.inf";
QString catalogueFilePath(const QString& appPath);

// Walks the catalogue from the root section "Grupa" (FillTreeCDSadrzaj and
// FillTreeCDSadrzaj_Items): the tree's nodes and records, and the pictures they name.
Catalogue walkCatalogue(const FillContext& context);

// Resolves a path written relative to the content root, as the launch target does.
QString resolveContentPath(const QString& appPath, const QString& written);

}  // namespace dravix
