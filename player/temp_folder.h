// The player keeps extracted libraries, embedded files and its media file directly in
// the user's temporary folder (no product sub-folder, unlike the editor).
#pragma once

#include <string>

namespace tuvo::player {

// The user's private temporary folder (TTemporaryFile::PrivateFolder: 0700, ours), or
// when that cannot be had the system temporary folder ($TMPDIR or /tmp), created with
// its parents when missing; always ending in '/'.
std::string GetTempFolder();

// Only the private folder, the system temporary folder made first when missing; throws
// when the private folder cannot be had (nothing then goes into a shared folder).
std::string GetPrivateTempFolder();

}  // namespace tuvo::player
