// The per-user folder for sockets and lock files of the running programs.
#pragma once

#include <string>

namespace tuvo::platform {

// $XDG_RUNTIME_DIR/screen-tuvo, or without one the private temporary folder
// ($TMPDIR or /tmp, then tuvo-<uid>, the folder of the programs' temporary files);
// created 0700. A folder that is a link, not ours, or open to others (and cannot
// be closed) is refused: the result is then empty.
std::string UserRuntimeFolder();

// Makes dir (one level) 0700 when missing and checks that it is a real folder of
// ours that others cannot enter, tightening its mode when it is ours but open.
bool MakePrivateFolder(const std::string& dir);

// Lock files in that folder: LockFile opens (creating when missing) and locks the
// file without waiting, -1 when another holds it; UnlockAndRemove removes it, still
// locked, then lets it go. A lock got on a file removed meanwhile is taken again on
// the file now at path, so one name never has two holders.
int LockFile(const std::string& path);
void UnlockAndRemove(const std::string& path, int fd);
// Whether another holds the lock of path; a file no one holds (what a killed holder
// left) is removed.
bool LockFileHeld(const std::string& path);

// A name usable as one file name in that folder: the name's bytes in hex, cut
// to a short prefix plus a hash when long. Letter case is kept unless foldCase.
std::string RuntimeFileName(const std::string& prefix, const std::string& name, bool foldCase);

}  // namespace tuvo::platform
