// WAV files as a memory stream of their sample data plus the format record. The
// build's sound compression reads and writes them.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "util/stream.h"

namespace tuvo {

class EWavStreamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

constexpr uint16_t kWaveFormatPcm = 1;

// The 16 bytes of the "fmt " chunk every WAV file has.
struct TWaveFormat {
  uint16_t FormatTag = kWaveFormatPcm;
  uint16_t Channels = 1;
  uint32_t SamplesPerSec = 22050;
  uint32_t AvgBytesPerSec = 22050;
  uint16_t BlockAlign = 1;
  uint16_t BitsPerSample = 8;
  bool operator==(const TWaveFormat&) const = default;
};

// The 18-byte form: the format and the count of extra format bytes.
struct TWaveFormatEx {
  TWaveFormat Format;
  uint16_t cbSize = 0;
};

// PCM format record with the derived fields filled in.
TWaveFormat PcmFormat(uint32_t samplesPerSec, uint16_t bitsPerSample, uint16_t channels);

// Content (size, position, bytes) is the sample data of the "data" chunk.
class TCustomWavStream : public TMemoryStream {
 public:
  TWaveFormat Format;
  uint16_t cbSize = 0;
  // The cbSize bytes after the 18-byte format (compressed formats need them), and the
  // "fact" chunk's body; both are written back so that such files stay valid.
  std::vector<uint8_t> ExtraFormat;
  std::vector<uint8_t> Fact;
  std::string FileName;  // the file last loaded; empty for a stream built in memory

  // Raises EWavStreamError "Not a valid WAV file." for anything but RIFF/WAVE, and a
  // clear EWavStreamError for a chunk that lies about its size or a missing format.
  void LoadFromWavFile(const std::string& fileName);
  void LoadFromWavStream(TStream& source);
  void SaveToWavFile(const std::string& fileName);
  void SaveToWavStream(TStream& dest);
  // Only for a stream built in memory ("Cannot change the format of an existing file").
  void SetFormat(const TWaveFormatEx& format);
};

class TWavStream : public TCustomWavStream {
 public:
  void LoadFromFile(const std::string& fileName) { LoadFromWavFile(fileName); }
  void SaveToFile(const std::string& fileName) { SaveToWavFile(fileName); }
};

}  // namespace tuvo
