/*
 * Checks the zlib packing and unpacking helpers against zlib itself and against damaged input. The
 * noise comes from a generator with fixed seeds, so a failure repeats from run to run. Streams are
 * packed by the helper, or by zlib directly where a test needs a dictionary or a given window
 * size. Failures are told apart by exception type and often by zlib's message text, and tests that
 * pass their own output buffer to a failing call also check that it ends up empty. The fixed-room
 * test compares result codes and byte counts instead of catching exceptions.
 */
#include "util/compression.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

namespace tuvo {
namespace {

// Takes the low byte of each generator value. The C++ standard fixes the output of mt19937, so one
// seed gives the same bytes on each platform.
std::vector<uint8_t> Random(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

TEST(Compression, RoundTrips) {
  // The 3 MiB of one letter packs to a tiny stream whose output far outgrows its input, while the
  // 1 MiB of noise hardly packs at all, so output buffers are tried at both extremes.
  const std::vector<std::vector<uint8_t>> inputs = {
      {}, {42}, Random(10000, 1), std::vector<uint8_t>(3 << 20, 'a'), Random(1 << 20, 2)};
  for (const auto& in : inputs) {
    for (auto level : {clNone, clFastest, clDefault, clMax}) {
      const auto packed = CompressBuffer(in, level);
      ASSERT_GE(packed.size(), 6u);
      // 0x78 stands for deflate with a 32 KiB window and does not depend on the level, which is
      // recorded in the second header byte.
      EXPECT_EQ(packed[0], 0x78);  // a zlib header
      EXPECT_EQ(DecompressBuffer(packed), in) << in.size() << " level " << int(level);
    }
  }
}

TEST(Compression, MatchesZlibDefaultLevel) {
  const auto in = Random(5000, 3);
  auto packed = CompressBuffer(in);
  // n goes in as the capacity, here zlib's worst case, and comes back as the length written, hence
  // the resize before comparing.
  uLongf n = compressBound(in.size());
  std::vector<uint8_t> ref(n);
  ASSERT_EQ(compress2(ref.data(), &n, in.data(), in.size(), Z_DEFAULT_COMPRESSION), Z_OK);
  ref.resize(n);
  EXPECT_EQ(packed, ref);
}

TEST(Compression, LevelNoneStoresTheBytes) {
  const std::vector<uint8_t> in = {'s', 't', 'o', 'r', 'e'};
  const auto packed = CompressBuffer(in, clNone);
  // header, stored block header (final, len 5, ~len), the bytes, adler32
  ASSERT_EQ(packed.size(), 2u + 5u + 5u + 4u);
  // The stored bytes start after the 2-byte zlib header and the 5-byte block header.
  EXPECT_TRUE(std::equal(in.begin(), in.end(), packed.begin() + 7));
}

TEST(Compression, DamagedStreams) {
  const auto packed = CompressBuffer(Random(4000, 4));
  // Cut short: the end mark never comes.
  std::vector<uint8_t> cut(packed.begin(), packed.begin() + static_cast<long>(packed.size() / 2));
  try {
    DecompressBuffer(cut);
    FAIL();
  } catch (const EZDecompressionError& e) {
    EXPECT_STREQ(e.what(), "buffer error");
  }
  // Wrong check sum.
  auto bad = packed;
  // The last byte belongs to the Adler-32 value, so the data itself still inflates and the
  // comparison at the end is what must fail.
  bad.back() ^= 0xFF;
  try {
    DecompressBuffer(bad);
    FAIL();
  } catch (const EZDecompressionError& e) {
    EXPECT_STREQ(e.what(), "data error");
  }
  // The first two bytes of a zlib header, read as a big-endian number, must divide by 31; 0x0102
  // is 258, which leaves 10.
  EXPECT_THROW(DecompressBuffer(std::vector<uint8_t>{1, 2, 3}), EZDecompressionError);
  EXPECT_THROW(DecompressBuffer(std::vector<uint8_t>{}), EZDecompressionError);
}

TEST(Compression, StreamThatNeedsADictionaryIsRefused) {
  const std::string text = "a text packed against a preset dictionary";
  const std::string dict = "preset dictionary";
  z_stream z{};
  ASSERT_EQ(deflateInit(&z, Z_DEFAULT_COMPRESSION), Z_OK);
  // Must come after deflateInit and before the first deflate call. It makes zlib mark the header
  // as needing a dictionary.
  ASSERT_EQ(deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(dict.data()), static_cast<uInt>(dict.size())),
            Z_OK);
  std::vector<uint8_t> packed(256);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = packed.data();
  z.avail_out = static_cast<uInt>(packed.size());
  ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  packed.resize(z.total_out);
  deflateEnd(&z);
  std::vector<uint8_t> out{1, 2, 3};
  try {
    DecompressBuffer(packed.data(), static_cast<int32_t>(packed.size()), out, 0);
    FAIL();
  } catch (const EZDecompressionError& e) {
    // zlib reports this as Z_NEED_DICT, which is 2 and not a negative error code, yet the call
    // still has to throw.
    EXPECT_STREQ(e.what(), "need dictionary");
  }
  EXPECT_TRUE(out.empty());
}

TEST(Compression, CheckRaisesOnlyForNegativeCodes) {
  // Codes that are not errors come back unchanged, so callers can still tell Z_OK from
  // Z_STREAM_END.
  EXPECT_EQ(CompressCheck(Z_OK), Z_OK);
  EXPECT_EQ(DecompressCheck(Z_STREAM_END), Z_STREAM_END);
  const std::pair<int, const char*> codes[] = {
      {Z_ERRNO, "file error"},         {Z_STREAM_ERROR, "stream error"}, {Z_DATA_ERROR, "data error"},
      {Z_MEM_ERROR, "insufficient memory"}, {Z_BUF_ERROR, "buffer error"},
      {Z_VERSION_ERROR, "incompatible version"}};
  for (const auto& [code, text] : codes) {
    try {
      CompressCheck(code);
      FAIL() << code;
    } catch (const EZCompressionError& e) {
      EXPECT_STREQ(e.what(), text);
    }
    try {
      DecompressCheck(code);
      FAIL() << code;
    } catch (const EZDecompressionError& e) {
      EXPECT_STREQ(e.what(), text);
    }
  }
}

TEST(Compression, InflatingPastTheBoundFails) {
  const std::vector<uint8_t> zeros(1 << 20, 0);
  const auto packed = CompressBuffer(zeros);
  std::vector<uint8_t> out;
  // The bound of 1 << 19 is half of the 1 MiB the stream holds.
  EXPECT_THROW(DecompressBuffer(packed.data(), static_cast<int32_t>(packed.size()), out, 0, 1 << 19),
               EZDecompressionError);
  EXPECT_TRUE(out.empty());
}

TEST(Compression, ABufferUsedAgainGivesExactlyTheNewBytes) {
  const auto data = Random(5000, 9);
  const auto packed = CompressBuffer(data);
  // Larger than needed and full of old bytes, smaller than needed, and empty.
  for (size_t before : {size_t(70000), size_t(100), size_t(0)}) {
    // With 5000 bytes to come, 70000 has to shrink and 100 has to grow. The 0xEE filler shows up
    // in the comparison if old bytes are left.
    std::vector<uint8_t> out(before, 0xEE);
    DecompressBuffer(packed.data(), static_cast<int32_t>(packed.size()), out);
    EXPECT_EQ(out, data) << before;
  }
  // A large old buffer does not let a stream inflate past the bound.
  const std::vector<uint8_t> zeros(1 << 20, 0);
  const auto big = CompressBuffer(zeros);
  // At 2 MiB the buffer could hold the whole 1 MiB, so nothing but the bound can stop the
  // inflating.
  std::vector<uint8_t> out(size_t(2) << 20, 0xEE);
  EXPECT_THROW(DecompressBuffer(big.data(), static_cast<int32_t>(big.size()), out, 0, 1 << 19), EZDecompressionError);
  EXPECT_TRUE(out.empty());
}

TEST(Compression, Adler32MatchesZlibAtEveryLengthAndTheLargestBytes) {
  // Lengths around the 16-byte steps, the 5552-byte blocks and their sums' limits.
  std::vector<size_t> lengths;
  for (size_t n = 0; n <= 70; ++n) lengths.push_back(n);
  for (size_t n : {5535, 5536, 5551, 5552, 5553, 11104, 65521, 65536, 200003}) lengths.push_back(n);
  const auto noise = Random(200003, 12);
  // Bytes of 0xFF make the two running sums grow fastest, which exposes a modulo taken too late
  // for 32 bits.
  const std::vector<uint8_t> ones(200003, 0xFF);
  for (const auto* data : {&noise, &ones})
    for (size_t n : lengths)
      for (size_t at : {size_t(0), size_t(3)}) {
        // From offset 3 the longest length would run past the end of the data. The shorter ones
        // are tried there to cover an unaligned start.
        if (at + n > data->size()) continue;
        const uint8_t* p = data->data() + at;
        // The inner call with a null pointer returns zlib's starting value, 1, which is also the
        // sum of no bytes.
        EXPECT_EQ(Adler32(p, n), uint32_t(adler32(adler32(0, nullptr, 0), p, uInt(n)))) << n << " at " << at;
      }
}

TEST(Compression, EveryZlibWindowSizeAndTrailingBytes) {
  // Repeats at every distance up to 3000 and some noise.
  auto data = Random(40000, 13);
  // Copies from 1 to 3000 bytes back. Starting at 3000 keeps the lowest index at 3000 - 1 - 2999 =
  // 0, and each 97th byte stays noise.
  for (size_t i = 3000; i < data.size(); ++i)
    if (i % 97 != 0) data[i] = data[i - 1 - (i * 7919) % 3000];
  for (int windowBits = 9; windowBits <= 15; ++windowBits) {
    z_stream z{};
    // Windows run from 512 bytes to 32 KiB, so the first header byte goes from 0x18 to 0x78 and a
    // reader that expects 0x78 alone would fail.
    ASSERT_EQ(deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::vector<uint8_t> packed(data.size() * 2 + 1024);
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = uInt(data.size());
    z.next_out = packed.data();
    z.avail_out = uInt(packed.size());
    ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    packed.resize(z.total_out);
    deflateEnd(&z);
    EXPECT_EQ(DecompressBuffer(packed), data) << windowBits;
    // Bytes after the check value are not read.
    auto longer = packed;
    longer.insert(longer.end(), {1, 2, 3, 4, 5});
    EXPECT_EQ(DecompressBuffer(longer), data) << windowBits;
  }
}

// The check value: any changed byte is a data error, a cut one a buffer error, and
// neither leaves bytes behind.
TEST(Compression, TheCheckValueIsCompared) {
  for (size_t size : {size_t(1), size_t(5000), size_t(300000)}) {
    const auto data = Random(size, 14);
    const auto packed = CompressBuffer(data);
    for (size_t back = 1; back <= 4; ++back) {
      for (int bit = 0; bit < 8; ++bit) {
        auto bad = packed;
        // Covers all 32 bits of the Adler-32 value, one at a time.
        bad[bad.size() - back] ^= uint8_t(1 << bit);
        std::vector<uint8_t> out(size, 0xEE);
        try {
          DecompressBuffer(bad.data(), static_cast<int32_t>(bad.size()), out);
          FAIL() << size << " byte " << back << " bit " << bit;
        } catch (const EZDecompressionError& e) {
          EXPECT_STREQ(e.what(), "data error");
        }
        EXPECT_TRUE(out.empty());
      }
      // With back at 4 the data is complete and the whole check value is gone; that must still
      // count as a cut stream.
      const std::vector<uint8_t> cut(packed.begin(), packed.end() - static_cast<long>(back));
      try {
        DecompressBuffer(cut);
        FAIL() << size << " cut " << back;
      } catch (const EZDecompressionError& e) {
        EXPECT_STREQ(e.what(), "buffer error");
      }
    }
  }
}

TEST(Compression, FlippedBytesNeverCrash) {
  const auto packed = CompressBuffer(Random(300, 5));
  for (size_t i = 0; i < packed.size(); ++i) {
    auto b = packed;
    // No outcome is asserted: the decoder may accept or refuse the bytes, but an exception of
    // another type would escape and fail the test.
    b[i] ^= 0x5A;
    try {
      DecompressBuffer(b);
    } catch (const EZDecompressionError&) {
    }
  }
}

// zlib's own one-call inflate of the same bytes into the same room.
TInflateResult ZlibIntoRoom(const std::vector<uint8_t>& in, std::vector<uint8_t>& room) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return {Z_MEM_ERROR, 0};
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = uInt(in.size());
  z.next_out = room.data();
  z.avail_out = uInt(room.size());
  // With Z_FINISH zlib answers Z_BUF_ERROR when the input or the room runs out before the end of
  // the stream, where other flush modes could return Z_OK.
  const int r = inflate(&z, Z_FINISH);
  const TInflateResult result{r, size_t(z.total_out)};
  inflateEnd(&z);
  return result;
}

std::vector<uint8_t> Deflate(const std::vector<uint8_t>& data, int windowBits) {
  z_stream z{};
  // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and this
  // function returns a vector.
  EXPECT_EQ(deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::vector<uint8_t> packed(data.size() * 2 + 1024);
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = uInt(data.size());
  z.next_out = packed.data();
  z.avail_out = uInt(packed.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  packed.resize(z.total_out);
  deflateEnd(&z);
  return packed;
}

// Into a room of fixed size every stream, sound or not, gets zlib's own answer: the
// same result, the same count and the same bytes.
TEST(Compression, InflatingIntoARoomGivesZlibsOwnAnswer) {
  auto data = Random(20000, 21);
  // Repeats lie up to 1000 bytes back, beyond the 512-byte window of the small window case, with
  // noise at each 13th byte.
  for (size_t i = 1000; i < data.size(); ++i)
    if (i % 13 != 0) data[i] = data[i - 1 - (i * 31) % 1000];
  const auto packed = CompressBuffer(data);
  auto flipped = [&](size_t at) {
    auto b = packed;
    b[at] ^= 0x5A;
    return b;
  };
  auto cut = [&](size_t bytes) { return std::vector<uint8_t>(packed.begin(), packed.end() - long(bytes)); };
  auto longer = packed;
  longer.insert(longer.end(), {9, 8, 7});
  // Drops the 2-byte header and the 4-byte check value, leaving bare deflate data that zlib's
  // default inflate does not accept.
  const std::vector<uint8_t> raw(packed.begin() + 2, packed.end() - 4);
  const struct {
    const char* name;
    std::vector<uint8_t> in;
    size_t room;
  } kCases[] = {
      {"exact room", packed, data.size()},
      {"room to spare", packed, data.size() + 4},
      {"one byte short", packed, data.size() - 1},
      {"no room", packed, 0},
      {"check changed", flipped(packed.size() - 2), data.size()},
      {"data changed", flipped(packed.size() / 2), data.size()},
      {"header changed", flipped(1), data.size()},
      {"check cut", cut(2), data.size()},
      {"no check", cut(4), data.size()},
      {"cut in the data", cut(packed.size() / 2), data.size()},
      {"bytes after the check", longer, data.size()},
      {"no header", raw, data.size()},
      {"small window", Deflate(data, 9), data.size()},
      {"nothing", {}, data.size()},
  };
  for (const auto& c : kCases) {
    // The spare byte keeps data() from being null when the room is 0, since pop_back frees no
    // memory. zlib answers a null output pointer with a stream error, which would hide the result
    // for a full room.
    std::vector<uint8_t> ours(c.room + 1, 0xEE), theirs(c.room + 1, 0xEE);
    const TInflateResult got = InflateIntoRoom(c.in.data(), int32_t(c.in.size()), ours.data(), c.room);
    ours.pop_back();
    theirs.pop_back();
    const TInflateResult want = ZlibIntoRoom(c.in, theirs);
    EXPECT_EQ(got.code, want.code) << c.name;
    EXPECT_EQ(got.produced, want.produced) << c.name;
    // After a failure the bytes are not compared, just the code and count. The resize cuts off the
    // filler left when there is room to spare.
    if (want.code == Z_STREAM_END) {
      ours.resize(got.produced);
      EXPECT_EQ(ours, data) << c.name;
    }
  }
  const auto small = CompressBuffer(Random(300, 22));
  for (size_t i = 0; i < small.size(); ++i) {
    auto b = small;
    b[i] ^= 0x5A;
    std::vector<uint8_t> ours(300), theirs(300);
    const TInflateResult got = InflateIntoRoom(b.data(), int32_t(b.size()), ours.data(), ours.size());
    const TInflateResult want = ZlibIntoRoom(b, theirs);
    EXPECT_EQ(got.code, want.code) << i;
    EXPECT_EQ(got.produced, want.produced) << i;
  }
}

}  // namespace
}  // namespace tuvo
