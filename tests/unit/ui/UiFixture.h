#pragma once

#include "catalogue/Catalogue.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

#include "QtPrinters.h"
#include "TestSupport.h"
#include "platform/ShellService.h"
#include "skin/SkinFile.h"
#include "ui/ContentTree.h"
#include "ui/Controls.h"
#include "ui/ErrorGuard.h"
#include "ui/Fonts.h"
#include "ui/MenuStart.h"
#include "ui/PictureControl.h"
#include "ui/SearchPage.h"
#include "ui/TextLabel.h"
#include "ui/UnitAbout.h"
#include "ui/UnitMain.h"
#include "ui/UnitSplash.h"

namespace dravix::test {

// Records shell requests instead of opening anything.
class RecordingShell : public platform::ShellService {
  public:
    RecordingShell() { platform::setShellService(this); }
    ~RecordingShell() override { platform::setShellService(nullptr); }
    void open(const platform::ShellRequest& request) override { requests.push_back(request); }
    std::vector<platform::ShellRequest> requests;
};

// Collects what the guard catches while it lives.
class CaughtErrors {
  public:
    CaughtErrors() {
        setCaughtErrorHook([this](const CaughtError& e) { items.push_back(e); });
    }
    ~CaughtErrors() { setCaughtErrorHook({}); }
    std::vector<CaughtError> items;
};

// An application folder ("menu") inside a temporary directory, which is the content root; the
// main window is built for an executable in it, as if the program had been copied there.
class DiscFolder {
  public:
    DiscFolder() : app_(root_.path() + QStringLiteral("/menu")), appPath_(catalogueForm(app_)) {
        QDir().mkpath(app_);
    }
    QString nativePath() const { return app_; }
    QString contentPath() const { return root_.path(); }
    const QString& appPath() const { return appPath_; }
    QString exePath() const { return app_ + QStringLiteral("/dravixcd"); }

    void write(const QString& relative, const QByteArray& bytes) const {
        writeFile(app_, relative, bytes);
    }
    void writeContent(const QString& relative, const QByteArray& bytes) const {
        writeFile(root_.path(), relative, bytes);
    }
    void writeCatalogue(const QByteArray& text) const {
        write(QString::fromLatin1(kCatalogueFileName), crlf(text));
    }
    void writeSkin(const QByteArray& text) const {
        write(QString::fromLatin1(kSkinFileName), crlf(text));
    }
    static QByteArray bmp(QSize size, QColor color) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(color);
        return encoded(image, "BMP");
    }

  private:
    QTemporaryDir root_;
    QString app_;
    QString appPath_;
};

// Runs the event loop until `done` holds or the time is up; whether it holds.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 20000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(5);
    }
    return true;
}

enum class Pictures { Arrived, MayStillCome };

// The main window for a folder, shown on the offscreen screen (which runs the show step); by
// default with every picture the catalogue names come in from the disc.
inline std::unique_ptr<TfrmMain> showMainWindow(const DiscFolder& folder,
                                                Pictures pictures = Pictures::Arrived) {
    installFontSubstitutions();
    auto w = std::make_unique<TfrmMain>(folder.exePath());
    w->show();
    w->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    if (pictures == Pictures::Arrived) {
        EXPECT_TRUE(waitUntil([&] { return w->session().picturesSettled(); }))
            << "the pictures never came";
    }
    return w;
}

// The main window's controls by their layout names, through its control set as a skin finds
// them.
template <class T = QWidget>
T* controlNamed(const TfrmMain& w, const char* name) {
    T* control = w.controls().get<T>(QString::fromLatin1(name));
    EXPECT_NE(control, nullptr) << "no control " << name;
    return control;
}
inline PictureControl* pictureNamed(const TfrmMain& w, const char* name) {
    return controlNamed<PictureControl>(w, name);
}
inline TextLabel* labelNamed(const TfrmMain& w, const char* name) {
    return controlNamed<TextLabel>(w, name);
}
inline ContentTree* treeOf(const TfrmMain& w) {
    return controlNamed<ContentTree>(w, "TreeView1");
}

// The node with this text path ("Group/Item"), or null.
inline QModelIndex nodeAt(ContentTree* tree, const QStringList& path) {
    return findNode(*tree, path);
}

// The middle of a node's text, where a click takes.
inline QPoint centreOf(ContentTree* tree, const QModelIndex& node) {
    return tree->textBoxRect(node).center();
}

// Clicks a node as the user would; every group on its way is opened first.
inline void clickNode(TfrmMain& w, const QModelIndex& node) {
    for (QModelIndex p = node.parent(); p.isValid(); p = p.parent()) treeOf(w)->expand(p);
    QTest::mouseClick(treeOf(w)->viewport(), Qt::LeftButton, {}, centreOf(treeOf(w), node));
}

// A double-click as the window system delivers it: press, release, double-click, release.
inline void doubleClick(QWidget* w, QPoint pos) {
    QTest::mousePress(w, Qt::LeftButton, {}, pos);
    QTest::mouseRelease(w, Qt::LeftButton, {}, pos);
    QTest::mouseDClick(w, Qt::LeftButton, {}, pos);
    QTest::mouseRelease(w, Qt::LeftButton, {}, pos);
}

inline QPoint middle(const QWidget* w) {
    return w->rect().center();
}

// Where a window's layout table puts a control, in its parent's coordinates:
// layoutGeometry<TfrmSplash>("Image1").
template <class Window>
QRect layoutGeometry(const char* name) {
    return specNamed(Window::layout(), name).geometry;
}

// A window's fixed client size.
template <class Window>
QSize clientSize() {
    return QSize(Window::kClientWidth, Window::kClientHeight);
}

// Opens a modal window with `open` (a click that runs its own event loop) and runs `whileOpen`
// inside that loop, where it should close the window. False when a safety timer had to close
// it instead, so a window that fails to close never hangs the suite.
inline bool whileModal(QWidget* modal, const std::function<void()>& open,
                       const std::function<void()>& whileOpen) {
    bool forced = false;
    QTimer::singleShot(0, whileOpen);
    QTimer safety;
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, [&] {
        forced = true;
        modal->close();
    });
    safety.start(20000);
    open();
    safety.stop();
    return !forced;
}

}  // namespace dravix::test
