#pragma once

#include <QPoint>
#include <QSize>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "common/Error.h"
#include "common/IniFile.h"
#include "common/Picture.h"
#include "ui/ControlTable.h"
#include "ui/ErrorGuard.h"

class QPushButton;
class QModelIndex;

namespace dravix {

struct Catalogue;
struct CatalogueEntry;
class ContentTree;
class MemoControl;
class PictureReader;
struct TMyRec;
class PageControl;
class PanelControl;
class SearchIndexBuild;
class PictureControl;
class ResultList;
class SearchField;
class SearchIndex;
class SearchResultsModel;
class TextLabel;

// How the start-up steps of the main window went, for the author tool and the tests.
struct StartupInfo {
    bool createStepDone = false;  // the create step ran to its end
    std::optional<CaughtError>
        skinError;  // what ended the skin pass early (the create step goes on)
    std::optional<CaughtError> createError;  // what ended the create step early
    bool catalogueOpened = false;            // gbINI was created
    bool showStepRan = false;
    bool showStepDone = false;             // the show step ran to its end
    std::optional<CaughtError> showError;  // what ended the show step (the tree fill) early
};

// When the catalogue's pictures are read. The menu reads them on threads of its own once its
// window is up; the author tool reads each one as the walk names it, to hear of it there.
enum class PictureReading { InBackground, DuringFill };

// The main window: borderless, fixed size, drawn with pictures; the content tree on the left,
// the details page on the right.
class TfrmMain : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kClientWidth = 611;
    static constexpr int kClientHeight = 388;
    // The details page's picture (imgPicture), where the catalogue's pictures are shown.
    static constexpr QSize kPictureBoxSize{265, 193};
    static std::span<const ControlSpec> layout();

    // exePath is the running executable's native path. The create step runs here. With a sink,
    // the skin pass and the tree fill report every problem they pass over.
    explicit TfrmMain(const QString& exePath, DiagnosticSink* sink = nullptr,
                      PictureReading reading = PictureReading::InBackground,
                      QWidget* parent = nullptr);
    ~TfrmMain() override;

    // The controls of the layout, by name as well (every object name is the layout's name).
    const ControlSet& controls() const { return controls_; }
    PictureControl* imgSkin = nullptr;
    PictureControl* cmdPokreni = nullptr;
    TextLabel* lblDEBUG = nullptr;
    PictureControl* cmdClose = nullptr;
    PictureControl* cmdTitleBar = nullptr;
    TextLabel* Label2 = nullptr;
    PictureControl* cmdMinimize = nullptr;
    PictureControl* cmdAbout = nullptr;
    PictureControl* cmdRezerva = nullptr;
    PanelControl* pnlPage = nullptr;
    PageControl* pgctrlPages = nullptr;
    QWidget* TabSheet1 = nullptr;
    PictureControl* imgPicture = nullptr;
    TextLabel* lblNaslov = nullptr;
    TextLabel* lblOcjena = nullptr;
    TextLabel* lblCMDPath = nullptr;
    TextLabel* lblParam = nullptr;
    TextLabel* lblOpis = nullptr;
    TextLabel* lblTitleOcjena = nullptr;
    MemoControl* memOpis = nullptr;
    QWidget* TabSheet2 = nullptr;
    QWidget* MediaPlayer1 = nullptr;
    PanelControl* pnlMonitor = nullptr;
    QPushButton* Button1 = nullptr;
    QWidget* mplyClick = nullptr;
    QWidget* TabSheet3 = nullptr;
    ResultList* lstRezultati = nullptr;
    PictureControl* imgRezultat = nullptr;
    TextLabel* lblRezultat = nullptr;
    ContentTree* TreeView1 = nullptr;

    QString appPath() const { return gbAppPath; }  // gbAppPath
    const IniFile* catalogue() const {
        return gbINI ? &*gbINI : nullptr;
    }                                                       // gbINI, null if never opened
    QPoint dragOrigin() const { return QPoint(gbX, gbY); }  // gbX, gbY
    const StartupInfo& startupInfo() const { return startup_; }

    // The show step, once: the first show runs it, and the author tool and the tests call it to
    // get a filled window without putting it on a screen.
    void runShowStep();

    // The launch procedure on the current launch target.
    void procPokreni();

    // The search page (TabSheet3): shown with the field ready for typing (Ctrl+F, F3), and
    // put away again for the details page, the chosen result selected in the tree (Escape).
    void openSearch();
    void closeSearch();
    bool isSearchShown() const;
    const SearchResultsModel* searchResults() const { return results_; }
    // The search field (edtPretrazivanje), made the first time it is asked for: until then a
    // stand-in holds its place for the skin, and the fonts are not set up for it before the
    // splash.
    SearchField* searchField();
    // Waits for the index of a catalogue too large to index at once (a search run meanwhile has
    // found nothing), and searches again with it: the author tool lists what a person finds
    // once it is there.
    void waitForSearchIndex();

    // The catalogue as the fill found it; null before the show step.
    const Catalogue* catalogueData() const;
    // An entry's picture as far as it has been read: empty until it arrives, and for good when
    // it cannot be read.
    Picture pictureOf(const TMyRec& record) const;
    // Every picture the catalogue names has been read, or found unreadable.
    bool picturesSettled() const;
    // Pictures are read once the window has been drawn; this starts them at once (tests, and
    // a window that is not shown).
    void startReadingPictures();

  signals:
    void closed();  // the window was closed: the program ends
    // To the other windows, which MenuStart connects: the show step wants the splash up and
    // painted now; the work the person waits for at start, and its end; the window is on the
    // screen for the first time; the About window, modally.
    void splashRequested();
    void startupProgress(int done, int total);
    void startupProgressEnded();
    void firstExposed();
    void aboutRequested();
    // Pictures arrived from the medium, and the details page shows what it has.
    void picturesArrived();

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    // Event handlers; each runs inside the guard.
    void FormCreate();
    void FormShow();
    void FormClose();
    void cmdTitleBarMouseDown(QPoint pos);
    void cmdTitleBarMouseUp(QPoint pos);
    void cmdMinimizeClick();
    void cmdCloseClick();
    void cmdAboutClick();
    void cmdPokreniClick();
    void TreeView1DblClick();
    void TreeView1Change(const QModelIndex& node);
    void TreeView1Expanded();

    void connectHandlers();
    void resetDetails();
    // The details page shows an entry (null: nothing) and it becomes the launch target.
    void showEntry(const CatalogueEntry* entry);
    void search(const QString& text);
    void searchIndexBuilt(std::unique_ptr<SearchIndex> index);
    void showResult(int row);
    void launchResult();
    // The picture for the details page, now: what has arrived of it, and the reader told that
    // it and those after it are wanted first.
    Picture wantPicture(const CatalogueEntry* entry);
    void onPicturesArrived();
    void reportStartupProgress();

    ControlSet controls_;
    DiagnosticSink* sink_ = nullptr;
    QString exePath_;
    QString gbAppPath;
    std::optional<IniFile> gbINI;
    int gbX = 0;
    int gbY = 0;
    StartupInfo startup_;
    bool firstShowDone_ = false;
    PictureReading reading_;
    std::unique_ptr<PictureReader> pictures_;
    const CatalogueEntry* selected_ = nullptr;  // the entry of the last selected node, if any
    int shownPicture_ = -1;  // the picture slot the details page shows, or waits for
    // The splash's bar: items of the walk done and listed, pictures named.
    int walkDone_ = 0;
    int walkListed_ = 0;
    int picturesNamed_ = 0;
    bool progressEnded_ = false;
    SearchResultsModel* results_ = nullptr;
    SearchField* edtPretrazivanje = nullptr;  // null until searchField() makes it
    std::unique_ptr<SearchIndex> searchIndex_;
    std::unique_ptr<SearchIndexBuild> indexBuild_;  // a large catalogue's index, on its way
    quint64 indexGeneration_ = 0;                   // which build indexBuild_ is
    bool resultsStale_ = false;                     // the index came while the page was put away
    const Catalogue* searchIndexOf_ = nullptr;  // the catalogue the index was built from
};

// The main window; set before its create step runs.
extern TfrmMain* frmMain;

}  // namespace dravix
