/*
 * Parses the preview window's id, then lets the platform layer centre the application icon in it.
 */
#include "player/screen_saver.h"

#include "platform/foreign_window.h"
#include "player/app_icon.h"
#include "player/command_line.h"

namespace tuvo {

const char* const kScreenSaverGuardName = "TUVOSSCRSemaphore";

bool DrawScreenSaverPreview(const std::string& windowIdText) {
  const auto id = ParsePreviewWindowId(windowIdText);
  // Unparsable text returns before any wait begins.
  if (!id) return false;
  return platform::DrawCentredIntoWindow(*id, AppIconImage(), kPreviewWaitMilliseconds);
}

}  // namespace tuvo
