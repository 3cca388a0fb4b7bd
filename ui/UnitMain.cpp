#include "ui/UnitMain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QShortcut>
#include <QShowEvent>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <limits>
#include <utility>

#include "catalogue/Catalogue.h"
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

// The medium is left alone until the window has been drawn; a window that is not drawn soon
// (covered, or never shown) does not wait longer than this for its pictures.
constexpr int kReadingFallbackMs = 250;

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

TfrmMain::TfrmMain(const QString& exePath, DiagnosticSink* sink, PictureReading reading,
                   QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      sink_(sink),
      exePath_(exePath),
      session_({.reading = reading, .sink = sink}) {
    frmMain = this;
    controls_ = setUpWindow(this, windowSpec());
    findControls();
    results_ = new SearchResultsModel(this);
    lstRezultati->setResultsModel(results_);
    lstRezultati->setAccessibleDescription(resultCountText(0));
    TreeView1->setImageList(nodeImages(false), [] { return nodeImages(true); });
    // First in the keyboard order: it has the focus when the window is first activated.
    TreeView1->setFocus(Qt::ActiveWindowFocusReason);

    connectHandlers();
    connectSearchPage();
    connectSession();
    new UncapturedReleaseToTitleBar(this, cmdTitleBar);
    guarded(QStringLiteral("FormCreate"), [this] { FormCreate(); });
}

TfrmMain::~TfrmMain() {
    if (frmMain == this) frmMain = nullptr;
}

void TfrmMain::findControls() {
    const auto picture = [this](const char* n) {
        return controls_.get<PictureControl>(QString::fromLatin1(n));
    };
    const auto label = [this](const char* n) {
        return controls_.get<TextLabel>(QString::fromLatin1(n));
    };
    imgSkin = picture("imgSkin");
    cmdPokreni = picture("cmdPokreni");
    lblDEBUG = label("lblDEBUG");
    cmdClose = picture("cmdClose");
    cmdTitleBar = picture("cmdTitleBar");
    cmdMinimize = picture("cmdMinimize");
    cmdAbout = picture("cmdAbout");
    cmdRezerva = picture("cmdRezerva");
    pnlPage = controls_.get<PanelControl>(QStringLiteral("pnlPage"));
    pgctrlPages = controls_.get<PageControl>(QStringLiteral("pgctrlPages"));
    TabSheet1 = controls_.find(QStringLiteral("TabSheet1"));
    imgPicture = picture("imgPicture");
    lblNaslov = label("lblNaslov");
    lblOcjena = label("lblOcjena");
    lblCMDPath = label("lblCMDPath");
    lblParam = label("lblParam");
    lblOpis = label("lblOpis");
    lblTitleOcjena = label("lblTitleOcjena");
    memOpis = controls_.get<MemoControl>(QStringLiteral("memOpis"));
    TabSheet3 = controls_.find(QStringLiteral("TabSheet3"));
    lstRezultati = controls_.get<ResultList>(QStringLiteral("lstRezultati"));
    imgRezultat = picture("imgRezultat");
    lblRezultat = label("lblRezultat");
    TreeView1 = controls_.get<ContentTree>(QStringLiteral("TreeView1"));
}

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
    connect(TreeView1, &ContentTree::currentNodeChanged, this,
            guard("TreeView1Change", [this](const QModelIndex& current) {
                if (current.isValid()) TreeView1Change(current);
            }));
    connect(TreeView1, &QTreeView::expanded, this,
            guard("TreeView1Expanded", [this](const QModelIndex&) { TreeView1Expanded(); }));
    connect(TreeView1, &QTreeView::collapsed, this,
            guard("TreeView1Expanded", [this](const QModelIndex&) { TreeView1Expanded(); }));
}

void TfrmMain::connectSearchPage() {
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
}

void TfrmMain::connectSession() {
    connect(&session_, &MenuSession::catalogueChanged, this,
            [this](std::shared_ptr<const Catalogue> c) { showCatalogue(std::move(c)); });
    connect(&session_, &MenuSession::detailsChanged, this,
            [this](const EntryDetails& d) { showDetails(d); });
    connect(&session_, &MenuSession::selectedPictureArrived, this,
            [this](const Picture& p) { showSelectedPicture(p); });
    connect(&session_, &MenuSession::searchIndexReady, this, [this] { searchIndexReady(); });
}

// A new catalogue frees the old one's entries: the results listed from it go before it does.
void TfrmMain::showCatalogue(std::shared_ptr<const Catalogue> catalogue) {
    results_->setResults({}, {});
    TreeView1->showCatalogue(std::move(catalogue));
}

void TfrmMain::FormCreate() {
    session_.setAppPath(folderPart(platform::catalogueFormOf(exePath_)));

    applySkin();

    resetDetails();
    session_.openCatalogueFile();
    startup_.catalogueOpened = true;
    startup_.createStepDone = true;
}

void TfrmMain::applySkin() {
    SkinTargets targets;
    targets.appPath = session_.appPath();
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
    startup_.skinError = guardedStep(QStringLiteral("FormCreate/ReArrangeForm"),
                                     [&] { return ReArrangeForm(targets); });
    // Drawn by the skin, the spare zone is the search's button.
    if (!cmdRezerva->picture().isEmpty()) {
        cmdRezerva->setCursor(Qt::PointingHandCursor);
        cmdRezerva->setAccessibleName(uiText(UiText::SearchPage));
    }
}

void TfrmMain::reapplySkin() {
    for (const char* name : {"imgSkin", "cmdAbout", "cmdPokreni", "cmdMinimize", "cmdClose",
                             "cmdTitleBar", "cmdRezerva", "TreeView1", "pnlPage",
                             "edtPretrazivanje", "lstRezultati"}) {
        const ControlSpec* spec = controlSpec(layout(), name);
        QWidget* w = controls_.find(QString::fromLatin1(name));
        if (!spec || !w) continue;
        w->setGeometry(spec->geometry);
        w->setVisible(spec->visible);
        if (auto* pic = qobject_cast<PictureControl*>(w)) applyPictureSpec(*pic, *spec);
    }
    cmdRezerva->unsetCursor();
    applySkin();
    update();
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
    // However the fill ends, the cursor comes back.
    struct AfterFill {
        TfrmMain* w;
        ~AfterFill() { w->unsetCursor(); }
    } after{this};
    session_.fill([this](bool busy) {
        if (busy)
            setCursor(Qt::WaitCursor);
        else
            unsetCursor();
    });
    startup_.showStepDone = true;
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
        guarded(QStringLiteral("startReadingPictures"),
                [this] { session_.startReadingPictures(); });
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
    session_.launch();
}

void TfrmMain::TreeView1DblClick() {
    session_.launch();
}

void TfrmMain::TreeView1Change(const QModelIndex& node) {
    session_.select(entryOf(node));
    TreeView1->viewport()->update();
}

// The hidden labels show the launch target; they are not where it is kept.
void TfrmMain::showDetails(const EntryDetails& d) {
    lblDEBUG->setText(d.command);
    memOpis->setText(d.description);
    lblOpis->setText(memOpis->text());
    lblNaslov->setText(d.title);
    lblOcjena->setText(d.rating);
    lblTitleOcjena->setVisible(!lblOcjena->text().isEmpty());
    // A picture still on its way is shown when it arrives.
    imgPicture->setPicture(d.picture);
    lblCMDPath->setText(d.launchCommand);
    lblParam->setText(d.launchDocument);
    imgPicture->repaint();
    // The search page shows the same, smaller.
    imgRezultat->setPicture(imgPicture->picture());
    lblRezultat->setText(memOpis->text());
    imgRezultat->update();
}

void TfrmMain::showSelectedPicture(const Picture& picture) {
    imgPicture->setPicture(picture);
    imgPicture->update();
    imgRezultat->setPicture(picture);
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
    // A catalogue small enough is indexed at once, and the page opens with its results; a
    // larger one aside, the page open and taking keys meanwhile.
    if (session_.prepareSearchIndex() || resultsStale_) search(field->text());
    resultsStale_ = false;
    pgctrlPages->setActivePageIndex(pgctrlPages->indexOf(TabSheet3));
    field->setFocus(Qt::ShortcutFocusReason);
    field->selectAll();
}

void TfrmMain::searchAgain(const CatalogueEntry* chosen) {
    SearchField* field = searchField();
    session_.prepareSearchIndex();
    search(field->text());
    const int count = results_->rowCount();
    for (int row = 0; chosen && row < count; ++row)
        if (results_->entryAt(row) == chosen) {
            lstRezultati->setCurrentIndex(results_->index(row));
            break;
        }
}

void TfrmMain::searchIndexReady() {
    // What has been typed meanwhile is searched now; put away meanwhile, the page is searched
    // when it opens again, and the details page keeps what the person chose there.
    if (isSearchShown())
        search(edtPretrazivanje->text());
    else
        resultsStale_ = true;
}

void TfrmMain::search(const QString& text) {
    std::vector<SearchHit> hits = session_.search(text);
    const int count = int(hits.size());
    results_->setResults(std::move(hits), queryWords(text));
    lstRezultati->setAccessibleDescription(resultCountText(count));
    // The best one is the chosen one, so that Enter opens it at once.
    if (count > 0) lstRezultati->setCurrentIndex(results_->index(0));
}

void TfrmMain::showResult(int row) {
    if (const CatalogueEntry* e = results_->entryAt(row)) session_.select(e);
}

void TfrmMain::launchResult() {
    if (!results_->entryAt(lstRezultati->currentIndex().row())) return;
    session_.launch();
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
        session_.select(chosen ? chosen : TreeView1->currentEntry());
    TreeView1->setFocus(Qt::OtherFocusReason);
}

void TfrmMain::TreeView1Expanded() {
    TreeView1->viewport()->update();
}

}  // namespace dravix
