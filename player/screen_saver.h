// The screen-saver side of the player: making this program the user's saver, the
// one-running-saver guard and the preview pane.
#pragma once

#include <cstdint>
#include <string>

namespace tuvo {

// Makes Path the user's screen saver: the desktop key's "SCRNSAVE.EXE" value when it
// exists, else the "boot" key of "system.ini". 0 when a setting was written, -1 otherwise.
int InstallScreenSaver(const std::string& Path);

// Name of the guard every screen-saver mode but "-INSTALL" holds while it runs.
extern const char* const kScreenSaverGuardName;

// Longest wait for the preview pane to become visible.
constexpr int kPreviewWaitMilliseconds = 3000;

// Draws the application icon centred into the preview window; false (quietly) when
// the id is missing, not a number, or the window never shows.
bool DrawScreenSaverPreview(const std::string& windowIdText);

}  // namespace tuvo
