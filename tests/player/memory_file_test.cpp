#include "player/memory_file.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <numeric>
#include <vector>

#include "util/compression.h"

namespace tuvo {
namespace {

TEST(MemoryFileTest, AnonymousBlockIsWritableAndKeepsContentWhenResized) {
  TRVMemoryFile block("", 10);
  ASSERT_NE(block.Memory(), nullptr);
  EXPECT_EQ(block.Size(), 10);
  for (int i = 0; i < 10; ++i) block.Memory()[i] = static_cast<uint8_t>(i + 1);
  block.Resize(3 * 1024 * 1024);
  EXPECT_EQ(block.Size(), 3 * 1024 * 1024);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(block.Memory()[i], i + 1);
  block.Memory()[3 * 1024 * 1024 - 1] = 7;
  block.Resize(4);
  EXPECT_EQ(block.Memory()[3], 4);
}

TEST(MemoryFileTest, ZeroSizeBlockIsValid) {
  TRVMemoryFile block("", 0);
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
  for (size_t cut = 0; cut < packed.size(); ++cut)
    EXPECT_EQ(InflateToMemoryFile(packed.data(), static_cast<int64_t>(cut), kMaxInflatedSize), nullptr) << cut;
  std::vector<uint8_t> junk = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(InflateToMemoryFile(junk.data(), 6, kMaxInflatedSize), nullptr);
  // A stream that inflates past the limit is refused, not followed.
  EXPECT_EQ(InflateToMemoryFile(packed.data(), static_cast<int64_t>(packed.size()), 4000), nullptr);
}

}  // namespace
}  // namespace tuvo
