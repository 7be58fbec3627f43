// One wave sound of a character: played from a file or from a complete WAV image in
// memory on a mixer channel of its own, so several waves sound at once.
#pragma once

#include <cstdint>
#include <string>

struct Mix_Chunk;

namespace tuvo {

enum TWhereWave { wwInFile, wwInResource, wwInRAM };

class TPlayerWave {
 public:
  TPlayerWave() = default;
  ~TPlayerWave();
  TPlayerWave(const TPlayerWave&) = delete;
  TPlayerWave& operator=(const TPlayerWave&) = delete;

  std::string WaveName;  // wwInFile: the file
  TWhereWave WhereWave = wwInFile;
  bool Loop = false;
  bool Async = true;
  // wwInRAM: a complete WAV file image; it only has to live during Play.
  const uint8_t* WaveData = nullptr;
  int64_t WaveSize = 0;

  // Starts the sound (a previous one of this player stops). False with LastError
  // set when there is no device, the source is missing or its data is not a sound.
  // Without Async it returns when a non-looping sound has ended.
  bool Play();
  void Stop();
  bool Playing() const;
  std::string LastError;

 private:
  void Release();
  Mix_Chunk* chunk_ = nullptr;
  int channel_ = -1;
};

}  // namespace tuvo
