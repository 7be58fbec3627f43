// What the programs need to know about the desktop: screens, work area, mouse,
// and the other top-level windows. Tests replace it with a fake through SetDesktop.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tuvo::platform {

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
  bool operator==(const Rect&) const = default;
};

struct Point {
  int x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

// One top-level window of another program, front-most first in TopLevelWindows().
struct DesktopWindow {
  uint64_t id = 0;
  std::string title;
  Rect frame;
  bool visible = true;
  bool minimized = false;
};

class IDesktop {
 public:
  virtual ~IDesktop() = default;
  // The primary screen in pixels.
  virtual Rect ScreenRect() = 0;
  // The primary screen less panels and docks (the task bar's place).
  virtual Rect WorkArea() = 0;
  // The union of every screen (a character outside it is off screen).
  virtual Rect VirtualScreenRect() = 0;
  virtual Point MousePos() = 0;
  // Puts the mouse cursor there (XWarpPointer on X11); fakes only record it.
  virtual void SetMousePos(Point) {}
  // Top-level windows of other programs in stacking order, top first.
  virtual std::vector<DesktopWindow> TopLevelWindows() = 0;
  // The window under the mouse's id, 0 for none; the active window's id.
  virtual uint64_t ActiveWindow() = 0;
  // Milliseconds on a steady clock (the tick count).
  virtual int64_t TickCount() = 0;
};

// The desktop in use; the real one until a test installs another.
IDesktop& Desktop();
// Installs a replacement (nullptr restores the real desktop); returns the previous one.
IDesktop* SetDesktop(IDesktop* desktop);

}  // namespace tuvo::platform
