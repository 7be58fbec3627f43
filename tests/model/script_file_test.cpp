// Script files: the bytes written, reading them back, damaged files, and the import
// that points a script's variable references at the variables of another project.
#include "model/script_edit/script_file.h"

#include <gtest/gtest.h>

#include "byte_builder.h"
#include "model/script_edit/script_lines.h"
#include "model/script_tokens.h"
#include "script_edit_fixtures.h"

namespace tuvo {
namespace {

using test::Bytes;
using test::Line;
using test::Tokens;

// The project is needed besides the lines because the file also carries its next variable id and
// its user variables.
std::vector<uint8_t> FileBytes(const std::string& name, int32_t trigger, const TKPFExeActionList& lines,
                               const TKPF& project) {
  TMemoryStream s;
  WriteScriptFile(s, name, trigger, lines, project);
  return s.TakeBytes();
}

// Errors from the reader pass through to the caller, which the damaged-file tests rely on. Bytes
// left over after the file are not checked here.
TScriptFile ReadBytes(const std::vector<uint8_t>& bytes) {
  TMemoryStream s(bytes);
  TScriptFile file;
  ReadScriptFile(s, file);
  return file;
}

std::vector<uint8_t> ProjectBytes(TKPFEditor& p) {
  TMemoryStream out;
  // The ASSERT macros return without a value and so cannot be used in a function that returns one.
  // A failure is noted and the bytes written so far are still returned.
  EXPECT_TRUE(p.WriteProject(out, false, true, 255, false, false));
  return out.TakeBytes();
}

TEST(ScriptFileFormat, NameTriggerLinesAndTheUserVariablesInCompactForm) {
  TKPFEditor project;
  project.AddSystemVariables();  // never written
  test::AddVar(project, 3, "Count", vtInteger, "42");
  test::AddVar(project, 4, "Title", vtString, "Hi");
  // Higher than the 5 that adding id 4 leaves, so the test shows that the project's own counter is
  // stored and not the highest id plus one.
  project.NextVariableId = 9;
  TKPFExeActionList lines;
  lines.push_back(Line(41, Tokens().Int(14, 3).Text(16, "<%Count%> + 1"), "Set Number"));
  // The flag sits in the same number as the action id: 29 is 0x1D, and with the flag it is stored
  // as 0x801D. The line has no parameters, so its size is 0.
  lines.push_back(Line(29 | kActionCommentedOut, {}, "End If"));

  // The first token takes 8 bytes and the second 4 + 13 + 1 = 18, so the size written before them
  // is 26.
  const std::vector<uint8_t> tokens = Tokens().Int(14, 3).Text(16, "<%Count%> + 1");
  const std::vector<uint8_t> expected = Bytes()
                                            .Z("Greet")
                                            .I32(2)
                                            .I32(2)  // lines
                                            .Z("Set Number").I32(41).I32(1).I32(static_cast<int32_t>(tokens.size()))
                                            .Raw(tokens)
                                            .Z("End If").I32(0x801D).I32(1).I32(0)
                                            .I32(9)  // next variable id
                                            .U8(2)   // compact count
                                            .I32(3).Short("Count").U8(0).I32(42)
                                            .I32(4).Short("Title").U8(1).Z("Hi");
  EXPECT_EQ(FileBytes("Greet", 2, lines, project), expected);

  // Reads the hand-built bytes, not the writer's output, so a mistake shared by writer and reader
  // cannot hide.
  const TScriptFile back = ReadBytes(expected);
  EXPECT_EQ(back.Name, "Greet");
  EXPECT_EQ(back.Trigger, 2);
  ASSERT_EQ(back.Lines.size(), 2u);
  EXPECT_EQ(back.Lines[0]->Params, tokens);
  EXPECT_EQ(back.Lines[1]->ActionId, 0x801D);
  EXPECT_EQ(back.NextVariableId, 9);
  ASSERT_EQ(back.Variables.size(), 2u);
  EXPECT_EQ(back.Variables[1]->Name, "Title");
  EXPECT_EQ(back.Variables[1]->AsText(), "Hi");
}

TEST(ScriptFileFormat, ANextVariableIdOf0EndsTheFile) {
  // Fields in order: name, trigger, a line count of 0, then the next variable id of 0. No variable
  // count follows, and the reader must not look for one.
  const TScriptFile file = ReadBytes(Bytes().Z("S").I32(-1).I32(0).I32(0));
  EXPECT_EQ(file.Trigger, -1);
  EXPECT_TRUE(file.Variables.empty());
}

TEST(ScriptFileFormat, EveryTruncationIsAReadError) {
  TKPFEditor project;
  test::AddVar(project, 1, "a", vtInteger, "5");
  test::AddVar(project, 2, "b", vtString, "text");
  TKPFExeActionList lines;
  lines.push_back(Line(40, Tokens().Int(13, 2).Text(15, "<%a%>"), "Set Text"));
  const std::vector<uint8_t> bytes = FileBytes("Script_0", 1, lines, project);
  // No shorter piece of a file may pass as a whole one. Even a cut right after the last line is
  // refused, since the next variable id is then missing.
  for (size_t n = 0; n < bytes.size(); ++n) {
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_THROW(ReadBytes(cut), EStreamError) << "cut at " << n;
  }
}

// Nothing is asserted about the result, as many flips still give a readable file. The test passes
// when each damaged file is either imported or stopped by one of the two caught exceptions;
// another exception or a crash fails it.
TEST(ScriptFileFormat, FlippedBytesAreReadOrRefusedAndImportSafely) {
  TKPFEditor source;
  test::AddVar(source, 1, "a", vtInteger, "5");
  test::AddVar(source, 2, "b", vtString, "text");
  TKPFExeActionList lines;
  lines.push_back(Line(40, Tokens().Int(13, 2).Text(15, "<%a%> <%b%>"), "Set Text"));
  lines.push_back(Line(20, Tokens().Int(12, 3), "Run Script"));
  const std::vector<uint8_t> bytes = FileBytes("Script_0", 1, lines, source);
  for (size_t i = 0; i < bytes.size(); ++i) {
    // The three masks turn over all bits, the top bit or the lowest bit. In a count's highest byte
    // 0x80 makes it negative, and in its lowest byte 0x01 shifts it by one.
    for (uint8_t flip : {uint8_t{0xFF}, uint8_t{0x80}, uint8_t{0x01}}) {
      std::vector<uint8_t> damaged = bytes;
      damaged[i] ^= flip;
      // A new project for each flip, because an import that stops halfway may already have added
      // variables.
      TKPFEditor target;
      try {
        TScriptFile file = ReadBytes(damaged);
        ImportScriptVariables(target, file.Lines, file.Variables);
      } catch (const EStreamError&) {
      } catch (const std::runtime_error&) {  // a variable the project refuses
      }
    }
  }
}

// A reader that reserved room first would ask for up to 2 GB or fail with an allocation error, and
// EXPECT_THROW accepts only EReadError here. Negative counts must be refused too, before they can
// turn into huge unsigned sizes.
TEST(ScriptFileFormat, HugeCountsAreRefusedBeforeAnythingIsMade) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"line count", Bytes().Z("S").I32(0).I32(0x7FFFFFFF)},
      {"negative line count", Bytes().Z("S").I32(0).I32(-1)},
      {"parameter size", Bytes().Z("S").I32(0).I32(1).Z("L").I32(4).I32(1).I32(0x7FFFFFF0)},
      {"variable count", Bytes().Z("S").I32(0).I32(0).I32(5).U8(255).I32(0x7FFFFFFF)},
      {"negative variable count", Bytes().Z("S").I32(0).I32(0).I32(5).U8(255).I32(-5)},
      {"name without its end", Bytes().U8('S').U8('c')},
      {"text value without its end", Bytes().Z("S").I32(0).I32(0).I32(5).U8(1).I32(1).Short("v").U8(1).U8('x')},
  };
  for (const Case& c : cases) EXPECT_THROW(ReadBytes(c.bytes), EReadError) << c.name;
}

// Google Test builds a new fixture object for each test, so target_ starts as an empty project
// each time. RoundTrip goes through bytes, so the imported lines are new objects and the import
// cannot change the source's lines.
class ScriptImportTest : public testing::Test {
 protected:
  // The file made in a project of its own, read back as the importing editor reads it.
  TScriptFile RoundTrip(TKPF& source, const TKPFExeActionList& lines) {
    return ReadBytes(FileBytes("Imported", 3, lines, source));
  }
  std::vector<TRawToken> TokensOf(const TKPFExeAction& line) { return DecodeTokens(line.Params); }
  TKPFEditor target_;
};

// The target already uses id 1, so Speed moves from 1 to 2 and Greeting from 2 to 3. The lines
// cover both ways to refer to a variable: by id in a number token, and by name between <% and %>
// in a text, where case does not matter.
TEST_F(ScriptImportTest, VariablesTheProjectLacksAreAddedAndReferencesFollowThem) {
  TKPF source;
  test::AddVar(source, 1, "Speed", vtInteger, "12");
  test::AddVar(source, 2, "Greeting", vtString, "hello");
  TKPFExeActionList lines;
  lines.push_back(Line(41, Tokens().Int(14, 1).Text(16, "<%speed%> * 2")));
  lines.push_back(Line(40, Tokens().Int(13, 2).Text(15, "<%Greeting%>!")));
  lines.push_back(Line(4, Tokens().Int(0xFFFF, 1)));
  lines.push_back(Line(144, Tokens().Int(18, 2)));
  lines.push_back(Line(4, Tokens().Int(0xFFFF, 65540)));  // a system variable: the same everywhere
  lines.push_back(Line(27, Tokens().Text(17, "<%SPEED%> > 3")));
  TScriptFile file = RoundTrip(source, lines);

  test::AddVar(target_, 1, "Other", vtInteger, "0");
  target_.NextVariableId = 2;
  ImportScriptVariables(target_, file.Lines, file.Variables);

  const TTuvoVariable* speed = target_.VariableByName("Speed");
  const TTuvoVariable* greeting = target_.VariableByName("Greeting");
  ASSERT_TRUE(speed && greeting);
  EXPECT_EQ(speed->Id, 2);
  EXPECT_EQ(greeting->Id, 3);
  EXPECT_EQ(speed->AsText(), "12");
  EXPECT_EQ(greeting->ValueType, vtString);
  EXPECT_EQ(greeting->AsText(), "hello");
  EXPECT_EQ(target_.NextVariableId, 4);
  // Each id is mapped once, from the file's numbering. Speed's reference becomes 2, which is also
  // Greeting's id in the file, so mapping it a second time would wrongly give 3.
  EXPECT_EQ(TokensOf(*file.Lines[0])[0].Number, 2);
  // Texts refer by name, and the name was free in the target, so the text keeps even its own
  // spelling.
  EXPECT_EQ(TokensOf(*file.Lines[0])[1].Text, "<%speed%> * 2");
  EXPECT_EQ(TokensOf(*file.Lines[1])[0].Number, 3);
  EXPECT_EQ(TokensOf(*file.Lines[2])[0].Number, 2);
  EXPECT_EQ(TokensOf(*file.Lines[3])[0].Number, 3);
  EXPECT_EQ(TokensOf(*file.Lines[4])[0].Number, 65540);
  EXPECT_EQ(TokensOf(*file.Lines[5])[0].Text, "<%SPEED%> > 3");
  // The lines' decoded arrays are filled for the parameter panel.
  EXPECT_EQ(file.Lines[2]->Strings.at(0), "Speed");
}

// No token holds Level's id; only the condition's text names it. The import therefore has to
// search texts as well as number tokens to find the variables in use.
TEST_F(ScriptImportTest, AVariableOnlyAConditionNamesIsImportedToo) {
  TKPF source;
  test::AddVar(source, 1, "Level", vtInteger, "3");
  test::AddVar(source, 2, "Label", vtString, "x");
  TKPFExeActionList lines;
  lines.push_back(Line(27, Tokens().Text(17, "<%level%> >= 2")));
  TScriptFile file = RoundTrip(source, lines);
  // Same name as the source's Label but another type. Had Label been imported, it would have come
  // after Level, which takes id 2, and so been named ImportedVar3.
  test::AddVar(target_, 1, "Label", vtInteger, "0");
  ImportScriptVariables(target_, file.Lines, file.Variables);
  const TTuvoVariable* level = target_.VariableByName("Level");
  ASSERT_TRUE(level);
  EXPECT_EQ(level->AsText(), "3");
  EXPECT_FALSE(target_.VariableByName("ImportedVar3"));  // "Label" is not used by the script
  EXPECT_EQ(TokensOf(*file.Lines[0])[0].Text, "<%level%> >= 2");
}

// "Count" and "count" are the same name here and both are integers, so the reference moves from id
// 5 to the existing id 1 and no variable is made.
TEST_F(ScriptImportTest, AVariableOfTheSameNameAndTypeIsUsedAsItIs) {
  TKPF source;
  test::AddVar(source, 5, "Count", vtInteger, "1");
  TKPFExeActionList lines;
  lines.push_back(Line(41, Tokens().Int(14, 5).Text(16, "<%COUNT%> + 1")));
  TScriptFile file = RoundTrip(source, lines);

  test::AddVar(target_, 1, "count", vtInteger, "7");
  const int32_t next = target_.NextVariableId;
  ImportScriptVariables(target_, file.Lines, file.Variables);
  EXPECT_EQ(target_.NextVariableId, next);
  EXPECT_EQ(target_.Variables.size(), 1u);
  EXPECT_EQ(TokensOf(*file.Lines[0])[0].Number, 1);
  EXPECT_EQ(TokensOf(*file.Lines[0])[1].Text, "<%COUNT%> + 1");
}

TEST_F(ScriptImportTest, ANameOfAnotherTypeGivesEachReferenceItsOwnImportedVariable) {
  TKPF source;
  test::AddVar(source, 1, "Name", vtString, "Bob");
  TKPFExeActionList lines;
  lines.push_back(Line(40, Tokens().Int(13, 1).Text(15, "x")));
  lines.push_back(Line(40, Tokens().Int(13, 8).Text(15, "Hi <%name%>, <%NAME%>")));
  TScriptFile file = RoundTrip(source, lines);

  test::AddVar(target_, 4, "Name", vtInteger, "3");
  ImportScriptVariables(target_, file.Lines, file.Variables);
  const TTuvoVariable* first = target_.VariableByName("ImportedVar5");
  const TTuvoVariable* second = target_.VariableByName("ImportedVar6");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->ValueType, vtString);
  EXPECT_EQ(second->AsText(), "Bob");
  EXPECT_EQ(TokensOf(*file.Lines[0])[0].Number, 5);
  // Both names in one text lead to the same variable, whatever their case; a separate copy is made
  // per token, not per name.
  EXPECT_EQ(TokensOf(*file.Lines[1])[1].Text, "Hi <%ImportedVar6%>, <%ImportedVar6%>");
  // A reference to an id the file has no variable for stays as it was.
  EXPECT_EQ(TokensOf(*file.Lines[1])[0].Number, 8);
  EXPECT_EQ(target_.VariableByName("Name")->ValueType, vtInteger);
}

TEST_F(ScriptImportTest, ScriptReferencesOfTheOtherProjectBecomeNoneWhenTheFileHasVariables) {
  TKPFExeActionList lines;
  lines.push_back(Line(20, Tokens().Int(12, 7)));
  TKPF withVariables;
  // No line uses this variable. Its presence in the file is enough to make the import reset script
  // references to 0.
  test::AddVar(withVariables, 1, "a", vtInteger);
  TScriptFile file = RoundTrip(withVariables, lines);
  ImportScriptVariables(target_, file.Lines, file.Variables);
  EXPECT_EQ(TokensOf(*file.Lines[0])[0].Number, 0);

  // The bytes from LinesToBytes start with the line count, so they fit right after the trigger.
  // The closing 0 is the next variable id and leaves the file without variables, so reference 7
  // stays.
  TScriptFile bare = ReadBytes(Bytes().Z("S").I32(0).Raw(LinesToBytes(lines)).I32(0));
  ImportScriptVariables(target_, bare.Lines, bare.Variables);
  EXPECT_EQ(TokensOf(*bare.Lines[0])[0].Number, 7);
}

TEST_F(ScriptImportTest, BytesAfterADamagedTokenStayAsTheyWere) {
  TKPF source;
  test::AddVar(source, 1, "a", vtInteger);
  TKPFExeActionList lines;
  std::vector<uint8_t> params = Tokens().Int(14, 1);
  // Appended by hand because Tokens::Text adds the end byte itself.
  params.insert(params.end(), {0x0F, 0, 0, 0, 'x'});  // a text without its end
  lines.push_back(Line(41, params));
  TScriptFile file = RoundTrip(source, lines);
  test::AddVar(target_, 1, "other", vtInteger);
  ImportScriptVariables(target_, file.Lines, file.Variables);
  // The good token before the damage is still mapped, from id 1 to 2, and the rest is kept byte
  // for byte.
  std::vector<uint8_t> expected = Tokens().Int(14, 2);
  expected.insert(expected.end(), {0x0F, 0, 0, 0, 'x'});
  EXPECT_EQ(file.Lines[0]->Params, expected);
}

TEST_F(ScriptImportTest, RemovingTheImportedVariablesLeavesTheProjectAsItWas) {
  test::AddVar(target_, 1, "Kept", vtInteger, "1");
  target_.AddSystemVariables();
  const std::vector<uint8_t> before = ProjectBytes(target_);
  // Must be read before the import: it is the line between the project's own variables and the
  // imported ones, and the removal is given nothing else to tell them apart.
  const int32_t first = target_.NextVariableId;
  std::vector<uint8_t> codes;
  // Set after the snapshot and the setup, so the list holds only the commands sent by the import
  // and the removal.
  target_.OnCommand = [&](const void*, uint8_t code, const CommandParam&, const CommandParam&) {
    codes.push_back(code);
  };

  TKPF source;
  test::AddVar(source, 1, "x", vtInteger);
  test::AddVar(source, 2, "y", vtString);
  TKPFExeActionList lines;
  // Uses y by id and x by name, so both are imported and the next id rises by 2.
  lines.push_back(Line(40, Tokens().Int(13, 2).Text(15, "<%x%>")));
  TScriptFile file = RoundTrip(source, lines);
  ImportScriptVariables(target_, file.Lines, file.Variables);
  ASSERT_EQ(target_.NextVariableId, first + 2);
  EXPECT_EQ(codes, (std::vector<uint8_t>{ecAddVariable, ecAddVariable}));

  // Drops the two add commands, so the last check sees the removal alone.
  codes.clear();
  RemoveImportedVariables(target_, first);
  EXPECT_EQ(target_.NextVariableId, first);
  // Comparing the whole written project also catches changes outside the variable list. It can
  // only match if the next id is set back as well as the variables removed.
  EXPECT_EQ(ProjectBytes(target_), before);
  // The deletions are one batch: nothing the main window would record as undo.
  EXPECT_EQ(codes, (std::vector<uint8_t>{ecEndUpdate}));
}

}  // namespace
}  // namespace tuvo
