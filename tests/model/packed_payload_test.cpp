/*
 * Builds a small packed program in memory, byte by byte, and checks what ReadPackedPayload takes
 * from it. Program lays out a stub, the payload and an eight-byte trailer holding the payload's
 * offset and a closing mark; the reader starts from that trailer. Tests then alter bytes at known
 * distances from either end, so a change to the layout must be carried into them. Refusing a file,
 * which returns false, is kept apart from running out of readable data, which returns true with
 * the fields found so far.
 */
#include "model/packed_payload.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tuvo {
namespace {

void Int32(std::vector<uint8_t>& b, int32_t v) {
  // Low byte first: 777 is 0x0309 and becomes 09 03 00 00.
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}
void Z(std::vector<uint8_t>& b, const std::string& s) {
  b.insert(b.end(), s.begin(), s.end());
  b.push_back(0);
}

// A stub of arbitrary bytes, then the payload, laid out by hand.
std::vector<uint8_t> Program(int32_t stubSize = 16) {
  // With the default of 16, the project length lies at bytes 16 to 19, which the huge-length test
  // overwrites.
  std::vector<uint8_t> b(static_cast<size_t>(stubSize), 0xAA);
  Int32(b, 3);
  b.insert(b.end(), {'p', 'r', 'j'});
  Z(b, "1.0.3");
  Z(b, "a description");
  Z(b, "Title");
  Int32(b, 1);
  Int32(b, xrEmbeddedFile);
  // Counts the two data bytes alone; the name that follows is outside the size.
  Int32(b, 2);
  b.insert(b.end(), {'h', 'i'});
  Z(b, "note.txt");
  Int32(b, xrVariableValue);
  // Five bytes: the Int32 7 and the single zero after it.
  Int32(b, 5);
  Int32(b, 7);
  b.push_back(0);
  Int32(b, 777);  // not part of the record: the variable's value runs past its count
  Int32(b, kBuildRecordEnd);
  Int32(b, stubSize);
  Int32(b, kBuildMark);
  return b;
}

TEST(PackedPayloadTest, ReadsEveryFieldOfAHandMadeProgram) {
  const auto file = Program();
  TPackedPayload p;
  ASSERT_TRUE(ReadPackedPayload(file.data(), static_cast<int64_t>(file.size()), p));
  ASSERT_TRUE(p.HasProject);
  // The bytes are not zero-terminated and the version text follows them directly, so the length
  // must be given.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.Project), 3), "prj");
  ASSERT_TRUE(p.HasTexts);
  EXPECT_EQ(p.EditorVersion, "1.0.3");
  EXPECT_EQ(p.Description, "a description");
  EXPECT_EQ(p.Title, "Title");
  EXPECT_EQ(p.Flags, 1);
  // The 203 record counts 5 bytes, so the reader takes the next Int32 (777) as a type
  // and then runs out: the records read before stay.
  ASSERT_GE(p.Records.size(), 2u);
  EXPECT_EQ(p.Records[0].Type, xrEmbeddedFile);
  EXPECT_EQ(p.Records[0].Name, "note.txt");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.Records[0].Data), 2), "hi");
  EXPECT_EQ(p.Records[1].Type, xrVariableValue);
  EXPECT_EQ(p.Records[1].Size, 5);
}

TEST(PackedPayloadTest, NoMarkMeansNoPayload) {
  auto file = Program();
  // The low byte of the mark, which fills the last four bytes.
  file[file.size() - 4] = 129;
  TPackedPayload p;
  EXPECT_FALSE(ReadPackedPayload(file.data(), static_cast<int64_t>(file.size()), p));
  EXPECT_FALSE(p.HasProject);
  // Shorter than the mark itself, so looking for a trailer would read before the buffer.
  std::vector<uint8_t> tiny = {130, 0, 0};
  EXPECT_FALSE(ReadPackedPayload(tiny.data(), 3, p));
}

TEST(PackedPayloadTest, OffsetsOutsideTheFileAreRefused) {
  // Two offsets before the file and two far past it; adding a length to the largest would overflow
  // 32 bits.
  for (int32_t offset : {-1, -100000, 1 << 30, 0x7fffffff}) {
    auto file = Program();
    const size_t at = file.size() - 8;
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(offset) >> (8 * i));
    TPackedPayload p;
    EXPECT_FALSE(ReadPackedPayload(file.data(), static_cast<int64_t>(file.size()), p)) << offset;
  }
}

TEST(PackedPayloadTest, OffsetInsideAnElfStubIsRefused) {
  // A 64-bit little-endian ELF header whose section table ends at byte 200.
  std::vector<uint8_t> file(200, 0);
  file[0] = 0x7f, file[1] = 'E', file[2] = 'L', file[3] = 'F', file[4] = 2, file[5] = 1;
  // One entry of 64 bytes starting at 136 ends at 200.
  file[40] = 136;  // e_shoff
  file[58] = 64;   // e_shentsize
  file[60] = 1;    // e_shnum
  EXPECT_EQ(StubEnd(file.data(), 200), 200);
  auto payload = Program(0);
  // Drops the offset and mark, since the lambda below appends its own.
  payload.resize(payload.size() - 8);
  file.insert(file.end(), payload.begin(), payload.end());
  auto at = [&](int32_t offset) {
    auto f = file;
    Int32(f, offset);
    Int32(f, kBuildMark);
    TPackedPayload p;
    return ReadPackedPayload(f.data(), static_cast<int64_t>(f.size()), p) && p.HasProject;
  };
  EXPECT_TRUE(at(200));
  // Offsets 0 and 150 are within the file but before the stub's end at 200.
  EXPECT_FALSE(at(0));
  EXPECT_FALSE(at(150));
}

TEST(PackedPayloadTest, HugeLengthsEndTheReadingSilently) {
  auto file = Program();
  // Project length far beyond the file.
  auto bad = file;
  bad[16] = 0xff, bad[17] = 0xff, bad[18] = 0xff, bad[19] = 0x7f;
  TPackedPayload p;
  // The trailer is intact, so the call succeeds although nothing could be read.
  EXPECT_TRUE(ReadPackedPayload(bad.data(), static_cast<int64_t>(bad.size()), p));
  EXPECT_FALSE(p.HasProject);
  EXPECT_TRUE(p.Records.empty());
}

TEST(PackedPayloadTest, TruncatedAndFlippedProgramsNeverReadOutside) {
  const auto file = Program();
  for (size_t cut = 0; cut <= file.size(); ++cut) {
    std::vector<uint8_t> f(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut));
    TPackedPayload p;
    ReadPackedPayload(f.data(), static_cast<int64_t>(f.size()), p);
  }
  for (size_t i = 0; i < file.size(); ++i) {
    for (uint8_t x : {0x01, 0x80, 0xff}) {
      auto f = file;
      f[i] ^= x;
      TPackedPayload p;
      if (ReadPackedPayload(f.data(), static_cast<int64_t>(f.size()), p)) {
        for (const auto& r : p.Records) {
          EXPECT_GE(r.Data, f.data());
          // Record data must end before the trailer, not merely inside the file.
          EXPECT_LE(r.Data + r.Size, f.data() + f.size() - 8);
        }
      }
    }
  }
}

// Keeps what follows the last slash of either kind, then empties "." and "..": "a/.." first gives
// "..", then nothing.
TEST(PackedPayloadTest, NamesAreReducedToPlainFileNames) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"note.txt", "note.txt"},       {"../../etc/passwd", "passwd"}, {"..\\..\\evil.dll", "evil.dll"},
      {"/abs/path/x", "x"},           {"dir\\", ""},                  {"..", ""},
      {".", ""},                      {"", ""},                       {"a/..", ""},
      {"C:\\Temp\\file.dat", "file.dat"},
  };
  for (const auto& c : cases) EXPECT_EQ(PlainFileName(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace tuvo
