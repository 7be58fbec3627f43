// The main window's commands on real project files and programs in temporary folders.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QListWidget>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QThread>
#include <QToolButton>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>

#include "editor/about_window.h"
#include "editor/dialogs/build_executable.h"
#include "editor/dialogs/create_installer.h"
#include "editor/howto_download.h"
#include "editor/help_window.h"
#include "editor/main_window.h"
#include "editor/welcome_window.h"
#include "editor_test_support.h"
#include "fake_project_dialogs.h"
#include "model/build_payload.h"
#include "model/kpf_editor.h"
#include "model/packed_payload.h"
#include "project_files.h"
#include "util/settings.h"
#include "util/temporary_file.h"
#include "util/stream_io.h"

namespace tuvo {
namespace {

// Puts the four bytes together with the lowest first, so 83 00 00 00 in hex reads as 131. The top
// byte becomes unsigned before its shift because a byte of 0x80 or more moved up by 24 does not
// fit a signed int. The pointer goes straight into the array, so at + 4 must not pass its end.
int32_t Int32At(const QByteArray& v, qsizetype at) {
  const auto* b = reinterpret_cast<const uint8_t*>(v.constData() + at);
  return static_cast<int32_t>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24);
}
// The counterpart of Int32At, in the same byte order. Going through unsigned gives negative
// numbers their two's complement bytes: -5 is stored as FB FF FF FF. The array keeps its length,
// so the four places must exist already.
void PutInt32(QByteArray& v, qsizetype at, int32_t value) {
  for (int i = 0; i < 4; ++i) v[at + i] = static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF);
}

// Builds a real main window for a test and drives it by triggering its actions. What a user would
// do is set beforehand: dialogs.modal acts on a dialog, dialogs.fileNames answers a file dialog
// and ask.answer answers a question. An action runs to its end inside trigger(), so these must be
// in place before the call, and the recorded questions, messages and filters can be read right
// after it.
class MainCommandsTest : public test::EditorFixture {
 protected:
  // The temporary folder is named and made before the window exists, so nothing the window does
  // can come too early for it. previewRunning is replaced because the window's own check looks for
  // a player running on the machine, which would change the preview actions under the test.
  void SetUp() override {
    EditorFixture::SetUp();
    qputenv("TMPDIR", Path("tmp").toLocal8Bit());
    QDir().mkpath(Path("tmp"));
    window = std::make_unique<TfmTuvo>(QStringList());
    window->previewRunning = [] { return false; };
  }
  // The window goes first, while the folder and the fixture's hooks that it may still use are
  // there.
  void TearDown() override {
    window.reset();
    qunsetenv("TMPDIR");
    EditorFixture::TearDown();
  }
  // Gives null when no project window is active and also when the active one is not a TfmProject.
  // Tests therefore assert the result before using it.
  TfmProject* Project() {
    IProjectWindow* p = window->ActiveProjectWindow();
    return p ? qobject_cast<TfmProject*>(p->Window()) : nullptr;
  }
  // Opens a saved tiny project named name.
  TfmProject* OpenTiny(const QString& name, const std::vector<std::string>& more = {}) {
    // The ASSERT macros return without a value, so a helper with a result can use just the EXPECT
    // ones. After a failed open the test goes on, and the caller notices through the returned
    // pointer. The names in more become further animations beside the one called Stand.
    EXPECT_TRUE(test::WriteTinyProjectFile(Path(name), more));
    EXPECT_TRUE(window->OpenProject(Path(name)));
    return Project();
  }
  // A built program of the tiny project; protect sets the no-import option.
  QString BuildProgram(const QString& name, bool protect) {
    TKPFEditor project;
    test::MakeTinyProject(project, TUVO_STUB_LIBRARY_DIR);
    if (protect) {
      // Sixteen zero bytes replace whatever options the tiny project had. The index set next is
      // then sure to exist, and no other option is on in the protected program.
      project.Options.Bytes().assign(16, 0);
      project.Options.Bytes()[poProtectedFromImport] = 1;
    }
    // The project first writes its payload into memory, then the plugins object makes the program
    // file from it. No window or dialog takes part, so an import test does not depend on the build
    // command working.
    TMemoryStream payload;
    EXPECT_TRUE(project.WriteBuildPayload("", "Tiny", payload, 255, 0));
    EXPECT_TRUE(project.Plugins->BuildExecutable(payload, Path(name).toStdString(), nullptr));
    return Path(name);
  }

  // Made in SetUp and dropped in TearDown. The test of the monthly help update calls both again
  // for each of its cases to start from a new window.
  std::unique_ptr<TfmTuvo> window;
};

// ---- welcome ----

TEST_F(MainCommandsTest, WelcomeListsTheRecentFilesThatExist) {
  ASSERT_TRUE(test::WriteTinyProjectFile(Path("one.kpf")));
  const QString gone = Path("gone.kpf");
  // The list names an existing file, a missing one and, after the last semicolon, an empty entry.
  // Just the first of the three becomes a row, with the file name in column 0 and its folder in
  // column 1.
  TfmWelcome welcome(Path("one.kpf") + ";" + gone + ";", nullptr);
  ASSERT_EQ(welcome.RecentList->topLevelItemCount(), 1);
  EXPECT_EQ(welcome.RecentList->topLevelItem(0)->text(0), "one.kpf");
  EXPECT_EQ(welcome.RecentList->topLevelItem(0)->text(1), QFileInfo(Path("one.kpf")).absolutePath());
  EXPECT_GE(welcome.minimumWidth(), 300);  // a real window, not a one-line placeholder
  // A double-click with no row selected does nothing.
  welcome.RecentList->clearSelection();
  // Qt keeps the selected rows apart from the current item, so clearing the selection alone would
  // leave a current row that the double-click could act on.
  welcome.RecentList->setCurrentItem(nullptr);
  welcome.RecentListDblClick();
  // A dialog that was never finished has the result 0, so the click neither closed the window nor
  // moved Choice away from the blank project.
  EXPECT_EQ(welcome.result(), 0);
  EXPECT_EQ(welcome.Choice, TfmWelcome::kBlankProject);
}

// Two rounds through the same command with the check box going opposite ways. The first starts
// from a stored 1, unchecks the box and opens the recent file; the second checks the box again and
// starts a blank project. Together they show that the box is both read from the setting and
// written back.
TEST_F(MainCommandsTest, WelcomeKeepsDoNotShowAndActsOnTheChoice) {
  ASSERT_TRUE(test::WriteTinyProjectFile(Path("one.kpf")));
  WriteRegString("RecentFiles", Path("one.kpf").toStdString());
  WriteRegInteger("DONOTSHOW", 1);
  bool checkedAtStart = false;
  // The hook gets the dialog where a user would and returns the result that the dialog's own
  // handlers have set. The cast to a reference throws if some other dialog turns up, so a wrong
  // dialog cannot pass unnoticed.
  dialogs.modal = [&](QDialog& d) {
    auto& w = dynamic_cast<TfmWelcome&>(d);
    checkedAtStart = w.CBDonotshow->isChecked();
    w.CBDonotshow->setChecked(false);
    w.RecentList->setCurrentItem(w.RecentList->topLevelItem(0));
    w.RecentListDblClick();
    return w.result();
  };
  window->actWelcomeScreen->trigger();
  EXPECT_TRUE(checkedAtStart);
  // The default given here is 1, the opposite of what is expected, so a value that was never
  // written would fail the check. The second round reads with 0 for the same reason.
  EXPECT_EQ(ReadRegInteger("DONOTSHOW", 1), 0);
  ASSERT_EQ(window->ProjectWindows().size(), 1u);
  EXPECT_EQ(window->ProjectWindows()[0]->Window()->windowTitle(), QFileInfo(Path("one.kpf")).absoluteFilePath());

  dialogs.modal = [](QDialog& d) {
    auto& w = dynamic_cast<TfmWelcome&>(d);
    w.CBDonotshow->setChecked(true);
    w.SBStart->click();
    return w.result();
  };
  window->actWelcomeScreen->trigger();
  EXPECT_EQ(ReadRegInteger("DONOTSHOW", 0), 1);
  // There is still one project window and it is now NONAME: the blank project took the place of
  // the file opened in the first round instead of standing beside it.
  ASSERT_EQ(window->ProjectWindows().size(), 1u);
  EXPECT_EQ(window->ProjectWindows()[0]->Window()->windowTitle(), "NONAME");
}

// ---- about and help ----

TEST_F(MainCommandsTest, AboutShowsTheVersionOfThisBuild) {
  std::string build;
  // GetFileVersionText returns the version and fills build on the way. The expected line is made
  // from both, so the test needs no change when the version number moves.
  const std::string version = GetFileVersionText(build);
  EXPECT_EQ(AboutVersionLine(), QString::fromStdString("Version 2006 (" + version + ") #Build " + build));
  // Stays empty if the dialog never runs, and then the comparison after the trigger fails. The
  // checks inside the hook alone would be skipped silently.
  QString shown;
  dialogs.modal = [&](QDialog& d) {
    auto& about = dynamic_cast<TfmAbout&>(d);
    shown = about.lbVersion->text();
    EXPECT_EQ(about.windowTitle(), "About Screen Tuvo");
    EXPECT_EQ(about.lbAppName->text(), "Screen Tuvo Design");
    EXPECT_GE(about.minimumWidth(), 300);
    return int(QDialog::Accepted);
  };
  window->actAbout->trigger();
  EXPECT_EQ(shown, AboutVersionLine());
}

TEST_F(MainCommandsTest, HelpShowsTheShippedPages) {
  ASSERT_TRUE(QFileInfo(HelpFileName()).isFile()) << HelpFileName().toStdString();
  window->actHelp->trigger();
  // The help window is a child of the main window. That is why a second trigger can be checked by
  // counting the children of this type: a second window would make the count 2.
  auto* help = window->findChild<TfmHelp*>();
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->Browser->toPlainText().contains("Screen Tuvo Design"));
  window->actHelp->trigger();
  EXPECT_EQ(window->findChildren<TfmHelp*>().size(), 1);  // the same window again
  EXPECT_TRUE(ask.messages.empty());
}

// ---- open ----

TEST_F(MainCommandsTest, AFileThatIsNoProjectIsReportedAndStaysOutOfTheRecentFiles) {
  // Emptying the setting is not enough, since the window holds its own copy of the list.
  // LoadRecentFiles brings that copy in line before the open is tried.
  WriteRegString("RecentFiles", "");
  window->LoadRecentFiles();
  const QString junk = WriteFile("junk.kpf", "this is not a project at all");
  EXPECT_FALSE(window->OpenProject(junk));
  // Lets work that the failed open has queued run first, so the checks below see the final state.
  QApplication::processEvents();
  EXPECT_TRUE(window->ProjectWindows().empty());
  EXPECT_EQ(ReadRegString("RecentFiles", ""), "");
  ASSERT_EQ(ask.messages.size(), 1u);
  EXPECT_TRUE(ask.messages[0].startsWith("Error decoding file")) << ask.messages[0].toStdString();
}

TEST_F(MainCommandsTest, AnOpenedFileShowsInTheRecentFilesAtOnce) {
  WriteRegString("RecentFiles", "");
  window->LoadRecentFiles();
  OpenTiny("seen.kpf");
  // The menu is read without another LoadRecentFiles, so the open itself must have renewed it. The
  // item shows the absolute path, not the name passed in.
  QStringList items;
  for (QAction* a : window->RecentFilesMenu()->actions()) items << a->text();
  EXPECT_EQ(items, QStringList({QFileInfo(Path("seen.kpf")).absoluteFilePath()}));
}

// ---- preview ----

TEST_F(MainCommandsTest, PreviewOfAnUnsavedProjectAnsweredNoStartsNothing) {
  window->actNew->trigger();
  ASSERT_NE(Project(), nullptr);
  ask.answer = UserAnswer::No;
  window->actPreview->trigger();
  ASSERT_EQ(ask.questions.size(), 1u);
  EXPECT_EQ(ask.questions[0], "You need to save your project before using preview feature, Save your new project now?");
  // The file name is joined to the folder with no slash between them, so GetTempFolder must return
  // a path that ends with one. The missing file and the disabled close action show that the
  // command stopped at the question.
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(GetTempFolder()) + "preview.tmp"));
  EXPECT_FALSE(window->actClosePreview->isEnabled());
}

TEST_F(MainCommandsTest, PreviewPassesTheFolderWithItsBlanksMarkedAndListsTheBackup) {
  // The folder has a blank in its name on purpose, as the last check is about how blanks reach the
  // player.
  QDir().mkpath(Path("my projects"));
  TfmProject* project = OpenTiny("my projects/walk.kpf");
  ASSERT_NE(project, nullptr);
  // A stand-in player that writes down its arguments.
  const QString record = Path("args.txt");
  // The loop writes one argument to a line. The quotes around $@ keep an argument with a blank in
  // it whole, so a path that was split on the way would show as two lines.
  const QString player = WriteFile("player.sh", ("#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" +
                                                 record + "'\n").toLocal8Bit());
  // A newly written file has no permission to run, and without it the player could not be started.
  QFile::setPermissions(player, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  // The player's path belongs to the plugins object, so the project gets a new one before the path
  // is changed.
  project->Project().Plugins = std::make_shared<TKPFPlugins>(TUVO_STUB_LIBRARY_DIR);
  project->Project().Plugins->PreviewFilename = player.toStdString();
  project->Project().Modified = true;
  window->actPreview->trigger();
  // The player is a process of its own, so the test polls for its record, up to 200 times 20 ms,
  // or four seconds. The shell creates the record file before the loop writes into it; the further
  // 50 ms give the lines time to arrive.
  for (int i = 0; i < 200 && !QFileInfo::exists(record); ++i) QThread::msleep(20);
  QThread::msleep(50);
  const QStringList args = QString::fromLocal8Bit(ReadFile(record)).split('\n', Qt::SkipEmptyParts);
  ASSERT_GE(args.size(), 4);
  // Blanks are marked as _$_ and a slash closes the folder: /t/my projects becomes
  // -KPFPath/t/my_$_projects/. The expected text marks blanks in the whole path, so a test folder
  // with blanks of its own works too.
  EXPECT_EQ(args.last(), "-KPFPath" + QFileInfo(Path("my projects/walk.kpf")).absolutePath().replace(" ", "_$_") + "/");
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(GetTempFolder()) + "preview.tmp"));
  EXPECT_TRUE(project->Project().Modified);  // a preview is no save
  const auto& listed = DM().DMTemporaryFiles->Files;
  EXPECT_NE(std::find(listed.begin(), listed.end(), GetTempFolder() + "preview.bak"), listed.end());
  // previewRunning still answers false here, so these two states come from the preview command
  // itself and not from the poll for a running player.
  EXPECT_TRUE(window->actClosePreview->isEnabled());
  EXPECT_FALSE(window->actPreview->isEnabled());
}

// ---- import from a built program ----

TEST_F(MainCommandsTest, ImportFromAProgramChecksItsTrailer) {
  const QString good = BuildProgram("good", false);
  const QString kept = BuildProgram("kept", true);
  QByteArray bytes = ReadFile(good);
  // A program ends with two numbers of four bytes: at n - 8 the offset of the payload, at n - 4 a
  // mark. Each copy below damages one number of the good program and leaves the rest alone, so a
  // refusal can be put down to that number.
  const qsizetype n = bytes.size();
  QByteArray noMark = bytes;
  PutInt32(noMark, n - 4, 131);
  QByteArray pastEnd = bytes;
  PutInt32(pastEnd, n - 8, static_cast<int32_t>(n + 100));
  QByteArray negative = bytes;
  PutInt32(negative, n - 8, -5);
  QByteArray hugeLength = bytes;
  // The offset from the trailer leads to a length, which is what gets replaced here. 0x7FFFFFF0
  // lies 16 below the limit of a signed 32-bit number, so adding it to an offset of 16 or more
  // overflows. A check has to compare it with the bytes that are left instead of adding first.
  PutInt32(hugeLength, Int32At(bytes, n - 8), 0x7FFFFFF0);
  // One program file and the message its import must give. The four-byte file has no room for the
  // offset in front of the mark, and the protected one has a good trailer but is turned away by
  // its option.
  struct Case {
    const char* name;
    QString file;
    const char* message;  // null: imported
  } cases[] = {
      {"no mark", WriteFile("nomark", noMark), "This file is not Screen Tuvo executable file"},
      {"offset past the end", WriteFile("pastend", pastEnd), "This file is not Screen Tuvo executable file"},
      {"negative offset", WriteFile("negative", negative), "This file is not Screen Tuvo executable file"},
      {"length past the end", WriteFile("huge", hugeLength), "This file is not Screen Tuvo executable file"},
      {"tiny file", WriteFile("tiny", QByteArray("\x82\0\0\0", 4)), "This file is not Screen Tuvo executable file"},
      {"protected", kept, "This file is protected from import"},
      {"good", good, nullptr},
  };
  // An import goes into the active project, so one must be open before the action is triggered.
  OpenTiny("target.kpf");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ask.messages.clear();
    std::vector<std::string> imported;
    // Takes the place of the real import and notes the animations of the project read from the
    // program. For a refused file the hook must not run at all, which is why imported has to stay
    // empty there.
    window->importResources = [&](TfmProject&, TKPFEditor& source) {
      for (const auto& a : source.Animations) imported.push_back(a->Name);
    };
    dialogs.fileNames = {c.file};
    window->actImportExecutable->trigger();
    if (c.message) {
      ASSERT_EQ(ask.messages.size(), 1u);
      EXPECT_EQ(ask.messages[0], c.message);
      EXPECT_TRUE(imported.empty());
    } else {
      EXPECT_TRUE(ask.messages.empty());
      EXPECT_EQ(imported, std::vector<std::string>({"Stand"}));
    }
  }
  EXPECT_EQ(dialogs.fileFilters.back(), "Deskling Executable Files (*.EXE)|*.EXE");
}

// ---- sort ----

TEST_F(MainCommandsTest, SortIgnoresLetterCaseAndKeepsTheModifiedState) {
  // A plain byte order would give A, Stand, a, b, with capitals first. Ignoring case gives the two
  // forms of A, then b, then Stand, so this choice of names tells the two orders apart.
  TfmProject* project = OpenTiny("sort.kpf", {"b", "A", "a"});
  ASSERT_NE(project, nullptr);
  TKPFEditor& e = project->Project();
  // Both states are tried, because a sort that set the flag and one that cleared it would each
  // pass with one of them.
  for (bool modified : {false, true}) {
    e.Modified = modified;
    // Scramble, then sort.
    std::reverse(e.Animations.begin(), e.Animations.end());
    window->actSortByName->trigger();
    std::vector<std::string> names;
    for (const auto& a : e.Animations) names.push_back(a->Name);
    ASSERT_EQ(names.size(), 4u);
    // A and a are equal when case is ignored, so either may come first and both are compared in
    // upper case.
    EXPECT_EQ(QString::fromStdString(names[0]).toUpper(), "A");
    EXPECT_EQ(QString::fromStdString(names[1]).toUpper(), "A");
    EXPECT_EQ(names[2], "b");
    EXPECT_EQ(names[3], "Stand");
    EXPECT_EQ(e.Modified, modified);
  }
  // After the last sort by name Stand is at index 3. It gets the lowest group and the others a
  // higher one, so sorting by tool must carry it from the last place to the first.
  e.Animations[3]->Group = 0;
  for (size_t i = 0; i < 3; ++i) e.Animations[i]->Group = 2;
  window->actSortByTools->trigger();
  EXPECT_EQ(e.Animations[0]->Name, "Stand");
}

// ---- build ----

TEST_F(MainCommandsTest, BuildMakesAProgramThatHoldsTheProject) {
  TfmProject* project = OpenTiny("build.kpf");
  ASSERT_NE(project, nullptr);
  project->Project().Plugins = std::make_shared<TKPFPlugins>(TUVO_STUB_LIBRARY_DIR);
  // Starts from false so that the check after the build can show that the build sets it. The title
  // typed in the dialog is kept in the project, which is then no longer the same as its file.
  project->Project().Modified = false;
  const QString target = Path("out/Tiny");
  QDir().mkpath(Path("out"));
  dialogs.modal = [](QDialog& d) {
    auto& b = dynamic_cast<TfmBuildExecutable&>(d);
    b.edTitle->setText("Built Tiny");
    b.CBcreateinstaller->setChecked(false);
    b.CBSCR->setChecked(false);
    return int(QDialog::Accepted);
  };
  // The name has no extension; the command adds .EXE, and the message and the stored folder go by
  // the completed name.
  dialogs.fileNames = {target};
  window->actBuild->trigger();
  const QString program = target + ".EXE";
  ASSERT_TRUE(QFileInfo(program).isFile()) << ask.messages.size();
  EXPECT_EQ(dialogs.fileFilters.back(), "Win32 Application (*.EXE)|*.EXE");
  EXPECT_EQ(ReadRegString("EXEDir", ""), QFileInfo(program).absolutePath().toStdString());
  ASSERT_EQ(ask.messages.size(), 1u);
  EXPECT_EQ(ask.messages[0], "File " + program + " created!");
  EXPECT_TRUE(project->Project().Modified);
  EXPECT_EQ(project->Project().BuildTitle, "Built Tiny");

  // The program reads back as the project.
  const QByteArray bytes = ReadFile(program);
  // The reader gets a raw pointer into bytes, so bytes is a named variable that lives until the
  // project has been loaded back.
  TPackedPayload view;
  ASSERT_TRUE(ReadPackedPayload(reinterpret_cast<const uint8_t*>(bytes.constData()), bytes.size(), view));
  EXPECT_EQ(view.Title, "Built Tiny");
  TKPFEditor back;
  TReadOnlyMemoryStream in(view.Project, view.ProjectSize);
  back.LoadFromStream(in);
  ASSERT_EQ(back.Animations.size(), 1u);
  EXPECT_EQ(back.Animations[0]->Name, "Stand");

  // Again onto the same file: a refused overwrite leaves it alone.
  ask.messages.clear();
  // This time the name already ends in .EXE and the file is there, so the question comes up. With
  // No there must be neither a new file time nor a message about a created file.
  ask.answer = UserAnswer::No;
  dialogs.fileNames = {program};
  const auto before = QFileInfo(program).lastModified();
  window->actBuild->trigger();
  ASSERT_FALSE(ask.questions.empty());
  EXPECT_EQ(ask.questions.back(), "Overwrite existing file");
  EXPECT_TRUE(ask.messages.empty());
  EXPECT_EQ(QFileInfo(program).lastModified(), before);
}

TEST_F(MainCommandsTest, AFailedInstallerRunIsReportedEvenWithAnOldInstallerThere) {
  TfmProject* project = OpenTiny("setup.kpf");
  ASSERT_NE(project, nullptr);
  project->Project().Plugins = std::make_shared<TKPFPlugins>(TUVO_STUB_LIBRARY_DIR);
  // With an old installer in place, finding the file after the run proves nothing. The command has
  // to go by the result of the compiler run.
  const QString setup = WriteFile("Setup.exe", "old installer");
  WriteRegString("DefaultInstallerName", setup.toStdString());
  WriteRegString("DefaultAppName", "TinyApp");
  // The project's own installer settings fill the dialog.
  project->Project().AppName = "TinyApp";
  project->Project().SetupFile = setup.toStdString();
  ask.answer = UserAnswer::Yes;
  dialogs.modal = [](QDialog& d) {
    auto& b = dynamic_cast<TfmBuildExecutable&>(d);
    b.CBcreateinstaller->setChecked(true);
    b.CBSCR->setChecked(false);
    return int(QDialog::Accepted);
  };
  std::string scriptRun;
  // Replaces the installer compiler. It notes the script's path, gives a reason through why and
  // returns false for a failed run; the reason must appear in the message to the user.
  window->runInstallerCompiler = [&](const std::string&, const std::string& script, std::string* why) {
    scriptRun = script;
    *why = "ISCC.exe not found";
    return false;
  };
  window->actBuild->trigger();
  const std::string temp = GetTempFolder();
  EXPECT_EQ(scriptRun, temp + "setup.iss");
  ASSERT_FALSE(ask.questions.empty());
  EXPECT_TRUE(ask.questions[0].startsWith("File already exists " + setup));
  ASSERT_FALSE(ask.messages.empty());
  EXPECT_TRUE(ask.messages.back().startsWith("Failed to create installer file"));
  EXPECT_TRUE(ask.messages.back().contains("ISCC.exe not found"));
  // The script names the program built for it; both stay for a look.
  const QByteArray script = ReadFile(QString::fromStdString(scriptRun));
  EXPECT_TRUE(script.contains("TinyApp.EXE"));
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(temp) + "TinyApp.EXE"));

  // A compiler that makes the installer: reported, and the work files go.
  ask.messages.clear();
  // The dialog hook and the answer Yes still apply from the first run. Opening for writing empties
  // the old installer, and f is closed when the hook returns, so the new contents are on disk
  // before the command goes on.
  window->runInstallerCompiler = [&](const std::string&, const std::string&, std::string*) {
    QFile f(setup);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("new installer");
    return true;
  };
  window->actBuild->trigger();
  ASSERT_FALSE(ask.messages.empty());
  EXPECT_EQ(ask.messages.back(), "An Installer for your project has been created at " + setup);
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(scriptRun)));
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(temp) + "TinyApp.EXE"));
}

}  // namespace
}  // namespace tuvo

namespace tuvo {
namespace {

TEST_F(MainCommandsTest, FlipsReachTheCurrentAnimation) {
  TfmProject* project = OpenTiny("flip.kpf");
  ASSERT_NE(project, nullptr);
  TKPFEditor& e = project->Project();
  std::vector<std::pair<int, int>> commands;
  // The recorder takes over the editor's callback, so the test has to tell the window about the
  // selected frame itself.
  e.OnCommand = [&](const void*, uint8_t code, const CommandParam& p1, const CommandParam& p2) {
    commands.emplace_back(code, p2.value);
  };
  e.SelectAnimation(0);
  e.FrameIndex = 0;
  // QAction::trigger does nothing while an action is disabled, and the frame flips are turned on
  // by this notification. Without it the last two actions of the loop would send no command.
  window->EditorNotify(project, ecSelectFrame, 0, 0);  // as selecting the frame does
  commands.clear();
  for (QAction* a : {window->actFlipHorizontal, window->actFlipVertical, window->actFlipFrameHorizontal,
                     window->actFlipFrameVertical}) {
    const size_t before = commands.size();
    a->trigger();
    EXPECT_GT(commands.size(), before) << a->objectName().toStdString();
  }
}

TEST_F(MainCommandsTest, TheWebPageCommandsOpenTheMakersPages) {
  std::vector<std::string> opened;
  // Collects the addresses, so no browser is started by the test.
  window->openAddress = [&](const std::string& a) { opened.push_back(a); };
  window->actContactAuthor->trigger();
  window->actVisitSamples->trigger();
  window->actVisitForum->trigger();
  ASSERT_EQ(opened.size(), 3u);
  // rfind with position 0 can match just at the start, so this asks whether the address begins
  // with https.
  for (const std::string& a : opened) EXPECT_EQ(a.rfind("https://", 0), 0u) << a;
  EXPECT_NE(opened[0], opened[1]);
  EXPECT_NE(opened[1], opened[2]);
}

}  // namespace
}  // namespace tuvo

namespace tuvo {
namespace {

// ---- save ----

TEST_F(MainCommandsTest, SaveAsOntoAnExistingFileAnsweredNoChangesNothing) {
  TfmProject* project = OpenTiny("mine.kpf");
  ASSERT_NE(project, nullptr);
  // The contents are plain text and no project, so a save that went ahead would be sure to change
  // them.
  WriteFile("other.kpf", "keep me");
  ask.answer = UserAnswer::No;
  dialogs.fileNames = {Path("other.kpf")};
  window->actSaveAs->trigger();
  ASSERT_EQ(ask.questions.size(), 1u);
  EXPECT_EQ(ask.questions[0], "Overwrite existing file");
  EXPECT_EQ(ReadFile(Path("other.kpf")), "keep me");
  EXPECT_EQ(project->windowTitle(), QFileInfo(Path("mine.kpf")).absoluteFilePath());
  EXPECT_EQ(dialogs.fileFilters.back(), "KPF File (*.KPF)|*.KPF");
}

TEST_F(MainCommandsTest, OpenSaveAsOpenGivesTheSameProject) {
  TfmProject* project = OpenTiny("first.kpf", {"Walk", "jump"});
  ASSERT_NE(project, nullptr);
  project->Project().Modified = true;
  QDir().mkpath(Path("saved"));
  dialogs.fileNames = {Path("saved/second")};  // the extension is added
  window->actSaveAs->trigger();
  // The added extension is in capitals, which matters where the file system tells letter case
  // apart.
  const QString second = QFileInfo(Path("saved/second.KPF")).absoluteFilePath();
  ASSERT_TRUE(QFileInfo::exists(second));
  EXPECT_EQ(project->windowTitle(), second);
  EXPECT_EQ(project->FileName(), second);
  EXPECT_FALSE(project->IsModified());
  EXPECT_EQ(ReadRegString("KPFDir", ""), QFileInfo(second).absolutePath().toStdString());
  // QList::value returns an empty string when the list has no entry, so an empty list fails the
  // comparison instead of stopping the program.
  EXPECT_EQ(window->RecentList().value(0), second);

  // Both files are read from disk by new editors, so the comparison is about what was written and
  // not about what the window still holds in memory.
  TKPFEditor a, b;
  a.LoadFromFile(Path("first.kpf").toStdString());
  b.LoadFromFile(second.toStdString());
  ASSERT_EQ(a.Animations.size(), b.Animations.size());
  for (size_t i = 0; i < a.Animations.size(); ++i) {
    EXPECT_EQ(a.Animations[i]->Name, b.Animations[i]->Name);
    EXPECT_EQ(a.Animations[i]->Frames.size(), b.Animations[i]->Frames.size());
  }
  // Opening the saved file again only brings its window to the front.
  EXPECT_TRUE(window->OpenProject(second));
  EXPECT_EQ(window->ProjectWindows().size(), 1u);
}

TEST_F(MainCommandsTest, SaveAllWritesEveryModifiedProject) {
  TfmProject* project = OpenTiny("all.kpf");
  ASSERT_NE(project, nullptr);
  const QByteArray before = ReadFile(Path("all.kpf"));
  project->Project().Animations[0]->Name = "Renamed";
  project->Project().Modified = true;
  // With one project window the action is off, and a disabled action does not trigger, so it is
  // turned on by hand.
  window->actSaveAll->setEnabled(true);
  window->actSaveAll->trigger();
  EXPECT_FALSE(project->IsModified());
  TKPFEditor back;
  back.LoadFromFile(Path("all.kpf").toStdString());
  ASSERT_EQ(back.Animations.size(), 1u);
  EXPECT_EQ(back.Animations[0]->Name, "Renamed");
}

TEST_F(MainCommandsTest, SaveToTheOldFormatWritesACopyAndKeepsTheWindowAsItWas) {
  TfmProject* project = OpenTiny("new.kpf");
  ASSERT_NE(project, nullptr);
  // Set so that the check below can tell a copy from a save: a save would clear the flag and move
  // the title to the new name.
  project->Project().Modified = true;
  dialogs.fileNames = {Path("old.kpf")};
  window->actSaveToOldFormat->trigger();
  ASSERT_TRUE(QFileInfo::exists(Path("old.kpf")));
  EXPECT_EQ(project->windowTitle(), QFileInfo(Path("new.kpf")).absoluteFilePath());
  EXPECT_TRUE(project->IsModified());
  TKPFEditor back;
  back.LoadFromFile(Path("old.kpf").toStdString());
  ASSERT_EQ(back.Animations.size(), 1u);
  EXPECT_EQ(back.Animations[0]->Name, "Stand");
}

}  // namespace
}  // namespace tuvo

namespace tuvo {
namespace {

// Turns a filter of the form description|pattern into the form Qt takes, with the pattern in
// brackets in both letter cases, since file names may differ by case. A text without a bar comes
// back as it is.
TEST_F(MainCommandsTest, FileFiltersNameEachPatternOnceInBothCases) {
  EXPECT_EQ(DialogFilter("Deskling Project Files (*.KPF)|*.KPF"), "Deskling Project Files (*.KPF *.kpf)");
  EXPECT_EQ(DialogFilter("Win32 Application (*.EXE)|*.EXE"), "Win32 Application (*.EXE *.exe)");
  EXPECT_EQ(DialogFilter("All"), "All");
}

TEST_F(MainCommandsTest, AnImportWithoutItsOwnHookGoesThroughTheProjectWindow) {
  OpenTiny("target.kpf");
  ASSERT_TRUE(test::WriteTinyProjectFile(Path("source.kpf"), {"Visitor"}));
  // With no hook set the command takes its normal way through the project window, which asks for
  // the choices of the import.
  window->importResources = nullptr;
  auto* project = qobject_cast<TfmProject*>(window->ActiveProjectWindow()->Window());
  ASSERT_NE(project, nullptr);
  const size_t before = project->Project().Animations.size();
  test::FakeProjectDialogs importDialog;
  // Accepts the import and leaves out the sounds.
  importDialog.resourcesImport = [](TResourcesImportChoice& choice) {
    choice.Sounds = false;
    return true;
  };
  dialogs.fileNames = {Path("source.kpf")};
  window->actImportfromKPF->trigger();
  EXPECT_TRUE(ask.messages.empty());
  // The source holds Stand and Visitor, so two are added. The target has a Stand of its own
  // already, and the equal name does not keep the second one out.
  EXPECT_EQ(project->Project().Animations.size(), before + 2);
  EXPECT_TRUE(project->IsModified());
}

}  // namespace
}  // namespace tuvo

namespace tuvo {
namespace {

// Counts the requests and never calls Done, so a download stays unfinished. That is why LastHowTo
// keeps its old value in the case answered with Yes.
struct CountingHowToDownload : IHowToDownload {
  int gets = 0;
  void Get(const THowToRequest&, QObject*, Done) override { ++gets; }
};

TEST_F(MainCommandsTest, ANewProjectWindowOffersAHowToUpdateAboutOnceAMonth) {
  const QDate date = QDate::currentDate();
  // The day number must follow the same formula as the stored one. It is no exact count of days,
  // as months have 31: in one year 28 February gives 62 + 28 = 90 and 1 March gives 93 + 1 = 94.
  const int32_t today = date.year() * 365 + date.month() * 31 + date.day();
  // The question comes when the stored number is more than 30 behind and not when there is none. A
  // No stores today + 2, which puts the next question off until the count has grown by 33.
  struct Case {
    const char* name;
    int32_t last;  // 0: never written
    UserAnswer answer;
    bool asked;
    int32_t after;  // -1: as before
    int gets;
  } cases[] = {
      {"never updated", 0, UserAnswer::Yes, false, -1, 0},
      {"updated 30 days ago", today - 30, UserAnswer::Yes, false, -1, 0},
      {"updated 31 days ago, Yes", today - 31, UserAnswer::Yes, true, -1, 1},
      {"updated 31 days ago, No", today - 31, UserAnswer::No, true, today + 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a window that has not offered the update yet, so the fixture is taken down
    // and set up by hand. The framework's own TearDown then ends the last round.
    TearDown();
    SetUp();
    ask.questions.clear();
    CountingHowToDownload download;
    IHowToDownload* old = SetHowToDownload(&download);
    if (c.last) WriteRegInteger("LastHowTo", c.last);
    ask.answer = c.answer;
    window->actNew->trigger();
    // Put back before the first ASSERT, since a failed one leaves the test at once and download is
    // a local object.
    SetHowToDownload(old);
    ASSERT_NE(Project(), nullptr);
    const bool asked = std::count(ask.questions.begin(), ask.questions.end(),
                                  QStringLiteral("Update Screen Tuvo Help from Rovalen Website")) == 1;
    EXPECT_EQ(asked, c.asked);
    // An after of -1 means unchanged: the number written above or, if none was, the default of -1
    // that a missing value reads as.
    EXPECT_EQ(ReadRegInteger("LastHowTo", -1), c.after == -1 ? (c.last ? c.last : -1) : c.after);
    EXPECT_EQ(download.gets, c.gets);
  }
}

TEST_F(MainCommandsTest, TheInstallerSettingStartsFromTheProjectAndIsKept) {
  TfmProject* project = OpenTiny("installer.kpf");
  ASSERT_NE(project, nullptr);
  TKPFEditor& e = project->Project();
  e.BuildTitle = "Tiny";
  e.AppName = "Tiny App";
  e.Publisher = "";  // an empty one keeps the dialog's own
  e.PublisherWebSite = "http://tiny.example";
  e.ProgramGroup = "Tinies";
  e.SetupFile = Path("TinySetup.exe").toStdString();
  e.InstallerLanguage = 999;  // not in the list: the first language
  e.InstallerOptions = ioAlwaysDesktopShortcut;
  e.AdditionalFiles = {Path("readme.txt").toStdString()};
  WriteRegString("DefaultPublisher", "Registry Publisher");
  QStringList seen;
  // This hook runs twice in a build, one call inside the other: clicking the settings button in
  // the build dialog opens the installer dialog. The cast to a pointer gives null for the build
  // dialog and so tells the two apart.
  dialogs.modal = [&](QDialog& d) {
    if (auto* installer = dynamic_cast<TfmCreateInstaller*>(&d)) {
      seen << installer->edAppName->text() << installer->edPublisherName->text() << installer->edWebsite->text()
           << installer->edProgramGroup->text() << installer->edInstallerName->text()
           << QString::number(installer->CBLanguage->currentIndex() == (installer->CBLanguage->count() ? 0 : -1))
           << QString::number(installer->CBCreateShortcut->isChecked()) << QString::number(installer->CBAlwaysCreate->isChecked())
           << QString::number(installer->LVAdditional->count());
      installer->edAppName->setText("Changed App");
      return int(QDialog::Accepted);
    }
    auto& b = dynamic_cast<TfmBuildExecutable&>(d);
    b.CBcreateinstaller->setChecked(true);
    b.btnSetting->click();
    // The box must be checked for the settings button to be used, and is unchecked again so that
    // no installer is made.
    b.CBcreateinstaller->setChecked(false);
    return int(QDialog::Accepted);
  };
  window->actBuild->trigger();  // the program's file name is not given: no program
  EXPECT_EQ(seen, QStringList({"Tiny App", "Registry Publisher", "http://tiny.example", "Tinies", Path("TinySetup.exe"),
                               "1", "0", "1", "1"}));
  // What was changed in the installer dialog stays in the project even though the build was given
  // up at the file name.
  EXPECT_EQ(e.AppName, "Changed App");
  EXPECT_EQ(e.InstallerLanguage, 0);
  EXPECT_EQ(e.AdditionalFiles, TStrings{Path("readme.txt").toStdString()});
  // A second build lists the additional file once, though the dialog remembers it too.
  seen.clear();
  window->actBuild->trigger();
  // Nine entries mean that the installer dialog ran exactly once more.
  ASSERT_EQ(seen.size(), 9);
  EXPECT_EQ(seen[0], "Changed App");
  EXPECT_EQ(seen[8], "1");
}

TEST_F(MainCommandsTest, ABuildGoesIntoAFolderNamedOutsideLatin1) {
  TfmProject* project = OpenTiny("wide.kpf");
  ASSERT_NE(project, nullptr);
  project->Project().Plugins = std::make_shared<TKPFPlugins>(TUVO_STUB_LIBRARY_DIR);
  // The name mixes umlauts with Chinese characters, so no one-byte character set can hold it and a
  // conversion through one would lose letters.
  const QString folder = Path(QStringLiteral("Gr\u00fc\u00dfe \u4e16\u754c"));
  ASSERT_TRUE(QDir().mkpath(folder));
  dialogs.modal = [](QDialog& d) {
    auto& b = dynamic_cast<TfmBuildExecutable&>(d);
    b.CBcreateinstaller->setChecked(false);
    b.CBSCR->setChecked(false);
    return int(QDialog::Accepted);
  };
  dialogs.fileNames = {folder + QStringLiteral("/Tiny")};
  window->actBuild->trigger();
  const QString program = folder + QStringLiteral("/Tiny.EXE");
  EXPECT_TRUE(QFileInfo(program).isFile());
  ASSERT_EQ(ask.messages.size(), 1u);
  EXPECT_EQ(ask.messages[0], "File " + program + " created!");
  // The folder is stored in the byte form that Qt uses for file names, so it is compared with
  // encodeName and not with a Latin-1 text.
  EXPECT_EQ(ReadRegString("EXEDir", ""), std::string(QFile::encodeName(folder).constData()));
}

}  // namespace
}  // namespace tuvo
