#include "ui/Preview.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <functional>

#include "catalogue/Catalogue.h"
#include "common/IniFile.h"
#include "platform/NativePath.h"
#include "skin/SkinFile.h"
#include "ui/ContentTree.h"
#include "ui/ErrorGuard.h"
#include "common/Paths.h"
#include "ui/UnitMain.h"

namespace dravix {

FileStamp stampOf(const QString& nativePath) {
    QFileInfo info(nativePath);
    info.setCaching(false);
    FileStamp s;
    s.exists = info.exists();
    if (!s.exists) return s;
    s.isFile = info.isFile();
    s.size = info.size();
    s.modified = info.lastModified().toMSecsSinceEpoch();
    return s;
}

Stamps stampsOf(const QStringList& nativePaths) {
    Stamps out;
    for (const QString& p : nativePaths) out.insert(p, stampOf(p));
    return out;
}

namespace {

// A file of the disc as the watch names it: one spelling for each, whatever the system's.
QString watchedName(const QString& cataloguePath) {
    return QDir::fromNativeSeparators(platform::toNative(cataloguePath));
}

// The folder that holds the path, or the nearest one above it that exists: a folder removed
// and made again is seen from the one above it.
QString nearestFolder(const QString& nativePath) {
    QString folder = QFileInfo(nativePath).absolutePath();
    for (int depth = 0; depth < 64 && !QFileInfo(folder).isDir(); ++depth) {
        const QString up = QFileInfo(folder).absolutePath();
        if (up == folder) break;
        folder = up;
    }
    return folder;
}

}  // namespace

DiscWatch::DiscWatch(QObject* parent) : QObject(parent) {
    quiet_.setSingleShot(true);
    quiet_.setInterval(kQuietMs);
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this] { touched(); });
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { touched(); });
    connect(&quiet_, &QTimer::timeout, this, [this] { guarded(QStringLiteral("DiscWatch"), [this] { settle(); }); });
}

void DiscWatch::watch(const QStringList& files) {
    Stamps next;
    // A file already watched keeps the stamp last told of: a change made meanwhile is still
    // to be told.
    for (const QString& f : files) next.insert(f, stamps_.contains(f) ? stamps_.value(f) : stampOf(f));
    stamps_ = std::move(next);
    arm();
}

QStringList DiscWatch::watchedPaths() const {
    return watcher_.files() + watcher_.directories();
}

// Every event only restarts the wait: the files are looked at once they have been quiet.
void DiscWatch::touched() {
    quiet_.start();
}

void DiscWatch::settle() {
    arm();  // a file renamed over the old one is a new file to the system: watched again
    QStringList files;
    for (auto it = stamps_.begin(); it != stamps_.end(); ++it) {
        const FileStamp now = stampOf(it.key());
        if (now == it.value()) continue;
        it.value() = now;
        files << it.key();
    }
    if (!files.isEmpty()) emit changed(files);
}

void DiscWatch::arm() {
    QSet<QString> want;
    for (auto it = stamps_.cbegin(); it != stamps_.cend(); ++it) {
        // A folder stands for the files in it that are not watched one by one.
        if (const QFileInfo info(it.key()); info.isFile() || info.isDir()) want.insert(it.key());
        want.insert(nearestFolder(it.key()));
    }
    const QStringList had = watchedPaths();
    QStringList gone;
    for (const QString& p : had)
        if (!want.contains(p) || !QFileInfo::exists(p)) gone << p;
    if (!gone.isEmpty()) watcher_.removePaths(gone);
    QStringList add;
    const QSet<QString> still(had.begin(), had.end());
    for (const QString& p : want)
        if (!still.contains(p) || gone.contains(p)) add << p;
    if (!add.isEmpty()) watcher_.addPaths(add);
}

QStringList sectionPath(const CatalogueEntry* entry) {
    QStringList out;
    for (const CatalogueEntry* e = entry; e; e = e->parent) out.prepend(e->section());
    return out;
}

const CatalogueEntry* entryAtSections(const Catalogue* catalogue, const QStringList& sections) {
    if (!catalogue) return nullptr;
    const std::vector<CatalogueEntry>* level = &catalogue->topLevel;
    const CatalogueEntry* found = nullptr;
    for (const QString& s : sections) {
        const CatalogueEntry* next = nullptr;
        for (const CatalogueEntry& c : *level)
            if (c.section().compare(s, Qt::CaseInsensitive) == 0) {
                next = &c;
                break;
            }
        if (!next) break;
        found = next;
        level = &next->children;
    }
    return found;
}

// What a load on the worker thread gives the window's thread.
struct LivePreview::Loaded {
    std::shared_ptr<const Catalogue> catalogue;  // null: keep what is shown
    QString fault;                               // why not
    bool stale = false;  // the file changed while it was read: it is read again
};

namespace {

// Reads and walks the catalogue as the menu's start does, apart from any window. A file caught
// between an editor's steps (gone, empty, changed while it was read) is not taken for the
// author's new catalogue.
void loadDisc(const QString& appPath, bool hadCatalogue, QString* fault, bool* stale,
              std::shared_ptr<const Catalogue>* out) {
    const QString path = catalogueFilePath(appPath);
    const QString native = platform::toNative(path);
    const FileStamp before = stampOf(native);
    const IniFile file(path);
    const QString name = QDir::toNativeSeparators(native);
    const QString kept = QStringLiteral(": the preview shows the disc as it was last read");
    if (before.exists && !before.isFile)
        *fault = name + QStringLiteral(" is a folder, not a file") + kept;
    else if (!file.fileExists())
        *fault = name + QStringLiteral(" cannot be found (deleted, or being saved)") + kept;
    else if (file.fileReadError())
        *fault = name + QStringLiteral(" could not be read whole") + kept;
    else if (file.fileTooLarge())
        *fault = name + QStringLiteral(" is larger than the menu reads") + kept;
    else if (hadCatalogue && file.lineCount() == 0)
        *fault = name + QStringLiteral(" is empty (half written?)") + kept;
    if (stampOf(native) != before) {
        *stale = true;
        return;
    }
    if (!fault->isEmpty()) return;
    FillContext context;
    context.appPath = appPath;
    context.catalogue = &file;
    auto walked = std::make_shared<const Catalogue>(walkCatalogue(context));
    if (stampOf(native) != before) {
        *stale = true;
        return;
    }
    *out = std::move(walked);
}

}  // namespace

LivePreview::LivePreview(TfrmMain& window, QObject* parent) : QObject(parent), window_(window) {
    const Catalogue* shown = window_.session().catalogue();
    hadCatalogue_ = shown && !shown->topLevel.empty();
    connect(&watch_, &DiscWatch::changed, this,
            guard("LivePreview", [this](const QStringList& files) { filesChanged(files); }));
    watchDisc();
}

LivePreview::~LivePreview() {
    // The load reads the author's own folder: waited for, so that it never posts to nothing.
    if (worker_) {
        worker_->wait();
        delete worker_;
    }
}

QStringList LivePreview::catalogueSide() const {
    QStringList out{watchedName(catalogueFilePath(window_.session().appPath()))};
    const Catalogue* c = window_.session().catalogue();
    if (!c) return out;
    // The system watches only so many files for a user (8,192 on many Linux systems), and the
    // author's other programs want some: beyond these pictures only their folders are watched,
    // which sees a picture replaced, added or removed, not one written over in place.
    const qsizetype n = std::min<qsizetype>(c->pictures.size(), kMaxWatchedPictures);
    for (qsizetype i = 0; i < n; ++i) out << watchedName(c->pictures[i]);
    QSet<QString> folders;
    for (qsizetype i = n; i < c->pictures.size(); ++i)
        folders.insert(QFileInfo(watchedName(c->pictures[i])).absolutePath());
    for (const QString& f : folders) out << f;
    // The selection's own is always among them.
    if (const CatalogueEntry* e = window_.session().selected(); e && e->record && e->record->picture >= n)
        out << watchedName(c->pictures[e->record->picture]);
    return out;
}

// The skin file and every picture it names, those not there yet too: read from the file, not
// from the window, and without loading a picture.
QStringList LivePreview::skinSide() const {
    const QString appPath = window_.session().appPath();
    QStringList out{watchedName(skinFilePath(appPath))};
    const IniFile skin(skinFilePath(appPath));
    const QString pic = skinKeyName(SkinKey::Pic);
    for (const SkinSection& section : skinSections()) {
        if (std::find(section.keys.begin(), section.keys.end(), SkinKey::Pic) == section.keys.end())
            continue;
        const QString written = skin.readString(section.name, pic);
        if (!written.isEmpty()) out << watchedName(joinPath(appPath, written));
    }
    return out;
}

void LivePreview::watchDisc() {
    QStringList files = catalogueSide() + skinSide();
    files.removeDuplicates();
    watch_.watch(files);
}

void LivePreview::filesChanged(const QStringList& files) {
    const QStringList skin = skinSide();
    const QStringList catalogue = catalogueSide();
    bool skinChanged = false, catalogueChanged = false;
    for (const QString& f : files) {
        skinChanged = skinChanged || skin.contains(f);
        catalogueChanged = catalogueChanged || catalogue.contains(f);
    }
    if (skinChanged) reapplySkin();
    if (catalogueChanged) startLoad();
}

void LivePreview::reload() {
    startLoad();
}

void LivePreview::startLoad() {
    if (worker_) {
        again_ = true;  // the newest files are read once this load is done
        return;
    }
    auto loaded = std::make_shared<Loaded>();
    const QString appPath = window_.session().appPath();
    const bool had = hadCatalogue_;
    worker_ = QThread::create([this, loaded, appPath, had] {
        loadDisc(appPath, had, &loaded->fault, &loaded->stale, &loaded->catalogue);
        QMetaObject::invokeMethod(
            this, guard("LivePreview/loaded", [this, loaded] { loadDone(loaded); }),
            Qt::QueuedConnection);
    });
    worker_->start();
}

void LivePreview::loadDone(std::shared_ptr<Loaded> loaded) {
    worker_->wait();
    delete worker_;
    worker_ = nullptr;
    if (loaded->stale || again_) {
        // Caught mid-write, or overtaken: the files are read again as they are now.
        again_ = false;
        startLoad();
        return;
    }
    if (!loaded->catalogue) {
        setFault(loaded->fault);
        return;
    }
    show(std::move(loaded->catalogue));
    setFault(QString());
}

void LivePreview::setFault(const QString& fault) {
    fault_ = fault;
    emit reloaded(fault_);
}

// The new tree replaces the old at once, and what the author was looking at is found again in
// it: the groups that were open, the selection (scrolled to), the search and its choice.
void LivePreview::show(std::shared_ptr<const Catalogue> catalogue) {
    MenuSession& session = window_.session();
    auto* tree = window_.controls().get<ContentTree>(QStringLiteral("TreeView1"));
    const QStringList selected = sectionPath(session.selected());
    const bool treeHadFocus = tree->hasFocus();
    std::vector<QStringList> open;
    const std::function<void(const std::vector<CatalogueEntry>&)> collect =
        [&](const std::vector<CatalogueEntry>& level) {
            for (const CatalogueEntry& e : level)
                if (!e.children.empty() && tree->isExpanded(tree->indexOf(&e))) {
                    open.push_back(sectionPath(&e));
                    collect(e.children);
                }
        };
    if (const Catalogue* old = session.catalogue()) collect(old->topLevel);
    const bool searching = window_.isSearchShown();

    hadCatalogue_ = !catalogue->topLevel.empty();
    session.setCatalogue(catalogue);
    for (const QStringList& path : open)
        if (const CatalogueEntry* e = entryAtSections(catalogue.get(), path);
            e && sectionPath(e).size() == path.size())
            tree->expand(tree->indexOf(e));
    const CatalogueEntry* again = entryAtSections(catalogue.get(), selected);
    if (again) tree->selectEntry(again);
    if (searching) window_.searchAgain(again);
    if (treeHadFocus) tree->setFocus(Qt::OtherFocusReason);
    ++reloads_;
    watchDisc();
}

void LivePreview::reapplySkin() {
    window_.reapplySkin();
    ++reloads_;
    watchDisc();
    emit reloaded(fault_);
}

bool LivePreview::selectProblem(const QString& file, int line, const QString& section) {
    const Catalogue* catalogue = window_.session().catalogue();
    if (!catalogue) return false;
    const QString catalogueFile =
        QFileInfo(platform::toNative(catalogueFilePath(window_.session().appPath())))
            .absoluteFilePath();
    if (QFileInfo(file).absoluteFilePath() != catalogueFile) return false;
    const CatalogueEntry* byLine = nullptr;
    const CatalogueEntry* bySection = nullptr;
    forEachEntry(*catalogue, [&](const CatalogueEntry& e) {
        if (line > 0 && e.source.line == line) byLine = &e;
        if (!bySection && !section.isEmpty() &&
            e.section().compare(section, Qt::CaseInsensitive) == 0)
            bySection = &e;
        return !byLine;
    });
    const CatalogueEntry* chosen = byLine ? byLine : bySection;
    if (!chosen) return false;
    if (window_.isSearchShown()) window_.closeSearch();
    window_.controls().get<ContentTree>(QStringLiteral("TreeView1"))->selectEntry(chosen);
    return true;
}

}  // namespace dravix
