// Whole-buffer zlib compression: one buffer in, one complete zlib stream out, and back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace tuvo {

class EZLibError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
class EZCompressionError : public EZLibError {
 public:
  using EZLibError::EZLibError;
};
class EZDecompressionError : public EZLibError {
 public:
  using EZLibError::EZLibError;
};

// Level index 0..3 -> zlib level 0, 1, -1 (default), 9. Every caller uses 2.
enum TCompressionLevel : uint8_t { clNone = 0, clFastest = 1, clDefault = 2, clMax = 3 };

// Inflating past this many bytes fails: a forged stream must not exhaust memory.
inline constexpr int64_t kMaxInflatedSize = int64_t{1} << 30;

int CompressCheck(int code);
int DecompressCheck(int code);
// The message of a zlib result code ("data error", "buffer error", ...).
std::string ZLibMessage(int code);

// The Adler-32 check value of the bytes, as zlib's adler32 gives it (starting from 1).
uint32_t Adler32(const void* data, size_t size);

void CompressBuffer(const void* inBuffer, int32_t inSize, std::vector<uint8_t>& out,
                    TCompressionLevel level = clDefault);
// Inflates one complete zlib stream into room of a fixed size, in one call. code is
// zlib's result (Z_STREAM_END: the stream ended and its check matched; Z_BUF_ERROR with
// produced == capacity: the room ran out), produced the bytes written. Throws
// EZDecompressionError only when zlib cannot start.
struct TInflateResult {
  int code;
  size_t produced;
};
TInflateResult InflateIntoRoom(const void* inBuffer, int32_t inSize, void* out, size_t capacity);
void DecompressBuffer(const void* inBuffer, int32_t inSize, std::vector<uint8_t>& out,
                      int32_t outSizeHint = 0, int64_t maxSize = kMaxInflatedSize);

inline std::vector<uint8_t> CompressBuffer(const std::vector<uint8_t>& in, TCompressionLevel level = clDefault) {
  std::vector<uint8_t> out;
  CompressBuffer(in.data(), static_cast<int32_t>(in.size()), out, level);
  return out;
}
inline std::vector<uint8_t> DecompressBuffer(const std::vector<uint8_t>& in) {
  std::vector<uint8_t> out;
  DecompressBuffer(in.data(), static_cast<int32_t>(in.size()), out);
  return out;
}

}  // namespace tuvo
