// What the programs ask of the X11 desktop itself: the window manager's list of
// windows (EWMH), whether a compositing manager runs, and window input shapes.
// Every call answers "nothing" when the program does not run on an X display.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/desktop.h"

namespace tuvo::platform {

// True when the program talks to an X server (Qt's xcb platform).
bool OnX11();

// The players mark their character windows with this role, so the title can show the
// character's name; the window list reports such a window under the mark, as the
// players recognise their own windows by it.
inline constexpr const char* kCharacterWindowRole = "$zemI_531204$";
std::string ListedTitle(const std::string& title, const std::string& role);

// Managed top-level windows, top first (_NET_CLIENT_LIST_STACKING, else
// _NET_CLIENT_LIST), with title, frame on the root window and state.
std::vector<DesktopWindow> X11TopLevelWindows();
// _NET_ACTIVE_WINDOW, 0 for none.
uint64_t X11ActiveWindow();
// The first _NET_WORKAREA rectangle; false when the window manager gives none.
bool X11WorkArea(Rect& area);

// Someone owns _NET_WM_CM_S<screen>: translucent windows are composited.
bool CompositorRunning();

// Restacks window directly below sibling (both top-level); false off X11.
bool StackBelow(uint64_t window, uint64_t sibling);

// Input shape of a top-level window (clicks outside pass to the windows below);
// an empty list takes every click away; ClearInputShape gives the whole window back.
bool SetInputShape(uint64_t window, const std::vector<Rect>& rects);
bool ClearInputShape(uint64_t window);

}  // namespace tuvo::platform
