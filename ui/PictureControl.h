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

  private:
    void applyAutoSize();
    void invalidateCache();
    QRect visiblePart() const;

    Picture picture_;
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
