// The packed project at the end of a built character's own program file: the project
// goes to the loader, the trailer texts and flags to the engine, embedded files into
// the per-user temporary folder, saved variable values back into their variables.
#pragma once

#include <functional>
#include <string>

#include "model/kpf.h"
#include "util/stream.h"

namespace tuvo {

// The program file of the running player.
inline constexpr const char* kOwnProgramFile = "/proc/self/exe";

// Reads the payload of fileName into project. loadProject receives the compressed
// project. Embedded files go into folder (ending in '/') under plain names, replacing
// files that were there before; the names are added to ExtractedFiles. Ends silently,
// keeping what was loaded, when the mark is missing or anything is damaged. False when
// the file holds no payload. ownFiles, when given, receives every file of the payload
// that now stands in folder: extracted now, or found there holding the same bytes.
bool LoadPackedProgram(TKPF& project, const std::string& fileName, const std::string& folder,
                       const std::function<void(TStream& compressedProject)>& loadProject,
                       TStrings* ownFiles = nullptr);

// True when fileName ends in a payload that holds a project.
bool HasPackedProject(const std::string& fileName);

}  // namespace tuvo
