/*
 * Converts between picture pixels and view positions and does the sums behind the pencil, the
 * delay field, canvas proportions and cropping. The functions keep no state. ViewToPixel and
 * PixelToViewRect both start from ZoomedPictureRect and clamp the zoom the same way, so a click
 * and the repaint it causes agree on the place.
 */
#include "editor/pixel_editor/pixel_geometry.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "util/file_helpers.h"

namespace tuvo {

// The odd pixel goes to the far side: a 64-pixel picture in a view of 101 starts at 18 and leaves
// 19 after it.
int PictureOffset(int viewSize, int zoomedSize) { return viewSize > zoomedSize ? (viewSize - zoomedSize) / 2 : 0; }

QRect ZoomedPictureRect(QSize view, QSize picture, int zoomLevel) {
  const int level = std::clamp(zoomLevel, 0, kMaxZoomLevel);
  const int w = picture.width() << level, h = picture.height() << level;
  return QRect(PictureOffset(view.width(), w), PictureOffset(view.height(), h), w, h);
}

std::optional<QPoint> ViewToPixel(QPoint pos, QSize view, QSize picture, int zoomLevel) {
  const QRect r = ZoomedPictureRect(view, picture, zoomLevel);
  // Inside the rectangle both differences are at least 0, so the shift gives a real pixel. A
  // picture 32 wide at level 2 in a view 200 wide starts at 36, so x = 45 gives 9 >> 2 = 2.
  if (!r.contains(pos)) return std::nullopt;
  const int level = std::clamp(zoomLevel, 0, kMaxZoomLevel);
  return QPoint((pos.x() - r.left()) >> level, (pos.y() - r.top()) >> level);
}

QRect PixelToViewRect(QPoint pixel, QSize view, QSize picture, int zoomLevel) {
  const QRect r = ZoomedPictureRect(view, picture, zoomLevel);
  const int level = std::clamp(zoomLevel, 0, kMaxZoomLevel);
  return QRect(r.left() + (pixel.x() << level), r.top() + (pixel.y() << level), 1 << level, 1 << level);
}

std::vector<QPoint> PixelLine(QPoint from, QPoint to) {
  std::vector<QPoint> points;
  int x = from.x(), y = from.y();
  const int dx = std::abs(to.x() - x), dy = -std::abs(to.y() - y);
  const int sx = x < to.x() ? 1 : -1, sy = y < to.y() ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    points.emplace_back(x, y);
    if (x == to.x() && y == to.y()) break;
    // Both tests use this one value although err changes between them; when both hold, the step is
    // diagonal. From (0,0) to (3,1) the points are (0,0), (1,0), (2,1), (3,1).
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
  return points;
}

uint16_t FrameDelayFromText(const std::string& text) {
  // Digits beyond what fits in 32 bits are still a large delay, not 0.
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && text[i] == '-') {
    negative = true;
    ++i;
  }
  if (i >= text.size()) return 0;
  for (size_t j = i; j < text.size(); ++j)
    if (text[j] < '0' || text[j] > '9') return 0;
  if (negative) return 0;
  const std::string digits = text.substr(i);
  const size_t firstNonZero = digits.find_first_not_of('0');
  if (firstNonZero == std::string::npos) return 0;
  // Leading zeros do not count, and nine digits still fit in 32 bits.
  if (digits.size() - firstNonZero > 9) return kMaxFrameDelay;
  return static_cast<uint16_t>(std::min<int32_t>(SafeStrToInt(digits), kMaxFrameDelay));
}

int64_t RoundHalfEven(int64_t num, int64_t den) {
  if (den < 0) {
    num = -num;
    den = -den;
  }
  int64_t q = num / den, r = num % den;
  // After flooring, r is 0..den-1 for negative values too: -7 / 2 becomes q = -4, r = 1, a half
  // that stays at the even -4.
  if (r < 0) {  // floor division
    --q;
    r += den;
  }
  const int64_t twice = 2 * r;
  if (twice > den || (twice == den && (q & 1) != 0)) ++q;
  return q;
}

int KeepAspect(int value, int fromSide, int toSide) {
  if (fromSide <= 0) return 0;
  const int64_t v = RoundHalfEven(int64_t{value} * toSide, fromSide);
  return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

TRVRect CropRect(QPoint start, QPoint end, QSize picture) {
  const int w = std::max(0, picture.width()), h = std::max(0, picture.height());
  TRVRect r;
  // The far edges may equal the picture's size because right and bottom are exclusive.
  r.left = std::clamp(std::min(start.x(), end.x()), 0, w);
  r.right = std::clamp(std::max(start.x(), end.x()), 0, w);
  r.top = std::clamp(std::min(start.y(), end.y()), 0, h);
  r.bottom = std::clamp(std::max(start.y(), end.y()), 0, h);
  return r;
}

TCheckerboardColors BackgroundChoiceColors(int index) {
  switch (index) {
    case 1: return {clBlue, clRed};
    case 2: return {clGreen, clBlack};
    default: return {clBtnFace, clWhite};
  }
}

std::string PixelText(uint32_t pixel) {
  char text[9];
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X", PixelAlpha(pixel), PixelRed(pixel), PixelGreen(pixel),
                PixelBlue(pixel));
  return text;
}

}  // namespace tuvo
