// Moves of our own top-level windows without the X round trips Qt's xcb plugin makes
// for each of them.
#pragma once

class QWindow;

namespace tuvo::platform {

// Qt answers every ConfigureNotify of a top-level window by asking the X server where
// the window is (it does not trust the notice) and then what the window manager's frame
// around it measures: two to four round trips, each waking Qt's event thread. A
// character window moves on most frames, and Qt already holds the place it asked for.
// For a window named here, the notice of a move that only confirms the place Qt holds
// (the window went where it was put) is taken before Qt sees it; any other notice (a
// new size, a window manager placing or reparenting the window) reaches Qt as before.
// Naming a window again, or on another display system, does nothing.
void TrustOwnMoves(QWindow* window);

}  // namespace tuvo::platform
