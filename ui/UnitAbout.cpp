#include "ui/UnitAbout.h"

#include <QKeyEvent>
#include <QShowEvent>

#include "ui/ErrorGuard.h"
#include "ui/PictureControl.h"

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
     .geometry = {0, 0, TfrmAbout::kClientWidth, TfrmAbout::kClientHeight},
     .autoSize = true,
     .picture = ":/images/about.jpg"},
    // Hot zone over the painted close button of the credits picture.
    {.name = "imgClose",
     .kind = K::Picture,
     .geometry = {508, 345, 97, 32},
     .handCursor = true,
     .accessibleName = UiText::CloseAboutButton,
     .button = true,
     // Escape, Enter and Space close the window wherever the keyboard is: no stop needed, and
     // none that a dialog would mark as soon as it is shown.
     .tabStop = -1},
};
#pragma GCC diagnostic pop

}  // namespace

std::span<const ControlSpec> TfrmAbout::layout() {
    return kLayout;
}

TfrmAbout::TfrmAbout(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    frmAbout = this;
    setAttribute(Qt::WA_QuitOnClose, false);
    controls_ = setUpWindow(this, {.caption = UiText::AboutCaption,
                                   .color = Qt::black,
                                   .clientSize = {kClientWidth, kClientHeight},
                                   .font = {},
                                   .layout = kLayout});
    Image1 = controls_.get<PictureControl>(QStringLiteral("Image1"));
    imgClose = controls_.get<PictureControl>(QStringLiteral("imgClose"));
    connect(imgClose, &PictureControl::clicked, this,
            [this] { guarded(QStringLiteral("imgCloseClick"), [this] { imgCloseClick(); }); });
}

TfrmAbout::~TfrmAbout() {
    if (frmAbout == this) frmAbout = nullptr;
}

void TfrmAbout::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous() || !isModal()) return;
    // On top and with the keyboard even where no window manager hands them over.
    raise();
    activateWindow();
    emit shownModally();
}

// Escape, Enter and Space close it as its painted button does. The key that opened it (Space
// or Enter on the About button) has been taken by then; only its release comes here.
void TfrmAbout::keyPressEvent(QKeyEvent* event) {
    const int k = event->key();
    const bool closes =
        k == Qt::Key_Escape || k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Space;
    if (!closes || (event->modifiers() & ~Qt::KeypadModifier)) {
        QDialog::keyPressEvent(event);
        return;
    }
    event->accept();
    if (!event->isAutoRepeat())
        guarded(QStringLiteral("imgCloseClick"), [this] { imgCloseClick(); });
}

void TfrmAbout::imgCloseClick() {
    close();
}

}  // namespace dravix
