#include "player/screen_saver.h"

#include "platform/registry.h"

namespace tuvo {

int InstallScreenSaver(const std::string& Path) {
  int result = -1;
  try {
    platform::TRegistry reg(platform::RootKey::CurrentUser);
    if (reg.OpenKey("Control Panel\\Desktop", false) && reg.ValueExists("SCRNSAVE.EXE")) {
      reg.WriteString("SCRNSAVE.EXE", Path);
      result = 0;
    }
  } catch (...) {
  }
  if (result == -1) {
    try {
      if (platform::TSystemIni::KeyExists("boot", "SCRNSAVE.EXE")) {
        platform::TSystemIni::WriteString("boot", "SCRNSAVE.EXE", Path);
        result = 0;
      }
    } catch (...) {
    }
  }
  // There is no desktop screen-saver dialog to open here; the caller reports the failure.
  return result;
}

}  // namespace tuvo
