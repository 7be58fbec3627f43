#include "util/media_player.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "util/file_helpers.h"
#include "util/sound_device.h"

namespace tuvo {
namespace {

// The channel that plays on the mixer's one music stream, or null.
TMyMediaPlayer* g_streamOwner = nullptr;

std::string UpperExtension(const std::string& fileName) {
  const size_t slash = fileName.find_last_of("/\\");
  const size_t dot = fileName.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string ext = fileName.substr(dot);
  for (char& c : ext) c = char(std::toupper(static_cast<unsigned char>(c)));
  return ext;
}

bool IsMidiOrMp3(uint16_t kind) { return kind == dkMIDI || kind == dkMP3; }
bool IsAssigned(uint16_t kind) { return kind >= dkMIDI && kind <= dkMP3; }

Mix_MusicType MusicType(uint16_t kind) {
  if (kind == dkMIDI) return MUS_MID;
  if (kind == dkWAV) return MUS_WAV;
  if (kind == dkMP3 || kind == dkMP3Memory) return MUS_MP3;
  return MUS_MOD;
}

}  // namespace

void ReleaseMusicStream(TMyMediaPlayer* owner) {
  if (!owner || g_streamOwner != owner) return;
  if (SoundDeviceOpen()) Mix_HaltMusic();
  owner->paused_ = false;
  g_streamOwner = nullptr;
}

uint16_t DeviceKindOfFile(const std::string& fileName) {
  const std::string ext = UpperExtension(fileName);
  if (ext == ".MID") return dkMIDI;
  if (ext == ".MP3") return dkMP3;
  if (ext == ".WAV") return dkWAV;
  if (ext == ".MOD") return dkMOD;
  if (ext == ".ITZ") return dkITZ;
  if (ext == ".S3M") return dkS3M;
  if (ext == ".XM") return dkXM;
  if (ext == ".MPP") return dkMPP;
  return 0;
}

uint16_t DeviceKindOfMediaKind(int16_t kind) {
  switch (kind) {
    case mkMID: return dkMIDI;
    case mkMP3: return dkMP3Memory;
    case mkMOD: return dkMOD;
    case mkITZ: return dkITZ;
    case mkS3M: return dkS3M;
    case mkXM: return dkXM;
    case mkMPP: return dkMPP;
    default: return 0;
  }
}

TMyMediaPlayer::~TMyMediaPlayer() { FreeMusic(); }

void TMyMediaPlayer::FreeMusic() {
  ReleaseMusicStream(this);
  if (chunk_) Mix_FreeChunk(chunk_);
  chunk_ = nullptr;
  channel_ = -1;
  // Freeing music that plays halts the stream first.
  if (music_) Mix_FreeMusic(music_);
  music_ = nullptr;
  paused_ = false;
}

void TMyMediaPlayer::Load() {
  FreeMusic();
  lastError_.clear();
  if (!IsAssigned(DeviceKind)) return;
  if (!OpenSoundDevice()) {
    lastError_ = "No sound device";
    throw MyMediaException(GetErrorMessage());
  }
  if (fromMemory_) {
    if (bytes_.empty()) SDL_SetError("empty music data");
    else
      music_ = Mix_LoadMUSType_RW(SDL_RWFromConstMem(bytes_.data(), static_cast<int>(bytes_.size())),
                                  MusicType(DeviceKind), 1);
  } else {
    music_ = Mix_LoadMUS(fileName_.c_str());
  }
  if (!music_) {
    lastError_ = SoundLibraryError();
    throw MyMediaException(GetErrorMessage());
  }
}

void TMyMediaPlayer::Open() {
  if (DeviceKind != dkMP3) DeviceKind = DeviceKindOfFile(fileName_);
  fromMemory_ = false;
  bytes_.clear();
  Load();
}

void TMyMediaPlayer::OpenFromMemory(const void* data, int64_t size) {
  if (!IsAssigned(DeviceKind)) return;
  if (DeviceKind == dkMP3Memory) DeviceKind = dkMP3;
  if (size < 0 || size > INT32_MAX) {
    FreeMusic();
    lastError_ = "Music data too large";
    throw MyMediaException(GetErrorMessage());
  }
  FreeMusic();
  const auto* p = static_cast<const uint8_t*>(data);
  bytes_.assign(p, p + (p ? size : 0));
  fromMemory_ = true;
  fileName_.clear();
  Load();
}

int TMyMediaPlayer::Loops() const { return Loop && DeviceKind != dkWAV ? -1 : 0; }

bool TMyMediaPlayer::OwnsStream() const { return g_streamOwner == this; }

void TMyMediaPlayer::Play() {
  if (!IsAssigned(DeviceKind)) throw MyMediaException("Device not assigned");
  if (!music_) return;
  lastError_.clear();
  if (OwnsStream() && paused_ && IsMidiOrMp3(DeviceKind)) {
    Mix_ResumeMusic();
    paused_ = false;
    return;
  }
  const bool streamFree =
      !g_streamOwner || OwnsStream() || !Mix_PlayingMusic() || Mix_PausedMusic() || !SoundDeviceOpen();
  if (streamFree) {
    if (g_streamOwner && !OwnsStream()) ReleaseMusicStream(g_streamOwner);
    if (chunk_) Mix_HaltChannel(channel_);
    g_streamOwner = this;
    paused_ = false;
    if (Mix_PlayMusic(music_, Loops()) != 0) {
      lastError_ = SoundLibraryError();
      g_streamOwner = nullptr;
    }
    return;
  }
  // Another channel plays on the music stream: this one sounds beside it.
  if (!chunk_) {
    SDL_RWops* rw = fromMemory_ ? SDL_RWFromConstMem(bytes_.data(), static_cast<int>(bytes_.size()))
                                : SDL_RWFromFile(fileName_.c_str(), "rb");
    chunk_ = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
    if (!chunk_) {
      lastError_ = SoundLibraryError();
      return;
    }
  }
  channel_ = Mix_PlayChannel(-1, chunk_, Loops());
  if (channel_ < 0) lastError_ = SoundLibraryError();
}

void TMyMediaPlayer::Stop() {
  if (!SoundDeviceOpen()) return;
  if (OwnsStream()) {
    if (IsMidiOrMp3(DeviceKind) && Mix_PlayingMusic()) {
      Mix_PauseMusic();
      paused_ = true;
    } else {
      ReleaseMusicStream(this);
    }
  }
  if (chunk_ && channel_ >= 0 && Mix_GetChunk(channel_) == chunk_) Mix_HaltChannel(channel_);
}

void TMyMediaPlayer::Close() {
  Stop();
  FreeMusic();
}

bool TMyMediaPlayer::Playing() const {
  if (!SoundDeviceOpen()) return false;
  if (OwnsStream() && !paused_ && Mix_PlayingMusic()) return true;
  return chunk_ && channel_ >= 0 && Mix_Playing(channel_) && Mix_GetChunk(channel_) == chunk_;
}

int32_t TMyMediaPlayer::GetPosition() {
  if (!music_ || !OwnsStream()) return 0;
  const double s = Mix_GetMusicPosition(music_);
  return s > 0 && std::isfinite(s) ? static_cast<int32_t>(std::min(s * 1000.0, 2e9)) : 0;
}

int32_t TMyMediaPlayer::GetLength() {
  if (!music_) return 0;
  const double s = Mix_MusicDuration(music_);
  return s > 0 && std::isfinite(s) ? static_cast<int32_t>(std::min(s * 1000.0, 2e9)) : 0;
}

void TMyMediaPlayer::Seek(int32_t position) {
  if (!music_ || !OwnsStream()) return;
  if (Mix_SetMusicPosition(std::max(0, position) / 1000.0) != 0) lastError_ = SoundLibraryError();
}

std::string TMyMediaPlayer::GetErrorMessage() const {
  return lastError_.empty() ? "Open media failed" : lastError_;
}

}  // namespace tuvo
