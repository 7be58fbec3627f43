// The AVI reader of picture import: frames, delays, RLE8, and damaged files.
#include "util/avi_reader.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "avi_fixtures.h"
#include "project_fixtures.h"

namespace tuvo {
namespace {

using fixtures::Bytes;
using fixtures::MakeAvi;
using fixtures::Rgb24Frame;

// Gives each test a temporary folder of its own, which QTemporaryDir deletes along with the
// fixture, so files of the same name in different tests never meet. SetUp stops the test if the
// folder could not be made.
class AviFiles : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }
  std::string Path(const std::string& name) { return dir.filePath(QString::fromStdString(name)).toStdString(); }
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the path goes to the reader. Opening it truncates, which lets the loops below write the same
    // name again with other bytes.
    std::ofstream(Path(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    return Path(name);
  }
  QTemporaryDir dir;
};

TEST_F(AviFiles, AnUncompressedAviGivesEveryFrameWithTheStreamsDelay) {
  // Three pixels of 24 bits take 9 bytes and a DIB row is padded to 12, so the top row, stored
  // second, comes out right only if the reader skips the padding.
  const auto avi = MakeAvi(3, 2, 1, 15,
                           {Rgb24Frame(3, 2, 0x102030, 0xFF0000), Rgb24Frame(3, 2, 0x405060, 0x00FF00), {}});
  TImportFrames frames;
  ImportAviFrames(Write("v.avi", avi), frames);
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0]->Delay, 7) << "1 x 100 / 15 rounded";
  EXPECT_EQ(frames[0]->Picture.size(), QSize(3, 2));
  EXPECT_EQ(frames[0]->Picture.pixel(0, 0), 0xFFFF0000u) << "rows are stored bottom-up";
  EXPECT_EQ(frames[0]->Picture.pixel(2, 1), 0xFF102030u);
  EXPECT_EQ(frames[1]->Picture.pixel(0, 0), 0xFF00FF00u);
  EXPECT_EQ(frames[2]->Picture, frames[1]->Picture) << "an empty chunk repeats the frame";
  EXPECT_FALSE(frames[0]->Transparent);
}

TEST_F(AviFiles, AnRle8AviDrawsEachFrameOverTheLastOne) {
  const std::vector<uint32_t> palette = {0x000000, 0xFF0000, 0x0000FF};
  // Frame 0: row 0 (bottom) = 1 1 1 1, row 1 = 2 2 2 2. Frame 1: a delta to (1, 1), two of 0.
  const std::vector<uint8_t> f0 = {4, 1, 0, 0, 4, 2, 0, 1};
  // The delta moves the pen one column right and one row up, which is the top row because rows
  // count from the bottom. The run then blackens columns 1 and 2, while columns 0 and 3 must keep
  // the blue of frame 0.
  const std::vector<uint8_t> f1 = {0, 2, 1, 1, 2, 0, 0, 1};
  TImportFrames frames;
  ImportAviFrames(Write("r.avi", MakeAvi(4, 2, 100, 1000, {f0, f1}, true, palette)), frames);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0]->Delay, 10);
  EXPECT_EQ(frames[0]->Picture.pixel(0, 1), 0xFFFF0000u);
  EXPECT_EQ(frames[0]->Picture.pixel(3, 0), 0xFF0000FFu);
  EXPECT_EQ(frames[1]->Picture.pixel(0, 0), 0xFF0000FFu);
  EXPECT_EQ(frames[1]->Picture.pixel(1, 0), 0xFF000000u);
  EXPECT_EQ(frames[1]->Picture.pixel(2, 0), 0xFF000000u);
  EXPECT_EQ(frames[1]->Picture.pixel(3, 0), 0xFF0000FFu);
  EXPECT_EQ(frames[1]->Picture.pixel(0, 1), 0xFFFF0000u);
}

TEST(AviFrameDelay, ScaleAndRate) {
  // Hundredths of a second, rounded: 100 / 15 = 6.67 gives 7, and 1001 x 100 / 30000 = 3.34 gives
  // 3.
  EXPECT_EQ(AviFrameDelay(1, 15), 7);
  EXPECT_EQ(AviFrameDelay(1, 25), 4);
  EXPECT_EQ(AviFrameDelay(1001, 30000), 3);
  EXPECT_EQ(AviFrameDelay(500, 0), 5) << "no rate: scale div 100";
  EXPECT_EQ(AviFrameDelay(50, 0), 1) << "never below one tick";
}

TEST_F(AviFiles, TruncatedFlippedAndUnsupportedAvisImportNothing) {
  const auto good = MakeAvi(3, 2, 1, 10, {Rgb24Frame(3, 2, 1, 2), Rgb24Frame(3, 2, 3, 4)});
  TImportFrames ok;
  ImportAviFrames(Write("ok.avi", good), ok);
  ASSERT_EQ(ok.size(), 2u);
  // The cuts run from an empty file to one lacking its last byte. Frames that were complete before
  // the break must not be handed over either.
  for (size_t cut = 0; cut < good.size(); ++cut) {
    TImportFrames frames;
    frames.push_back(NewImportFrame());  // what was there stays, nothing is added
    const std::string path = Write("cut.avi", std::vector<uint8_t>(good.begin(), good.begin() + long(cut)));
    EXPECT_THROW(ImportAviFrames(path, frames), EAviError) << cut;
    EXPECT_EQ(frames.size(), 1u) << cut;
  }
  for (size_t i = 0; i < good.size(); ++i) {
    auto bad = good;
    bad[i] ^= 0xFF;
    TImportFrames frames;
    try {
      ImportAviFrames(Write("flip.avi", bad), frames);
      // A flipped byte can leave the file readable, for instance inside pixel data, so either
      // outcome passes. It must not yield more than the two frames written, nor leave any behind
      // when it throws.
      EXPECT_LE(frames.size(), 2u);
    } catch (const EAviError&) {
      EXPECT_TRUE(frames.empty());
    }
  }
  struct Case {
    std::vector<uint8_t> bytes;
    const char* message;
  } cases[] = {
      {{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, "Failed to open AVI file"},
      {MakeAvi(3, 2, 1, 10, {}), "Failed to decompress AVI frame"},
  };
  for (const auto& c : cases) {
    TImportFrames frames;
    try {
      ImportAviFrames(Write("case.avi", c.bytes), frames);
      ADD_FAILURE() << c.message;
    } catch (const EAviError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  // A compressed codec the reader does not decode.
  auto mjpg = good;
  for (size_t i = 0; i + 4 <= mjpg.size(); ++i)
    if (std::memcmp(&mjpg[i], "strf", 4) == 0) {
      // Skips 8 bytes of chunk id and size, then 16 into BITMAPINFOHEADER. The low byte becomes
      // 0x4D, so the value can be neither BI_RGB (0) nor BI_RLE8 (1).
      mjpg[i + 8 + 16] = 'M';  // biCompression
      break;
    }
  TImportFrames frames;
  try {
    ImportAviFrames(Write("mjpg.avi", mjpg), frames);
    ADD_FAILURE();
  } catch (const EAviError& e) {
    EXPECT_STREQ(e.what(), "Failed to start AVI decompression");
  }
  EXPECT_THROW(ImportAviFrames(Path("missing.avi"), frames), EAviError);
}

}  // namespace
}  // namespace tuvo
