#include "player/temp_folder.h"

#include <cstdlib>
#include <filesystem>

#include "util/temporary_file.h"

namespace tuvo::player {

std::string GetTempFolder() {
  // The user's own folder, so files a built program extracts cannot be planted by others.
  try {
    return TTemporaryFile::PrivateFolder();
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
