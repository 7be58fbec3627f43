/*
 * Checks the arithmetic behind the pixel editor with tables of inputs and expected results,
 * without opening a window. The mapping tests go from a view position to a picture pixel and back,
 * so the two directions must agree on where a small picture is centred. The others cover the
 * points of a stroke, the frame delay field, rounding to keep an aspect ratio, the crop rectangle,
 * the background colours and the colour label. Results at the limits matter as much as ordinary
 * ones: positions outside the picture, halves, zero divisors and numbers too large for the field.
 */
#include <gtest/gtest.h>

#include "editor/pixel_editor/pixel_geometry.h"

namespace tuvo {
namespace {

// One picture pixel covers 1 << level view positions a side, and pixel is empty when the mouse is
// outside the picture.
struct MappingCase {
  const char* name;
  QSize view, picture;
  int level;
  QPoint mouse;
  std::optional<QPoint> pixel;
};

// A position loses the picture's start and is then divided by the pixel size: at 4x, 57 / 4 gives
// 14. The 16x block case starts at (4000 - 160) / 2 = 1920, so offset 15 is still pixel 0. The
// view's size is no limit: in the 20 x 300 picture at 2x, y 599 lies below the view and gives row
// 299.
TEST(PixelMapping, AViewPositionNamesThePixelUnderItAtEveryZoomLevel) {
  const MappingCase cases[] = {
      // A picture larger than the view starts at the view's corner.
      {"1x top left", {100, 100}, {200, 150}, 0, {0, 0}, QPoint(0, 0)},
      {"1x inside", {100, 100}, {200, 150}, 0, {57, 33}, QPoint(57, 33)},
      {"2x", {100, 100}, {200, 150}, 1, {57, 33}, QPoint(28, 16)},
      {"4x", {100, 100}, {200, 150}, 2, {57, 33}, QPoint(14, 8)},
      {"8x", {100, 100}, {200, 150}, 3, {57, 33}, QPoint(7, 4)},
      {"16x", {100, 100}, {200, 150}, 4, {57, 33}, QPoint(3, 2)},
      {"16x last pixel of a zoomed block", {4000, 4000}, {10, 10}, 4, {1920 + 15, 1920 + 15}, QPoint(0, 0)},
      // A 10 x 10 picture at 4x (40 x 40) in a 100 x 90 view starts at (30, 25).
      {"centred: first pixel", {100, 90}, {10, 10}, 2, {30, 25}, QPoint(0, 0)},
      {"centred: left of the picture", {100, 90}, {10, 10}, 2, {29, 25}, std::nullopt},
      {"centred: above the picture", {100, 90}, {10, 10}, 2, {30, 24}, std::nullopt},
      {"centred: last pixel", {100, 90}, {10, 10}, 2, {69, 64}, QPoint(9, 9)},
      {"centred: right of the picture", {100, 90}, {10, 10}, 2, {70, 64}, std::nullopt},
      {"centred: below the picture", {100, 90}, {10, 10}, 2, {69, 65}, std::nullopt},
      // Odd free space: the half goes toward zero.
      {"odd free width", {41, 41}, {10, 10}, 0, {15, 15}, QPoint(0, 0)},
      {"odd free width, one before", {41, 41}, {10, 10}, 0, {14, 15}, std::nullopt},
      {"8x centred second pixel", {600, 600}, {10, 10}, 3, {260 + 8, 260}, QPoint(1, 0)},
      {"negative position", {100, 100}, {200, 150}, 0, {-1, 5}, std::nullopt},
      {"beyond a large picture", {100, 100}, {20, 300}, 1, {50, 599}, QPoint(10, 299)},
      {"empty picture", {100, 100}, {0, 0}, 0, {50, 50}, std::nullopt},
  };
  for (const MappingCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ViewToPixel(c.mouse, c.view, c.picture, c.level), c.pixel);
  }
}

TEST(PixelMapping, APixelsAreaMapsBackToThatPixelAtEveryLevel) {
  const QSize view(300, 200), picture(13, 7);
  for (int level = 0; level <= kMaxZoomLevel; ++level) {
    SCOPED_TRACE(level);
    for (QPoint p : {QPoint(0, 0), QPoint(12, 6), QPoint(5, 3)}) {
      // QRect::bottomRight is the last position inside the area, so the two corners below bound
      // the whole block. An area one position too wide or shifted would map a corner to a
      // neighbour.
      const QRect area = PixelToViewRect(p, view, picture, level);
      EXPECT_EQ(area.size(), QSize(1 << level, 1 << level));
      EXPECT_EQ(ViewToPixel(area.topLeft(), view, picture, level), p);
      EXPECT_EQ(ViewToPixel(area.bottomRight(), view, picture, level), p);
    }
  }
}

TEST(PixelLine, AStrokeBetweenTwoPositionsHasNoGaps) {
  struct Case {
    QPoint from, to;
  } cases[] = {{{0, 0}, {0, 0}}, {{0, 0}, {5, 0}}, {{5, 0}, {0, 0}}, {{2, 9}, {2, 1}}, {{0, 0}, {7, 3}}, {{7, 3}, {-2, 8}}};
  for (const Case& c : cases) {
    const auto points = PixelLine(c.from, c.to);
    // Stops here on an empty result, because front and back need at least one point.
    ASSERT_FALSE(points.empty());
    EXPECT_EQ(points.front(), c.from);
    EXPECT_EQ(points.back(), c.to);
    // The longer axis sets the length: from (7, 3) to (-2, 8) is 9 across and 5 down, so 10
    // points. Equal ends give one point.
    const int steps = std::max(std::abs(c.to.x() - c.from.x()), std::abs(c.to.y() - c.from.y()));
    EXPECT_EQ(int(points.size()), steps + 1);
    for (size_t i = 1; i < points.size(); ++i) {
      EXPECT_LE(std::abs(points[i].x() - points[i - 1].x()), 1);
      EXPECT_LE(std::abs(points[i].y() - points[i - 1].y()), 1);
    }
  }
}

// The result is held within 0 to 32767, the largest signed 16-bit value. Digits beyond 32 bits
// still end at the maximum, while text with any other character, such as 12a, gives 0 and not its
// leading number.
TEST(FrameDelay, TheFieldIsHeldWithinTheFramesRange) {
  const struct {
    const char* text;
    uint16_t delay;
  } cases[] = {
      {"15", 15},          {"0", 0},           {"32767", 32767}, {"32768", 32767},
      {"65536", 32767},    {"65551", 32767},  // the low 16 bits would be 15
      {"70000", 32767},    {"2147483647", 32767}, {"99999999999999", 32767}, {"-1", 0},
      {"-70000", 0},       {"", 0},           {"12a", 0},       {"000000000000042", 42},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FrameDelayFromText(c.text), c.delay);
  }
}

// The result is value * to / from, with exact halves going to the even neighbour. A from of 0
// gives 0 instead of dividing, and 32767 * 32767 = 1073676289 still fits an int.
TEST(AspectRatio, TheOtherSideFollowsRoundedHalvesToEven) {
  const struct {
    int value, from, to, expected;
  } cases[] = {
      {50, 200, 100, 25},  // a 200 x 100 canvas: width 50 gives height 25
      {30, 100, 200, 60},  // and height 30 gives width 60
      {5, 10, 5, 2},       // 2.5 -> 2
      {7, 10, 5, 4},       // 3.5 -> 4
      {9, 10, 5, 4},       // 4.5 -> 4
      {3, 6, 1, 0},        // 0.5 -> 0
      {9, 6, 1, 2},        // 1.5 -> 2
      {1, 3, 2, 1},        // 0.67 -> 1
      {100, 3, 1, 33},     // 33.3 -> 33
      {0, 200, 100, 0},    {-50, 200, 100, -25}, {50, 0, 100, 0},
      {32767, 1, 32767, 1073676289},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " x " << c.to << " / " << c.from);
    EXPECT_EQ(KeepAspect(c.value, c.from, c.to), c.expected);
  }
}

// The sign may sit on either argument: 5 / -2 is -2.5 and goes to -2, just as -5 / 2 does.
TEST(AspectRatio, RoundHalfEvenOnNegativeAndPositiveHalves) {
  EXPECT_EQ(RoundHalfEven(5, 2), 2);
  EXPECT_EQ(RoundHalfEven(7, 2), 4);
  EXPECT_EQ(RoundHalfEven(-5, 2), -2);
  EXPECT_EQ(RoundHalfEven(-7, 2), -4);
  EXPECT_EQ(RoundHalfEven(-4, 3), -1);
  EXPECT_EQ(RoundHalfEven(5, -2), -2);
}

TEST(CropRectangle, EveryDragDirectionGivesAPositiveRectangleInsideThePicture) {
  const QSize picture(40, 30);
  // The four numbers are left, top, right and bottom, not a size. Right and bottom may reach 40
  // and 30, the picture's size itself, and a click leaves both pairs of edges equal.
  const TRVRect area{5, 6, 20, 25};
  const struct {
    const char* name;
    QPoint start, end;
    TRVRect expected;
  } cases[] = {
      {"down and right", {5, 6}, {20, 25}, area},
      {"up and left", {20, 25}, {5, 6}, area},
      {"up and right", {5, 25}, {20, 6}, area},
      {"down and left", {20, 6}, {5, 25}, area},
      {"beyond the right and bottom edges", {5, 6}, {99, 77}, {5, 6, 40, 30}},
      {"beyond the left and top edges", {20, 25}, {-9, -3}, {0, 0, 20, 25}},
      {"a click", {7, 7}, {7, 7}, {7, 7, 7, 7}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CropRect(c.start, c.end, picture), c.expected);
  }
}

TEST(Background, TheThreeChoicesHaveTheirColourPairs) {
  EXPECT_EQ(BackgroundChoiceColors(0).first, clBtnFace);
  EXPECT_EQ(BackgroundChoiceColors(0).second, clWhite);
  EXPECT_EQ(BackgroundChoiceColors(1).first, clBlue);
  EXPECT_EQ(BackgroundChoiceColors(1).second, clRed);
  EXPECT_EQ(BackgroundChoiceColors(2).first, clGreen);
  EXPECT_EQ(BackgroundChoiceColors(2).second, clBlack);
}

// The label is the pixel's number as eight upper-case hex digits, so leading zeros stay.
TEST(ColourLabel, ShowsAlphaRedGreenBlue) {
  EXPECT_EQ(PixelText(0x80123456u), "80123456");
  EXPECT_EQ(PixelText(0x000000ABu), "000000AB");
}

}  // namespace
}  // namespace tuvo
