#pragma once

#include <QDialog>

#include "ui/ControlTable.h"

namespace dravix {

class PictureControl;

// The About window: the credits picture, shown modally (exec()) until its painted button is
// clicked.
class TfrmAbout : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kClientWidth = 610;
    static constexpr int kClientHeight = 389;
    static std::span<const ControlSpec> layout();

    // Made with the main window as its parent it stays with that window: the task bar shows
    // the program once.
    explicit TfrmAbout(QWidget* parent = nullptr);
    ~TfrmAbout() override;

    const ControlSet& controls() const { return controls_; }
    PictureControl* Image1 = nullptr;    // the picture
    PictureControl* imgClose = nullptr;  // hot zone over its painted close button

    bool isShowingModally() const { return isVisible() && isModal(); }

  signals:
    void shownModally();  // the modal display has begun

  protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void imgCloseClick();

    ControlSet controls_;
};

extern TfrmAbout* frmAbout;

}  // namespace dravix
