// The installer script handed to the outside compiler, its language files, and what
// happens when the compiler is not there.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <optional>
#include <string>
#include <vector>

#include "model/installer_script.h"

namespace tuvo {
namespace {

// The shortcut, language and licence settings stay at their defaults, and the tests rely on these
// giving no desktop icon, no MessagesFile line and no LicenseFile line.
TInstallerScriptSettings Base() {
  TInstallerScriptSettings s;
  s.AppName = "Bloop";
  s.Publisher = "Ling Works";
  s.WebSite = "http://example.com";
  s.ProgramGroup = "My Deskling";
  s.SetupFile = "C:\\Out\\MySetup.exe";
  s.BuiltFiles = {"/tmp/build/Bloop.exe", "/tmp/build/Bloop.scr"};
  s.AdditionalFiles = {"/home/u/readme.txt"};
  return s;
}

// These ten lines open the script, and tests that expect a MessagesFile or LicenseFile line insert
// it at offset 10, right behind them. Adding or removing a line here means changing those offsets
// too. ProgramGroup supplies both the default folder and the group name.
TStrings Head(const std::string& name = "Bloop") {
  return {"[Setup]",
          "AppName=" + name,
          "AppVerName=" + name,
          "AppPublisher=Ling Works",
          "AppPublisherURL=http://example.com",
          "AppSupportURL=http://example.com",
          "AppUpdatesURL=http://example.com",
          "DefaultDirName={pf}\\My Deskling",
          "DefaultGroupName=My Deskling",
          "DisableProgramGroupPage=no"};
}

// The argument has three meanings: nullopt leaves the desktop icon line out, an empty string
// writes it without a condition, and other text is appended to it, such as the clause that ties
// the icon to a task.
TStrings Tail(std::optional<std::string> desktopEnd) {
  TStrings t = {"",
                "[Files]",
                "Source: \"/tmp/build/Bloop.exe\"; DestDir: \"{app}\"; CopyMode: alwaysoverwrite",
                "Source: \"/tmp/build/Bloop.scr\"; DestDir: \"{app}\"; CopyMode: alwaysoverwrite",
                "Source: \"/home/u/readme.txt\"; DestDir: \"{app}\"; CopyMode: alwaysoverwrite",
                "",
                "[Icons]",
                "Name: \"{group}\\Bloop\"; Filename: \"{app}\\Bloop.exe\""};
  if (desktopEnd)
    t.push_back("Name: \"{userdesktop}\\Bloop\"; Filename: \"{app}\\Bloop.exe\"; MinVersion: 4,4" + *desktopEnd);
  return t;
}

// The order of the parts matters, since the tests compare the whole script line by line.
TStrings Join(std::initializer_list<TStrings> parts) {
  TStrings all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The last two lines are SetupFile from Base, C:\Out\MySetup.exe, split into its folder and its
// name without extension.
const TStrings kOutput = {"AlwaysCreateUninstallIcon=yes", "OutputDir=C:\\Out", "OutputBaseFileName=MySetup"};

TEST(InstallerScriptTest, ShortcutChoicesGiveTheirTasksAndIconLines) {
  struct Case {
    const char* name;
    bool create, always;
    TStrings expected;
  };
  // This section stands between the output lines and [Files], and is expected only when the person
  // installing is given the choice.
  const TStrings tasks = {"[Tasks]",
                          "Name: \"desktopicon\"; Description: \"Create a &desktop icon\"; GroupDescription: "
                          "\"Additional icons:\"; MinVersion: 4,4"};
  // AlwaysCreateShortcut wins over CreateShortcut: with both set the icon line has no task
  // condition and the [Tasks] section is gone, exactly as with the first one alone.
  const std::vector<Case> cases = {
      {"neither", false, false, Join({Head(), kOutput, Tail(std::nullopt)})},
      {"create only", true, false, Join({Head(), kOutput, tasks, Tail("; Tasks: desktopicon")})},
      {"always only", false, true, Join({Head(), kOutput, Tail("")})},
      {"both", true, true, Join({Head(), kOutput, Tail("")})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TInstallerScriptSettings s = Base();
    s.CreateShortcut = c.create;
    s.AlwaysCreateShortcut = c.always;
    // With no text function the descriptions appear in their English wording, and with no message
    // list the script is still built.
    EXPECT_EQ(BuildInstallerScript(s, nullptr, nullptr), c.expected);
  }
}

TEST(InstallerScriptTest, NoBuiltFilesGiveNoScript) {
  TInstallerScriptSettings s = Base();
  // The additional file from Base is still there, but it is not enough for a script: without a
  // built file even the [Setup] lines are left out.
  s.BuiltFiles.clear();
  EXPECT_TRUE(BuildInstallerScript(s, nullptr, nullptr).empty());
}

TEST(InstallerScriptTest, TheChosenLanguageFileIsNamedUnlessItIsEnglish) {
  struct Case {
    TStrings names;
    int index;
    std::string messagesFile;  // empty: no line
  };
  // English is recognised by its name and not by its position, so index 0 writes a line when the
  // list starts with Dutch. An index outside the list, such as -1 or 7 with two names, writes
  // none.
  const std::vector<Case> cases = {
      {{"English", "Dutch", "German"}, 0, ""},
      {{"English", "Dutch", "German"}, 1, "/c/Dutch.isl"},
      {{"English", "Dutch", "German"}, 2, "/c/German.isl"},
      {{"Dutch", "German"}, 0, "/c/Dutch.isl"},  // no English file: the first is still written
      {{"Dutch", "German"}, -1, ""},
      {{"Dutch", "German"}, 7, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    TInstallerScriptSettings s = Base();
    s.LanguageNames = c.names;
    // LanguageFiles runs parallel to LanguageNames, so one index selects both the name and its
    // file.
    for (const auto& n : c.names) s.LanguageFiles.push_back("/c/" + n + ".isl");
    s.LanguageIndex = c.index;
    TStrings expected = Join({Head(), kOutput, Tail(std::nullopt)});
    if (!c.messagesFile.empty())
      expected.insert(expected.begin() + 10, "MessagesFile=" + c.messagesFile);
    EXPECT_EQ(BuildInstallerScript(s, nullptr, nullptr), expected);
  }
}

TEST(InstallerScriptTest, AMissingLicenceIsReportedAndLeftOut) {
  QTemporaryDir dir;
  const std::string licence = dir.filePath("licence.rtf").toStdString();
  TInstallerScriptSettings s = Base();
  s.LicenseFile = licence;
  TStrings messages;
  TStrings expected = Join({Head(), kOutput, Tail(std::nullopt)});
  // A missing licence does not stop the build: the script comes out as if none had been set, and
  // the message list tells why.
  EXPECT_EQ(BuildInstallerScript(s, nullptr, &messages), expected);
  EXPECT_EQ(messages, (TStrings{licence + " doesn't exist"}));

  // An empty file is enough, because only its existence decides whether the LicenseFile line is
  // written.
  QFile f(QString::fromStdString(licence));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  // Emptied so that the last check speaks for the second build alone.
  messages.clear();
  expected.insert(expected.begin() + 10, "LicenseFile=" + licence);
  EXPECT_EQ(BuildInstallerScript(s, nullptr, &messages), expected);
  EXPECT_TRUE(messages.empty());
}

TEST(InstallerScriptTest, InstallerNamesLoseTheirFolderAndWhateverExtensionTheyHave) {
  struct Case {
    std::string setup, dir, base;
  };
  // Both slash and backslash end the folder part, and only the last extension goes, so
  // my.setup.bin becomes my.setup. A bare file name still gives an OutputDir line, with nothing
  // after the equals sign.
  for (const auto& c : {Case{"C:\\Out\\MySetup.exe", "C:\\Out", "MySetup"}, Case{"/out/Setup", "/out", "Setup"},
                        Case{"/out/my.setup.bin", "/out", "my.setup"}, Case{"Setup.EXE", "", "Setup"}}) {
    SCOPED_TRACE(c.setup);
    TInstallerScriptSettings s = Base();
    s.SetupFile = c.setup;
    const TStrings lines = BuildInstallerScript(s, nullptr, nullptr);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "OutputDir=" + c.dir), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "OutputBaseFileName=" + c.base), lines.end());
  }
}

TEST(InstallerScriptTest, TextsOfTheProjectCannotAddLinesOrEndAParameter) {
  TInstallerScriptSettings s = Base();
  // The name tries to close a quoted parameter and to start a section of its own. Each carriage
  // return and each line feed becomes one space, so the pair before [Run] leaves two spaces and
  // the single feed after it leaves one.
  s.AppName = "Bad\"; Flags: x\r\n[Run]\nFilename: \"evil";
  s.CreateShortcut = true;
  s.AlwaysCreateShortcut = true;
  const TStrings lines = BuildInstallerScript(s, [](const std::string& t) { return t + "\n!"; }, nullptr);
  for (const auto& line : lines) {
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_EQ(line.find('\r'), std::string::npos);
    EXPECT_NE(line, "[Run]");
  }
  // In a plain Setup value the quotes stay as they are, while inside a quoted parameter, as in the
  // icon line, each is doubled so that it does not end the parameter.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "AppName=Bad\"; Flags: x  [Run] Filename: \"evil"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "Name: \"{group}\\Bad\"\"; Flags: x  [Run] Filename: \"\"evil\"; Filename: \"{app}\\Bloop.exe\""),
            lines.end());
}

TEST(InstallerScriptTest, EnglishComesFirstWithItsFile) {
  QTemporaryDir dir;
  // ASSERT_TRUE needs a function that returns void; when it fails it leaves this lambda, not the
  // test.
  auto put = [&](const char* file, const std::string& text) {
    QFile f(dir.filePath(file));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.c_str());
  };
  put("Dutch.isl", "; comment\n[LangOptions]\nLanguageName=Nederlands\n");
  // The LanguageName under [Messages] must be ignored, since only the one in [LangOptions] counts.
  // The right one also carries spaces around key and value and a carriage return, all of which
  // have to be trimmed to give "English".
  put("Default.isl", "[Messages]\nLanguageName=Wrong\n[LangOptions]\r\nLanguageID=$0409\r\n LanguageName = English \r\n");
  put("German.isl", "[LangOptions]\nLanguageName=Deutsch, Deutschland\n");
  // A file without a language name is still listed, which makes four entries, whereas readme.txt
  // is left out for its extension despite its valid content.
  put("Empty.isl", "[Messages]\n");
  put("readme.txt", "[LangOptions]\nLanguageName=Not\n");
  TStrings files, names;
  FindInstallerLanguages(dir.path().toStdString(), files, names);
  ASSERT_EQ(names.size(), 4u);
  ASSERT_EQ(files.size(), 4u);
  EXPECT_EQ(names[0], "English");
  EXPECT_EQ(files[0], dir.filePath("Default.isl").toStdString());
  // Only the first place is fixed, so the other files are matched through their names. The
  // nameless file falls to the last branch, whatever name it was given.
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string expected = names[i] == "English"           ? "Default.isl"
                                 : names[i] == "Nederlands"      ? "Dutch.isl"
                                 : names[i] == "Deutsch, Deutschland" ? "German.isl"
                                                                 : "Empty.isl";
    EXPECT_EQ(files[i], dir.filePath(QString::fromStdString(expected)).toStdString()) << names[i];
  }
}

TEST(InstallerScriptTest, AMissingCompilerIsReportedAndIsNoSuccess) {
  QTemporaryDir dir;
  std::string why;
  const std::string compiler = InstallerCompilerPath(dir.path().toStdString());
  EXPECT_EQ(compiler, dir.path().toStdString() + "/Installer/Creator/ISCC.exe");
  // The path is only put together by InstallerCompilerPath; that nothing is there shows up when
  // the compiler is to be run.
  EXPECT_FALSE(RunInstallerCompiler(compiler, dir.filePath("setup.iss").toStdString(), &why));
  EXPECT_EQ(why, "The installer compiler " + compiler + " was not found");

  // A compiler that fails is no success either; one that succeeds is.
  const QString fails = dir.filePath("fails.sh");
  // This script succeeds only if its first argument is not empty, so a true result also proves
  // that the script path was passed on.
  const QString works = dir.filePath("works.sh");
  for (const auto& [file, text] : {std::pair{fails, "#!/bin/sh\nexit 2\n"}, std::pair{works, "#!/bin/sh\ntest -n \"$1\"\n"}}) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    // Closing writes the buffered text out before the file is run, and the execute permission set
    // next is needed to start it at all.
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  EXPECT_FALSE(RunInstallerCompiler(fails.toStdString(), "setup.iss", &why));
  EXPECT_EQ(why, "The installer compiler ended with error 2");
  EXPECT_TRUE(RunInstallerCompiler(works.toStdString(), "setup.iss", &why));
}

}  // namespace
}  // namespace tuvo
