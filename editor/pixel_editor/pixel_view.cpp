/*
 * Keeps a premultiplied copy of the picture and paints it, magnified by a power of two, over a
 * tiled checkerboard with a one-pixel frame. SetPicture must run before PixelChanged, which
 * patches single pixels of that copy. Changes of picture or zoom also renew the minimum size.
 * Mouse events go on to the callbacks unchanged.
 */
#include "editor/pixel_editor/pixel_view.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include "editor/pixel_editor/pixel_geometry.h"
#include "util/rv_bitmap.h"

namespace tuvo {
namespace {

// The pixel as drawn: a key-coloured pixel shows the background.
QRgb Drawable(TRVBitmap& picture, uint32_t value) {
  // The raw value is compared before premultiplying, since that would alter the colour; 0 is a
  // fully transparent pixel.
  if (picture.Transparent && value == picture.TransparentColor) return 0;
  return qPremultiply(value);
}

}  // namespace

TPixelView::TPixelView(QWidget* parent) : QWidget(parent) {
  // Moves are reported without a pressed button too.
  setMouseTracking(true);
  // Qt skips clearing the background, so Paint has to cover the whole clip itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  SetBackground(TCheckerboardColors{});
}

void TPixelView::SetPicture(TRVBitmap& picture) {
  QImage plain;
  picture.DrawTo32(plain, true, false);
  // PixelChanged writes 32-bit premultiplied values straight into the scan lines, so the copy must
  // have exactly this format.
  image_ = plain.isNull() ? QImage() : plain.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  UpdateMinimumSize();
  update();
}

QRect TPixelView::PixelChanged(TRVBitmap& picture, int x, int y) {
  // The limits are those of the copy; a pixel outside it changes nothing and gives an empty
  // rectangle.
  if (x < 0 || y < 0 || x >= image_.width() || y >= image_.height()) return QRect();
  reinterpret_cast<QRgb*>(image_.scanLine(y))[x] = Drawable(picture, picture.GetPixel(x, y));
  const QRect area = PixelToViewRect(QPoint(x, y), size(), image_.size(), zoom_);
  update(area);
  return area;
}

void TPixelView::SetZoomLevel(int level) {
  zoom_ = std::clamp(level, 0, kMaxZoomLevel);
  UpdateMinimumSize();
  update();
}

void TPixelView::SetBackground(const TCheckerboardColors& colors) {
  background_ = colors;
  const int s = kViewCheckerSquare;
  QPixmap tile(2 * s, 2 * s);
  QPainter p(&tile);
  // The first colour at the top left.
  const QColor first = ColorToQColor(colors.first), second = ColorToQColor(colors.second);
  p.fillRect(0, 0, s, s, first);
  p.fillRect(s, s, s, s, first);
  p.fillRect(s, 0, s, s, second);
  p.fillRect(0, s, s, s, second);
  p.end();
  checker_ = tile;
  update();
}

QRect TPixelView::PictureRect() const { return ZoomedPictureRect(size(), image_.size(), zoom_); }

QSize TPixelView::sizeHint() const {
  return QSize(image_.width() << zoom_, image_.height() << zoom_) + QSize(2, 2);
}

void TPixelView::UpdateMinimumSize() {
  // One pixel beyond the picture on each side for its frame.
  setMinimumSize(sizeHint());
}

void TPixelView::Paint(QPainter& p, const QRect& clip) const {
  // The tile repeats from the painter's origin, not from the clip, so partial repaints line up.
  p.fillRect(clip, QBrush(checker_));
  const QRect pic = PictureRect();
  const QRect shown = clip & pic;
  if (!shown.isEmpty() && !image_.isNull()) {
    // The picture pixels the clip touches, scaled without smoothing.
    const int level = zoom_;
    // The clip is widened to whole picture pixels. At level 3 with the picture at 0, view columns
    // 10..20 touch pixels 1..2, drawn to columns 8..23.
    const int x0 = (shown.left() - pic.left()) >> level, y0 = (shown.top() - pic.top()) >> level;
    const int x1 = (shown.right() - pic.left()) >> level, y1 = (shown.bottom() - pic.top()) >> level;
    const QRect source(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
    const QRect target(pic.left() + (x0 << level), pic.top() + (y0 << level), source.width() << level,
                       source.height() << level);
    p.save();
    // The widened target can reach past the clip; this cuts it off.
    p.setClipRect(clip);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(target, image_, source);
    p.restore();
  }
  // A one-pixel pen draws the right and bottom lines just past the rectangle's last pixel: a
  // picture on columns 10..19 gets lines at 9 and 20. The test below is widened by one for that
  // reason.
  const QRect frame = pic.adjusted(-1, -1, 0, 0);
  if (clip.intersects(frame.adjusted(0, 0, 1, 1))) {
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    p.drawRect(frame);
  }
}

void TPixelView::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  Paint(p, event->rect());
}

void TPixelView::mousePressEvent(QMouseEvent* event) {
  // The callbacks are optional, and calling an empty std::function would throw.
  if (OnMouseDown) OnMouseDown(event);
}
void TPixelView::mouseMoveEvent(QMouseEvent* event) {
  if (OnMouseMove) OnMouseMove(event);
}
void TPixelView::mouseReleaseEvent(QMouseEvent* event) {
  if (OnMouseUp) OnMouseUp(event);
}
void TPixelView::leaveEvent(QEvent* event) {
  if (OnMouseLeave) OnMouseLeave();
  QWidget::leaveEvent(event);
}

}  // namespace tuvo
