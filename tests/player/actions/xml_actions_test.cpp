// Script actions on XML documents and memory streams: documents by name, the root's
// children by name and occurrence, element and attribute handles, and streams.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "model/variables.h"
#include "player/action_table.h"
#include "player/actions/stream_actions.h"
#include "player/feature_xml/xml_actions.h"
#include "player/script_runner.h"
#include "player/actions/action_test_support.h"
#include "util/settings.h"
#include "util/stream_io.h"

namespace tuvo {
namespace {

using testing::E;
using testing::EncodeTokens;
using testing::S;
using testing::ScriptMaker;
using testing::Tok;

// Runs single action lines against a project of its own and reads the results back from script
// variables. A test gives Do an action id and parameter tokens, then fetches with Value or Text
// what the line stored. Documents, streams and variables last for the whole test, so later lines
// build on earlier ones.
class XmlFixture : public ::testing::Test {
 protected:
  explicit XmlFixture(bool withXml = true) : runner(project), maker(project, runner) {
    runner.Closing = &closing;
    // The maker of document actions is global, so its value is kept before the lines below set or
    // clear it, and the destructor puts it back for the tests that follow.
    saved = XmlDocumentActions();
    if (withXml)
      InstallXmlFeature();
    else
      XmlDocumentActions() = nullptr;
    InstallXmlFamily(runner);
    SystemValues().LastError = 0;
  }
  ~XmlFixture() override { XmlDocumentActions() = saved; }

  // Integer variables, but those named for texts (s, t, v, text, name) hold texts.
  Tok V(const std::string& name) {
    // The whole name must match. A test that reads a result with Text uses one of these five
    // names; "first" or "prev" gets an integer variable.
    const bool text = name == "s" || name == "t" || name == "v" || name == "text" || name == "name";
    return text ? maker.TV(name) : maker.V(name);
  }
  static Tok Id(int32_t script) { return testing::Num(script); }
  // A variable parameter left empty ("no variable").
  static Tok NoVariable() { return testing::Gone(); }
  int32_t Value(const std::string& name) { return maker.Value(name); }
  std::string Text(const std::string& name) { return maker.Text(name); }
  void Do(int32_t id, const std::vector<Tok>& toks) { maker.Run(id, toks); }
  // A script that counts its runs in the variable of its name.
  int32_t CountingScript(const std::string& counter) {
    auto script = std::make_unique<TTuvoScript>();
    script->Id = nextScriptId++;
    auto line = NewExeAction();
    line->ActionId = scSetNumber;
    line->Flag = 1;
    // For the counter "oks" the expression is "<%oks%> + 1": the line reads the variable and
    // stores one more in it, so its value is the number of runs.
    line->Params = EncodeTokens({V(counter), E("<%" + counter + "%> + 1")});
    // Decoded while `line` still owns the action; the next statement moves it into the script.
    runner.DecodeLine(*line);
    script->Lines.push_back(std::move(line));
    project.Scripts.push_back(std::move(script));
    return project.Scripts.back()->Id;
  }
  void Load(const std::string& xml) { Do(scLoadXMLFromText, {S(xml)}); }
  std::string Xml() {
    Do(scGetXMLText, {V("text")});
    return Text("text");
  }

  // Members are built in this order: the runner takes the project and the maker takes both, so the
  // three must stay declared this way round.
  TKPF project;
  bool closing = false;
  TScriptRunner runner;
  ScriptMaker maker;
  TXmlActionsMaker saved;
  int32_t nextScriptId = 1;
};

// Drops spaces and line breaks everywhere, also between a tag and its attributes, so the expected
// strings read "<itemid=" for "<item id=". Comparisons then do not depend on how the document is
// indented.
std::string Squeezed(std::string s) {
  std::string out;
  for (char c : s)
    if (c != '\n' && c != ' ' && c != '\r') out += c;
  return out;
}

TEST_F(XmlFixture, DocumentsAreSelectedByNameAndANewRootIsNamedByTheFirstElement) {
  Do(scGetXMLRoot, {V("root")});
  EXPECT_EQ(Value("root"), 0);
  Do(scAddXMLElement, {S("item"), S("id"), S("7")});
  Do(scGetXMLRoot, {V("root")});
  EXPECT_NE(Value("root"), 0);
  Do(scGetXMLRootName, {V("name")});
  EXPECT_EQ(Text("name"), "tuvosxml");
  EXPECT_EQ(Squeezed(Xml()), "<?xmlversion=\"1.0\"?><tuvosxml><itemid=\"7\"/></tuvosxml>");

  // Another document, then back: "" selects DEFAULT, names ignore case.
  Do(scSelectXMLDocument, {S("other")});
  Do(scGetXMLRoot, {V("root")});
  EXPECT_EQ(Value("root"), 0);
  Do(scSelectXMLDocument, {S("")});
  Do(scCountXMLElements, {S("ITEM"), V("count")});
  EXPECT_EQ(Value("count"), 1);
  Do(scSelectXMLDocument, {S("OTHER")});
  Do(scCountXMLElements, {S("item"), V("count")});
  EXPECT_EQ(Value("count"), 0);

  // Freed, DEFAULT comes back empty; without a current document lines fail.
  Do(scSelectXMLDocument, {S("default")});
  Do(scFreeXMLDocument, {});
  // A marker value: a count with no current document must leave the 5, while a count in an empty
  // document writes 0, as the last lines show.
  Do(scSetNumber, {V("count"), E("5")});
  Do(scCountXMLElements, {S("item"), V("count")});
  EXPECT_EQ(Value("count"), 5);
  Do(scSelectXMLDocument, {S("DEFAULT")});
  Do(scCountXMLElements, {S("item"), V("count")});
  EXPECT_EQ(Value("count"), 0);
}

TEST_F(XmlFixture, RootChildrenByNameAndOccurrence) {
  Load("<r><a x=\"1\" y=\"2\"/><b>bee</b><a X=\"3\"/></r>");
  Do(scCountXMLElements, {S("A"), V("n")});
  EXPECT_EQ(Value("n"), 2);
  // n counts the matching attributes over the matching elements.
  Do(scGetXMLValue, {S("a"), S("x"), E("1"), V("v")});
  // Two attributes match, x="1" in the first a and X="3" in the last. Numbered from 0, occurrence
  // 1 is therefore the "3".
  EXPECT_EQ(Text("v"), "3");
  Do(scGetXMLValue, {S("b"), S(""), E("0"), V("v")});
  EXPECT_EQ(Text("v"), "bee");
  Do(scCountXMLAttributes, {S("a"), E("0"), V("n")});
  EXPECT_EQ(Value("n"), 2);
  Do(scCountXMLAttributes, {S("a"), E("5"), V("n")});
  EXPECT_EQ(Value("n"), 0);
  Do(scGetXMLAttributeNameAt, {S("A"), E("0"), E("1"), V("v")});
  EXPECT_EQ(Text("v"), "y");
  Do(scGetXMLAttributeNameAt, {S("A"), E("0"), E("9"), V("v")});
  EXPECT_EQ(Text("v"), "");
  // Positions count from 0 over children of every name: a, b, a. Position 2 is the second a;
  // counted from 1 it would be b.
  Do(scGetXMLRootChildName, {S("2"), V("v")});
  EXPECT_EQ(Text("v"), "a");
  Do(scSetXMLValue, {S("b"), S(""), E("0"), S("buzz")});
  // The second a has no z, so the attribute is added; the expected text shows it under the name
  // "Z".
  Do(scSetXMLAttribute, {S("a"), S("z"), E("1"), S("new")});
  Do(scDeleteXMLAttributeAt, {S("a"), E("0"), E("0")});
  Do(scDeleteXMLElement, {S("B"), E("0")});
  EXPECT_EQ(Squeezed(Xml()), "<?xmlversion=\"1.0\"?><r><ay=\"2\"/><aX=\"3\"Z=\"new\"/></r>");
  // An occurrence past the root's child count does nothing.
  Do(scSetXMLValue, {S("a"), S("y"), E("2"), S("never")});
  // With b deleted the root has two children, so occurrence 2 is the first one out of range.
  EXPECT_EQ(Squeezed(Xml()), "<?xmlversion=\"1.0\"?><r><ay=\"2\"/><aX=\"3\"Z=\"new\"/></r>");
}

TEST_F(XmlFixture, ElementsAndAttributesThroughHandles) {
  Load("<r><p:a k=\"v\" q:w=\"2\">one</p:a><b/><c>three</c></r>");
  Do(scGetXMLRoot, {V("root")});
  Do(scGetXMLChildCount, {V("n"), V("root")});
  EXPECT_EQ(Value("n"), 3);
  Do(scGetXMLFirstChild, {V("first"), V("root")});
  Do(scGetXMLChild, {V("again"), V("root"), E("0")});
  EXPECT_EQ(Value("first"), Value("again"));  // one handle per element
  Do(scGetXMLElementName, {V("s"), V("first")});
  EXPECT_EQ(Text("s"), "a");
  Do(scGetXMLElementPrefix, {V("s"), V("first")});
  EXPECT_EQ(Text("s"), "p");
  Do(scGetXMLElementValue, {V("s"), V("first")});
  EXPECT_EQ(Text("s"), "one");
  Do(scGetXMLLastChild, {V("last"), V("root")});
  Do(scSetNumber, {V("next"), E("77")});
  Do(scGetXMLNextSibling, {V("next"), V("last")});
  EXPECT_EQ(Value("next"), 77);  // the last child has no next sibling: unchanged
  Do(scGetXMLPreviousSibling, {V("prev"), V("last")});
  Do(scGetXMLElementName, {V("s"), V("prev")});
  EXPECT_EQ(Text("s"), "b");
  Do(scGetXMLParent, {V("parent"), V("first")});
  EXPECT_EQ(Value("parent"), Value("root"));
  // Unlike a missing sibling, which leaves its variable alone, the missing parent of the root is
  // written as 0.
  Do(scGetXMLParent, {V("parent"), V("root")});
  EXPECT_EQ(Value("parent"), 0);
  Do(scFindXMLChildByValue, {V("found"), V("root"), S("three"), E("0")});
  EXPECT_EQ(Value("found"), Value("last"));
  // Writes 0 over the handle found by the line before, since "B" is not "b"; the lines that
  // address the root's children by name ignore case.
  Do(scFindXMLChildByName, {V("found"), V("root"), S("B"), E("0")});
  EXPECT_EQ(Value("found"), 0);  // exact names here
  Do(scGetXMLChildValue, {V("s"), V("root"), S("c")});
  EXPECT_EQ(Text("s"), "three");

  Do(scGetXMLAttributeCount, {V("n"), V("first")});
  EXPECT_EQ(Value("n"), 2);
  Do(scGetXMLAttributeAt, {V("attr"), V("first"), E("1")});
  Do(scGetXMLAttributeName, {V("s"), V("attr")});
  EXPECT_EQ(Text("s"), "w");
  Do(scGetXMLAttributePrefix, {V("s"), V("attr")});
  EXPECT_EQ(Text("s"), "q");
  Do(scFindXMLAttribute, {V("k"), V("first"), S("k")});
  Do(scSetXMLAttributeValue, {V("k"), S("changed")});
  Do(scSetXMLAttributeName, {V("k"), S("key")});
  Do(scSetXMLAttributePrefix, {V("attr"), S("")});
  Do(scSetXMLElementPrefix, {V("first"), S("x")});
  Do(scSetXMLElementName, {V("first"), S("aa")});
  Do(scSetXMLElementAttribute, {V("first"), S("added"), S("1")});
  Do(scFindXMLAttributeByValue, {V("byValue"), V("first"), S("1")});
  EXPECT_NE(Value("byValue"), 0);
  Do(scAddXMLChild, {V("child"), V("last"), S("d"), S("four")});
  // Without a parent the new element goes under the root, behind its existing children: e follows
  // c in the expected text.
  Do(scAddXMLChild, {V("top"), NoVariable(), S("e"), S("five")});
  EXPECT_EQ(Squeezed(Xml()),
            "<?xmlversion=\"1.0\"?><r><x:aakey=\"changed\"w=\"2\"added=\"1\">one</x:aa><b/>"
            "<c>three<d>four</d></c><e>five</e></r>");

  // A position outside the list fails the line: the result stays.
  Do(scSetNumber, {V("child"), E("5")});
  // The root has four children by now, so position 9 is outside. The 5 replaced the handle of d to
  // make an unchanged result visible.
  Do(scGetXMLChild, {V("child"), V("root"), E("9")});
  EXPECT_EQ(Value("child"), 5);
}

TEST_F(XmlFixture, HandlesOfDeletedOrFreedItemsNameNothing) {
  Load("<r><a k=\"1\"><deep/></a><b/></r>");
  Do(scGetXMLRoot, {V("root")});
  Do(scGetXMLFirstChild, {V("a"), V("root")});
  Do(scGetXMLFirstChild, {V("deep"), V("a")});
  Do(scFindXMLAttribute, {V("k"), V("a"), S("k")});
  // Takes the whole subtree: the handles of a, of its child deep and of its attribute k end
  // together.
  Do(scDeleteXMLElementByHandle, {V("a")});
  for (const char* gone : {"a", "deep"}) {
    // Each check starts from "kept": a line whose handle names nothing must leave its result
    // variable alone.
    Do(scSetText, {V("s"), S("kept")});
    Do(scGetXMLElementName, {V("s"), V(gone)});
    EXPECT_EQ(Text("s"), "kept") << gone;
  }
  Do(scSetText, {V("s"), S("kept")});
  Do(scGetXMLAttributeValue, {V("s"), V("k")});
  EXPECT_EQ(Text("s"), "kept");
  // New elements made after the delete do not take over the old handles.
  for (int i = 0; i < 20; ++i) Do(scAddXMLChild, {V("x"), V("root"), S("n"), S("")});
  // The twenty elements above give storage released with a and deep a chance to be used again; the
  // old handle must still not lead to one of them.
  Do(scSetText, {V("s"), S("kept")});
  Do(scGetXMLElementName, {V("s"), V("deep")});
  EXPECT_EQ(Text("s"), "kept");
  // A document loaded anew, or freed, leaves its old handles naming nothing.
  Load("<r><b/></r>");
  Do(scSetText, {V("s"), S("kept")});
  Do(scGetXMLElementName, {V("s"), V("root")});
  EXPECT_EQ(Text("s"), "kept");
  Do(scGetXMLRoot, {V("root")});
  Do(scFreeXMLDocument, {});
  Do(scSelectXMLDocument, {S("DEFAULT")});
  Do(scSetText, {V("s"), S("kept")});
  Do(scGetXMLRootName, {V("s")});
  EXPECT_EQ(Text("s"), "");
  Do(scSetText, {V("s"), S("kept")});
  Do(scGetXMLElementName, {V("s"), V("root")});
  EXPECT_EQ(Text("s"), "kept");
  // The handles were given up together with their elements and documents, not merely made to fail
  // when used.
  EXPECT_EQ(runner.Handles.LiveCount(), 0);
}

TEST_F(XmlFixture, FindElementCountsTheListsThatHoldTheName) {
  struct Case {
    std::string xml;
    int skip;
    std::string id;  // empty: none found
  };
  // The number to skip counts child lists that hold the name, not elements. In the first document
  // ids 1 and 2 share one list, so skip 1 leads on to id 3. A list is looked through before the
  // levels below it: in the last document id 4 wins over the deeper id 1, and skip 1 then finds
  // none.
  const std::vector<Case> cases = {
      {"<r><a><x id=\"1\"/><x id=\"2\"/></a><b><c><x id=\"3\"/></c></b></r>", 0, "1"},
      {"<r><a><x id=\"1\"/><x id=\"2\"/></a><b><c><x id=\"3\"/></c></b></r>", 1, "3"},
      {"<r><a><x id=\"1\"/><x id=\"2\"/></a><b><c><x id=\"3\"/></c></b></r>", 2, ""},
      {"<r><a><x id=\"1\"/></a><x id=\"4\"/></r>", 0, "4"},
      {"<r><a><x id=\"1\"/></a><x id=\"4\"/></r>", 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xml + " skip " + std::to_string(c.skip));
    Load(c.xml);
    Do(scFindXMLElement, {V("found"), S("x"), E(std::to_string(c.skip))});
    if (c.id.empty()) {
      EXPECT_EQ(Value("found"), 0);
      continue;
    }
    Do(scFindXMLAttribute, {V("attr"), V("found"), S("id")});
    Do(scGetXMLAttributeValue, {V("s"), V("attr")});
    EXPECT_EQ(Text("s"), c.id);
  }
  // The root itself can be found, and without regard to case, unlike with scFindXMLChildByName.
  Do(scFindXMLElement, {V("found"), S("R"), E("0")});
  Do(scGetXMLRoot, {V("root")});
  EXPECT_EQ(Value("found"), Value("root"));
}

TEST_F(XmlFixture, DeepAndBrokenDocumentsNeitherCrashNorKeepHalfAState) {
  std::string deep;
  // At this depth, code that called itself once per level would need 100,000 nested calls to
  // parse, search or release the tree.
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  deep += "<x/>";
  for (int i = 0; i < 100000; ++i) deep += "</a>";
  Load(deep);
  Do(scFindXMLElement, {V("found"), S("x"), E("0")});
  EXPECT_NE(Value("found"), 0);
  Do(scGetXMLRoot, {V("root")});
  Load("<broken><");  // fails: the document is empty again
  Do(scGetXMLRoot, {V("root")});
  EXPECT_EQ(Value("root"), 0);
  Do(scSetText, {V("s"), S("kept")});
  // This handle came from the deep document: a load that fails ends the old handles too.
  Do(scGetXMLElementName, {V("s"), V("found")});
  EXPECT_EQ(Text("s"), "kept");
}

TEST_F(XmlFixture, LoadingReportsThroughLastErrorAndTheScriptsItNames) {
  QTemporaryDir dir;
  const int32_t ok = CountingScript("oks");
  const int32_t failed = CountingScript("fails");
  const std::string good = dir.filePath("good.xml").toStdString();
  // The temporary stream closes at the end of the statement, so the text is in the file before the
  // load reads it.
  std::ofstream(good) << "<r><a/></r>";
  const std::string bad = dir.filePath("bad.xml").toStdString();
  std::ofstream(bad) << "<r><a></r>";
  Do(scLoadXMLFile, {S(good), Id(ok), Id(failed)});
  EXPECT_EQ(SystemValues().LastError, 0);
  // The code tells broken text (1) from a missing file (404). Both run the second script, while a
  // good load runs the first.
  Do(scLoadXMLFile, {S(bad), Id(ok), Id(failed)});
  EXPECT_EQ(SystemValues().LastError, 1);
  Do(scLoadXMLFile, {S(dir.filePath("missing.xml").toStdString()), Id(ok), Id(failed)});
  EXPECT_EQ(SystemValues().LastError, 404);
  EXPECT_EQ(Value("oks"), 1);
  EXPECT_EQ(Value("fails"), 2);

  Do(scNewStream, {V("stream")});
  Do(scWriteText, {V("stream"), S("<r><z/></r>")});
  // Writing left the position at the end of the stream, after the text's closing zero byte. The
  // load finds z all the same, with no line to go back to the start.
  Do(scLoadXMLFromStream, {V("stream"), Id(ok), Id(failed)});
  EXPECT_EQ(SystemValues().LastError, 0);
  Do(scCountXMLElements, {S("z"), V("n")});
  EXPECT_EQ(Value("n"), 1);
  Do(scLoadXMLFromStream, {V("nothing"), Id(ok), Id(failed)});
  EXPECT_EQ(SystemValues().LastError, 1);
  EXPECT_EQ(Value("oks"), 2);
  EXPECT_EQ(Value("fails"), 3);

  // Only ".xml" names are saved; a relative name goes to the documents folder.
  const std::string saved = dir.filePath("out.XML").toStdString();
  // The extension is accepted in capitals. The local `saved` hides the fixture's member of that
  // name, from which the destructor still restores the maker.
  Do(scSaveXMLFile, {S(saved)});
  Do(scSaveXMLFile, {S(dir.filePath("out.txt").toStdString())});
  EXPECT_TRUE(QFile::exists(QString::fromStdString(saved)));
  EXPECT_FALSE(QFile::exists(dir.filePath("out.txt")));
}

std::vector<uint8_t> FileBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST_F(XmlFixture, StreamsAreWrittenReadSavedAndFreed) {
  QTemporaryDir dir;
  Do(scNewStream, {V("s")});
  // 511 is 0x1FF and only the low byte is stored, so 255 is read back below.
  Do(scWriteByte, {V("s"), E("511")});
  Do(scWriteWord, {V("s"), E("65535")});
  Do(scWriteInteger, {V("s"), E("-2")});
  Do(scWriteText, {V("s"), S("hi")});
  Do(scGetStreamSize, {V("size"), V("s")});
  EXPECT_EQ(Value("size"), 1 + 2 + 4 + 3);
  Do(scGetStreamPosition, {V("pos"), V("s")});
  EXPECT_EQ(Value("pos"), 10);
  // Reading and writing share one position, which stands at 10 after the writes. The reads repeat
  // the order and widths of the writes.
  Do(scSetStreamPosition, {V("s"), E("0")});
  Do(scReadByte, {V("b"), V("s")});
  Do(scReadWord, {V("w"), V("s")});
  Do(scReadInteger, {V("i"), V("s")});
  Do(scReadText, {V("t"), V("s")});
  EXPECT_EQ(Value("b"), 255);
  EXPECT_EQ(Value("w"), 65535);
  EXPECT_EQ(Value("i"), -2);
  EXPECT_EQ(Text("t"), "hi");
  // Past the end a read fails: the variable stays.
  Do(scReadByte, {V("b"), V("s")});
  EXPECT_EQ(Value("b"), 255);

  const std::string data = dir.filePath("data.dat").toStdString();
  Do(scSaveStream, {V("s"), S(data)});
  // In order: the byte, the word, -2 with its lowest byte first (FE FF FF FF), and the text with
  // its closing zero. ".KPFDAT" is added behind ".dat", and loading by the same short name finds
  // the file.
  EXPECT_EQ(FileBytes(data + ".KPFDAT"), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 'h', 'i', 0}));
  Do(scNewStream, {V("copy")});
  Do(scLoadStream, {V("copy"), S(data)});
  Do(scGetStreamSize, {V("size"), V("copy")});
  EXPECT_EQ(Value("size"), 10);
  Do(scSeekStreamEnd, {V("copy")});
  Do(scGetStreamPosition, {V("pos"), V("copy")});
  EXPECT_EQ(Value("pos"), 10);
  Do(scClearStream, {V("copy")});
  // The source comes first, then the target. All ten bytes are copied although s stands at its
  // end, and the copy starts at position 0.
  Do(scCopyStream, {V("s"), V("copy")});
  Do(scGetStreamPosition, {V("pos"), V("copy")});
  EXPECT_EQ(Value("pos"), 0);
  Do(scGetStreamSize, {V("size"), V("copy")});
  EXPECT_EQ(Value("size"), 10);

  const int32_t handle = Value("s");
  Do(scFreeObject, {V("s")});
  EXPECT_EQ(Value("s"), 0);
  EXPECT_EQ(runner.Streams().Find(handle), nullptr);
  Do(scSetNumber, {V("size"), E("-1")});
  // Puts the freed handle back into the variable: it must lead to no stream, so size keeps its -1.
  Do(scSetNumber, {V("s"), E(std::to_string(handle))});
  Do(scGetStreamSize, {V("size"), V("s")});
  EXPECT_EQ(Value("size"), -1);
}

TEST_F(XmlFixture, RelativeDataFilesLiveInTheDocumentsFolderAndStreamsHaveALimit) {
  Do(scNewStream, {V("s")});
  Do(scWriteText, {V("s"), S("saved")});
  Do(scSaveStream, {V("s"), S("xml_actions_test_data")});
  const std::string saved = GetMyDocumentsFolder() + "/xml_actions_test_data.KPFDAT";
  EXPECT_TRUE(QFile::exists(QString::fromStdString(saved)));
  Do(scNewStream, {V("back")});
  Do(scLoadStream, {V("back"), S("xml_actions_test_data")});
  Do(scReadText, {V("t"), V("back")});
  EXPECT_EQ(Text("t"), "saved");
  // The file is in the documents folder, which no temporary directory clears away.
  QFile::remove(QString::fromStdString(saved));

  const int64_t limit = MaxScriptStreamSize();
  // The limit is global, and 8 bytes hold exactly two integers. Nothing before it is put back may
  // leave the test early, as a failing ASSERT would.
  MaxScriptStreamSize() = 8;
  Do(scNewStream, {V("small")});
  Do(scWriteInteger, {V("small"), E("1")});
  Do(scWriteInteger, {V("small"), E("2")});
  Do(scWriteInteger, {V("small"), E("3")});  // past the limit: fails
  Do(scSetStreamPosition, {V("small"), E("100000000")});
  Do(scWriteByte, {V("small"), E("1")});  // nor does a far position grow it
  MaxScriptStreamSize() = limit;
  Do(scGetStreamSize, {V("size"), V("small")});
  EXPECT_EQ(Value("size"), 8);
}

TEST(StreamDataFileNameTest, AddsTheDataExtensionUnlessItIsThereOrXml) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Only a dot in the last part of the path starts an extension: "dir.v2\\a" has none, gets one,
  // and its backslash becomes a slash. Known extensions are matched without regard to case.
  for (const Case& c : {Case{"a.dat", "a.dat.KPFDAT"}, Case{"a.xml", "a.xml"}, Case{"a.XmL", "a.XmL"},
                        Case{"a.kpfdat", "a.kpfdat"}, Case{"dir.v2\\a", "dir.v2/a.KPFDAT"}, Case{"a", "a.KPFDAT"}})
    EXPECT_EQ(StreamDataFileName(c.in), c.out) << c.in;
  EXPECT_EQ(StreamDataFileName("a.dat", "/home/u/Documents"), "/home/u/Documents/a.dat.KPFDAT");
  EXPECT_EQ(StreamDataFileName("/tmp/a.xml", "/home/u/Documents"), "/tmp/a.xml");
}

class NoXmlFeature : public XmlFixture {
 protected:
  NoXmlFeature() : XmlFixture(false) {}
};

TEST_F(NoXmlFeature, StreamsWorkAndDocumentLinesDoNothing) {
  Do(scNewStream, {V("s")});
  Do(scWriteInteger, {V("s"), E("9")});
  Do(scGetStreamSize, {V("size"), V("s")});
  EXPECT_EQ(Value("size"), 4);
  // The 3 has to survive: without the feature the line writes nothing, whereas an empty document
  // would give 0.
  Do(scSetNumber, {V("root"), E("3")});
  Do(scAddXMLElement, {S("a"), S(""), S("")});
  Do(scGetXMLRoot, {V("root")});
  EXPECT_EQ(Value("root"), 3);
}

}  // namespace
}  // namespace tuvo
