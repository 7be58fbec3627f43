/*
 * Covers the step between a line's raw parameter bytes and its decoded form, the parallel arrays
 * Kinds, Ints and Strings. UnpackActionParams fills the arrays and tolerates cut or odd data,
 * PackActionParams rebuilds the bytes from them, and CheckActionParams is the strict counterpart
 * that throws EReadError. Both conversions take the project, because a token of kind 0xFFFF refers
 * to a variable by id and shows its name.
 */
#include "model/script_tokens.h"

#include <gtest/gtest.h>

#include "model/byte_builder.h"
#include "model/kpf.h"

namespace tuvo {
namespace {

using test::Bytes;

class ScriptTokens : public ::testing::Test {
 protected:
  // Id 4 is the one variable that exists, so a 0xFFFF token with 4 resolves to "Counter" and one
  // with 77 does not.
  void SetUp() override {
    auto v = std::make_unique<TTuvoVariable>();
    v->Id = 4;
    v->Name = "Counter";
    project.Variables.push_back(std::move(v));
  }
  TKPFExeAction Decode(const std::vector<uint8_t>& params) {
    TKPFExeAction line;
    line.Params = params;
    UnpackActionParams(project, line);
    return line;
  }
  TKPF project;
};

TEST_F(ScriptTokens, EveryKindDecodesAndPacksBackExactly) {
  // The number and text a token must show. Kinds 0, 8, 12, 21, 26 and 30 also give their number as
  // decimal text, as 0x15 gives "21"; 13, 14, 18 and the one-byte kinds leave the text empty, and
  // text kinds leave the number 0.
  struct Case {
    int32_t kind;
    std::vector<uint8_t> value;
    int32_t ints;
    std::string strings;
  };
  const Case cases[] = {
      {0, Bytes().I32(-12), -12, "-12"},
      {1, Bytes().Z("text"), 0, "text"},
      {2, Bytes().Z("<RANDOM FROM SAME EVENT>"), 0, "<RANDOM FROM SAME EVENT>"},
      {3, {}, 0, ""},
      {4, {}, 0, ""},
      {5, Bytes().Z("list"), 0, "list"},
      {6, Bytes().Z("ding.wav"), 0, "ding.wav"},
      {7, Bytes().U8(200), 200, ""},
      {8, Bytes().I32(3), 3, "3"},
      {9, Bytes().U8(2), 2, ""},
      {10, {}, 0, ""},
      {11, {}, 0, ""},
      {12, Bytes().I32(0), 0, "0"},
      {13, Bytes().I32(4), 4, ""},  // the variable's name is not looked up
      {14, Bytes().I32(99), 99, ""},
      {15, Bytes().Z("a+b"), 0, "a+b"},
      {16, Bytes().Z("1+2"), 0, "1+2"},
      {17, Bytes().Z("x>1"), 0, "x>1"},
      {18, Bytes().I32(4), 4, ""},
      {19, Bytes().U8(255), 255, ""},
      {20, Bytes().Z("<%Counter%>"), 0, "<%Counter%>"},
      {21, Bytes().I32(3), 3, "3"},
      {22, Bytes().U8(15), 15, ""},
      {23, Bytes().U8(6), 6, ""},
      {24, Bytes().U8(7), 7, ""},
      {25, Bytes().U8(5), 5, ""},
      {26, Bytes().I32(65536), 65536, "65536"},
      {27, Bytes().Z(""), 0, ""},
      {28, Bytes().U8(1), 1, ""},
      {29, Bytes().Z("Form1.Button1"), 0, "Form1.Button1"},
      {30, Bytes().I32(0x15), 0x15, "21"},
      {0xFFFF, Bytes().I32(4), 4, "Counter"},
      {31, {}, 0, ""},  // a kind without a value consumes only its kind
      {-7, {}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // A second token, kind 0 with 5, follows the one under test. If the value were read a byte too
    // short or too long, this token would come out wrong.
    std::vector<uint8_t> bytes = Bytes().I32(c.kind).Raw(c.value).I32(0).I32(5);
    TKPFExeAction line = Decode(bytes);
    ASSERT_EQ(line.Kinds.size(), 2u);
    EXPECT_EQ(line.Kinds[0], c.kind);
    EXPECT_EQ(line.Ints[0], c.ints);
    EXPECT_EQ(line.Strings[0], c.strings);
    EXPECT_EQ(line.Kinds[1], 0);
    EXPECT_EQ(line.Ints[1], 5);
    // Params is rebuilt from the arrays, so equal bytes show that decoding lost nothing.
    PackActionParams(project, line);
    EXPECT_EQ(line.Params, bytes);
  }
}

TEST_F(ScriptTokens, EmptyParametersDecodeToEmptyArrays) {
  TKPFExeAction line = Decode({});
  EXPECT_TRUE(line.Kinds.empty());
  EXPECT_TRUE(line.Ints.empty());
  EXPECT_TRUE(line.Strings.empty());
  line.Kinds.clear();
  PackActionParams(project, line);
  EXPECT_EQ(line.ParamSize(), 0);
}

TEST_F(ScriptTokens, ReferenceToADeletedVariableIsDroppedForGood) {
  TKPFExeAction line = Decode(Bytes().I32(0xFFFF).I32(77));
  ASSERT_EQ(line.Kinds.size(), 1u);
  EXPECT_EQ(line.Kinds[0], -1);
  EXPECT_EQ(line.Ints[0], -1);
  EXPECT_EQ(line.Strings[0], "");
  // Decoding has already replaced the kind by -1, which has no value, so the 8 bytes shrink to 4
  // and the id 77 is gone from the line.
  PackActionParams(project, line);
  EXPECT_EQ(line.Params, Bytes().I32(-1).get());
}

TEST_F(ScriptTokens, PackingRefreshesVariableNamesAndNarrowsBytes) {
  TKPFExeAction line;
  line.Kinds = {0xFFFF, 7, 1};
  // 0x1C8 does not fit the single byte of kind 7. Packing writes the low byte 0xC8 and also stores
  // it back in Ints, so array and bytes agree afterwards.
  line.Ints = {4, 0x1C8, 0};
  line.Strings = {"stale", "", "t"};
  line.Params = {1, 2, 3};  // replaced
  PackActionParams(project, line);
  EXPECT_EQ(line.Params, Bytes().I32(0xFFFF).I32(4).I32(7).U8(0xC8).I32(1).Z("t").get());
  EXPECT_EQ(line.Strings[0], "Counter");
  EXPECT_EQ(line.Ints[1], 0xC8);
}

TEST_F(ScriptTokens, CutOffValuesEndTheDecoding) {
  const std::vector<uint8_t> full = Bytes().I32(0).I32(1).I32(7).U8(3).I32(1).Z("abc").I32(0xFFFF).I32(4);
  // Runs up to and including the full 29 bytes. The arrays must stay equally long at each cut,
  // since one index addresses all three.
  for (size_t keep = 0; keep <= full.size(); ++keep) {
    SCOPED_TRACE(keep);
    TKPFExeAction line = Decode(std::vector<uint8_t>(full.begin(), full.begin() + static_cast<long>(keep)));
    EXPECT_EQ(line.Kinds.size(), line.Ints.size());
    EXPECT_EQ(line.Kinds.size(), line.Strings.size());
    EXPECT_LE(line.Kinds.size(), 4u);
  }
  EXPECT_EQ(Decode(full).Kinds.size(), 4u);
}

// In the first case two of four value bytes are present, 1 and 2; the number must stay 0 and not
// become the partial 0x0201. In the last, the single byte 4 must not be taken for variable 4, so
// the name stays empty too.
TEST_F(ScriptTokens, ATokenWhoseValueIsCutOffKeepsItsKind) {
  // The entry is made when the kind is read; the missing value leaves it 0 or empty.
  struct Case {
    std::vector<uint8_t> bytes;
    int32_t kind;
  };
  const Case cases[] = {
      {Bytes().I32(5).I32(0).U8(1).U8(2), 0},
      {Bytes().I32(5).I32(7), 7},
      {Bytes().I32(5).I32(0xFFFF).U8(4), 0xFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    std::vector<uint8_t> bytes = Bytes().I32(0).Raw(c.bytes);
    TKPFExeAction line = Decode(bytes);
    ASSERT_EQ(line.Kinds.size(), 2u);
    EXPECT_EQ(line.Ints[0], 5);
    EXPECT_EQ(line.Kinds[1], c.kind);
    EXPECT_EQ(line.Ints[1], 0);
    EXPECT_EQ(line.Strings[1], "");
  }
  // Fewer than four bytes left make no entry at all.
  EXPECT_EQ(Decode(Bytes().I32(0).I32(5).U8(1).U8(0).U8(0)).Kinds.size(), 1u);
}

TEST(ScriptTokenCheck, RefusesUnknownKindsAndCutValues) {
  // -1 passes because packing writes it for a dropped reference. Variable 2 passes without a
  // lookup, as no project is given.
  EXPECT_NO_THROW(CheckActionParams(Bytes().I32(0).I32(1).I32(7).U8(3).I32(-1).I32(0xFFFF).I32(2)));
  EXPECT_NO_THROW(CheckActionParams({}));
  // Decoding accepts kind 31 as a token without a value, but here it is refused. The rest are a
  // kind above 0xFFFF, values cut short or missing, and a kind of just two bytes.
  const std::vector<std::vector<uint8_t>> bad = {
      Bytes().I32(31),
      Bytes().I32(0x10000),
      Bytes().I32(0).U8(1),
      Bytes().I32(1).U8('a'),
      Bytes().I32(7),
      Bytes().U8(0).U8(0),
  };
  for (const auto& b : bad) EXPECT_THROW(CheckActionParams(b), EReadError);
}

}  // namespace
}  // namespace tuvo

namespace tuvo {
namespace {

TEST_F(ScriptTokens, FlippedBytesDecodeWithinTheBuffer) {
  const std::vector<uint8_t> full =
      Bytes().I32(0).I32(1).I32(1).Z("abc").I32(7).U8(3).I32(0xFFFF).I32(4).I32(29).Z("F.O");
  for (size_t i = 0; i < full.size(); ++i) {
    for (uint8_t mask : {0x01, 0x80, 0xFF}) {
      std::vector<uint8_t> bytes = full;
      bytes[i] ^= mask;
      TKPFExeAction line = Decode(bytes);
      // Each entry needs the four bytes of its kind, so the 37 bytes here can give at most 9
      // entries.
      EXPECT_LE(line.Kinds.size(), bytes.size() / 4);
      PackActionParams(project, line);  // packs whatever was decoded
      // Either outcome is fine, as some flips only change a value and leave the tokens well
      // formed.
      try {
        CheckActionParams(bytes);
      } catch (const EReadError&) {
      }
    }
  }
}

}  // namespace
}  // namespace tuvo
