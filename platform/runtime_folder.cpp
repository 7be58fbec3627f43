#include "platform/runtime_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace tuvo::platform {

bool MakePrivateFolder(const std::string& dir) {
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
    return false;
  if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0) return false;
  return true;
}

std::string UserRuntimeFolder() {
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  std::string dir;
  if (xdg && *xdg == '/') {
    dir = std::string(xdg);
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    ::mkdir(dir.c_str(), 0700);
    dir += "/screen-tuvo";
  } else {
    dir = "/tmp/screen-tuvo-" + std::to_string(::geteuid());
  }
  return MakePrivateFolder(dir) ? dir : std::string();
}

std::string RuntimeFileName(const std::string& prefix, const std::string& name, bool foldCase) {
  static const char* hex = "0123456789abcdef";
  std::string key = name;
  if (foldCase)
    for (char& c : key)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  std::string r = prefix;
  // Socket paths are limited to 107 bytes: long names keep a prefix and a hash.
  constexpr size_t kMaxHexBytes = 12;
  for (size_t i = 0; i < key.size() && i < kMaxHexBytes; ++i) {
    auto c = static_cast<unsigned char>(key[i]);
    r += hex[c >> 4];
    r += hex[c & 15];
  }
  if (key.size() > kMaxHexBytes) {
    uint64_t h = 14695981039346656037ull;  // FNV-1a
    for (char c : key) {
      h ^= static_cast<unsigned char>(c);
      h *= 1099511628211ull;
    }
    r += '-';
    for (int i = 60; i >= 0; i -= 4) r += hex[(h >> i) & 15];
  }
  return r;
}

}  // namespace tuvo::platform
