#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "common/IniFile.h"
#include "common/Picture.h"

namespace dravix {

struct Catalogue;
struct CatalogueEntry;
class DiagnosticSink;
class PictureReader;
class SearchIndex;
class SearchIndexBuild;
struct SearchHit;
struct TMyRec;

// When the catalogue's pictures are read. The menu reads them on threads of its own once its
// window is up; the author tool reads each one as the walk names it, to hear of it there.
enum class PictureReading { InBackground, DuringFill };

// What the details page shows of the selected entry, and what launching opens. All empty when
// nothing is selected or the entry has no record (a group without a banner).
struct EntryDetails {
    QString title;        // Naslov
    QString rating;       // Ocjena
    QString description;  // Opis
    QString command;      // CMDPath as written
    // The launch target: the command and the document, resolved against the content root.
    QString launchCommand;
    QString launchDocument;
    // What has come of the entry's picture from the medium so far (empty until it arrives).
    Picture picture;
};

// What the menu knows, apart from any window: the catalogue file and the catalogue walked from
// it, the selection and its details, the order in which the pictures are read, the progress
// of the work the person waits for at start, and the search index. It tells of every change by
// its signals; the main window shows what it says and passes the person's choices on.
class MenuSession : public QObject {
    Q_OBJECT
  public:
    // Catalogue text indexed for search while the person waits: about 10 ms of work (some
    // 20 ns a character). Beyond it the index is built aside (100,000 items of long
    // descriptions take seconds).
    static constexpr qint64 kSearchIndexAtOnceChars = 500'000;

    struct Options {
        PictureReading reading = PictureReading::InBackground;
        DiagnosticSink* sink = nullptr;  // with one, the walk reports what it passes over
        qint64 searchIndexAtOnceChars = kSearchIndexAtOnceChars;
    };

    explicit MenuSession(Options options, QObject* parent = nullptr);
    ~MenuSession() override;

    // The application folder (gbAppPath), and the catalogue file in it (gbINI), opened: null
    // until open() has run.
    void setAppPath(const QString& appPath) { appPath_ = appPath; }
    const QString& appPath() const { return appPath_; }
    void openCatalogueFile();
    const IniFile* catalogueFile() const { return file_ ? &*file_ : nullptr; }

    // The show step's work: the catalogue walked from its file (nothing when it was never
    // opened), the progress told as it goes, and its pictures named to a new reader.
    // setBusyCursor is the walk's hourglass.
    void fill(const std::function<void(bool busy)>& setBusyCursor);
    // Shows a catalogue made elsewhere instead (a reload, a test): the selection and the search
    // index of the one before are dropped, and its pictures are read by a new reader.
    void setCatalogue(std::shared_ptr<const Catalogue> catalogue);
    const Catalogue* catalogue() const { return catalogue_.get(); }

    // The person chose an entry (null: none): its details, its picture wanted first, and the
    // launch target.
    void select(const CatalogueEntry* entry);
    const CatalogueEntry* selected() const { return selected_; }
    const EntryDetails& details() const { return details_; }
    // The launch procedure on the current launch target.
    void launch() const;

    // Pictures are read once the window has been drawn; this starts them (a catalogue set
    // afterwards has its pictures read at once).
    void startReadingPictures();
    // An entry's picture as far as it has been read: empty until it arrives, and for good when
    // it cannot be read.
    Picture pictureOf(const TMyRec& record) const;
    // Every picture the catalogue names has been read, or found unreadable.
    bool picturesSettled() const;

    // Makes the search index of the catalogue, once for each catalogue: built when first asked
    // for, so that a person who never searches pays nothing for it. A catalogue small enough
    // is indexed at once; a larger one on a thread of its own, searchIndexReady() telling when
    // it is there. True when the index is new (what was searched before is to be searched
    // again).
    bool prepareSearchIndex();
    bool hasSearchIndex() const { return searchIndex_ != nullptr; }
    // Items found, best first; none while the index is on its way.
    std::vector<SearchHit> search(const QString& text) const;
    // Waits for an index being built aside, and takes it (searchIndexReady() is emitted).
    void waitForSearchIndex();
    // Which build of the index is the current one; each new one gets the next number.
    quint64 searchIndexGeneration() const { return indexGeneration_; }

  signals:
    // A new catalogue (null: none) is to be shown; nothing may keep pointing into the one
    // before.
    void catalogueChanged(std::shared_ptr<const Catalogue> catalogue);
    // The selection's details and launch target changed.
    void detailsChanged(const EntryDetails& details);
    // The selection's picture arrived from the medium.
    void selectedPictureArrived(const Picture& picture);
    // Pictures arrived from the medium, and the details say what has come.
    void picturesArrived();
    // The work the person waits for at start, and its end.
    void startupProgress(int done, int total);
    void startupProgressEnded();
    // The index built aside is there.
    void searchIndexReady();

  private:
    // Takes a catalogue and the reader of its pictures.
    void adopt(std::shared_ptr<const Catalogue> catalogue, std::unique_ptr<PictureReader> reader);
    void dropCatalogue();
    // The picture for the details, now: what has arrived of it, and the reader told that it
    // and those after it are wanted first.
    Picture wantPicture(const CatalogueEntry* entry);
    void onPicturesArrived();
    void reportStartupProgress();
    void endStartupProgressIfSettled();
    void searchIndexBuilt(std::unique_ptr<SearchIndex> index);

    Options options_;
    QString appPath_;
    std::optional<IniFile> file_;
    std::shared_ptr<const Catalogue> catalogue_;
    std::unique_ptr<PictureReader> pictures_;
    bool readingWanted_ = false;  // the window has been drawn: pictures may be read
    const CatalogueEntry* selected_ = nullptr;
    EntryDetails details_;
    int shownPicture_ = -1;  // the picture slot the details show, or wait for
    // The splash's bar: items of the walk done and listed, pictures named.
    int walkDone_ = 0;
    int walkListed_ = 0;
    int picturesNamed_ = 0;
    bool progressEnded_ = false;
    std::unique_ptr<SearchIndex> searchIndex_;
    std::unique_ptr<SearchIndexBuild> indexBuild_;  // a large catalogue's index, on its way
    quint64 indexGeneration_ = 0;                   // which build indexBuild_ is
    const Catalogue* searchIndexOf_ = nullptr;      // the catalogue the index was built from
};

}  // namespace dravix
