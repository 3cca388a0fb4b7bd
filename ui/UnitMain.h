#pragma once

#include <QPoint>
#include <QSize>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "common/Error.h"
#include "common/Picture.h"
#include "ui/ControlTable.h"
#include "ui/ErrorGuard.h"
#include "ui/MenuSession.h"

class QModelIndex;

namespace dravix {

struct Catalogue;
struct CatalogueEntry;
class ContentTree;
class MemoControl;
class PageControl;
class PanelControl;
class PictureControl;
class ResultList;
class SearchField;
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

    // The controls of the layout by name (every object name is the layout's name): how skins,
    // the author tool and the tests reach them.
    const ControlSet& controls() const { return controls_; }
    // What the window shows: the catalogue, the selection and its details, the pictures, the
    // search index.
    MenuSession& session() { return session_; }
    const MenuSession& session() const { return session_; }

    QPoint dragOrigin() const { return QPoint(gbX, gbY); }  // gbX, gbY
    const StartupInfo& startupInfo() const { return startup_; }

    // The show step, once: the first show runs it, and the author tool and the tests call it to
    // get a filled window without putting it on a screen.
    void runShowStep();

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

    // The author's live preview: the skin file applied again over the layout's own look (its
    // pictures, places and visibility; a colour a skin no longer gives stays until the next
    // start), and the search page's query searched again in the catalogue shown now, `chosen`
    // chosen again when it is among what is found.
    void reapplySkin();
    void searchAgain(const CatalogueEntry* chosen);

  signals:
    void closed();  // the window was closed: the program ends
    // To the other windows, which MenuStart connects: the show step wants the splash up and
    // painted now; the window is on the screen for the first time; the About window, modally.
    // The session tells the splash of the work the person waits for at start.
    void splashRequested();
    void firstExposed();
    void aboutRequested();

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    static WindowSpec windowSpec();  // the look: MainLayout.cpp
    // ImageList1: the node images (0 normal, 1 selected, 2 spare), at twice the size if asked.
    static std::vector<QPixmap> nodeImages(bool doubleSize);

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

    void applySkin();
    void findControls();
    void connectHandlers();
    void connectSearchPage();
    void connectSession();
    void resetDetails();
    // What the session says of the selection, and of the catalogue.
    void showDetails(const EntryDetails& details);
    void showSelectedPicture(const Picture& picture);
    void showCatalogue(std::shared_ptr<const Catalogue> catalogue);
    void search(const QString& text);
    void searchIndexReady();
    void showResult(int row);
    void launchResult();

    ControlSet controls_;
    DiagnosticSink* sink_ = nullptr;
    QString exePath_;
    int gbX = 0;
    int gbY = 0;
    StartupInfo startup_;
    bool firstShowDone_ = false;
    MenuSession session_;
    SearchResultsModel* results_ = nullptr;
    SearchField* edtPretrazivanje = nullptr;  // null until searchField() makes it
    bool resultsStale_ = false;               // the index came while the page was put away

    // The layout's controls, found by name once.
    PictureControl* imgSkin = nullptr;
    PictureControl* cmdPokreni = nullptr;
    TextLabel* lblDEBUG = nullptr;
    PictureControl* cmdClose = nullptr;
    PictureControl* cmdTitleBar = nullptr;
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
    QWidget* TabSheet3 = nullptr;
    ResultList* lstRezultati = nullptr;
    PictureControl* imgRezultat = nullptr;
    TextLabel* lblRezultat = nullptr;
    ContentTree* TreeView1 = nullptr;
};

// The main window; set before its create step runs.
extern TfrmMain* frmMain;

}  // namespace dravix
