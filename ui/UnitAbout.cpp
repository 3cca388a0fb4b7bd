#include "ui/UnitAbout.h"

#include <QEventLoop>
#include <QPointer>
#include <QShowEvent>
#include <QWindow>

#include "ui/ErrorGuard.h"
#include "ui/PictureControl.h"
#include "ui/UnitMain.h"

namespace dravix {

TfrmAbout* frmAbout = nullptr;

namespace {

using K = ControlKind;

// Designated initializers leave the other settings at their defaults on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
const ControlSpec kLayout[] = {
    {.name = "Image1",
     .kind = K::Picture,
     .geometry = {0, 0, 610, 389},
     .autoSize = true,
     .picture = ":/images/about.jpg"},
    // Hot zone over the painted close button of the credits picture.
    {.name = "imgClose", .kind = K::Picture, .geometry = {508, 345, 97, 32}, .handCursor = true},
};
#pragma GCC diagnostic pop

}  // namespace

// A dialog, kept with the main window while it is up: the task bar shows the program once.
TfrmAbout::TfrmAbout(QWidget* parent) : QWidget(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    frmAbout = this;
    setWindowTitle(QStringLiteral("About"));
    setAttribute(Qt::WA_QuitOnClose, false);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);
    setFixedSize(kClientWidth, kClientHeight);

    controls_ = buildControls(this, kLayout);
    Image1 = controls_.get<PictureControl>(QStringLiteral("Image1"));
    imgClose = controls_.get<PictureControl>(QStringLiteral("imgClose"));
    connect(imgClose, &PictureControl::clicked, this,
            [this] { guarded(QStringLiteral("imgCloseClick"), [this] { imgCloseClick(); }); });
}

TfrmAbout::~TfrmAbout() {
    if (frmAbout == this) frmAbout = nullptr;
    if (loop_) loop_->quit();
}

void TfrmAbout::exec() {
    if (loop_) return;  // already up
    setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    loop_ = &loop;
    QPointer<TfrmAbout> self(this);
    if (QWindow* main = frmMain ? frmMain->windowHandle() : nullptr; main && !parentWidget()) {
        create();
        windowHandle()->setTransientParent(main);
    }
    show();
    raise();
    activateWindow();
    emit shownModally();
    if (isVisible()) loop.exec(QEventLoop::DialogExec);
    if (self) {
        loop_ = nullptr;
        setWindowModality(Qt::NonModal);
    }
}

void TfrmAbout::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous() || placed_) return;
    placed_ = true;
    centreOnPrimaryScreen(this);
}

// However the window goes away (its hot zone, or the window manager closing it), the modal
// display ends.
void TfrmAbout::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (loop_ && !event->spontaneous()) loop_->quit();
}

void TfrmAbout::imgCloseClick() {
    close();
}

}  // namespace dravix
