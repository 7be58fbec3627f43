/*
 * Loads the SDL2 mixer at run time and fills a table of function pointers from it. SoundLibrary
 * and SoundLibraryLoadError both go through the same once-flag, so either may be called first and
 * Load runs a single time. The outcome, table or error text, then stands for the rest of the
 * process.
 */
#include "util/sound_library.h"

#include <dlfcn.h>

#include <mutex>

#include "util/shared_library.h"

namespace tuvo {
namespace {

const char* const kMixer = "libSDL2_mixer-2.0.so.0";

struct Loaded {
  TSoundLibrary calls;
  bool ok = false;
  std::string error;
};

std::once_flag g_once;
Loaded* g_loaded = nullptr;

// Keeps only the first missing name in error, so later misses do not overwrite it.
template <typename F>
bool Resolve(void* library, const char* name, F& f, std::string& error) {
  const bool found = ResolveSymbol(library, name, f);
  if (!found && error.empty()) error = std::string(kMixer) + " has no " + name;
  return found;
}

void Load() {
  // Static, so the table that SoundLibrary() points to outlives this call.
  static Loaded loaded;
  g_loaded = &loaded;
  // The mixer brings SDL itself: its symbols are found through the mixer's handle.
  void* library = ::dlopen(kMixer, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    // dlerror may return null, and a std::string must not be built from that.
    const char* why = ::dlerror();
    loaded.error = why ? why : std::string("cannot load ") + kMixer;
    return;
  }
  TSoundLibrary& c = loaded.calls;
  std::string& e = loaded.error;
// One word gives both the symbol's name and the table's member, so the two cannot drift apart.
#define TUVO_RESOLVE(name) Resolve(library, #name, c.name, e)
  // The single & runs every lookup, where && would stop at the first miss. One missing function
  // refuses the whole library, so callers need not test single pointers.
  const bool all =
      TUVO_RESOLVE(SDL_GetError) & TUVO_RESOLVE(SDL_SetError) & TUVO_RESOLVE(SDL_SetHint) &
      TUVO_RESOLVE(SDL_InitSubSystem) & TUVO_RESOLVE(SDL_QuitSubSystem) & TUVO_RESOLVE(SDL_GetCurrentAudioDriver) &
      TUVO_RESOLVE(SDL_RWFromConstMem) & TUVO_RESOLVE(SDL_Delay) & TUVO_RESOLVE(SDL_NewAudioStream) &
      TUVO_RESOLVE(SDL_FreeAudioStream) & TUVO_RESOLVE(SDL_AudioStreamPut) & TUVO_RESOLVE(SDL_AudioStreamGet) &
      TUVO_RESOLVE(SDL_AudioStreamFlush) & TUVO_RESOLVE(SDL_LoadWAV_RW) & TUVO_RESOLVE(SDL_FreeWAV) &
      TUVO_RESOLVE(SDL_BuildAudioCVT) & TUVO_RESOLVE(SDL_ConvertAudio) & TUVO_RESOLVE(Mix_Init) &
      TUVO_RESOLVE(Mix_Quit) & TUVO_RESOLVE(Mix_OpenAudio) & TUVO_RESOLVE(Mix_CloseAudio) &
      TUVO_RESOLVE(Mix_AllocateChannels) & TUVO_RESOLVE(Mix_SetSoundFonts) & TUVO_RESOLVE(Mix_LoadWAV) &
      TUVO_RESOLVE(Mix_LoadWAV_RW) & TUVO_RESOLVE(Mix_LoadMUSType_RW) & TUVO_RESOLVE(Mix_FreeChunk) &
      TUVO_RESOLVE(Mix_FreeMusic) & TUVO_RESOLVE(Mix_PlayChannel) & TUVO_RESOLVE(Mix_HaltChannel) &
      TUVO_RESOLVE(Mix_Playing) & TUVO_RESOLVE(Mix_GetChunk) & TUVO_RESOLVE(Mix_PlayMusic) &
      TUVO_RESOLVE(Mix_HaltMusic) & TUVO_RESOLVE(Mix_PauseMusic) & TUVO_RESOLVE(Mix_ResumeMusic) &
      TUVO_RESOLVE(Mix_PausedMusic) & TUVO_RESOLVE(Mix_PlayingMusic) & TUVO_RESOLVE(Mix_GetMusicPosition) &
      TUVO_RESOLVE(Mix_MusicDuration) & TUVO_RESOLVE(Mix_SetMusicPosition);
#undef TUVO_RESOLVE
  // The library stays loaded for the rest of the program.
  loaded.ok = all;
}

}  // namespace

// Threads that arrive during the first load wait in call_once until g_loaded is set.
const TSoundLibrary* SoundLibrary() {
  std::call_once(g_once, Load);
  return g_loaded->ok ? &g_loaded->calls : nullptr;
}

std::string SoundLibraryLoadError() {
  std::call_once(g_once, Load);
  return g_loaded->ok ? std::string() : g_loaded->error;
}

}  // namespace tuvo
