#include "util/compression.h"

#include <zlib.h>

#include <algorithm>

#include <cstdlib>

namespace tuvo {
namespace {

constexpr int kLevels[4] = {0, 1, -1, 9};

voidpf ZAlloc(voidpf, uInt items, uInt size) { return std::calloc(items, size); }
void ZFree(voidpf, voidpf address) { std::free(address); }

void InitStream(z_stream& z) {
  z = z_stream{};
  z.zalloc = ZAlloc;
  z.zfree = ZFree;
}

}  // namespace

std::string ZLibMessage(int code) {
  switch (code) {
    case Z_NEED_DICT: return "need dictionary";
    case Z_STREAM_END: return "stream end";
    case Z_OK: return "";
    case Z_ERRNO: return "file error";
    case Z_STREAM_ERROR: return "stream error";
    case Z_DATA_ERROR: return "data error";
    case Z_MEM_ERROR: return "insufficient memory";
    case Z_BUF_ERROR: return "buffer error";
    case Z_VERSION_ERROR: return "incompatible version";
    default: return "data error";
  }
}

int CompressCheck(int code) {
  if (code < 0) throw EZCompressionError(ZLibMessage(code));
  return code;
}

int DecompressCheck(int code) {
  if (code < 0) throw EZDecompressionError(ZLibMessage(code));
  return code;
}

void CompressBuffer(const void* inBuffer, int32_t inSize, std::vector<uint8_t>& out, TCompressionLevel level) {
  if (inSize < 0) throw EZCompressionError(ZLibMessage(Z_BUF_ERROR));
  out.clear();
  // First guess slightly above the input; deflate rarely needs more.
  size_t capacity = ((static_cast<size_t>(inSize) + inSize / 10 + 12 + 255) / 256) * 256;
  out.resize(capacity);

  z_stream z;
  InitStream(z);
  z.next_in = static_cast<Bytef*>(const_cast<void*>(inBuffer));
  z.avail_in = static_cast<uInt>(inSize);
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(capacity);
  CompressCheck(deflateInit2(&z, kLevels[level & 3], Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY));
  try {
    while (CompressCheck(deflate(&z, Z_FINISH)) != Z_STREAM_END) {
      const size_t produced = z.total_out;
      capacity += 256;
      if (out.size() < capacity) out.resize(capacity);
      z.next_out = out.data() + produced;
      z.avail_out = static_cast<uInt>(capacity - produced);
    }
  } catch (...) {
    deflateEnd(&z);
    out.clear();
    throw;
  }
  const size_t produced = z.total_out;
  deflateEnd(&z);
  out.resize(produced);
}

void DecompressBuffer(const void* inBuffer, int32_t inSize, std::vector<uint8_t>& out, int32_t outSizeHint,
                      int64_t maxSize) {
  if (inSize < 0) throw EZDecompressionError(ZLibMessage(Z_BUF_ERROR));
  const size_t step = std::max<size_t>(256, ((static_cast<size_t>(inSize) + 255) / 256) * 256);
  const size_t limit = static_cast<size_t>(std::min<int64_t>(maxSize, UINT32_MAX));
  size_t capacity = std::min(outSizeHint > 0 ? static_cast<size_t>(outSizeHint) : step, limit);
  // Every byte of the buffer is written over: a buffer that is large enough already
  // (one used again) is taken as it is, and only growing fills anything.
  if (out.size() < capacity)
    out.resize(capacity);
  else
    capacity = std::min(out.size(), limit);

  z_stream z;
  InitStream(z);
  z.next_in = static_cast<Bytef*>(const_cast<void*>(inBuffer));
  z.avail_in = static_cast<uInt>(inSize);
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(capacity);
  DecompressCheck(inflateInit(&z));
  try {
    for (;;) {
      const int r = inflate(&z, Z_NO_FLUSH);
      if (r == Z_STREAM_END) break;
      if (r == Z_NEED_DICT) throw EZDecompressionError(ZLibMessage(Z_NEED_DICT));
      DecompressCheck(r);
      if (z.avail_in == 0 && z.avail_out != 0) {
        // All input used, room left, no end mark: the stream was cut short.
        throw EZDecompressionError(ZLibMessage(Z_BUF_ERROR));
      }
      const size_t produced = z.total_out;
      if (static_cast<int64_t>(produced) >= maxSize)
        throw EZDecompressionError("data too large");
      // Grow by the input step, or geometrically once the output is large,
      // so big pictures are not copied hundreds of times. With all input read only
      // the codes still in zlib's bit buffer are left: a few kilobytes at the most.
      size_t grow = z.avail_in == 0 ? 4096 : std::max(step, capacity / 2);
      if (static_cast<int64_t>(capacity + grow) > maxSize) grow = static_cast<size_t>(maxSize) - capacity;
      capacity += grow;
      if (out.size() < capacity) out.resize(capacity);
      z.next_out = out.data() + produced;
      z.avail_out = static_cast<uInt>(capacity - produced);
    }
  } catch (...) {
    inflateEnd(&z);
    out.clear();
    out.shrink_to_fit();
    throw;
  }
  const size_t produced = z.total_out;
  inflateEnd(&z);
  out.resize(produced);
}

}  // namespace tuvo
