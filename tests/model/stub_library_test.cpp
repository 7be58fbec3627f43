/*
 * Checks how a player stub is chosen from an XML index, copied out of the stub library and given a
 * project's icon. ChooseStub turns the index and the project's feature byte into a start and a
 * size, and ExtractStub appends that byte range of the library file to a stream. PatchIcon then
 * overwrites the icon image that follows a marker in such a stream. Damaged input is expected to
 * give size 0 or false and to leave the stream unchanged.
 */
#include "model/stub_library.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "model/target_settings.h"
#include "util/rv_bitmap.h"
#include "util/stream_io.h"

namespace tuvo {
namespace {

namespace fs = std::filesystem;

// The numbers are kept as text so that a case can put malformed values such as "ten" or "0x10"
// into the index.
struct Unit {
  const char* flag;
  const char* size;
  const char* start;  // nullptr: no element
};

// Joins the parts without escaping, so the arguments must already be valid XML text. A null flag
// or start leaves that element out, whereas size is required.
std::string Index(const std::string& flagstr, const std::vector<Unit>& units) {
  std::string x = "<?xml version=\"1.0\"?><root><flagstr>" + flagstr + "</flagstr>";
  for (const Unit& u : units) {
    x += "<unit>";
    if (u.flag) x += std::string("<flag>") + u.flag + "</flag>";
    x += std::string("<size>") + u.size + "</size>";
    if (u.start) x += std::string("<startingposition>") + u.start + "</startingposition>";
    x += "</unit>";
  }
  return x + "</root>";
}

// Feature bytes: a set bit means the project does not need the feature.
constexpr uint8_t kNeedsMp3Only = 127 & ~8;  // uses MP3, no GIF
constexpr uint8_t kNeedsNothing = 127;
constexpr uint8_t kNeedsEverything = 0;

TEST(StubChoiceTest, PicksTheSmallestStubThatHasEveryNeededFeature) {
  struct Case {
    const char* name;
    std::string index;
    uint8_t features;
    // A size of 0 means that no stub was chosen; the start is then not compared.
    int64_t size, start;
  } cases[] = {
      // flagstr gif,mp3 and a project with MP3 but no GIF: Allowed is 1.
      {"flag 1 fits", Index("gif,mp3", {{"1", "50", "100"}, {"0", "90", "0"}}), kNeedsMp3Only, 50, 100},
      {"flag 2 does not", Index("gif,mp3", {{"2", "10", "5"}, {"0", "90", "0"}}), kNeedsMp3Only, 90, 0},
      {"flag 3 does not", Index("gif,mp3", {{"3", "10", "5"}, {"0", "90", "7"}}), kNeedsMp3Only, 90, 7},
      {"flag 0 always fits", Index("gif,mp3", {{"0", "90", "3"}}), kNeedsEverything, 90, 3},
      {"equal sizes: first wins", Index("gif,mp3", {{"1", "40", "1"}, {"0", "40", "2"}}), kNeedsNothing, 40, 1},
      {"later smaller replaces", Index("gif,mp3", {{"0", "90", "1"}, {"3", "40", "2"}}), kNeedsNothing, 40, 2},
      {"no fitting unit", Index("gif,mp3", {{"1", "40", "1"}, {"2", "40", "2"}}), kNeedsEverything, 0, 0},
      {"no units", Index("gif,mp3", {}), kNeedsNothing, 0, 0},
      {"word not in flagstr adds nothing", Index("gif", {{"2", "10", "1"}, {"0", "90", "0"}}), kNeedsNothing, 90, 0},
      {"flagstr order gives the bits", Index("cry,gif", {{"2", "10", "4"}, {"0", "90", "0"}}), 127 & ~64, 10, 4},
      {"missing start keeps the previous", Index("gif", {{"0", "90", "8"}, {"1", "40", nullptr}}), kNeedsNothing, 40,
       8},
      {"unit without flag skipped", Index("gif", {{nullptr, "5", "1"}, {"0", "90", "0"}}), kNeedsNothing, 90, 0},
      // The best size starts above any real size: 16 MiB and more still builds.
      {"stub of 16 MiB", Index("gif", {{"0", "16777215", "0"}}), kNeedsNothing, 16777215, 0},
      {"stub of 3 GiB", Index("gif", {{"0", "3221225472", "0"}}), kNeedsNothing, 3221225472LL, 0},
      {"flag not a number", Index("gif", {{"x", "10", "0"}}), kNeedsNothing, 0, 0},
      {"size not a number", Index("gif", {{"0", "ten", "0"}}), kNeedsNothing, 0, 0},
      {"start not a number", Index("gif", {{"0", "10", "0x10"}}), kNeedsNothing, 0, 0},
      {"negative start", Index("gif", {{"0", "10", "-1"}}), kNeedsNothing, 0, 0},
      {"not xml", "<root><unit>", kNeedsNothing, 0, 0},
      {"empty", "", kNeedsNothing, 0, 0},
  };
  // A word's place in flagstr gives its bit in the unit flags, while its bit in the feature byte
  // is fixed. With "gif,mp3", gif is 1 and mp3 is 2; a project that needs only MP3 may do without
  // gif, so flag 1 fits but 2 and 3 do not. With "cry,gif" the places are swapped, and flag 2
  // leaves out gif.
  for (const auto& c : cases) {
    const TStubChoice got = ChooseStub(c.index, c.features);
    EXPECT_EQ(got.Size, c.size) << c.name;
    if (c.size) {
      EXPECT_EQ(got.Start, c.start) << c.name;
    }
  }
}

TEST(StubChoiceTest, TruncatedOrFlippedIndexesNeverCrash) {
  const std::string index = Index("gif,xml,ocx,mp3,mod,net,cry",
                                  {{"127", "5000", "0"}, {"96", "6000", "5000"}, {"0", "7000", "11000"}});
  // Runs up to and including the full length, so the last round parses the complete index.
  for (size_t n = 0; n <= index.size(); ++n) {
    const TStubChoice c = ChooseStub(index.substr(0, n), 127);
    EXPECT_TRUE(c.Size == 0 || c.Start >= 0);
  }
  for (size_t i = 0; i < index.size(); ++i) {
    std::string flipped = index;
    // Inverting all eight bits turns each ASCII character into a byte above 127, for example '<'
    // (0x3C) into 0xC3, which damages tags, numbers and words in turn.
    flipped[i] = static_cast<char>(flipped[i] ^ 0xFF);
    const TStubChoice c = ChooseStub(flipped, 0);
    EXPECT_TRUE(c.Size >= 0 && c.Start >= 0);
  }
}

class StubLibraryTest : public testing::Test {
 protected:
  // The process id keeps test processes that run at the same time out of each other's folder.
  // Clearing the folder first also lets a test call SetUp again to start afresh. The library is 12
  // bytes long: A at 0 to 3, B at 4 to 9, C at 10 and 11.
  void SetUp() override {
    dir_ = fs::path(testing::TempDir()) / ("tuvo_stubs_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    settings_ = std::make_unique<TKPFPlugins>(dir_.string());
    std::ofstream(dir_ / "tuvos.dll", std::ios::binary) << "AAAABBBBBBCC";
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Opening the file truncates it, so each call replaces the previous index. The tests call this
  // after settings_ is made, so ExtractStub has to work with the index as it is on disk at that
  // moment.
  void WriteIndex(const std::string& xml) { std::ofstream(dir_ / "dataxml.xml") << xml; }

  fs::path dir_;
  std::unique_ptr<TKPFPlugins> settings_;
};

TEST_F(StubLibraryTest, ExtractStubAppendsTheChosenBytes) {
  WriteIndex(Index("gif", {{"1", "4", "0"}, {"0", "6", "4"}}));
  TMemoryStream out;
  out.WriteBuffer("xy", 2);
  // Feature byte 0 needs everything, so only the unit with flag 0 fits: 6 bytes from offset 4, put
  // after the "xy" already in the stream. With 127 below, the smaller unit of 4 bytes at offset 0
  // fits as well and wins.
  EXPECT_EQ(settings_->ExtractStub(out, 0), 6);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.Memory()), 8), "xyBBBBBB");
  TMemoryStream small;
  EXPECT_EQ(settings_->ExtractStub(small, 127), 4);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(small.Memory()), 4), "AAAA");
}

TEST_F(StubLibraryTest, BrokenLibraryOrIndexGivesNothing) {
  struct Case {
    const char* name;
    std::string index;
    bool removeLibrary;
  } cases[] = {
      {"range past the end", Index("gif", {{"0", "13", "0"}}), false},
      {"start past the end", Index("gif", {{"0", "2", "11"}}), false},
      {"huge start", Index("gif", {{"0", "2", "9223372036854775800"}}), false},
      {"no library", Index("gif", {{"0", "4", "0"}}), true},
      {"damaged index", "<root><flagstr>gif</flagstr><unit><flag>0", false},
  };
  // The library has 12 bytes, so 0 + 13 and 11 + 2 both run past its end.
  for (const auto& c : cases) {
    // Restores the library file that an earlier case may have removed.
    SetUp();
    WriteIndex(c.index);
    if (c.removeLibrary) fs::remove(dir_ / "tuvos.dll");
    TMemoryStream out;
    out.WriteBuffer("xy", 2);
    EXPECT_EQ(settings_->ExtractStub(out, 0), 0) << c.name;
    EXPECT_EQ(out.Size(), 2) << c.name;
  }
  // The last case left the library in place, so here only the index is absent.
  fs::remove(dir_ / "dataxml.xml");
  TMemoryStream out;
  EXPECT_EQ(settings_->ExtractStub(out, 0), 0);
}

// --- icon patch

std::vector<uint8_t> Marker() {
  const auto m = IconMarker();
  return {m.begin(), m.end()};
}

// Red holds x, green y and blue x ^ y, so no two pixels are equal and a swapped row, column or
// channel shows up. Pixel (3, 5) is 0xFF030506.
TIconPicture Pattern() {
  TIconPicture icon;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) icon.At(x, y) = 0xFF000000u | static_cast<uint32_t>(x << 16 | y << 8 | (x ^ y));
  return icon;
}

// The bytes of an icon image, built by hand from the layout: colour rows from the
// bottom (blue, green, red), then mask rows from the bottom, leftmost pixel high.
std::vector<uint8_t> ExpectedImage(const TIconPicture& icon) {
  std::vector<uint8_t> out;
  for (int y = 31; y >= 0; --y)
    for (int x = 0; x < 32; ++x) {
      // The whole 32-bit value is compared, alpha included, so a pixel that matches the key only
      // in its colour stays visible.
      const bool key = icon.Transparent && icon.At(x, y) == icon.TransparentColor;
      const uint32_t p = key ? 0 : icon.At(x, y);
      out.push_back(p & 0xFF);
      out.push_back((p >> 8) & 0xFF);
      out.push_back((p >> 16) & 0xFF);
    }
  for (int y = 31; y >= 0; --y)
    for (int b = 0; b < 4; ++b) {
      // Each mask row takes 4 bytes, one bit per pixel. Pixel 3 sets 0x80 >> 3 = 0x10 in the first
      // byte. Colours and mask together are 32 * 32 * 3 + 32 * 4 = 3200 bytes.
      uint8_t bits = 0;
      for (int k = 0; k < 8; ++k) {
        const uint32_t p = icon.At(b * 8 + k, y);
        if (icon.Transparent && p == icon.TransparentColor) bits |= 0x80 >> k;
      }
      out.push_back(bits);
    }
  return out;
}

TEST(PatchIconTest, WritesImageAndMaskAfterTheLastMarker) {
  // Two markers are placed, both with enough bytes behind them for an icon, so the second can only
  // be chosen for being the last. The filler 0xEE makes stray writes visible.
  std::vector<uint8_t> image(200, 0xEE);
  auto m = Marker();
  image.insert(image.end(), m.begin(), m.end());
  image.resize(image.size() + 300, 0xEE);
  const size_t second = image.size();
  image.insert(image.end(), m.begin(), m.end());
  image.resize(second + kIconResourceSize + 50, 0xEE);
  TMemoryStream s(image);

  TIconPicture icon = Pattern();
  icon.Transparent = true;
  icon.TransparentColor = icon.At(3, 5);
  icon.At(4, 5) = icon.At(3, 5) & 0x12FFFFFFu;  // the key's colour with another alpha is no key
  ASSERT_TRUE(TKPFPlugins::PatchIcon(s, icon));

  const auto expected = ExpectedImage(icon);
  const std::vector<uint8_t>& got = s.Bytes();
  // The image starts 62 bytes after the start of the marker, not directly behind it.
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), got.begin() + static_cast<long>(second + 62)));
  // Nothing else changed: first marker's area, the 46 bytes between, the tail.
  for (size_t i = 0; i < got.size(); ++i) {
    // Skips just the patched image; every other byte must equal the input.
    if (i >= second + 62 && i < second + kIconResourceSize) continue;
    ASSERT_EQ(got[i], image[i]) << i;
  }
  // The key pixel is written black with its mask bit set: row 5 is the 27th stored.
  const size_t maskRow = second + 62 + kIconColourSize + (31 - 5) * 4;
  EXPECT_EQ(got[maskRow], 0x80 >> 3);
  const auto back = DecodeIconImage(got.data() + second + 62);
  EXPECT_EQ(back[5 * 32 + 3], 0u);
  // Pixel (4, 5) was 0x12030506. The file stores no alpha, so it reads back as 0xFF030506, which
  // is the key colour itself, yet not masked.
  EXPECT_EQ(back[5 * 32 + 4], icon.At(3, 5));  // stored opaque
  EXPECT_EQ(back[7 * 32 + 9], icon.At(9, 7));
}

TEST(PatchIconTest, SmallTransparentPictureLeavesBlackOpaquePixels) {
  // A 16 x 16 picture copied into 32 x 32: beyond its edges the pixels are 0.
  TIconPicture icon;
  icon.Transparent = true;
  icon.TransparentColor = 0xFFFF00FF;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) icon.At(x, y) = (x + y) % 2 ? 0xFFFF00FF : 0xFF123456;
  std::vector<uint8_t> image = Marker();
  // The smallest image that still has room: the icon ends exactly at the last byte.
  image.resize(kIconResourceSize, 0xEE);
  TMemoryStream s(image);
  ASSERT_TRUE(TKPFPlugins::PatchIcon(s, icon));
  const auto px = DecodeIconImage(s.Memory() + 62);
  EXPECT_EQ(px[20 * 32 + 20], 0xFF000000u);  // black and opaque
  EXPECT_EQ(px[0], 0xFF123456u);
  EXPECT_EQ(px[1], 0u);  // key colour: see-through
}

TEST(PatchIconTest, WithABlackKeyThePaddingOfASmallPictureStaysOpaque) {
  // A 16 x 16 picture keyed on black: its black pixels are see-through, the zero
  // padding beyond its edges (no pixel of the picture) is black and opaque.
  TRVBitmap small;
  small.Width = 16;
  small.Height = 16;
  std::vector<uint32_t> px(256, 0xFF123456);
  // Sets the second pixel of the top row to the key colour. Padding pixels are 0x00000000 and
  // differ from this key only in alpha, so a comparison of colour alone would mask them as well.
  px[1] = 0xFF000000;
  small.SetPixels(px);
  small.Transparent = true;
  small.TransparentColor = 0xFF000000;
  std::vector<uint8_t> image = Marker();
  image.resize(kIconResourceSize, 0xEE);
  TMemoryStream s(image);
  ASSERT_TRUE(TKPFPlugins::PatchIcon(s, small));
  // The mask follows the colour rows, and its rows also run from the bottom up: index 0 is picture
  // row 31 and index 31 is row 0.
  const uint8_t* mask = s.Memory() + 62 + kIconColourSize;
  // Top row (stored last): only pixel 1 is masked.
  EXPECT_EQ(mask[31 * 4 + 0], 0x40);
  for (int b = 1; b < 4; ++b) EXPECT_EQ(mask[31 * 4 + b], 0) << b;
  // A padding row: nothing masked.
  for (int b = 0; b < 4; ++b) EXPECT_EQ(mask[0 * 4 + b], 0) << b;
  const auto got = DecodeIconImage(s.Memory() + 62);
  EXPECT_EQ(got[1], 0u);
  EXPECT_EQ(got[20 * 32 + 20], 0xFF000000u);
  // Column 16 is the first pixel to the right of the picture, which catches a copy that runs on
  // into the next row.
  EXPECT_EQ(got[5 * 32 + 16], 0xFF000000u);
}

TEST(PatchIconTest, PictureOfTheBuildDialogGivesItsTopLeftCorner) {
  // A transparent picture of 16 x 16: the rest of the icon is black and opaque.
  TRVBitmap small;
  small.Width = 16;
  small.Height = 16;
  std::vector<uint32_t> px(256, 0xFF123456);
  px[1] = 0xFFFF00FF;
  small.SetPixels(px);
  small.Transparent = true;
  small.TransparentColor = 0xFFFF00FF;
  std::vector<uint8_t> image = Marker();
  image.resize(kIconResourceSize, 0xEE);
  TMemoryStream s(image);
  ASSERT_TRUE(TKPFPlugins::PatchIcon(s, small));
  auto got = DecodeIconImage(s.Memory() + 62);
  EXPECT_EQ(got[0], 0xFF123456u);
  EXPECT_EQ(got[1], 0u);
  EXPECT_EQ(got[31 * 32 + 31], 0xFF000000u);
  EXPECT_EQ(got[15 * 32 + 16], 0xFF000000u);

  // A larger one is cut to its top-left 32 x 32.
  TRVBitmap big;
  big.Width = 40;
  big.Height = 40;
  std::vector<uint32_t> bpx(1600);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) bpx[static_cast<size_t>(y * 40 + x)] = 0xFF000000u | static_cast<uint32_t>(x << 8 | y);
  big.SetPixels(bpx);
  TMemoryStream s2(image);
  ASSERT_TRUE(TKPFPlugins::PatchIcon(s2, big));
  got = DecodeIconImage(s2.Memory() + 62);
  // Pixel (30, 31) has green 30 and blue 31. It is entry 31 * 40 + 30 = 1270 of the source;
  // stepping by the icon's width of 32 would read entry 1022 instead, which is pixel (22, 25).
  EXPECT_EQ(got[31 * 32 + 30], 0xFF000000u | (30 << 8 | 31));
}

TEST(PatchIconTest, NoMarkerOrNoRoomChangesNothing) {
  struct Case {
    const char* name;
    std::vector<uint8_t> image;
    int64_t searchLength;
  } cases[] = {
      {"no marker", std::vector<uint8_t>(5000, 0x4D), -1},
      {"image ends inside the icon", [] {
         auto v = std::vector<uint8_t>(100, 1);
         auto m = Marker();
         v.insert(v.end(), m.begin(), m.end());
         // The icon needs 100 + 62 + 3200 = 3362 bytes and the image has 3361. Room must be
         // checked before the first byte is written, since a refused patch may not change
         // anything.
         v.resize(100 + 62 + 3199, 1);  // one byte short
         return v;
       }(),
       -1},
      {"marker only in the searched part's tail", [] {
         auto v = std::vector<uint8_t>(4000, 1);
         auto m = Marker();
         // The marker starts at 3974 and ends right at the search limit of 3990. The icon would
         // end at 3974 + 62 + 3200 = 7236, beyond both the limit and the 4000 bytes of the image.
         std::copy(m.begin(), m.end(), v.begin() + 3990 - 16);
         return v;
       }(),
       3990},
      {"empty", {}, -1},
  };
  for (const auto& c : cases) {
    TMemoryStream s(c.image);
    EXPECT_FALSE(TKPFPlugins::PatchIcon(s, Pattern(), c.searchLength)) << c.name;
    EXPECT_EQ(s.Bytes(), c.image) << c.name;
  }
}

TEST(PatchIconTest, OnlyTheStubIsSearched) {
  // The joined program's payload holds the UTF-16 name too (an embedded file): the
  // stub's icon is patched, the payload stays as it was.
  std::vector<uint8_t> stub(64, 0);
  auto m = Marker();
  stub.insert(stub.end(), m.begin(), m.end());
  stub.resize(stub.size() + kIconResourceSize, 0);
  std::vector<uint8_t> joined = stub;
  const size_t payloadAt = joined.size();
  // This marker is the last one in the joined stream and has room for a full icon. Without the
  // search length, the rule of the last marker would pick it and overwrite the payload.
  joined.insert(joined.end(), m.begin(), m.end());
  joined.resize(joined.size() + kIconResourceSize, 0x55);
  TMemoryStream s(joined);
  ASSERT_TRUE(TKPFPlugins::PatchIcon(s, Pattern(), static_cast<int64_t>(stub.size())));
  EXPECT_TRUE(std::equal(joined.begin() + static_cast<long>(payloadAt), joined.end(),
                         s.Bytes().begin() + static_cast<long>(payloadAt)));
  EXPECT_EQ(DecodeIconImage(s.Memory() + 64 + 62)[0], Pattern().At(0, 0));
}

}  // namespace
}  // namespace tuvo
