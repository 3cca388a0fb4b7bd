#pragma once

#include <QWidget>

#include "ui/ControlTable.h"

class QEventLoop;

namespace dravix {

class PictureControl;

// The About window: the credits picture, shown modally until its painted button is clicked.
class TfrmAbout : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kClientWidth = 610;
    static constexpr int kClientHeight = 389;

    explicit TfrmAbout(QWidget* parent = nullptr);
    ~TfrmAbout() override;

    const ControlSet& controls() const { return controls_; }
    PictureControl* Image1 = nullptr;    // the picture
    PictureControl* imgClose = nullptr;  // hot zone over its painted close button

    // Shows the window modally and returns when it is closed.
    void exec();
    bool isShowingModally() const { return loop_ != nullptr; }

  signals:
    void shownModally();  // the modal display has begun (tests close it from here)

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void imgCloseClick();

    ControlSet controls_;
    QEventLoop* loop_ = nullptr;
    bool placed_ = false;
};

extern TfrmAbout* frmAbout;

}  // namespace dravix
