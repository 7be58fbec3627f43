// Drawing into another program's window (the screen-saver preview pane the desktop's
// settings dialog hands over by id).
#pragma once

#include <QImage>
#include <cstdint>

namespace tuvo::platform {

// Waits at most timeoutMs for the X11 window windowId to be viewable, then draws image
// (alpha-blended over what the window shows) centred into it. False when there is no
// display, no such window, or the wait ran out; never blocks longer than the timeout.
bool DrawCentredIntoWindow(uint64_t windowId, const QImage& image, int timeoutMs);

}  // namespace tuvo::platform
