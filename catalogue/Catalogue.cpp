#include "catalogue/Catalogue.h"

#include <QHash>
#include <QSet>
#include <QTreeWidget>

#include "common/Paths.h"

namespace dravix {

namespace {

const QString kRootSection = QStringLiteral("Grupa");
const QString kBannerKey = QStringLiteral(".PicPath");  // compared exactly, letter case included
const QString kBr = QStringLiteral("<BR>");
const QString kCrLf = QStringLiteral("\r\n");

class Walk {
  public:
    explicit Walk(const FillContext& c) : c_(c), ini_(*c.catalogue) {}

    // Fills the children of one root or subgroup section.
    void fillSection(QTreeWidgetItem* parent, QTreeWidget* tree, const QString& section, int depth);

  private:
    void fillItems(CatalogueNode* group, const QString& parentSection);
    std::unique_ptr<TMyRec> bannerRecord(const QString& section);
    // Loads base + written (written as the catalogue has it, for the author's messages).
    Picture loadOrReport(const QString& base, const QString& written, const QString& section,
                         const QString& key);
    void checkLaunchPath(const QString& section, const QString& key, const QString& written);
    void reportValueCut(const QString& section, const QString& key, const IniFile::Value& v);
    QString readValue(const QString& section, const QString& key);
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
    QSet<QString> openSubgroups_;   // folded names of the subgroup sections on the current path
    QSet<QString> filledSections_;  // folded names of every section filled so far
    int repeatDepth_ = 0;           // > 0 inside the fill of a section filled before
    int nodes_ = 0;
    int repeatedNodes_ = 0;
    bool treeFull_ = false;                     // the walk has ended at the node limit
    bool repeatsFull_ = false;                  // repeats add no more nodes
    QHash<QString, Result<Picture>> pictures_;  // by the path as named
    qint64 pictureBytes_ = 0;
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
    if (c_.progress) c_.progress(done_, listed_);
}

QString Walk::readValue(const QString& section, const QString& key) {
    const IniFile::Value v = ini_.readValue(section, key);
    if (v.cut) reportValueCut(section, key, v);
    return v.text;
}

void Walk::reportValueCut(const QString& section, const QString& key, const IniFile::Value& v) {
    warning(v.line, QStringLiteral("[%1] %2: value longer than %3 characters is cut")
                        .arg(section, key)
                        .arg(IniFile::kMaxValueLength));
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

Picture Walk::loadOrReport(const QString& base, const QString& written, const QString& section,
                           const QString& key) {
    const QString path = joinPath(base, written);
    auto cached = pictures_.constFind(path);
    if (cached == pictures_.cend()) {
        Result<Picture> loaded = loadPicture(path);
        if (loaded && pictureBytes_ + loaded->heldBytes() > kMaxPictureBytes) {
            loaded = Error{ErrorKind::TooLarge, path, 0,
                           QStringLiteral("the pictures loaded for the tree would take more than "
                                          "%1 MB; this one is left out")
                               .arg(kMaxPictureBytes >> 20)};
        }
        if (loaded) pictureBytes_ += loaded->heldBytes();
        cached = pictures_.insert(path, std::move(loaded));
    }
    const Result<Picture>& r = *cached;
    if (r) {
        // Documents and pictures alike: found here only by ignoring letter case.
        if (c_.sink) {
            const WrittenPathCheck where = checkWrittenPath(written, path);
            if (!where.problem.isEmpty())
                warning(ini_.readValue(section, key).line,
                        QStringLiteral("[%1] %2: %3").arg(section, key, where.problem));
        }
        return *r;
    }
    // One bad picture must not hide the rest of the disc: the node keeps its record with an
    // empty picture and the walk goes on.
    const int line = ini_.readValue(section, key).line;
    error(
        line,
        QStringLiteral("[%1] %2: %3").arg(section, key, pictureProblem(written, path, r.error())));
    return Picture();
}

void Walk::checkLaunchPath(const QString& section, const QString& key, const QString& written) {
    if (!c_.sink || written.isEmpty()) return;
    const WrittenPathCheck where =
        checkWrittenPath(written, resolveContentPath(c_.appPath, written));
    if (where.problem.isEmpty()) return;
    const int line = ini_.readValue(section, key).line;
    const QString message = QStringLiteral("[%1] %2: %3").arg(section, key, where.problem);
    if (where.exists)
        warning(line, message);
    else
        error(line, message);
}

std::unique_ptr<TMyRec> Walk::bannerRecord(const QString& section) {
    auto rec = std::make_unique<TMyRec>();
    const QString value = readValue(section, kBannerKey);
    if (!value.isEmpty()) rec->pPicture = loadOrReport(c_.appPath, value, section, kBannerKey);
    return rec;
}

void Walk::fillSection(QTreeWidgetItem* parent, QTreeWidget* tree, const QString& section,
                       int depth) {
    const std::vector<IniFile::KeyName> keys = ini_.readSectionWithLines(section);
    BusyCursor busy(c_.setBusyCursor);
    tick(int(keys.size()), 0);
    for (const IniFile::KeyName& key : keys) {
        if (treeFull_) return;
        keyLine_ = key.line;
        if (key.name == kBannerKey) {
            if (parent) {
                static_cast<CatalogueNode*>(parent)->setRecord(bannerRecord(section));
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
        auto* node = new CatalogueNode(subgroup ? key.name.mid(1) : key.name);
        node->setImageIndex(kImageNormal);
        node->setSelectedImageIndex(kImageSelected);
        if (parent) {
            parent->addChild(node);
        } else {
            tree->addTopLevelItem(node);
        }
        tick(0, 1);
        if (!subgroup) {
            fillItems(node, section);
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
            fillSection(node, tree, child, depth + 1);
            openSubgroups_.remove(folded);
            repeatDepth_ -= repeat;
        }
    }
}

void Walk::fillItems(CatalogueNode* group, const QString& parentSection) {
    const QString section = group->text(0);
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
    // Items are built detached and handed to the group in one call: far cheaper for the tree
    // than one insertion each, and the result is the same.
    QList<QTreeWidgetItem*> items;
    items.reserve(qsizetype(keys.size()));
    for (const IniFile::KeyName& key : keys) {
        if (key.name == kBannerKey) {
            group->setRecord(bannerRecord(section));
            tick(0, 1);
            continue;
        }
        if (!roomForNode(section, key)) {
            if (treeFull_) break;
            tick(0, 1);
            continue;
        }
        auto* item = new CatalogueNode(key.name);
        item->setImageIndex(kImageNormal);
        items.push_back(item);
        auto rec = std::make_unique<TMyRec>();
        const QString& s = key.name;
        if (!ini_.hasSection(s)) {
            warning(key.line,
                    QStringLiteral(
                        "[%1] %2: item section [%2] does not exist: the item shows nothing and "
                        "opens nothing; add [%2] with its Naslov, Opis, CMDPath ...")
                        .arg(section, s));
        }
        rec->Naslov = readValue(s, QStringLiteral("Naslov"));
        rec->Opis = readValue(s, QStringLiteral("Opis")).replace(kBr, kCrLf);
        rec->Ocjena = readValue(s, QStringLiteral("Ocjena"));
        rec->CMDPath = readValue(s, QStringLiteral("CMDPath"));
        rec->CMDParam = readValue(s, QStringLiteral("CMDParam"));
        checkLaunchPath(s, QStringLiteral("CMDPath"), rec->CMDPath);
        checkLaunchPath(s, QStringLiteral("CMDParam"), rec->CMDParam);
        const QString pic = readValue(s, QStringLiteral("PicPath"));
        if (!pic.isEmpty())
            rec->pPicture =
                loadOrReport(contentRoot(c_.appPath), pic, s, QStringLiteral("PicPath"));
        item->setRecord(std::move(rec));
        item->setSelectedImageIndex(kImageSelected);
        tick(0, 1);
    }
    repeatDepth_ -= repeat;
    group->addChildren(items);
}

}  // namespace

CatalogueNode::CatalogueNode(const QString& text) : QTreeWidgetItem(kType) {
    setText(0, text);
}

void CatalogueNode::setImageIndex(int i) {
    if (i == image_) return;
    image_ = i;
    emitDataChanged();
}

void CatalogueNode::setSelectedImageIndex(int i) {
    if (i == selectedImage_) return;
    selectedImage_ = i;
    emitDataChanged();
}

QVariant CatalogueNode::data(int column, int role) const {
    if (column == 0 && role == kImageIndexRole) return image_;
    if (column == 0 && role == kSelectedImageIndexRole) return selectedImage_;
    return QTreeWidgetItem::data(column, role);
}

void CatalogueNode::setData(int column, int role, const QVariant& value) {
    if (column == 0 && role == kImageIndexRole) return setImageIndex(value.toInt());
    if (column == 0 && role == kSelectedImageIndexRole) return setSelectedImageIndex(value.toInt());
    QTreeWidgetItem::setData(column, role, value);
}

TMyRec* recordOf(const QTreeWidgetItem* item) {
    if (!item || item->type() != CatalogueNode::kType) return nullptr;
    return static_cast<const CatalogueNode*>(item)->record();
}

QTreeWidgetItem* findNode(const QTreeWidget& tree, const QStringList& texts) {
    QTreeWidgetItem* found = nullptr;
    for (const QString& text : texts) {
        QTreeWidgetItem* next = nullptr;
        const int n = found ? found->childCount() : tree.topLevelItemCount();
        for (int i = 0; i < n && !next; ++i) {
            QTreeWidgetItem* c = found ? found->child(i) : tree.topLevelItem(i);
            if (c->text(0) == text) next = c;
        }
        if (!next) return nullptr;
        found = next;
    }
    return found;
}

QString catalogueFilePath(const QString& appPath) {
    return joinPath(appPath, QStringLiteral("\\") + QString::fromLatin1(kCatalogueFileName));
}

QString resolveContentPath(const QString& appPath, const QString& written) {
    return joinPath(contentRoot(appPath), written);
}

void FillTreeView(QTreeWidget* tree, const FillContext& context) {
    tree->clear();
    if (!context.catalogue) return;  // never opened: nothing to add, no hourglass
    const IniFile& ini = *context.catalogue;
    if (context.sink) {
        const QString file = ini.fileName();
        if (reportHowRead(ini, QStringLiteral("catalogue"), *context.sink)) {
            if (!ini.hasSection(kRootSection))
                context.sink->error(
                    file, 0,
                    QStringLiteral("section [Grupa] is missing: the menu is empty; add [Grupa], "
                                   "listing the top-level groups"));
        } else if (!ini.fileTooLarge()) {
            context.sink->error(file, 0,
                                QStringLiteral("catalogue file does not exist: the menu is empty; "
                                               "write CDIndex.inf beside the menu program"));
        }
    }
    Walk walk(context);
    tree->setUpdatesEnabled(false);
    struct Restore {
        QTreeWidget* t;
        ~Restore() { t->setUpdatesEnabled(true); }
    } restore{tree};
    walk.fillSection(nullptr, tree, kRootSection, 0);
}

}  // namespace dravix
