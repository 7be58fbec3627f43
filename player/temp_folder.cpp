#include "player/temp_folder.h"

#include <cstdlib>
#include <filesystem>

#include "util/settings.h"
#include "util/temporary_file.h"

namespace tuvo::player {

std::string GetPrivateTempFolder() {
  // A missing $TMPDIR would otherwise leave the user's own folder nowhere to go.
  std::error_code ec;
  std::filesystem::create_directories(GetSystemTempFolder(), ec);
  return TTemporaryFile::PrivateFolder();
}

std::string GetTempFolder() {
  // The user's own folder, so files a built program extracts cannot be planted by others.
  try {
    return GetPrivateTempFolder();
  } catch (const std::exception&) {
  }
  const char* env = std::getenv("TMPDIR");
  std::string folder = env && *env ? env : "/tmp";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace tuvo::player
