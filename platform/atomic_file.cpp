/*
 * Writes the data to a temporary file in the target's own directory, sets its permissions, syncs
 * and closes it, and only then renames it over path, because rename replaces a file atomically
 * only within one filesystem.
 */
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tuvo::platform {

bool ReplaceFileAtomically(const std::string& path, const void* data, size_t size, int mode, std::string* why) {
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  auto fail = [&](bool opened) {
    // The reason is taken first, since close and unlink may overwrite errno.
    if (why) *why = std::strerror(errno);
    if (opened) ::close(fd);
    ::unlink(temp.c_str());
    return false;
  };
  if (fd < 0) {
    if (why) *why = std::strerror(errno);
    return false;
  }
  const auto* p = static_cast<const char*>(data);
  for (size_t done = 0; done < size;) {
    const ssize_t n = ::write(fd, p + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of zero bytes sets no errno, so one is supplied for the reason text.
      if (n == 0) errno = ENOSPC;
      return fail(true);
    }
    done += static_cast<size_t>(n);
  }
  mode_t permissions = 0;
  struct stat st {};
  if (mode >= 0) {
    permissions = static_cast<mode_t>(mode);
  } else if (::stat(path.c_str(), &st) == 0) {
    permissions = st.st_mode & 07777;
  } else {
    // The umask can be read only by setting it, so it is put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    permissions = 0666 & ~mask;
  }
  if (::fchmod(fd, permissions) != 0 || ::fsync(fd) != 0) return fail(true);
  // A failed close must not be repeated, hence fail(false).
  if (::close(fd) != 0) return fail(false);
  if (::rename(temp.c_str(), path.c_str()) != 0) return fail(false);
  return true;
}

}  // namespace tuvo::platform
