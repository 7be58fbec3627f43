// The parameter panel as data: the choices each kind offers, the values a line's
// tokens show, and the tokens the rows write back.
#include "model/script_edit/parameter_rows.h"

#include <gtest/gtest.h>

#include "script_edit_fixtures.h"

namespace tuvo {
namespace {

using test::Tokens;
using Strings = std::vector<std::string>;

class ParameterRowsTest : public testing::Test {
 protected:
  // The mixed case of Walk and idle, and of Greet and bye, shows that animations and scripts are
  // listed in order ignoring case; a plain byte order would put Walk and Greet first. Forms keep
  // the project's order, so Options stays before About.
  void SetUp() override {
    catalogue_ = test::SmallCatalogue();
    for (const char* name : {"Walk", "idle"}) {
      auto a = NewTuvoEvent();
      a->Name = name;
      project_.Animations.push_back(std::move(a));
    }
    auto s = std::make_unique<TTuvoSound>();
    s->FileName = "C:\\media\\Bell.wav";
    project_.Sounds.push_back(std::move(s));
    auto m = std::make_unique<TTuvoMenu>();
    m->Name = "Quit";
    project_.Menus.push_back(std::move(m));
    test::AddForm(project_, 5, "Options");
    test::AddForm(project_, 9, "About");
    test::AddScript(project_, 3, "Greet");
    test::AddScript(project_, 4, "bye");
    test::AddVar(project_, 7, "Count", vtInteger);
    test::AddVar(project_, 8, "Title", vtString);
  }
  // The last member holds the two names that kind 28 offers. A context is made afresh for each
  // call, so it reflects the fixture's current project.
  TParameterContext Context() { return {project_, catalogue_, {"Speed", "Volume"}}; }
  TParameterRow Row(const std::string& type, const std::string& flag = "") {
    return SetUpParameterRow(type, flag, Context());
  }
  // Messages are handed over only to a caller that asks for them; otherwise they are dropped.
  std::vector<uint8_t> Write(const std::vector<TParameterRow>& rows, Strings* messages = nullptr) {
    Strings m;
    std::vector<uint8_t> bytes = WriteEditorTokens(rows, Context(), m);
    if (messages) *messages = m;
    return bytes;
  }
  TActionScripts catalogue_;
  TKPF project_;
};

// Variables are filtered by type: kind 0 offers integers, kind 1 strings, and kinds 17 and 18
// both. Where names and variables share a list, the variables come first here. Kind 3 takes no
// value, so its list is empty.
TEST_F(ParameterRowsTest, EachKindOffersItsChoices) {
  struct Case {
    std::string type;
    TRowStyle style;
    Strings items;
  } cases[] = {
      {"0", TRowStyle::Editable, {"<%Count%>"}},
      {"1", TRowStyle::Editable, {"<%Title%>"}},
      {"2", TRowStyle::List, {"<%Title%>", "<RANDOM FROM ALL EVENT>", "<RANDOM FROM SAME EVENT>", "idle", "Walk"}},
      {"6", TRowStyle::List, {"Bell.wav"}},
      {"7", TRowStyle::List, {"Play once", "Re-Play when loop", "Continous Loop", "Play forever (Not for WAV Format)"}},
      {"8", TRowStyle::List, {"Options", "About"}},
      {"9", TRowStyle::List, {"Show", "Showmodal (Stop until close)", "Show and lost focus"}},
      {"12", TRowStyle::List, {"<%Title%>", "<None>", "bye", "Greet"}},
      {"13", TRowStyle::List, {"<%Title%>"}},
      {"14", TRowStyle::List, {"<%Count%>"}},
      {"17", TRowStyle::Editable, {"<%Count%>", "<%Title%>"}},
      {"18", TRowStyle::List, {"<%Count%>", "<%Title%>"}},
      {"21", TRowStyle::List, {"Form", "Popup Menu", "Sound", "Current Object"}},
      {"23", TRowStyle::List, {"psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear", "psInsideFrame"}},
      {"24", TRowStyle::List,
       {"bsSolid", "bsClear", "bsHorizontal", "bsVertical", "bsFDiagonal", "bsBDiagonal", "bsCross", "bsDiagCross"}},
      {"28", TRowStyle::List, {"Speed", "Volume"}},
      {"29", TRowStyle::List, {"Options.Web1", "About.Web1"}},
      {"30", TRowStyle::ReadOnly, {"<%Count%>"}},
      {"3", TRowStyle::List, {}},
  };
  for (const Case& c : cases) {
    const TParameterRow row = Row(c.type);
    EXPECT_EQ(row.Style, c.style) << c.type;
    EXPECT_EQ(row.Items, c.items) << c.type;
  }
  // For the longer lists the size or one position is enough to notice a dropped or shifted entry,
  // which would change the number a choice stands for.
  EXPECT_EQ(Row("22").Items.size(), 16u);
  EXPECT_EQ(Row("22").Items.back(), "pmNotXor");
  EXPECT_EQ(Row("25").Items.at(7), "Bold italic underline");
}

TEST_F(ParameterRowsTest, RowsFollowTheLabelsWithDefaultsAndFlags) {
  // Labels, kinds and flags are parallel lists. "0:3" means kind 0 with the default 3. In the
  // flags a blank separates as the bar does, so "|images fontstyle" gives the first row none, the
  // second images and the third fontstyle.
  const TKPFActionItem item = test::Item(60, "Draw", "", "Width|Picture|Style|", "0:3|29|30", "|images fontstyle");
  const std::vector<TParameterRow> rows = SetUpParameterRows(item, Context());
  ASSERT_EQ(rows.size(), 3u);  // an empty last label makes no row
  EXPECT_EQ(rows[0].Label, "Width");
  EXPECT_EQ(rows[0].Text, "3");
  EXPECT_EQ(rows[1].Flag, "images");
  // The flag adds each form's Pic to the Web1 entries that kind 29 offers without it, grouped by
  // object before form.
  EXPECT_EQ(rows[1].Items, (Strings{"Options.Web1", "About.Web1", "Options.Pic", "About.Pic"}));
  EXPECT_EQ(rows[2].Flag, "fontstyle");
  // Five labels yield four rows: the fifth parameter gets none.
  const TKPFActionItem five = test::Item(61, "Many", "", "a|b|c|d|e", "0|0|0|0|0");
  EXPECT_EQ(SetUpParameterRows(five, Context()).size(), 4u);
}

TEST_F(ParameterRowsTest, TokensShowInTheirRows) {
  const TKPFActionItem item = test::Item(70, "All", "", "a|b|c|d", "0|2|12|18");
  std::vector<TParameterRow> rows = SetUpParameterRows(item, Context());
  // A row shows the list's own spelling, not the token's: WALK selects Walk. Scripts and variables
  // are found by id, so 4 gives bye and 8 gives <%Title%>.
  LoadParameterValues(rows, Tokens().Int(0, -25).Text(2, "WALK").Int(12, 4).Int(18, 8), Context());
  EXPECT_EQ(rows[0].ValueText(), "-25");
  EXPECT_EQ(rows[1].ValueText(), "Walk");
  EXPECT_EQ(rows[2].ValueText(), "bye");
  EXPECT_EQ(rows[3].ValueText(), "<%Title%>");

  rows = SetUpParameterRows(test::Item(71, "More", "", "a|b|c|d", "8|9|30|0"), Context());
  // Set after the rows are built, because loading needs the flag to turn a mask into names: 5 is 1
  // + 4, hence bold and underline.
  rows[2].Flag = "fontstyle";
  // The form value 9 is an id and selects About, the second item, whereas the mode value 2 is a
  // position and selects the third.
  LoadParameterValues(rows, Tokens().Int(8, 9).Byte(9, 2).Int(30, 5).Int(0xFFFF, 7), Context());
  EXPECT_EQ(rows[0].ValueText(), "About");
  EXPECT_EQ(rows[1].ValueText(), "Show and lost focus");
  EXPECT_EQ(rows[2].ValueText(), "[bold,underline]");
  EXPECT_EQ(rows[3].ValueText(), "<%Count%>");
}

// An Int token takes eight bytes. With fewer than 8 the first row keeps its default 4, and from 8
// on it shows 9; the script row stays empty until all 16 are there. A partly present token
// therefore changes nothing.
TEST_F(ParameterRowsTest, MissingOrDamagedTokensLeaveTheRowsAsSetUp) {
  const TKPFActionItem item = test::Item(72, "Two", "", "a|b", "0:4|12");
  const std::vector<uint8_t> full = Tokens().Int(0, 9).Int(12, 3);
  for (size_t n = 0; n <= full.size(); ++n) {
    std::vector<TParameterRow> rows = SetUpParameterRows(item, Context());
    LoadParameterValues(rows, std::vector<uint8_t>(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n)),
                        Context());
    EXPECT_EQ(rows[0].ValueText(), n >= 8 ? "9" : "4") << n;
    EXPECT_EQ(rows[1].ValueText(), n >= 16 ? "Greet" : "") << n;
  }
  std::vector<TParameterRow> rows = SetUpParameterRows(item, Context());
  // Script 77 does not exist and no row has kind 13, so the default and the empty selection both
  // survive.
  LoadParameterValues(rows, Tokens().Int(12, 77).Int(13, 99), Context());  // names nothing
  EXPECT_EQ(rows[0].ValueText(), "4");
  EXPECT_EQ(rows[1].ItemIndex, -1);
}

TEST_F(ParameterRowsTest, FlippedTokensNeverReadPastTheEnd) {
  // The four kinds cover a type, a name, a single-byte value and a set, so the flips reach
  // different ways of loading.
  const TKPFActionItem item = test::Item(74, "Four", "", "a|b|c|d", "21|29|19|30", "|||fontstyle");
  const std::vector<uint8_t> good = Tokens().Int(21, 1).Text(29, "Quit").Byte(19, 2).Int(30, 3);
  for (size_t i = 0; i < good.size(); ++i) {
    for (uint8_t flip : {uint8_t{0xFF}, uint8_t{0x80}, uint8_t{0x01}}) {
      std::vector<uint8_t> damaged = good;
      damaged[i] ^= flip;
      std::vector<TParameterRow> rows = SetUpParameterRows(item, Context());
      LoadParameterValues(rows, damaged, Context());
      for (const TParameterRow& row : rows) {
        // A damaged value must end as a valid position or as -1 for no choice; writing the rows
        // back below then works on the same state.
        EXPECT_GE(row.ItemIndex, -1) << i;
        EXPECT_LT(row.ItemIndex, static_cast<int32_t>(row.Items.size())) << i;
      }
      Strings messages;
      WriteEditorTokens(rows, Context(), messages);
    }
  }
}

// The type row governs the two rows after it. Assigning ItemIndex alone refills nothing:
// ObjectTypeChanged must follow, with the type row's position, to rebuild the object and property
// lists.
TEST_F(ParameterRowsTest, AnObjectTypeFillsTheObjectAndPropertyRows) {
  const TKPFActionItem item = test::Item(32, "Get", "", "Type|Object|Property|Variable", "21|29|19|18");
  std::vector<TParameterRow> rows = SetUpParameterRows(item, Context());
  // The name is matched ignoring case, and property 3 is a position in the form list of 22, which
  // holds Filename there.
  LoadParameterValues(rows, Tokens().Int(21, 0).Text(29, "options.edit1").Byte(19, 3).Int(18, 7), Context());
  EXPECT_EQ(rows[1].Items, (Strings{"Options", "Options.Edit1", "Options.Web1", "Options.Pic", "About",
                                    "About.Edit1", "About.Web1", "About.Pic", "<%Title%>"}));
  EXPECT_EQ(rows[1].ValueText(), "Options.Edit1");
  EXPECT_EQ(rows[2].ValueText(), "Filename");
  EXPECT_EQ(rows[2].Items.size(), 22u);

  rows[0].ItemIndex = 1;
  ObjectTypeChanged(rows, 0, Context());
  EXPECT_EQ(rows[1].Items, (Strings{"Quit", "<%Title%>"}));
  EXPECT_EQ(rows[2].Items, (Strings{"Add", "Caption", "Enabled", "Remove", "Script", "Tag", "Visible"}));
  // The old choice is cleared, since its position would mean another property in the new list.
  EXPECT_EQ(rows[2].ItemIndex, -1);
  rows[0].ItemIndex = 2;
  ObjectTypeChanged(rows, 0, Context());
  EXPECT_EQ(rows[1].Items, (Strings{"Bell.wav", "<%Title%>"}));
  EXPECT_EQ(rows[2].Items, (Strings{"Filename"}));
  EXPECT_TRUE(rows[1].Enabled);
  rows[0].ItemIndex = 3;
  ObjectTypeChanged(rows, 0, Context());
  // The current object needs no name, so its row is switched off while the property row is still
  // filled.
  EXPECT_FALSE(rows[1].Enabled);
  EXPECT_EQ(rows[2].Items.at(1), "Cursor");
  EXPECT_EQ(rows[2].Items.at(3), "Filename");
}

// A typed <%name%> becomes a 0xFFFF token with the variable's id, or -1 if no variable has that
// name. Having no choice is written differently by kind: -1 for a form or variable, 0 for a sound
// mode. In expressions a bare variable name is wrapped in marks and keeps the case it was typed
// in, so count becomes <%count%>. Text that is no number, such as 4x, is stored as 0 without a
// message.
TEST_F(ParameterRowsTest, RowsWriteTheTokensOfTheirKinds) {
  struct Case {
    const char* name;
    std::string type;
    std::string text;  // typed, or the item chosen in a choose-only box
    std::vector<uint8_t> expected;
  } cases[] = {
      {"integer", "0", "42", Tokens().Int(0, 42)},
      {"integer that is no number", "0", "4x", Tokens().Int(0, 0)},
      {"integer variable typed", "0", "<%count%>", Tokens().Int(0xFFFF, 7)},
      {"unknown variable typed", "0", "<%nobody%>", Tokens().Int(0xFFFF, -1)},
      {"text", "1", "hello", Tokens().Text(1, "hello")},
      {"text variable", "1", "<%Title%>", Tokens().Int(0xFFFF, 8)},
      {"colour", "26", "255", Tokens().Int(26, 255)},
      {"animation", "2", "Walk", Tokens().Text(2, "Walk")},
      {"sound mode", "7", "Continous Loop", Tokens().Byte(7, 2)},
      {"no sound mode chosen", "7", "", Tokens().Byte(7, 0)},
      {"form", "8", "About", Tokens().Int(8, 9)},
      {"no form", "8", "", Tokens().Int(8, -1)},
      {"script", "12", "bye", Tokens().Int(12, 4)},
      {"no script", "12", "<None>", Tokens().Int(12, 0)},
      {"string variable", "13", "<%Title%>", Tokens().Int(13, 8)},
      {"no variable", "18", "", Tokens().Int(18, -1)},
      {"bare names in an integer expression", "16", "count*2+(Count)", Tokens().Text(16, "<%count%>*2+(<%Count%>)")},
      {"marked names stay", "16", "<%Count%> - 1", Tokens().Text(16, "<%Count%> - 1")},
      {"condition", "17", "Count >= 2", Tokens().Text(17, "<%Count%> >= 2")},
      {"object type", "21", "Sound", Tokens().Int(21, 2)},
      {"no value", "3", "", Tokens().Bare(3)},
      {"string expression", "15", "a + b", Tokens().Text(15, "a + b")},
  };
  for (const Case& c : cases) {
    TParameterRow row = Row(c.type);
    // A choose-only row takes its value from a selected item, the others from their text.
    if (row.Style == TRowStyle::List)
      row.Select(c.text, false);
    else
      row.Text = c.text;
    Strings messages;
    EXPECT_EQ(Write({row}, &messages), c.expected) << c.name;
    EXPECT_TRUE(messages.empty()) << c.name;
  }
}

// The name is marked before the check, so the message quotes <%Count%> and not the typed Count.
// The token is still written, with empty text, which keeps the parameter in its place.
TEST_F(ParameterRowsTest, AConditionWithoutAComparisonIsRefusedAndStoredEmpty) {
  TParameterRow row = Row("17");
  row.Text = "Count";
  Strings messages;
  EXPECT_EQ(Write({row}, &messages), std::vector<uint8_t>(Tokens().Text(17, "")));
  EXPECT_EQ(messages, (Strings{"<%Count%> is not valid boolean expression"}));
}

// The names stand for 1, 2, 4 and 8 in the order bold, italic, underline, strikeout.
// "[strikeout,italic]" gives 8 + 2 = 10 whatever the order in the text, and blanks around a name
// are ignored.
TEST_F(ParameterRowsTest, SetsWriteTheBitsOfTheNamesTheyHold) {
  TParameterRow row = Row("30", "fontstyle");
  struct Case {
    std::string text;
    uint32_t mask;
  } cases[] = {
      {"[]", 0}, {"[bold]", 1}, {"[bold,underline]", 5}, {"[strikeout,italic]", 10}, {"[ bold , italic ]", 3},
      {"[notbold]", 0},  // only whole names count
      {"", 0},
  };
  for (const Case& c : cases) {
    row.Text = c.text;
    EXPECT_EQ(Write({row}), std::vector<uint8_t>(Tokens().Int(30, static_cast<int32_t>(c.mask)))) << c.text;
  }
  // A list name the catalogue lacks gives an empty mask, not an error.
  EXPECT_EQ(SetTextToMask("[bold]", "nosuchlist", catalogue_), 0u);
}

// Loading and writing must be exact inverses, or merely opening a line in the panel would alter
// it. The expression checks that an already marked <%Count%> is not wrapped a second time.
TEST_F(ParameterRowsTest, LoadedRowsWriteBackTheSameTokens) {
  const TKPFActionItem item = test::Item(73, "Mixed", "", "a|b|c|d", "14|16|7|12");
  const std::vector<uint8_t> tokens = Tokens().Int(14, 7).Text(16, "<%Count%> + 1").Byte(7, 3).Int(12, 3);
  std::vector<TParameterRow> rows = SetUpParameterRows(item, Context());
  LoadParameterValues(rows, tokens, Context());
  EXPECT_EQ(Write(rows), tokens);
}

}  // namespace
}  // namespace tuvo
