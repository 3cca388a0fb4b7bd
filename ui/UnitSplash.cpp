#include "ui/UnitSplash.h"

#include <QShowEvent>

#include "ui/ErrorGuard.h"
#include "ui/PictureControl.h"

namespace dravix {

TfrmSplash* frmSplash = nullptr;

namespace {

using K = ControlKind;

// Designated initializers leave the other settings at their defaults on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
const ControlSpec kLayout[] = {
    {.name = "Image2",
     .kind = K::Picture,
     .geometry = {0, 0, 611, 388},
     .autoSize = true,
     .picture = ":/images/splash.jpg"},
    // Hot zone over the painted button of the splash picture.
    {.name = "Image1", .kind = K::Picture, .geometry = {480, 346, 129, 33}, .handCursor = true},
};
#pragma GCC diagnostic pop

}  // namespace

TfrmSplash::TfrmSplash(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    frmSplash = this;
    setWindowTitle(QStringLiteral("Dravix CD"));
    // Not modal and never in the way of the main window: it does not take the activation, and
    // it does not keep the program running once the main window is closed.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_QuitOnClose, false);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::ToolTipText));
    setPalette(pal);
    setAutoFillBackground(true);
    setFixedSize(kClientWidth, kClientHeight);

    controls_ = buildControls(this, kLayout);
    Image2 = controls_.get<PictureControl>(QStringLiteral("Image2"));
    Image1 = controls_.get<PictureControl>(QStringLiteral("Image1"));
    connect(Image1, &PictureControl::clicked, this,
            [this] { guarded(QStringLiteral("Image1Click"), [this] { Image1Click(); }); });
}

TfrmSplash::~TfrmSplash() {
    if (frmSplash == this) frmSplash = nullptr;
}

void TfrmSplash::showProgress(int done, int listed) {
    progressDone_ = done;
    progressListed_ = listed;
}

void TfrmSplash::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous()) return;
    if (!placed_) {
        placed_ = true;
        centreOnPrimaryScreen(this);
    }
    guarded(QStringLiteral("frmSplash.FormShow"), [this] { FormShow(); });
}

void TfrmSplash::Image1Click() {
    hide();
}

}  // namespace dravix
