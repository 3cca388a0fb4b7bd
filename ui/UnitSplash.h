#pragma once

#include <QColor>
#include <QWidget>

#include "ui/ControlTable.h"

namespace dravix {

class PictureControl;

// The splash: the splash picture above everything, until its painted button is clicked.
class TfrmSplash : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kClientWidth = 611;
    static constexpr int kClientHeight = 388;
    // The progress bar along the bottom edge.
    static constexpr int kProgressHeight = 3;
    static inline const QColor kProgressColor{246, 204, 38};
    static std::span<const ControlSpec> layout();

    explicit TfrmSplash(QWidget* parent = nullptr);
    ~TfrmSplash() override;

    const ControlSet& controls() const { return controls_; }
    PictureControl* Image2 = nullptr;  // the picture
    PictureControl* Image1 = nullptr;  // hot zone over its painted button

    // Puts the window on the screen at once, before the message loop runs again. Where the
    // window system exposes a new window later (X11), this first waits for that, briefly and
    // without taking the user's input, since nothing can be drawn on an unexposed window.
    void paintNow();

    // Progress of what the person waits for at start (the walk's items, then the pictures
    // coming from the medium), done out of what is known so far. The bar is repainted at once,
    // and only when its width in pixels changes; until endProgress it only grows.
    void showProgress(int done, int listed);
    // The work is over: the bar goes and the picture beneath it is repainted at once.
    void endProgress();
    int progressDone() const { return progressDone_; }
    int progressListed() const { return progressListed_; }
    int progressWidth() const;  // pixels of the bar drawn now; 0 without a bar
    QWidget* progressBar() const { return bar_; }

  signals:
    void progressShown(int done, int listed);  // after each progress call, bar painted

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void Image1Click();
    void FormShow() {}

    ControlSet controls_;
    QWidget* bar_ = nullptr;
    QObject* keys_ = nullptr;  // takes every key while the splash is up
    int progressDone_ = 0;
    int progressListed_ = 0;
};

extern TfrmSplash* frmSplash;

}  // namespace dravix
