#include "util/compression.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

namespace tuvo {
namespace {

std::vector<uint8_t> Random(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

TEST(Compression, RoundTrips) {
  const std::vector<std::vector<uint8_t>> inputs = {
      {}, {42}, Random(10000, 1), std::vector<uint8_t>(3 << 20, 'a'), Random(1 << 20, 2)};
  for (const auto& in : inputs) {
    for (auto level : {clNone, clFastest, clDefault, clMax}) {
      const auto packed = CompressBuffer(in, level);
      ASSERT_GE(packed.size(), 6u);
      EXPECT_EQ(packed[0], 0x78);  // a zlib header
      EXPECT_EQ(DecompressBuffer(packed), in) << in.size() << " level " << int(level);
    }
  }
}

TEST(Compression, MatchesZlibDefaultLevel) {
  const auto in = Random(5000, 3);
  auto packed = CompressBuffer(in);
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
  bad.back() ^= 0xFF;
  try {
    DecompressBuffer(bad);
    FAIL();
  } catch (const EZDecompressionError& e) {
    EXPECT_STREQ(e.what(), "data error");
  }
  EXPECT_THROW(DecompressBuffer(std::vector<uint8_t>{1, 2, 3}), EZDecompressionError);
  EXPECT_THROW(DecompressBuffer(std::vector<uint8_t>{}), EZDecompressionError);
}

TEST(Compression, StreamThatNeedsADictionaryIsRefused) {
  const std::string text = "a text packed against a preset dictionary";
  const std::string dict = "preset dictionary";
  z_stream z{};
  ASSERT_EQ(deflateInit(&z, Z_DEFAULT_COMPRESSION), Z_OK);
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
    EXPECT_STREQ(e.what(), "need dictionary");
  }
  EXPECT_TRUE(out.empty());
}

TEST(Compression, CheckRaisesOnlyForNegativeCodes) {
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
  EXPECT_THROW(DecompressBuffer(packed.data(), static_cast<int32_t>(packed.size()), out, 0, 1 << 19),
               EZDecompressionError);
  EXPECT_TRUE(out.empty());
}

TEST(Compression, ABufferUsedAgainGivesExactlyTheNewBytes) {
  const auto data = Random(5000, 9);
  const auto packed = CompressBuffer(data);
  // Larger than needed and full of old bytes, smaller than needed, and empty.
  for (size_t before : {size_t(70000), size_t(100), size_t(0)}) {
    std::vector<uint8_t> out(before, 0xEE);
    DecompressBuffer(packed.data(), static_cast<int32_t>(packed.size()), out);
    EXPECT_EQ(out, data) << before;
  }
  // A large old buffer does not let a stream inflate past the bound.
  const std::vector<uint8_t> zeros(1 << 20, 0);
  const auto big = CompressBuffer(zeros);
  std::vector<uint8_t> out(size_t(2) << 20, 0xEE);
  EXPECT_THROW(DecompressBuffer(big.data(), static_cast<int32_t>(big.size()), out, 0, 1 << 19), EZDecompressionError);
  EXPECT_TRUE(out.empty());
}

TEST(Compression, FlippedBytesNeverCrash) {
  const auto packed = CompressBuffer(Random(300, 5));
  for (size_t i = 0; i < packed.size(); ++i) {
    auto b = packed;
    b[i] ^= 0x5A;
    try {
      DecompressBuffer(b);
    } catch (const EZDecompressionError&) {
    }
  }
}

}  // namespace
}  // namespace tuvo
