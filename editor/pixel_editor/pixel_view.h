// The zoomed picture of the frame pixel editor over its checkerboard. It keeps a
// drawable copy of the picture, so that a changed pixel costs one pixel's update and a
// repaint draws only the area asked for.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <functional>

#include "util/rv_bitmap_draw.h"

namespace tuvo {

class TRVBitmap;

class TPixelView : public QWidget {
  Q_OBJECT
 public:
  explicit TPixelView(QWidget* parent = nullptr);

  // Takes the whole picture anew (after a fill, an undo, a new picture).
  void SetPicture(TRVBitmap& picture);
  // Takes one changed pixel and asks to repaint only the area it covers; returns that area.
  QRect PixelChanged(TRVBitmap& picture, int x, int y);
  void SetZoomLevel(int level);
  int ZoomLevel() const { return zoom_; }
  void SetBackground(const TCheckerboardColors& colors);
  TCheckerboardColors Background() const { return background_; }
  QSize PictureSize() const { return image_.size(); }
  QRect PictureRect() const;
  // Draws the part clip of the view: background, picture, frame.
  void Paint(QPainter& painter, const QRect& clip) const;

  // Mouse reports in view coordinates (the editor maps them to pixels).
  std::function<void(QMouseEvent*)> OnMouseDown, OnMouseMove, OnMouseUp;
  std::function<void()> OnMouseLeave;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void UpdateMinimumSize();

  QImage image_;  // premultiplied; key-coloured pixels fully transparent
  QPixmap checker_;
  TCheckerboardColors background_;
  int zoom_ = 0;
};

}  // namespace tuvo
