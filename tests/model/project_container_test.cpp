/*
 * Pins the frame that holds each project section: a two-byte tag, a four-byte length and the body,
 * little-endian. TSectionWriter fills in the length once the body is known, and ReadSectionHeader
 * checks it against the stream. A bad header raises an error, while bad compressed data just
 * inflates to nothing.
 */
#include "model/project_container.h"

#include <gtest/gtest.h>

#include "util/stream_io.h"

namespace tuvo {
namespace {

TEST(ProjectContainerTest, SectionLengthIsWrittenOverThePlaceholder) {
  TMemoryStream s;
  TSectionWriter w(s);
  w.Begin(psOptions);
  WriteInteger(2, s);
  WriteByte(0, s);
  WriteByte(1, s);
  w.End();
  // The body is one integer and two bytes, so the length is 6. With the 6-byte header it runs from
  // 6 to 12.
  const std::vector<uint8_t> expected = {131, 0, 6, 0, 0, 0, 2, 0, 0, 0, 0, 1};
  EXPECT_EQ(s.Bytes(), expected);
  s.SetPosition(0);
  const TSectionHeader h = ReadSectionHeader(s);
  EXPECT_EQ(h.Tag, psOptions);
  EXPECT_EQ(h.Length, 6);
  EXPECT_EQ(h.BodyStart, 6);
  EXPECT_EQ(h.BodyEnd(), 12);
}

TEST(ProjectContainerTest, LengthsPastTheEndOrNegativeAreRefused) {
  // Six body bytes follow, so 7 is one too many. INT32_MAX would overflow if added to the start in
  // 32 bits.
  for (int32_t length : {7, -1, INT32_MAX, INT32_MIN}) {
    TMemoryStream s;
    WriteWord(700, s);
    WriteInteger(length, s);
    for (int i = 0; i < 6; ++i) WriteByte(0, s);
    s.SetPosition(0);
    EXPECT_THROW(ReadSectionHeader(s), EReadError) << length;
  }
  TMemoryStream cut;
  WriteWord(140, cut);
  cut.SetPosition(0);
  EXPECT_THROW(ReadSectionHeader(cut), EReadError);
}

TEST(ProjectContainerTest, InflateNeverRaises) {
  const std::vector<uint8_t> content = {'K', 'P', 'F', '2', 0, 255, 0, 0, 0, 0, 0};
  const auto packed = DeflateProject(content);
  EXPECT_EQ(InflateProject(packed.data(), static_cast<int64_t>(packed.size())), content);
  EXPECT_TRUE(InflateProject(content.data(), static_cast<int64_t>(content.size())).empty());
  EXPECT_TRUE(InflateProject(nullptr, 0).empty());
  // One missing byte gives an empty result, not the part that could be unpacked.
  EXPECT_TRUE(InflateProject(packed.data(), static_cast<int64_t>(packed.size()) - 1).empty());
}

TEST(ProjectContainerTest, KnownTagsHaveNames) {
  EXPECT_EQ(SectionName(140), "psScripts");
  EXPECT_EQ(SectionName(655), "psCursors");
  EXPECT_EQ(SectionName(700), "");
}

}  // namespace
}  // namespace tuvo
