#pragma once

#include <QDateTime>
#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <memory>

namespace dravix {

struct Catalogue;
struct CatalogueEntry;
class TfrmMain;

// What a file looked like at one moment: enough to tell that an editor wrote it, renamed a new
// one over it, or removed it.
struct FileStamp {
    bool exists = false;
    bool isFile = false;
    qint64 size = -1;
    qint64 modified = 0;  // ms since the epoch
    bool operator==(const FileStamp&) const = default;
};
FileStamp stampOf(const QString& nativePath);
using Stamps = QHash<QString, FileStamp>;
Stamps stampsOf(const QStringList& nativePaths);

// Watches files and tells, once a burst of writes has been quiet for a while, which of the
// watched files changed. Each file's folder is watched too (the nearest one that exists), so
// that a file written as a new one and renamed over the old, deleted, or made again, is seen:
// the system's watch of a file ends with the file it named. Only a real change is told of: an
// editor's backup or swap file written beside the catalogue is not.
class DiscWatch : public QObject {
    Q_OBJECT
  public:
    // A burst of writes (an editor saving in two steps, a script writing line by line, an
    // autosave) gives one change this long after its last write.
    static constexpr int kQuietMs = 60;

    explicit DiscWatch(QObject* parent = nullptr);
    // The files (native paths) to watch from now on, as they are now.
    void watch(const QStringList& files);
    QStringList files() const { return stamps_.keys(); }
    // The paths the system watches (the files that exist and their folders).
    QStringList watchedPaths() const;

  signals:
    // The files whose stamp differs from the one last told of.
    void changed(const QStringList& files);

  private:
    void touched();
    void settle();
    void arm();

    QFileSystemWatcher watcher_;
    QTimer quiet_;
    Stamps stamps_;
};

// The author's live preview of a menu window: it watches the catalogue, the skin, their folder
// and every picture they name, and when one of them is saved it reads the disc again and shows
// it in the same window, in place: the same page, the same item selected (found again by its
// groups' and its own section names), the search page's query searched again, the skin applied
// again when it changed. The catalogue is read and walked on a thread of its own, so that a
// large one never holds the window up; the tree shown until then is the old one, whole. A
// catalogue that cannot be read, or that is caught half written, leaves the last good one on
// the screen, and says why (lastFault).
class LivePreview : public QObject {
    Q_OBJECT
  public:
    // Pictures of the catalogue watched one by one, in the order it names them.
    static constexpr qsizetype kMaxWatchedPictures = 2000;

    explicit LivePreview(TfrmMain& window, QObject* parent = nullptr);
    ~LivePreview() override;

    const DiscWatch& watch() const { return watch_; }
    // Why the window shows an older state of the disc than its files hold; empty when it shows
    // them as they are.
    const QString& lastFault() const { return fault_; }
    int reloadCount() const { return reloads_; }
    bool isLoading() const { return worker_ != nullptr; }
    // Reads the disc again now (what a change does once its writes are quiet).
    void reload();
    // Selects the entry a problem of the catalogue points at: the node listed by the key on
    // that line, or the node whose own section it is. False when none is.
    bool selectProblem(const QString& file, int line, const QString& section);

  signals:
    // A reload was shown, or refused (fault non-empty: the last good state stays). Also after
    // the skin alone was applied again.
    void reloaded(const QString& fault);

  private:
    struct Loaded;
    void filesChanged(const QStringList& files);
    void startLoad();
    void loadDone(std::shared_ptr<Loaded> loaded);
    void show(std::shared_ptr<const Catalogue> catalogue);
    void reapplySkin();
    void watchDisc();
    QStringList catalogueSide() const;
    QStringList skinSide() const;
    void setFault(const QString& fault);

    TfrmMain& window_;
    DiscWatch watch_;
    QThread* worker_ = nullptr;
    bool again_ = false;  // a change came while a load was on its way
    bool hadCatalogue_ = false;  // the last good state had a catalogue that held something
    QString fault_;
    int reloads_ = 0;
};

// The sections of the node and of every group above it, top first: what finds the node again in
// a catalogue read anew.
QStringList sectionPath(const CatalogueEntry* entry);
// The node those sections lead to in the catalogue; when the path breaks off, the deepest node
// it reached (null: not even the first).
const CatalogueEntry* entryAtSections(const Catalogue* catalogue, const QStringList& sections);

}  // namespace dravix
