// The sound libraries (SDL2 and SDL2_mixer with the decoders and audio systems behind
// them), loaded by the first sound that needs them rather than with the program: a
// character that plays none does not carry them.
#pragma once

#include <SDL.h>
#include <SDL_mixer.h>

#include <string>

namespace tuvo {

// The calls the sound units make, by the libraries' own names.
struct TSoundLibrary {
  decltype(&::SDL_GetError) SDL_GetError = nullptr;
  decltype(&::SDL_SetError) SDL_SetError = nullptr;
  decltype(&::SDL_SetHint) SDL_SetHint = nullptr;
  decltype(&::SDL_InitSubSystem) SDL_InitSubSystem = nullptr;
  decltype(&::SDL_QuitSubSystem) SDL_QuitSubSystem = nullptr;
  decltype(&::SDL_GetCurrentAudioDriver) SDL_GetCurrentAudioDriver = nullptr;
  decltype(&::SDL_RWFromConstMem) SDL_RWFromConstMem = nullptr;
  decltype(&::SDL_Delay) SDL_Delay = nullptr;
  decltype(&::SDL_NewAudioStream) SDL_NewAudioStream = nullptr;
  decltype(&::SDL_FreeAudioStream) SDL_FreeAudioStream = nullptr;
  decltype(&::SDL_AudioStreamPut) SDL_AudioStreamPut = nullptr;
  decltype(&::SDL_AudioStreamGet) SDL_AudioStreamGet = nullptr;
  decltype(&::SDL_AudioStreamFlush) SDL_AudioStreamFlush = nullptr;
  decltype(&::SDL_LoadWAV_RW) SDL_LoadWAV_RW = nullptr;
  decltype(&::SDL_FreeWAV) SDL_FreeWAV = nullptr;
  decltype(&::SDL_BuildAudioCVT) SDL_BuildAudioCVT = nullptr;
  decltype(&::SDL_ConvertAudio) SDL_ConvertAudio = nullptr;
  decltype(&::Mix_Init) Mix_Init = nullptr;
  decltype(&::Mix_Quit) Mix_Quit = nullptr;
  decltype(&::Mix_OpenAudio) Mix_OpenAudio = nullptr;
  decltype(&::Mix_CloseAudio) Mix_CloseAudio = nullptr;
  decltype(&::Mix_AllocateChannels) Mix_AllocateChannels = nullptr;
  decltype(&::Mix_SetSoundFonts) Mix_SetSoundFonts = nullptr;
  decltype(&::Mix_LoadWAV) Mix_LoadWAV = nullptr;
  decltype(&::Mix_LoadWAV_RW) Mix_LoadWAV_RW = nullptr;
  decltype(&::Mix_LoadMUSType_RW) Mix_LoadMUSType_RW = nullptr;
  decltype(&::Mix_FreeChunk) Mix_FreeChunk = nullptr;
  decltype(&::Mix_FreeMusic) Mix_FreeMusic = nullptr;
  decltype(&::Mix_PlayChannel) Mix_PlayChannel = nullptr;
  decltype(&::Mix_HaltChannel) Mix_HaltChannel = nullptr;
  decltype(&::Mix_Playing) Mix_Playing = nullptr;
  decltype(&::Mix_GetChunk) Mix_GetChunk = nullptr;
  decltype(&::Mix_PlayMusic) Mix_PlayMusic = nullptr;
  decltype(&::Mix_HaltMusic) Mix_HaltMusic = nullptr;
  decltype(&::Mix_PauseMusic) Mix_PauseMusic = nullptr;
  decltype(&::Mix_ResumeMusic) Mix_ResumeMusic = nullptr;
  decltype(&::Mix_PausedMusic) Mix_PausedMusic = nullptr;
  decltype(&::Mix_PlayingMusic) Mix_PlayingMusic = nullptr;
  decltype(&::Mix_GetMusicPosition) Mix_GetMusicPosition = nullptr;
  decltype(&::Mix_MusicDuration) Mix_MusicDuration = nullptr;
  decltype(&::Mix_SetMusicPosition) Mix_SetMusicPosition = nullptr;
};

// The libraries, loaded on the first call and kept; null when they cannot be loaded.
const TSoundLibrary* SoundLibrary();
// Why SoundLibrary() is null (empty while it is not).
std::string SoundLibraryLoadError();

}  // namespace tuvo
