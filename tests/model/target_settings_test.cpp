/*
 * Pins down the settings object of the editor: how comma text is split and joined, how file paths
 * are resolved, how XML fills the fields, and how events and movements are looked up. Each test
 * makes a TKPFPlugins for a folder, then loads XML or assigns fields directly, and reads back. The
 * fields hold the raw text, while the Get methods for paths resolve it against that folder and the
 * disk when called. Later tests load data/tuvos.xml from the source tree, first to compare it with
 * the built-in defaults and then as material for damaged input.
 */
#include "model/target_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace tuvo {
namespace {

namespace fs = std::filesystem;

// The body is pasted in without escaping, so a test that needs a literal < must write it as an
// entity. With "node" the properties are read from child elements; the attribute form is spelled
// out by its own test.
std::string Wrap(const std::string& body, const std::string& format = "node") {
  return "<?xml version=\"1.0\"?><data PropFormat=\"" + format + "\"><TKPFPlugins>" + body +
         "</TKPFPlugins></data>";
}

// Blanks around items vanish, but commas count: "a," gives a second, empty item. Empty text gives
// no items at all, whereas a pair of quotes gives one empty item. A missing closing quote is
// tolerated and the rest of the text becomes the item.
TEST(CommaTextTest, SplitsAtCommasAndUnquotedBlanksAndUndoublesQuotes) {
  struct Case {
    std::string text;
    TStrings items;
  } cases[] = {
      {"1,2", {"1", "2"}},
      {"a b,c", {"a", "b", "c"}},
      {"\"a b\",c", {"a b", "c"}},
      {"\"say \"\"hi\"\"\",x", {"say \"hi\"", "x"}},
      {"  a , b ", {"a", "b"}},
      {"a,", {"a", ""}},
      {"", {}},
      {"\"\"", {""}},
      {"\"unterminated", {"unterminated"}},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseCommaText(c.text), c.items) << c.text;
}

// The items cover what forces quoting: a blank, a comma and a quote inside, and an empty item at
// the end.
TEST(CommaTextTest, WritingAndReadingGiveTheSameItems) {
  const TStrings items = {"Stay on top", "a,b", "say \"x\"", "plain", ""};
  EXPECT_EQ(ParseCommaText(CommaText(items)), items);
  EXPECT_EQ(CommaText({"a b", "c"}), "\"a b\",c");
  // A lone empty item has to be written as two quotes, because empty text reads back as no items.
  EXPECT_EQ(CommaText({""}), "\"\"");
}

// Nothing is assigned here, so the getters fall back to names inside the folder given to the
// constructor.
TEST(TargetSettingsTest, PathDefaultsLieBesideTheEditor) {
  TKPFPlugins s("/opt/tuvo");
  EXPECT_EQ(s.GetPreviewFilename(), "/opt/tuvo/tuvo");
  EXPECT_EQ(s.GetStandardBuild(), "/opt/tuvo/tuvo");
  EXPECT_EQ(s.GetLibraryName(), "/opt/tuvo/tuvos.dll");
  EXPECT_EQ(s.GetLibraryXML(), "/opt/tuvo/dataxml.xml");
}

// Each occurrence of the token is replaced, so two in one path give two copies of the folder, and
// the double slash this makes is left alone. A path without the token comes back as stored.
TEST(TargetSettingsTest, CurrDirIsReplacedWhateverItsCase) {
  TKPFPlugins s("/opt/tuvo");
  // The backslash after the token comes out as a forward slash: "{CURRDIR}\stubs.dll" gives
  // "/opt/tuvo/stubs.dll".
  s.LibraryName = "{CURRDIR}\\stubs.dll";
  s.LibraryXML = "{CurrDir}/x/{currdir}.xml";
  s.PreviewFilename = "/usr/bin/other";
  EXPECT_EQ(s.GetLibraryName(), "/opt/tuvo/stubs.dll");
  EXPECT_EQ(s.GetLibraryXML(), "/opt/tuvo/x//opt/tuvo.xml");
  EXPECT_EQ(s.GetPreviewFilename(), "/usr/bin/other");
}

// With the editor's folder inside a build tree, the player is looked for in the sibling folder
// player and the library in the sibling folder bin. Real files are needed because the lookup
// depends on what exists.
TEST(TargetSettingsTest, InTheBuildTreeTheDefaultsFindThePlayerAndTheSharedFolder) {
  const fs::path root = fs::path(testing::TempDir()) / "tuvo_settings_tree";
  // A run that stopped early could leave editor/tuvo behind, and that file would win the first
  // check below.
  fs::remove_all(root);
  fs::create_directories(root / "editor");
  fs::create_directories(root / "player");
  fs::create_directories(root / "bin");
  // The stream is a temporary, so the file is closed, and thus on disk, when the statement ends.
  std::ofstream(root / "player" / "tuvo") << "x";
  std::ofstream(root / "bin" / "tuvos.dll") << "x";
  TKPFPlugins s((root / "editor").string());
  EXPECT_EQ(s.GetPreviewFilename(), (root / "player" / "tuvo").string());
  EXPECT_EQ(s.GetLibraryName(), (root / "bin" / "tuvos.dll").string());
  // Beside the editor wins over the build tree.
  std::ofstream(root / "editor" / "tuvo") << "x";
  // The same object now gives another answer, so the search has to happen at each call and its
  // result must not be kept.
  EXPECT_EQ(s.GetPreviewFilename(), (root / "editor" / "tuvo").string());
  fs::remove_all(root);
}

TEST(TargetSettingsTest, ReadsEveryPublishedProperty) {
  TKPFPlugins s("/e");
  // PlayProperties announces three lines but gives only l0 and l2; the gap has to become an empty
  // line so that l2 keeps its index. The other lists arrive as comma text.
  ASSERT_TRUE(s.LoadFromXml(Wrap(
      "<PreviewFilename>{currdir}/p</PreviewFilename><StandardBuild>sb</StandardBuild>"
      "<LibraryName>lib</LibraryName><LibraryXML>idx</LibraryXML>"
      "<EventList><o><ID>7</ID><Caption>Walk</Caption><Hint>h1</Hint></o><o><ID>8</ID><Caption>Run</Caption></o></EventList>"
      "<MovementList><o><ID>1</ID><Caption>Left</Caption><Paramdata>1,2</Paramdata>"
      "<Paramcaption>Step,\"Off screen\"</Paramcaption><ParamValue>firstx,0</ParamValue></o></MovementList>"
      "<PlayProperties Count=\"3\"><l0>once</l0><l2>loop;x</l2></PlayProperties>"
      "<SettingListData>\"Stay on top\",Drag</SettingListData><FrameEventData>f</FrameEventData>"
      "<PositionText>p</PositionText><PositionTemplate>\"Centre\"</PositionTemplate>"
      "<PositionTemplateLeft>\"(&lt;%SCREEN_WIDTH%&gt;-1) div 2\"</PositionTemplateLeft>"
      "<PositionTemplateTop>0</PositionTemplateTop>")));
  // The getter resolves the token, while the checks on the raw fields below see the text as it was
  // loaded.
  EXPECT_EQ(s.GetPreviewFilename(), "/e/p");
  EXPECT_EQ(s.StandardBuild, "sb");
  EXPECT_EQ(s.LibraryName, "lib");
  EXPECT_EQ(s.LibraryXML, "idx");
  ASSERT_EQ(s.EventList.size(), 2u);
  EXPECT_EQ(s.EventList[0].ID, 7);
  EXPECT_EQ(s.EventList[0].Hint, "h1");
  EXPECT_EQ(s.EventList[1].Caption, "Run");
  // The second event has no Hint element, which leaves the field empty and does not drop the
  // event.
  EXPECT_EQ(s.EventList[1].Hint, "");
  ASSERT_EQ(s.MovementList.size(), 1u);
  EXPECT_EQ(s.MovementParamCount(0), 2);
  EXPECT_EQ(s.MovementParamData(0, 0), 1);
  EXPECT_EQ(s.MovementParamData(0, 1), 2);
  // Captions are comma text, so the quotes hold the blank inside one item and are then removed.
  EXPECT_EQ(s.MovementParamCaption(0, 1), "Off screen");
  EXPECT_EQ(s.MovementParamValue(0, 0), "firstx");
  EXPECT_EQ(s.PlayProperties, (TStrings{"once", "", "loop;x"}));
  EXPECT_EQ(s.SettingListData, (TStrings{"Stay on top", "Drag"}));
  EXPECT_EQ(s.FrameEventData, (TStrings{"f"}));
  EXPECT_EQ(s.PositionText, (TStrings{"p"}));
  EXPECT_EQ(s.PositionTemplate, (TStrings{"Centre"}));
  // Two layers are undone in order: XML turns the entities into < and >, then the comma text rules
  // strip the quotes that kept the blanks from splitting the expression.
  EXPECT_EQ(s.PositionTemplateLeft, (TStrings{"(<%SCREEN_WIDTH%>-1) div 2"}));
  EXPECT_EQ(s.PositionTemplateTop, (TStrings{"0"}));
}

// Simple properties move into attributes, but a list stays a child element whose records carry
// their own fields as attributes.
TEST(TargetSettingsTest, AttributeFormReadsPropertiesFromAttributes) {
  TKPFPlugins s("/e");
  ASSERT_TRUE(s.LoadFromXml(
      "<data PropFormat=\"attr\"><TKPFPlugins LibraryName=\"a.dll\"><EventList><o ID=\"3\" Caption=\"X\"/></EventList>"
      "</TKPFPlugins></data>"));
  EXPECT_EQ(s.LibraryName, "a.dll");
  ASSERT_EQ(s.EventList.size(), 1u);
  EXPECT_EQ(s.EventList[0].ID, 3);
}

// Damaged or foreign input must leave the fields as the constructor set them, so each case is
// compared with an untouched object.
TEST(TargetSettingsTest, UnknownElementsAndBadValuesKeepTheDefaults) {
  const TKPFPlugins defaults("/e");
  struct Case {
    const char* name;
    std::string xml;
  } cases[] = {
      {"not xml", "<data><TKPFPlugins><oops"},
      {"empty", ""},
      {"other root object", "<data><Something><LibraryName>x</LibraryName></Something></data>"},
      {"unknown elements", Wrap("<Colour>red</Colour><LibraryNameX>x</LibraryNameX>")},
      {"bad list count", Wrap("<PlayProperties Count=\"many\"><l0>x</l0></PlayProperties>")},
      {"negative list count", Wrap("<PlayProperties Count=\"-3\"/>")},
  };
  for (const auto& c : cases) {
    TKPFPlugins s("/e");
    // The return value is ignored on purpose: the cases differ in whether the XML can be parsed,
    // and only the state left behind matters here.
    s.LoadFromXml(c.xml);
    EXPECT_EQ(s.LibraryName, defaults.LibraryName) << c.name;
    // With a Count of "many" the whole list is refused: the valid l0 line beside it must not
    // replace the defaults.
    EXPECT_EQ(s.PlayProperties, defaults.PlayProperties) << c.name;
    EXPECT_EQ(s.EventList.size(), defaults.EventList.size()) << c.name;
    EXPECT_EQ(s.SettingListData, defaults.SettingListData) << c.name;
  }
  TKPFPlugins s("/e");
  EXPECT_TRUE(s.LoadFromXml(Wrap("<EventList><o><ID>seven</ID><Caption>A</Caption></o></EventList>")));
  ASSERT_EQ(s.EventList.size(), 1u);
  // A number that cannot be read becomes 0 and the rest of the record is kept, so one bad field
  // does not cost the event.
  EXPECT_EQ(s.EventList[0].ID, 0);
  EXPECT_EQ(s.EventList[0].Caption, "A");
  EXPECT_FALSE(s.LoadFromFile("/nonexistent/tuvos.xml"));
}

// The match is exact in case. A result of 0 is also the index of the first event, so a caller
// cannot tell "not found" from a match there.
TEST(TargetSettingsTest, EventIndexByCaptionGivesTheLastMatchOrZero) {
  TKPFPlugins s("/e");
  s.EventList = {{0, "A", ""}, {1, "B", ""}, {2, "B", ""}, {3, "C", ""}};
  EXPECT_EQ(s.EventIndexByCaption("B"), 2);
  EXPECT_EQ(s.EventIndexByCaption("C"), 3);
  EXPECT_EQ(s.EventIndexByCaption("b"), 0);
  EXPECT_EQ(s.EventIndexByCaption("nope"), 0);
}

// The captions are quoted even where comma text would not need it, as "None" shows.
TEST(TargetSettingsTest, MovementCaptionsAndBadIndexesAndNumbers) {
  TKPFPlugins s("/e");
  // The second movement is uneven on purpose: two data items of which "x" is no number, two
  // captions, and a single value.
  s.MovementList = {{0, "None", "", "", ""}, {1, "Left", "1,x", "a,b", "1"}};
  EXPECT_EQ(s.GetMovementCaptions(), "\"None\",\"Left\"");
  EXPECT_EQ(s.MovementCaption(1), "Left");
  // The count comes from the parameter data, so an empty text means no parameters.
  EXPECT_EQ(s.MovementParamCount(0), 0);
  EXPECT_THROW(s.MovementCaption(2), EListError);
  EXPECT_THROW(s.MovementParamCount(-1), EListError);
  // Index 1 exists here but holds "x", hence a conversion error; the two checks after it ask for
  // items beyond the end and get a list error.
  EXPECT_THROW(s.MovementParamData(1, 1), EConvertError);
  EXPECT_THROW(s.MovementParamValue(1, 1), EListError);
  EXPECT_THROW(s.MovementParamCaption(1, 2), EListError);
}

// The shipped file says what the built-in defaults say, and its movement kinds are
// the project object's movement numbers with the parameters its step reads.
TEST(TargetSettingsTest, ShippedFileMatchesTheBuiltInDefaults) {
  TKPFPlugins shipped("/e");
  ASSERT_TRUE(shipped.LoadFromFile(std::string(TUVO_SOURCE_DIR) + "/data/tuvos.xml"));
  const TKPFPlugins builtIn("/e");
  EXPECT_EQ(shipped.PreviewFilename, "");
  // Compared through the getter, since the path that results is what matters, not how it is
  // spelled in the field.
  EXPECT_EQ(shipped.GetLibraryName(), builtIn.GetLibraryName());
  ASSERT_EQ(shipped.EventList.size(), builtIn.EventList.size());
  for (size_t i = 0; i < shipped.EventList.size(); ++i) {
    // The ids have to run 0, 1, 2 in list order, so an entry put in the middle of the file means
    // renumbering those after it.
    EXPECT_EQ(shipped.EventList[i].ID, static_cast<int32_t>(i));
    EXPECT_EQ(shipped.EventList[i].Caption, builtIn.EventList[i].Caption);
    EXPECT_EQ(shipped.EventList[i].Hint, builtIn.EventList[i].Hint);
  }
  ASSERT_EQ(shipped.MovementList.size(), 8u);
  for (size_t i = 0; i < shipped.MovementList.size(); ++i) {
    const auto& a = shipped.MovementList[i];
    const auto& b = builtIn.MovementList[i];
    EXPECT_EQ(a.ID, static_cast<int32_t>(i));
    EXPECT_EQ(a.Caption, b.Caption);
    EXPECT_EQ(a.Paramdata, b.Paramdata);
    EXPECT_EQ(a.Paramcaption, b.Paramcaption);
    EXPECT_EQ(a.ParamValue, b.ParamValue);
    const int n = shipped.MovementParamCount(static_cast<int>(i));
    for (int k = 0; k < n; ++k) {
      // Data, captions and values are separate comma texts. One with fewer items than the data
      // would throw here.
      EXPECT_NO_THROW(shipped.MovementParamCaption(static_cast<int>(i), k));
      EXPECT_NO_THROW(shipped.MovementParamValue(static_cast<int>(i), k));
      const int32_t type = shipped.MovementParamData(static_cast<int>(i), k);
      // Type 1 is a plain number and type 2 an animation, as the checks by movement kind below use
      // them.
      EXPECT_TRUE(type == 1 || type == 2);
    }
  }
  // Kinds 1 to 4 move by their first parameter and name the off-screen animation
  // second; kind 5 moves by two and names it third; kinds 6 and 7 follow the mouse
  // or a window at an offset of two numbers.
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(shipped.MovementParamData(k, 1), 2);
  EXPECT_EQ(shipped.MovementParamData(5, 2), 2);
  for (int k : {6, 7}) {
    ASSERT_EQ(shipped.MovementParamCount(k), 2) << k;
    EXPECT_EQ(shipped.MovementParamData(k, 0), 1) << k;
    EXPECT_EQ(shipped.MovementParamData(k, 1), 1) << k;
  }
  EXPECT_EQ(shipped.PlayProperties, builtIn.PlayProperties);
  EXPECT_EQ(shipped.SettingListData, builtIn.SettingListData);
  EXPECT_EQ(shipped.SettingListData.size(), 11u);  // one caption per project option byte
  EXPECT_EQ(shipped.FrameEventData, builtIn.FrameEventData);
  EXPECT_EQ(shipped.PositionText, builtIn.PositionText);
  EXPECT_EQ(shipped.PositionTemplate, builtIn.PositionTemplate);
  EXPECT_EQ(shipped.PositionTemplateLeft, builtIn.PositionTemplateLeft);
  EXPECT_EQ(shipped.PositionTemplateTop, builtIn.PositionTemplateTop);
  // The three lists run in parallel: entry i of the left and top expressions belongs to caption i,
  // so a template has to be added to all three.
  EXPECT_EQ(shipped.PositionTemplateLeft.size(), shipped.PositionTemplate.size());
  EXPECT_EQ(shipped.PositionTemplateTop.size(), shipped.PositionTemplate.size());
}

TEST(TargetSettingsTest, TruncatedOrFlippedFilesNeverCrash) {
  std::ifstream in(std::string(TUVO_SOURCE_DIR) + "/data/tuvos.xml", std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  ASSERT_FALSE(text.empty());
  // Steps of 7 bytes keep the number of loads down while the cuts still fall inside tags, values
  // and entities. The first round loads an empty text.
  for (size_t n = 0; n < text.size(); n += 7) {
    TKPFPlugins s("/e");
    s.LoadFromXml(text.substr(0, n));
    EXPECT_NO_THROW(s.GetMovementCaptions());
  }
  for (size_t i = 0; i < text.size(); i += 3) {
    std::string flipped = text;
    // Inverting all bits turns an ASCII byte into one above 0x7F, for example < (0x3C) into 0xC3,
    // which breaks both markup and encoding.
    flipped[i] = static_cast<char>(flipped[i] ^ 0xFF);
    TKPFPlugins s("/e");
    s.LoadFromXml(flipped);
    for (size_t k = 0; k < s.MovementList.size(); ++k) {
      const int item = static_cast<int>(k);
      for (int j = 0; j < s.MovementParamCount(item); ++j) {
        // A flipped digit can survive the load as text and fail only when converted. That error is
        // allowed; another kind would end the test as a failure.
        try {
          s.MovementParamData(item, j);
        } catch (const EConvertError&) {
        }
      }
    }
  }
}

}  // namespace
}  // namespace tuvo
