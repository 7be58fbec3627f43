/*
 * Pins the stored form of scripts and action lists to bytes written out by hand, then reads cut,
 * forged and altered data to see that it ends in EReadError or a bounded result. SampleScript and
 * SampleScriptBytes describe the same script as an object and as bytes, so a change to one needs
 * the same change in the other. The remaining tests cover copying between lists, the range of
 * known action ids, and the search for an action through a script and the scripts it calls.
 */
#include "model/script.h"

#include <gtest/gtest.h>

#include "model/byte_builder.h"
#include "util/stream_io.h"

namespace tuvo {
namespace {

using test::Bytes;

// Starts from NewExeAction, so fields not given here keep the defaults that NewLineDefaults
// checks. The flag is 0 unless given, while the writer stores 1.
std::unique_ptr<TKPFExeAction> Line(const std::string& name, int32_t id, std::vector<uint8_t> params = {},
                                    uint16_t flag = 0) {
  auto l = NewExeAction();
  l->Name = name;
  l->ActionId = id;
  l->Flag = flag;
  l->Params = std::move(params);
  return l;
}

// Call of script `id`: one token of kind 12 (script) with the id.
std::vector<uint8_t> CallParams(int32_t id) { return Bytes().I32(12).I32(id); }

// The three lines cover a text parameter, a commented-out call and a line with no parameters at
// all.
std::unique_ptr<TTuvoScript> SampleScript() {
  auto s = std::make_unique<TTuvoScript>();
  s->Id = 7;
  s->Name = "Greet";
  s->Description = "says hi";
  s->Reserved1 = 1;
  // Differs from the default 0, so a reader that skipped this field would be noticed.
  s->Reserved2 = 9;
  s->Trigger = stStartup;
  s->Lines.push_back(Line("Say", 3, Bytes().I32(1).Z("hi")));
  s->Lines.push_back(Line("Off", 20 | kActionCommentedOut, CallParams(2)));
  s->Lines.push_back(Line("Bare", 0));
  return s;
}

// The header is id, name, description, the two reserved numbers and the trigger, followed by the
// line count. Each line is name, id, flag, parameter size and parameters. The size 7 of "Say" is 4
// bytes for the kind and 3 for the stored "hi"; the 8 of "Off" is two Int32 values.
std::vector<uint8_t> SampleScriptBytes() {
  return Bytes()
      .I32(7).Z("Greet").Z("says hi").I32(1).I32(9).I32(2)
      .I32(3)
      .Z("Say").I32(3).I32(1).I32(7).I32(1).Z("hi")
      .Z("Off").I32(20 | 0x8000).I32(1).I32(8).I32(12).I32(2)
      .Z("Bare").I32(0).I32(1).I32(0);
}

// -1 marks a line without an action and a script without an id, since 0 is an action id in its own
// right.
TEST(ActionList, NewLineDefaults) {
  auto l = NewExeAction();
  EXPECT_EQ(l->Name, "[none]");
  EXPECT_EQ(l->ActionId, -1);
  EXPECT_EQ(l->Flag, 0);
  EXPECT_EQ(l->ParamSize(), 0);
  EXPECT_EQ(l->ImageIndex, -1);
  EXPECT_TRUE(l->DisplayText.empty());
  TTuvoScript s;
  EXPECT_EQ(s.Id, -1);
  EXPECT_EQ(s.Reserved1, 1);
  EXPECT_EQ(s.Reserved2, 0);
  EXPECT_EQ(s.Trigger, 0);
}

TEST(ActionList, GoldenBytes) {
  struct Case {
    const char* what;
    // A function fills the list because Line returns a unique_ptr, which cannot be copied out of a
    // braced list.
    std::function<void(TKPFExeActionList&)> fill;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"empty list is one Int32 0", [](TKPFExeActionList&) {}, Bytes().I32(0)},
      {"line without parameters has size 0 and no bytes",
       [](TKPFExeActionList& l) { l.push_back(Line("A", 5)); },
       Bytes().I32(1).Z("A").I32(5).I32(1).I32(0)},
      {"flag written is always 1",
       [](TKPFExeActionList& l) { l.push_back(Line("B", 6, {}, 0xBEEF)); },
       Bytes().I32(1).Z("B").I32(6).I32(1).I32(0)},
      {"commented-out id keeps bit 15, text is never stored",
       [](TKPFExeActionList& l) {
         // 20 is 0x14, so with bit 15 the stored id is 0x8014. The hint set next has no
         // counterpart in the expected bytes.
         l.push_back(Line("C", 20 | kActionCommentedOut, {1, 2, 3}));
         l.back()->Text = "hint";
       },
       Bytes().I32(1).Z("C").I32(0x8014).I32(1).I32(3).U8(1).U8(2).U8(3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TKPFExeActionList list;
    c.fill(list);
    TMemoryStream s;
    WriteActionList(list, s);
    EXPECT_EQ(s.Bytes(), c.bytes);
  }
}

TEST(ScriptRecord, GoldenBytesAndRoundTrip) {
  auto script = SampleScript();
  TMemoryStream s;
  script->SaveToStream(s);
  ASSERT_EQ(s.Bytes(), SampleScriptBytes());

  // Writing leaves the position at the end, so without this the read would find no data.
  s.SetPosition(0);
  TTuvoScript back;
  back.Lines.push_back(Line("old", 1));  // replaced by the read
  back.LoadFromStream(s);
  EXPECT_EQ(s.Remaining(), 0);
  EXPECT_EQ(back.Id, 7);
  EXPECT_EQ(back.Name, "Greet");
  EXPECT_EQ(back.Description, "says hi");
  EXPECT_EQ(back.Reserved2, 9);
  EXPECT_EQ(back.Trigger, stStartup);
  ASSERT_EQ(back.Count(), 3);
  EXPECT_EQ(back.Action(0)->Name, "Say");
  // The sample line has flag 0 in memory; it comes back as 1 because that is what the writer
  // stores.
  EXPECT_EQ(back.Action(0)->Flag, 1);
  EXPECT_EQ(back.Action(1)->ActionId, 20 | kActionCommentedOut);
  EXPECT_TRUE(back.Action(1)->CommentedOut());
  EXPECT_EQ(back.Action(1)->Params, CallParams(2));
  EXPECT_EQ(back.Action(2)->ParamSize(), 0);
  // The valid indexes are 0 to 2, so the count itself is already out of range and throws.
  EXPECT_THROW(back.Action(3), std::out_of_range);

  TMemoryStream again;
  back.SaveToStream(again);
  EXPECT_EQ(again.Bytes(), SampleScriptBytes());
}

TEST(ActionList, ReaderStoresTheLowWordOfTheFlagAndKeepsOldLines) {
  // Design-time reader keeps a flag-0 line of id 5 as read.
  TMemoryStream s(Bytes().I32(2).Z("x").I32(5).I32(0).I32(0).Z("y").I32(7).I32(0x12340002).I32(0));
  TKPFExeActionList list;
  ReadActionList(list, s);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->ActionId, 5);
  EXPECT_EQ(list[0]->Name, "x");
  EXPECT_EQ(list[0]->Flag, 0);
  // Flag is 16 bits wide, so 0x12340002 keeps 0x0002.
  EXPECT_EQ(list[1]->Flag, 2);
}

TEST(ActionList, ForgedDataIsRefusedWithReadError) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    // Lines expected in the list after the throw. In the parameter size cases the name, id and
    // flag have been read by then, yet the unfinished line must not stay behind.
    size_t keptLines;
  };
  const Case cases[] = {
      {"count larger than the bytes left", Bytes().I32(1000000).Z("a").I32(1).I32(1).I32(0), 0},
      {"negative count", Bytes().I32(-1), 0},
      {"parameter size beyond the data", Bytes().I32(1).Z("a").I32(1).I32(1).I32(0x7FFFFFF0).U8(1), 0},
      {"negative parameter size", Bytes().I32(1).Z("a").I32(1).I32(1).I32(-4), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The size 0x7FFFFFF0 lies just below the Int32 limit, so adding it to a position could
    // overflow; the claim has to be held against the bytes that are left.
    TMemoryStream s(c.bytes);
    TKPFExeActionList list;
    EXPECT_THROW(ReadActionList(list, s), EReadError);
    EXPECT_EQ(list.size(), c.keptLines);
  }
}

TEST(ActionList, LinesOfUnknownActionIdsAreKeptAsReadAndWrittenBackUnchanged) {
  // A newer editor's lines: ids above the table, commented out or not, and ids with
  // bits this version gives no meaning.
  const std::vector<uint8_t> bytes = Bytes()
                                         .I32(6)
                                         .Z("known").I32(3).I32(1).I32(0)
                                         .Z("new").I32(231).I32(1).I32(3).U8(7).U8(8).U8(9)
                                         .Z("off").I32(0x8000 | 300).I32(1).I32(0)
                                         .Z("high").I32(0x10005).I32(1).I32(0)
                                         .Z("neg").I32(-2).I32(1).I32(4).I32(12)
                                         .Z("last").I32(230 | 0x8000).I32(1).I32(0);
  TMemoryStream s(bytes);
  TKPFExeActionList list;
  ReadActionList(list, s);
  ASSERT_EQ(list.size(), 6u);
  EXPECT_EQ(s.Remaining(), 0);
  EXPECT_EQ(list[1]->Name, "new");
  EXPECT_EQ(list[1]->ActionId, 231);
  EXPECT_EQ(list[1]->Params, (std::vector<uint8_t>{7, 8, 9}));
  EXPECT_EQ(list[2]->ActionId, 0x8000 | 300);
  EXPECT_EQ(list[3]->ActionId, 0x10005);
  EXPECT_EQ(list[4]->ActionId, -2);
  TMemoryStream again;
  WriteActionList(list, again);
  EXPECT_EQ(again.Bytes(), bytes);
}

// Known are -1 and the ids 0 to 230, with or without bit 15. 0x8000 | 300 fails because 300 is
// above the table. INT32_MIN and 0x10005 have low words of 0 and 5, so a test of the low word
// alone would let them through.
TEST(ActionList, OnlyTheInterpretersIdsAreKnown) {
  const struct {
    int32_t id;
    bool known;
  } cases[] = {{-1, true},      {0, true},         {230, true},     {230 | 0x8000, true}, {20 | 0x8000, true},
               {231, false},    {0x8000 | 300, false}, {0x7FFF, false}, {0x10005, false},     {-2, false},
               {INT32_MIN, false}};
  for (const auto& c : cases) EXPECT_EQ(IsKnownActionId(c.id), c.known) << c.id;
}

TEST(ScriptRecord, TruncationAtEveryOffsetRaisesReadError) {
  const std::vector<uint8_t> full = SampleScriptBytes();
  for (size_t keep = 0; keep < full.size(); ++keep) {
    SCOPED_TRACE(keep);
    TMemoryStream s(std::vector<uint8_t>(full.begin(), full.begin() + static_cast<long>(keep)));
    TTuvoScript script;
    EXPECT_THROW(script.LoadFromStream(s), EReadError);
    // Lines read before the failure may remain, but none may hold more parameter bytes than the
    // input had, so a claimed size is not allocated unchecked.
    for (const auto& line : script.Lines) EXPECT_LE(line->ParamSize(), static_cast<int32_t>(keep));
  }
}

// The masks flip the lowest bit, the top bit and the whole byte, which turns counts and sizes into
// slightly wrong, negative or huge values. A flip may still give a readable script, so both a
// normal return and EReadError are accepted; another exception would fail the test.
TEST(ScriptRecord, FlippedBytesNeverCrash) {
  const std::vector<uint8_t> full = SampleScriptBytes();
  for (size_t i = 0; i < full.size(); ++i) {
    for (uint8_t mask : {0x01, 0x80, 0xFF}) {
      std::vector<uint8_t> bytes = full;
      bytes[i] ^= mask;
      TMemoryStream s(bytes);
      TTuvoScript script;
      try {
        script.LoadFromStream(s);
      } catch (const EReadError&) {
      }
      // The sample has three lines; the bound leaves room for one more, so a damaged count cannot
      // fill the list with lines the data does not hold.
      EXPECT_LE(script.Lines.size(), 3u + 1u);
    }
  }
}

// Name, id, flag and parameters are copied and the old content of the destination goes. Hint text,
// decoded kinds and display text stay empty in the copy.
TEST(ActionList, CopyIsDeepAndLeavesCachesBehind) {
  TKPFExeActionList source;
  source.push_back(Line("P", 4, {9, 9}, 1));
  source.back()->Text = "hint";
  source.back()->Kinds = {1};
  source.back()->DisplayText = "shown";
  source.push_back(Line("Q", 2));
  TKPFExeActionList dest;
  dest.push_back(Line("gone", 1));
  CopyActionList(source, dest);
  ASSERT_EQ(dest.size(), 2u);
  EXPECT_NE(dest[0].get(), source[0].get());
  EXPECT_EQ(dest[0]->Name, "P");
  EXPECT_EQ(dest[0]->Flag, 1);
  EXPECT_EQ(dest[0]->ActionId, 4);
  EXPECT_EQ(dest[0]->Params, (std::vector<uint8_t>{9, 9}));
  EXPECT_TRUE(dest[0]->Text.empty());
  EXPECT_TRUE(dest[0]->Kinds.empty());
  EXPECT_TRUE(dest[0]->DisplayText.empty());
  EXPECT_EQ(dest[1]->ParamSize(), 0);
  // Changes the source after the copy: the 9 in the copy shows that the two share no bytes.
  source[0]->Params[0] = 1;
  EXPECT_EQ(dest[0]->Params[0], 9);

  // Source and destination are one list here, so emptying the destination first would lose the
  // lines.
  CopyActionList(dest, dest);  // onto itself keeps the lines
  EXPECT_EQ(dest.size(), 2u);
}

class ScriptUsesActionTest : public ::testing::Test {
 protected:
  // The returned pointer stays valid while more scripts are added, because each script is its own
  // heap object and just the owning pointers move when the list grows.
  TTuvoScript* Add(int32_t id) {
    scripts.push_back(std::make_unique<TTuvoScript>());
    scripts.back()->Id = id;
    return scripts.back().get();
  }
  TTuvoScriptList scripts;
};

TEST_F(ScriptUsesActionTest, DirectLinesAndCommentedOutLines) {
  TTuvoScript* a = Add(1);
  a->Lines.push_back(Line("x", 5));
  a->Lines.push_back(Line("y", 9 | kActionCommentedOut));
  EXPECT_TRUE(ScriptUsesAction(*a, 5, scripts));
  // The search is for the plain id 9, which the script holds with bit 15 set: a commented-out line
  // does not count as use.
  EXPECT_FALSE(ScriptUsesAction(*a, 9, scripts));
  EXPECT_FALSE(ScriptUsesAction(*a, 6, scripts));
}

TEST_F(ScriptUsesActionTest, FollowsCallsAndEndsOnCycles) {
  TTuvoScript* a = Add(1);
  TTuvoScript* b = Add(2);
  a->Lines.push_back(Line("call b", scRunScript, CallParams(2)));
  b->Lines.push_back(Line("call a", scRunScript, CallParams(1)));
  b->Lines.push_back(Line("only in b", 77));
  EXPECT_TRUE(ScriptUsesAction(*a, 77, scripts));
  // Script 1 calls 2 and 2 calls 1, and 78 is in neither, so the search cannot stop at a hit. It
  // has to remember visited scripts or it would go round without end.
  EXPECT_FALSE(ScriptUsesAction(*a, 78, scripts));
  EXPECT_TRUE(ScriptUsesAction(*a, scRunScript, scripts));
}

TEST_F(ScriptUsesActionTest, SelfCallsAndCommentedOutCallsAreNotFollowed) {
  TTuvoScript* a = Add(1);
  TTuvoScript* b = Add(2);
  a->Lines.push_back(Line("self", scRunScript, CallParams(1)));
  // The parameters name script 2 correctly and 77 is there, so following this call would turn the
  // result to true.
  a->Lines.push_back(Line("off", scRunScript | kActionCommentedOut, CallParams(2)));
  b->Lines.push_back(Line("x", 77));
  EXPECT_FALSE(ScriptUsesAction(*a, 77, scripts));
}

TEST_F(ScriptUsesActionTest, ShortCallParametersAreNotRead) {
  TTuvoScript* a = Add(1);
  // Id 0 is what a cut-off id would look like if its missing bytes were taken as zeros, so a
  // wrongly followed call would reach this script and find 77.
  TTuvoScript* b = Add(0);
  b->Lines.push_back(Line("x", 77));
  // Fewer than the eight bytes of kind and id: not followed, nothing read beyond.
  a->Lines.push_back(Line("call", scRunScript, {12, 0, 0, 0}));
  a->Lines.push_back(Line("call", scRunScript, {}));
  EXPECT_FALSE(ScriptUsesAction(*a, 77, scripts));
}

}  // namespace
}  // namespace tuvo
