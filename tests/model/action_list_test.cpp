/*
 * Checks the text shown for script actions, the catalogue those actions come from, and the
 * breakpoint list with its file form. Rendering takes a display pattern and a run of binary
 * tokens, looks up ids in a project and puts the results in place of the placeholders. The
 * catalogue tests load XML from strings and then query by id, position and set name, while one
 * test uses the shared catalogue of the editor. The breakpoint tests compare written streams byte
 * by byte, so they fix the layout of the file.
 */
#include "model/action_list.h"

#include <gtest/gtest.h>

#include "model/breakpoints.h"
#include "model/kpf_editor.h"
#include "script_edit_fixtures.h"
#include "util/stream.h"

namespace tuvo {
namespace {

using test::Tokens;

// The ids 7, 3 and 4 are what the tokens in the tests refer to; any other id stands for a deleted
// object.
class ActionTextTest : public testing::Test {
 protected:
  void SetUp() override {
    auto v = std::make_unique<TTuvoVariable>();
    v->Id = 7;
    v->Name = "MyCounter";
    project_.Variables.push_back(std::move(v));
    auto s = std::make_unique<TTuvoScript>();
    s->Id = 3;
    s->Name = "Greet";
    project_.Scripts.push_back(std::move(s));
    auto f = std::make_unique<TTuvoForm>();
    f->Id = 4;
    f->Name = "Options";
    project_.Forms.push_back(std::move(f));
    sets_.push_back({"Style", "bold,italic,underline"});
  }
  // The set list name for a token comes from the item's flags, not from the token bytes, so flags
  // must be set before rendering.
  std::string Render(const std::string& display, const Tokens& t, const std::string& flags = "") {
    TKPFActionItem item;
    item.Display = display;
    item.SetParamsFlag(flags);
    return RenderActionText(item, t.bytes.data(), t.bytes.size(), sets_, project_);
  }
  TKPF project_;
  TKPFSetofList sets_;
};

TEST_F(ActionTextTest, TokensFillTheirPlaceholders) {
  struct Case {
    const char* name;
    std::string display;
    Tokens tokens;
    std::string flags;
    std::string expected;
  };
  // Token n fills __n, so "__1 = __0" takes the second token first. The same variable, id 7, shows
  // as "<%mycounter%>" in kind 14 but as "MyCounter" in kind 0xFFFF. A missing script or variable
  // gives "null", a missing form nothing. Kind 21 sets the object that a later kind 19 property
  // belongs to; without it the property is empty. Flags are split at "|", so "|style" names a list
  // for token 1 only, and mask 5 has bits 0 and 2 set, giving bold and underline.
  const Case cases[] = {
      {"first _& takes the value", "Wait _& ms", Tokens().Int(0, 250), "", "Wait 250 ms"},
      {"numbered out of order", "__1 = __0", Tokens().Text(1, "hello").Int(14, 7), "", "<%mycounter%> = hello"},
      {"byte kind then integer", "Show __0 at __1", Tokens().Byte(9, 1).Int(0, 12), "",
       "Show Showmodal (Stop until close) at 12"},
      {"unknown show mode", "[__0]", Tokens().Byte(9, 3), "", "[]"},
      {"deleted script", "Run __0", Tokens().Int(12, 99), "", "Run null"},
      {"script by id", "Run __0", Tokens().Int(12, 3), "", "Run Greet"},
      {"form by id, missing form empty", "__0|__1", Tokens().Int(8, 4).Int(8, 5), "", "Options|"},
      {"string expression quoted", "Say __0", Tokens().Text(15, "hi"), "", "Say \"hi\""},
      {"expression with a variable", "Say __0", Tokens().Text(15, "a<%x%>"), "", "Say a<%x%>"},
      {"empty sound name", "Play __0", Tokens().Text(6, ""), "", "Play \"\""},
      {"empty integer expression", "Move __0", Tokens().Text(16, ""), "", "Move 0"},
      {"sound modes", "__0 __1", Tokens().Byte(7, 2).Byte(7, 9), "", "Loop_Forever Unknown"},
      {"missing variable", "Set __0", Tokens().Int(18, 1), "", "Set null"},
      {"variable reference keeps its name", "__0", Tokens().Int(0xFFFF, 7), "", "MyCounter"},
      {"form property", "Form.__1", Tokens().Int(21, 0).Byte(19, 13), "", "Form.stayontop"},
      {"menu property", "Popup.__1", Tokens().Int(21, 1).Byte(19, 4), "", "Popup.script"},
      {"property of no object kind", "x__0", Tokens().Byte(19, 1), "", "x"},
      {"object kinds", "__0,__1", Tokens().Int(21, 3).Int(21, 4), "", "Current Object,"},
      {"set mask", "Font __1", Tokens().Int(0, 0).Int(30, 5), "|style", "Font [bold,underline]"},
      {"set mask zero", "Font __0", Tokens().Int(30, 0), "style", "Font []"},
      {"set list missing", "Font __0", Tokens().Int(30, 5), "nolist", "Font "},
      {"every occurrence of __n", "__0+__0", Tokens().Int(26, -3), "", "-3+-3"},
      {"unused placeholders stay", "A __5", Tokens().Int(0, 1), "", "A __5"},
  };
  for (const Case& c : cases) EXPECT_EQ(Render(c.display, c.tokens, c.flags), c.expected) << c.name;
}

TEST_F(ActionTextTest, TruncatedOrFlippedTokensNeverReadPastTheEnd) {
  // The run mixes strings, integers and a byte, so the cuts fall inside a kind, a length and a
  // value at some point.
  const Tokens t = Tokens().Text(15, "hello").Int(14, 7).Byte(9, 1).Int(30, 3).Int(12, 3);
  // The end is inclusive, so both the empty run and the complete one are tried.
  for (size_t cut = 0; cut <= t.bytes.size(); ++cut) {
    // The shortened run is copied to its own buffer, so its end is the true end of the memory and
    // a memory checker can catch a read beyond it.
    std::vector<uint8_t> part(t.bytes.begin(), t.bytes.begin() + static_cast<long>(cut));
    TKPFActionItem item;
    item.Display = "__0 __1 __2 __3 __4";
    (void)RenderActionText(item, part.data(), part.size(), sets_, project_);
    for (size_t i = 0; i < part.size(); ++i) {
      std::vector<uint8_t> flipped = part;
      // Flipping eight bits turns small lengths and kinds into large or unknown ones, which must
      // not lead the reader outside the buffer. There is no text to compare; finishing without a
      // bad read is the result.
      flipped[i] ^= 0xFF;
      (void)RenderActionText(item, flipped.data(), flipped.size(), sets_, project_);
    }
  }
  TKPFActionItem item;
  item.Display = "none";
  // A null pointer counts as no tokens even with a length of 12, and the display text comes back
  // unchanged.
  EXPECT_EQ(RenderActionText(item, nullptr, 12, sets_, project_), "none");
}

TEST(ActionCatalogueTest, LookupsByIdAndSetLists) {
  TActionScripts c;
  ASSERT_TRUE(c.LoadFromXml(R"(<?xml version="1.0"?>
<data PropFormat="node"><TActionScripts>
  <KPFActionList>
    <o><ID>30</ID><Caption>While</Caption><Display>While __0</Display><ActionIndex>9</ActionIndex></o>
    <o><ID>27</ID><Caption>If</Caption><Display>If __0</Display><ParamsFlag>a|images</ParamsFlag></o>
    <o><ID>27</ID><Caption>If again</Caption><ActionIndex>3</ActionIndex><Invisible>1</Invisible><QC>1</QC></o>
  </KPFActionList>
  <KPFSetOf><o><ID>Style</ID><Value>a,b</Value></o><o><ID>STYLE</ID><Value>x,y,z</Value></o></KPFSetOf>
</TActionScripts></data>)"));
  ASSERT_EQ(c.KPFActionList.size(), 3u);
  // The top bit is ignored in this lookup: 0x801E without 0x8000 is 30, the first item. ActionById
  // does not drop the bit, so the same value finds nothing there.
  EXPECT_EQ(ActionIndexById(c.KPFActionList, 0x801E), 0);
  EXPECT_EQ(c.ActionById(0x801E), nullptr);
  ASSERT_NE(c.ActionById(27), nullptr);
  // Two items share id 27 and the later one wins.
  EXPECT_EQ(c.ActionById(27)->Caption, "If again");
  EXPECT_EQ(c.ActionById(27)->Invisible, 1);
  EXPECT_EQ(c.ActionById(27)->QC, 1);
  EXPECT_EQ(ActionIndexById(c.KPFActionList, 99), -1);
  EXPECT_EQ(ActionItem(c.KPFActionList, 3), nullptr);
  EXPECT_EQ(ActionItem(c.KPFActionList, -1), nullptr);
  // An item without an ActionIndex gets 255, which puts it behind the items with smaller numbers
  // when sorted.
  EXPECT_EQ(c.KPFActionList[1].ActionIndex, 255);
  EXPECT_EQ(c.KPFActionList[1].ParamFlag(1), "images");
  EXPECT_EQ(c.KPFActionList[1].ParamFlag(2), "");
  // Set names ignore case, and of the two lists called "Style" the later one answers.
  EXPECT_EQ(c.SetOfValues("style"), "x,y,z");
  EXPECT_EQ(c.SetOfValues("none"), "");
  // Bits 0 and 2 of 5 pick x and z from "x,y,z". A zero mask still gives brackets, while an
  // unknown list gives an empty text.
  EXPECT_EQ(c.SetOfMaskText("Style", 5), "[x,z]");
  EXPECT_EQ(c.SetOfMaskText("Style", 0), "[]");
  EXPECT_EQ(c.SetOfMaskText("none", 5), "");
  EXPECT_EQ(SetOfName(c.KPFSetOf, 1), "STYLE");
  EXPECT_EQ(SetOfName(c.KPFSetOf, 2), "");
  // With no tokens the placeholder stays in the text; an unknown id gives an empty text instead of
  // an error.
  EXPECT_EQ(c.ActionText(30, nullptr, 0, TKPF()), "While __0");
  EXPECT_EQ(c.ActionText(31, nullptr, 0, TKPF()), "");

  c.SortByActionIndex();
  // The order by index is 3, 9, 255, so the item that was last comes first.
  EXPECT_EQ(c.KPFActionList[0].Caption, "If again");
  EXPECT_EQ(c.KPFActionList[1].Caption, "While");
  EXPECT_EQ(c.KPFActionList[2].Caption, "If");
  EXPECT_EQ(c.KPFActionList[2].ParamFlag(1), "images") << "the flags travel with their item";
}

TEST(ActionCatalogueTest, AttributeFormAndDocumentsThatAreNoCatalogue) {
  TActionScripts c;
  ASSERT_TRUE(c.LoadFromXml(R"(<data PropFormat="attr"><TActionScripts><KPFActionList>
    <o ID="5" Caption="Five" LibraryUnit="uXML"/></KPFActionList></TActionScripts></data>)"));
  ASSERT_EQ(c.KPFActionList.size(), 1u);
  EXPECT_EQ(c.KPFActionList[0].ID, 5);
  EXPECT_EQ(c.BuildActions().at(0).LibraryUnit, "uXML");

  EXPECT_FALSE(c.LoadFromXml("<data><TActionScripts>")) << "broken XML";
  EXPECT_EQ(c.KPFActionList.size(), 1u) << "a refused document changes nothing";
  // Well-formed XML without a catalogue is accepted and empties the list, unlike broken XML, which
  // is refused and leaves the old items in place.
  EXPECT_TRUE(c.LoadFromXml("<data><Other/></data>"));
  EXPECT_TRUE(c.KPFActionList.empty());
  EXPECT_THROW(c.LoadFromFile("/nonexistent/lib/actionscript.xml"), EFOpenError);
}

TEST(ActionCatalogueTest, EveryProjectOfTheEditorSharesTheShippedCatalogue) {
  TKPFEditor a, b;
  ASSERT_NE(a.ActionCatalogue, nullptr);
  // Both editors point to one object, so a change made through one would show in the other.
  EXPECT_EQ(a.ActionCatalogue, b.ActionCatalogue);
  const TKPFActionList& list = a.ActionCatalogue->KPFActionList;
  ASSERT_EQ(list.size(), 231u) << "lib/actionscript.xml is found beside the program";
  // Neighbours may be equal, since several items can share an index; the list only must not go
  // down.
  for (size_t i = 1; i < list.size(); ++i) EXPECT_LE(list[i - 1].ActionIndex, list[i].ActionIndex);
}

TEST(BreakpointTest, ToggleTwiceLeavesNoneAndTheFileHoldsEachBreakpoint) {
  TKPFBreakPointList list;
  TMemoryStream empty;
  WriteBreakpoints(list, empty);
  // Even an empty list writes its count, as a four-byte zero.
  EXPECT_EQ(empty.Bytes(), (std::vector<uint8_t>{0, 0, 0, 0}));

  // The result tells the new state: true when the breakpoint was added, false when it was taken
  // out.
  EXPECT_TRUE(ToggleBreakpoint(list, 3, 1));
  EXPECT_FALSE(ToggleBreakpoint(list, 3, 1));
  EXPECT_TRUE(list.empty());

  ToggleBreakpoint(list, 3, 1);
  // The number 258 needs two bytes, 2 and 1 with the low one first, so the stream check also
  // settles the byte order.
  ToggleBreakpoint(list, 258, 0);
  EXPECT_EQ(BreakPointIndexOf(list, 258, 0), 1);
  // The two numbers are not interchangeable; swapped, they name a different breakpoint.
  EXPECT_EQ(BreakPointIndexOf(list, 0, 258), -1);
  EXPECT_EQ(BreakPointItem(list, 2), nullptr);
  ASSERT_NE(BreakPointItem(list, 0), nullptr);
  EXPECT_EQ(BreakPointItem(list, 0)->MessageID, TKPFEvent::OnExecuteScript);
  TMemoryStream two;
  WriteBreakpoints(list, two);
  // The count 2 comes first, then 12 bytes per breakpoint: a 1, followed by the two numbers given
  // to ToggleBreakpoint. That makes 4 + 2 x 12 = 28 bytes, in the order of insertion.
  EXPECT_EQ(two.Bytes(), (std::vector<uint8_t>{2, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0,  //
                                               1, 0, 0, 0, 2, 1, 0, 0, 0, 0, 0, 0}));

  TKPFEditor p;
  EXPECT_FALSE(p.HasBreakpoints());
  p.Breakpoints = list;
  EXPECT_TRUE(p.HasBreakpoints());
  TMemoryStream written;
  p.WriteBreakpoints(written);
  // The project writes the same bytes as the free function, so both ways give the same file.
  EXPECT_EQ(written.Bytes(), two.Bytes());
  p.Clear();
  EXPECT_FALSE(p.HasBreakpoints()) << "a project's breakpoints go with it";
}

}  // namespace
}  // namespace tuvo
