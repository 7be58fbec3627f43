// The per-user folder for sockets and lock files of the running programs.
#pragma once

#include <string>

namespace tuvo::platform {

// $XDG_RUNTIME_DIR/screen-tuvo, or /tmp/screen-tuvo-<uid> without one; created
// 0700. A folder that is a link, not ours, or open to others (and cannot be
// closed) is refused: the result is then empty.
std::string UserRuntimeFolder();

// Makes dir (one level) 0700 when missing and checks that it is a real folder of
// ours that others cannot enter, tightening its mode when it is ours but open.
bool MakePrivateFolder(const std::string& dir);

// A name usable as one file name in that folder: the name's bytes in hex, cut
// to a short prefix plus a hash when long. Letter case is kept unless foldCase.
std::string RuntimeFileName(const std::string& prefix, const std::string& name, bool foldCase);

}  // namespace tuvo::platform
