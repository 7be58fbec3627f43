// Which animations play one project sound on their first frame, as the Assign Sound
// dialog edits it: one state per animation, (play mode << 16) + 1 when the sound is
// assigned, + 0 when not; 0 = not assigned and no play mode chosen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/records.h"

namespace tuvo {

using TSoundAssignStates = std::vector<int32_t>;
using TAnimationRefs = std::vector<TTuvoEvent*>;

constexpr int32_t SoundAssignState(bool assigned, int32_t playMode) { return (playMode << 16) + (assigned ? 1 : 0); }
constexpr bool IsSoundAssigned(int32_t state) { return (state & 1) != 0; }
// The play-mode item a state shows (mode - 1); -1 when it has no mode.
constexpr int PlayModeItem(int32_t state) { return state < 65536 ? -1 : (state >> 16) - 1; }

// An animation without frames has nothing to carry a sound.
inline bool CanAssignSound(const TTuvoEvent& animation) { return !animation.Frames.empty(); }

// The states as the animations are: every reference of a first frame that names
// soundIndex assigns the sound, and the last of them gives the play mode.
TSoundAssignStates ReadSoundAssignStates(const TAnimationRefs& animations, int32_t soundIndex);

// A row's assignment toggled: without a chosen play mode the first one ("Play once").
int32_t ToggleSoundAssignState(bool assigned, int playModeItem);
// A play mode chosen for a row; it never changes whether the sound is assigned.
int32_t ChooseSoundPlayMode(int32_t state, int playModeItem);

// Puts the states into the animations' first frames: an assigned animation's
// references to the sound take its file name and mode (a new reference is appended
// when there is none); an unassigned one loses its references to the sound. Other
// sounds' references stay as they are. Each animation that changes has its cache
// emptied. Returns the number of animations changed. Extra states are ignored,
// missing ones leave their animations alone.
int ApplySoundAssignStates(const TAnimationRefs& animations, const TSoundAssignStates& states, int32_t soundIndex,
                           const std::string& fileName);

}  // namespace tuvo
