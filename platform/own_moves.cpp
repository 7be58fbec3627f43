#include "platform/own_moves.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWindow>
#include <qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <vector>

namespace tuvo::platform {
namespace {

class OwnMoves final : public QAbstractNativeEventFilter {
 public:
  void Reset(xcb_connection_t* c) {
    const xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    root_ = it.rem ? it.data->root : xcb_window_t(XCB_WINDOW_NONE);
    watched_.clear();
  }

  void Add(QWindow* window) {
    std::erase_if(watched_, [](const Watched& w) { return w.window.isNull(); });
    auto it = std::find_if(watched_.begin(), watched_.end(), [&](const Watched& w) { return w.window == window; });
    if (it == watched_.end()) it = watched_.insert(watched_.end(), Watched{window, XCB_WINDOW_NONE, XCB_WINDOW_NONE, QSize()});
    // A native window is made at the size Qt has for it.
    if (window->handle() && it->sized != window->winId()) {
      it->sized = xcb_window_t(window->winId());
      it->size = window->geometry().size();
    }
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    const uint8_t kind = event->response_type & 0x7F;
    if (kind == XCB_REPARENT_NOTIFY) {
      const auto* r = reinterpret_cast<const xcb_reparent_notify_event_t*>(event);
      if (Watched* w = Find(r->window)) w->framed = r->parent == root_ ? xcb_window_t(XCB_WINDOW_NONE) : r->window;
      return false;
    }
    if (kind != XCB_CONFIGURE_NOTIFY) return false;
    const auto* c = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
    if (c->event != c->window) return false;
    Watched* w = Find(c->window);
    if (!w) return false;
    // Inside a window manager's frame a real notice gives the place within the frame;
    // the manager's own (synthetic) notice gives it on the screen.
    const bool synthetic = event->response_type & 0x80;
    if (w->framed == c->window && !synthetic) return false;
    // A new size goes to Qt as always (it repaints after shrinking): only moves are taken.
    const QSize size(c->width, c->height);
    const bool resized = w->sized != c->window || w->size != size;
    w->sized = c->window;
    w->size = size;
    if (resized || w->window->devicePixelRatio() != 1.0) return false;
    return w->window->geometry() == QRect(QPoint(c->x, c->y), size);
  }

 private:
  struct Watched {
    QPointer<QWindow> window;
    xcb_window_t framed = XCB_WINDOW_NONE;  // the native window while a window manager holds it in a frame
    xcb_window_t sized = XCB_WINDOW_NONE;   // the native window whose last notice gave size
    QSize size;
  };
  Watched* Find(xcb_window_t id) {
    for (Watched& w : watched_)
      if (w.window && w.window->handle() && w.window->winId() == id) return &w;
    return nullptr;
  }
  xcb_window_t root_ = XCB_WINDOW_NONE;
  std::vector<Watched> watched_;
};

}  // namespace

void TrustOwnMoves(QWindow* window) {
  if (!window || !qGuiApp) return;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || !x11->connection()) return;
  static OwnMoves filter;
  static QPointer<QCoreApplication> installedOn;
  if (installedOn != QCoreApplication::instance()) {
    filter.Reset(x11->connection());
    qGuiApp->installNativeEventFilter(&filter);
    installedOn = QCoreApplication::instance();
  }
  filter.Add(window);
}

}  // namespace tuvo::platform
