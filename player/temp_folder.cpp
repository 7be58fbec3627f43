#include "player/temp_folder.h"

#include <cstdlib>
#include <filesystem>

namespace tuvo::player {

std::string GetTempFolder() {
  const char* env = std::getenv("TMPDIR");
  std::string folder = env && *env ? env : "/tmp";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace tuvo::player
