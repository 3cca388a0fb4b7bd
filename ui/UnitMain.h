#pragma once

#include <QPoint>
#include <QSize>
#include <QWidget>
#include <optional>

#include "common/Error.h"
#include "common/IniFile.h"
#include "ui/ControlTable.h"
#include "ui/ErrorGuard.h"

class QPushButton;
class QTreeWidgetItem;

namespace dravix {

class ContentTree;
class MemoControl;
class PageControl;
class PanelControl;
class PictureControl;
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

  signals:
    void closed();  // the window was closed: the program ends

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
    void TreeView1Change(QTreeWidgetItem* node);
    void TreeView1Expanded();

    void connectHandlers();
    void resetDetails();

    ControlSet controls_;
    DiagnosticSink* sink_ = nullptr;
    QString exePath_;
    QString gbAppPath;
    std::optional<IniFile> gbINI;
    int gbX = 0;
    int gbY = 0;
    StartupInfo startup_;
    bool firstShowDone_ = false;
};

// The main window; set before its create step runs.
extern TfrmMain* frmMain;

}  // namespace dravix
