/*
 * Checks the conversions between TColor, which has red in its low byte, and 32-bit pixels, which
 * have blue there and alpha on top, and how system colour constants resolve to plain colours.
 */
#include "util/colors.h"

#include <gtest/gtest.h>

namespace tuvo {
namespace {

TEST(Colors, ScreenColourAndPixelValueSwapRedAndBlue) {
  struct Case {
    TColor screen;
    uint32_t pixel;
  };
  const Case cases[] = {{0x000000, 0xFF000000}, {0x0000FF, 0xFFFF0000}, {0xFF0000, 0xFF0000FF},
                        {0x123456, 0xFF563412}, {0xFFFFFF, 0xFFFFFFFF}};
  for (const auto& c : cases) {
    EXPECT_EQ(ColorToPixel(c.screen), c.pixel) << std::hex << c.screen;
    EXPECT_EQ(PixelToColor(c.pixel), c.screen);
    EXPECT_EQ(PixelToColor(c.pixel & 0x00FFFFFF), c.screen) << "alpha is dropped";
  }
}

TEST(Colors, SystemColoursResolveThroughTheDesktopPalette) {
  // A system colour has its top bit set and so is negative, which sets it apart from resolved
  // colours, checked below to be 0 or more.
  EXPECT_LT(clBtnFace, 0);
  EXPECT_EQ(ColorToRGB(clBtnFace), SystemColorToRGB(COLOR_BTNFACE));
  EXPECT_EQ(ColorToPixel(clBtnFace), ColorToPixel(SystemColorToRGB(COLOR_BTNFACE)));
  // The older flag value names the same colour.
  EXPECT_EQ(ColorToRGB(static_cast<TColor>(0x80000000u | COLOR_WINDOW)), SystemColorToRGB(COLOR_WINDOW));
  for (int i = 0; i <= 30; ++i) EXPECT_GE(SystemColorToRGB(i), 0) << i;
  EXPECT_EQ(SystemColorToRGB(200), 0);
  EXPECT_EQ(ColorToRGB(0x00ABCDEF), 0x00ABCDEF);
}

}  // namespace
}  // namespace tuvo
