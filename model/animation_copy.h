// Copies of animations inside a project and names of copies and imports.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "model/records.h"

namespace tuvo {

class TKPF;

// A copy that shares every frame's picture, named Name + "_COPY" + Id.
std::unique_ptr<TTuvoEvent> CopyAnimation(const TTuvoEvent& source, int32_t id);
// The name an imported animation takes in Project: while an animation there has the
// same name (compared in upper case) it becomes "IM_" + name + NextId, checked again.
std::string ImportedAnimationName(const TKPF& project, const std::string& name, int32_t nextId);

}  // namespace tuvo
