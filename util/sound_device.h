// The process's one audio output, shared by every sound channel of every character.
#pragma once

#include <string>

namespace tuvo {

// Opens the mixer on first use and keeps it open. False when the system has no
// usable output; the first such failure is said once on stderr and the sounds stay
// silent from then on.
bool OpenSoundDevice();
// Whether OpenSoundDevice succeeded (false before the first call).
bool SoundDeviceOpen();
// Whether OpenSoundDevice has found no usable output (false before the first call).
bool SoundDeviceMissing();
// The last failure of the sound library, for messages.
std::string SoundLibraryError();
// The General MIDI sound font MIDI music is played with: SDL_SOUNDFONTS when set,
// else the first one of the system's usual places; empty when there is none.
std::string GeneralMidiSoundFont();
// Closes the mixer (tests; programs keep it until they end).
void CloseSoundDevice();

}  // namespace tuvo
