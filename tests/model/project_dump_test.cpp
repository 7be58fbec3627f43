/*
 * Builds small uncompressed projects in memory and compares the text listing made from them, one
 * line a section with further lines for animations. The listing must step over unknown tags by
 * their length, and on damage it returns false with the error in the text.
 */
#include "model/project_dump.h"

#include <gtest/gtest.h>

#include "model/project_container.h"
#include "util/stream_io.h"

namespace tuvo {
namespace {

// Puts the magic in front and the end section behind whatever the callback writes. The stream and
// the writer passed to it share one target, so values written between Begin and End become the
// section's body.
std::vector<uint8_t> Content(const std::function<void(TMemoryStream&, TSectionWriter&)>& sections) {
  TMemoryStream s;
  TSectionWriter w(s);
  WriteString("KPF2", s);
  sections(s, w);
  w.Begin(psEnd);
  w.End();
  return s.Bytes();
}

TEST(ProjectDumpTest, ListsSectionsWithTheirCountsAndAnimations) {
  const auto content = Content([](TMemoryStream& s, TSectionWriter& w) {
    w.Begin(psScripts);
    WriteInteger(7, s);
    WriteInteger(0, s);
    w.End();
    w.Begin(psAnimations);
    WriteByte(1, s);
    WriteInteger(3, s);
    WriteShortString("walk", s);
    for (int i = 0; i < 4; ++i) WriteWord(0, s);
    WriteByte(255, s);
    WriteShortString("", s);
    WriteShortString("", s);
    WriteByte(0, s);
    WriteByte(0, s);
    WriteInteger(0, s);
    // One frame that carries an address instead of a picture, so the project needs no picture
    // pool. The body adds up to the 51 bytes expected below.
    WriteInteger(1, s);
    WriteWord(200, s);
    WriteString("http://x", s);
    WriteByte(0, s);
    WriteInteger(-1, s);
    WriteInteger(0, s);
    w.End();
    w.Begin(700);
    WriteInteger(1, s);
    w.End();
    w.Begin(psOptions);
    WriteInteger(2, s);
    WriteByte(0, s);
    WriteByte(1, s);
    w.End();
  });
  std::string text;
  ASSERT_TRUE(DumpProjectContent(content, text));
  EXPECT_EQ(text,
            "magic KPF2\n"
            "section 140 psScripts, 8 bytes: next id 7, 0 scripts\n"
            "section 652 psAnimations, 51 bytes: 1 animations\n"
            "  animation 3 \"walk\": 1 frames\n"
            "section 700 (unknown), 4 bytes: skipped\n"
            "section 131 psOptions, 6 bytes: 2 option bytes: 0 1\n"
            "section 255 psEnd, 0 bytes\n");
}

TEST(ProjectDumpTest, DamagedContentEndsWithTheError) {
  auto content = Content([](TMemoryStream& s, TSectionWriter& w) {
    w.Begin(psSounds);
    WriteInteger(1, s);
    w.End();
  });
  // The end section is a bare 6-byte header. Cutting 3 bytes leaves the sounds whole and breaks
  // the header after them.
  content.resize(content.size() - 3);
  std::string text;
  EXPECT_FALSE(DumpProjectContent(content, text));
  EXPECT_NE(text.find("error: "), std::string::npos);
  std::string other;
  EXPECT_FALSE(DumpProjectContent({'X', 0}, other));
}

}  // namespace
}  // namespace tuvo
