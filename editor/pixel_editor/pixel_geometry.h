// The arithmetic of the frame pixel editor and the picture dialogs, apart from any
// widget: where a zoomed picture sits in its view and which pixel a mouse position
// names, strokes between two mouse positions, the delay field, the aspect ratio of the
// canvas dialog and the crop rectangle.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "util/colors.h"
#include "util/rv_bitmap.h"
#include "util/rv_bitmap_draw.h"

namespace tuvo {

// Zoom levels 0..4 show the picture 1, 2, 4, 8 or 16 times.
inline constexpr int kMaxZoomLevel = 4;
// A frame keeps its delay in a signed 16-bit field (10 ms units).
inline constexpr int kMaxFrameDelay = 32767;
// The view's background: squares of this many screen pixels.
inline constexpr int kViewCheckerSquare = 8;

// Where a picture of zoomedSize starts in a view of viewSize: centred when it is
// smaller (halves toward zero), else at the view's start.
int PictureOffset(int viewSize, int zoomedSize);
// The zoomed picture's rectangle inside a view of viewSize.
QRect ZoomedPictureRect(QSize view, QSize picture, int zoomLevel);
// The picture pixel under a position of the view; none outside the picture. The
// cursor's hot spot is already in pos: the window system places it there.
std::optional<QPoint> ViewToPixel(QPoint pos, QSize view, QSize picture, int zoomLevel);
// The area of the view one picture pixel covers.
QRect PixelToViewRect(QPoint pixel, QSize view, QSize picture, int zoomLevel);

// Every pixel from one mouse position to the next (both ends included), so that a
// quick pencil stroke leaves no gaps.
std::vector<QPoint> PixelLine(QPoint from, QPoint to);

// The delay field's text as a frame delay: a number outside 0..kMaxFrameDelay is held
// at the nearer end; text that is no number gives 0.
uint16_t FrameDelayFromText(const std::string& text);

// num / den rounded to the nearest integer, halves to the even one (den > 0).
int64_t RoundHalfEven(int64_t num, int64_t den);
// The other side of a canvas kept in proportion: value x to / from, rounded (halves
// to even); 0 when from is not above 0.
int KeepAspect(int value, int fromSide, int toSide);

// The crop rectangle of a drag from start to end over a picture of size: whichever
// way the drag went, left <= right and top <= bottom, inside the picture.
TRVRect CropRect(QPoint start, QPoint end, QSize picture);

// The background colours of the editor's "BG. Color" choice 0..2 (screen colours).
TCheckerboardColors BackgroundChoiceColors(int index);

// A pixel value with the given alpha (0..255) in place of its own.
constexpr uint32_t WithAlpha(uint32_t pixel, int alpha) {
  return (pixel & 0x00FFFFFFu) | (uint32_t(alpha & 0xFF) << 24);
}

// The raw pixel as the colour label shows it: eight hex digits AARRGGBB.
std::string PixelText(uint32_t pixel);

}  // namespace tuvo
