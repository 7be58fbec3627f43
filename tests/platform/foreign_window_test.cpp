/*
 * Checks drawing an image into the middle of another client's X11 window by reading the window's
 * pixels back. The tests that need a display are disabled in a normal run; the last test starts
 * this same program again on a virtual screen with only those enabled, and passes if that run
 * exits with 0. TestWindow opens an X connection of its own, so a window is known to the drawing
 * code by its id alone.
 */
#include "platform/foreign_window.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace tuvo::platform {
namespace {

// XCB replies are allocated with malloc, so they must be released with free and not with delete.
struct Free {
  void operator()(void* p) const { std::free(p); }
};

// A plain window of the test's own on the virtual screen, black inside.
struct TestWindow {
  xcb_connection_t* c = nullptr;
  xcb_window_t id = 0;
  TestWindow(uint16_t width, uint16_t height, bool map) {
    c = xcb_connect(nullptr, nullptr);
    // xcb_connect returns an object even when it fails, so the destructor still has something to
    // disconnect. The id stays 0, which the tests check before drawing.
    if (xcb_connection_has_error(c)) return;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    id = xcb_generate_id(c);
    const uint32_t values[] = {screen->black_pixel};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, id, screen->root, 20, 20, width, height, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, values);
    if (map) xcb_map_window(c, id);
    // XCB buffers requests. Without the flush the server might not know the window yet when
    // another connection asks for it.
    xcb_flush(c);
  }
  ~TestWindow() {
    if (c) xcb_disconnect(c);
  }
  uint32_t Pixel(int x, int y) {
    std::unique_ptr<xcb_get_image_reply_t, Free> image(xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, id, static_cast<int16_t>(x), static_cast<int16_t>(y), 1, 1, ~0u),
        nullptr));
    // The failure value has a non-zero top byte, which the mask below removes from real pixels, so
    // it can never be mistaken for a colour.
    if (!image || xcb_get_image_data_length(image.get()) < 4) return 0xDEADBEEF;
    uint32_t p = 0;
    std::memcpy(&p, xcb_get_image_data(image.get()), 4);
    return p & 0xFFFFFF;
  }
};

QImage Square(uint32_t argb) {
  QImage icon(32, 32, QImage::Format_ARGB32);
  icon.fill(argb);
  return icon;
}

// Run on a virtual screen by the test below.
TEST(ForeignWindow, DISABLED_DrawsCentredIntoAViewableWindow) {
  TestWindow pane(101, 61, true);
  ASSERT_NE(pane.id, 0u);
  ASSERT_TRUE(DrawCentredIntoWindow(pane.id, Square(0xFFFF0000), 3000));
  // The pane's size counts both of its edges: (101 + 1 - 32) / 2 and (61 + 1 - 32) / 2.
  EXPECT_EQ(pane.Pixel(35, 15), 0xFF0000u);
  // The last covered pixel is 35 + 32 - 1 = 66 across and 15 + 32 - 1 = 46 down, so 67 is already
  // background.
  EXPECT_EQ(pane.Pixel(66, 46), 0xFF0000u);
  EXPECT_EQ(pane.Pixel(34, 15), 0u);
  EXPECT_EQ(pane.Pixel(35, 14), 0u);
  EXPECT_EQ(pane.Pixel(67, 46), 0u);

  // Half-transparent pixels are blended over what the window shows.
  TestWindow second(40, 40, true);
  // Alpha 0x80 is 128 of 255, so full blue over black gives about 128. The tolerance of 2 leaves
  // room for rounding.
  ASSERT_TRUE(DrawCentredIntoWindow(second.id, Square(0x800000FF), 3000));
  const uint32_t blended = second.Pixel(20, 20);
  EXPECT_EQ(blended & 0xFFFF00u, 0u);
  EXPECT_NEAR(static_cast<int>(blended & 0xFF), 128, 2);
}

TEST(ForeignWindow, DISABLED_UnmappedOrMissingWindowEndsWithinTheWait) {
  TestWindow hidden(50, 50, false);
  ASSERT_NE(hidden.id, 0u);
  EXPECT_FALSE(DrawCentredIntoWindow(hidden.id, Square(0xFFFF0000), 200));
  EXPECT_FALSE(DrawCentredIntoWindow(hidden.id + 12345, Square(0xFFFF0000), 200));
}

TEST(ForeignWindow, WithoutADisplayNothingIsDrawn) {
  const char* old = std::getenv("DISPLAY");
  // The text is copied because the pointer from getenv need not stay valid once the variable is
  // removed.
  const std::string saved = old ? old : "";
  unsetenv("DISPLAY");
  EXPECT_FALSE(DrawCentredIntoWindow(12345, Square(0xFFFF0000), 100));
  if (old) setenv("DISPLAY", saved.c_str(), 1);
}

TEST(ForeignWindow, DrawsIntoRealWindowsOnAVirtualScreen) {
  if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "Xvfb is not installed";
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  // The filter picks only the disabled tests, so the inner run does not start this test again. The
  // time limit turns a hang into a failing exit status.
  const std::string command = "timeout 60 " TUVO_SOURCE_DIR "/tests/with-xvfb 320x240x24 '" + self +
                              "' --gtest_also_run_disabled_tests --gtest_filter='ForeignWindow.DISABLED_*'";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace tuvo::platform
