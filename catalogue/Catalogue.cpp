#include "catalogue/Catalogue.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>

#include "catalogue/CatalogueAdvice.h"
#include "catalogue/PictureReader.h"
#include "common/Advice.h"
#include "common/Paths.h"
#include "platform/NativePath.h"

namespace dravix {

namespace {

const QString kRootSection = QStringLiteral("Grupa");
const QString kBannerKey = QStringLiteral(".PicPath");  // compared exactly, letter case included
const QString kBr = QStringLiteral("<BR>");
const QString kCrLf = QStringLiteral("\r\n");

// The keys of an item's section.
const QStringList& itemKeys();

class Walk {
  public:
    Walk(const FillContext& c, Catalogue& out) : c_(c), ini_(*c.catalogue), out_(out) {}

    // Fills the children of one root or subgroup section.
    void fillSection(CatalogueEntry* parent, const QString& section, int depth);

  private:
    void fillItems(CatalogueEntry& group, const QString& parentSection);
    // An item named in a group whose own section is missing (its key written in the group's
    // section, often one of an item's keys or the banner's).
    void warnNoItemSection(const QString& section, const IniFile::KeyName& key);
    std::unique_ptr<TMyRec> itemRecord(const QString& section);
    CatalogueEntry& addNode(CatalogueEntry* parent, const QString& text, const QString& section,
                            const IniFile::KeyName& key, CatalogueEntry::Kind kind);
    std::unique_ptr<TMyRec> bannerRecord(const QString& section);
    // Names base + written as the record's picture (written as the catalogue has it, for the
    // author's messages).
    void namePicture(TMyRec& rec, const QString& base, const QString& written,
                     const QString& section, const QString& key, int line);
    void checkLaunchPath(const QString& section, const QString& key, const QString& written);
    void checkLaunchFileReads(const QString& section, const QString& key, int line,
                              const QString& resolved);
    void checkOpenedFile(const QString& section, const QString& key, int line,
                         const QString& written, const QString& resolved, bool hasCommand);
    // What the menu passes over in an item's section: a key written twice, a key it does not
    // know that is near one it does, an "&" that underlines instead of showing.
    void checkItemKeys(const QString& section);
    void checkMnemonic(const QString& section, const char* key, const QString& text, int line);
    void reportValueCut(const QString& section, const QString& key, const IniFile::Value& v);
    IniFile::Value readValue(const QString& section, const QString& key);
    void tick(int listedMore, int doneMore);
    bool roomForNode(const QString& section, const IniFile::KeyName& key);
    // Marks a section's fill; true when it was filled before, so what it adds is a repeat.
    bool enterSection(const QString& section);

    void error(int line, const QString& message) {
        if (c_.sink) c_.sink->error(ini_.fileName(), line, message);
    }
    void warning(int line, const QString& message) {
        if (c_.sink) c_.sink->warning(ini_.fileName(), line, message);
    }

    const FillContext& c_;
    const IniFile& ini_;
    Catalogue& out_;
    QSet<QString> openSubgroups_;   // folded names of the subgroup sections on the current path
    QSet<QString> filledSections_;  // folded names of every section filled so far
    int repeatDepth_ = 0;           // > 0 inside the fill of a section filled before
    int nodes_ = 0;
    int repeatedNodes_ = 0;
    bool treeFull_ = false;            // the walk has ended at the node limit
    bool repeatsFull_ = false;         // repeats add no more nodes
    QHash<QString, int> pictureSlots;  // by the path as named
    int done_ = 0;
    int listed_ = 0;
    int keyLine_ = 0;  // line of the key being processed, for messages about what it names
};

// The main window shows the hourglass while a section is filled; every pass, nested ones too,
// puts the default cursor back however it ends.
class BusyCursor {
  public:
    explicit BusyCursor(const std::function<void(bool)>& set) : set_(set) {
        if (set_) set_(true);
    }
    ~BusyCursor() {
        if (set_) set_(false);
    }

  private:
    const std::function<void(bool)>& set_;
};

void Walk::tick(int listedMore, int doneMore) {
    listed_ += listedMore;
    done_ += doneMore;
    if (c_.progress) c_.progress(done_, listed_, int(out_.pictures.size()));
}

IniFile::Value Walk::readValue(const QString& section, const QString& key) {
    IniFile::Value v = ini_.readValue(section, key);
    if (v.cut) reportValueCut(section, key, v);
    return v;
}

void Walk::reportValueCut(const QString& section, const QString& key, const IniFile::Value& v) {
    warning(v.line, cutValueMessage(ini_, section, key, v));
}

bool Walk::enterSection(const QString& section) {
    const QString folded = foldName(section);
    if (filledSections_.contains(folded)) return true;
    filledSections_.insert(folded);
    return false;
}

bool Walk::roomForNode(const QString& section, const IniFile::KeyName& key) {
    if (treeFull_) return false;
    if (nodes_ >= kMaxTreeNodes) {
        treeFull_ = true;
        error(key.line, QStringLiteral("[%1] %2: the tree would hold more than %3 nodes; the "
                                       "rest of the catalogue is left out")
                            .arg(section, key.name)
                            .arg(kMaxTreeNodes));
        return false;
    }
    if (repeatDepth_ > 0) {
        if (repeatsFull_) return false;
        if (repeatedNodes_ >= kMaxRepeatedNodes) {
            repeatsFull_ = true;
            error(key.line,
                  QStringLiteral("[%1] %2: sections listed more than once would repeat more than "
                                 "%3 nodes; this and later repeats are left out")
                      .arg(section, key.name)
                      .arg(kMaxRepeatedNodes));
            return false;
        }
        ++repeatedNodes_;
    }
    ++nodes_;
    return true;
}

// A picture is only named here; its bytes come later, off the user-interface thread. Whether
// it can be read changes nothing in the tree: a node whose picture cannot be read keeps its
// record and shows no picture, so one bad picture does not hide the rest of the disc.
void Walk::namePicture(TMyRec& rec, const QString& base, const QString& written,
                       const QString& section, const QString& key, int line) {
    const QString path = joinPath(base, written);
    auto found = pictureSlots.constFind(path);
    const bool first = found == pictureSlots.cend();
    if (first) {
        found = pictureSlots.insert(path, int(out_.pictures.size()));
        out_.pictures.push_back(path);
    }
    rec.PicPath = path;
    rec.picture = *found;
    rec.pictureLine = line;
    PictureReader* reader = c_.readPicturesNow;
    if (!reader) return;
    // The author hears of a picture that cannot be read at every line that names it; the file
    // itself is read once.
    const int slot = reader->add(path);
    const PictureState read = first ? reader->readNow(slot) : reader->state(slot);
    if (read.error) {
        QString problem = pictureProblem(written, path, *read.error);
        if (read.error->kind == ErrorKind::IoError)
            problem += QStringLiteral("; the menu shows no picture for it");
        error(line, QStringLiteral("[%1] %2: %3").arg(section, key, problem));
        return;
    }
    if (const QString empty = emptyPictureProblem(written, path); !empty.isEmpty()) {
        error(line, QStringLiteral("[%1] %2: %3").arg(section, key, empty));
        return;
    }
    // Documents and pictures alike: found here only by ignoring letter case.
    const WrittenPathCheck where = checkWrittenPath(written, path, PathUse::Picture);
    if (!where.problem.isEmpty())
        warning(line, QStringLiteral("[%1] %2: %3").arg(section, key, where.problem));
}

// The menu looks at a program's first bytes to start it, and the program opening a document
// reads all of it: the author hears of a file the medium cannot give whole.
void Walk::checkLaunchFileReads(const QString& section, const QString& key, int line,
                                const QString& resolved) {
    const platform::NativeLookup found = platform::lookupNative(resolved);
    qint64 failedAt = -1;
    if (platform::readThrough(found.path, &failedAt) != platform::ReadStatus::IoError) return;
    const bool program = key == QLatin1String("CMDPath");
    error(line,
          QStringLiteral("[%1] %2: %3; %4")
              .arg(section, key,
                   readErrorMessage(program ? QStringLiteral("file") : QStringLiteral("document"),
                                    found.path, failedAt),
                   !program ? QStringLiteral("the program that opens it cannot read it "
                                             "whole; copy the file again")
                   // The menu looks at no more than a program's first 256 bytes.
                   : failedAt < 256 ? QStringLiteral("the menu opens nothing for this "
                                                     "item; copy the file again")
                                    : QStringLiteral("the item's program starts but cannot "
                                                     "be read whole; copy the file again")));
}

// A switch ("/S", "-silent") where a document belongs: the menu puts the disc's root before it.
bool looksLikeSwitches(const QString& written) {
    return (written.startsWith(QLatin1Char('/')) || written.startsWith(QLatin1Char('-'))) &&
           !written.contains(QLatin1Char('\\'));
}

void Walk::checkLaunchPath(const QString& section, const QString& key, const QString& written) {
    if (!c_.sink || written.isEmpty()) return;
    const bool command = key == QLatin1String("CMDPath");
    const int line = ini_.readValue(section, key).line;
    const QString program = ini_.readString(section, QStringLiteral("CMDPath"));
    if (!command && looksLikeSwitches(written) && !program.isEmpty() &&
        platform::lookupNative(resolveContentPath(c_.appPath, program)).exists) {
        error(line, QStringLiteral("[%1] %2: \"%3\" is no document: %4")
                        .arg(section, key, written, switchesAdvice(program, written)));
        return;
    }
    const QString resolved = resolveContentPath(c_.appPath, written);
    const WrittenPathCheck where =
        checkWrittenPath(written, resolved, command ? PathUse::Command : PathUse::Document);
    if (where.exists) {
        checkLaunchFileReads(section, key, line, resolved);
        checkOpenedFile(section, key, line, written, resolved, !program.isEmpty());
    }
    if (where.problem.isEmpty()) return;
    const QString message = QStringLiteral("[%1] %2: %3").arg(section, key, where.problem);
    if (where.exists)
        warning(line, message);
    else
        error(line, message);
}

// What the menu does with a folder or an empty file where the author most likely meant a
// program or a document.
void Walk::checkOpenedFile(const QString& section, const QString& key, int line,
                           const QString& written, const QString& resolved, bool hasCommand) {
    const QFileInfo info(platform::lookupNative(resolved).path);
    const bool command = key == QLatin1String("CMDPath");
    const QString quoted = QLatin1Char('"') + written + QLatin1Char('"');
    if (info.isDir()) {
        // The shell opens a folder in the file manager (Explorer, or the desktop's opener).
        if (command && !ini_.readString(section, QStringLiteral("CMDParam")).isEmpty()) {
            warning(line, QStringLiteral("[%1] %2: %3 is a folder, and a folder is no program to "
                                         "give CMDParam's document to; name the program that "
                                         "should open it, or leave CMDPath empty and the "
                                         "document opens with its own program")
                              .arg(section, key, quoted));
        } else if (command || !hasCommand) {
            warning(line, QStringLiteral("[%1] %2: %3 is a folder: the menu opens it in the file "
                                         "manager (Explorer on Windows), showing its files; if "
                                         "you meant a program or a document in it, name that "
                                         "file")
                              .arg(section, key, quoted));
        }
        return;
    }
    if (info.isFile() && info.size() == 0)
        warning(line, QStringLiteral("[%1] %2: %3 (%4) is empty, 0 bytes: there is nothing in it "
                                     "to open; copy the file onto the disc again")
                          .arg(section, key, quoted, info.filePath()));
}

const QStringList& itemKeys() {
    static const QStringList keys = {QStringLiteral("Naslov"), QStringLiteral("Opis"),
                                     QStringLiteral("Ocjena"), QStringLiteral("CMDPath"),
                                     QStringLiteral("CMDParam"), QStringLiteral("PicPath")};
    return keys;
}

void Walk::checkItemKeys(const QString& section) {
    QHash<QString, int> seen;  // folded name -> the line that gives its value
    for (const IniFile::KeyName& k : ini_.readSectionWithLines(section)) {
        const auto known = std::find_if(itemKeys().begin(), itemKeys().end(),
                                        [&](const QString& n) { return sameName(n, k.name); });
        if (known == itemKeys().end()) {
            const QString near = nearestName(k.name, itemKeys());
            if (!near.isEmpty())
                warning(k.line, QStringLiteral("[%1] %2: not a key of an item, so the menu "
                                               "ignores it; did you mean %3?")
                                    .arg(section, k.name, near));
            continue;
        }
        const QString folded = foldName(k.name);
        if (const auto it = seen.constFind(folded); it != seen.cend()) {
            warning(k.line, QStringLiteral("[%1] %2: written twice, on lines %3 and %4: the menu "
                                           "uses the value on line %3 and ignores this one; "
                                           "keep one of them")
                                .arg(section, k.name)
                                .arg(*it)
                                .arg(k.line));
            continue;
        }
        seen.insert(folded, k.line);
    }
}

void Walk::checkMnemonic(const QString& section, const char* key, const QString& text, int line) {
    if (const QString advice = mnemonicAdvice(text); !advice.isEmpty())
        warning(line, QStringLiteral("[%1] %2: %3").arg(section, QLatin1String(key), advice));
}

std::unique_ptr<TMyRec> Walk::bannerRecord(const QString& section) {
    auto rec = std::make_unique<TMyRec>();
    const IniFile::Value value = readValue(section, kBannerKey);
    if (!value.text.isEmpty())
        namePicture(*rec, c_.appPath, value.text, section, kBannerKey, value.line);
    rec->pictureWritten = value.text;
    if (rec->pictureLine == 0) rec->pictureLine = value.line;
    return rec;
}

CatalogueEntry& Walk::addNode(CatalogueEntry* parent, const QString& text, const QString& section,
                              const IniFile::KeyName& key, CatalogueEntry::Kind kind) {
    std::vector<CatalogueEntry>& siblings = parent ? parent->children : out_.topLevel;
    CatalogueEntry& node = siblings.emplace_back();
    node.text = text;
    node.kind = kind;
    node.source = EntrySource{out_.file, section, key.name, key.line};
    node.nextPicture = int(out_.pictures.size());
    return node;
}

void Walk::fillSection(CatalogueEntry* parent, const QString& section, int depth) {
    const std::vector<IniFile::KeyName> keys = ini_.readSectionWithLines(section);
    BusyCursor busy(c_.setBusyCursor);
    tick(int(keys.size()), 0);
    for (const IniFile::KeyName& key : keys) {
        if (treeFull_) return;
        keyLine_ = key.line;
        if (key.name == kBannerKey) {
            if (parent) {
                parent->record = bannerRecord(section);
            } else {
                warning(key.line,
                        QStringLiteral("[%1] %2: the root has no node to show a banner; ignored")
                            .arg(section, key.name));
            }
            tick(0, 1);
            continue;
        }
        if (!roomForNode(section, key)) {
            tick(0, 1);
            continue;
        }
        const bool subgroup = key.name.startsWith(QLatin1Char('!'));
        // A node's children go into its own list only, so the reference stays good below.
        CatalogueEntry& node =
            addNode(parent, subgroup ? key.name.mid(1) : key.name, section, key,
                    subgroup ? CatalogueEntry::Kind::Subgroup : CatalogueEntry::Kind::Group);
        node.imageIndex = kImageNormal;
        node.selectedImageIndex = kImageSelected;
        // A group counts as done once its own section is: the count never reaches the end
        // before the walk does.
        if (!subgroup) {
            fillItems(node, section);
            tick(0, 1);
            continue;
        }
        const QString child = key.name;
        const QString folded = foldName(child);
        if (!ini_.hasSection(child)) {
            warning(key.line,
                    QStringLiteral("[%1] %2: section [%3] does not exist: the subgroup stays "
                                   "empty; add [%3], listing its groups")
                        .arg(section, key.name, child));
        } else if (openSubgroups_.contains(folded)) {
            error(key.line,
                  QStringLiteral(
                      "[%1] %2: subgroup [%3] contains itself; its children are not repeated")
                      .arg(section, key.name, child));
        } else if (depth + 1 > kMaxSubgroupDepth) {
            error(key.line,
                  QStringLiteral(
                      "[%1] %2: subgroups nest deeper than %3 levels; the rest is left out")
                      .arg(section, key.name)
                      .arg(kMaxSubgroupDepth));
        } else {
            const int repeat = enterSection(child) ? 1 : 0;
            repeatDepth_ += repeat;
            openSubgroups_.insert(folded);
            fillSection(&node, child, depth + 1);
            openSubgroups_.remove(folded);
            repeatDepth_ -= repeat;
        }
        tick(0, 1);
    }
}

void Walk::fillItems(CatalogueEntry& group, const QString& parentSection) {
    const QString section = group.text;
    if (!ini_.hasSection(section)) {
        warning(
            keyLine_,
            QStringLiteral("[%1] %2: section [%2] does not exist: the group stays empty; add [%2], "
                           "listing its items")
                .arg(parentSection, section));
        return;
    }
    const std::vector<IniFile::KeyName> keys = ini_.readSectionWithLines(section);
    tick(int(keys.size()), 0);
    const int repeat = enterSection(section) ? 1 : 0;
    repeatDepth_ += repeat;
    group.children.reserve(keys.size());
    for (const IniFile::KeyName& key : keys) {
        if (key.name == kBannerKey) {
            group.record = bannerRecord(section);
            tick(0, 1);
            continue;
        }
        if (!roomForNode(section, key)) {
            if (treeFull_) break;
            tick(0, 1);
            continue;
        }
        CatalogueEntry& item = addNode(&group, key.name, section, key, CatalogueEntry::Kind::Item);
        item.imageIndex = kImageNormal;
        if (!ini_.hasSection(key.name)) warnNoItemSection(section, key);
        item.record = itemRecord(key.name);
        item.selectedImageIndex = kImageSelected;
        tick(0, 1);
    }
    repeatDepth_ -= repeat;
}

void Walk::warnNoItemSection(const QString& section, const IniFile::KeyName& key) {
    const QString& s = key.name;
    // An item's key or the banner's written in the group's own section is taken for an item
    // of that name.
    QString meant;
    if (sameName(s, QStringLiteral("PicPath")) || !nearestName(s, {kBannerKey}).isEmpty())
        meant = QStringLiteral("; if you meant the group's banner, write .PicPath, exactly so");
    else if (std::any_of(itemKeys().begin(), itemKeys().end(),
                         [&](const QString& k) { return sameName(k, s); }))
        meant =
            QStringLiteral("; %1 is a key of an item: write it in the item's own section").arg(s);
    warning(key.line,
            QStringLiteral("[%1] %2: item section [%2] does not exist: the item shows nothing and "
                           "opens nothing; add [%2] with its Naslov, Opis, CMDPath ...%3")
                .arg(section, s, meant));
}

// An item's section read into its record, with what the author is told of it, in the order
// the keys are checked.
std::unique_ptr<TMyRec> Walk::itemRecord(const QString& s) {
    auto rec = std::make_unique<TMyRec>();
    const auto read = [&](const char* key, QString& text, int& line) {
        IniFile::Value v = readValue(s, QString::fromLatin1(key));
        text = std::move(v.text);
        line = v.line;
    };
    read("Naslov", rec->Naslov, rec->lines.Naslov);
    read("Opis", rec->Opis, rec->lines.Opis);
    rec->Opis.replace(kBr, kCrLf);
    read("Ocjena", rec->Ocjena, rec->lines.Ocjena);
    read("CMDPath", rec->CMDPath, rec->lines.CMDPath);
    read("CMDParam", rec->CMDParam, rec->lines.CMDParam);
    if (c_.sink) {
        checkItemKeys(s);
        checkMnemonic(s, "Naslov", rec->Naslov, rec->lines.Naslov);
        checkMnemonic(s, "Ocjena", rec->Ocjena, rec->lines.Ocjena);
        checkMnemonic(s, "Opis", ini_.readString(s, QStringLiteral("Opis")), rec->lines.Opis);
    }
    checkLaunchPath(s, QStringLiteral("CMDPath"), rec->CMDPath);
    checkLaunchPath(s, QStringLiteral("CMDParam"), rec->CMDParam);
    const IniFile::Value pic = readValue(s, QStringLiteral("PicPath"));
    rec->pictureWritten = pic.text;
    rec->pictureLine = pic.line;
    if (!pic.text.isEmpty())
        namePicture(*rec, contentRoot(c_.appPath), pic.text, s, QStringLiteral("PicPath"),
                    pic.line);
    return rec;
}

}  // namespace

QString catalogueFilePath(const QString& appPath) {
    return joinPath(appPath, QStringLiteral("\\") + QString::fromLatin1(kCatalogueFileName));
}

QString resolveContentPath(const QString& appPath, const QString& written) {
    return joinPath(contentRoot(appPath), written);
}

Catalogue walkCatalogue(const FillContext& context) {
    Catalogue out;
    if (!context.catalogue) return out;  // never opened: nothing to add, no hourglass
    const IniFile& ini = *context.catalogue;
    out.file = ini.fileName();
    if (context.sink) {
        // A catalogue the medium failed is told as a read error, not as one that is missing.
        reportHowRead(ini, QStringLiteral("catalogue"), *context.sink,
                      QStringLiteral("the menu shows its window with an empty tree, as when there "
                                     "is no catalogue; copy the file again"));
        if (!ini.fileReadError()) reportCatalogueState(ini, *context.sink);
    }
    Walk walk(context, out);
    walk.fillSection(nullptr, kRootSection, 0);
    linkCatalogue(out);
    return out;
}

namespace {

void linkChildren(std::vector<CatalogueEntry>& entries, const CatalogueEntry* parent) {
    int row = 0;
    for (CatalogueEntry& e : entries) {
        e.parent = parent;
        e.row = row++;
        linkChildren(e.children, &e);
    }
}

bool visitAll(const std::vector<CatalogueEntry>& entries,
              const std::function<bool(const CatalogueEntry&)>& visit) {
    for (const CatalogueEntry& e : entries)
        if (!visit(e) || !visitAll(e.children, visit)) return false;
    return true;
}

}  // namespace

void linkCatalogue(Catalogue& catalogue) {
    linkChildren(catalogue.topLevel, nullptr);
}

void forEachEntry(const Catalogue& catalogue,
                  const std::function<bool(const CatalogueEntry&)>& visit) {
    visitAll(catalogue.topLevel, visit);
}

}  // namespace dravix
