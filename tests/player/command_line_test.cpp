/*
 * Feeds hand-written parameter lists to the functions that read the player's command line and
 * compares what they return; no window or player process is started. Separate functions read the
 * same kind of list for different purposes: how a screen saver starts, which project and folders
 * to use, what one instance is told, and whether an ordinary start runs at all. Most checks are
 * tables walked by a loop that labels each failure with its case. The tests share no state, so
 * their order does not matter.
 */
#include "player/command_line.h"

#include <gtest/gtest.h>

namespace tuvo {
namespace {

using Params = std::vector<std::string>;

struct SaverCase {
  Params params;
  bool install;
  TScreenSaverMode mode;
};

TEST(ScreenSaverStart, ModeFromFirstParameter) {
  // The rows fix three rules: the leading sign may be '-', '/' or missing, letter case does not
  // matter, and an unknown word runs the saver. No parameter at all configures instead.
  const SaverCase cases[] = {
      {{}, false, TScreenSaverMode::ssmConfigure},
      {{"/c:1234"}, false, TScreenSaverMode::ssmConfigure},
      {{"-c"}, false, TScreenSaverMode::ssmConfigure},
      {{"config"}, false, TScreenSaverMode::ssmConfigure},
      {{"/s"}, false, TScreenSaverMode::ssmRun},
      {{"-S"}, false, TScreenSaverMode::ssmRun},
      {{"whatever"}, false, TScreenSaverMode::ssmRun},
      {{"/p", "4711"}, false, TScreenSaverMode::ssmPreview},
      {{"-P", "4711"}, false, TScreenSaverMode::ssmPreview},
      {{"preview"}, false, TScreenSaverMode::ssmPreview},
      {{"-install"}, true, TScreenSaverMode::ssmRun},
      {{"-InStAlL", "x"}, true, TScreenSaverMode::ssmRun},
      {{"-installer"}, false, TScreenSaverMode::ssmRun},
      // An empty first parameter is still a parameter: no configure mode from it.
      {{""}, false, TScreenSaverMode::ssmRun},
  };
  for (const auto& c : cases) {
    const auto start = DecideScreenSaverStart(c.params);
    // An empty list has no element 0 to read, so that case gets a label of its own.
    const std::string label = c.params.empty() ? "(none)" : c.params[0];
    EXPECT_EQ(start.install, c.install) << label;
    // Rows with install set make no claim about the mode; the ssmRun in them only fills the field.
    if (!c.install) {
      EXPECT_EQ(start.mode, c.mode) << label;
    }
  }
}

TEST(ScreenSaverStart, SecondParameterIsUpperCased) {
  EXPECT_EQ(DecideScreenSaverStart({"/p", "abc12"}).secondParameter, "ABC12");
  // A missing second parameter reads as empty text, so callers have no separate absent state to
  // handle.
  EXPECT_EQ(DecideScreenSaverStart({"/p"}).secondParameter, "");
}

TEST(ScreenSaverStart, ProgramExtensionAnyCase) {
  EXPECT_TRUE(IsScreenSaverProgram("/tmp/a/x.scr"));
  EXPECT_TRUE(IsScreenSaverProgram("/tmp/a/x.SCR"));
  EXPECT_TRUE(IsScreenSaverProgram("x.Scr"));
  // Only the end of the path counts: neither a folder ending in .scr nor a longer extension such
  // as .scrx makes a screen saver.
  EXPECT_FALSE(IsScreenSaverProgram("/tmp/a.scr/tuvo"));
  EXPECT_FALSE(IsScreenSaverProgram("/usr/bin/tuvo"));
  EXPECT_FALSE(IsScreenSaverProgram("/tmp/x.scrx"));
}

TEST(ScreenSaverStart, PreviewWindowIdIsDecimal) {
  EXPECT_EQ(ParsePreviewWindowId("4711"), 4711u);
  // Zero is refused although it is a number: X uses 0 for "no window".
  EXPECT_EQ(ParsePreviewWindowId("0"), std::nullopt);
  EXPECT_EQ(ParsePreviewWindowId(""), std::nullopt);
  // The whole text must be digits; the leading 12 is not accepted on its own.
  EXPECT_EQ(ParsePreviewWindowId("12AB"), std::nullopt);
  EXPECT_EQ(ParsePreviewWindowId("-5"), std::nullopt);
  // Too large for 64 bits: the result must be empty, not a wrapped or clamped id.
  EXPECT_EQ(ParsePreviewWindowId("99999999999999999999999"), std::nullopt);
}

// For the three expected values, nullopt means that nothing on the command line supplied them,
// which differs from supplying empty text.
struct ProjectCase {
  const char* name;
  Params params;
  std::optional<std::string> projectFile, moduleFolder, projectFolder;
};

TEST(ProjectParameters, Table) {
  // Folder switches match in any letter case and the rest of the parameter is the folder, so
  // "-DLL_$_" leaves "_$_", which becomes one blank. Project files are recognised by .kpf or .tmp
  // anywhere in a parameter that is not such a switch.
  const ProjectCase cases[] = {
      {"nothing", {}, std::nullopt, std::nullopt, std::nullopt},
      {"last project file wins", {"a.kpf", "b.tmp"}, "b.tmp", std::nullopt, std::nullopt},
      {"containment, not extension", {"x.KPFDATA"}, "x.KPFDATA", std::nullopt, std::nullopt},
      {"containment anywhere", {"/home/u/my.tmp.d/char"}, "/home/u/my.tmp.d/char", std::nullopt, std::nullopt},
      {"letter case", {"Preview.TmP"}, "Preview.TmP", std::nullopt, std::nullopt},
      {"module folder with blanks",
       {"-dll/opt/Program_$_Files/Editor/"},
       std::nullopt,
       "/opt/Program Files/Editor/",
       std::nullopt},
      {"project folder",
       {"-KPFPATH/home/u/My_$_Chars/"},
       std::nullopt,
       std::nullopt,
       "/home/u/My Chars/"},
      // Switches are read first: a folder named like a project is not the project.
      {"switch folders are not projects",
       {"/tmp/preview.tmp", "-DLL/opt/x.kpf/", "-kpfpath/home/p.tmp/"},
       "/tmp/preview.tmp",
       "/opt/x.kpf/",
       "/home/p.tmp/"},
      {"debug is ignored", {"-debug", "a.kpf"}, "a.kpf", std::nullopt, std::nullopt},
      {"instance switches are not projects",
       {"a.kpf", "-vh\"Old.kpf viewer\"", "-vs0x.tmp"},
       "a.kpf",
       std::nullopt,
       std::nullopt},
      {"last module folder wins", {"-DLLa", "-DLLb"}, std::nullopt, "b", std::nullopt},
      {"marker at the cut", {"-DLL_$_"}, std::nullopt, " ", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto got = ScanProjectParameters(c.params);
    EXPECT_EQ(got.projectFile, c.projectFile) << c.name;
    EXPECT_EQ(got.moduleFolder, c.moduleFolder) << c.name;
    EXPECT_EQ(got.projectFolder, c.projectFolder) << c.name;
  }
}

TEST(ProjectParameters, FoldersAreCutAt255Characters) {
  // The limit applies to the folder without its switch: 300 characters become 255, not 255 less
  // the length of "-DLL".
  const std::string longFolder(300, 'f');
  const auto got = ScanProjectParameters({"-DLL" + longFolder, "-KPFPATH" + longFolder});
  EXPECT_EQ(got.moduleFolder->size(), 255u);
  EXPECT_EQ(got.projectFolder->size(), 255u);
  // The blank markers are replaced after the cut.
  const auto marked = ScanProjectParameters({"-DLL" + std::string(252, 'a') + "_$_zzz"});
  // The cut keeps 252 + 3 = 255 characters, so the marker just fits and "zzz" is lost; the marker
  // then shrinks to one blank. Replacing first would give 256 characters and leave " zz" at the
  // end.
  EXPECT_EQ(*marked.moduleFolder, std::string(252, 'a') + " ");
}

struct InstanceCase {
  const char* name;
  Params params;
  std::vector<VariableParameter> variables;
  std::optional<std::string> title, parentTitle;
};

TEST(InstanceParameters, Table) {
  // The character after -VS is always used up as the variable number, so "-vsxhello" gives
  // variable 0 the text "hello". Bare -VS and -VE yield nothing, while bare -VH still yields an
  // empty parent title.
  const InstanceCase cases[] = {
      {"nothing", {"a.kpf"}, {}, std::nullopt, std::nullopt},
      {"digit picks the variable", {"-VS2hello"}, {{2, "hello"}}, std::nullopt, std::nullopt},
      {"non-digit counts as 0", {"-vsxhello"}, {{0, "hello"}}, std::nullopt, std::nullopt},
      {"empty value", {"-VS5"}, {{5, ""}}, std::nullopt, std::nullopt},
      {"no variable number", {"-VS"}, {}, std::nullopt, std::nullopt},
      {"several in order", {"-VS1a", "-VS0b"}, {{1, "a"}, {0, "b"}}, std::nullopt, std::nullopt},
      {"title takes first character", {"-ve12"}, {}, "ZEMI_GAGAH1", std::nullopt},
      {"title from any character", {"-VEx"}, {}, "ZEMI_GAGAHx", std::nullopt},
      {"bare -VE", {"-VE"}, {}, std::nullopt, std::nullopt},
      {"parent title", {"-vhScreen Tuvo Viewer"}, {}, std::nullopt, "Screen Tuvo Viewer"},
      {"empty parent title", {"-VH"}, {}, std::nullopt, ""},
      {"spawn command line", {"/tmp/a.kpf", "-ve3", "-vhMy Pal"}, {}, "ZEMI_GAGAH3", "My Pal"},
  };
  for (const auto& c : cases) {
    const auto got = ScanInstanceParameters(c.params);
    // Comparing the vectors checks order as well as content: assignments must come out in command
    // line order.
    EXPECT_EQ(got.variables, c.variables) << c.name;
    EXPECT_EQ(got.title, c.title) << c.name;
    EXPECT_EQ(got.parentTitle, c.parentTitle) << c.name;
  }
}

TEST(ScreenSaverRunFlag, ExtensionOrExactSwitch) {
  EXPECT_TRUE(ScreenSaverRunRequested("/x/a.SCR", {}));
  EXPECT_TRUE(ScreenSaverRunRequested("/x/tuvo", {"a.kpf", "-SCRPREVIEW"}));
  // Unlike the .scr extension, the switch is matched with its exact letter case, and the ordinary
  // check below reports this spelling as unknown.
  EXPECT_FALSE(ScreenSaverRunRequested("/x/tuvo", {"-scrpreview"}));
  EXPECT_FALSE(ScreenSaverRunRequested("/x/tuvo", {"a.kpf"}));
}

TEST(OrdinaryCommandLine, HelpAndUnknownSwitchesAreAnsweredEveryKnownOneRuns) {
  using R = TCommandLineRequest;
  struct Case {
    std::vector<std::string> params;
    R request;
    std::string offending;
  };
  // A help switch wins even after an unknown one, and of several unknown switches the first is
  // reported: "--bogus", not "-x".
  const Case cases[] = {
      {{}, R::Run, ""},
      {{"pal.kpf", "-debug", "-DLL/opt/x/", "-KPFPATH/home/u/", "-ve1", "-vhScreen Tuvo Viewer", "-VS0text"}, R::Run, ""},
      {{"preview.tmp", "-SCRPREVIEW"}, R::Run, ""},
      {{"-weird.kpf"}, R::Run, ""},  // names a project file
      {{"notes.txt"}, R::Run, ""},   // not a switch: ignored as before
      {{"--help"}, R::Help, ""},
      {{"--bogus", "-h"}, R::Help, ""},
      {{"-?"}, R::Help, ""},
      {{"pal.kpf", "--bogus", "-x"}, R::UnknownSwitch, "--bogus"},
      {{"-scrpreview"}, R::UnknownSwitch, "-scrpreview"},  // the switch is exact
      {{"-"}, R::UnknownSwitch, "-"},
  };
  for (const Case& c : cases) {
    const CommandLineCheck got = CheckOrdinaryCommandLine(c.params);
    EXPECT_EQ(got.request, c.request) << testing::PrintToString(c.params);
    EXPECT_EQ(got.offending, c.offending) << testing::PrintToString(c.params);
  }
}

TEST(BlankMarkers, EveryMarkerBecomesOneBlank) {
  // Each marker is three characters long, so "_$__$_" splits into two whole markers and gives two
  // blanks.
  EXPECT_EQ(ReplaceBlankMarkers("a_$_b_$__$_c"), "a b  c");
  // An incomplete marker stays as it is.
  EXPECT_EQ(ReplaceBlankMarkers("_$"), "_$");
  EXPECT_EQ(ReplaceBlankMarkers(""), "");
}

}  // namespace
}  // namespace tuvo
