/*
 * Plays one wave through the mixer functions of SoundLibrary. Play drops the previous chunk, opens
 * the device, loads a new chunk and starts it on a free channel; Stop and Playing then work on
 * that chunk and channel pair. The chunk belongs to the player until the next Play or the
 * destructor.
 */
#include "util/player_wave.h"

#include "util/sound_device.h"
#include "util/sound_library.h"

namespace tuvo {

TPlayerWave::~TPlayerWave() { Release(); }

void TPlayerWave::Release() {
  if (chunk_) {
    // Freeing a chunk halts every channel that plays it.
    SoundLibrary()->Mix_FreeChunk(chunk_);
    chunk_ = nullptr;
  }
  channel_ = -1;
}

bool TPlayerWave::Play() {
  Release();
  LastError.clear();
  if (!OpenSoundDevice()) {
    LastError = "No sound device";
    return false;
  }
  const TSoundLibrary& sdl = *SoundLibrary();
  switch (WhereWave) {
    case wwInFile:
      chunk_ = sdl.Mix_LoadWAV(WaveName.c_str());
      break;
    case wwInRAM:
      if (WaveData && WaveSize > 0 && WaveSize <= INT32_MAX)
        chunk_ = sdl.Mix_LoadWAV_RW(sdl.SDL_RWFromConstMem(WaveData, static_cast<int>(WaveSize)), 1);
      else
        sdl.SDL_SetError("empty sound data");
      // Sets the library's error text, so the shared check below reports this case like a failed
      // load.
      break;
    case wwInResource:
      // The program carries no sound resources.
      sdl.SDL_SetError("no sound resource \"%s\"", WaveName.c_str());
      break;
  }
  if (!chunk_) {
    LastError = "Cannot play sound: " + SoundLibraryError();
    return false;
  }
  // -1 picks the first free channel; the last argument counts repeats, so -1 loops endlessly and 0
  // plays once.
  channel_ = sdl.Mix_PlayChannel(-1, chunk_, Loop ? -1 : 0);
  if (channel_ < 0) {
    LastError = "Cannot play sound: " + SoundLibraryError();
    Release();
    return false;
  }
  // A looping sound never ends, so waiting for it would hang; it returns at once even without
  // Async.
  if (!Async && !Loop)
    while (Playing()) sdl.SDL_Delay(5);
  return true;
}

void TPlayerWave::Stop() {
  if (Playing()) SoundLibrary()->Mix_HaltChannel(channel_);
}

// The mixer may give the channel to another player once this sound has ended. Comparing the chunk
// keeps Stop from halting that other sound.
bool TPlayerWave::Playing() const {
  if (!chunk_ || channel_ < 0 || !SoundDeviceOpen()) return false;
  const TSoundLibrary& sdl = *SoundLibrary();
  return sdl.Mix_Playing(channel_) && sdl.Mix_GetChunk(channel_) == chunk_;
}

}  // namespace tuvo
