#include "ui/UnitSplash.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QPainter>
#include <QShowEvent>
#include <QThread>
#include <QWindow>
#include <algorithm>
#include <functional>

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
     .geometry = {0, 0, TfrmSplash::kClientWidth, TfrmSplash::kClientHeight},
     .autoSize = true,
     .picture = ":/images/splash.jpg"},
    // Hot zone over the painted button of the splash picture.
    {.name = "Image1",
     .kind = K::Picture,
     .geometry = {480, 346, 129, 33},
     .handCursor = true,
     .accessibleName = UiText::ContinueButton,
     .button = true,
     .tabStop = -1},  // its keys work wherever the keyboard is
};
#pragma GCC diagnostic pop

// How long the splash waits for the window system to expose it before it goes on regardless.
constexpr int kExposeWaitMs = 1000;

// A thin strip along the bottom edge: the filled part in the bar colour, the rest transparent,
// so the picture shows beside it. Clicks pass through to the picture.
class FillBar : public QWidget {
  public:
    explicit FillBar(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("progressBar"));
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAutoFillBackground(false);
    }
    int filled() const { return filled_; }
    void reset() { filled_ = 0; }
    // True when the width changed. The bar never shrinks while it is up: nested groups add
    // to the count listed as the fill reaches them, and a bar that stepped back would look
    // like work undone.
    bool setFilled(int pixels) {
        pixels = std::clamp(pixels, filled_, width());
        if (pixels == filled_) return false;
        filled_ = pixels;
        return true;
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        if (filled_ <= 0) return;
        QPainter painter(this);
        painter.fillRect(QRect(0, 0, filled_, height()), TfrmSplash::kProgressColor);
    }

  private:
    int filled_ = 0;
};

// While the splash is up every key is its own, wherever the keyboard is (the main window has
// it: the splash never takes it): Enter, Space and Escape put the splash away as its painted
// button does, and nothing typed meanwhile reaches the tree it covers. Shortcuts (Alt+F4,
// Ctrl+Q) are matched before a key is delivered, so they still close the menu.
class SplashKeys : public QObject {
  public:
    SplashKeys(TfrmSplash* splash, std::function<void()> dismiss)
        : QObject(splash), splash_(splash), dismiss_(std::move(dismiss)) {}

    void setActive(bool on) {
        if (on == active_) return;
        active_ = on;
        if (on)
            qApp->installEventFilter(this);
        else
            qApp->removeEventFilter(this);
    }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
        if (!splash_->isVisible()) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const int k = key->key();
        const bool dismisses =
            k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Space || k == Qt::Key_Escape;
        if (event->type() == QEvent::KeyPress && dismisses && !key->isAutoRepeat()) dismiss_();
        return true;
    }

  private:
    TfrmSplash* splash_;
    std::function<void()> dismiss_;
    bool active_ = false;
};

}  // namespace

std::span<const ControlSpec> TfrmSplash::layout() {
    return kLayout;
}

TfrmSplash::TfrmSplash(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus) {
    frmSplash = this;
    // Not modal and never in the way of the main window: it takes neither the activation nor
    // the keyboard (keys go to the tree beneath it), and it does not keep the program running
    // once the main window is closed.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_QuitOnClose, false);
    controls_ = setUpWindow(this, {.caption = UiText::SplashCaption,
                                   .color = palette().color(QPalette::ToolTipText),
                                   .clientSize = {kClientWidth, kClientHeight},
                                   .font = {},
                                   .layout = kLayout});
    Image2 = controls_.get<PictureControl>(QStringLiteral("Image2"));
    Image1 = controls_.get<PictureControl>(QStringLiteral("Image1"));
    connect(Image1, &PictureControl::clicked, this,
            [this] { guarded(QStringLiteral("Image1Click"), [this] { Image1Click(); }); });

    keys_ = new SplashKeys(
        this, [this] { guarded(QStringLiteral("Image1Click"), [this] { Image1Click(); }); });

    // Not one of the layout's controls: it is up only while the start's work goes on.
    bar_ = new FillBar(this);
    bar_->setGeometry(0, kClientHeight - kProgressHeight, kClientWidth, kProgressHeight);
    bar_->hide();
}

TfrmSplash::~TfrmSplash() {
    if (frmSplash == this) frmSplash = nullptr;
}

void TfrmSplash::paintNow() {
    if (!isVisible()) return;
    // User input is held back here: a key or click that comes this early waits in the queue
    // until the message loop runs.
    if (QWindow* window = windowHandle(); window && !window->isExposed()) {
        const QDeadlineTimer deadline(kExposeWaitMs);
        while (!window->isExposed() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            if (!window->isExposed()) QThread::msleep(2);
        }
    }
    repaint();
}

int TfrmSplash::progressWidth() const {
    return bar_->isHidden() ? 0 : static_cast<FillBar*>(bar_)->filled();
}

void TfrmSplash::showProgress(int done, int listed) {
    progressDone_ = done;
    progressListed_ = listed;
    const qint64 total = std::max(listed, 0);
    const qint64 part = std::clamp<qint64>(done, 0, total);
    const int pixels = total > 0 ? int(part * bar_->width() / total) : 0;
    auto* bar = static_cast<FillBar*>(bar_);
    const bool changed = bar->setFilled(pixels);
    const bool first = bar->isHidden();
    if (first) bar->show();
    // The message loop does not run during the fill: paint now, the bar's strip only.
    if (first || changed) bar->repaint();
    emit progressShown(done, listed);
}

void TfrmSplash::endProgress() {
    if (bar_->isHidden()) return;
    static_cast<FillBar*>(bar_)->reset();
    bar_->hide();
    repaint(bar_->geometry());
}

void TfrmSplash::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous()) return;
    static_cast<SplashKeys*>(keys_)->setActive(true);
    guarded(QStringLiteral("frmSplash.FormShow"), [this] { FormShow(); });
}

void TfrmSplash::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous()) static_cast<SplashKeys*>(keys_)->setActive(false);
}

void TfrmSplash::Image1Click() {
    hide();
}

}  // namespace dravix
