/*
 * Duplicates an animation and finds free names for imported ones. CopyAnimation builds a separate
 * event field by field, gives it its own frame objects and hands ownership to the caller.
 * ImportedAnimationName only reads the project and returns a name, so storing it is left to the
 * caller.
 */
#include "model/animation_copy.h"

#include <algorithm>
#include <cctype>

#include "model/kpf.h"

namespace tuvo {

namespace {
std::string Upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}
}  // namespace

std::unique_ptr<TTuvoEvent> CopyAnimation(const TTuvoEvent& source, int32_t id) {
  auto copy = NewTuvoEvent();
  copy->Id = id;
  copy->Height = source.Height;
  copy->Width = source.Width;
  copy->LegacySize1 = source.LegacySize1;
  copy->LegacySize2 = source.LegacySize2;
  copy->LoopCount = source.LoopCount;
  copy->StartX = source.StartX;
  copy->StartY = source.StartY;
  copy->Alpha = source.Alpha;
  copy->MovementType = source.MovementType;
  copy->MovementSize = source.MovementSize;
  copy->MovementData = source.MovementData;
  copy->OldPositionType = source.OldPositionType;
  copy->OldPositionSize = source.OldPositionSize;
  copy->OldPositionData = source.OldPositionData;
  copy->Group = source.Group;
  copy->EventScripts = source.EventScripts;
  for (const auto& frame : source.Frames) {
    // The copy gets new frame objects in source order, so adding or removing frames in one
    // animation leaves the other's list alone.
    auto shared = NewTuvoFrame();
    CopyFrameProperties(*frame, *shared);
    AssignFrame(*frame, *shared);
    copy->Frames.push_back(std::move(shared));
  }
  // "Walk" copied with id 12 becomes "Walk_COPY12"; the name is not compared with others here.
  copy->Name = source.Name + "_COPY" + std::to_string(id);
  return copy;
}

std::string ImportedAnimationName(const TKPF& project, const std::string& name, int32_t nextId) {
  std::string result = name;
  // With nextId 7, a taken "Walk" becomes "IM_Walk7", then "IM_IM_Walk77". Names grow with each
  // pass, so none is tried twice, and the guard ends the search after 1000 passes.
  for (int guard = 0; guard < 1000; ++guard) {
    const std::string upper = Upper(result);
    const bool taken = std::any_of(project.Animations.begin(), project.Animations.end(),
                                   [&](const auto& a) { return Upper(a->Name) == upper; });
    if (!taken) break;
    result = "IM_" + result + std::to_string(nextId);
  }
  return result;
}

}  // namespace tuvo
