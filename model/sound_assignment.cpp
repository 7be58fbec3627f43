/*
 * Reads which animations carry a given sound and in what mode, computes changed states and stores
 * them again. A state packs the assigned flag and the play mode into one number. States and
 * animations are matched by index, so the list given to ApplySoundAssignStates must have the order
 * it had when the states were read.
 */
#include "model/sound_assignment.h"

#include <algorithm>

namespace tuvo {

TSoundAssignStates ReadSoundAssignStates(const TAnimationRefs& animations, int32_t soundIndex) {
  TSoundAssignStates states;
  states.reserve(animations.size());
  for (const TTuvoEvent* animation : animations) {
    // Stays 0 for an animation that cannot take the sound or does not have it. If several entries
    // share the index, the last one decides.
    int32_t state = 0;
    if (CanAssignSound(*animation))
      for (const auto& ref : animation->Frames.front()->Sounds)
        if (ref->Index == soundIndex) state = SoundAssignState(true, ref->Mode);
    states.push_back(state);
  }
  return states;
}

int32_t ToggleSoundAssignState(bool assigned, int playModeItem) {
  // No chosen item counts as the first. Modes start at 1, so item 0 gives mode 1.
  if (playModeItem < 0) playModeItem = 0;
  return SoundAssignState(assigned, playModeItem + 1);
}

int32_t ChooseSoundPlayMode(int32_t state, int playModeItem) {
  if (playModeItem < 0) return state;
  return SoundAssignState(IsSoundAssigned(state), playModeItem + 1);
}

int ApplySoundAssignStates(const TAnimationRefs& animations, const TSoundAssignStates& states, int32_t soundIndex,
                           const std::string& fileName) {
  int changed = 0;
  const size_t count = std::min(animations.size(), states.size());
  for (size_t i = 0; i < count; ++i) {
    TTuvoEvent& animation = *animations[i];
    if (!CanAssignSound(animation)) continue;
    TTuvoSoundList& sounds = animation.Frames.front()->Sounds;
    const int32_t state = states[i];
    bool touched = false;
    if (IsSoundAssigned(state)) {
      // The mode sits above the low 16 bits: 0x30000 gives 3.
      const uint8_t mode = static_cast<uint8_t>(state >> 16);
      bool found = false;
      for (auto& ref : sounds) {
        if (ref->Index != soundIndex) continue;
        found = true;
        if (ref->FileName != fileName || ref->Mode != mode) {
          ref->FileName = fileName;
          ref->Mode = mode;
          touched = true;
        }
      }
      if (!found) {
        auto ref = NewTuvoSound();
        ref->Index = soundIndex;
        ref->FileName = fileName;
        ref->Mode = mode;
        sounds.push_back(std::move(ref));
        touched = true;
      }
    } else {
      // Removes every entry with this index, duplicates included.
      touched = std::erase_if(sounds, [soundIndex](const auto& ref) { return ref->Index == soundIndex; }) > 0;
    }
    // Only an animation whose sounds really changed loses its cache and is counted.
    if (touched) {
      animation.Cache.Clear();
      ++changed;
    }
  }
  return changed;
}

}  // namespace tuvo
