// A copy of the running program whose variable records carry the values that scripts
// chose to keep: the stub, project, texts and other records as they are, the old
// variable records dropped and new ones written in their place.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/kpf.h"

namespace tuvo {

struct TSavedProgramTexts {
  std::string EditorVersion, Description, Title;
  int32_t Flags = 0;
};

// The new program's bytes from the old one's. False, with out empty, when the old one
// carries no payload or any length in it runs past the trailer.
bool BuildSavedProgram(const std::vector<uint8_t>& program, const TKPF& project, std::vector<uint8_t>& out,
                       TSavedProgramTexts* texts = nullptr);

// Reads source (the running program), builds the copy and puts it in place of target
// through a temporary file in target's folder that is renamed over it; target keeps
// its execute bits (a new one takes source's). False when nothing was written; target
// is then as it was.
bool SaveProgramWithVariables(const std::string& source, const std::string& target, const TKPF& project,
                              TSavedProgramTexts* texts = nullptr);

}  // namespace tuvo
