#pragma once

#include <QImage>
#include <QWidget>

#include "common/Error.h"
#include "common/Picture.h"
#include "skin/SkinPass.h"

namespace dravix {

// A picture on a window, with the behaviour the layout relies on: it paints nothing where it has
// no picture (so a hot zone is transparent), follows its picture's size while auto-size is on,
// stretches or clips, and reports clicks, double-clicks, presses and releases.
class PictureControl : public QWidget, public SkinPicture {
    Q_OBJECT
  public:
    explicit PictureControl(QWidget* parent = nullptr);

    void setPicture(const Picture& picture) override;  // while auto-size is on, resizes at once
    const Picture& picture() const { return picture_; }

    // While on, the control has its picture's natural size (0 x 0 without a picture), and
    // width and height changes are overridden.
    void setAutoSize(bool on) override;
    bool autoSize() const { return autoSize_; }
    void setStretch(bool on) override;
    bool stretch() const { return stretch_; }

    // Geometry one property at a time, as a layout table or a skin sets it.
    void setControlLeft(int left) override;
    void setControlTop(int top) override;
    void setControlWidth(int width) override;
    void setControlHeight(int height) override;
    void setControlVisible(bool visible) override { setVisible(visible); }

    // The same picture drawn at twice the size, used where the screen has two device pixels to
    // a pixel and the picture fills the control. A new picture (a skin's) drops it.
    void setDoubleSizePicture(const Picture& picture);
    const Picture& doubleSizePicture() const { return picture2x_; }

    // A picture that acts as a push button (a hot zone over a painted one): Tab reaches it while
    // it can be seen and has a size, Space and Enter press it, and a light shows under the
    // pointer and while it is pressed. The mouse alone never gives it the keyboard, so a mouse
    // user sees no focus mark.
    void setButton(bool on, bool tabStop = true);
    bool isButton() const { return button_; }
    void click();  // what Space, Enter and a screen reader's press do: the click, as by mouse
    bool isHovered() const { return hovered_; }
    bool isPressedDown() const { return pressed_; }
    bool showsFocusMark() const { return button_ && hasFocus() && keyboardFocus_; }
    // The focus mark, drawn over the painted button in the colours of the window's art: a dark
    // ring with a gold one inside, one of which shows on any ground.
    static inline const QColor kFocusDark{31, 26, 23};
    static inline const QColor kFocusGold{246, 204, 38};
    static inline const QColor kHoverLight{255, 255, 255, 40};
    static inline const QColor kPressShade{0, 0, 0, 60};

    // The error of the last draw (a JPEG whose data turned out damaged), for the author tool.
    const std::optional<Error>& drawError() const { return drawError_; }
    // Renders (or reuses) what paintEvent would draw; exposed for tests and the author tool.
    // For a control partly outside its parent that is only the part inside, drawn at
    // renderedOrigin().
    const QImage& renderedImage();
    QPoint renderedOrigin() const;

  signals:
    void clicked();
    void doubleClicked();
    void mousePressed(Qt::MouseButton button, QPoint pos);
    void mouseReleased(Qt::MouseButton button, QPoint pos);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void updateFocusPolicy();
    bool usesDoubleSize() const;
    void setPressed(bool on);
    void applyAutoSize();
    void invalidateCache();
    QRect visiblePart() const;

    Picture picture_;
    Picture picture2x_;
    bool button_ = false;
    bool hovered_ = false;
    bool pressed_ = false;
    bool keyboardFocus_ = false;
    bool tabStop_ = true;  // the focus came by the keyboard
    qreal cacheRatio_ = 1;
    bool autoSize_ = false;
    bool stretch_ = false;
    bool pressInside_ =
        false;  // a press that began a click (not the second half of a double-click)
    // The decoded picture for the current size, kept until the picture or the size changes,
    // so that a repaint never decodes again.
    QImage cache_;
    QSize cacheSize_;
    bool cacheStretch_ = false;
    QRect cacheClip_;
    bool cacheValid_ = false;
    std::optional<Error> drawError_;
};

}  // namespace dravix
