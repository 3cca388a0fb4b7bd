#include "ui/UnitMain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <limits>

#include "catalogue/Catalogue.h"
#include "catalogue/Launch.h"
#include "catalogue/PictureReader.h"
#include "catalogue/SearchIndex.h"
#include "common/Paths.h"
#include "platform/NativePath.h"
#include "skin/SkinPass.h"
#include "ui/ContentTree.h"
#include "ui/Controls.h"
#include "ui/PictureControl.h"
#include "ui/SearchPage.h"
#include "ui/TextLabel.h"

namespace dravix {

TfrmMain* frmMain = nullptr;

namespace {

using K = ControlKind;

// The splash's bar counts a picture file as this many catalogue items: reading one from the
// medium takes far longer than the walk takes for an item.
constexpr int kPictureWork = 100;
// Pictures wanted after the selection's own: those of the nodes that follow it in the walk,
// which the arrow keys reach next.
constexpr int kPicturesAhead = 3;
// The medium is left alone until the window has been drawn; a window that is not drawn soon
// (covered, or never shown) does not wait longer than this for its pictures.
constexpr int kReadingFallbackMs = 250;
// Catalogue text indexed for search while the person waits: about 10 ms of work (some 20 ns a
// character). Beyond it the index is built aside (100,000 items of long descriptions take
// seconds).
constexpr qint64 kSearchIndexAtOnceChars = 500'000;

const QColor kWhite(255, 255, 255);
const QColor kBlack(0, 0, 0);
const QColor kYellow(255, 255, 0);
const QColor kMaroon(128, 0, 0);
const QColor kHighlight(0, 120, 215);
const QColor kWorkspace(171, 171, 171);

// Character heights at 96 dpi: 8 pt = 11 pixels, 10 pt = 13, 12 pt = 16.
constexpr FontSpec kWindowFont{.family = "MS Sans Serif", .pixelSize = 11};
constexpr FontSpec kHeading{.family = "Verdana", .pixelSize = 16, .bold = true};
constexpr FontSpec kHolder{.family = "Verdana", .pixelSize = 11};
constexpr FontSpec kDescription{.family = "MS Sans Serif", .pixelSize = 13};
constexpr FontSpec kMemo{.family = "Verdana", .pixelSize = 13};
constexpr FontSpec kInstall{.family = "Arial", .pixelSize = 13, .bold = true, .underline = true};
constexpr FontSpec kTree{.family = "Arial", .pixelSize = 11};

// The design-time layout, which is also the default skin. Pictures and labels are drawn in this
// order; the panel and the tree lie above them.
// Designated initializers leave the other settings at their defaults on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
const ControlSpec kLayout[] = {
    {.name = "imgSkin",
     .kind = K::Picture,
     .geometry = {0, 0, 609, 385},
     .stretch = true,
     .picture = ":/images/background.jpg",
     .accessibleName = UiText::BackgroundPicture},
    // Hot zone over the painted launch button.
    {.name = "cmdPokreni",
     .kind = K::Picture,
     .geometry = {504, 350, 97, 33},
     .handCursor = true,
     .stretch = true,
     .accessibleName = UiText::LaunchButton,
     .button = true,
     .tabStop = 3},
    {.name = "lblDEBUG", .kind = K::Label, .geometry = {68, 360, 3, 13}, .visible = false},
    {.name = "cmdClose",
     .kind = K::Picture,
     .geometry = {590, 4, 18, 18},
     .handCursor = true,
     .autoSize = true,
     .picture = ":/images/close.jpg",
     .accessibleName = UiText::CloseButton,
     .button = true,
     .tabStop = 6},
    {.name = "cmdTitleBar",
     .kind = K::Picture,
     .geometry = {8, 4, 557, 18},
     .handCursor = true,
     .stretch = true,
     .autoSize = true,
     .picture = ":/images/titlebar.jpg",
     .accessibleName = UiText::TitleBar},
    {.name = "Label2",
     .kind = K::Label,
     .geometry = {144, 336, 73, 17},
     .visible = false,
     .caption = UiText::InstallCaption,
     .font = kInstall,
     .textColor = kWhite,
     .alignment = Qt::AlignHCenter | Qt::AlignTop},
    {.name = "cmdMinimize",
     .kind = K::Picture,
     .geometry = {569, 4, 18, 18},
     .handCursor = true,
     .autoSize = true,
     .picture = ":/images/minimize.jpg",
     .accessibleName = UiText::MinimizeButton,
     .button = true,
     .tabStop = 5},
    // Hot zone over the painted About button.
    {.name = "cmdAbout",
     .kind = K::Picture,
     .geometry = {4, 350, 69, 33},
     .handCursor = true,
     .accessibleName = UiText::AboutButton,
     .button = true,
     .tabStop = 4},
    {.name = "cmdRezerva", .kind = K::Picture, .geometry = {192, 344, 113, 34}},
    {.name = "pnlPage",
     .kind = K::Panel,
     .geometry = {223, 32, 375, 300},
     .text = "pnlPage",
     .color = kBlack},
    // Starts above the panel so that its row of tabs is never seen.
    {.name = "pgctrlPages",
     .kind = K::PageControl,
     .parent = "pnlPage",
     .geometry = {1, -22, 416, 320}},
    {.name = "TabSheet1",
     .kind = K::Page,
     .parent = "pgctrlPages",
     .caption = UiText::ContentsPage},
    {.name = "imgPicture",
     .kind = K::Picture,
     .parent = "TabSheet1",
     .geometry = {QPoint(96, 24), TfrmMain::kPictureBoxSize},
     .stretch = true,
     .accessibleName = UiText::PictureField},
    {.name = "lblNaslov",
     .kind = K::Label,
     .parent = "TabSheet1",
     .geometry = {8, 0, 353, 25},
     .text = "---",
     .font = kHeading,
     .textColor = kWhite,
     .accessibleName = UiText::TitleField,
     .elide = true},
    {.name = "lblOcjena",
     .kind = K::Label,
     .parent = "TabSheet1",
     .geometry = {24, 112, 57, 28},
     .text = "---",
     .font = kHeading,
     .textColor = kWhite,
     .alignment = Qt::AlignRight | Qt::AlignTop,
     .accessibleName = UiText::RatingField,
     .elide = true},
    {.name = "lblCMDPath",
     .kind = K::Label,
     .parent = "TabSheet1",
     .geometry = {0, 256, 377, 17},
     .visible = false,
     .font = kHolder,
     .textColor = kYellow,
     .color = kHighlight},
    {.name = "lblParam",
     .kind = K::Label,
     .parent = "TabSheet1",
     .geometry = {0, 272, 377, 17},
     .visible = false,
     .font = kHolder,
     .textColor = kYellow,
     .color = kHighlight},
    {.name = "lblOpis",
     .kind = K::Label,
     .parent = "TabSheet1",
     .geometry = {8, 224, 353, 65},
     .font = kDescription,
     .textColor = kWhite,
     .wordWrap = true,
     .accessibleName = UiText::DescriptionField,
     .tabStop = 2,
     .scrolls = true},
    {.name = "lblTitleOcjena",
     .kind = K::Label,
     .parent = "TabSheet1",
     .geometry = {0, 88, 89, 25},
     .caption = UiText::RatingCaption,
     .font = kHeading,
     .textColor = kWhite,
     .alignment = Qt::AlignHCenter | Qt::AlignTop},
    {.name = "memOpis",
     .kind = K::Memo,
     .parent = "TabSheet1",
     .geometry = {376, 176, 385, 81},
     .visible = false,
     .text = "----",
     .font = kMemo,
     .textColor = kBlack,
     .color = kMaroon},
    {.name = "TabSheet2",
     .kind = K::Page,
     .parent = "pgctrlPages",
     .caption = UiText::MediaPlayerPage},
    {.name = "MediaPlayer1",
     .kind = K::MediaPlayer,
     .parent = "TabSheet2",
     .geometry = {137, 224, 253, 20}},
    {.name = "pnlMonitor",
     .kind = K::Panel,
     .parent = "TabSheet2",
     .geometry = {0, 0, 425, 217},
     .color = kWorkspace},
    // The layout gives this button no place of its own; it sits at the page's lower left.
    {.name = "Button1",
     .kind = K::Button,
     .parent = "TabSheet2",
     .geometry = {8, 224, 75, 25},
     .text = "Button1"},
    {.name = "mplyClick",
     .kind = K::MediaPlayer,
     .parent = "TabSheet2",
     .geometry = {136, 248, 253, 20}},
    {.name = "TabSheet3",
     .kind = K::Page,
     .parent = "pgctrlPages",
     .caption = UiText::SearchPage},
    // The search page's own controls: a field over the list of what it finds.
    {.name = "edtPretrazivanje",
     .kind = K::SearchField,
     .parent = "TabSheet3",
     .geometry = {8, 4, 353, 21},
     .font = kDescription,
     .textColor = kBlack,
     .color = kWhite,
     .accessibleName = UiText::SearchField,
     .late = true},
    {.name = "lstRezultati",
     .kind = K::ResultList,
     .parent = "TabSheet3",
     .geometry = {8, 32, 353, 161},
     .font = kTree,
     .textColor = kWhite,
     .color = kBlack,
     .accessibleName = UiText::SearchResults},
    // The chosen result's picture and description, under the list.
    {.name = "imgRezultat",
     .kind = K::Picture,
     .parent = "TabSheet3",
     .geometry = {8, 201, 120, 87},
     .stretch = true,
     .accessibleName = UiText::PictureField},
    {.name = "lblRezultat",
     .kind = K::Label,
     .parent = "TabSheet3",
     .geometry = {136, 201, 225, 87},
     .font = kDescription,
     .textColor = kWhite,
     .wordWrap = true,
     .accessibleName = UiText::DescriptionField},
    {.name = "TreeView1",
     .kind = K::Tree,
     .geometry = {7, 72, 209, 260},
     .font = kTree,
     .textColor = kWhite,
     .color = kBlack,
     .accessibleName = UiText::ContentsTree,
     .tabStop = 1},
};
#pragma GCC diagnostic pop

// ImageList1: the node images (0 normal, 1 selected, 2 spare).
std::vector<QPixmap> nodeImages(bool doubleSize) {
    std::vector<QPixmap> images;
    for (const char* name :
         {":/images/node-normal.png", ":/images/node-selected.png", ":/images/node-spare.png"}) {
        const QString path = QString::fromLatin1(name);
        // Through the program's own picture loader, which asks Qt's PNG reader alone.
        QPixmap image = builtinPixmap(doubleSize ? doubleSizePath(path) : path);
        if (doubleSize) image.setDevicePixelRatio(2);
        images.push_back(image);
    }
    return images;
}

// Runs an action once, when a shown window is first exposed on the screen (the window system
// may map it only after show() returns).
class FirstExposeHook : public QObject {
  public:
    FirstExposeHook(QWindow* window, std::function<void()> action)
        : QObject(window), window_(window), action_(std::move(action)) {
        window->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Expose && window_->isExposed()) {
            window_->removeEventFilter(this);
            guarded(QStringLiteral("FormShow/exposed"), action_);
            deleteLater();
        }
        return false;
    }

  private:
    QWindow* window_;
    std::function<void()> action_;
};

void afterFirstExpose(QWidget* w, std::function<void()> action) {
    QWindow* window = w->windowHandle();
    if (!window) return;
    if (window->isExposed()) {
        guarded(QStringLiteral("FormShow/exposed"), action);
        return;
    }
    new FirstExposeHook(window, std::move(action));
}

// Runs an action once, after a window or one of its parts has first been painted: posted, so
// that the paint is over when it runs.
class FirstPaintHook : public QObject {
  public:
    FirstPaintHook(QWidget* owner, std::vector<QWidget*> watched, std::function<void()> action)
        : QObject(owner), watched_(std::move(watched)), action_(std::move(action)) {
        for (QWidget* w : watched_) w->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Paint || done_) return false;
        done_ = true;
        for (QWidget* w : watched_) w->removeEventFilter(this);
        QTimer::singleShot(0, parent(), action_);
        deleteLater();
        return false;
    }

  private:
    std::vector<QWidget*> watched_;
    std::function<void()> action_;
    bool done_ = false;
};

// Only the left button captures the mouse. A release of another button goes to whatever lies
// under the pointer, so one pressed elsewhere in the window and released over the title bar is
// the title bar's release. Qt hands every release to the widget that took the press; this
// passes such a release on to the title bar as well.
class UncapturedReleaseToTitleBar : public QObject {
  public:
    UncapturedReleaseToTitleBar(QWidget* window, PictureControl* titleBar)
        : QObject(window), window_(window), titleBar_(titleBar) {
        qApp->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonRelease || !watched->isWidgetType()) return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        auto* receiver = static_cast<QWidget*>(watched);
        if (mouse->button() == Qt::LeftButton || receiver == titleBar_ ||
            receiver->window() != window_ || !titleBar_->isVisible())
            return false;
        const QPoint global = mouse->globalPosition().toPoint();
        if (window_->childAt(window_->mapFromGlobal(global)) != titleBar_) return false;
        emit titleBar_->mouseReleased(mouse->button(), titleBar_->mapFromGlobal(global));
        return false;
    }

  private:
    QWidget* window_;
    PictureControl* titleBar_;
};

int clampedSum(int a, qint64 delta) {
    const qint64 v = qint64(a) + delta;
    return int(
        std::clamp<qint64>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

std::span<const ControlSpec> TfrmMain::layout() {
    return kLayout;
}

TfrmMain::TfrmMain(const QString& exePath, DiagnosticSink* sink, PictureReading reading,
                   QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      sink_(sink),
      exePath_(exePath),
      reading_(reading) {
    frmMain = this;
    controls_ = setUpWindow(this, {.caption = UiText::ProductName,
                                   .color = kBlack,
                                   .clientSize = {kClientWidth, kClientHeight},
                                   .font = kWindowFont,
                                   .layout = kLayout});
    const auto picture = [this](const char* n) {
        return controls_.get<PictureControl>(QString::fromLatin1(n));
    };
    const auto label = [this](const char* n) {
        return controls_.get<TextLabel>(QString::fromLatin1(n));
    };
    const auto widget = [this](const char* n) { return controls_.find(QString::fromLatin1(n)); };
    imgSkin = picture("imgSkin");
    cmdPokreni = picture("cmdPokreni");
    lblDEBUG = label("lblDEBUG");
    cmdClose = picture("cmdClose");
    cmdTitleBar = picture("cmdTitleBar");
    Label2 = label("Label2");
    cmdMinimize = picture("cmdMinimize");
    cmdAbout = picture("cmdAbout");
    cmdRezerva = picture("cmdRezerva");
    pnlPage = controls_.get<PanelControl>(QStringLiteral("pnlPage"));
    pgctrlPages = controls_.get<PageControl>(QStringLiteral("pgctrlPages"));
    TabSheet1 = widget("TabSheet1");
    imgPicture = picture("imgPicture");
    lblNaslov = label("lblNaslov");
    lblOcjena = label("lblOcjena");
    lblCMDPath = label("lblCMDPath");
    lblParam = label("lblParam");
    lblOpis = label("lblOpis");
    lblTitleOcjena = label("lblTitleOcjena");
    memOpis = controls_.get<MemoControl>(QStringLiteral("memOpis"));
    TabSheet2 = widget("TabSheet2");
    MediaPlayer1 = widget("MediaPlayer1");
    pnlMonitor = controls_.get<PanelControl>(QStringLiteral("pnlMonitor"));
    Button1 = controls_.get<QPushButton>(QStringLiteral("Button1"));
    mplyClick = widget("mplyClick");
    TabSheet3 = widget("TabSheet3");
    lstRezultati = controls_.get<ResultList>(QStringLiteral("lstRezultati"));
    imgRezultat = picture("imgRezultat");
    lblRezultat = label("lblRezultat");
    results_ = new SearchResultsModel(this);
    lstRezultati->setResultsModel(results_);
    lstRezultati->setAccessibleDescription(resultCountText(0));
    TreeView1 = controls_.get<ContentTree>(QStringLiteral("TreeView1"));
    TreeView1->setImageList(nodeImages(false), [] { return nodeImages(true); });
    // First in the keyboard order: it has the focus when the window is first activated.
    TreeView1->setFocus(Qt::ActiveWindowFocusReason);

    connectHandlers();
    new UncapturedReleaseToTitleBar(this, cmdTitleBar);
    guarded(QStringLiteral("FormCreate"), [this] { FormCreate(); });
}

TfrmMain::~TfrmMain() {
    indexBuild_.reset();
    // First, so that no news of a picture is posted to a window on its way out; a read still
    // on the medium is not waited for.
    pictures_.reset();
    if (frmMain == this) frmMain = nullptr;
}

namespace {

// A handler whose body runs inside the guard, so that nothing it throws reaches Qt.
template <class Body>
auto guard(const char* name, Body body) {
    return [name, body](auto&&... args) {
        guarded(QString::fromLatin1(name), [&] { body(args...); });
    };
}

}  // namespace

void TfrmMain::connectHandlers() {
    connect(cmdTitleBar, &PictureControl::mousePressed, this,
            guard("cmdTitleBarMouseDown",
                  [this](Qt::MouseButton, QPoint p) { cmdTitleBarMouseDown(p); }));
    connect(
        cmdTitleBar, &PictureControl::mouseReleased, this,
        guard("cmdTitleBarMouseUp", [this](Qt::MouseButton, QPoint p) { cmdTitleBarMouseUp(p); }));
    connect(cmdMinimize, &PictureControl::clicked, this,
            guard("cmdMinimizeClick", [this] { cmdMinimizeClick(); }));
    connect(cmdClose, &PictureControl::clicked, this,
            guard("cmdCloseClick", [this] { cmdCloseClick(); }));
    connect(cmdAbout, &PictureControl::clicked, this,
            guard("cmdAboutClick", [this] { cmdAboutClick(); }));
    connect(cmdPokreni, &PictureControl::clicked, this,
            guard("cmdPokreniClick", [this] { cmdPokreniClick(); }));
    connect(imgPicture, &PictureControl::doubleClicked, this,
            guard("cmdPokreniClick", [this] { cmdPokreniClick(); }));
    connect(TreeView1, &ContentTree::doubleClickedAnywhere, this,
            guard("TreeView1DblClick", [this] { TreeView1DblClick(); }));
    connect(TreeView1, &ContentTree::enterOnItem, this,
            guard("cmdPokreniClick", [this] { cmdPokreniClick(); }));
    // Closing from the keyboard, also where no window manager gives Alt+F4 its meaning.
    for (const QKeySequence& keys :
         {QKeySequence(Qt::ALT | Qt::Key_F4), QKeySequence(Qt::CTRL | Qt::Key_Q)}) {
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this,
                guard("cmdCloseClick", [this] { cmdCloseClick(); }));
    }
    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::Key_F), QKeySequence(Qt::Key_F3)}) {
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this,
                guard("openSearch", [this] { openSearch(); }));
    }
    // The spare zone opens the search where a skin has drawn it; without a picture it is
    // nothing, as it always was.
    connect(cmdRezerva, &PictureControl::clicked, this, guard("cmdRezervaClick", [this] {
                if (!cmdRezerva->picture().isEmpty()) openSearch();
            }));
    connect(lstRezultati->selectionModel(), &QItemSelectionModel::currentChanged, this,
            guard("lstRezultatiChange", [this](const QModelIndex& current, const QModelIndex&) {
                showResult(current.row());
            }));
    connect(lstRezultati, &ResultList::enterPressed, this,
            guard("cmdPokreniClick", [this] { launchResult(); }));
    connect(lstRezultati, &QAbstractItemView::doubleClicked, this,
            guard("cmdPokreniClick", [this](const QModelIndex&) { launchResult(); }));
    connect(lstRezultati, &ResultList::escapePressed, this,
            guard("closeSearch", [this] { closeSearch(); }));
    connect(TreeView1, &ContentTree::currentNodeChanged, this,
            guard("TreeView1Change", [this](const QModelIndex& current) {
                if (current.isValid()) TreeView1Change(current);
            }));
    connect(TreeView1, &QTreeView::expanded, this,
            guard("TreeView1Expanded", [this](const QModelIndex&) { TreeView1Expanded(); }));
    connect(TreeView1, &QTreeView::collapsed, this,
            guard("TreeView1Expanded", [this](const QModelIndex&) { TreeView1Expanded(); }));
    // A new catalogue frees the old one's entries: nothing may keep pointing into it (the
    // selection, a search index built over it, the results listed from it).
    connect(TreeView1->model(), &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        selected_ = nullptr;
        indexBuild_.reset();  // waits for the build to give up: the entries go now
        searchIndex_.reset();
        searchIndexOf_ = nullptr;
        results_->setResults({}, {});
    });
}

void TfrmMain::FormCreate() {
    gbAppPath = folderPart(platform::catalogueFormOf(exePath_));

    SkinTargets targets;
    targets.appPath = gbAppPath;
    targets.imgSkin = imgSkin;
    targets.cmdAbout = cmdAbout;
    targets.cmdPokreni = cmdPokreni;
    targets.cmdMinimize = cmdMinimize;
    targets.cmdClose = cmdClose;
    targets.cmdTitleBar = cmdTitleBar;
    targets.TreeView1 = TreeView1;
    targets.pnlPage = pnlPage;
    targets.cmdRezerva = cmdRezerva;
    // The search field's stand-in until the field is made; the field itself after that.
    targets.edtPretrazivanje = controls_.find(QStringLiteral("edtPretrazivanje"));
    targets.lstRezultati = lstRezultati;
    targets.sink = sink_;
    // A broken skin value ends the skin pass there. Unlike the menu this program grew from, the
    // create step goes on, so that a broken skin still leaves a working menu.
    startup_.skinError =
        guarded(QStringLiteral("FormCreate/ReArrangeForm"), [&] { ReArrangeForm(targets); });
    // Drawn by the skin, the spare zone is the search's button.
    if (!cmdRezerva->picture().isEmpty()) {
        cmdRezerva->setCursor(Qt::PointingHandCursor);
        cmdRezerva->setAccessibleName(uiText(UiText::SearchPage));
    }

    resetDetails();
    gbINI.emplace(catalogueFilePath(gbAppPath));
    startup_.catalogueOpened = true;
    startup_.createStepDone = true;
}

void TfrmMain::resetDetails() {
    memOpis->setText(QString());
    lblNaslov->setText(QString());
    lblOcjena->setText(QString());
    lblTitleOcjena->setVisible(false);
}

void TfrmMain::runShowStep() {
    if (startup_.showStepRan) return;
    startup_.showStepRan = true;
    startup_.showError = guarded(QStringLiteral("FormShow"), [this] { FormShow(); });
}

void TfrmMain::FormShow() {
    // The splash comes up first and is on the screen before the fill, which blocks the message
    // loop until it is done.
    emit splashRequested();
    FillContext context;
    context.appPath = gbAppPath;
    context.catalogue = catalogue();
    context.sink = sink_;
    context.setBusyCursor = [this](bool busy) {
        if (busy)
            setCursor(Qt::WaitCursor);
        else
            unsetCursor();
    };
    context.progress = [this](int done, int listed, int pictures) {
        walkDone_ = done;
        walkListed_ = listed;
        picturesNamed_ = pictures;
        reportStartupProgress();
    };
    selected_ = nullptr;
    shownPicture_ = -1;
    pictures_ = std::make_unique<PictureReader>();
    if (reading_ == PictureReading::DuringFill) context.readPicturesNow = pictures_.get();
    // However the fill ends, the cursor comes back, and the splash loses its progress bar
    // unless pictures are still to come from the medium.
    struct AfterFill {
        TfrmMain* w;
        ~AfterFill() {
            w->unsetCursor();
            if (w->picturesSettled()) {
                w->progressEnded_ = true;
                emit w->startupProgressEnded();
            }
        }
    } after{this};
    FillTreeView(TreeView1, context);
    // The pictures, each file once, in the order the walk named them; read once the window is
    // up (startReadingPictures).
    if (reading_ == PictureReading::InBackground && TreeView1->catalogue())
        for (const QString& file : TreeView1->catalogue()->pictures) pictures_->add(file);
    startup_.showStepDone = true;
}

void TfrmMain::reportStartupProgress() {
    if (progressEnded_) return;
    const qint64 settled = pictures_ ? pictures_->settledCount() : 0;
    const qint64 done = walkDone_ + kPictureWork * settled;
    const qint64 total = walkListed_ + kPictureWork * qint64(picturesNamed_);
    emit startupProgress(int(std::min<qint64>(done, std::numeric_limits<int>::max())),
                         int(std::min<qint64>(total, std::numeric_limits<int>::max())));
}

void TfrmMain::startReadingPictures() {
    if (!pictures_ || reading_ != PictureReading::InBackground || pictures_->started()) return;
    // Called on a reading thread: it only posts the news to this window's thread.
    pictures_->start([this] {
        QMetaObject::invokeMethod(
            this,
            [this] { guarded(QStringLiteral("picturesArrived"), [this] { onPicturesArrived(); }); },
            Qt::QueuedConnection);
    });
}

void TfrmMain::onPicturesArrived() {
    if (!pictures_) return;
    const std::vector<int> arrived = pictures_->takeArrived();
    // Only the selection's own picture is shown, whatever else came: a newer selection wins.
    if (shownPicture_ >= 0 &&
        std::find(arrived.begin(), arrived.end(), shownPicture_) != arrived.end()) {
        const Picture picture = pictures_->state(shownPicture_).picture;
        // Already shown when it came just before its selection.
        if (picture.data() != imgPicture->picture().data()) {
            imgPicture->setPicture(picture);
            imgPicture->update();
            imgRezultat->setPicture(picture);
            imgRezultat->update();
        }
    }
    reportStartupProgress();
    if (!progressEnded_ && pictures_->allSettled()) {
        progressEnded_ = true;
        emit startupProgressEnded();
    }
    emit picturesArrived();
}

Picture TfrmMain::wantPicture(const CatalogueEntry* entry) {
    const TMyRec* r = entry ? entry->record.get() : nullptr;
    shownPicture_ = r ? r->picture : -1;
    if (!pictures_) return Picture();
    std::vector<int> next;
    if (entry) {
        for (int slot = entry->nextPicture; slot <= entry->nextPicture + kPicturesAhead; ++slot)
            if (slot != shownPicture_) next.push_back(slot);
        if (entry->nextPicture > 0) next.push_back(entry->nextPicture - 1);  // the one before
    }
    pictures_->prefer(shownPicture_, next);
    if (shownPicture_ < 0) return Picture();
    PictureState st = pictures_->state(shownPicture_);
    // The author tool reads on its own thread: a picture beyond the budget is read again here.
    if (reading_ == PictureReading::DuringFill && st.kind == PictureState::Kind::NotKept &&
        st.picture.isEmpty())
        st = pictures_->readNow(shownPicture_);
    return st.picture;
}

const Catalogue* TfrmMain::catalogueData() const {
    return TreeView1->catalogue();
}

Picture TfrmMain::pictureOf(const TMyRec& record) const {
    if (!pictures_ || record.picture < 0) return Picture();
    return pictures_->state(record.picture).picture;
}

bool TfrmMain::picturesSettled() const {
    return !pictures_ || pictures_->allSettled();
}

void TfrmMain::FormClose() {
    // The media players of the unreachable page are never opened; there is nothing to close.
}

void TfrmMain::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous() || firstShowDone_) return;
    firstShowDone_ = true;
    runShowStep();
    afterFirstExpose(this, [this] {
        // Without a window manager nothing keeps the splash on top (X stacks windows in the
        // order they were created), so it is raised again; and this window, not the splash,
        // takes the keyboard.
        emit firstExposed();
        activateWindow();
    });
    // The window first, then the pictures: the medium serves nothing else until it is drawn.
    const auto start = [this] {
        guarded(QStringLiteral("startReadingPictures"), [this] { startReadingPictures(); });
    };
    new FirstPaintHook(this, {this, TreeView1->viewport()}, start);
    QTimer::singleShot(kReadingFallbackMs, this, start);
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    guarded(QStringLiteral("FormClose"), [this] { FormClose(); });
    QWidget::closeEvent(event);
    if (event->isAccepted()) emit closed();
}

void TfrmMain::cmdTitleBarMouseDown(QPoint pos) {
    gbX = pos.x();
    gbY = pos.y();
}

// One jump at the release, vertically first, then horizontally; nothing keeps the window on
// the screen.
void TfrmMain::cmdTitleBarMouseUp(QPoint pos) {
    move(x(), clampedSum(y(), qint64(pos.y()) - gbY));
    move(clampedSum(x(), qint64(pos.x()) - gbX), y());
}

void TfrmMain::cmdMinimizeClick() {
    showMinimized();
}

void TfrmMain::cmdCloseClick() {
    close();
}

void TfrmMain::cmdAboutClick() {
    emit aboutRequested();  // About is modal: this returns once it is closed
    // Without a window manager nobody hands the keyboard back once About is gone, and the
    // keyboard user would be left with nothing that listens.
    activateWindow();
}

void TfrmMain::cmdPokreniClick() {
    procPokreni();
}

void TfrmMain::TreeView1DblClick() {
    procPokreni();
}

// The launch target is the selected entry's own; the hidden labels only show it.
void TfrmMain::procPokreni() {
    const LaunchTarget target =
        launchTargetOf(gbAppPath, selected_ ? selected_->record.get() : nullptr);
    dravix::procPokreni(target.P, target.Q);
}

void TfrmMain::TreeView1Change(const QModelIndex& node) {
    showEntry(entryOf(node));
    TreeView1->viewport()->update();
}

void TfrmMain::showEntry(const CatalogueEntry* entry) {
    selected_ = entry;
    if (const TMyRec* r = selected_ ? selected_->record.get() : nullptr) {
        lblDEBUG->setText(r->CMDPath);
        memOpis->setText(r->Opis);
        lblOpis->setText(memOpis->text());
        lblNaslov->setText(r->Naslov);
        lblOcjena->setText(r->Ocjena);
        lblTitleOcjena->setVisible(!lblOcjena->text().isEmpty());
        // What has come from the medium so far: it shares the data, not the decoded pixels.
        // A picture still on its way is shown when it arrives.
        imgPicture->setPicture(wantPicture(selected_));
        const LaunchTarget target = launchTargetOf(gbAppPath, r);
        lblCMDPath->setText(target.P);
        lblParam->setText(target.Q);
    } else {
        lblDEBUG->setText(QString());
        lblNaslov->setText(QString());
        lblOcjena->setText(QString());
        memOpis->setText(QString());
        lblOpis->setText(memOpis->text());
        lblCMDPath->setText(QString());
        lblParam->setText(QString());
        lblTitleOcjena->setVisible(false);
        imgPicture->setPicture(wantPicture(selected_));
    }
    imgPicture->repaint();
    // The search page shows the same, smaller.
    imgRezultat->setPicture(imgPicture->picture());
    lblRezultat->setText(memOpis->text());
    imgRezultat->update();
}

bool TfrmMain::isSearchShown() const {
    return pgctrlPages->activePageIndex() == pgctrlPages->indexOf(TabSheet3);
}

SearchField* TfrmMain::searchField() {
    if (edtPretrazivanje) return edtPretrazivanje;
    edtPretrazivanje =
        qobject_cast<SearchField*>(controls_.realize(QStringLiteral("edtPretrazivanje")));
    Q_ASSERT(edtPretrazivanje);
    lstRezultati->setSearchField(edtPretrazivanje);
    edtPretrazivanje->setResultList(lstRezultati);
    connect(edtPretrazivanje, &QLineEdit::textChanged, this,
            guard("edtPretrazivanjeChange", [this](const QString& text) { search(text); }));
    connect(edtPretrazivanje, &SearchField::enterPressed, this,
            guard("cmdPokreniClick", [this] { launchResult(); }));
    connect(edtPretrazivanje, &SearchField::escapePressed, this,
            guard("closeSearch", [this] { closeSearch(); }));
    return edtPretrazivanje;
}

void TfrmMain::openSearch() {
    SearchField* field = searchField();
    const Catalogue* catalogue = catalogueData();
    // Built when first asked for: a person who never searches pays nothing for it. A catalogue
    // small enough is indexed at once (up to about a frame's time), and the page opens with its
    // results; a larger one on a thread of its own, the page open and taking keys meanwhile.
    if (catalogue && searchIndexOf_ != catalogue) {
        searchIndexOf_ = catalogue;
        searchIndex_.reset();
        indexBuild_.reset();
        if (SearchIndex::textSize(*catalogue) <= kSearchIndexAtOnceChars) {
            searchIndex_ = std::make_unique<SearchIndex>(*catalogue);
        } else {
            // Only the latest build is taken: one overtaken meanwhile has been cancelled.
            const quint64 generation = ++indexGeneration_;
            indexBuild_ = std::make_unique<SearchIndexBuild>(*catalogue, [this, generation] {
                QMetaObject::invokeMethod(
                    this,
                    guard("searchIndexBuilt",
                          [this, generation] {
                              if (indexBuild_ && generation == indexGeneration_)
                                  searchIndexBuilt(indexBuild_->wait());
                          }),
                    Qt::QueuedConnection);
            });
        }
        search(field->text());
    } else if (resultsStale_) {
        search(field->text());
    }
    resultsStale_ = false;
    pgctrlPages->setActivePageIndex(pgctrlPages->indexOf(TabSheet3));
    field->setFocus(Qt::ShortcutFocusReason);
    field->selectAll();
}

void TfrmMain::waitForSearchIndex() {
    if (indexBuild_) searchIndexBuilt(indexBuild_->wait());
}

void TfrmMain::searchIndexBuilt(std::unique_ptr<SearchIndex> index) {
    indexBuild_.reset();
    searchIndex_ = std::move(index);
    // What has been typed meanwhile is searched now; put away meanwhile, the page is searched
    // when it opens again, and the details page keeps what the person chose there.
    if (isSearchShown())
        search(edtPretrazivanje->text());
    else
        resultsStale_ = true;
}

void TfrmMain::search(const QString& text) {
    std::vector<SearchHit> hits;
    if (searchIndex_) hits = searchIndex_->search(text);
    const int count = int(hits.size());
    results_->setResults(std::move(hits), queryWords(text));
    lstRezultati->setAccessibleDescription(resultCountText(count));
    // The best one is the chosen one, so that Enter opens it at once.
    if (count > 0) lstRezultati->setCurrentIndex(results_->index(0));
}

void TfrmMain::showResult(int row) {
    if (const CatalogueEntry* e = results_->entryAt(row)) showEntry(e);
}

void TfrmMain::launchResult() {
    if (!results_->entryAt(lstRezultati->currentIndex().row())) return;
    procPokreni();
}

// Back to the details, with the chosen result selected in the tree as if a person had opened
// its groups and clicked it there.
void TfrmMain::closeSearch() {
    if (!isSearchShown()) return;
    const CatalogueEntry* chosen = results_->entryAt(lstRezultati->currentIndex().row());
    pgctrlPages->setActivePageIndex(pgctrlPages->indexOf(TabSheet1));
    if (chosen && chosen != TreeView1->currentEntry())
        TreeView1->selectEntry(chosen);
    else  // nothing chosen: the details and the launch target are the tree's selection again
        showEntry(chosen ? chosen : TreeView1->currentEntry());
    TreeView1->setFocus(Qt::OtherFocusReason);
}

void TfrmMain::TreeView1Expanded() {
    TreeView1->viewport()->update();
}

}  // namespace dravix
