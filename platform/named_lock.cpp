#include "platform/named_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/runtime_folder.h"

namespace tuvo::platform {

namespace {

// Names compare case-sensitively, as semaphore names do.
int OpenLockFile(const std::string& name) {
  std::string dir = UserRuntimeFolder();
  if (dir.empty()) return -1;
  std::string path = dir + "/" + RuntimeFileName("lock-", name, false);
  return ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

}  // namespace

NamedLock::NamedLock(const std::string& name) {
  int fd = OpenLockFile(name);
  if (fd < 0) return;
  // Every NamedLock opens its own file description, so a second lock of the same
  // name in this process is refused as well.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return;
  }
  fd_ = fd;
}

NamedLock::~NamedLock() { Release(); }

void NamedLock::Release() {
  if (fd_ < 0) return;
  ::flock(fd_, LOCK_UN);
  ::close(fd_);
  fd_ = -1;
}

bool NamedLock::IsHeld(const std::string& name) {
  int fd = OpenLockFile(name);
  if (fd < 0) return false;
  bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  if (!held) ::flock(fd, LOCK_UN);
  ::close(fd);
  return held;
}

}  // namespace tuvo::platform
