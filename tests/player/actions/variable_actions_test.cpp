/*
 * Runs the script actions that work on variables and reach outside the program: web addresses,
 * saved registry values, encryption, programs, text files, dialogs and text replacement. The
 * fixture installs them with a host whose callbacks only record requests or hand back values set
 * by the test, so no program or document is really opened. A test runs script lines through make,
 * then checks those records, the variables and the error left in SystemValues(). The error values,
 * the text cipher and the size limits are shared by the whole process, so the tests reset them or
 * put them back. The closing tests feed malformed parameters to the whole family and compare its
 * text parameters with the runner's own evaluation.
 */
#include "player/actions/variable_actions.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "action_test_support.h"
#include "platform/registry.h"
#include "player/actions/text_cipher.h"
#include "player/feature_cry/text_cipher.h"
#include "player/temp_folder.h"
#include "player/player_test_support.h"
#include "util/settings.h"

namespace tuvo {
namespace {

namespace fs = std::filesystem;
using testing::E;
using testing::Gone;
using testing::Num;
using testing::S;

// One recorded request to start a program. The arguments stay a list, so a test can see where each
// one begins and ends.
struct Started {
  std::string program;
  std::vector<std::string> args;
};

class VariableActions : public ::testing::Test {
 protected:
  VariableActions() : runner(project), make(project, runner) {
    runner.Closing = &closing;
    // The callbacks capture this and read title, extracted and answer when they are called, so a
    // test may change these after the actions are installed.
    TVariableActionHost host;
    host.ApplicationTitle = [this] { return title; };
    host.SetRunOnStartup = [this](bool on) { startup.push_back(on); };
    host.OpenDocument = [this](const std::string& t) {
      opened.push_back(t);
      return true;
    };
    host.StartProgram = [this](const std::string& p, const std::vector<std::string>& a) {
      started.push_back({p, a});
      return true;
    };
    // Joins the three values into one string, such as "Sure?|3|3", so a single comparison checks
    // them all.
    host.MessageBox = [this](const std::string& text, int32_t type, int32_t buttons) {
      asked.push_back(text + "|" + std::to_string(type) + "|" + std::to_string(buttons));
      return answer;
    };
    host.ExtractedFiles = [this] { return extracted; };
    InstallVariableActions(runner, std::move(host));
    // These values outlive a test, so an error left by an earlier one would otherwise show up in
    // the next.
    SystemValues().LastError = 0;
    SystemValues().LastErrorText.clear();
    // Outside the temporary folder: programs there run only when the project put them there.
    folder = fs::path(TUVO_BINARY_DIR) / "test-home" / ("variable_actions_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    // Plain file names in the scripts, such as "lines.txt", are looked up here, and {currdir}
    // stands for it too. The path ends with a slash.
    runner.ProjectFolder = folder.string() + "/";
  }
  ~VariableActions() override {
    // With an error code remove_all reports failure instead of throwing, which a destructor must
    // not do.
    std::error_code ec;
    fs::remove_all(folder, ec);
  }

  std::string Write(const fs::path& path, const std::string& bytes, bool executable = false) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before its permissions change or a script reads it.
    std::ofstream(path, std::ios::binary) << bytes;
    if (executable) fs::permissions(path, fs::perms::owner_all);
    return path.string();
  }

  // The order matters: project comes before runner and make, which are built from it, and closing
  // before the runner that keeps its address.
  TKPF project;
  bool closing = false;
  TScriptRunner runner;
  testing::ScriptMaker make;
  fs::path folder;
  std::string title = "My Deskling";
  std::vector<bool> startup;
  std::vector<std::string> opened, asked;
  std::vector<Started> started;
  TStrings extracted;
  int32_t answer = 6;
};

// ---- addresses ----

TEST(VariableActionPieces, OnlyWebAndMailAddressesAreOpenable) {
  // The scheme is matched without regard to case and as a whole, so "httpx:" fails though it
  // begins with http. "https:x" passes without slashes, and a leading space is enough to refuse an
  // address.
  struct Case {
    const char* address;
    bool openable;
  } cases[] = {
      {"http://example.com", true}, {"HTTPS://example.com", true}, {"mailto:a@b.c", true},
      {"https:x", true},            {"ftp://example.com", false},  {"file:///etc/passwd", false},
      {"javascript:alert(1)", false}, {"httpx://a", false},        {"", false},
      {"/usr/bin/xterm", false},    {" http://a", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsOpenableURL(c.address), c.openable) << c.address;
}

TEST(VariableActionPieces, URLWithVariableAddsAnEncodedQueryItem) {
  // The separator is "?" for an address without a query and "&" for one that has it. Names and
  // values are encoded byte by byte: \xE9 becomes %E9, while "-_.~" stay as they are. An empty
  // value still leaves "n=".
  struct Case {
    const char *address, *name, *value, *url;
  } cases[] = {
      {"http://a.b/x", "X", "5", "http://a.b/x?X=5"},
      {"http://a.b/x?y=1", "X", "5", "http://a.b/x?y=1&X=5"},
      {"https://a.b/", "my var", "a b&c=d/e?#%", "https://a.b/?my%20var=a%20b%26c%3Dd%2Fe%3F%23%25"},
      {"http://a.b/", "n", "\xE9-_.~", "http://a.b/?n=%E9-_.~"},
      {"http://a.b/", "n", "", "http://a.b/?n="},
  };
  for (const Case& c : cases) EXPECT_EQ(URLWithVariable(c.address, c.name, c.value), c.url) << c.value;
}

TEST_F(VariableActions, OpenURLOpensWebAndMailAddressesOnly) {
  // The inner quotes belong to the script: the parameter is an expression, and its value is the
  // text between them.
  make.Run(scOpenURL, {S("\"https://example.com/a\"")});
  make.Run(scOpenURL, {S("\"mailto:me@example.com\"")});
  make.Run(scOpenURL, {S("\"file:///etc/passwd\"")});
  make.Run(scOpenURL, {S("\"/usr/bin/xterm\"")});
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.com/a", "mailto:me@example.com"}));
}

TEST_F(VariableActions, OpenURLWithVariableChecksTheSchemeAndEncodes) {
  make.Variable("X").SetValue(TVariant(int32_t{5}));
  // The "&" in the value must become %26, or the receiving page would see a second query item.
  make.Variable("Q", vtString).SetValue(TVariant(std::string("a&b c")));
  make.Run(scOpenURLWithVariable, {make.V("X"), S("\"http://a.b/p?k=1\"")});
  make.Run(scOpenURLWithVariable, {make.V("X"), S("\"http://a.b/p\"")});
  make.Run(scOpenURLWithVariable, {make.TV("Q"), S("\"https://a.b/\"")});
  // Adding a query does not make an address acceptable: the scheme is still checked, and nothing
  // reaches the host.
  make.Run(scOpenURLWithVariable, {make.V("X"), S("\"file:///tmp/x\"")});
  make.Run(scOpenURLWithVariable, {make.V("X"), S("\"sh -c reboot\"")});
  EXPECT_EQ(opened, (std::vector<std::string>{"http://a.b/p?k=1&X=5", "http://a.b/p?X=5", "https://a.b/?Q=a%26b%20c"}));
}

// ---- registry ----

TEST_F(VariableActions, SavedVariablesLiveUnderTheTitleAndComeBack) {
  TTuvoVariable& n = make.Variable("score");
  TTuvoVariable& t = make.Variable("name", vtString);
  n.SetValue(TVariant(int32_t{42}));
  t.SetValue(TVariant(std::string("Ann")));
  make.Run(scSaveVariableToRegistry, {make.V("score")});
  make.Run(scSaveVariableToRegistry, {make.TV("name")});
  // Reads the registry directly, so the saved values are checked without relying on the load
  // action.
  platform::TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\Screen Tuvo Design\\My Deskling", false));
  EXPECT_EQ(reg.ReadInteger("score"), 42);
  EXPECT_EQ(reg.ReadString("name"), "Ann");

  // Clears both variables first, so only a working load can bring 42 and "Ann" back.
  n.SetValue(TVariant(int32_t{0}));
  t.SetValue(TVariant(std::string()));
  make.Run(scLoadVariableFromRegistry, {make.V("score")});
  make.Run(scLoadVariableFromRegistry, {make.TV("name")});
  EXPECT_EQ(n.AsInteger(), 42);
  EXPECT_EQ(t.AsText(), "Ann");

  make.Run(scDeleteVariableFromRegistry, {make.V("score")});
  EXPECT_FALSE(reg.ValueExists("score"));
  make.Run(scLoadVariableFromRegistry, {make.V("score")});
  EXPECT_EQ(n.AsInteger(), 0);  // the default of a value never written
  // Another character's title keeps its own values.
  title = "Other";
  // The title is asked for again at each action, so changing it is enough to move to another key,
  // where "name" was never saved.
  make.Run(scLoadVariableFromRegistry, {make.TV("name")});
  EXPECT_EQ(t.AsText(), "");
}

TEST_F(VariableActions, BackslashesInTitleAndNameStayInsideOneValueName) {
  // A backslash separates registry keys, so this title would otherwise lead through several of
  // them. Written as %5C it stays one key name, and the key "Evil" must not come into being.
  title = "Evil\\..\\..\\Run";
  TTuvoVariable& v = make.Variable("a\\b", vtString);
  v.SetValue(TVariant(std::string("x")));
  make.Run(scSaveVariableToRegistry, {make.TV("a\\b")});
  platform::TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\Screen Tuvo Design\\Evil%5C..%5C..%5CRun", false));
  EXPECT_EQ(reg.GetValueNames(), (std::vector<std::string>{"a%5Cb"}));
  EXPECT_FALSE(reg.KeyExists("\\SOFTWARE\\Screen Tuvo Design\\Evil"));
  v.SetValue(TVariant(std::string()));
  make.Run(scLoadVariableFromRegistry, {make.TV("a\\b")});
  EXPECT_EQ(v.AsText(), "x");
  // The percent sign is encoded as well. Otherwise a title holding the literal text "%5C" would
  // share a key with one holding a backslash.
  EXPECT_EQ(SavedVariableRegistryName("T%", "n"), "T%25\\n");
}

// ---- cipher ----

class CipherActions : public VariableActions {
 protected:
  // The cipher must be saved before InstallCryFeature, which replaces the one the whole process
  // uses. The destructor puts it back, so later tests start from the earlier state.
  CipherActions() {
    saved = TextCipher();
    InstallCryFeature();
  }
  ~CipherActions() override { TextCipher() = saved; }
  TTextCipher saved;
};

TEST_F(CipherActions, EncryptThenDecryptWithThePasswordRestoresTheText) {
  testing::ReportRecorder reports;
  TTuvoVariable& v = make.Variable("secret", vtString);
  v.SetValue(TVariant(std::string("meet me at noon")));
  make.Run(scEncryptVariable, {make.TV("secret"), S("\"pa55word\"")});
  const std::string sealed = v.AsText();
  // rfind with position 0 can match only at the start, so this asks whether the text begins with
  // the prefix.
  EXPECT_EQ(sealed.rfind(kSealedTextPrefix, 0), 0u);
  EXPECT_EQ(sealed.find("noon"), std::string::npos);
  EXPECT_EQ(sealed.find("pa55word"), std::string::npos);
  make.Run(scDecryptVariable, {make.TV("secret"), S("\"pa55word\"")});
  EXPECT_EQ(v.AsText(), "meet me at noon");
  EXPECT_EQ(SystemValues().LastError, 0);
  // A random salt and IV: the same text seals differently each time.
  EXPECT_NE(SealText("same", "pw"), SealText("same", "pw"));
  // Starts as something other than the expected result, so the check shows that opening a sealed
  // empty text really writes to it.
  std::string empty = "x";
  ASSERT_TRUE(OpenSealedText(SealText("", "pw"), "pw", empty));
  EXPECT_EQ(empty, "");
  EXPECT_TRUE(reports.messages.empty());
}

TEST_F(CipherActions, AWrongPasswordFailsAndLeavesTheVariable) {
  testing::ReportRecorder reports;
  TTuvoVariable& v = make.Variable("secret", vtString);
  v.SetValue(TVariant(std::string("data")));
  make.Run(scEncryptVariable, {make.TV("secret"), S("\"right\"")});
  const std::string sealed = v.AsText();
  // The failed attempt leaves the sealed text in the variable, so the script can try again with
  // another password.
  make.Run(scDecryptVariable, {make.TV("secret"), S("\"wrong\"")});
  EXPECT_EQ(v.AsText(), sealed);
  EXPECT_EQ(SystemValues().LastError, 1);
  EXPECT_EQ(SystemValues().LastErrorText, kWrongPassword);
  // The password tried is itself the word "wrong", so this checks that the message does not repeat
  // it. The wording of kWrongPassword must therefore avoid that word in lower case.
  EXPECT_EQ(SystemValues().LastErrorText.find("wrong"), std::string::npos);
  // A text that was never sealed stays too.
  v.SetValue(TVariant(std::string("plain text")));
  make.Run(scDecryptVariable, {make.TV("secret"), S("\"right\"")});
  EXPECT_EQ(v.AsText(), "plain text");
  EXPECT_TRUE(reports.messages.empty());
}

TEST(TextCipher, DamagedSealedTextsNeverOpen) {
  const std::string sealed = SealText("twelve bytes", "pw");
  std::string out = "unchanged";
  // Tries each shortened form, from the empty text to the one lacking just its last character.
  for (size_t n = 0; n < sealed.size(); ++n) {
    EXPECT_FALSE(OpenSealedText(sealed.substr(0, n), "pw", out)) << n;
  }
  for (size_t i = 0; i < sealed.size(); i += 3) {
    std::string flipped = sealed;
    // Picks a character sure to differ from the one there: an 'A' becomes 'B', anything else
    // becomes 'A'.
    flipped[i] = flipped[i] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(OpenSealedText(flipped, "pw", out)) << i;
  }
  // One variable served all the failed calls above, so a single stray write in any of them would
  // show here.
  EXPECT_EQ(out, "unchanged");
  EXPECT_FALSE(OpenSealedText(std::string(kSealedTextPrefix) + "!!!!", "pw", out));
}

TEST_F(VariableActions, WithoutTheEncryptionFeatureTheTextStays) {
  const TTextCipher saved = TextCipher();
  // An empty cipher stands for a program without the feature. Only EXPECT checks stand before the
  // restore below, because a failed ASSERT would leave the test early and skip it.
  TextCipher() = TTextCipher{};
  TTuvoVariable& v = make.Variable("s", vtString);
  v.SetValue(TVariant(std::string("abc")));
  make.Run(scEncryptVariable, {make.TV("s"), S("\"pw\"")});
  EXPECT_EQ(v.AsText(), "abc");
  EXPECT_EQ(SystemValues().LastError, 1);
  TextCipher() = saved;
}

// ---- system-changing actions and the preview ----

TEST_F(VariableActions, RunOnStartupSwitchesOutsideAPreviewOnly) {
  // In a preview the lines run but the host is never asked, so trying out a project does not
  // change the user's startup settings.
  runner.IsPreview = true;
  make.Run(scRunOnStartupOn);
  make.Run(scRunOnStartupOff);
  EXPECT_TRUE(startup.empty());
  runner.IsPreview = false;
  make.Run(scRunOnStartupOn);
  make.Run(scRunOnStartupOff);
  EXPECT_EQ(startup, (std::vector<bool>{true, false}));
}

// ---- programs and files ----

TEST(VariableActionPieces, ProgramParametersSplitIntoArguments) {
  // Spaces split only outside quotes, and quotes inside a word join its parts: a"b c"d is the one
  // argument "ab cd". A doubled quote within quotes gives a literal one, and "" alone gives an
  // empty argument. Shell signs such as ";" and "$HOME" are ordinary text.
  struct Case {
    const char* text;
    std::vector<std::string> args;
  } cases[] = {
      {"", {}},
      {"  -a  b ", {"-a", "b"}},
      {"\"two words\" x", {"two words", "x"}},
      {"a\"b c\"d", {"ab cd"}},
      {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
      {"\"\"", {""}},
      {"; rm -rf ~ && echo $HOME", {";", "rm", "-rf", "~", "&&", "echo", "$HOME"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitParameters(c.text), c.args) << c.text;
}

TEST_F(VariableActions, RunProgramStartsTheProgramItselfWithAnArgumentList) {
  const std::string tool = Write(folder / "tool.sh", "#!/bin/sh\n", true);
  const std::string doc = Write(folder / "readme.txt", "hello");
  // The script's doubled quotes give the text -x "a b" $(reboot), which splits into three
  // arguments. The last is passed on as written, since no shell reads it.
  make.Run(scRunProgram, {S("\"tool.sh\""), S("\"-x \"\"a b\"\" $(reboot)\"")});
  // The file is not executable, so it goes to OpenDocument and its parameters are dropped. The
  // backslash works as a folder separator.
  make.Run(scRunProgram, {S("\"{currdir}\\readme.txt\""), S("\"ignored\"")});
  make.Run(scRunProgram, {S("\"no such program\""), S("")});
  ASSERT_EQ(started.size(), 1u);
  // The action passes on the resolved path, so the expected one is resolved the same way. Links or
  // dots in the build folder would otherwise make them differ.
  EXPECT_EQ(started[0].program, fs::weakly_canonical(tool).string());
  EXPECT_EQ(started[0].args, (std::vector<std::string>{"-x", "a b", "$(reboot)"}));
  EXPECT_EQ(opened, (std::vector<std::string>{fs::weakly_canonical(doc).string()}));
}

TEST_F(VariableActions, RunProgramRunsFromTheTemporaryFolderOnlyWhatTheProjectPutThere) {
  const fs::path temp = player::GetTempFolder();
  const std::string planted = Write(temp / ("planted_" + std::to_string(::getpid())), "#!/bin/sh\n", true);
  // The placeholder and the full path name the same file, and both spellings must be refused while
  // extracted is empty.
  make.Run(scRunProgram, {S("\"{temp}/planted_" + std::to_string(::getpid()) + "\""), S("")});
  make.Run(scRunProgram, {S("\"" + planted + "\""), S("")});
  EXPECT_TRUE(started.empty());
  // Nothing about the file changes, only the list the host returns, so the list alone decides
  // whether it may start.
  extracted = {planted};
  make.Run(scRunProgram, {S("\"" + planted + "\""), S("")});
  EXPECT_EQ(started.size(), 1u);
  // The file lies outside the fixture's folder, so the destructor would not remove it.
  fs::remove(planted);
}

TEST_F(VariableActions, LoadTextFileJoinsLinesWithCRLFAndReportsMissingFiles) {
  // LF, CRLF and a lone CR each end a line here. The result has CRLF after each of the four lines,
  // even the last, which has no ending in the file.
  Write(folder / "lines.txt", "one\ntwo\r\nthree\rfour");
  Write(folder / "empty.txt", "");
  TTuvoVariable& v = make.Variable("t", vtString);
  make.Run(scLoadTextFile, {make.TV("t"), S("\"lines.txt\"")});
  EXPECT_EQ(v.AsText(), "one\r\ntwo\r\nthree\r\nfour\r\n");
  EXPECT_EQ(SystemValues().LastError, 0);
  // A missing file sets error 404 and leaves the text loaded before, whereas the empty file below
  // loads without lines and clears the variable.
  make.Run(scLoadTextFile, {make.TV("t"), S("\"missing.txt\"")});
  EXPECT_EQ(SystemValues().LastError, 404);
  EXPECT_EQ(v.AsText(), "one\r\ntwo\r\nthree\r\nfour\r\n");
  make.Run(scLoadTextFile, {make.TV("t"), S("\"empty.txt\"")});
  EXPECT_EQ(v.AsText(), "");
  make.Run(scFileExists, {make.V("e1"), S("\"lines.txt\"")});
  make.Run(scFileExists, {make.V("e2"), S("\"missing.txt\"")});
  // An empty name must not count as the project folder, which does exist.
  make.Run(scFileExists, {make.V("e3"), S("\"\"")});
  EXPECT_EQ(make.Value("e1"), 1);
  EXPECT_EQ(make.Value("e2"), 0);
  EXPECT_EQ(make.Value("e3"), 0);
}

TEST_F(VariableActions, TextFilesAboveTheLimitAreNotRead) {
  const size_t saved = MaxTextFileSize();
  // MaxTextFileSize() gives a reference to the shared limit. Lowering it lets files of 1001 and
  // 1000 bytes test both sides of the edge, and the saved value must go back at the end.
  MaxTextFileSize() = 1000;
  Write(folder / "big.txt", std::string(1001, 'x'));
  Write(folder / "fits.txt", std::string(1000, 'y'));
  TTuvoVariable& v = make.Variable("t", vtString);
  v.SetValue(TVariant(std::string("before")));
  make.Run(scLoadTextFile, {make.TV("t"), S("\"big.txt\"")});
  EXPECT_EQ(v.AsText(), "before");
  EXPECT_EQ(SystemValues().LastError, 1);
  EXPECT_EQ(SystemValues().LastErrorText, kFileTooLarge);
  make.Run(scLoadTextFile, {make.TV("t"), S("\"fits.txt\"")});
  // The limit applies to the size of the file, not of the result: 1000 bytes are accepted although
  // the added line ending makes 1002.
  EXPECT_EQ(v.AsText(), std::string(1000, 'y') + "\r\n");
  std::string text = "same";
  EXPECT_FALSE(ReadTextLines((folder / "big.txt").string(), 1000, text));
  EXPECT_EQ(text, "same");
  MaxTextFileSize() = saved;
}

// ---- dialogs, GUIDs, long texts ----

TEST_F(VariableActions, MessageBoxAsksWithTypeAndButtonsAndKeepsTheAnswer) {
  // Differs from the fixture's default of 6, so the check shows that the host's answer reaches the
  // variable.
  answer = 7;
  make.Run(scMessageBox, {make.V("r"), S("\"Sure?\""), Num(0x103), Num(0xFC03)});
  EXPECT_EQ(asked, (std::vector<std::string>{"Sure?|3|3"}));  // bits above 9 are dropped
  EXPECT_EQ(make.Value("r"), 7);
}

TEST_F(VariableActions, NewGUIDGivesBracedUpperCaseHex) {
  make.Run(scNewGUID, {make.TV("g")});
  make.Run(scNewGUID, {make.TV("h")});
  const std::regex form("\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}");
  EXPECT_TRUE(std::regex_match(make.Text("g"), form)) << make.Text("g");
  // Two runs must differ, so a fixed text of the right form would not pass.
  EXPECT_NE(make.Text("g"), make.Text("h"));
}

TEST_F(VariableActions, ReplaceTextThatWouldGrowPastTheLimitStops) {
  const size_t saved = MaxSubstitutedText();
  // The limit lies between the two replacements below. Each of 1000 letters becomes 11 characters
  // first, 11000 in all, which is refused. Then each becomes 10, exactly 10000, which is still
  // allowed.
  MaxSubstitutedText() = 10000;
  TTuvoVariable& big = make.Variable("big", vtString);
  big.SetValue(TVariant(std::string(1000, 'a')));
  TTuvoVariable& r = make.Variable("r", vtString);
  r.SetValue(TVariant(std::string("kept")));
  make.Run(scReplaceText, {make.TV("r"), S("<%big%>"), S("\"a\""), S("\"0123456789X\"")});
  EXPECT_EQ(r.AsText(), "kept");
  EXPECT_EQ(SystemValues().LastError, 1);
  make.Run(scReplaceText, {make.TV("r"), S("<%big%>"), S("\"a\""), S("\"0123456789\"")});
  EXPECT_EQ(r.AsText().size(), 10000u);
  MaxSubstitutedText() = saved;
}

// ---- hostile lines ----

TEST_F(VariableActions, EveryActionSurvivesMissingWrongAndHugeParameters) {
  // No parameter list below names this variable, so any change to it means an action wrote to the
  // wrong place.
  TTuvoVariable& sentinel = make.Variable("sentinel");
  sentinel.SetValue(TVariant(int32_t{77}));
  make.Variable("t", vtString);
  const std::string huge(3 << 20, 'z');
  make.Variable("huge", vtString).SetValue(TVariant(huge));
  // The lists cover no parameters at all, a text of 3 MiB, numbers at the ends of the 32-bit
  // range, an unfinished expression, an unclosed quote, and variables where other kinds are
  // expected.
  const std::vector<std::vector<testing::Tok>> shapes = {
      {},
      {Gone(), Gone(), Gone(), Gone()},
      {S("<%huge%>"), E("-2147483648"), E("2147483647"), make.TV("t")},
      {make.TV("t"), S("<%huge%>"), E("1/"), S("\"")},
      {E("-5"), E("-99999999"), E("99999999"), make.V("r")},
      {make.TV("t"), make.TV("t"), make.TV("t"), make.TV("t")},
      {Num(-1), Num(INT32_MAX), Num(INT32_MIN), Num(0)},
  };
  answer = 0;
  int32_t lines = 0;
  // Goes through the action table itself, so an action added to this family is tested without
  // touching this test.
  for (const TActionInfo& a : kActions) {
    if (a.Family != TActionFamily::Variables) continue;
    lines += static_cast<int32_t>(shapes.size());
    for (const auto& shape : shapes) {
      SCOPED_TRACE(a.Name);
      // The second line adds one to "after" and runs only if the script goes on past the action.
      // Its final value must therefore equal the number of action and list pairs, seven for each
      // action.
      make.RunLines({{a.Id, shape}, {scSetNumber, {make.V("after"), E("<%after%> + 1")}}});
    }
  }
  EXPECT_EQ(sentinel.AsInteger(), 77);
  EXPECT_EQ(make.Value("after"), lines);
  // Each run must leave the runner as deep as it found it, even after bad parameters.
  EXPECT_EQ(runner.Depth(), 0);
}

}  // namespace
}  // namespace tuvo

namespace tuvo {
namespace {

// The family keeps the forms of its text parameters ready; every one must read as the
// runner's own evaluation reads it.
TEST_F(VariableActions, TextParametersReadAsTheRunnerReadsThem) {
  // The name "a" is made ambiguous on purpose: a second variable called "A" follows, and names are
  // compared without regard to case. The first in the list has to win.
  make.Variable("a", vtString).SetValue(TVariant(std::string("A-val")));
  make.Variable("b", vtString).SetValue(TVariant(std::string("<%a%>!")));
  auto same = std::make_unique<TTuvoVariable>();  // a second variable of that name
  same->Id = 77777;
  same->Name = "A";
  same->ValueType = vtString;
  same->Value = TVariant(std::string("second of the name"));
  project.Variables.push_back(std::move(same));
  make.Variable("n").SetValue(TVariant(int32_t{-12}));
  project.AddSystemVariables();
  // Added after the system variables, so a lookup has to go on past them to find it.
  make.Variable("late", vtString).SetValue(TVariant(std::string("after the system ones")));
  SystemValues().LastError = 5;
  // Besides plain references these hold one assembled from character codes (60 is "<" and 37 is
  // "%"), an unknown name, unclosed and empty markers, and text mixed with references.
  const char* sources[] = {
      "<%a%>", "<%A%>", "<%b%>", "<%n%>", "\"x\" & <%a%>", "#60 & #37 & \"a%>\"", "<%nothing%>", "<%late%>",
      "<%LAST_ERROR%>", "text <%a%> more", "\"\"", "\"q\"\"q\"", "plain", "<%a%><%n%>", "<%", "<%%>", "",
  };
  for (const char* source : sources) {
    // The runner's own evaluation sets the standard. Copying from position 1 with the largest
    // count returns the whole parameter, so "out" shows exactly how the action read it.
    const std::string want = runner.EvalString(source);
    make.Run(scCopyText, {S(source), E("1"), E("2147483647"), make.TV("out")});
    EXPECT_EQ(make.Text("out"), want) << source;
    // Again, from the kept form.
    make.Run(scCopyText, {S(source), E("1"), E("2147483647"), make.TV("out")});
    EXPECT_EQ(make.Text("out"), want) << source;
  }
  // A value that changes is read anew each time.
  project.Variables[0]->SetValue(TVariant(std::string("changed")));  // "a", the first of its name
  make.Run(scCopyText, {S("<%a%>"), E("1"), E("99"), make.TV("out")});
  EXPECT_EQ(make.Text("out"), "changed");
  // Another list of variables of the same length: the form is found again.
  TTuvoVariableList other;
  // The copy keeps length, ids and order, but the first "a" is now "zz". A kept form that noticed
  // only a change of length would go on reading the old variable.
  for (const auto& v : project.Variables) {
    auto copy = std::make_unique<TTuvoVariable>();
    copy->Id = v->Id;
    copy->Name = v->Name == "a" ? "zz" : v->Name;
    copy->Kind = v->Kind;
    copy->SystemIndex = v->SystemIndex;
    copy->ValueType = v->ValueType;
    copy->Value = v->Value;
    other.push_back(std::move(copy));
  }
  // The swap keeps the old variables alive in other until the test ends, so a form still tied to
  // them would read "changed" and fail the comparison.
  project.Variables.swap(other);
  const std::string want = runner.EvalString("<%a%>");
  make.Run(scCopyText, {S("<%a%>"), E("1"), E("99"), make.TV("out")});
  EXPECT_EQ(make.Text("out"), want);
  // Fixes the expected text itself, so the test cannot pass with the runner and the action
  // agreeing on a wrong value.
  EXPECT_EQ(want, "second of the name");
}

}  // namespace
}  // namespace tuvo
