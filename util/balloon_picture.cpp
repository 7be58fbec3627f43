#include "util/balloon_picture.h"

#include <QPainter>
#include <QPoint>
#include <algorithm>
#include <vector>

namespace tuvo {
namespace {

// 4-connected, over the pixels of the start pixel's colour when that is from.
void FloodFill(QImage& image, int x, int y, QRgb from, QRgb to) {
  if (x < 0 || y < 0 || x >= image.width() || y >= image.height() || from == to) return;
  auto at = [&](int px, int py) -> QRgb& { return reinterpret_cast<QRgb*>(image.scanLine(py))[px]; };
  if (at(x, y) != from) return;
  std::vector<QPoint> todo{{x, y}};
  while (!todo.empty()) {
    const QPoint p = todo.back();
    todo.pop_back();
    if (p.x() < 0 || p.y() < 0 || p.x() >= image.width() || p.y() >= image.height()) continue;
    QRgb& px = at(p.x(), p.y());
    if (px != from) continue;
    px = to;
    todo.insert(todo.end(), {{p.x() + 1, p.y()}, {p.x() - 1, p.y()}, {p.x(), p.y() + 1}, {p.x(), p.y() - 1}});
  }
}

}  // namespace

QImage DrawBalloonPicture(int W, int H, TColor keyColour, int maxSide) {
  W = std::clamp(W, 1, std::max(1, maxSide));
  H = std::clamp(H, 1, std::max(1, maxSide - 8));
  const QColor key = ColorToQColor(keyColour);
  QColor fill = ColorToQColor(clInfoBk);
  // A desktop whose tooltips are exactly the key colour would lose the box.
  if (fill.rgb() == key.rgb()) fill = QColor(0, 128, 1);
  QImage bitmap(W, H + 8, QImage::Format_RGB32);
  bitmap.fill(key);
  QPainter p(&bitmap);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QPen(Qt::black, 0));
  p.setBrush(fill);
  // The box covers columns 0..W-1 and rows 0..H-1; 8 x 8 corner ellipses.
  p.drawRoundedRect(QRectF(0, 0, W - 1, H - 1), 4, 4);
  const int x0 = W / 16;
  p.drawLine(x0, H + 8, x0, H - 1);
  p.drawLine(x0, H + 8, x0 + 9, H - 1);
  p.end();
  FloodFill(bitmap, x0 + 4, H + 1, key.rgb(), fill.rgb());
  QPainter q(&bitmap);
  q.setRenderHint(QPainter::Antialiasing, false);
  q.setPen(QPen(fill, 0));
  // Opens the box's outline into the tail (the end point is left out, as a line's is).
  q.drawLine(x0 + 1, H - 1, x0 + 8, H - 1);
  return bitmap;
}

}  // namespace tuvo
