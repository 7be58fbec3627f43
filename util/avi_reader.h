// Frames of an AVI video for picture import: the first video stream of an
// uncompressed (8, 16, 24 or 32 bits per pixel) or RLE8 file, read by our own small
// RIFF reader. Other codecs would need a decoder library the editor does not carry.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "util/file_helpers.h"

namespace tuvo {

// Raised with the texts "Failed to open AVI file", "Failed to open AVI stream",
// "Failed to get AVI stream info", "Failed to get AVI stream format size",
// "Failed to get AVI stream format", "Failed to start AVI stream",
// "Failed to start AVI decompression" and "Failed to decompress AVI frame".
class EAviError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Appends one opaque frame (Kind 51) per video frame from the stream's start to its
// length - 1, each with the stream's frame time in 10 ms units (scale x 100 / rate
// rounded; scale div 100 when the rate is 0; at least 1). On any failure frames is
// left as it was and EAviError is raised: a damaged file imports nothing.
void ImportAviFrames(const std::string& fileName, TImportFrames& frames);

// The frame time rule above, for a stream's scale and rate.
int16_t AviFrameDelay(uint32_t scale, uint32_t rate);

}  // namespace tuvo
