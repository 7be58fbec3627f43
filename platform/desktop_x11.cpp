/*
 * Talks to the X server over Qt's own xcb connection to list windows, find the active one, read
 * the work area, detect a compositor, restack windows and shape their input region. Window manager
 * facts come from EWMH properties: Atom turns a name into an id, Property fetches the raw bytes
 * and Longs splits them into 32-bit values. Each public call starts at Connection() and returns an
 * empty, zero or false result when Qt is not running on X11. Queries wait for the server's reply,
 * while the restacking and shaping calls only send a request and flush it.
 */
#include "platform/desktop_x11.h"

#include <QGuiApplication>
#include <qguiapplication_platform.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace tuvo::platform {
namespace {

// Null without a QGuiApplication or when Qt uses another platform, such as Wayland. Qt owns the
// connection, so it must not be closed here.
xcb_connection_t* Connection() {
  if (!qGuiApp) return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

// xcb replies are allocated with malloc, so they need free rather than delete.
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeDeleter>;

xcb_screen_t* DefaultScreen(xcb_connection_t* c, int* number = nullptr) {
  // Qt opens the display's default screen; without DISPLAY parsing we take the first.
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  if (number) *number = 0;
  return it.rem ? it.data : nullptr;
}

// The 0 means the server creates a name it does not know yet, so XCB_ATOM_NONE comes back only
// when the request fails.
xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  Reply<xcb_intern_atom_reply_t> r(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr));
  return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// A property's bytes (at most max 32-bit units), or empty.
std::vector<uint8_t> Property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t prop, xcb_atom_t type,
                              uint32_t maxLongs = 1 << 16) {
  Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(c, xcb_get_property(c, 0, w, prop, type, 0, maxLongs), nullptr));
  // A property the window does not have is still answered, with type none, so a missing reply and
  // a missing property both end as empty.
  if (!r || r->type == XCB_ATOM_NONE) return {};
  const int len = xcb_get_property_value_length(r.get());
  const auto* v = static_cast<const uint8_t*>(xcb_get_property_value(r.get()));
  if (len <= 0 || !v) return {};
  return std::vector<uint8_t>(v, v + len);
}

// xcb delivers 32-bit property items packed in four bytes each, even on 64-bit systems. Leftover
// bytes are dropped: 10 bytes give 2 values.
std::vector<uint32_t> Longs(const std::vector<uint8_t>& bytes) {
  std::vector<uint32_t> out(bytes.size() / 4);
  std::memcpy(out.data(), bytes.data(), out.size() * 4);
  return out;
}

std::string WindowTitle(xcb_connection_t* c, xcb_window_t w) {
  auto utf8 = Property(c, w, Atom(c, "_NET_WM_NAME"), Atom(c, "UTF8_STRING"), 256);
  if (!utf8.empty()) {
    // The system's texts are 8-bit: take Latin-1 where it can.
    const QByteArray latin = QString::fromUtf8(reinterpret_cast<const char*>(utf8.data()), int(utf8.size())).toLatin1();
    return std::string(latin.constData(), size_t(latin.size()));
  }
  // Windows without the UTF-8 title fall back to the older WM_NAME, whose STRING type is already
  // Latin-1.
  auto plain = Property(c, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 256);
  return std::string(plain.begin(), plain.end());
}

}  // namespace

// A window with the character role is listed under that role instead of its title, so callers can
// recognise it by name.
std::string ListedTitle(const std::string& title, const std::string& role) {
  return role == kCharacterWindowRole ? role : title;
}

bool OnX11() { return Connection() != nullptr; }

std::vector<DesktopWindow> X11TopLevelWindows() {
  xcb_connection_t* c = Connection();
  if (!c) return {};
  xcb_screen_t* screen = DefaultScreen(c);
  if (!screen) return {};
  auto ids = Longs(Property(c, screen->root, Atom(c, "_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW));
  // Used when the manager does not publish a stacking order. This list runs from the oldest mapped
  // window to the newest, so the reversed walk below then gives newest first.
  if (ids.empty()) ids = Longs(Property(c, screen->root, Atom(c, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW));
  const xcb_atom_t state = Atom(c, "_NET_WM_STATE"), hidden = Atom(c, "_NET_WM_STATE_HIDDEN");
  const xcb_atom_t extents = Atom(c, "_NET_FRAME_EXTENTS");
  std::vector<DesktopWindow> out;
  // The stacking list runs bottom to top.
  for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
    const xcb_window_t w = *it;
    Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr));
    if (!g) continue;  // gone meanwhile
    // A window manager usually puts a client inside a frame window, which makes the geometry's x
    // and y relative to that frame. Translating the client's 0, 0 to the root gives screen
    // coordinates; the raw values serve only if that request fails.
    Reply<xcb_translate_coordinates_reply_t> t(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, screen->root, 0, 0), nullptr));
    Reply<xcb_get_window_attributes_reply_t> a(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr));
    DesktopWindow d;
    d.id = w;
    const auto role = Property(c, w, Atom(c, "WM_WINDOW_ROLE"), XCB_ATOM_STRING, 64);
    d.title = ListedTitle(WindowTitle(c, w), std::string(role.begin(), role.end()));
    const int x = t ? t->dst_x : g->x, y = t ? t->dst_y : g->y;
    d.frame = {x, y, x + g->width, y + g->height};
    const auto ext = Longs(Property(c, w, extents, XCB_ATOM_CARDINAL, 4));
    // The extents come as left, right, top, bottom. A client of 800 by 600 at 100, 100 with
    // extents 4, 4, 24, 4 becomes the frame 96, 76, 904, 704.
    if (ext.size() == 4) d.frame = {x - int(ext[0]), y - int(ext[2]), x + g->width + int(ext[1]), y + g->height + int(ext[3])};
    for (uint32_t s : Longs(Property(c, w, state, XCB_ATOM_ATOM, 64)))
      if (s == hidden) d.minimized = true;
    // Viewable means that the window and all its ancestors are mapped; being covered by other
    // windows does not matter.
    d.visible = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    out.push_back(std::move(d));
  }
  return out;
}

uint64_t X11ActiveWindow() {
  xcb_connection_t* c = Connection();
  xcb_screen_t* screen = c ? DefaultScreen(c) : nullptr;
  if (!screen) return 0;
  const auto v = Longs(Property(c, screen->root, Atom(c, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 1));
  // The property holds 0 when no window is active, the same result as when it is missing.
  return v.empty() ? 0 : v[0];
}

bool X11WorkArea(Rect& area) {
  xcb_connection_t* c = Connection();
  xcb_screen_t* screen = c ? DefaultScreen(c) : nullptr;
  if (!screen) return false;
  const auto v = Longs(Property(c, screen->root, Atom(c, "_NET_WORKAREA"), XCB_ATOM_CARDINAL, 4));
  // A missing property or an empty area counts as unknown, and area keeps the caller's value.
  if (v.size() < 4 || v[2] == 0 || v[3] == 0) return false;
  // The property gives x, y, width, height: 0, 27, 1920, 1053 becomes the edges 0, 27, 1920, 1080.
  area = {int(v[0]), int(v[1]), int(v[0] + v[2]), int(v[1] + v[3])};
  return true;
}

bool CompositorRunning() {
  xcb_connection_t* c = Connection();
  int number = 0;
  if (!c || !DefaultScreen(c, &number)) return false;
  // Asked every few seconds while a character plays: the selection's name is looked up
  // once per connection.
  static xcb_connection_t* askedOn = nullptr;
  static xcb_atom_t atom = XCB_ATOM_NONE;
  // A new connection may reach another server, where atom numbers differ, so the name is looked up
  // again. A failed lookup is also retried on the next call.
  if (askedOn != c || atom == XCB_ATOM_NONE) {
    atom = Atom(c, ("_NET_WM_CM_S" + std::to_string(number)).c_str());
    askedOn = c;
  }
  if (atom == XCB_ATOM_NONE) return false;
  Reply<xcb_get_selection_owner_reply_t> r(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom), nullptr));
  // A compositing manager owns this selection for as long as it runs, so having an owner is the
  // whole test.
  return r && r->owner != XCB_WINDOW_NONE;
}

bool StackBelow(uint64_t window, uint64_t sibling) {
  xcb_connection_t* c = Connection();
  xcb_screen_t* screen = c ? DefaultScreen(c) : nullptr;
  if (!screen || !window || !sibling || window == sibling) return false;
  // The window manager restacks its windows on request (EWMH): the sibling is a
  // client window, whose frame is what actually stands in the stack.
  xcb_client_message_event_t ev{};
  ev.response_type = XCB_CLIENT_MESSAGE;
  ev.format = 32;
  ev.window = xcb_window_t(window);
  ev.type = Atom(c, "_NET_RESTACK_WINDOW");
  ev.data.data32[0] = 2;  // from a pager-like source, so the manager does not refuse it
  ev.data.data32[1] = uint32_t(sibling);
  ev.data.data32[2] = XCB_STACK_MODE_BELOW;
  // Sent to the root with both substructure masks, as EWMH asks, so that the window manager
  // receives it.
  xcb_send_event(c, 0, screen->root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                 reinterpret_cast<const char*>(&ev));
  xcb_flush(c);
  // True means only that the request went out; the manager may still ignore it.
  return true;
}

bool SetInputShape(uint64_t window, const std::vector<Rect>& rects) {
  xcb_connection_t* c = Connection();
  if (!c || !window) return false;
  std::vector<xcb_rectangle_t> xr;
  xr.reserve(rects.size());
  for (const Rect& r : rects) {
    // Empty or inverted rectangles are dropped, since a negative size would turn into a huge
    // unsigned one.
    if (r.Width() <= 0 || r.Height() <= 0) continue;
    xr.push_back({int16_t(r.left), int16_t(r.top), uint16_t(r.Width()), uint16_t(r.Height())});
  }
  // The set replaces the window's former input region, in window coordinates. With no rectangles
  // left the region is empty, and mouse clicks pass through to whatever lies below.
  xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, xcb_window_t(window), 0, 0,
                       uint32_t(xr.size()), xr.data());
  xcb_flush(c);
  return true;
}

bool ClearInputShape(uint64_t window) {
  xcb_connection_t* c = Connection();
  if (!c || !window) return false;
  // A mask of none removes the input shape, so the window takes input over its default region
  // again. This differs from SetInputShape with an empty list, which blocks all mouse input.
  xcb_shape_mask(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, xcb_window_t(window), 0, 0, XCB_PIXMAP_NONE);
  xcb_flush(c);
  return true;
}

}  // namespace tuvo::platform
