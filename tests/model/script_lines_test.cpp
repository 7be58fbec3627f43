/*
 * Exercises the editing of a script's action lines: indentation and display text, default
 * parameters, moving, commenting out, copying, script names, undo and clipboard bytes. The tests
 * that reorder lines build a list with LinesOf, change it in place and compare the result of
 * Order, a string of the original positions. Selections are lists of line indexes, and a function
 * that moves or inserts lines returns the indexes where those lines end up. The token tests
 * compare parameter bytes with bytes built by hand.
 */
#include "model/script_edit/script_lines.h"

#include <gtest/gtest.h>

#include "byte_builder.h"
#include "script_edit_fixtures.h"

namespace tuvo {
namespace {

using test::Line;
using test::Tokens;

// The name records the starting position ("L0", "L1", ...) and the id becomes the ActionId, so a
// line can be recognised after a move even when several lines share one id.
TKPFExeActionList LinesOf(const std::vector<int32_t>& ids) {
  TKPFExeActionList lines;
  for (size_t i = 0; i < ids.size(); ++i) lines.push_back(Line(ids[i], {}, "L" + std::to_string(i)));
  return lines;
}

// Strips the one-letter prefix that LinesOf puts before the number. The string is unambiguous up
// to ten lines, as position 10 would take two characters.
std::string Order(const TKPFExeActionList& lines) {
  std::string s;
  for (const auto& l : lines) s += l->Name.substr(1);
  return s;
}

TEST(ScriptIndentation, BlocksIndentTheLinesBetweenTheirEnds) {
  // 27 with bit 15 set is 0x801B, which no longer equals the id that opens a block.
  const int32_t commentedIf = 27 | kActionCommentedOut;
  struct Case {
    const char* name;
    std::vector<int32_t> ids;
    std::vector<int32_t> levels;
  } cases[] = {
      {"flat", {4, 4}, {0, 0}},
      {"if .. end if", {27, 4, 29, 4}, {0, 1, 0, 0}},
      {"else stands at the outer level", {27, 4, 28, 4, 29}, {0, 1, 0, 1, 0}},
      {"while and for nest", {30, 144, 4, 145, 31}, {0, 1, 2, 1, 0}},
      {"an end without a start stays at 0", {29, 31, 4}, {0, 0, 0}},
      {"an else outside a block stays at 0", {28, 4}, {0, 0}},
      {"an open block runs to the end", {27, 27, 4}, {0, 1, 2}},
      {"a commented-out if opens nothing", {commentedIf, 4, 29}, {0, 0, 0}},
  };
  // For 27, 4, 28, 4, 29 the level rises to 1 after the if, drops to 0 for the else itself, rises
  // again behind it and ends at 0. The level cannot go below 0, so stray ends leave later lines
  // unshifted.
  for (const Case& c : cases) EXPECT_EQ(IndentLevels(LinesOf(c.ids)), c.levels) << c.name;
}

TEST(ScriptIndentation, DisplayTextIsIndentedThreeBlanksPerLevel) {
  const TActionScripts catalogue = test::SmallCatalogue();
  TKPF project;
  TKPFExeActionList lines;
  lines.push_back(Line(27, Tokens().Text(17, "a > 1")));
  lines.push_back(Line(4, Tokens().Text(16, "10")));
  lines.push_back(Line(28));
  lines.push_back(Line(29));
  // The levels come from the whole list in one pass, because LineDisplayText is given a single
  // line and cannot tell which blocks surround it.
  const std::vector<int32_t> levels = IndentLevels(lines);
  std::vector<std::string> shown;
  for (size_t i = 0; i < lines.size(); ++i) shown.push_back(LineDisplayText(*lines[i], levels[i], catalogue, project));
  EXPECT_EQ(shown, (std::vector<std::string>{"If a > 1", "   Wait 10", "Else", "End If"}));
}

TEST(ScriptIndentation, ACommentedOutLineKeepsItsActionsText) {
  const TActionScripts catalogue = test::SmallCatalogue();
  TKPF project;
  // The level is passed in by hand here: 1 gives the three blanks in front of the text, although
  // no block is open.
  auto line = Line(4 | kActionCommentedOut, Tokens().Text(16, "25"));
  EXPECT_EQ(LineDisplayText(*line, 1, catalogue, project), "   Wait 25");
  // An id the catalogue does not hold shows no text, commented out or not.
  EXPECT_EQ(LineDisplayText(*Line(99 | kActionCommentedOut), 0, catalogue, project), "");
  // -1 is the id of a line without an action. It also has bit 15 set, being all ones, yet must not
  // be taken for a commented-out action.
  EXPECT_EQ(LineDisplayText(*Line(-1), 0, catalogue, project), "");
}

TEST(DefaultTokens, EachKindStartsWithItsDefaultValue) {
  using test::Bytes;
  // The type string is split at "|", and each entry is a kind with an optional default after its
  // first colon, so "16:a:b" gives the text "a:b". "0:5|1" becomes kind 0, the Int32 5, kind 1 and
  // an empty text. A default that is not a number, as in "0:x1", gives 0, and kinds without a
  // value, such as 3 or 99, write just the kind.
  struct Case {
    std::string types;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"", {}},
      {"0:5|1", Bytes().I32(0).I32(5).I32(1).Z("")},
      {"0|8|12|13|14|18|21|26|30",
       Bytes().I32(0).I32(0).I32(8).I32(0).I32(12).I32(0).I32(13).I32(0).I32(14).I32(0).I32(18).I32(0)
           .I32(21).I32(0).I32(26).I32(0).I32(30).I32(0)},
      {"26:-12|30:5|0:x1", Bytes().I32(26).I32(-12).I32(30).I32(5).I32(0).I32(0)},
      {"1:hello|2|5|6|15:a b|16|17|20|27|29",
       Bytes().I32(1).Z("hello").I32(2).Z("").I32(5).Z("").I32(6).Z("").I32(15).Z("a b").I32(16).Z("")
           .I32(17).Z("").I32(20).Z("").I32(27).Z("").I32(29).Z("")},
      {"7|9:2|19|22|23|24|25|28:3",
       Bytes().I32(7).U8(0).I32(9).U8(2).I32(19).U8(0).I32(22).U8(0).I32(23).U8(0).I32(24).U8(0).I32(25).U8(0)
           .I32(28).U8(3)},
      {"3|4|10|11|99", Bytes().I32(3).I32(4).I32(10).I32(11).I32(99)},
      {"16:a:b", Bytes().I32(16).Z("a:b")},
  };
  for (const Case& c : cases) EXPECT_EQ(DefaultTokens(c.types), c.bytes) << c.types;
}

TEST(DefaultTokens, ANewLineTakesCaptionIdHintAndDefaults) {
  // The type string "14|16:3" has to arrive in the line as kind 14 with 0 and kind 16 with the
  // text "3", the same rule DefaultTokens follows.
  TKPFActionItem item = test::Item(41, "Set Number", "__0 := __1", "Variable|Number", "14|16:3");
  auto line = NewLineFor(item);
  EXPECT_EQ(line->Name, "Set Number");
  EXPECT_EQ(line->ActionId, 41);
  EXPECT_EQ(line->Text, "Set Number hint");
  EXPECT_EQ(line->Params, std::vector<uint8_t>(Tokens().Int(14, 0).Text(16, "3")));
}

TEST(LineOperations, MovesKeepTheMovedLinesSelected) {
  enum Op { Up, Down, Before };
  struct Case {
    const char* name;
    Op op;
    TLineSelection selection;
    int32_t before;
    std::string order;
    TLineSelection after;
  } cases[] = {
      {"up one", Up, {2}, 0, "02134", {1}},
      {"up a block", Up, {2, 3}, 0, "02314", {1, 2}},
      {"up two apart", Up, {1, 3}, 0, "10324", {0, 2}},
      {"up at the top does nothing", Up, {0, 2}, 0, "01234", {0, 2}},
      {"down one", Down, {1}, 0, "02134", {2}},
      {"down a block", Down, {1, 2}, 0, "03124", {2, 3}},
      {"down at the bottom does nothing", Down, {2, 4}, 0, "01234", {2, 4}},
      {"unsorted selection", Up, {3, 2, 3}, 0, "02314", {1, 2}},
      {"drag to the top", Before, {3, 4}, 0, "34012", {0, 1}},
      {"drag to the end", Before, {0, 2}, 5, "13402", {3, 4}},
      {"drag past the end", Before, {0}, 99, "12340", {4}},
      {"drag before itself", Before, {2}, 2, "01234", {2}},
      {"drag into the middle", Before, {0, 4}, 2, "10423", {1, 2}},
      {"indexes outside are dropped", Up, {-1, 7, 3}, 0, "01324", {2}},
  };
  for (const Case& c : cases) {
    TKPFExeActionList lines = LinesOf({0, 1, 2, 3, 4});
    TLineSelection after;
    if (c.op == Up) after = MoveLinesUp(lines, c.selection);
    if (c.op == Down) after = MoveLinesDown(lines, c.selection);
    if (c.op == Before) after = MoveLinesBefore(lines, c.selection, c.before);
    EXPECT_EQ(Order(lines), c.order) << c.name;
    EXPECT_EQ(after, c.after) << c.name;
  }
}

// One line at the edge is enough to block the whole selection, which agrees with the moves that do
// nothing above. With 5 lines, index 4 is the last one, so {1, 4} cannot go down.
TEST(LineOperations, MoveButtonsFollowTheSelection) {
  EXPECT_FALSE(CanMoveUp({}));
  EXPECT_FALSE(CanMoveUp({0, 3}));
  EXPECT_TRUE(CanMoveUp({1, 4}));
  EXPECT_FALSE(CanMoveDown({}, 5));
  EXPECT_FALSE(CanMoveDown({1, 4}, 5));
  EXPECT_TRUE(CanMoveDown({0, 3}, 5));
}

TEST(LineOperations, CommentSetsAndClearsBit15OfTheSelectedLines) {
  TKPFExeActionList lines = LinesOf({4, 27, -1, 29});
  SetCommented(lines, {0, 1, 2}, true);
  EXPECT_EQ(lines[0]->ActionId, 4 | 0x8000);
  EXPECT_EQ(lines[1]->ActionId, 27 | 0x8000);
  EXPECT_EQ(lines[2]->ActionId, -1);  // no action to switch off
  EXPECT_EQ(lines[3]->ActionId, 29);
  SetCommented(lines, {0, 1}, true);  // twice is still once
  EXPECT_EQ(lines[0]->ActionId, 4 | 0x8000);
  SetCommented(lines, {1, 3}, false);
  EXPECT_EQ(lines[0]->ActionId, 4 | 0x8000);
  EXPECT_EQ(lines[1]->ActionId, 27);
  EXPECT_EQ(lines[3]->ActionId, 29);
}

TEST(LineOperations, CopiesAreDeepAndInsertBeforeOrAppend) {
  TKPFExeActionList lines = LinesOf({0, 1, 2});
  lines[1]->Params = Tokens().Int(0, 9);
  lines[1]->Text = "hint";
  lines[1]->Flag = 3;
  // CopyLines carries the hint text along, unlike CopyActionList, which leaves it empty.
  TKPFExeActionList copied = CopyLines(lines, {1, 2});
  ASSERT_EQ(copied.size(), 2u);
  EXPECT_EQ(copied[0]->Text, "hint");
  EXPECT_EQ(copied[0]->Flag, 3);
  lines[1]->Params.clear();  // the copy owns its own bytes
  EXPECT_EQ(copied[0]->Params, std::vector<uint8_t>(Tokens().Int(0, 9)));

  // The same copies are inserted twice, so InsertCopies must clone them rather than move them out
  // of the list it is given.
  EXPECT_EQ(InsertCopies(lines, 0, copied), (TLineSelection{0, 1}));
  EXPECT_EQ(Order(lines), "12012");
  // -1 stands for no insertion point and appends: five lines are there already, so the new ones
  // get the indexes 5 and 6.
  EXPECT_EQ(InsertCopies(lines, -1, copied), (TLineSelection{5, 6}));
  EXPECT_EQ(Order(lines), "1201212");
  // The indexes refer to the list before the call and may be unsorted or repeated. Removing 0, 2
  // and 6 from 1201212 leaves 2121; deleting one by one in the given order would shift the later
  // indexes.
  DeleteLines(lines, {0, 6, 2, 2});
  EXPECT_EQ(Order(lines), "2121");
}

// The number follows the highest one in use, so Script_1 and Script_2 give Script_3 although
// Script_0 is free. Without a matching name it starts at 0, whatever NextScriptId says.
TEST(NewScriptName, TakesTheFirstFreeNumberAfterTheLastUsedOne) {
  struct Case {
    const char* name;
    std::vector<std::string> scripts;
    int32_t nextId;
    std::string expected;
  } cases[] = {
      {"none used", {"Greet"}, 3, "Script_0"},
      {"0 and 1 used", {"Script_0", "Script_1"}, 2, "Script_2"},
      {"only 3 used", {"Script_3"}, 5, "Script_4"},
      {"a gap before the last used one is not taken", {"Script_1", "Script_2"}, 4, "Script_3"},
      {"names compare exactly", {"script_0", "Script_00"}, 1, "Script_0"},
      {"empty project", {}, 1, "Script_0"},
      // The next id's own name is taken already: a new script must not turn into a
      // change of that one.
      {"the next id's name is in use", {"Script_0", "Script_1", "Script_2"}, 2, "Script_3"},
  };
  for (const Case& c : cases) {
    TKPF project;
    int32_t id = 1;
    // Ids start at 1 while the names start at 0, so a script's id and the number in its name
    // differ.
    for (const std::string& n : c.scripts) test::AddScript(project, id++, n);
    // Set after the scripts are added, so that the value of the case is the one in force.
    project.NextScriptId = c.nextId;
    EXPECT_EQ(NewScriptName(project), c.expected) << c.name;
  }
}

// A name needs a letter or underscore first, then letters, digits or underscores. The two
// bracketed choices pass as whole strings, while another bracketed text such as "[none]" fails.
// The byte 0xE9 is outside ASCII and is refused; where char is signed it arrives as a negative
// value.
TEST(ScriptNames, OnlyIdentifiersAndTheTwoChoicesPass) {
  struct Case {
    const char* name;
    bool valid;
  } cases[] = {
      {"Script_1", true}, {"_start2", true}, {"GREET", true}, {"a", true},
      {"[Select None]", true}, {"[CREATE NEW SCRIPT]", true},
      {"1script", false}, {"", false}, {"my script", false}, {"caf\xe9", false}, {"a-b", false},
      {"[none]", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidScriptName(c.name), c.valid) << c.name;
}

TEST(LineUndo, GoesBackToTheStateBeforeTheFirstChangeSinceTheLastUndo) {
  TLineUndo undo;
  TKPFExeActionList lines = LinesOf({0, 1, 2});
  EXPECT_FALSE(undo.CanUndo());
  EXPECT_FALSE(undo.Undo(lines));
  EXPECT_EQ(Order(lines), "012");

  undo.Save(lines);
  MoveLinesUp(lines, {2});
  // A snapshot is held already, so this second Save must not replace it. The list goes 012, 021,
  // 21, and one Undo returns straight to 012.
  undo.Save(lines);
  DeleteLines(lines, {0});
  EXPECT_EQ(Order(lines), "21");
  ASSERT_TRUE(undo.Undo(lines));
  EXPECT_EQ(Order(lines), "012");
  EXPECT_FALSE(undo.CanUndo());

  // A cut takes no snapshot of its own: after an undo it cannot be undone.
  DeleteLines(lines, {1});
  EXPECT_FALSE(undo.Undo(lines));
  EXPECT_EQ(Order(lines), "02");
}

TEST(LineClipboard, BytesCarryTheLinesAndDamageIsRefused) {
  TKPFExeActionList lines;
  lines.push_back(Line(4, Tokens().Text(16, "5"), "Wait"));
  lines.push_back(Line(27 | kActionCommentedOut, Tokens().Text(17, "a = 1"), "If"));
  const std::vector<uint8_t> bytes = LinesToBytes(lines);
  const TKPFExeActionList back = LinesFromBytes(bytes);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[1]->Name, "If");
  EXPECT_EQ(back[1]->ActionId, 27 | kActionCommentedOut);
  EXPECT_EQ(back[1]->Params, lines[1]->Params);
  // Each shorter prefix must throw, including the empty one at n = 0: no bytes at all is not the
  // same as an empty list.
  for (size_t n = 0; n < bytes.size(); ++n) {
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_THROW(LinesFromBytes(cut), EReadError) << n;
  }
  // The count claims over two thousand million lines with almost nothing behind it, so it has to
  // be refused and not used to reserve memory.
  std::vector<uint8_t> huge = test::Bytes().I32(0x7FFFFFFF).Z("x");
  EXPECT_THROW(LinesFromBytes(huge), EReadError);
}

// Unlike UnpackActionParams, this decoding takes no project, so a reference to a missing variable
// keeps its kind and id and encodes back to the same bytes.
TEST(RawTokens, DecodeKeepsEveryReferenceAndStopsAtADamagedToken) {
  const std::vector<uint8_t> bytes = Tokens().Int(0xFFFF, 4242).Text(15, "<%x%>").Byte(7, 2).Bare(3);
  bool complete = false;
  size_t used = 0;
  std::vector<TRawToken> t = DecodeTokens(bytes, &complete, &used);
  ASSERT_EQ(t.size(), 4u);
  EXPECT_TRUE(complete);
  EXPECT_EQ(used, bytes.size());
  EXPECT_EQ(t[0].Kind, 0xFFFF);
  EXPECT_EQ(t[0].Number, 4242);  // no variable has that id, the reference stays
  EXPECT_EQ(t[1].Text, "<%x%>");
  EXPECT_EQ(t[2].Number, 2);
  EXPECT_EQ(EncodeTokens(t), bytes);
  for (size_t n = 0; n < bytes.size(); ++n) {
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    t = DecodeTokens(cut, &complete, &used);
    EXPECT_LE(used, n);
    // What was decoded must encode to exactly the first `used` bytes. The first token takes 8
    // bytes, so a cut at 10 ends inside the second one and just those 8 count as used.
    EXPECT_EQ(EncodeTokens(t), std::vector<uint8_t>(cut.begin(), cut.begin() + static_cast<std::ptrdiff_t>(used)));
    // A cut that falls between two tokens counts as complete, as does the empty input.
    EXPECT_EQ(complete, used == n) << n;
  }
}

}  // namespace
}  // namespace tuvo
