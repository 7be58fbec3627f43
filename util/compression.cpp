#include "util/compression.h"

#include <zlib.h>

#include <algorithm>

#include <cstdlib>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

uint32_t Adler32(const void* data, size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
#if defined(__SSE2__)
  constexpr uint32_t kBase = 65521;
  uint64_t s1 = 1, s2 = 0;
  const __m128i zero = _mm_setzero_si128();
  const __m128i weightsLo = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
  const __m128i weightsHi = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
  while (n >= 16) {
    // Blocks of at most 5552 bytes keep every 32-bit lane below overflow.
    const size_t blocks = std::min<size_t>(n / 16, 347);
    __m128i bytes = zero, before = zero, weighted = zero;
    for (size_t b = 0; b < blocks; ++b, p += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      // Every byte so far counts 16 more times in s2 for each later block.
      before = _mm_add_epi32(before, bytes);
      bytes = _mm_add_epi32(bytes, _mm_sad_epu8(v, zero));
      weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(v, zero), weightsLo));
      weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(v, zero), weightsHi));
    }
    auto lanes = [](__m128i v) {
      alignas(16) uint32_t l[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(l), v);
      return uint64_t(l[0]) + l[1] + l[2] + l[3];
    };
    const size_t count = blocks * 16;
    s2 = (s2 + count * s1 + 16 * lanes(before) + lanes(weighted)) % kBase;
    s1 = (s1 + lanes(bytes)) % kBase;
    n -= count;
  }
  for (; n > 0; --n, ++p) {
    s1 += *p;
    s2 += s1;
  }
  return uint32_t((s2 % kBase) << 16 | (s1 % kBase));
#else
  uint32_t a = uint32_t(::adler32(0, nullptr, 0));
  while (n > 0) {
    const uInt piece = uInt(std::min<size_t>(n, UINT32_MAX));
    a = uint32_t(::adler32(a, p, piece));
    p += piece;
    n -= piece;
  }
  return a;
#endif
}

namespace {

// Window bits of a plain zlib header (RFC 1950: deflate, window at most 32 KiB, no
// preset dictionary) followed by room for the check value; 0 for anything else.
int PlainHeaderWindowBits(const uint8_t* in, int32_t size) {
  if (size < 2 + 4) return 0;
  const unsigned cmf = in[0], flg = in[1];
  if ((cmf & 0x0F) != Z_DEFLATED || (cmf >> 4) > 7 || (cmf * 256 + flg) % 31 != 0 || (flg & 0x20) != 0) return 0;
  return int(cmf >> 4) + 8;
}

// The check value after the raw deflate data z has just ended matches the bytes made.
bool StoredCheckMatches(const z_stream& z, const uint8_t* data, size_t size) {
  if (z.avail_in < 4) return false;
  const uint8_t* c = z.next_in;
  const uint32_t stored = uint32_t(c[0]) << 24 | uint32_t(c[1]) << 16 | uint32_t(c[2]) << 8 | c[3];
  return stored == Adler32(data, size);
}

// Sets z up to inflate the deflate data of a plain stream raw; false when in is not one.
bool StartRaw(z_stream& z, const uint8_t* in, int32_t inSize) {
  const int windowBits = PlainHeaderWindowBits(in, inSize);
  if (windowBits == 0) return false;
  InitStream(z);
  z.next_in = const_cast<Bytef*>(in + 2);
  z.avail_in = static_cast<uInt>(inSize - 2);
  DecompressCheck(inflateInit2(&z, -windowBits));
  return true;
}

// Inflates z into out (capacity bytes of room to begin with), growing it as needed;
// throws on any failure and leaves out as it stands then.
void InflateInto(z_stream& z, std::vector<uint8_t>& out, size_t capacity, size_t step, int64_t maxSize) {
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(capacity);
  try {
    for (;;) {
      // Z_FINISH: a buffer that holds the whole output is filled in one call, without
      // a sliding window; one that does not says so (Z_BUF_ERROR, room used up), is
      // grown, and the call goes on where it stopped.
      const uInt inBefore = z.avail_in, outBefore = z.avail_out;
      const int r = inflate(&z, Z_FINISH);
      if (r == Z_STREAM_END) break;
      if (r == Z_NEED_DICT) throw EZDecompressionError(ZLibMessage(Z_NEED_DICT));
      if (r != Z_BUF_ERROR) DecompressCheck(r);
      if (z.avail_out != 0 || (z.avail_in == inBefore && z.avail_out == outBefore)) {
        // Room left but no end mark (all input used: the stream was cut short), or no
        // way on at all.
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
    throw;
  }
  const size_t produced = z.total_out;
  inflateEnd(&z);
  out.resize(produced);
}

}  // namespace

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

  const auto* in = static_cast<const uint8_t*>(inBuffer);
  z_stream z;
  // A plain stream: its deflate data is inflated raw and the check value compared
  // here, with a faster Adler-32 than zlib's. Anything that does not come out right
  // goes again through zlib's own checks, which give the error.
  if (StartRaw(z, in, inSize)) {
    try {
      InflateInto(z, out, capacity, step, maxSize);
      if (StoredCheckMatches(z, out.data(), out.size())) return;
    } catch (const EZDecompressionError&) {
    } catch (...) {
      out.clear();
      out.shrink_to_fit();
      throw;
    }
    if (out.size() < capacity) out.resize(capacity);
  }
  InitStream(z);
  z.next_in = const_cast<Bytef*>(in);
  z.avail_in = static_cast<uInt>(inSize);
  DecompressCheck(inflateInit(&z));
  try {
    InflateInto(z, out, capacity, step, maxSize);
  } catch (...) {
    out.clear();
    out.shrink_to_fit();
    throw;
  }
}

TInflateResult InflateIntoRoom(const void* inBuffer, int32_t inSize, void* out, size_t capacity) {
  if (inSize < 0) return {Z_BUF_ERROR, 0};
  const auto* in = static_cast<const uint8_t*>(inBuffer);
  auto* room = static_cast<Bytef*>(out);
  const uInt roomSize = static_cast<uInt>(std::min<size_t>(capacity, UINT32_MAX));
  auto inflateOnce = [&](z_stream& z) {
    z.next_out = room;
    z.avail_out = roomSize;
    // Z_FINISH into room for all of it: no sliding window is kept or copied.
    const int r = inflate(&z, Z_FINISH);
    const size_t produced = z.total_out;
    return TInflateResult{r, produced};
  };
  z_stream z;
  // Raw first, as DecompressBuffer does; zlib's own pass gives any error.
  if (StartRaw(z, in, inSize)) {
    const TInflateResult r = inflateOnce(z);
    const bool good = r.code == Z_STREAM_END && StoredCheckMatches(z, room, r.produced);
    inflateEnd(&z);
    if (good) return r;
  }
  InitStream(z);
  z.next_in = const_cast<Bytef*>(in);
  z.avail_in = static_cast<uInt>(inSize);
  DecompressCheck(inflateInit(&z));
  const TInflateResult r = inflateOnce(z);
  inflateEnd(&z);
  return r;
}

}  // namespace tuvo
