/*
 * Checks that the main window keeps its actions, status bar, menus and recent files in step with
 * the projects open in it. A test puts a FakeProject into the state it needs, sends a notification
 * through EditorNotify, and reads the outcome from the actions and from the calls the fake has
 * recorded. Real projects are used where opening, saving or closing matters. Language and
 * command-line arguments are taken up when the window is created, so those tests prepare them
 * first and then replace the fixture's window.
 */
#include "editor/main_window.h"
#include "editor/screen_cursors.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>
#include <set>
#include <tuple>

#include "editor_test_support.h"
#include "project_files.h"
#include "platform/registry.h"
#include "util/settings.h"
#include "util/stream_io.h"
#include "model/kpf_editor.h"
#include "platform/window_messages.h"
#include <QStatusTipEvent>

namespace tuvo {
namespace {

// A project window whose editor state the test sets and whose refreshes it records.
class FakeProject : public QWidget, public IProjectWindow {
 public:
  // The main window goes by the title to tell projects apart: a path is a saved project and NONAME
  // is one without a file.
  explicit FakeProject(const QString& caption) { setWindowTitle(caption); }
  // Handed out by reference, so the main window writes its undo data straight into this field,
  // where tests read it or preset it.
  UndoRecord undo;
  bool modified = false;
  // For an index or an id, -1 means nothing selected. The defaults therefore describe an empty
  // project, and a test sets just what its case needs.
  int animations = 0, current = -1, currentId = -1, frames = 0, frame = -1, cursors = 0, shownId = -1;
  bool sound = false, frameClip = false, play = true;
  // Keeps the calls in their order, repeats included. Tests clear it when calls from adding the
  // window must not count.
  std::vector<ProjectView> refreshed;
  std::vector<std::pair<int, int>> drawn;
  // thumbnail starts at -2 because -1 already means no frame; a call with -1 can so be told from
  // no call. The two counters show how often something was cleared.
  int previewCleared = 0, howtoCleared = 0, thumbnail = -2, cursorEntry = -1, deleted = -1;
  QString bottom;
  std::string renamed;

  QWidget* Window() override { return this; }
  UndoRecord& Undo() override { return undo; }
  bool IsModified() const override { return modified; }
  void SetModified(bool m) override { modified = m; }
  int AnimationCount() const override { return animations; }
  int CurrentAnimationIndex() const override { return current; }
  int CurrentAnimationId() const override { return currentId; }
  int CurrentFrameCount() const override { return frames; }
  int CurrentFrameIndex() const override { return frame; }
  bool CurrentFrameHasSound() const override { return sound; }
  bool FrameClipboardHasFrame() const override { return frameClip; }
  int CursorCount() const override { return cursors; }
  int ShownAnimationId() const override { return shownId; }
  // The ids that HasAnimationId knows. It is empty by default, so to the fake each id is unknown
  // until a test lists it.
  std::set<int> ids;
  bool HasAnimationId(int id) const override { return ids.count(id) != 0; }
  void Refresh(ProjectView v) override { refreshed.push_back(v); }
  void ClearHowTo() override { ++howtoCleared; }
  // Holds the last filter call and no earlier ones, so a test checks it straight after the
  // notification it is about.
  void FilterHowTo(uint8_t code, int32_t p1, int32_t p2) override { howto = {code, p1, p2}; }
  std::tuple<int, int, int> howto{-1, -1, -1};
  void DrawFrame(int a, int f, bool) override { drawn.emplace_back(a, f); }
  void ClearPreview() override { ++previewCleared; }
  void SelectThumbnail(int f) override { thumbnail = f; }
  void FocusAnimationName() override {}
  void SyncAnimationSelection() override {}
  void AnimationGroupChanged(int id, int32_t type) override { groupChanged = {id, type}; }
  std::pair<int, int32_t> groupChanged{-1, -1};
  void AnimationRenamed(int, const std::string& name) override { renamed = name; }
  void AnimationDeleted(int index) override { deleted = index; }
  void SelectCursorEntry(int e) override { cursorEntry = e; }
  bool PlayEnabled() const override { return play; }
  // The first flag is what PlayEnabled reports from then on. True means that Play can be pressed,
  // so no animation is running.
  void SetPlayStop(bool p, bool) override { play = p; }
  void SetBottomCaption(const QString& c) override { bottom = c; }
  void HideEventPanel() override {}
  bool Has(ProjectView v) const { return std::find(refreshed.begin(), refreshed.end(), v) != refreshed.end(); }
};

// Every project action: all off without a project window.
const char* const kProjectActions[] = {
    "actUpdateHelp", "actAddAnimation", "actDeleteEvent", "actModifyEvent", "actCopyEvent", "actSaveAll",
    "actClose", "actSave", "actSaveAs", "actSaveToOldFormat", "actUndo", "actCut", "actCopy", "actPaste",
    "actDelete", "actPreview", "actPreviewSCR", "actBuild", "actAddSound", "actRemoveSound", "actProperties",
    "actAddFrames", "actAddURL", "actModifyAction", "actMoveLeft", "actMoveRight", "actFlipFrameVertical",
    "actFlipFrameHorizontal", "actResizeCanvas", "actGlobalSetting", "actImportExecutable", "actImportfromKPF",
    "actSortByName", "actSortByTools", "actFlipHorizontal", "actFlipVertical"};

// Wraps a main window whose dialogs and player check are under the test's control. Each modal
// dialog is turned down at once, and the welcome windows among them are counted by object name.
// Tests add fake projects with AddProject and ask with On whether an action is enabled.
class MainWindowTest : public test::EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    window = std::make_unique<TfmTuvo>(QStringList());
    // Reads the field at the time of each poll, so a test starts and stops the player by changing
    // preview and calling TimerTimer.
    window->previewRunning = [this] { return preview; };
    dialogs.modal = [this](QDialog& d) {
      if (d.objectName() == "fmWelcome") ++welcomes;
      return int(QDialog::Rejected);
    };
  }
  // The window is destroyed before the base class cleans up, together with the project windows it
  // still holds.
  void TearDown() override {
    window.reset();
    EditorFixture::TearDown();
  }
  // The main window takes the new project in as an MDI child, so there is no matching delete here.
  // The pointer is good until the child is closed, the test deletes the project or the main window
  // goes.
  FakeProject* AddProject(const QString& caption = "/p/a.kpf") {
    auto* p = new FakeProject(caption);
    window->AddProjectWindow(p);
    return p;
  }
  // An unknown name fails the test and counts as off. Without the check a misspelt name would look
  // like a disabled action, which is what many tests expect.
  bool On(const char* name) {
    QAction* a = window->Action(name);
    EXPECT_NE(a, nullptr) << name;
    return a && a->isEnabled();
  }
  std::set<std::string> EnabledOf(std::initializer_list<const char*> names) {
    std::set<std::string> out;
    for (const char* n : names)
      if (On(n)) out.insert(n);
    return out;
  }

  std::unique_ptr<TfmTuvo> window;
  bool preview = false;
  int welcomes = 0;  // welcome windows run
};

TEST_F(MainWindowTest, StartsWithEveryProjectActionOff) {
  EXPECT_EQ(window->windowTitle(), "Screen Tuvo Design");
  for (const char* name : kProjectActions) EXPECT_FALSE(On(name)) << name;
  EXPECT_FALSE(On("actClosePreview"));
  // These work without a project, so they must be on from the start; the close action for the
  // preview waits for a running player.
  for (const char* name : {"actNew", "actLoad", "actNewWizard", "actExit", "actHelp", "actWelcomeScreen", "actAbout",
                           "actContactAuthor", "actVisitSamples", "actVisitForum", "actImportKPF"})
    EXPECT_TRUE(On(name)) << name;
  EXPECT_EQ(window->StatusText(0), "");
}

TEST_F(MainWindowTest, EveryActionHasItsPictureAndShortcut) {
  // An empty text means that the action must have no shortcut, which is checked as strictly as the
  // others.
  const std::pair<const char*, const char*> shortcuts[] = {
      {"actNew", "Ctrl+N"}, {"actLoad", "Ctrl+O"}, {"actSave", "Ctrl+S"}, {"actExit", ""},
      {"actUndo", "Ctrl+Z"}, {"actAddFrames", "Ctrl+I"}, {"actCopy", "Ctrl+C"}, {"actPaste", "Ctrl+V"},
      {"actPreview", "F5"}, {"actPreviewSCR", "F6"}, {"actClosePreview", "Ctrl+F2"}, {"actBuild", "Ctrl+F9"},
      {"actHelp", "F1"}, {"actCut", "Ctrl+X"}, {"actDelete", ""}};
  for (auto [name, keys] : shortcuts)
    EXPECT_EQ(window->Action(name)->shortcut().toString(), QString(keys)) << name;
  std::set<QString> names;
  for (QAction* a : window->Actions()) {
    EXPECT_FALSE(a->icon().isNull()) << a->objectName().toStdString();
    EXPECT_FALSE(a->text().isEmpty());
    names.insert(a->objectName());
  }
  // The names go into a set, so two actions sharing a name would make it smaller. The number has
  // to follow when an action is added or removed.
  EXPECT_EQ(names.size(), 49u);
  // No two actions answer the same keys.
  std::set<QString> keys;
  for (QAction* a : window->Actions()) {
    if (!a->shortcut().isEmpty()) {
      // insert reports false in second when the keys are there already. Qt treats a shortcut held
      // by two enabled actions as ambiguous and triggers neither, so a clash would cost both of
      // them their keys.
      EXPECT_TRUE(keys.insert(a->shortcut().toString()).second) << a->objectName().toStdString();
    }
  }
}

TEST_F(MainWindowTest, CutKeepsAShortcutItSharesWithExit) {
  // Setting the keys again must not hand them to Exit: with Exit holding none, Ctrl+X has one
  // owner and keeps working for Cut.
  window->actCut->setShortcut(QKeySequence("Ctrl+X"));
  EXPECT_EQ(window->actCut->shortcut().toString(), "Ctrl+X");
  EXPECT_TRUE(window->actExit->shortcut().isEmpty());
}

TEST_F(MainWindowTest, MenusAndToolBarInTheirOrder) {
  QStringList menus;
  for (QAction* m : window->menuBar()->actions()) menus << m->text();
  EXPECT_EQ(menus, QStringList({"&File", "&Edit", "&Run", "&Tools", "&Help"}));
  QStringList tools;
  for (QAction* a : window->findChild<QToolBar*>("ToolbarMenu")->actions())
    tools << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
  EXPECT_EQ(tools, QStringList({"actNew", "actLoad", "actSave", "actSaveAll", "actUndo", "-", "actPreview",
                                "actClosePreview", "-", "actBuild"}));
  QStringList run;
  // Index 2 is the Run menu, which relies on the menu order checked at the top of this test.
  for (QAction* a : window->menuBar()->actions()[2]->menu()->actions())
    run << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
  EXPECT_EQ(run, QStringList({"actPreview", "actPreviewSCR", "actClosePreview", "-", "actBuild"}));
}

// One row: the project's state, a notification, the actions that must be on among
// those the row looks at.
struct NotifyCase {
  const char* what;
  std::function<void(FakeProject&)> setup;
  uint8_t code;
  int32_t p1, p2;
  // An action named here but missing from on is thereby checked to be off. Actions in neither list
  // are not looked at, so a row stays limited to its subject.
  std::vector<const char*> looked;
  std::set<std::string> on;
};

TEST_F(MainWindowTest, ActionsFollowTheNotifications) {
  const std::vector<const char*> edit = {"actCopy", "actCut", "actDelete", "actProperties", "actAddSound",
                                         "actModifyAction", "actPaste", "actRemoveSound"};
  const std::vector<const char*> frame = {"actMoveLeft", "actMoveRight", "actFlipFrameHorizontal",
                                          "actFlipFrameVertical"};
  // The inner function captures by copy, because frames and frame are gone once the outer one has
  // returned and the row calls it later.
  auto withFrames = [](int frames, int frame) {
    return [=](FakeProject& p) {
      p.animations = 2, p.current = 0, p.currentId = 7, p.frames = frames, p.frame = frame;
    };
  };
  // With three frames, index 0 has nothing to its left and index 2 nothing to its right, so one
  // move action is off in each row; a single frame turns both off. Adding a variable turns Undo on
  // although the fake had no undo data, while sorting leaves it off although the fake starts with
  // kind 21. Save all stays off for the modified project because it has no second window.
  const std::vector<NotifyCase> cases = {
      {"empty project", [](FakeProject&) {}, ecRefresh, -1, -1,
       {"actSaveAs", "actClose", "actAddAnimation", "actDeleteEvent", "actCopyEvent", "actSave", "actUndo",
        "actPreview", "actBuild", "actAddFrames", "actCopy"},
       {"actSaveAs", "actClose", "actAddAnimation", "actPreview", "actBuild"}},
      {"animation without frames", withFrames(0, -1), ecRefresh, -1, -1,
       {"actAddFrames", "actResizeCanvas", "actGlobalSetting", "actFlipHorizontal", "actDeleteEvent", "actCopy",
        "actCut", "actPaste"},
       {"actAddFrames", "actResizeCanvas", "actGlobalSetting", "actFlipHorizontal", "actDeleteEvent"}},
      {"frame clipboard enables paste", [](FakeProject& p) { p.animations = 1, p.current = 0, p.frameClip = true; },
       ecRefresh, -1, -1, {"actPaste", "actCopy"}, {"actPaste"}},
      {"frames enable the frame commands", withFrames(3, 1), ecRefresh, -1, -1, edit,
       {"actCopy", "actCut", "actDelete", "actProperties", "actAddSound", "actModifyAction"}},
      {"a frame with sound", [](FakeProject& p) { p.animations = 1, p.current = 0, p.frames = 1, p.frame = 0, p.sound = true; },
       ecRefresh, -1, -1, {"actRemoveSound"}, {"actRemoveSound"}},
      {"first frame selected", withFrames(3, 0), ecSelectFrame, 0, 0, frame,
       {"actMoveRight", "actFlipFrameHorizontal", "actFlipFrameVertical"}},
      {"last frame selected", withFrames(3, 2), ecSelectFrame, 0, 2, frame,
       {"actMoveLeft", "actFlipFrameHorizontal", "actFlipFrameVertical"}},
      {"only frame selected", withFrames(1, 0), ecSelectFrame, 0, 0, frame,
       {"actFlipFrameHorizontal", "actFlipFrameVertical"}},
      {"no frame selected", withFrames(3, -1), ecSelectFrame, 0, -1, frame, {}},
      {"modified project", [](FakeProject& p) { p.modified = true; }, ecSaved, -1, -1, {"actSave", "actSaveAll"},
       {"actSave"}},
      {"undo data", [](FakeProject& p) { p.undo.kind = 3; }, ecRefresh, -1, -1, {"actUndo"}, {"actUndo"}},
      {"added variable", [](FakeProject&) {}, ecAddVariable, 4, -1, {"actUndo", "actSave"}, {"actUndo", "actSave"}},
      {"sorted variables", [](FakeProject& p) { p.undo.kind = 21; }, ecSortVariables, -1, -1, {"actUndo", "actSave"},
       {"actSave"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto* p = AddProject();
    c.setup(*p);
    window->EditorNotify(p, c.code, c.p1, c.p2);
    std::set<std::string> on;
    for (const char* n : c.looked)
      if (On(n)) on.insert(n);
    EXPECT_EQ(on, c.on);
    delete p;  // removes its MDI child with it
    // With the project gone, a refresh sent by the main window itself brings the actions back to
    // the state without a project. Otherwise a row could pass on what the one before had left.
    window->EditorNotify(window.get(), ecRefresh, -1, -1);
  }
}

TEST_F(MainWindowTest, NotificationsKeepTheUndoRecord) {
  auto* p = AddProject();
  // The stream carries the state before the change. Writing leaves its position at the end, yet
  // the undo record must hold the whole of it: 77 as an integer is 4D 00 00 00 in hex, lowest byte
  // first.
  TMemoryStream previous;
  WriteInteger(77, previous);
  window->EditorNotify(p, ecModifyVariable, 9, &previous);
  EXPECT_EQ(p->undo.kind, 22);
  EXPECT_EQ(p->undo.a, 9);
  EXPECT_EQ(p->undo.stream, std::vector<uint8_t>({77, 0, 0, 0}));
  EXPECT_TRUE(p->Has(ProjectView::VariableList));

  // For a deletion the position in the list is kept in b as well, so an undo can put the variable
  // back where it was.
  window->EditorNotify(p, ecDeleteVariable, 2, &previous);
  EXPECT_EQ(p->undo.kind, 23);
  EXPECT_EQ(p->undo.b, 2);

  TMemoryStream script;
  WriteInteger(5, script);
  window->EditorNotify(p, ecAddScript, 12, &script);
  EXPECT_EQ(p->undo.kind, 19);
  EXPECT_EQ(p->undo.a, 12);
  EXPECT_TRUE(p->Has(ProjectView::ScriptList));

  // play is true, so no animation is running. While one plays, a frame is not drawn on selection,
  // and the check for the redrawn frame needs a project at rest.
  p->animations = 1, p->current = 0, p->frames = 4, p->frame = 2, p->play = true;
  TMemoryStream flip;
  // A property stream begins with a letter for the kind of change, followed by its data. Here 31
  // ends up in a, and the frame number passed beside the stream ends up in b.
  WriteByte('L', flip);
  WriteInteger(31, flip);
  window->EditorNotify(p, ecFrameProperty, &flip, 2);
  EXPECT_EQ(p->undo.kind, 25);
  EXPECT_EQ(p->undo.a, 31);
  EXPECT_EQ(p->undo.b, 2);
  ASSERT_FALSE(p->drawn.empty());
  EXPECT_EQ(p->drawn.back(), std::make_pair(0, 2));  // the current frame is drawn again

  TMemoryStream whole;
  WriteByte('K', whole);
  WriteInteger(44, whole);
  window->EditorNotify(p, ecAnimationProperty, &whole, -1);
  EXPECT_EQ(p->undo.kind, 26);
  EXPECT_EQ(p->undo.a, 44);
  EXPECT_GE(p->howtoCleared, 1);

  TMemoryStream trim;
  WriteByte('M', trim);
  WriteInteger(44, trim);
  // The steps before have left 26 here. Zero makes sure that a kind written by the trim would be
  // seen, and that the Undo action does not stay on because of old data.
  p->undo.kind = 0;
  window->EditorNotify(p, ecAnimationProperty, &trim, -1);
  EXPECT_EQ(p->undo.kind, 0);  // trimming keeps no undo data
  EXPECT_FALSE(On("actUndo"));
}

TEST_F(MainWindowTest, ShortOrEmptyCommandStreamsAreHarmless) {
  auto* p = AddProject();
  p->animations = 1, p->current = 0, p->frames = 1, p->frame = 0, p->shownId = 3;
  // The streams break off at different points: before the letter, after it, within the four bytes
  // of the id, and after the id where the type or the new name should follow. Id 3 is the shown
  // animation, so the last two get past a comparison with it.
  const std::vector<std::vector<uint8_t>> streams = {{}, {'K'}, {'K', 1, 0}, {'A', 3, 0, 0, 0}, {'B', 3, 0, 0, 0}};
  for (const auto& bytes : streams) {
    for (uint8_t code : {ecFrameProperty, ecAnimationProperty}) {
      TMemoryStream s(bytes);
      window->EditorNotify(p, code, &s, 0);
      EXPECT_TRUE(On("actCopy"));  // the action states are still set
    }
  }
  window->EditorNotify(p, ecFrameProperty, CommandParam(), 0);  // no stream at all
}

TEST_F(MainWindowTest, AGroupChangeOfAnUnknownAnimationChangesNothing) {
  auto* p = AddProject();
  p->animations = 1, p->current = 0, p->currentId = 7, p->shownId = 7, p->ids = {7};
  // Builds the stream of a group change: the letter A, the id of the animation and its new type.
  // The caller holds the stream until the notification has returned.
  auto groupChange = [](int32_t id, int32_t type) {
    auto s = std::make_unique<TMemoryStream>();
    WriteByte('A', *s);
    WriteInteger(id, *s);
    WriteInteger(type, *s);
    return s;
  };
  auto unknown = groupChange(9, 4);
  // Adding the project may have refreshed views already, and such a refresh would be taken for one
  // caused by the unknown id.
  p->refreshed.clear();
  window->EditorNotify(p, ecAnimationProperty, unknown.get(), -1);
  EXPECT_EQ(p->groupChanged.first, -1);
  EXPECT_FALSE(p->Has(ProjectView::Browser));
  EXPECT_FALSE(p->Has(ProjectView::ShownAnimation));
  // The same change with the one id the fake knows, to show that the first was held back because
  // of the id and not for some flaw in the stream.
  auto known = groupChange(7, 4);
  window->EditorNotify(p, ecAnimationProperty, known.get(), -1);
  EXPECT_EQ(p->groupChanged, std::make_pair(7, 4));
  EXPECT_TRUE(p->Has(ProjectView::ShownAnimation));
  EXPECT_TRUE(p->Has(ProjectView::Browser));
}

TEST_F(MainWindowTest, RenameAndCursorNotificationsReachTheViews) {
  auto* p = AddProject();
  p->animations = 2, p->current = 1, p->shownId = 8, p->cursors = 3;
  TMemoryStream rename;
  WriteByte('B', rename);
  WriteInteger(8, rename);
  WriteString("Walk", rename);
  window->EditorNotify(p, ecAnimationProperty, &rename, -1);
  EXPECT_EQ(p->renamed, "Walk");
  TMemoryStream cursor;
  WriteByte('N', cursor);
  WriteString("arrow.cur", cursor);
  window->EditorNotify(p, ecAnimationProperty, &cursor, -1);
  // The fake has three cursors and the entry selected is 4, one more than the count.
  EXPECT_EQ(p->cursorEntry, 4);
  window->EditorNotify(p, ecDeleteAnimation, 1, -1);
  // The deleted animation is passed on by its index in the list, taken from the first parameter,
  // while the rename above goes by id.
  EXPECT_EQ(p->deleted, 1);
  EXPECT_TRUE(p->Has(ProjectView::AnimationNames));
}

TEST_F(MainWindowTest, TheHowToListFiltersByEveryNotification) {
  auto* p = AddProject();
  window->EditorNotify(p, ecAddAnimation, 3, -1);
  EXPECT_EQ(p->howto, std::make_tuple(int(ecAddAnimation), 3, -1));
  // Activating a window sets the filter back with a refresh and no parameters, so a filter left
  // from the last change does not stay when the user returns to the project.
  window->ProjectWindowActivate(p);
  EXPECT_EQ(p->howto, std::make_tuple(int(ecRefresh), -1, -1));
}

TEST_F(MainWindowTest, SelectingNoFrameEmptiesThePreview) {
  auto* p = AddProject();
  p->animations = 1, p->current = 0, p->frames = 2, p->frame = 0, p->play = true;
  window->EditorNotify(p, ecSelectFrame, 0, 1);
  ASSERT_FALSE(p->drawn.empty());
  // The fake still reports frame 0 as current, so the 1 must come from the notification's second
  // parameter.
  EXPECT_EQ(p->drawn.back(), std::make_pair(0, 1));
  EXPECT_EQ(p->thumbnail, 1);
  p->play = false;  // while the animation plays, selecting draws nothing
  p->drawn.clear();
  window->EditorNotify(p, ecSelectFrame, 0, 0);
  EXPECT_TRUE(p->drawn.empty());
  window->EditorNotify(p, ecSelectFrame, 0, -1);
  // Exactly 1, so the two selections of a real frame did not clear the preview. Clearing happens
  // even though play is still false, unlike drawing.
  EXPECT_EQ(p->previewCleared, 1);
}

TEST_F(MainWindowTest, EmptyProjectSaysNoAnimationDefined) {
  auto* p = AddProject();
  window->EditorNotify(p, ecRefresh, -1, -1);
  EXPECT_EQ(p->bottom, "No animation defined");
  // The fake starts with play on, so the refresh must have turned it off: with no animation there
  // is nothing to play.
  EXPECT_FALSE(p->play);
  p->modified = true;
  window->EditorNotify(p, ecRefresh, -1, -1);
  EXPECT_EQ(window->StatusText(0), "Modified");
  window->EditorNotify(nullptr, ecProjectClosed, -1, -1);  // a closing window reports with no sender
  EXPECT_EQ(window->StatusText(0), "");
}

TEST_F(MainWindowTest, SaveAllNeedsTwoWindowsAndNoUnnamedOne) {
  auto* a = AddProject("/p/a.kpf");
  auto* b = AddProject("/p/b.kpf");
  a->modified = true;
  window->EditorNotify(a, ecRefresh, -1, -1);
  EXPECT_TRUE(On("actSaveAll"));
  // NONAME is the title of a project that has no file yet. One such window among the modified ones
  // turns the action off, though the other project could be saved.
  b->setWindowTitle("NONAME");
  b->modified = true;
  window->EditorNotify(a, ecRefresh, -1, -1);
  EXPECT_FALSE(On("actSaveAll"));
  delete b;
  window->EditorNotify(a, ecRefresh, -1, -1);
  EXPECT_FALSE(On("actSaveAll"));  // one window only
}

TEST_F(MainWindowTest, ClosingTheLastWindowTurnsTheProjectActionsOff) {
  // Uses a real project window, because the fake would not show how closing the MDI child works
  // its way back to the main window.
  auto* sub = window->AddProjectWindow(new TfmProject("/p/x.kpf"));
  EXPECT_TRUE(On("actClose"));
  sub->close();
  QApplication::processEvents();  // the child is deleted later
  for (const char* name : kProjectActions) EXPECT_FALSE(On(name)) << name;
}

TEST_F(MainWindowTest, ANotificationNeverRunsInsideAnother) {
  auto* p = AddProject();
  p->animations = 1, p->current = 0;
  bool ranInside = false, inside = false;
  // Both calls are waiting before the notification starts. If EditorNotify ran the event loop,
  // they would run while inside is true. A notification that let events in could be entered a
  // second time halfway through its work.
  QTimer::singleShot(0, window.get(), [&] { ranInside = inside; });
  QMetaObject::invokeMethod(window.get(), [&] { ranInside = ranInside || inside; }, Qt::QueuedConnection);
  inside = true;
  window->EditorNotify(p, ecEndUpdate, -1, -1);
  inside = false;
  // The waiting calls run here, with inside false again. They refer to local variables, so they
  // must be done before the test returns.
  QApplication::processEvents();
  EXPECT_FALSE(ranInside);
}

TEST_F(MainWindowTest, ThePreviewPollFollowsThePlayerWindow) {
  window->TimerTimer();
  EXPECT_FALSE(On("actPreview"));  // no project
  AddProject();
  preview = true;
  window->TimerTimer();
  EXPECT_TRUE(On("actClosePreview"));
  EXPECT_FALSE(On("actPreview"));
  EXPECT_FALSE(On("actPreviewSCR"));
  preview = false;
  window->TimerTimer();
  EXPECT_FALSE(On("actClosePreview"));
  EXPECT_TRUE(On("actPreview"));
  EXPECT_TRUE(On("actPreviewSCR"));
  preview = true;
  window->TimerTimer();
  // The flag still says that a player is running, so the change comes from the message alone. The
  // actions are right at once and need not wait for the next poll.
  window->PreviewClosedMessage();
  EXPECT_FALSE(On("actClosePreview"));
  EXPECT_TRUE(On("actPreview"));
}

// ---- recent files ----

class RecentFilesTest : public MainWindowTest {
 protected:
  QString Existing(const QString& name) {
    EXPECT_TRUE(test::WriteTinyProjectFile(Path(name)));
    return Path(name);
  }
  QStringList MenuItems() {
    QStringList out;
    for (QAction* a : window->RecentFilesMenu()->actions()) out << a->text();
    return out;
  }
};

TEST_F(RecentFilesTest, OnlyExistingFilesBecomeItems) {
  const QString a = Existing("a.kpf");
  const QString gone = Path("gone.kpf");
  // The list keeps the empty entry and the vanished file as stored, while the menu leaves both
  // out. A place in the list is therefore not the same as a place in the menu.
  WriteRegString("RecentFiles", (a + ";;" + gone).toStdString());
  window->LoadRecentFiles();
  EXPECT_EQ(window->RecentList(), QStringList({a, "", gone}));
  EXPECT_EQ(MenuItems(), QStringList({a}));
  WriteRegString("RecentFiles", gone.toStdString() + ";");
  window->LoadRecentFiles();
  EXPECT_TRUE(MenuItems().isEmpty());  // all vanished: an empty menu, not "None"
}

TEST_F(RecentFilesTest, NoListShowsNone) {
  // An empty setting gives a disabled None item. That differs from a list with names whose files
  // have all gone, where the menu stays empty.
  WriteRegString("RecentFiles", "");
  window->LoadRecentFiles();
  ASSERT_EQ(MenuItems(), QStringList({"None"}));
  EXPECT_FALSE(window->RecentFilesMenu()->actions()[0]->isEnabled());
}

TEST_F(RecentFilesTest, KeepsTheSixNewestDistinctNames) {
  WriteRegString("RecentFiles", "");
  window->LoadRecentFiles();
  // These files do not exist: adding a name does not look at the disk. Each one goes to the front,
  // and with the seventh the first, /p/1.kpf, drops off the end.
  for (int i = 1; i <= 7; ++i) window->AddRecentFile(QString("/p/%1.kpf").arg(i));
  EXPECT_EQ(ReadRegString("RecentFiles", ""), "/p/7.kpf;/p/6.kpf;/p/5.kpf;/p/4.kpf;/p/3.kpf;/p/2.kpf");
  // Differs from an entry in letter case alone and counts as the same file. The old spelling is
  // taken out and the new one goes to the front, so there are still six names and no other is
  // lost.
  window->AddRecentFile("/P/5.KPF");
  EXPECT_EQ(ReadRegString("RecentFiles", ""), "/P/5.KPF;/p/7.kpf;/p/6.kpf;/p/4.kpf;/p/3.kpf;/p/2.kpf");
}

TEST_F(RecentFilesTest, OpeningAddsToTheListAndAVanishedEntryIsReportedAndDropped) {
  const QString a = Existing("a.kpf");
  const QString b = Existing("b.kpf");
  WriteRegString("RecentFiles", (a + ";" + b).toStdString());
  window->LoadRecentFiles();
  ASSERT_EQ(MenuItems().size(), 2);
  // Removed after the menu was built, so its item is still there to be chosen.
  QFile::remove(b);
  QAction* item = window->RecentFilesMenu()->actions()[1];
  item->trigger();
  ASSERT_EQ(ask.messages.size(), 1u);
  EXPECT_TRUE(ask.messages[0].contains("b.kpf"));
  EXPECT_EQ(ReadRegString("RecentFiles", ""), a.toStdString());
  EXPECT_EQ(MenuItems(), QStringList({a}));
  // The actions are fetched again, because dropping the vanished file has changed the menu since
  // item was taken from it.
  window->RecentFilesMenu()->actions()[0]->trigger();
  ASSERT_EQ(window->ProjectWindows().size(), 1u);
  EXPECT_EQ(window->ProjectWindows()[0]->Window()->windowTitle(), a);
}

// ---- first activation ----

TEST_F(MainWindowTest, FirstActivationShowsTheWelcomeWindowOnce) {
  window->FormActivate();
  // A window is activated anew whenever the user comes back to it, so the second call must do
  // nothing.
  window->FormActivate();
  EXPECT_EQ(welcomes, 1);
}

TEST_F(MainWindowTest, DoNotShowKeepsTheWelcomeWindowAway) {
  WriteRegInteger("DONOTSHOW", 1);
  window->FormActivate();
  EXPECT_EQ(welcomes, 0);
}

TEST_F(MainWindowTest, AProjectOnTheCommandLineOpensInsteadOfTheWelcome) {
  const QString file = Path("walk.kpf");  // lower-case extension
  ASSERT_TRUE(test::WriteTinyProjectFile(file));
  // The new window is complete before the assignment destroys the old one, so for a moment both
  // exist. The argument list holds the file and no program name in front.
  window = std::make_unique<TfmTuvo>(QStringList({file}));
  window->FormActivate();
  EXPECT_EQ(welcomes, 0);
  ASSERT_EQ(window->ProjectWindows().size(), 1u);
  EXPECT_EQ(window->ProjectWindows()[0]->Window()->windowTitle(), QFileInfo(file).absoluteFilePath());
  EXPECT_TRUE(On("actSaveAs"));
}

TEST_F(MainWindowTest, OtherArgumentsShowTheWelcome) {
  // A switch in either style and a file that is no project: none of them counts as something to
  // open. The counter is reset for each argument, so the check is about the one window just made.
  for (const char* arg : {"/U", "-u", "notes.txt"}) {
    window = std::make_unique<TfmTuvo>(QStringList({arg}));
    welcomes = 0;
    window->FormActivate();
    EXPECT_EQ(welcomes, 1) << arg;
    EXPECT_TRUE(window->ProjectWindows().empty());
  }
}

TEST_F(MainWindowTest, AModifiedProjectCanKeepTheEditorOpen) {
  auto* project = new TfmProject("/p/a.kpf");
  window->AddProjectWindow(project);
  project->SetModified(true);
  window->show();
  ask.answer = UserAnswer::Cancel;
  // QWidget::close returns false when the window refuses to close, which Cancel brings about. The
  // project must then still be open.
  EXPECT_FALSE(window->close());
  ASSERT_EQ(ask.questions.size(), 1u);
  EXPECT_TRUE(ask.questions[0].contains("has been changed"));
  EXPECT_EQ(window->ProjectWindows().size(), 1u);
  // With No the changes are given up and the window closes, so a modified project alone does not
  // hold the editor open.
  ask.answer = UserAnswer::No;
  EXPECT_TRUE(window->close());
}

// ---- languages ----

TEST_F(MainWindowTest, LanguageMenuListsTheFilesAndChecksTheChosenOne) {
  WriteFile("language/german.ini", "[Language]\r\nName=Deutsch\r\nAuthor=Tuvo\r\n[STRINGS]\r\n");
  // Has no name for its language and must therefore be missing from the menu.
  WriteFile("language/nameless.ini", "[STRINGS]\r\nA=B\r\n");
  // Stored in capitals while the file is in lower case; the item must still be found and checked.
  WriteRegString("AppLanguage", "GERMAN.INI");
  window = std::make_unique<TfmTuvo>(QStringList());
  QStringList captions;
  QList<bool> checked;
  for (QAction* a : window->LanguageMenu()->actions()) {
    captions << a->text();
    checked << a->isChecked();
  }
  // A caption is the language's name, a dash and the author, both from the file. English comes
  // first and needs no file.
  EXPECT_EQ(captions, QStringList({"English - Default", "Deutsch - Tuvo"}));
  EXPECT_EQ(checked, QList<bool>({false, true}));

  // Choosing English asks for a restart and changes nothing on screen.
  const QString before = window->Action("actNew")->text();
  window->LanguageClick(window->LanguageMenu()->actions()[0]);
  ASSERT_EQ(ask.messages.size(), 1u);
  EXPECT_EQ(ask.messages[0],
            "Please close application to change setting\nThe new language is used from the next start.");
  EXPECT_NE(window->LanguageMenu()->actions()[0]->actionGroup(), nullptr);  // one choice among them
  EXPECT_TRUE(window->LanguageMenu()->actions()[0]->actionGroup()->isExclusive());
  // English is stored as an empty text. The default of ? tells that from a setting that is not
  // there at all.
  EXPECT_EQ(ReadRegString("AppLanguage", "?"), "");
  EXPECT_TRUE(window->LanguageMenu()->actions()[0]->isChecked());
  EXPECT_FALSE(window->LanguageMenu()->actions()[1]->isChecked());
  EXPECT_EQ(window->Action("actNew")->text(), before);
}

TEST_F(MainWindowTest, TheWindowTranslatesItselfAtCreation) {
  // Language files are in a one-byte character set, where F6 in hex is the o with two dots. The
  // literal is split after it because the f that follows would otherwise be read as a further hex
  // digit.
  QByteArray german =
      "[Language]\r\nName=Deutsch\r\n[STRINGS]\r\n&File=&Datei\r\nNew Blank Project=Neues leeres Projekt\r\n"
      "New Deskling Project=Neues Deskling-Projekt\r\nRecent Files=Zuletzt ge\xF6" "ffnet\r\n"
      "No animation defined=Keine Animation\r\n";
  // The file and the setting must both be there before the window is made, since the texts are
  // translated while it is created.
  WriteFile("language/german.ini", german);
  WriteRegString("AppLanguage", "german.ini");
  window = std::make_unique<TfmTuvo>(QStringList());
  EXPECT_EQ(window->menuBar()->actions()[0]->text(), "&Datei");
  EXPECT_EQ(window->Action("actNew")->text(), "Neues leeres Projekt");
  EXPECT_EQ(window->Action("actNew")->statusTip(), "Neues Deskling-Projekt");
  EXPECT_EQ(window->RecentFilesMenu()->title(), QString::fromUtf8("Zuletzt geöffnet"));
  EXPECT_EQ(window->windowTitle(), "Screen Tuvo Design");  // no translation: kept
  auto* p = AddProject();
  window->EditorNotify(p, ecRefresh, -1, -1);
  // This text is set long after creation, so it has to be looked up when it is shown and not just
  // once at the start.
  EXPECT_EQ(p->bottom, "Keine Animation");
}

}  // namespace
}  // namespace tuvo

namespace tuvo {
namespace {

TEST_F(MainWindowTest, TheShippedGermanFileCoversTheWindow) {
  // Reads the language files from the build's output folder and not the test's own. A window text
  // without an entry in the German file would be added to the user's copy and make it non-empty,
  // so new texts need their translation there.
  SetLanguageFolders({TUVO_BINARY_DIR "/bin/language"});
  WriteRegString("AppLanguage", "german.ini");
  window = std::make_unique<TfmTuvo>(QStringList());
  EXPECT_EQ(window->Action("actExit")->text(), "&Beenden");
  EXPECT_EQ(window->Action("actAbout")->text(), QString::fromUtf8("Über"));
  // Every text the window looked up was found: nothing was added to the user's copy.
  ASSERT_TRUE(FlushTranslationCopy());
  const QByteArray copy = ReadFile(Path("user-language/german.ini"));
  EXPECT_TRUE(copy.isEmpty()) << copy.toStdString();
}

TEST_F(MainWindowTest, ARunningPlayerTitledScreenTuvoViewerIsThePreview) {
  QTemporaryDir run("/tmp/tuvo-preview-XXXXXX");  // sockets want a short path
  const QByteArray old = qgetenv("XDG_RUNTIME_DIR");
  // The run folder is changed before the window and the player are made, so both meet in the same
  // place and a player started by the user stays out of sight.
  qputenv("XDG_RUNTIME_DIR", run.path().toLocal8Bit());
  // previewRunning is not replaced on this window, so the poll uses the real search for a player
  // by its title.
  window = std::make_unique<TfmTuvo>(QStringList());
  AddProject();
  {
    // Exists up to the closing brace. Its end is the end of the player, which the next poll must
    // notice.
    platform::WindowEndpoint player("Screen Tuvo Viewer");
    ASSERT_TRUE(player.IsListening());
    window->TimerTimer();
    EXPECT_TRUE(On("actClosePreview"));
    EXPECT_FALSE(On("actPreview"));
  }
  window->TimerTimer();
  EXPECT_FALSE(On("actClosePreview"));
  EXPECT_TRUE(On("actPreview"));
  qputenv("XDG_RUNTIME_DIR", old);
}

TEST_F(MainWindowTest, HintsGoToTheSecondPanel) {
  QStatusTipEvent tip("Load Saved Project");
  // sendEvent delivers at once and does not take the event over, so a local object will do. Hints
  // have a panel of their own, and the Modified text in panel 0 is not touched.
  QApplication::sendEvent(window.get(), &tip);
  EXPECT_EQ(window->StatusText(1), "Load Saved Project");
}

TEST_F(MainWindowTest, AProjectEditorReportsToTheWindow) {
  const QString file = Path("real.kpf");
  {
    // Writes an empty project with an editor of its own, which is gone before the window opens the
    // file.
    TKPFEditor saved;
    ASSERT_TRUE(saved.SaveToFile(file.toStdString()));
  }
  ASSERT_TRUE(window->OpenProject(file));
  auto* project = dynamic_cast<TfmProject*>(window->ActiveProjectWindow());
  ASSERT_NE(project, nullptr);
  EXPECT_FALSE(On("actSave"));
  project->Project().SetModified(true);
  // The flag is set first and then reported, since the window looks at the project's state when
  // the notification arrives.
  project->Project().Notify(ecRefresh);
  EXPECT_TRUE(On("actSave"));
  EXPECT_EQ(window->StatusText(0), "Modified");
  ASSERT_TRUE(project->Project().SaveToFile(file.toStdString()));  // notifies ecSaved
  EXPECT_FALSE(On("actSave"));
  EXPECT_EQ(window->StatusText(0), "");
  // The text after the check is evaluated when the check fails, and then the list has an entry, so
  // the index is valid.
  EXPECT_TRUE(reports.empty()) << reports[0];
}


TEST_F(MainWindowTest, CreationInstallsThePixelEditorsCursors) {
  std::vector<QImage> pictures;
  for (int index : {crFill, crPencil, crGetColor}) {
    SCOPED_TRACE(index);
    ASSERT_TRUE(HasScreenCursor(index));
    const QCursor c = ScreenCursor(index);
    EXPECT_EQ(c.shape(), Qt::BitmapCursor);
    // One fixed format with alpha for all pictures, so that the transparency test and the
    // comparison between them mean the same for each.
    const QImage image = c.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(image.isNull());
    // The hot spot lies on the drawn tool, not on empty space.
    ASSERT_TRUE(image.rect().contains(c.hotSpot()));
    EXPECT_GT(qAlpha(image.pixel(c.hotSpot())), 0);
    // A picture is compared with those before it, which covers each pair of the three. Two tools
    // that shared a picture would look the same to the user.
    for (const QImage& other : pictures) EXPECT_NE(image, other);
    pictures.push_back(image);
  }
  EXPECT_EQ(LoadCursorResource("NOSUCH").shape(), Qt::ArrowCursor);
  EXPECT_EQ(LoadCursorResource("pencil").shape(), Qt::ArrowCursor);  // resource names keep their case
  // An index without a cursor falls back to the arrow, so a caller gets a usable cursor for a
  // number that was not installed.
  EXPECT_EQ(ScreenCursor(99).shape(), Qt::ArrowCursor);
}

}  // namespace
}  // namespace tuvo
