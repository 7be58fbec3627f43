/*
 * Checks what closing, saving and page switching do to a project window, using real editor windows
 * whose questions and file dialogs are answered by the fixture's `ask` and `dialogs` members.
 * SetUp makes one main window; the closing and saving tests add a project to it, change or mark
 * it, act, and then compare the questions asked, the list of open project windows and the files on
 * disk. Answers have to be set before the close, because close() asks while it runs. The tree test
 * needs no main window and uses a project that stands alone.
 */
#include "editor/project_window.h"

#include <gtest/gtest.h>

#include <QMdiSubWindow>
#include <QStackedWidget>
#include <QTreeWidget>

#include "editor/main_window.h"
#include "editor_test_support.h"
#include "model/kpf_editor.h"
#include "util/stream.h"
#include "platform/window_messages.h"

namespace tuvo {
namespace {

class ProjectWindowTest : public test::EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    window = std::make_unique<TfmTuvo>(QStringList());
  }
  void TearDown() override {
    // The main window goes first, while everything the base fixture set up for it still exists.
    window.reset();
    EditorFixture::TearDown();
  }
  std::unique_ptr<TfmTuvo> window;
};

// ---- closing ----

struct CloseCase {
  const char* name;
  UserAnswer answer;
  const char* file;      // the window's file; "" = a new project
  const char* saveName;  // what the save-as question answers ("" = cancel)
  bool closes;
  const char* written;   // file that must exist afterwards, "" = none
};

TEST_F(ProjectWindowTest, ClosingAModifiedProjectSavesOrStaysOpen) {
  const CloseCase cases[] = {
      {"no discards", UserAnswer::No, "a.kpf", "", true, ""},
      {"cancel stays", UserAnswer::Cancel, "a.kpf", "", false, ""},
      {"yes saves the file", UserAnswer::Yes, "a.kpf", "", true, "a.kpf"},
      {"yes, save fails", UserAnswer::Yes, "missing/a.kpf", "", false, ""},
      {"yes, new project, save-as cancelled", UserAnswer::Yes, "", "", false, ""},
      {"yes, new project saved as", UserAnswer::Yes, "", "named", true, "named.kpf"},
      {"yes, new project, save-as folder missing", UserAnswer::Yes, "", "nope/b.kpf", false, ""},
  };
  for (const CloseCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case, so the check for "no file written" can't see what an earlier
    // case saved.
    QTemporaryDir here;
    const QString file = *c.file ? here.filePath(c.file) : QString();
    // A name without an extension, "named", is expected on disk as "named.kpf", so the save adds
    // the extension.
    dialogs.saveName = *c.saveName ? here.filePath(c.saveName) : QString();
    auto* project = new TfmProject(file);
    QMdiSubWindow* sub = window->AddProjectWindow(project);
    project->Project().NewAnimation(0, "Walk");
    project->SetModified(true);
    // `ask` keeps its record across cases; without this the count of one question below would hold
    // for the first case only.
    ask.questions.clear();
    ask.answer = c.answer;
    sub->close();
    // No event loop runs in the test, so deletions posted with deleteLater would stay queued
    // unless they are delivered by hand.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ask.questions.size(), 1u);
    EXPECT_EQ(window->ProjectWindows().empty(), c.closes);
    // The file is loaded into a second editor, because its existence alone wouldn't show that the
    // animation was saved.
    if (*c.written) {
      ASSERT_TRUE(QFileInfo::exists(here.filePath(c.written)));
      TKPFEditor back;
      TFileStream in(here.filePath(c.written).toStdString(), TFileStream::Mode::OpenRead);
      back.LoadFromStream(in);
      ASSERT_EQ(back.Animations.size(), 1u);
      EXPECT_EQ(back.Animations[0]->Name, "Walk");
    } else {
      EXPECT_TRUE(QDir(here.path()).entryList(QDir::Files).isEmpty());
    }
    // After a refused close the project still exists and can be used. Clearing the flag lets the
    // second close go through without a question, so the next case starts with no window. After an
    // accepted close `project` must not be touched.
    if (!c.closes) {
      EXPECT_TRUE(project->IsModified());  // nothing was lost
      project->SetModified(false);
      sub->close();
      QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(window->ProjectWindows().empty());
  }
}

TEST_F(ProjectWindowTest, AnUnchangedProjectClosesWithoutAsking) {
  QMdiSubWindow* sub = window->AddProjectWindow(new TfmProject(Path("a.kpf")));
  sub->close();
  // No deferred deletion is delivered before these checks, so the window has to leave the list
  // during close() itself.
  EXPECT_TRUE(ask.questions.empty());
  EXPECT_TRUE(window->ProjectWindows().empty());
}

TEST_F(ProjectWindowTest, ClosingAProjectClosesThePreviewPlayerButARefusedCloseDoesNot) {
  QTemporaryDir run("/tmp/tuvo-close-XXXXXX");  // sockets want a short path
  const QByteArray old = qgetenv("XDG_RUNTIME_DIR");
  qputenv("XDG_RUNTIME_DIR", run.path().toLocal8Bit());
  {
    // The inner block destroys the endpoint while the run folder is still the runtime directory;
    // the old value is put back after that.
    platform::WindowEndpoint player("Screen Tuvo Viewer");
    ASSERT_TRUE(player.IsListening());
    int closes = 0;
    QObject::connect(&player, &platform::WindowEndpoint::closeRequested, [&closes] { ++closes; });
    auto* project = new TfmProject(Path("a.kpf"));
    QMdiSubWindow* sub = window->AddProjectWindow(project);
    project->SetModified(true);
    ask.answer = UserAnswer::Cancel;
    sub->close();
    // Twenty rounds of events give a wrongly sent close request time to arrive before the count is
    // taken as zero.
    for (int i = 0; i < 20; ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(closes, 0);
    ask.answer = UserAnswer::No;
    sub->close();
    // The request arrives through the event loop, so the loop waits for it, up to 200 rounds, and
    // stops at the first one.
    for (int i = 0; i < 200 && closes == 0; ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(closes, 1);
  }
  qputenv("XDG_RUNTIME_DIR", old);
}

TEST_F(ProjectWindowTest, SaveProjectWritesTheFileAndClearsTheUndo) {
  auto* project = new TfmProject(Path("p.kpf"));
  window->AddProjectWindow(project);
  project->Project().NewAnimation(0, "Idle");
  // A pending undo of any nonzero kind will do; saving has to bring it back to 0.
  project->Undo().kind = 7;
  window->ProjectWindowActivate(project);  // the actions follow the modified flag
  window->Action("actSave")->trigger();
  EXPECT_TRUE(QFileInfo::exists(Path("p.kpf")));
  EXPECT_FALSE(project->IsModified());
  EXPECT_EQ(project->Undo().kind, 0);
}

// ---- tree and pages ----

TEST_F(ProjectWindowTest, TheTreeSelectsItsPage) {
  TfmProject project("");
  QTreeWidget* tree = project.ProjectTree();
  ASSERT_EQ(tree->topLevelItemCount(), 9);
  QStringList texts;
  for (int i = 0; i < 9; ++i) texts << tree->topLevelItem(i)->text(0);
  EXPECT_EQ(texts, QStringList({"Animations", "Events", "Settings", "Sounds", "Popup Menu", "Playlist", "Forms",
                                "Scripts", "Variables"}));
  // The order jumps about, so a page that stays put or merely steps to the next one would be
  // noticed.
  for (int i : {3, 8, 0, 6}) {
    tree->setCurrentItem(tree->topLevelItem(i));
    project.ProjectTreeClick();
    EXPECT_EQ(project.Pages()->currentIndex(), i);
  }
  EXPECT_EQ(project.Pages()->widget(8)->objectName(), "TSVar");
  // A child of item 4 leads to page 0, not to its parent's page 4. The page shown before was 6, so
  // the 0 is a real change.
  auto* child = new QTreeWidgetItem(tree->topLevelItem(4), QStringList("item"));
  tree->setCurrentItem(child);
  project.ProjectTreeClick();
  EXPECT_EQ(project.Pages()->currentIndex(), 0);
}

}  // namespace
}  // namespace tuvo
