/*
 * Pins down the byte layout and the error behaviour of the stream helpers. Most tests write values
 * into a TMemoryStream, compare the raw bytes, rewind with SetPosition(0) and read the values back
 * in the order they were written, since the format carries no type marks. Damaged input follows:
 * short values, forged counts, missing terminators and cuts at each offset. The file tests work in
 * folders of their own under the system's temporary directory and remove them at the end. Those
 * that provoke copy errors swap the report handler for a local one and put the former one back.
 */
#include "util/stream_io.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "util/compression.h"
#include "util/report.h"

namespace tuvo {
namespace {

// Takes ints so that character and number literals can be mixed in one list; each is cut to its
// low 8 bits.
std::vector<uint8_t> Bytes(std::initializer_list<int> v) {
  std::vector<uint8_t> out;
  for (int b : v) out.push_back(static_cast<uint8_t>(b));
  return out;
}

TEST(StreamPrimitives, FixedSizeValuesAreLittleEndian) {
  TMemoryStream s;
  WriteByte(0xAB, s);
  WriteWord(0x1234, s);
  WriteInteger(-2, s);
  WriteDouble(s, 1.0);
  // The word 0x1234 is stored as 34 12 and -2 as FE FF FF FF in two's complement. The double 1.0
  // has the bit pattern 3FF0000000000000, so six zero bytes come before F0 3F. Together that is 1
  // + 2 + 4 + 8 = 15 bytes.
  EXPECT_EQ(s.Bytes(), Bytes({0xAB, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
  s.SetPosition(0);
  EXPECT_EQ(ReadByte(s), 0xAB);
  EXPECT_EQ(ReadWord(s), 0x1234);
  EXPECT_EQ(ReadInteger(s), -2);
  EXPECT_EQ(ReadDouble(s), 1.0);
  EXPECT_EQ(s.Remaining(), 0);
}

TEST(StreamPrimitives, ShortReadsRaiseReadError) {
  struct Case {
    // One byte fewer than the value needs: 0 of 1, 1 of 2, 3 of 4 and 7 of 8.
    int size;
    std::function<void(TStream&)> read;
  };
  const Case cases[] = {
      {0, [](TStream& s) { ReadByte(s); }},
      {1, [](TStream& s) { ReadWord(s); }},
      {3, [](TStream& s) { ReadInteger(s); }},
      {7, [](TStream& s) { ReadDouble(s); }},
  };
  for (const auto& c : cases) {
    TMemoryStream s(std::vector<uint8_t>(c.size, 1));
    EXPECT_THROW(c.read(s), EReadError) << c.size;
  }
}

TEST(StreamPrimitives, Strings) {
  TMemoryStream s;
  WriteString("", s);
  WriteShortString("", s);
  // Both empty strings take one zero byte, for different reasons: in the first it is the
  // terminator, in the second the length.
  EXPECT_EQ(s.Bytes(), Bytes({0, 0}));
  s.SetPosition(0);
  EXPECT_EQ(ReadString(s), "");
  EXPECT_EQ(ReadShortString(s), "");

  const std::string long300(300, 'x');
  TMemoryStream t;
  WriteShortString(long300, t);
  WriteString(long300, t);
  // The short string has a single length byte, so 300 characters are cut to 255 and take 256
  // bytes. The zero-terminated string keeps all 300 and adds its terminator, which makes 557 bytes
  // in all.
  EXPECT_EQ(t.Size(), 1 + 255 + 301);
  EXPECT_EQ(t.Bytes()[0], 255);
  t.SetPosition(0);
  EXPECT_EQ(ReadShortString(t), std::string(255, 'x'));
  EXPECT_EQ(ReadString(t), long300);
}

TEST(StreamPrimitives, ZStringWithoutTerminatorReadsWhatIsThere) {
  TMemoryStream s(Bytes({'a', 'b', 'c'}));
  // The end of the stream serves as the terminator here, unlike for the fixed-size values, which
  // raise EReadError when bytes are missing.
  EXPECT_EQ(ReadString(s), "abc");
  EXPECT_EQ(s.Position(), 3);
}

TEST(StreamPrimitives, ShortStringStopsAtInnerZero) {
  TMemoryStream s(Bytes({5, 'a', 'b', 0, 'd', 'e', 'Z'}));
  // The length byte 5 covers a, b, 0, d and e. The text ends at the inner zero, but the stream
  // still moves over all five bytes to position 6, so the next read starts at 'Z' and stays in
  // step.
  EXPECT_EQ(ReadShortString(s), "ab");
  EXPECT_EQ(s.Position(), 6);
}

TEST(StreamPrimitives, StringListBlock) {
  TMemoryStream s;
  WriteStrings({"a", "bc"}, s);
  // A 4-byte count comes first, then each text with its zero byte.
  EXPECT_EQ(s.Bytes(), Bytes({2, 0, 0, 0, 'a', 0, 'b', 'c', 0}));
  // The list starts with an entry to show that reading replaces the content instead of adding to
  // it. The empty block further down must clear the list as well.
  TStrings list = {"old"};
  s.SetPosition(0);
  ReadStrings(list, s);
  EXPECT_EQ(list, (TStrings{"a", "bc"}));

  TMemoryStream empty;
  WriteStrings({}, empty);
  EXPECT_EQ(empty.Bytes(), Bytes({0, 0, 0, 0}));
  empty.SetPosition(0);
  ReadStrings(list, empty);
  EXPECT_TRUE(list.empty());
}

TEST(StreamPrimitives, ForgedStringListCountIsRejected) {
  // The count claims 0x7FFFFFFF texts while two bytes follow. Since a text read at the end of a
  // stream comes back empty without an error, trusting the count would add empty strings almost
  // without end.
  TMemoryStream s(Bytes({0xFF, 0xFF, 0xFF, 0x7F, 'a', 0}));
  TStrings list;
  EXPECT_THROW(ReadStrings(list, s), EReadError);
}

TEST(StreamPrimitives, SizedBlock) {
  TMemoryStream none;
  // A null source is written as a block of length 0, which reads back as an empty stream. The two
  // bytes already in dest must be gone afterwards.
  WriteSizedStream(nullptr, none);
  EXPECT_EQ(none.Bytes(), Bytes({0, 0, 0, 0}));
  none.SetPosition(0);
  TMemoryStream dest(Bytes({9, 9}));
  ReadSizedStream(dest, none);
  EXPECT_EQ(dest.Size(), 0);

  TMemoryStream src(std::vector<uint8_t>(5000, 7));
  TMemoryStream block;
  WriteSizedStream(&src, block);
  // 4 bytes of count plus 5000 of data. The source is left at its end, whereas the stream filled
  // by ReadSizedStream is rewound to 0, ready for reading.
  EXPECT_EQ(block.Size(), 5004);
  EXPECT_EQ(src.Position(), 5000);
  block.SetPosition(0);
  EXPECT_EQ(ReadInteger(block), 5000);
  block.SetPosition(0);
  TMemoryStream back;
  ReadSizedStream(back, block);
  EXPECT_EQ(back.Bytes(), src.Bytes());
  EXPECT_EQ(back.Position(), 0);
}

TEST(StreamPrimitives, SizedBlockCountBeyondTheDataIsRejectedBeforeAllocating) {
  // A negative count, one more than the five bytes present, and the largest 32-bit value. After
  // each refusal the target is still empty.
  for (int32_t count : {-1, 6, 0x7FFFFFFF}) {
    TMemoryStream s;
    WriteInteger(count, s);
    s.WriteBuffer("abcde", 5);
    s.SetPosition(0);
    TMemoryStream dest;
    EXPECT_THROW(ReadSizedStream(dest, s), EReadError) << count;
    EXPECT_EQ(dest.Size(), 0);
  }
}

TEST(StreamPrimitives, FileBlocks) {
  const auto dir = std::filesystem::temp_directory_path() / "tuvo_stream_test";
  std::filesystem::create_directories(dir);
  const auto in = (dir / "in.bin").string();
  const auto out = (dir / "out.bin").string();
  {
    // The inner scope closes the file, which flushes it, before WriteFileToStream opens it for
    // reading.
    std::ofstream f(in, std::ios::binary);
    f << "hello file";
  }
  TMemoryStream s;
  // The result counts the file's 10 bytes and leaves out the 4-byte length in front of them, hence
  // the stream size of 14.
  EXPECT_EQ(WriteFileToStream(in, s), 10);
  EXPECT_EQ(s.Size(), 14);
  s.SetPosition(0);
  ReadFileFromStream(out, s);
  std::ifstream f(out, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(f)), {});
  EXPECT_EQ(text, "hello file");
  EXPECT_THROW(WriteFileToStream((dir / "missing").string(), s), EFOpenError);
  std::filesystem::remove_all(dir);
}

// A memory stream that refuses to grow past a limit, as a full disk does.
class LimitedStream : public TMemoryStream {
 public:
  explicit LimitedStream(int64_t limit) : limit_(limit) {}
  int64_t Write(const void* buffer, int64_t count) override {
    // Refuses a write as a whole, never in part. The test goes by the end of the write and not by
    // the stream's size, so overwriting bytes below the limit still works.
    if (Position() + count > limit_) return 0;
    return TMemoryStream::Write(buffer, count);
  }

 private:
  int64_t limit_;
};

TEST(StreamPrimitives, FailedFileCopyLeavesAnEmptyBlockAndReports) {
  const auto dir = std::filesystem::temp_directory_path() / "tuvo_stream_copy_test";
  std::filesystem::create_directories(dir);
  const auto in = (dir / "big.bin").string();
  {
    std::ofstream f(in, std::ios::binary);
    f << std::string(5000, 'z');
  }
  std::vector<std::string> reports;
  // The handler refers to the local vector, so the old one has to be back in place before this
  // test returns.
  auto old = SetReportHandler([&](ReportKind kind, const std::string& t) {
    EXPECT_EQ(kind, ReportKind::Error);
    reports.push_back(t);
  });
  // The limit of 100 leaves room for "ab" and the 4-byte count, but not for the 5000 bytes of the
  // file. The copy thus fails after the count has gone out, and the count must end up as 0.
  LimitedStream s(100);
  s.WriteBuffer("ab", 2);
  EXPECT_EQ(WriteFileToStream(in, s), 0);
  SetReportHandler(old);
  EXPECT_EQ(reports.size(), 1u);
  // What was there stays; the block promises no bytes that are missing.
  EXPECT_EQ(s.Bytes(), Bytes({'a', 'b', 0, 0, 0, 0}));
  // Position 2 is where the block begins. It must read back as a valid empty block, so that a
  // reader stays in step with what comes next.
  s.SetPosition(2);
  TMemoryStream back;
  ReadSizedStream(back, s);
  EXPECT_EQ(back.Size(), 0);
  std::filesystem::remove_all(dir);
}

TEST(StreamPrimitives, AFailedFileCopyKeepsWhatFollowsAndNeverRaises) {
  const auto dir = std::filesystem::temp_directory_path() / "tuvo_stream_copy_keep_test";
  std::filesystem::create_directories(dir);
  const auto in = (dir / "big.bin").string();
  {
    std::ofstream f(in, std::ios::binary);
    f << std::string(5000, 'z');
  }
  int reports = 0;
  auto old = SetReportHandler([&](ReportKind, const std::string&) { ++reports; });
  // Written over the middle of a stream: the bytes behind the block stay.
  LimitedStream s(100);
  s.WriteBuffer("abXXXXXXXXXX", 12);
  s.SetPosition(2);
  EXPECT_EQ(WriteFileToStream(in, s), 0);
  // The zero count replaces the first four of the ten X and the other six stay. The position ends
  // at 6, just behind the count, where the next write would go on.
  EXPECT_EQ(s.Bytes(), Bytes({'a', 'b', 0, 0, 0, 0, 'X', 'X', 'X', 'X', 'X', 'X'}));
  EXPECT_EQ(s.Position(), 6);
  // A stream that cannot take even the count: reported, nothing raised, nothing cut.
  LimitedStream tight(3);
  // At position 2 the count would reach to 6, past the limit of 3, so not even the empty block can
  // be written.
  tight.WriteBuffer("ab", 2);
  EXPECT_NO_THROW(EXPECT_EQ(WriteFileToStream(in, tight), 0));
  EXPECT_EQ(tight.Bytes(), Bytes({'a', 'b'}));
  EXPECT_EQ(tight.Position(), 2);
  SetReportHandler(old);
  EXPECT_EQ(reports, 2);
  std::filesystem::remove_all(dir);
}

TEST(StreamPrimitives, FileFromAStreamThatEndsEarlyHoldsTheBytesThatWereThere) {
  const auto dir = std::filesystem::temp_directory_path() / "tuvo_stream_short_test";
  std::filesystem::create_directories(dir);
  const auto out = (dir / "out.bin").string();
  TMemoryStream s;
  // The count promises 10 bytes but 3 follow. ReadFileFromStream raises no error: it writes those
  // 3 and stops at position 4 + 3 = 7.
  WriteInteger(10, s);
  s.WriteBuffer("abc", 3);
  s.SetPosition(0);
  ReadFileFromStream(out, s);
  EXPECT_EQ(s.Position(), 7);
  std::ifstream f(out, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(f)), {});
  EXPECT_EQ(text, "abc");
  // A file that cannot be created is the caller's error.
  s.SetPosition(0);
  EXPECT_THROW(ReadFileFromStream((dir / "no" / "such" / "f").string(), s), EFCreateError);
  std::filesystem::remove_all(dir);
}

TEST(StreamPrimitives, BufferReadersCheckBounds) {
  const auto buf = Bytes({1, 0, 0, 0, 'h', 'i', 0, 'x'});
  // The index is passed in and moved on by the readers: 4 after the integer, 7 after "hi" and its
  // zero. The "x" has no terminator and ends with the buffer, at 8.
  int32_t i = 0;
  EXPECT_EQ(ReadIntegerFromBuffer(buf, i), 1);
  EXPECT_EQ(ReadStringFromBuffer(buf, i), "hi");
  EXPECT_EQ(i, 7);
  EXPECT_EQ(ReadStringFromBuffer(buf, i), "x");
  EXPECT_EQ(i, 8);
  EXPECT_THROW(ReadIntegerFromBuffer(buf, i), EReadError);
  // From 5 there are 3 bytes left, one too few for an integer.
  i = 5;
  EXPECT_THROW(ReadIntegerFromBuffer(buf, i), EReadError);
}

TEST(StreamPrimitives, DecompressStream) {
  // Data that is not zlib raises nothing. The target is emptied, even though it held a byte
  // before.
  TMemoryStream notZlib(Bytes({1, 2, 3, 4, 5}));
  TMemoryStream dest(Bytes({1}));
  DecompressStream(notZlib, dest);
  EXPECT_EQ(dest.Size(), 0);

  const std::vector<uint8_t> plain(1000, 'q');
  TMemoryStream packed(CompressBuffer(plain));
  DecompressStream(packed, dest);
  EXPECT_EQ(dest.Bytes(), plain);
  EXPECT_EQ(dest.Position(), 0);
}

// A small sample read back after being cut at every offset: the stream error, never
// a read past the buffer; inside the closing string list the texts read what is
// present, as a ZString at the end of a stream does.
TEST(StreamPrimitives, TruncationAtEveryOffset) {
  TMemoryStream full;
  WriteInteger(7, full);
  WriteShortString("name", full);
  WriteDouble(full, 2.5);
  WriteWord(3, full);
  TMemoryStream inner(Bytes({1, 2, 3}));
  WriteSizedStream(&inner, full);
  // The fields before the list take 4 + 5 + 8 + 2 + 7 = 26 bytes. The offset is kept so that a cut
  // can be turned into a place inside the list.
  const auto listStart = static_cast<size_t>(full.Size());
  WriteStrings({"x", "yz"}, full);
  const auto bytes = full.Bytes();
  ASSERT_EQ(bytes.size(), listStart + 9);  // count 2, "x" 0, "yz" 0
  // Cuts inside the list after its count: the count must fit the bytes left (every
  // text takes at least its 0 byte), then each text is what is there.
  const std::map<size_t, TStrings> shortLists = {
      {6, {"x", ""}}, {7, {"x", "y"}}, {8, {"x", "yz"}}, {9, {"x", "yz"}}};
  for (size_t cut = 0; cut <= bytes.size(); ++cut) {
    SCOPED_TRACE(cut);
    TMemoryStream s(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(cut)));
    TStrings l;
    // Reads in the order of writing. With a cut stream the first read that falls short throws out
    // of the lambda, after the values before it have been checked as whole.
    auto readAll = [&] {
      EXPECT_EQ(ReadInteger(s), 7);
      EXPECT_EQ(ReadShortString(s), "name");
      EXPECT_EQ(ReadDouble(s), 2.5);
      EXPECT_EQ(ReadWord(s), 3);
      TMemoryStream d;
      ReadSizedStream(d, s);
      EXPECT_EQ(d.Bytes(), Bytes({1, 2, 3}));
      ReadStrings(l, s);
    };
    // Cuts before the list must all fail. Inside it, offsets 0 to 3 break the count itself, and 4
    // and 5 leave fewer than the two bytes that a count of 2 demands. The map has no entry for
    // those, so they land in the throwing branch too.
    const auto expected = cut >= listStart ? shortLists.find(cut - listStart) : shortLists.end();
    if (expected == shortLists.end()) {
      EXPECT_THROW(readAll(), EReadError);
    } else {
      EXPECT_NO_THROW(readAll());
      EXPECT_EQ(l, expected->second);
      EXPECT_EQ(s.Remaining(), 0);
    }
  }
}

}  // namespace
}  // namespace tuvo
