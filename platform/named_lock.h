// A per-user named lock (the named semaphore or mutex of another system): a
// flock on a file in the runtime folder, so it vanishes with a crashed process.
// The file goes when the lock is released.
#pragma once

#include <string>

namespace tuvo::platform {

class NamedLock {
 public:
  // Takes the lock when no process of this user holds it.
  explicit NamedLock(const std::string& name);
  ~NamedLock();
  NamedLock(const NamedLock&) = delete;
  NamedLock& operator=(const NamedLock&) = delete;

  // False when another holder (this process or another) had it already, or the
  // runtime folder is refused.
  bool Acquired() const { return fd_ >= 0; }
  void Release();

  // Whether some process holds the lock now.
  static bool IsHeld(const std::string& name);

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace tuvo::platform
