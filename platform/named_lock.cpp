#include "platform/named_lock.h"

#include "platform/runtime_folder.h"

namespace tuvo::platform {

namespace {

// Names compare case-sensitively, as semaphore names do. Empty without a folder.
std::string LockPath(const std::string& name) {
  std::string dir = UserRuntimeFolder();
  if (dir.empty()) return std::string();
  return dir + "/" + RuntimeFileName("lock-", name, false);
}

}  // namespace

NamedLock::NamedLock(const std::string& name) {
  std::string path = LockPath(name);
  if (path.empty()) return;
  // Every NamedLock opens its own file description, so a second lock of the same
  // name in this process is refused as well.
  fd_ = LockFile(path);
  if (fd_ >= 0) path_ = std::move(path);
}

NamedLock::~NamedLock() { Release(); }

void NamedLock::Release() {
  if (fd_ < 0) return;
  UnlockAndRemove(path_, fd_);
  fd_ = -1;
  path_.clear();
}

bool NamedLock::IsHeld(const std::string& name) {
  std::string path = LockPath(name);
  // Asking leaves no file behind; one a killed holder left goes.
  return !path.empty() && LockFileHeld(path);
}

}  // namespace tuvo::platform
