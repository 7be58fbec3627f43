/*
 * Checks a resizable memory block and the inflating of zlib data into one, from a buffer and from
 * a stream. Each inflate call gets the packed size and a limit for the inflated size, and returns
 * either a complete block or null. The tests pack known bytes, inflate them and compare, then
 * repeat the call with cut, foreign or oversized input and expect null.
 */
#include "player/memory_file.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <numeric>
#include <random>
#include <vector>

#include "util/compression.h"
#include "util/stream.h"

namespace tuvo {
namespace {

TEST(MemoryFileTest, AnonymousBlockIsWritableAndKeepsContentWhenResized) {
  TRVMemoryFile block("", 10);
  ASSERT_NE(block.Memory(), nullptr);
  EXPECT_EQ(block.Size(), 10);
  for (int i = 0; i < 10; ++i) block.Memory()[i] = static_cast<uint8_t>(i + 1);
  // Memory() is asked again after every Resize and no pointer is kept, since growing from 10 bytes
  // to 3 MB may move the block.
  block.Resize(3 * 1024 * 1024);
  EXPECT_EQ(block.Size(), 3 * 1024 * 1024);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(block.Memory()[i], i + 1);
  block.Memory()[3 * 1024 * 1024 - 1] = 7;
  block.Resize(4);
  EXPECT_EQ(block.Memory()[3], 4);
}

TEST(MemoryFileTest, ZeroSizeBlockIsValid) {
  TRVMemoryFile block("", 0);
  // An empty block still has an address, so a null pointer cannot be used to recognise size zero.
  EXPECT_NE(block.Memory(), nullptr);
  EXPECT_EQ(block.Size(), 0);
}

TEST(MemoryFileTest, ImpossibleSizeRaisesUnableToMap) {
  try {
    TRVMemoryFile block("", -1);
    FAIL();
  } catch (const EMemoryFileError& e) {
    EXPECT_STREQ(e.what(), "Unable to map file.");
  }
}

TEST(MemoryFileTest, InflatesStraightIntoTheBlock) {
  std::vector<uint8_t> plain(300000);
  // The values wrap after 255, so the 300000 bytes repeat a pattern of 256 and a shifted or
  // missing piece shows in the comparison.
  std::iota(plain.begin(), plain.end(), 0);
  const std::vector<uint8_t> packed = CompressBuffer(plain);
  auto block = InflateToMemoryFile(packed.data(), static_cast<int64_t>(packed.size()), kMaxInflatedSize);
  ASSERT_NE(block, nullptr);
  ASSERT_EQ(block->Size(), static_cast<int64_t>(plain.size()));
  EXPECT_TRUE(std::equal(plain.begin(), plain.end(), block->Memory()));
}

TEST(MemoryFileTest, BadStreamsGiveNothing) {
  std::vector<uint8_t> plain(5000, 'x');
  const std::vector<uint8_t> packed = CompressBuffer(plain);
  // Each possible cut is tried, from no bytes at all to a stream that lacks only its last byte.
  for (size_t cut = 0; cut < packed.size(); ++cut)
    EXPECT_EQ(InflateToMemoryFile(packed.data(), static_cast<int64_t>(cut), kMaxInflatedSize), nullptr) << cut;
  std::vector<uint8_t> junk = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(InflateToMemoryFile(junk.data(), 6, kMaxInflatedSize), nullptr);
  // A stream that inflates past the limit is refused, not followed.
  EXPECT_EQ(InflateToMemoryFile(packed.data(), static_cast<int64_t>(packed.size()), 4000), nullptr);
}


// A stream that gives at most a few bytes per read, as a pipe or a slow disk may.
class TrickleStream : public TMemoryStream {
 public:
  TrickleStream(std::vector<uint8_t> bytes, int64_t most) : TMemoryStream(std::move(bytes)), most_(most) {}
  // A read may return less than was asked for without the stream being at its end, so a reader has
  // to go on until it has the stated size.
  int64_t Read(void* buffer, int64_t count) override { return TMemoryStream::Read(buffer, std::min(count, most_)); }

 private:
  int64_t most_;
};

TEST(MemoryFileTest, AStreamIsInflatedAPieceAtATimeToTheSameBytes) {
  // Noise does not pack: the packed stream spans several pieces of the reader.
  std::vector<uint8_t> plain(3 * 1024 * 1024);
  // The fixed seed gives the same noise, and so the same packed size, on every run.
  std::mt19937 random(7);
  for (auto& b : plain) b = static_cast<uint8_t>(random());
  const std::vector<uint8_t> packed = CompressBuffer(plain);
  ASSERT_GT(packed.size(), size_t(2 * 1024 * 1024));
  // The limits are far below, around and far above the size of a piece: at 1000 bytes a read, over
  // 2 MB takes more than two thousand reads, while the last limit never shortens one.
  for (int64_t most : {int64_t(1000), int64_t(1) << 20, int64_t(1) << 30}) {
    TrickleStream stream(packed, most);
    auto block = InflateToMemoryFile(stream, static_cast<int64_t>(packed.size()), kMaxInflatedSize);
    ASSERT_NE(block, nullptr) << most;
    ASSERT_EQ(block->Size(), static_cast<int64_t>(plain.size())) << most;
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), block->Memory())) << most;
  }
}

TEST(MemoryFileTest, AStreamThatEndsEarlyGivesNothing) {
  std::vector<uint8_t> plain(200000);
  std::iota(plain.begin(), plain.end(), 0);
  const std::vector<uint8_t> packed = CompressBuffer(plain);
  for (size_t cut : {size_t(0), size_t(1), packed.size() / 2, packed.size() - 1}) {
    // The stream holds fewer bytes than it was said to hold, or the size is cut.
    TrickleStream shorter(std::vector<uint8_t>(packed.begin(), packed.begin() + std::ptrdiff_t(cut)), 4096);
    // The stated size promises more than the stream can give, so the reader meets the end of the
    // stream and must give up, not wait or loop.
    EXPECT_EQ(InflateToMemoryFile(shorter, static_cast<int64_t>(packed.size()), kMaxInflatedSize), nullptr) << cut;
    TrickleStream whole(packed, 4096);
    // Here all bytes are there but the stated size is too small. Reading on past it would wrongly
    // succeed.
    EXPECT_EQ(InflateToMemoryFile(whole, static_cast<int64_t>(cut), kMaxInflatedSize), nullptr) << cut;
  }
  TrickleStream big(packed, 4096);
  // The stream is whole and only the limit fails: 200000 bytes would come out where 1000 are
  // allowed.
  EXPECT_EQ(InflateToMemoryFile(big, static_cast<int64_t>(packed.size()), 1000), nullptr);
}

}  // namespace
}  // namespace tuvo
