/*
 * Plays music held in memory through SDL_mixer, which has a single music stream for all players.
 * Open and OpenFromMemory fill bytes_ and pass on to Load, which opens the device and creates the
 * music. Play takes the stream when it can and otherwise sounds the same bytes on a mixer channel;
 * g_streamOwner records who holds the stream. Failures while loading throw MyMediaException, while
 * failures of the mixer in Play and Seek are only noted in lastError_.
 */
#include "util/media_player.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "util/file_helpers.h"
#include "util/sound_device.h"
#include "util/sound_library.h"

namespace tuvo {
namespace {

// Every call below is made once the device is open or a sound was loaded, so the
// library is there.
const TSoundLibrary& Sdl() { return *SoundLibrary(); }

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
// Treats the kinds as one unbroken range of codes, so a new kind needs a code between these two
// ends.
bool IsAssigned(uint16_t kind) { return kind >= dkMIDI && kind <= dkMP3; }

Mix_MusicType MusicType(uint16_t kind) {
  if (kind == dkMIDI) return MUS_MID;
  if (kind == dkWAV) return MUS_WAV;
  if (kind == dkMP3 || kind == dkMP3Memory) return MUS_MP3;
  // The remaining kinds are all handed over as module music.
  return MUS_MOD;
}

// The synthesizer reads MIDI data only once it plays, on its own thread, and drops
// what it cannot read without a word: the file's layout is checked here instead.
std::string CheckMidi(const std::vector<uint8_t>& b) {
  // MIDI files store numbers with the high byte first. The caller makes sure that four bytes exist
  // at the position.
  auto be32 = [&](size_t at) {
    return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | uint32_t(b[at + 3]);
  };
  // Offset 20 below is the 12-byte RIFF header plus the 8-byte head of the data chunk, which is
  // taken to come first.
  size_t at = 0;
  // A RIFF "RMID" file carries a standard MIDI file in its "data" chunk.
  if (b.size() >= 20 && std::memcmp(b.data(), "RIFF", 4) == 0 && std::memcmp(b.data() + 8, "RMID", 4) == 0) at = 20;
  // The 14 bytes are the id, the length and six bytes of header data, so the reads below stay
  // inside b.
  if (b.size() < at + 14 || std::memcmp(b.data() + at, "MThd", 4) != 0) return "Not a MIDI file";
  const uint32_t headerSize = be32(at + 4);
  const unsigned tracks = (unsigned(b[at + 10]) << 8) | b[at + 11];
  // Written as a subtraction, so a huge headerSize cannot overflow a sum; the size test above
  // keeps it from wrapping. A header longer than 6 bytes is allowed and skipped whole.
  if (headerSize < 6 || headerSize > b.size() - at - 8 || tracks == 0) return "Invalid MIDI header";
  at += 8 + headerSize;
  unsigned found = 0;
  // Each chunk is checked to end inside b before at moves on, so at never passes the end and the
  // unsigned difference cannot wrap. Chunks of other types are skipped, and fewer than 8 leftover
  // bytes are ignored.
  while (b.size() - at >= 8) {
    const uint32_t size = be32(at + 4);
    if (size > b.size() - at - 8) return "Truncated MIDI file";
    if (std::memcmp(b.data() + at, "MTrk", 4) == 0) ++found;
    at += 8 + size;
  }
  return found ? std::string() : "MIDI file without tracks";
}

}  // namespace

// Does nothing unless owner holds the stream, so one player cannot silence another. Halting loses
// the position, hence paused_ is cleared and the next Play starts from the beginning.
void ReleaseMusicStream(TMyMediaPlayer* owner) {
  if (!owner || g_streamOwner != owner) return;
  if (SoundDeviceOpen()) Sdl().Mix_HaltMusic();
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

// MP3 data gets dkMP3Memory, which OpenFromMemory turns into dkMP3. mkWAV has no case and gives 0
// like the picture kinds.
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

// g_streamOwner is a plain pointer and would dangle if a player went away while holding the
// stream.
TMyMediaPlayer::~TMyMediaPlayer() { FreeMusic(); }

// Gives up the stream, then the chunk and the music. bytes_ is left alone, but it must not change
// before this has run, because music_ reads from it in place.
void TMyMediaPlayer::FreeMusic() {
  ReleaseMusicStream(this);
  if (chunk_) Sdl().Mix_FreeChunk(chunk_);
  chunk_ = nullptr;
  channel_ = -1;
  // Freeing music that plays halts the stream first.
  if (music_) Sdl().Mix_FreeMusic(music_);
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
  if (DeviceKind == dkMIDI) {
    lastError_ = CheckMidi(bytes_);
    if (!lastError_.empty()) throw MyMediaException(GetErrorMessage());
  }
  // The error text set for empty data serves the shared failure branch below. The final 1 in the
  // load call makes the mixer close the memory reader itself.
  if (bytes_.empty())
    Sdl().SDL_SetError("empty music data");
  else
    music_ = Sdl().Mix_LoadMUSType_RW(Sdl().SDL_RWFromConstMem(bytes_.data(), static_cast<int>(bytes_.size())),
                                MusicType(DeviceKind), 1);
  if (!music_) {
    lastError_ = SoundLibraryError();
    throw MyMediaException(GetErrorMessage());
  }
}

void TMyMediaPlayer::Open() {
  // A kind already set to dkMP3 stays whatever the extension says; any other is replaced by the
  // one the file name gives.
  if (DeviceKind != dkMP3) DeviceKind = DeviceKindOfFile(fileName_);
  FreeMusic();
  bytes_.clear();
  if (!IsAssigned(DeviceKind)) return;
  // Read whole, so a file is checked and decoded the same way as music from memory.
  FILE* f = std::fopen(fileName_.c_str(), "rb");
  if (!f) {
    lastError_ = "Cannot open file \"" + fileName_ + "\"";
    throw MyMediaException(GetErrorMessage());
  }
  uint8_t buffer[65536];
  size_t n;
  // Stops soon after the size passes INT32_MAX, since SDL takes the size as an int. The test after
  // the loop turns that into a failure.
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0 && bytes_.size() <= size_t(INT32_MAX))
    bytes_.insert(bytes_.end(), buffer, buffer + n);
  const bool failed = std::ferror(f) != 0 || bytes_.size() > size_t(INT32_MAX);
  std::fclose(f);
  if (failed) {
    bytes_.clear();
    lastError_ = "Cannot read file \"" + fileName_ + "\"";
    throw MyMediaException(GetErrorMessage());
  }
  Load();
}

// The caller sets DeviceKind first; with an unassigned kind nothing happens. The data is copied,
// so the caller's buffer need not outlive the call.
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
  // A null pointer gives empty bytes_, which Load reports as an error.
  bytes_.assign(p, p + (p ? size : 0));
  fileName_.clear();
  Load();
}

// For the mixer -1 repeats without end and 0 plays once. A WAV is not repeated even when Loop is
// set.
int TMyMediaPlayer::Loops() const { return Loop && DeviceKind != dkWAV ? -1 : 0; }

bool TMyMediaPlayer::OwnsStream() const { return g_streamOwner == this; }

void TMyMediaPlayer::Play() {
  if (!IsAssigned(DeviceKind)) throw MyMediaException("Device not assigned");
  if (!music_) return;
  lastError_.clear();
  // Only MIDI and MP3 can resume, matching the kinds that Stop pauses; others start over.
  if (OwnsStream() && paused_ && IsMidiOrMp3(DeviceKind)) {
    Sdl().Mix_ResumeMusic();
    paused_ = false;
    return;
  }
  // A paused owner counts as free, so another player can take the stream from it.
  const bool streamFree =
      !g_streamOwner || OwnsStream() || !Sdl().Mix_PlayingMusic() || Sdl().Mix_PausedMusic() || !SoundDeviceOpen();
  if (streamFree) {
    // Clears the old owner's paused_ as well; otherwise its next Play would try to resume music
    // that is gone.
    if (g_streamOwner && !OwnsStream()) ReleaseMusicStream(g_streamOwner);
    if (chunk_) Sdl().Mix_HaltChannel(channel_);
    g_streamOwner = this;
    paused_ = false;
    if (Sdl().Mix_PlayMusic(music_, Loops()) != 0) {
      lastError_ = SoundLibraryError();
      // Without this a failed start would leave the player as owner of a stream it does not use.
      g_streamOwner = nullptr;
    }
    return;
  }
  // Another channel plays on the music stream: this one sounds beside it.
  if (!chunk_) {
    // Decoded on first need from the same bytes and kept for later plays until FreeMusic.
    chunk_ = Sdl().Mix_LoadWAV_RW(Sdl().SDL_RWFromConstMem(bytes_.data(), static_cast<int>(bytes_.size())), 1);
    if (!chunk_) {
      lastError_ = SoundLibraryError();
      return;
    }
  }
  // With -1 the mixer picks a free channel; Stop and Playing need the number it returns.
  channel_ = Sdl().Mix_PlayChannel(-1, chunk_, Loops());
  if (channel_ < 0) lastError_ = SoundLibraryError();
}

void TMyMediaPlayer::Stop() {
  if (!SoundDeviceOpen()) return;
  if (OwnsStream()) {
    // A paused player stays the owner, so that Play can resume it where it stopped.
    if (IsMidiOrMp3(DeviceKind) && Sdl().Mix_PlayingMusic()) {
      Sdl().Mix_PauseMusic();
      paused_ = true;
    } else {
      ReleaseMusicStream(this);
    }
  }
  // The mixer may have given the channel to another sound since this one ended. Comparing the
  // chunk avoids stopping that one.
  if (chunk_ && channel_ >= 0 && Sdl().Mix_GetChunk(channel_) == chunk_) Sdl().Mix_HaltChannel(channel_);
}

void TMyMediaPlayer::Close() {
  Stop();
  FreeMusic();
}

bool TMyMediaPlayer::Playing() const {
  if (!SoundDeviceOpen()) return false;
  // Mix_PlayingMusic also reports true for paused music, hence the test of paused_.
  if (OwnsStream() && !paused_ && Sdl().Mix_PlayingMusic()) return true;
  return chunk_ && channel_ >= 0 && Sdl().Mix_Playing(channel_) && Sdl().Mix_GetChunk(channel_) == chunk_;
}

// Follows the music stream only; a sound playing on a mixer channel reports 0.
int32_t TMyMediaPlayer::GetPosition() {
  if (!music_ || !OwnsStream()) return 0;
  const double s = Sdl().Mix_GetMusicPosition(music_);
  // Seconds become milliseconds: 1.5 gives 1500. A negative error result gives 0, and the cap of
  // 2e9 keeps the cast within int32_t.
  return s > 0 && std::isfinite(s) ? static_cast<int32_t>(std::min(s * 1000.0, 2e9)) : 0;
}

// Needs only loaded music, not the stream, so it works before Play.
int32_t TMyMediaPlayer::GetLength() {
  if (!music_) return 0;
  const double s = Sdl().Mix_MusicDuration(music_);
  return s > 0 && std::isfinite(s) ? static_cast<int32_t>(std::min(s * 1000.0, 2e9)) : 0;
}

void TMyMediaPlayer::Seek(int32_t position) {
  if (!music_ || !OwnsStream()) return;
  // A negative position means the start; 1500 becomes 1.5 seconds.
  if (Sdl().Mix_SetMusicPosition(std::max(0, position) / 1000.0) != 0) lastError_ = SoundLibraryError();
}

std::string TMyMediaPlayer::GetErrorMessage() const {
  return lastError_.empty() ? "Open media failed" : lastError_;
}

}  // namespace tuvo
