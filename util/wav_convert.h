// Conversion of a WAV file's samples to another PCM format, for smaller builds.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "util/wav_stream.h"

namespace tuvo {

class EWavConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The first stage every sound goes through: PCM, 1 channel, 22,050 Hz, 8 bits.
TWaveFormat DefaultCompressionFormat();

// Decodes the WAV file image (PCM, float, A-law, mu-law, MS or IMA ADPCM), converts
// its samples to PCM 22,050 Hz 8-bit mono and from there to Target (PCM), and
// returns the new WAV file image. Each stage gives exactly in x out-rate / in-rate
// sample frames. Raises EWavConvertError with the reason.
std::vector<uint8_t> ConvertWav(const uint8_t* image, int64_t size, const TWaveFormat& target);

// One conversion of interleaved samples between PCM formats (the stages above).
std::vector<uint8_t> ConvertSamples(const std::vector<uint8_t>& samples, const TWaveFormat& from,
                                    const TWaveFormat& to);

}  // namespace tuvo
