/*
 * Drives the event panel as a user would and checks what it sends and what it shows afterwards. An
 * edit goes from a control to a command on the project's editor, whose notification passes through
 * the fixture's recorder to the main window, which brings the views up to date. Filling the panel
 * from the model must send nothing, so many tests count the recorded commands. Where a test writes
 * to the model directly, it has to ask the panel to show the animation again. Later tests answer
 * the project's dialogs with fakes.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabBar>
#include <QTableWidget>
#include <QScrollBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <functional>
#include <string>
#include <vector>

#include "editor/event_panel/animation_window.h"
#include "editor/event_panel/event_panel.h"
#include "editor/event_panel/rollout_section.h"
#include "editor/main_window.h"
#include "editor/project_window.h"
#include "editor/widgets/thumbnail_browser.h"
#include "editor/project_window_fixture.h"
#include "editor/fake_project_dialogs.h"
#include "editor/project_dialogs.h"
#include "model/cursors.h"
#include "model/kpf_editor.h"
#include "model/script.h"
#include "model/target_settings.h"
#include "util/rv_bitmap.h"
#include "util/settings.h"
#include "util/stream_io.h"

namespace tuvo {
namespace {

using test::Picture;

// One notification as the main window hears it: the code and, for property
// commands, the sub-operation letter.
struct Heard {
  uint8_t code;
  // Stays 0 for a command without a stream, such as the movement command.
  char letter;
};

// A main window with one project window whose editor holds two animations
// ("Idle" with three frames, "Walk" with one) and two scripts. Every notification
// is recorded before the main window handles it.
class EventPanelTest : public test::ProjectWindowFixture {
 protected:
  void SetUp() override {
    ProjectWindowFixture::SetUp();
    OpenProjectWindow();
    TKPFEditor& e = project->Project();
    // Takes the place of the editor's callback but still passes everything on to the main window.
    // Without that last call the panel and tabs would not follow the commands.
    e.OnCommand = [this](const void* sender, uint8_t code, const CommandParam& a, const CommandParam& b) {
      char letter = 0;
      if ((code == ecAnimationProperty || code == ecFrameProperty) && a.stream && a.stream->Size() > 0) {
        // The letter is the first byte of the stream, so the position has to be at the start
        // before it is read.
        a.stream->SetPosition(0);
        letter = static_cast<char>(ReadByte(*a.stream));
      }
      heard.push_back({code, letter});
      window->EditorNotify(sender, code, a, b);
    };
    const char* names[] = {"Idle", "Walk"};
    for (int i = 0; i < 2; ++i) {
      auto a = NewTuvoEvent();
      a->Id = i + 1;
      a->Name = names[i];
      a->Width = a->Height = 4;
      for (int f = 0; f < (i == 0 ? 3 : 1); ++f) {
        auto frame = NewTuvoFrame();
        frame->Picture = Picture(4, 4, 0xFF000000u | uint32_t(0x10 * (f + 1)));
        // The delays are 15, 30 and 45, which the thumbnails show as 0.15, 0.30 and 0.45 seconds.
        frame->Delay = static_cast<int16_t>(15 * (f + 1));
        e.ImagePool.push_back(frame->Picture);
        a->Frames.push_back(std::move(frame));
      }
      e.Animations.push_back(std::move(a));
    }
    // Ids 1 and 2 were given out by hand above, so the counter is moved past them; a new animation
    // would otherwise repeat one.
    e.NextAnimationId = 3;
    hello = e.AddScript("Hello", "", nullptr, 0);
    bye = e.AddScript("Bye", "", nullptr, 0);
    project->ShowProject();
    // Setting up may leave an undo record and notifications. Both are cleared last, so that tests
    // can expect kind 0 and an empty list at their start.
    project->Undo() = UndoRecord();
    heard.clear();
  }
  TfmPNEvent& P() { return *project->EventPanel(); }
  // This is whatever animation stands first. Once "Idle" is deleted it means another one, and it
  // must not be called when there are none.
  TTuvoEvent& Idle() { return *E().Animations[0]; }
  // The notifications of edit commands heard since the last call.
  std::vector<Heard> Commands() {
    // Refresh and end-of-update notifications are left out, since they follow from commands and
    // are not edits. The record is emptied as well, so a call whose result is ignored serves to
    // discard what came before.
    std::vector<Heard> out;
    for (const Heard& h : heard)
      if (h.code != ecRefresh && h.code != ecEndUpdate) out.push_back(h);
    heard.clear();
    return out;
  }
  // Changes a copy of the plugins, because the set is shared and others may hold it. Both the
  // editor and the panel need the new set, and showing the animation again rebuilds the table from
  // it.
  void UseEventNames(std::vector<std::string> names) {
    auto plugins = std::make_shared<TKPFPlugins>(*E().Plugins);
    plugins->FrameEventData = std::move(names);
    E().Plugins = plugins;
    P().SetPlugins(plugins);
    P().ShowAnimation(&Idle());
  }

  std::vector<Heard> heard;
  int32_t hello = 0, bye = 0;
};

TEST_F(EventPanelTest, ItShowsTheCurrentAnimation) {
  TTuvoEvent& a = Idle();
  EXPECT_EQ(P().Animation, &a);
  EXPECT_TRUE(P().PNMain->isVisibleTo(project));
  EXPECT_EQ(P().pneedID->text(), "Idle");
  EXPECT_EQ(P().pneCBEvents->currentIndex(), a.Group);
  EXPECT_EQ(P().pneCBEvents->count(), static_cast<int>(E().Plugins->EventList.size()));
  EXPECT_EQ(P().pneedAlpha->value(), 255);
  EXPECT_EQ(P().pneCELeft->Text(), QString::fromStdString(a.StartX));
  EXPECT_EQ(P().pneCETop->Text(), QString::fromStdString(a.StartY));
  EXPECT_EQ(P().pneCEMovement->Text(), QString::fromStdString(E().Plugins->MovementCaption(0)));
  EXPECT_EQ(P().JVGrid->rowCount(), static_cast<int>(E().Plugins->FrameEventData.size()));
  EXPECT_EQ(P().FrameGrid().Count(), 3);
  EXPECT_EQ(project->ShownAnimationId(), 1);

  // The command takes a position while ShownAnimationId() gives an id: position 1 is "Walk", whose
  // id is 2.
  E().ExecuteCommand(ecSelectAnimation, TEditArgs(1));
  EXPECT_EQ(P().pneedID->text(), "Walk");
  EXPECT_EQ(P().FrameGrid().Count(), 1);
}

struct LoopCase {
  int16_t loop;
  bool checked;
  bool loopEnabled;
};

TEST_F(EventPanelTest, ContinousFollowsALoopCountOfZero) {
  // A loop count of 0 means endless play: the box is ticked and the number field is disabled but
  // still shows 0. Any other count here turns that round.
  const LoopCase cases[] = {{0, true, false}, {1, false, true}, {7, false, true}};
  for (const LoopCase& c : cases) {
    SCOPED_TRACE(c.loop);
    Idle().LoopCount = c.loop;
    P().ShowAnimation(&Idle());
    EXPECT_EQ(P().cbunlimited->isChecked(), c.checked);
    EXPECT_EQ(P().pneedLoop->isEnabled(), c.loopEnabled);
    EXPECT_EQ(P().pneedLoop->value(), c.loop);
  }
  EXPECT_TRUE(Commands().empty());
}

TEST_F(EventPanelTest, FillingThePanelSendsNothing) {
  int changes = 0;
  // The panel's own callback is kept and still called, so the panel behaves as usual while a
  // wrongly sent change is counted and its control named.
  auto forward = P().OnPropertyChange;
  P().OnPropertyChange = [&](QObject* c) {
    ++changes;
    ADD_FAILURE() << "sent by " << c->objectName().toStdString();
    forward(c);
  };
  // These values differ from the defaults, so filling really changes the controls. Without a
  // change they would emit no signals and the test would prove little.
  Idle().EventScripts[0] = hello;
  Idle().Cursor = 1;
  Idle().LoopCount = 0;
  const std::vector<std::pair<const char*, std::function<void()>>> fills = {
      {"show", [&] { P().ShowAnimation(&Idle()); }},
      {"show nothing, then again", [&] { P().ShowAnimation(nullptr); P().ShowAnimation(&Idle()); }},
      {"thumbnails", [&] { P().RefreshThumbnails(); }},
      {"cursor list", [&] { P().FillCursorCombo({QImage(16, 16, QImage::Format_ARGB32)}); }},
      {"cursor entry", [&] { P().SelectCursorEntry(2); }},
      {"frame thumbnail", [&] { P().SelectFrameThumbnail(2); }},
      {"grid row", [&] {
         // The script list appears only with the events section open. Moving through the rows then
         // refills it, which must not pass for a choice.
         P().JVGPEventsClick();
         P().JVGrid->setCurrentCell(0, 1);
         P().JVGrid->setCurrentCell(2, 1);
       }},
      {"refresh views", [&] {
         for (ProjectView v : {ProjectView::ShownAnimation, ProjectView::Thumbnails, ProjectView::CursorList})
           project->Refresh(v);
       }},
      // Leaving fields the user did not change.
      {"exits", [&] {
         for (QObject* c : std::initializer_list<QObject*>{P().pneedID, P().pneedLoop, P().pneedAlpha, P().pneCBEvents,
                                                           P().pneCBScriptList, P().pneCBCursorImage})
           P().pneedIDExit(c);
       }},
  };
  for (const auto& [name, fill] : fills) {
    SCOPED_TRACE(name);
    fill();
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(Commands().empty());
    EXPECT_FALSE(P().Updating);
  }
  EXPECT_FALSE(E().Modified);
}

struct EditCase {
  // edit works the controls as a user would, letter is the property command expected from it, and
  // changed reads the result from the animation.
  const char* name;
  std::function<void(TfmPNEvent&)> edit;
  char letter;
  std::function<bool(const TTuvoEvent&)> changed;
};

TEST_F(EventPanelTest, EachUserEditSendsOneCommand) {
  // The cases run in order on one animation, and some build on the one before: the loop count goes
  // to 5, endless play makes it 0, and switching that off gives 1, not the earlier 5.
  const EditCase cases[] = {
      {"rename", [](TfmPNEvent& p) { p.pneedID->setText("Sleep"); p.pneedIDExit(p.pneedID); }, aoRename,
       [](const TTuvoEvent& a) { return a.Name == "Sleep"; }},
      {"loop", [](TfmPNEvent& p) { p.pneedLoop->setValue(5); p.pneedIDExit(p.pneedLoop); }, aoLoopCount,
       [](const TTuvoEvent& a) { return a.LoopCount == 5; }},
      {"continous on", [](TfmPNEvent& p) { p.cbunlimited->setChecked(true); p.cbunlimitedClick(); }, aoLoopCount,
       [](const TTuvoEvent& a) { return a.LoopCount == 0; }},
      {"continous off", [](TfmPNEvent& p) { p.cbunlimited->setChecked(false); p.cbunlimitedClick(); }, aoLoopCount,
       [](const TTuvoEvent& a) { return a.LoopCount == 1; }},
      {"alpha", [](TfmPNEvent& p) { p.pneedAlpha->setValue(100); p.pneedIDExit(p.pneedAlpha); }, aoAlpha,
       [](const TTuvoEvent& a) { return a.Alpha == 100; }},
      {"event kind", [](TfmPNEvent& p) { p.pneCBEvents->setCurrentIndex(2); emit p.pneCBEvents->activated(2); },
       aoGroup, [](const TTuvoEvent& a) { return a.Group == 2; }},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    c.edit(P());
    const auto got = Commands();
    // Exactly one: a second command could come from the panel refilling itself after the edit and
    // taking its own change for the user's.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].code, ecAnimationProperty);
    EXPECT_EQ(got[0].letter, c.letter);
    EXPECT_TRUE(c.changed(Idle()));
    // The panel shows what the animation now holds.
    EXPECT_EQ(P().pneedLoop->value(), Idle().LoopCount);
    EXPECT_EQ(P().cbunlimited->isChecked(), Idle().LoopCount == 0);
  }
}

TEST_F(EventPanelTest, MovingTheFocusThroughTheFieldsSendsNothingUntilTheUserTypes) {
  window->show();
  window->activateWindow();
  // Focus events reach the fields only in an active window, so the test cannot start before that.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  TfmPNEvent& p = P();
  const std::vector<QWidget*> fields = {p.pneedID, p.pneedLoop, p.pneedAlpha, p.pneCBEvents, p.pneCBCursorImage};
  // The second round makes sure that the last field is left too, since the first round ends in it.
  for (int round = 0; round < 2; ++round)
    for (QWidget* w : fields) {
      w->setFocus(Qt::TabFocusReason);
      QApplication::processEvents();
    }
  EXPECT_TRUE(Commands().empty());

  p.pneedID->setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
  // The typed text has to replace the old name, not be added to it.
  p.pneedID->selectAll();
  QTest::keyClicks(p.pneedID, "Nap");
  EXPECT_TRUE(Commands().empty());  // nothing before the field is left
  p.pneedAlpha->setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
  const auto got = Commands();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].letter, aoRename);
  EXPECT_EQ(Idle().Name, "Nap");
  EXPECT_EQ(project->AnimationTabs()->tabText(0), "Nap");
}

TEST_F(EventPanelTest, ARefusedRenameShowsTheOldNameAgain) {
  // Names are compared without regard to case, so "walk" clashes with "Walk". The refusal must
  // also put the old name back into the field.
  P().pneedID->setText("walk");  // another animation's name, other case
  P().pneedIDExit(P().pneedID);
  EXPECT_EQ(Idle().Name, "Idle");
  EXPECT_EQ(P().pneedID->text(), "Idle");
  EXPECT_TRUE(Commands().empty());
}

TEST_F(EventPanelTest, AKeystrokeInAPositionFieldChangesOnlyThatExpression) {
  P().JVGPMovementClick();
  // Refilling the whole panel after a keystroke would wipe out this text, and committing it early
  // would rename the animation. The checks below rule out both.
  P().pneedID->setText("Half typed");  // the user has not left the name field yet
  // Kept for its address: a rebuilt grid would hold new items.
  TRVThumbnailItem* firstThumbnail = P().FrameGrid().GetItem(0);
  const std::string startY = Idle().StartY;
  QLineEdit* left = P().pneCELeft->Edit();
  // Setting the text from code sends nothing, as the count of two commands below shows; only the
  // two typed digits do.
  left->setText("10");
  // The cursor stands between "1" and "0", so typing 5 gives "150". After End, typing 0 gives
  // "1500".
  left->setCursorPosition(1);
  QTest::keyClick(left, Qt::Key_5);  // "150"
  QTest::keyClick(left, Qt::Key_End);
  QTest::keyClick(left, Qt::Key_0);  // "1500"
  const auto got = Commands();
  ASSERT_EQ(got.size(), 2u);
  for (const Heard& h : got) EXPECT_EQ(h.letter, aoStartPosition);
  EXPECT_EQ(Idle().StartX, "1500");
  EXPECT_EQ(Idle().StartY, startY);
  EXPECT_EQ(left->text(), "1500");
  EXPECT_EQ(left->cursorPosition(), 4);
  EXPECT_EQ(P().pneedID->text(), "Half typed");
  EXPECT_EQ(P().FrameGrid().GetItem(0), firstThumbnail);  // thumbnails not rebuilt
  EXPECT_EQ(Idle().Name, "Idle");
}

TEST_F(EventPanelTest, TheScriptListOverTheGridSendsOneUndoableCommand) {
  P().JVGPEventsClick();
  ASSERT_TRUE(P().JVROEvents->Expanded());
  P().JVGrid->setCurrentCell(1, 1);
  QComboBox* list = P().pneCBScriptList;
  ASSERT_FALSE(list->isHidden());
  // The edit button carries the row as its tag, which is how its click handler knows the slot.
  EXPECT_EQ(ControlTag(P().pnebtnEditScript), 1);
  EXPECT_EQ(list->geometry().top(), P().JVGrid->visualRect(P().JVGrid->model()->index(1, 1)).top());
  ASSERT_EQ(list->count(), 3);  // none, Hello, Bye
  EXPECT_EQ(list->currentText(), "");
  EXPECT_TRUE(Commands().empty());

  list->setCurrentIndex(list->findText("Bye"));
  // Emitted by hand because activated() follows only from a user's choice, not from
  // setCurrentIndex().
  emit list->activated(list->currentIndex());
  const auto got = Commands();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].letter, aoEventScriptByName);
  EXPECT_EQ(Idle().EventScripts[1], bye);
  EXPECT_EQ(P().JVGrid->item(1, 1)->text(), "Bye");
  // -1 is an empty slot. The neighbouring slot must not have changed.
  EXPECT_EQ(Idle().EventScripts[0], -1);
  EXPECT_EQ(project->Undo().kind, TfmProject::kUndoEventScript);

  // Choosing what the slot holds already sends nothing and keeps the undo.
  emit list->activated(list->currentIndex());
  EXPECT_TRUE(Commands().empty());
  EXPECT_EQ(project->Undo().kind, TfmProject::kUndoEventScript);

  // Undo empties the slot again and uses up the record, so the kind returns to 0.
  project->PUUndoClick();
  EXPECT_EQ(Idle().EventScripts[1], -1);
  EXPECT_EQ(project->Undo().kind, 0);
  EXPECT_EQ(P().JVGrid->item(1, 1)->text(), "");
}

TEST_F(EventPanelTest, TheScriptListFollowsItsRowWhenTheTableScrolls) {
  std::vector<std::string> names;
  for (int i = 0; i < kEventScriptCount; ++i) names.push_back("Event " + std::to_string(i));
  UseEventNames(names);
  P().JVGPEventsClick();
  // The table has to be lower than its rows together, or the scroll bar below would have no range.
  P().JVGrid->resize(230, 60);  // room for a few rows only
  P().JVGrid->setCurrentCell(1, 1);
  P().JVGrid->verticalScrollBar()->setValue(P().JVGrid->verticalScrollBar()->maximum());
  // Taken after scrolling, since visualRect() gives the cell's present place. The list and the
  // button float over the table and must have moved by the same distance.
  const QRect cell = P().JVGrid->visualRect(P().JVGrid->model()->index(1, 1));
  EXPECT_EQ(P().pneCBScriptList->geometry().top(), cell.top());
  EXPECT_EQ(P().pnebtnEditScript->geometry().top(), cell.top());
  EXPECT_TRUE(Commands().empty());
}

TEST_F(EventPanelTest, TableRowsBeyondTheAnimationsSlotsShowNoScript) {
  std::vector<std::string> names;
  for (int i = 0; i < kEventScriptCount + 3; ++i) names.push_back("Event " + std::to_string(i));
  // With every slot filled, a row past the last one would show up if it took its script from a
  // wrong slot.
  for (auto& slot : Idle().EventScripts) slot = hello;
  UseEventNames(names);
  ASSERT_EQ(P().JVGrid->rowCount(), kEventScriptCount + 3);
  for (int row = 0; row < P().JVGrid->rowCount(); ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(P().JVGrid->item(row, 0)->text().toStdString(), names[size_t(row)]);
    EXPECT_EQ(P().JVGrid->item(row, 1)->text(), row < kEventScriptCount ? "Hello" : "");
  }
  // Choosing a script for a row the animation cannot hold changes nothing.
  P().JVGPEventsClick();
  // The second row past the slots: it exists in the table but has nothing behind it in the
  // animation.
  P().JVGrid->setCurrentCell(kEventScriptCount + 1, 1);
  QComboBox* list = P().pneCBScriptList;
  EXPECT_EQ(list->currentText(), "");
  list->setCurrentIndex(list->findText("Bye"));
  emit list->activated(list->currentIndex());
  for (int32_t slot : Idle().EventScripts) EXPECT_EQ(slot, hello);
  EXPECT_EQ(project->Undo().kind, 0);
  EXPECT_FALSE(E().Modified);
}

TEST_F(EventPanelTest, TheEventScriptSlotIsReadOnlyWhereItExists) {
  Idle().EventScripts[kEventScriptCount - 1] = bye;
  // -1 is the answer both for an empty slot and for one that does not exist. Slots -1,
  // kEventScriptCount and 1000 lie outside, and a null animation has none, so only the last valid
  // slot gives a script here.
  const struct {
    const TTuvoEvent* animation;
    int slot;
    int32_t expected;
  } cases[] = {
      {&Idle(), -1, -1}, {&Idle(), 0, -1}, {&Idle(), kEventScriptCount - 1, bye},
      {&Idle(), kEventScriptCount, -1}, {&Idle(), 1000, -1}, {nullptr, 0, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.slot);
    EXPECT_EQ(TfmPNEvent::EventScriptSlot(c.animation, c.slot), c.expected);
  }
  // The "..." button of a row past the slots opens nothing and changes nothing.
  for (int tag : {-1, kEventScriptCount, 40}) {
    SCOPED_TRACE(tag);
    // The button takes its slot from the tag, so out-of-range tags are set directly instead of
    // selecting rows.
    SetControlTag(P().pnebtnEditScript, tag);
    P().pnebtnEditScriptClick();
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(project->Undo().kind, 0);
  }
}

TEST_F(EventPanelTest, TheCursorListSendsOnlyForACursor) {
  // Two pictures make four entries, because "Add" and "Default" come first. Cursor n therefore
  // stands at entry n + 1, as entry 2 with the text "1" shows.
  P().FillCursorCombo({QImage(16, 16, QImage::Format_ARGB32), QImage(16, 16, QImage::Format_ARGB32)});
  ASSERT_EQ(P().pneCBCursorImage->count(), 4);
  EXPECT_EQ(P().pneCBCursorImage->itemText(0), "Add (32x32)..");
  EXPECT_EQ(P().pneCBCursorImage->itemText(1), "Default");
  EXPECT_EQ(P().pneCBCursorImage->itemText(2), "1");
  EXPECT_EQ(P().pneCBCursorImage->currentIndex(), 1);
  auto choose = [&](int entry) {
    P().pneCBCursorImage->setCurrentIndex(entry);
    emit P().pneCBCursorImage->activated(entry);
  };
  // The "Add" entry only brings up the browse button. No cursor has been chosen yet, so there is
  // nothing to send or delete.
  choose(0);
  EXPECT_FALSE(P().SBBrowseCursor->isHidden());
  EXPECT_TRUE(P().pneSBDeleteCursor->isHidden());
  EXPECT_TRUE(Commands().empty());

  choose(2);  // cursor "1"
  auto got = Commands();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].letter, aoCursor);
  EXPECT_EQ(Idle().Cursor, 1);
  EXPECT_TRUE(P().SBBrowseCursor->isHidden());
  EXPECT_FALSE(P().pneSBDeleteCursor->isHidden());
  EXPECT_FALSE(P().pneSBSelectHotspot->isHidden());

  // The animation keeps cursor 1 although the list now stands on "Default"; only the delete button
  // goes.
  choose(1);  // "Default" sends nothing
  EXPECT_TRUE(Commands().empty());
  EXPECT_EQ(Idle().Cursor, 1);
  EXPECT_TRUE(P().pneSBDeleteCursor->isHidden());
}

TEST_F(EventPanelTest, DeletingACursorAsksFirst) {
  P().FillCursorCombo({QImage(16, 16, QImage::Format_ARGB32)});
  ask.answer = UserAnswer::No;
  P().pneSBDeleteCursorClick();
  ASSERT_EQ(ask.questions.size(), 1u);
  EXPECT_EQ(ask.questions[0], "Delete current selected cursor");
  EXPECT_TRUE(Commands().empty());
}

TEST_F(EventPanelTest, ChoosingACursorFileRemembersItsFolder) {
  // The content is no valid bitmap on purpose: the folder must be remembered as soon as a file is
  // chosen, whether or not it can be used.
  const QString file = WriteFile("cursors/arrow.bmp", "not a bitmap");
  dialogs.fileNames = {file};
  P().SBBrowseCursorClick();
  ASSERT_EQ(dialogs.fileFilters.size(), 1u);
  EXPECT_EQ(dialogs.fileFilters[0], "BMP Files (32x32)|*.BMP");
  EXPECT_EQ(P().pneOpenPictureDialog1->FileName, file);
  EXPECT_EQ(QString::fromStdString(ReadRegString("FrameDir", "")), Path("cursors"));
  // Cancelled: nothing more.
  P().SBBrowseCursorClick();
  // The fake handed out its only file name at the first question, so this one gets an empty name,
  // which counts as cancelled. The count shows that the question was still asked.
  EXPECT_EQ(dialogs.fileFilters.size(), 2u);
}

TEST_F(EventPanelTest, TheSectionsOpenAndCloseByTheirRules) {
  TfmPNEvent& p = P();
  // One letter per section in a fixed order, with a dash for a closed one: "-M-" means that only
  // movement is open.
  auto state = [&] {
    return std::string() + (p.JVROProperties->Expanded() ? 'P' : '-') + (p.JVROMovement->Expanded() ? 'M' : '-') +
           (p.JVROEvents->Expanded() ? 'E' : '-');
  };
  EXPECT_EQ(state(), "P--");
  // Each step starts from the state the previous one left. Opening a section closes the one that
  // was open, and clicking the open one closes it, so no step ends with two open.
  const struct {
    const char* click;
    const char* expected;
  } steps[] = {
      {"movement", "-M-"}, {"movement", "---"}, {"events", "--E"}, {"properties", "P--"},
      {"properties", "---"}, {"events", "--E"}, {"movement", "-M-"}, {"events", "--E"}, {"events", "---"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.click);
    const std::string click = s.click;
    if (click == "movement") p.JVGPMovementClick();
    if (click == "events") p.JVGPEventsClick();
    if (click == "properties") p.JVGPPropertiesClick();
    EXPECT_EQ(state(), s.expected);
    EXPECT_EQ(p.JVGrid->isHidden(), !p.JVROEvents->Expanded());
    // The script list floats over the table, so it has to disappear with the events section or it
    // would cover another one.
    if (!p.JVROEvents->Expanded()) {
      EXPECT_TRUE(p.pneCBScriptList->isHidden());
    }
  }
  EXPECT_TRUE(Commands().empty());
}

TEST_F(EventPanelTest, TheHeaderTogglesByMouseAndKey) {
  TRollOut section(QStringLiteral("Properties"));
  int opened = 0, closed = 0;
  QObject::connect(&section, &TRollOut::expanded, [&] { ++opened; });
  QObject::connect(&section, &TRollOut::collapsed, [&] { ++closed; });
  // The header only reports the click and does not toggle its section. That leaves the decision to
  // the owner, which lets the panel apply its own rule about which sections are open.
  QObject::connect(section.Header(), &TRollOutHeader::clicked, [&] { section.Toggle(); });
  section.resize(200, 100);
  section.show();
  QTest::mouseClick(section.Header(), Qt::LeftButton);
  EXPECT_FALSE(section.Expanded());
  EXPECT_TRUE(section.Body()->isHidden());
  QTest::keyClick(section.Header(), Qt::Key_Space);
  EXPECT_TRUE(section.Expanded());
  section.Expand();  // no change, no signal
  // The mouse click closed the section once and the Space key opened it once. The Expand() call on
  // an open section must not be counted.
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(closed, 1);
}

TEST_F(EventPanelTest, FrameThumbnailsNameTheirFrames) {
  // The frames are changed behind the panel's back, so the thumbnails have to be refreshed before
  // they can show it.
  Idle().Frames[1]->Sounds.push_back(NewTuvoSound());
  Idle().Frames[2]->ScriptId = hello;
  P().RefreshThumbnails();
  const struct {
    const char* caption;
    const char* line2;
    // A frame with a sound gets picture 63 beside its caption, one with a script gets picture 35,
    // and -1 means no picture.
    int captionImage, imageIndex;
  } expected[] = {{"#0", "[0.15 sec]", -1, -1}, {"#1", "[0.30 sec]", 63, -1}, {"#2", "[0.45 sec]", -1, 35}};
  ASSERT_EQ(P().FrameGrid().Count(), 3);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const TRVThumbnailItem& item = *P().FrameGrid().GetItem(i);
    EXPECT_EQ(item.Caption, expected[i].caption);
    EXPECT_EQ(item.Line2, expected[i].line2);
    EXPECT_EQ(item.CaptionImage, expected[i].captionImage);
    EXPECT_EQ(item.ImageIndex, expected[i].imageIndex);
    EXPECT_EQ(item.Tag, i);
    // An item keeps the address of its frame without owning it, so the thumbnails must be rebuilt
    // or cleared before the frame goes away.
    EXPECT_EQ(item.Data, Idle().Frames[size_t(i)].get());
  }
  // Neighbours lie one thumbnail width, 108, plus the spacing apart.
  EXPECT_EQ(P().FrameGrid().GetItem(0)->Left, P().FrameGrid().GetItem(1)->Left - 108 - TRVThumbnailGrid::Spacing);
  EXPECT_EQ(P().FrameGrid().GetItem(0)->Top, P().FrameGrid().GetItem(2)->Top);  // one row
}

TEST_F(EventPanelTest, ClickingAThumbnailSelectsTheFrameAndARefillKeepsIt) {
  P().FrameGrid().Click(2);
  const auto got = Commands();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].code, ecSelectFrame);
  EXPECT_EQ(Idle().FrameIndex, 2);
  // A refill makes new items, so the selection has to be restored from the animation's FrameIndex,
  // and without sending another select command.
  P().RefreshThumbnails();
  EXPECT_EQ(P().FrameGrid().SelectedIndex(), 2);
  EXPECT_TRUE(Commands().empty());
  // The current frame chosen elsewhere shows in the thumbnails.
  E().SelectFrame(1);
  EXPECT_EQ(P().FrameGrid().SelectedIndex(), 1);
}

TEST_F(EventPanelTest, DeletingTheShownAnimationLeavesNoStaleRecord) {
  E().ExecuteCommand(ecDeleteAnimation, TEditArgs(0));
  // The panel holds a plain pointer to the animation, so after the deletion it must already point
  // to the new current one.
  EXPECT_EQ(P().Animation, E().CurrentAnimation());
  EXPECT_EQ(P().pneedID->text(), "Walk");
  // "Walk" has moved up to position 0, so the same argument now deletes the last animation.
  E().ExecuteCommand(ecDeleteAnimation, TEditArgs(0));
  EXPECT_EQ(P().Animation, nullptr);
  EXPECT_FALSE(P().PNMain->isVisibleTo(project));
  EXPECT_EQ(project->ShownAnimationId(), -1);
  // Edits without an animation go nowhere.
  heard.clear();
  // The name field still exists without an animation, so a late change from it must be ignored and
  // not reach for a null record.
  project->EventPanelChanged(P().pneedID);
  EXPECT_TRUE(Commands().empty());
}


// The cases write an empty slot as -1, before and after the call. 1 and 2 stand for the two
// scripts and are turned into their real ids by the test.
struct ChooserCase {
  const char* name;
  int32_t slotBefore;   // 0 none, 1 hello, 2 bye
  int32_t answer;       // as the chooser answers: 0 no change, -1 none, 1 hello, 2 bye
  int32_t slotAfter;
};

TEST_F(EventPanelTest, TheEventScriptButtonRunsTheChooserOnItsSlot) {
  // This local object hides the fixture's member of the same name for the rest of the test.
  test::FakeProjectDialogs dialogs;
  // Maps 1 and 2 to the scripts' ids and lets other values through, so 0 and -1 keep their
  // meaning.
  auto id = [&](int32_t which) { return which == 1 ? hello : which == 2 ? bye : which; };
  const ChooserCase cases[] = {
      {"empty slot, cancelled", -1, 0, -1},   {"empty slot, new script", -1, 2, 2},
      {"empty slot, none", -1, -1, -1},       {"filled, cancelled", 1, 0, 1},
      {"filled, none", 1, -1, -1},            {"filled, another", 1, 2, 2},
      {"filled, the same", 1, 1, 1},
  };
  for (const ChooserCase& c : cases) {
    SCOPED_TRACE(c.name);
    Idle().EventScripts[3] = id(c.slotBefore);
    project->Undo() = UndoRecord();
    int32_t request = -99;
    // The tag carries the request in and the answer out, so the request has to be saved before it
    // is overwritten.
    dialogs.chooseScript = [&](TfmProject&, int32_t& tag) {
      request = tag;
      tag = id(c.answer);
    };
    SetControlTag(P().pnebtnEditScript, 3);
    P().pnebtnEditScriptClick();
    // An empty slot asks with 0 and a filled one with the script's id plus 2. The answer has no
    // such offset: it is the plain id, -1 for none, or 0 for no change.
    EXPECT_EQ(request, c.slotBefore == -1 ? 0 : id(c.slotBefore) + 2);
    EXPECT_EQ(Idle().EventScripts[3], id(c.slotAfter));
    // Choosing the script already in the slot, or none for an empty slot, counts as no change just
    // like cancelling. None of these may leave an undo record.
    const bool changed = c.slotAfter != c.slotBefore;
    EXPECT_EQ(project->Undo().kind, changed ? TfmProject::kUndoEventScript : 0);
    if (changed) {
      project->PUUndoClick();
      // An undo has to bring back an empty slot as well as a former script.
      EXPECT_EQ(Idle().EventScripts[3], id(c.slotBefore));
    }
  }
}

TEST_F(EventPanelTest, TheMovementButtonRunsTheWizardOnTheAnimation) {
  test::FakeProjectDialogs dialogs;
  // The test does not interpret these bytes; they only have to arrive in the animation unchanged.
  const std::vector<uint8_t> data = {1, 5, 0, 0, 0, 2, 0, 0, 0, 0};
  dialogs.selectMovement = [&](TMovementChoice& c) {
    // The wizard is given the animation and the editor and starts from the present kind, 0. What
    // it writes into the choice counts only if it returns true.
    EXPECT_EQ(c.Animation, &Idle());
    EXPECT_EQ(c.Editor, &E());
    EXPECT_EQ(c.Kind, 0);
    c.Kind = 2;
    c.Data = data;
    return true;
  };
  P().pneCEMovement->Button()->click();
  EXPECT_EQ(Idle().MovementType, 2);
  EXPECT_EQ(Idle().MovementData, data);
  EXPECT_EQ(P().pneCEMovement->Text(), QString::fromStdString(E().Plugins->MovementCaption(2)));
  const auto got = Commands();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].code, ecAnimationProperty);  // the movement command sends no stream

  dialogs.selectMovement = [](TMovementChoice& c) {
    // The choice is changed and then cancelled, so the panel must look at the result and not at
    // the choice.
    c.Kind = 3;
    return false;  // cancelled
  };
  P().pneCEMovement->Button()->click();
  EXPECT_EQ(Idle().MovementType, 2);
  EXPECT_TRUE(Commands().empty());
}

TEST_F(EventPanelTest, ThePositionButtonsRunTheDialogOnBothExpressions) {
  test::FakeProjectDialogs dialogs;
  Idle().StartX = "10";
  Idle().StartY = "20";
  // The expressions were written to the model directly, so the panel has to be filled again before
  // its buttons can pass them on.
  P().ShowAnimation(&Idle());
  dialogs.selectPosition = [&](TStartPositionChoice& c) {
    EXPECT_EQ(c.Left, "10");
    EXPECT_EQ(c.Top, "20");
    EXPECT_EQ(c.Plugins, E().Plugins.get());
    c.Left = "<%SCREEN_WIDTH%>/2";
    c.Top = "0";
    return true;
  };
  // Either button opens the dialog with both expressions. This part uses the Top button and the
  // cancelled part uses the Left one, so both are covered.
  P().pneCETop->Button()->click();
  EXPECT_EQ(Idle().StartX, "<%SCREEN_WIDTH%>/2");
  EXPECT_EQ(Idle().StartY, "0");
  EXPECT_EQ(P().pneCELeft->Text(), "<%SCREEN_WIDTH%>/2");
  EXPECT_EQ(P().pneCETop->Text(), "0");
  EXPECT_EQ(Commands().size(), 2u);  // the two expressions, nothing from the refill
  EXPECT_FALSE(P().Updating);

  dialogs.selectPosition = [](TStartPositionChoice& c) {
    c.Left = "1";
    return false;
  };
  P().pneCELeft->Button()->click();
  EXPECT_EQ(Idle().StartX, "<%SCREEN_WIDTH%>/2");
  EXPECT_TRUE(Commands().empty());
}

TEST_F(EventPanelTest, TheHotspotButtonEditsTheChosenCursor) {
  test::FakeProjectDialogs dialogs;
  // Two cursors, so that an index off by one would change the wrong one.
  for (int i = 0; i < 2; ++i) {
    QImage picture(32, 32, QImage::Format_ARGB32);
    picture.fill(0xFF00FF00u + uint32_t(i));
    E().Cursors->Add().SetBitmap(picture);
  }
  project->Refresh(ProjectView::CursorList);
  ASSERT_EQ(P().pneCBCursorImage->count(), 4);
  // Three ways of counting meet here: entry 3 of the list is cursor 2 of the animation, which is
  // item 1 of the editor's cursors.
  P().pneCBCursorImage->setCurrentIndex(3);  // cursor "2"
  emit P().pneCBCursorImage->activated(3);
  ASSERT_EQ(Idle().Cursor, 2);
  // Discards the command that choosing the cursor has just sent, so that only the hot spot's own
  // command is counted later.
  Commands();
  dialogs.selectHotspot = [&](THotspotChoice& c) {
    EXPECT_EQ(c.CursorIndex, 1);
    // The dialog holds the hot spot as text, and the cursor stores it as numbers.
    c.Hotspot.X = "7";
    c.Hotspot.Y = "9";
    return true;
  };
  P().pneSBSelectHotspotClick();
  const TRVCursorItem& cursor = E().Cursors->Item(1);
  EXPECT_EQ(cursor.HotSpotX, 7);
  EXPECT_EQ(cursor.HotSpotY, 9);
  EXPECT_EQ(E().Cursors->Item(0).HotSpotX, 0);
  const auto got = Commands();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].letter, aoEditCursor);

  // Cancelled: the cursor keeps its hot spot.
  dialogs.selectHotspot = [](THotspotChoice& c) {
    c.Hotspot.X = "1";
    return false;
  };
  P().pneSBSelectHotspotClick();
  EXPECT_EQ(cursor.HotSpotX, 7);
  EXPECT_TRUE(Commands().empty());
}

TEST_F(EventPanelTest, TheToolBarsCarryTheMainWindowsActions) {
  std::vector<QString> names;
  // Separators are listed as "|", so the grouping of the buttons is checked along with their
  // order.
  for (QAction* a : P().FrameToolBar->actions()) names.push_back(a->isSeparator() ? QString("|") : a->objectName());
  const std::vector<QString> expected = {"actProperties", "actAddSound", "|", "actAddFrames", "actDelete", "|",
                                         "actMoveLeft", "actMoveRight", "|", "actCopy", "actCut", "actPaste", "|",
                                         "actFlipFrameHorizontal", "actFlipFrameVertical"};
  EXPECT_EQ(names, expected);
  TfmAnim& anim = *project->AnimationWindow();
  const std::pair<QToolButton*, const char*> items[] = {
      {anim.TBXAdd, "actAddAnimation"},   {anim.TBXDelete, "actDeleteEvent"},
      {anim.TBXCopy, "actCopyEvent"},     {anim.TBXResize, "actResizeCanvas"},
      {anim.TBXFlipHorizontal, "actFlipHorizontal"}, {anim.TBXFlipVertical, "actFlipVertical"},
      {anim.TBXSetting, "actGlobalSetting"},
  };
  for (const auto& [button, name] : items) {
    SCOPED_TRACE(name);
    // The buttons carry the main window's own actions, so the name of the default action tells
    // which command a button runs.
    ASSERT_NE(button->defaultAction(), nullptr);
    EXPECT_EQ(button->defaultAction()->objectName(), name);
  }
}

TEST_F(EventPanelTest, DoubleClickingAThumbnailOpensTheFrameEditor) {
  test::FakeProjectDialogs dialogs;
  int opened = 0;
  dialogs.editFramePicture = [&](TFramePictureChoice&) {
    ++opened;
    return false;
  };
  // DblClick() takes no index and works on the selected thumbnail, so one has to be clicked first.
  P().FrameGrid().Click(1);
  P().FrameGrid().DblClick();
  EXPECT_EQ(opened, 1);
}


// Edits, selections, deletions, undos and refills in a fixed pseudo-random order: the
// panel never shows a record the project no longer holds (the sanitizers watch).
TEST_F(EventPanelTest, AMixOfEditsDeletionsAndUndosNeverLeavesAStaleRecord) {
  test::FakeProjectDialogs dialogs;
  // A tag of 0 means that the slot is empty, so this fake fills empty slots and clears filled
  // ones, and later steps meet both states.
  dialogs.chooseScript = [this](TfmProject&, int32_t& tag) { tag = tag == 0 ? hello : -1; };
  dialogs.selectPosition = [](TStartPositionChoice& c) {
    c.Left += "+1";
    return true;
  };
  // The fixed seed gives the same steps in every run, so a failure at a traced step can be
  // repeated.
  uint32_t seed = 2718;
  // Gives a number from 0 to n - 1; n must not be 0. The multiplication wraps at 32 bits, which is
  // well defined for unsigned values. The upper half is used because the low bits of such a
  // generator repeat after a few steps.
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  for (int step = 0; step < 300; ++step) {
    SCOPED_TRACE(step);
    TfmPNEvent& p = P();
    switch (next(10)) {
      case 0: p.pneedID->setText(QString("Name%1").arg(step)); p.pneedIDExit(p.pneedID); break;
      case 1: p.pneedLoop->setValue(int(next(4))); p.pneedIDExit(p.pneedLoop); break;
      // The click toggles the section, so in some steps the list is hidden and there is nothing to
      // choose from.
      case 2: p.JVGPEventsClick(); p.JVGrid->setCurrentCell(int(next(2)), 1);
        if (!p.pneCBScriptList->isHidden()) {
          p.pneCBScriptList->setCurrentIndex(int(next(3)));
          emit p.pneCBScriptList->activated(p.pneCBScriptList->currentIndex());
        }
        break;
      // Tags from -2 to 17, so some clicks name a slot that does not exist.
      case 3: SetControlTag(p.pnebtnEditScript, int(next(20)) - 2); p.pnebtnEditScriptClick(); break;
      case 4: p.pneCELeft->Button()->click(); break;
      case 5: project->PUUndoClick(); break;
      case 6:
        // With at least two animations, both 0 and 1 are valid positions. One animation is always
        // left over.
        if (E().Animations.size() > 1) E().ExecuteCommand(ecDeleteAnimation, TEditArgs(int32_t(next(2))));
        break;
      case 7: {
        auto a = NewTuvoEvent();
        a->Id = E().NextAnimationId++;
        // The step number keeps the names apart.
        a->Name = "New" + std::to_string(step);
        E().ExecuteCommand(ecAddAnimation, TEditArgs().WithAnimation(std::move(a)));
        break;
      }
      case 8:
        // Guards the line below, where an empty list would mean a division by zero in next().
        if (!E().Animations.empty())
          E().ExecuteCommand(ecSelectAnimation, TEditArgs(int32_t(next(uint32_t(E().Animations.size())))));
        break;
      // The index may lie past the last thumbnail, since "Walk" has only one frame.
      default: p.FrameGrid().Click(int(next(3))); break;
    }
    // The pointer is only compared with the animations the project holds, so a stale one is found
    // without being read.
    const TTuvoEvent* shown = P().Animation;
    if (shown) {
      bool held = false;
      for (const auto& a : E().Animations) held = held || a.get() == shown;
      ASSERT_TRUE(held);
    }
    // Painting makes the thumbnails use the frames they point to, so a frame already freed would
    // be touched here and noticed by the sanitizers. The picture itself is not checked.
    QImage screen(200, 150, QImage::Format_ARGB32);
    P().FrameThumbnails()->viewport()->render(&screen);  // paints only live frames
  }
}

}  // namespace
}  // namespace tuvo
