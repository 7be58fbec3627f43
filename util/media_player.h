// One music channel of a character: MIDI, WAV, MP3 and tracker modules (MOD, ITZ,
// S3M, XM, MPP) from a file or from memory, with looping. The mixer has one music
// stream; a channel that finds it taken by another playing channel decodes its
// music whole and plays it on a mixer channel instead, so channels never cut each
// other off.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace tuvo {

class MyMediaException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Device kinds.
constexpr uint16_t dkMIDI = 4096;
constexpr uint16_t dkWAV = 4097;
constexpr uint16_t dkMP3Memory = 4098;  // MP3 to be loaded from memory
constexpr uint16_t dkMOD = 4099;
constexpr uint16_t dkITZ = 4100;
constexpr uint16_t dkS3M = 4101;
constexpr uint16_t dkXM = 4102;
constexpr uint16_t dkMPP = 4103;
constexpr uint16_t dkMP3 = 4104;

// The device kind of a file name's extension (0 for anything else).
uint16_t DeviceKindOfFile(const std::string& fileName);
// The device kind a project sound of media kind Kind is opened from memory with;
// 0 leaves the channel's kind as it is.
uint16_t DeviceKindOfMediaKind(int16_t kind);

class TMyMediaPlayer {
 public:
  TMyMediaPlayer() = default;
  ~TMyMediaPlayer();
  TMyMediaPlayer(const TMyMediaPlayer&) = delete;
  TMyMediaPlayer& operator=(const TMyMediaPlayer&) = delete;

  uint16_t DeviceKind = 0;
  bool Loop = false;
  // The folder of the module-player library of older builds ("-dll"); accepted, the
  // mixer needs no library of its own.
  std::string PluginFolder;

  void SetFileName(const std::string& name) { fileName_ = name; }
  const std::string& GetFileName() const { return fileName_; }
  // Opens FileName (the kind comes from its extension unless it is dkMP3). Raises
  // MyMediaException with GetErrorMessage when the file is not playable music.
  void Open();
  // Opens a copy of the bytes as music of DeviceKind (dkMP3Memory becomes dkMP3);
  // no temporary file. Raises MyMediaException as Open does.
  void OpenFromMemory(const void* data, int64_t size);
  // Raises "Device not assigned" for a kind outside 4096..4104. MIDI and MP3 go on
  // from where Stop left them; modules and WAV start from the beginning. Other
  // failures are kept as the last error.
  void Play();
  void Stop();
  void Close();
  // Milliseconds; 0 where the decoder cannot tell.
  int32_t GetPosition();
  int32_t GetLength();
  void Seek(int32_t position);
  std::string GetErrorMessage() const;
  bool Playing() const;
  bool Opened() const { return music_ != nullptr; }

 private:
  friend void ReleaseMusicStream(TMyMediaPlayer*);
  void Load();
  void FreeMusic();
  int Loops() const;
  bool OwnsStream() const;
  std::string fileName_;
  std::vector<uint8_t> bytes_;  // the music's bytes; the decoder reads them while playing
  Mix_Music* music_ = nullptr;
  Mix_Chunk* chunk_ = nullptr;  // the whole music decoded, when the stream was taken
  int channel_ = -1;
  bool paused_ = false;
  std::string lastError_;
};

}  // namespace tuvo
