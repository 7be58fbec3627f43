/*
 * Opens and closes the one audio output and remembers how that went in g_state. OpenSoundDevice
 * gets the library from SoundLibrary(), starts SDL audio, then opens the mixer; a failure is
 * remembered, so later calls return at once. CloseSoundDevice undoes this and allows a new try.
 */
#include "util/sound_device.h"

#include "util/sound_library.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

namespace tuvo {
namespace {

enum class DeviceState { Untried, Open, Missing };
DeviceState g_state = DeviceState::Untried;

bool IsFile(const char* path) {
  struct stat st {};
  return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string GeneralMidiSoundFont() {
  // The variable's text is returned as it is, without a check that the file exists.
  if (const char* env = std::getenv("SDL_SOUNDFONTS"); env && *env) return env;
  // Debian's sound font packages register the default one through alternatives.
  static const char* const kPlaces[] = {
      "/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2",
      "/usr/share/sounds/sf2/TimGM6mb.sf2",   "/usr/share/soundfonts/default.sf2",
      "/usr/share/soundfonts/FluidR3_GM.sf2",
  };
  for (const char* p : kPlaces)
    if (IsFile(p)) return p;
  return {};
}

bool OpenSoundDevice() {
  if (g_state == DeviceState::Open) return true;
  if (g_state == DeviceState::Missing) return false;
  const TSoundLibrary* sdl = SoundLibrary();
  if (!sdl) {
    g_state = DeviceState::Missing;
    std::fprintf(stderr, "No sound device (%s): running muted.\n", SoundLibraryLoadError().c_str());
    return false;
  }
  // Hints come before SDL_InitSubSystem, which starts the parts that read them. The first keeps
  // SDL from installing its own signal handlers.
  sdl->SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  sdl->SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Screen Tuvo");
  bool ok = sdl->SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  if (ok) {
    sdl->Mix_Init(MIX_INIT_MID | MIX_INIT_MP3 | MIX_INIT_MOD);
    // A buffer of 2048 frames at 44100 Hz holds about 46 ms of sound.
    ok = sdl->Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 2048) == 0;
    if (!ok) sdl->SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  if (!ok) {
    g_state = DeviceState::Missing;
    std::fprintf(stderr, "No sound device (%s): running muted.\n", sdl->SDL_GetError());
    return false;
  }
  sdl->Mix_AllocateChannels(32);
  const std::string font = GeneralMidiSoundFont();
  // With the variable set, the mixer is left to read it itself.
  if (!font.empty() && !std::getenv("SDL_SOUNDFONTS")) sdl->Mix_SetSoundFonts(font.c_str());
  g_state = DeviceState::Open;
  return true;
}

bool SoundDeviceOpen() { return g_state == DeviceState::Open; }

bool SoundDeviceMissing() { return g_state == DeviceState::Missing; }

std::string SoundLibraryError() {
  const TSoundLibrary* sdl = SoundLibrary();
  if (!sdl) return SoundLibraryLoadError();
  const char* e = sdl->SDL_GetError();
  return e && *e ? e : "unknown sound error";
}

void CloseSoundDevice() {
  if (g_state == DeviceState::Open) {
    // The Open state implies that the library was loaded, so the pointer is not null here.
    const TSoundLibrary& sdl = *SoundLibrary();
    sdl.Mix_HaltMusic();
    sdl.Mix_HaltChannel(-1);
    sdl.Mix_CloseAudio();
    sdl.Mix_Quit();
    sdl.SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  // Missing is reset too, so a device that failed is tried again; a library that failed to load is
  // not, as SoundLibrary() loads once.
  g_state = DeviceState::Untried;
}

}  // namespace tuvo
