/*
 * Answers desktop queries from Qt for screens and mouse, and from the X11 helpers for the window
 * list and active window. Callers go through Desktop(), which picks the installed replacement or
 * else one shared QtDesktop. Without a QGuiApplication the screen queries fall back to a fixed
 * 1024 by 768 rectangle and the mouse reads as 0, 0.
 */
#include "platform/desktop.h"

#include "platform/desktop_x11.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <chrono>
#include <utility>

namespace tuvo::platform {
namespace {

// Rect's right and bottom are exclusive, while QRect::right() is left + width - 1: a width of 1920
// at 0 gives 1920 here, not 1919.
Rect FromQRect(const QRect& r) { return Rect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

// Screens and the mouse through Qt; the window list through the window manager's
// EWMH properties where the platform code provides it.
class QtDesktop final : public IDesktop {
 public:
  Rect ScreenRect() override {
    if (auto* s = Primary()) return FromQRect(s->geometry());
    return Rect{0, 0, 1024, 768};
  }
  Rect WorkArea() override {
    if (auto* s = Primary()) return FromQRect(s->availableGeometry());
    return ScreenRect();
  }
  Rect VirtualScreenRect() override {
    if (auto* s = Primary()) return FromQRect(s->virtualGeometry());
    return ScreenRect();
  }
  Point MousePos() override {
    if (!qGuiApp) return {};
    const QPoint p = QCursor::pos();
    return Point{p.x(), p.y()};
  }
  void SetMousePos(Point p) override {
    if (qGuiApp) QCursor::setPos(p.x, p.y);
  }
  std::vector<DesktopWindow> TopLevelWindows() override { return X11TopLevelWindows(); }
  uint64_t ActiveWindow() override { return X11ActiveWindow(); }
  int64_t TickCount() override {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  }

 private:
  static QScreen* Primary() { return qGuiApp ? QGuiApplication::primaryScreen() : nullptr; }
};

IDesktop* g_override = nullptr;

}  // namespace

IDesktop& Desktop() {
  static QtDesktop real;
  return g_override ? *g_override : real;
}

// Only the pointer is stored, so the caller keeps ownership and a replacement must outlive its
// installation.
IDesktop* SetDesktop(IDesktop* desktop) { return std::exchange(g_override, desktop); }

}  // namespace tuvo::platform
