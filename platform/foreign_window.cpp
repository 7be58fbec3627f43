/*
 * Draws an image into a window of another program, over an X connection opened and closed within
 * the one call. The code waits until the window is viewable, clips the centred image to it, reads
 * back the pixels underneath, blends in memory and puts the result in one piece. The blending
 * happens here because a core X put-image request copies pixels and knows no alpha.
 */
#include "platform/foreign_window.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace tuvo::platform {
namespace {

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// c stays null without a usable display. xcb_connect returns an object even when it fails, so the
// error has to be asked for, and the failed object still needs xcb_disconnect.
struct Connection {
  xcb_connection_t* c = nullptr;
  Connection() {
    if (!std::getenv("DISPLAY")) return;
    c = xcb_connect(nullptr, nullptr);
    if (c && xcb_connection_has_error(c)) {
      xcb_disconnect(c);
      c = nullptr;
    }
  }
  ~Connection() {
    if (c) xcb_disconnect(c);
  }
};

// Bits per pixel the server uses for a depth; 0 when it has no such format.
int BitsPerPixel(xcb_connection_t* c, uint8_t depth) {
  const xcb_setup_t* setup = xcb_get_setup(c);
  for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it))
    if (it.data->depth == depth) return it.data->bits_per_pixel;
  return 0;
}

}  // namespace

bool DrawCentredIntoWindow(uint64_t windowId, const QImage& image, int timeoutMs) {
  // X window ids have 32 bits; the cast below would cut a larger number down to the id of some
  // other window.
  if (windowId == 0 || windowId > 0xFFFFFFFFu || image.isNull()) return false;
  Connection conn;
  if (!conn.c) return false;
  const auto window = static_cast<xcb_window_t>(windowId);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // The state is asked before the clock is read, so a timeout of 0 still draws into a window
    // that is already viewable.
    Reply<xcb_get_window_attributes_reply_t> attrs(
        xcb_get_window_attributes_reply(conn.c, xcb_get_window_attributes(conn.c, window), nullptr));
    if (!attrs) return false;  // no such window
    if (attrs->map_state == XCB_MAP_STATE_VIEWABLE) break;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  Reply<xcb_get_geometry_reply_t> geo(xcb_get_geometry_reply(conn.c, xcb_get_geometry(conn.c, window), nullptr));
  if (!geo) return false;
  // The blending below treats each pixel as one uint32_t, which needs a format of 32 bits per
  // pixel.
  if ((geo->depth != 24 && geo->depth != 32) || BitsPerPixel(conn.c, geo->depth) != 32) return false;

  const QImage icon = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // The pane's size counts both of its edges (right - left + 1).
  const int x = (static_cast<int>(geo->width) + 1 - icon.width()) / 2;
  const int y = (static_cast<int>(geo->height) + 1 - icon.height()) / 2;
  // Only the part of the icon that lies inside the window is drawn.
  const int sx = x < 0 ? -x : 0, sy = y < 0 ? -y : 0;
  // Window 20 wide, icon 32: x = (21 - 32) / 2 = -5, so sx = 5 and w = min(27, 20) = 20.
  const int w = std::min(icon.width() - sx, static_cast<int>(geo->width) - std::max(x, 0));
  const int h = std::min(icon.height() - sy, static_cast<int>(geo->height) - std::max(y, 0));
  if (w <= 0 || h <= 0) return false;
  const int dx = std::max(x, 0), dy = std::max(y, 0);

  std::vector<uint32_t> pixels(static_cast<size_t>(w) * h, 0xFF000000u);
  // A failed or short read leaves the opaque black the buffer was filled with.
  Reply<xcb_get_image_reply_t> under(xcb_get_image_reply(
      conn.c,
      xcb_get_image(conn.c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, static_cast<int16_t>(dx), static_cast<int16_t>(dy),
                    static_cast<uint16_t>(w), static_cast<uint16_t>(h), ~0u),
      nullptr));
  if (under && static_cast<size_t>(xcb_get_image_data_length(under.get())) >= pixels.size() * 4)
    std::memcpy(pixels.data(), xcb_get_image_data(under.get()), pixels.size() * 4);

  for (int row = 0; row < h; ++row) {
    const auto* src = reinterpret_cast<const uint32_t*>(icon.constScanLine(sy + row)) + sx;
    uint32_t* dst = pixels.data() + static_cast<size_t>(row) * w;
    for (int col = 0; col < w; ++col) {
      const uint32_t s = src[col];
      const uint32_t a = s >> 24;
      const uint32_t d = dst[col];
      uint32_t out = 0xFF000000u;
      for (int shift = 0; shift < 24; shift += 8) {
        // The source is premultiplied, so only the background is scaled: sc = 128, a = 128 over dc
        // = 200 gives 128 + 200 * 127 / 255 = 227.
        const uint32_t sc = (s >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
        out |= ((sc + dc * (255 - a) / 255) & 0xFF) << shift;
      }
      dst[col] = out;
    }
  }

  const xcb_gcontext_t gc = xcb_generate_id(conn.c);
  xcb_create_gc(conn.c, gc, window, 0, nullptr);
  xcb_put_image(conn.c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, gc, static_cast<uint16_t>(w), static_cast<uint16_t>(h),
                static_cast<int16_t>(dx), static_cast<int16_t>(dy), 0, geo->depth,
                static_cast<uint32_t>(pixels.size() * 4), reinterpret_cast<const uint8_t*>(pixels.data()));
  xcb_free_gc(conn.c, gc);
  xcb_flush(conn.c);
  Reply<xcb_get_input_focus_reply_t> sync(
      xcb_get_input_focus_reply(conn.c, xcb_get_input_focus(conn.c), nullptr));  // waits for the server
  return true;
}

}  // namespace tuvo::platform
