// The per-user folder for sockets and lock files of the running programs.
#pragma once

#include <string>

namespace tuvo::platform {

// $XDG_RUNTIME_DIR/screen-tuvo, or /tmp/screen-tuvo-<uid> without one; created
// 0700. A folder that is a link, not ours, or open to others (and cannot be
// closed) is refused: the result is then empty.
std::string UserRuntimeFolder();

// A name usable as one file name in that folder: the name's bytes in hex, cut
// to a short prefix plus a hash when long. Letter case is kept unless foldCase.
std::string RuntimeFileName(const std::string& prefix, const std::string& name, bool foldCase);

}  // namespace tuvo::platform
