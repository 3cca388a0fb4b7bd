#pragma once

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

    explicit TfrmSplash(QWidget* parent = nullptr);
    ~TfrmSplash() override;

    const ControlSet& controls() const { return controls_; }
    PictureControl* Image2 = nullptr;  // the picture
    PictureControl* Image1 = nullptr;  // hot zone over its painted button

    // Progress of the tree fill (items done out of items listed so far).
    void showProgress(int done, int listed);
    int progressDone() const { return progressDone_; }
    int progressListed() const { return progressListed_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void Image1Click();
    void FormShow() {}

    ControlSet controls_;
    bool placed_ = false;
    int progressDone_ = 0;
    int progressListed_ = 0;
};

extern TfrmSplash* frmSplash;

}  // namespace dravix
