/*
 * Prepares a folder private to the effective user and supplies the lock files and names used in
 * it. UserRuntimeFolder picks a path from the environment and passes it through MakePrivateFolder,
 * so callers get a checked folder or an empty string. A lock is an flock on an open descriptor:
 * the caller of LockFile keeps that descriptor until UnlockAndRemove. LockFileHeld probes by
 * trying to take the same lock.
 */
#include "platform/runtime_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace tuvo::platform {

bool MakePrivateFolder(const std::string& dir) {
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  // lstat does not follow a link, so a link to a folder fails S_ISDIR here.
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
    // Not a name of our own in the shared folder, where anyone may take it first.
    const char* tmp = std::getenv("TMPDIR");
    dir = tmp && *tmp == '/' ? std::string(tmp) : std::string("/tmp");
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    dir += "/tuvo-" + std::to_string(::geteuid());
  }
  return MakePrivateFolder(dir) ? dir : std::string();
}

namespace {

// The locked file description is still the file at path.
bool StillAtPath(int fd, const std::string& path) {
  struct stat held {}, now {};
  // Device and inode identify the file itself; a path created anew has another inode while fd
  // keeps the old one open.
  return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &now) == 0 && held.st_dev == now.st_dev &&
         held.st_ino == now.st_ino;
}

}  // namespace

int LockFile(const std::string& path) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      return -1;
    }
    if (StillAtPath(fd, path)) return fd;
    ::close(fd);  // its holder removed it while we waited for it
  }
  return -1;
}

void UnlockAndRemove(const std::string& path, int fd) {
  if (fd < 0) return;
  // Unlinking before unlocking lets whoever locks the old file next see that it left path, and
  // retry.
  if (StillAtPath(fd, path)) ::unlink(path.c_str());
  ::flock(fd, LOCK_UN);
  ::close(fd);
}

bool LockFileHeld(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return true;
  }
  UnlockAndRemove(path, fd);
  return false;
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
  // A 12-byte key gives 24 hex digits and no hash; a 13-byte one gives 24 digits, '-' and 16
  // digits of a hash over the whole key.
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
