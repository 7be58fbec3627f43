// A desktop whose screens, mouse and windows a test sets; installed for the
// lifetime of the object.
#pragma once

#include "platform/desktop.h"

namespace tuvo::test {

// The constructor puts the object in place through SetDesktop and keeps the pointer it gets back,
// which the destructor installs again, so nested fakes must be destroyed in reverse order of
// creation. Tests write the public fields directly, and the next call returns the new value.
class FakeDesktop : public platform::IDesktop {
 public:
  FakeDesktop() { previous_ = platform::SetDesktop(this); }
  ~FakeDesktop() override { platform::SetDesktop(previous_); }

  platform::Rect ScreenRect() override { return screen; }
  platform::Rect WorkArea() override { return workArea; }
  // Returns the same rectangle as ScreenRect, so a test sees a desktop of one monitor.
  platform::Rect VirtualScreenRect() override { return screen; }
  platform::Point MousePos() override { return mouse; }
  std::vector<platform::DesktopWindow> TopLevelWindows() override {
    ++windowWalks;
    return windows;
  }
  uint64_t ActiveWindow() override { return active; }
  int64_t TickCount() override { return tick; }

  platform::Rect screen{0, 0, 1920, 1080};
  platform::Rect workArea{0, 0, 1920, 1040};
  platform::Point mouse{100, 200};
  std::vector<platform::DesktopWindow> windows;
  uint64_t active = 0;
  int64_t tick = 1000;
  int windowWalks = 0;

 private:
  platform::IDesktop* previous_ = nullptr;
};

}  // namespace tuvo::test
