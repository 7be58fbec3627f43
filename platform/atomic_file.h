// Replacing a file's whole content so that it always holds either its old or its new
// bytes: a failed or interrupted write never leaves a cut file behind.
#pragma once

#include <cstddef>
#include <string>

namespace tuvo::platform {

// The new bytes go to a temporary file beside path, reach the disk, and are renamed
// over path; a link planted under that name is replaced, never written through.
// mode: the new file's permissions; -1 keeps those of an existing file, else 0666
// less the umask. False on any failure (the temporary file is removed), with the
// system's reason in *why when given.
bool ReplaceFileAtomically(const std::string& path, const void* data, size_t size, int mode = -1,
                           std::string* why = nullptr);

}  // namespace tuvo::platform
