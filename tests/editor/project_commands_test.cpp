/*
 * Runs the project window's commands on the fixture's small project and compares the project as
 * written before and after. A command that can be undone leaves a record in project->Undo(), whose
 * kind number tells which change it was; PUUndoClick uses it up and sets the kind back to 0. The
 * tests also check records that no longer fit the project, the window's own clipboard beside the
 * system's, the limits of slow motion and zoom, and the names given to copies. The last test
 * reaches the same commands through the main window's actions.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMdiSubWindow>
#include <QMimeData>

#include <functional>

#include "editor/main_window.h"
#include "editor/project_window.h"
#include "editor_test_support.h"
#include "project_commands_fixture.h"
#include "model/animation_copy.h"
#include "model/frame_clip.h"
#include "model/kpf_editor.h"
#include "model/project_dump.h"
#include "util/stream_io.h"
#include "model/variables.h"
#include "util/rv_bitmap.h"
#include "util/stream.h"

namespace tuvo {
namespace {

using test::ProjectContent;
using test::Picture;
using test::WrittenProject;
using ProjectCommandsTest = test::ProjectCommandsTest;

// The kind is the number the undo record must carry once act has run.
struct UndoCase {
  const char* name;
  int kind;
  int animation, frame;  // selected before the change
  std::function<void(TfmProject&, TKPFEditor&)> act;
};

TEST_F(ProjectCommandsTest, EveryUndoKindGivesBackTheProjectAsItWas) {
  const UndoCase cases[] = {
      {"paste", 1, 1, 2,
       [this](TfmProject& p, TKPFEditor&) {
         // The copied frame comes from the other animation, so the paste brings in a different
         // picture. The selection then returns to the place the case starts from.
         Select(0, 0);
         p.CopyFrame(false);
         Select(1, 2);
         p.PUPasteClick();
       }},
      {"delete a frame with its sound", 3, 0, 1,
       [this](TfmProject& p, TKPFEditor&) {
         p.PUDeleteClick();
       }},
      {"cut", 4, 1, 0,
       [this](TfmProject& p, TKPFEditor&) {
         p.PUCutClick();
       }},
      {"sound added on the sounds page, then given to a frame", 5, 0, 0,
       [this](TfmProject& p, TKPFEditor& e) {
         // The sound and the reference are put straight into the lists, so the record is made by
         // hand below. Its index is 1 because beep.wav holds 0. The recorded name differs in case,
         // and the undo must still remove both the sound and the frame's reference.
         auto sound = NewTuvoSound();
         sound->FileName = "new.wav";
         sound->Data = {9};
         sound->Size = 1;
         e.Sounds.push_back(std::move(sound));
         auto ref = NewTuvoSound();
         ref->FileName = "new.wav";
         ref->Index = 1;
         e.Animations[1]->Frames[2]->Sounds.push_back(std::move(ref));
         p.RecordSoundAdded("NEW.WAV");
       }},
      {"frame properties", 6, 1, 1,
       [this](TfmProject& p, TKPFEditor&) {
         p.SetCurrentFramePicture(*Picture(3, 3, 0xFF123456u));
       }},
      {"move left", 7, 0, 2,
       [this](TfmProject& p, TKPFEditor&) {
         p.PUMoveLeftClick();
       }},
      {"move right", 8, 1, 0,
       [this](TfmProject& p, TKPFEditor&) {
         p.PUMoveRightClick();
       }},
      {"copy event", 14, 1, 0,
       [this](TfmProject& p, TKPFEditor&) {
         ask.answer = UserAnswer::Yes;
         // A failed assertion leaves only this lambda; the checks after act still run.
         ASSERT_TRUE(p.CopyEvent());
       }},
      {"add script", 19, 0, 0, [this](TfmProject&, TKPFEditor& e) { e.AddScript("Bye", "", nullptr, 0); }},
      {"modify script", 20, 0, 0,
       [this](TfmProject&, TKPFEditor& e) {
         // This case changes the project itself and calls no window command, yet the window must
         // hold a record afterwards. The variable and mirror cases work the same way.
         e.ModifyScript(e.Scripts[0]->Id, "Hi", nullptr, 1, "other");
       }},
      {"add variable", 21, 0, 0,
       [this](TfmProject&, TKPFEditor& e) { e.AddVariable("Extra", vtInteger, "1"); }},
      {"modify variable", 22, 0, 0,
       [this](TfmProject&, TKPFEditor& e) {
         e.ModifyVariable(e.VariableByName("Speed")->Id, "Pace", "7", vtInteger);
       }},
      {"delete variable", 23, 0, 0,
       [this](TfmProject&, TKPFEditor& e) { e.DeleteVariable(e.VariableByName("Speed")->Id); }},
      {"mirror a frame left-right", 24, 0, 0,
       [this](TfmProject&, TKPFEditor& e) { e.FlipFrameHorizontal(e.Animations[0].get(), 2); }},
      {"mirror a frame top-bottom", 25, 0, 0,
       [this](TfmProject&, TKPFEditor& e) { e.FlipFrameVertical(e.Animations[1].get(), 0); }},
      {"mirror an animation left-right", 26, 0, 0,
       [this](TfmProject&, TKPFEditor& e) { e.FlipAnimationHorizontal(e.Animations[0].get()); }},
      {"mirror an animation top-bottom", 27, 0, 0,
       [this](TfmProject&, TKPFEditor& e) { e.FlipAnimationVertical(e.Animations[1].get()); }},
  };
  for (const UndoCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture is rebuilt by hand so that each case starts from the same project. Pointers into
    // the old project end here, which is why act is handed the window and the project anew.
    TearDown();
    SetUp();
    // Distinct pixels so that a mirror changes the bytes.
    for (auto& a : E().Animations)
      for (auto& f : a->Frames) f->Picture->SetPixel(0, 0, 0xFFFFFFFFu);
    Select(c.animation, c.frame);
    const ProjectContent before = WrittenProject(E());
    c.act(*project, E());
    ASSERT_EQ(project->Undo().kind, c.kind);
    // Without this check a command that did nothing would pass the undo comparison below.
    EXPECT_NE(WrittenProject(E()), before);
    project->PUUndoClick();
    EXPECT_EQ(project->Undo().kind, 0);
    EXPECT_EQ(WrittenProject(E()), before);
    // The undo itself counts as a change, even though the content is what it was.
    EXPECT_TRUE(project->IsModified());
    project->PUUndoClick();  // a second undo does nothing
    EXPECT_EQ(WrittenProject(E()), before);
  }
}

TEST_F(ProjectCommandsTest, AStaleFrameUndoTouchesNoOtherFrame) {
  Select(0, 2);
  project->PUDeleteClick();
  // Another frame leaves the animation through a command that records nothing.
  E().ExecuteCommand(ecDeleteFrame, TEditArgs(0, {}, 0));
  // Two of the three frames are gone, so the recorded position 2 lies past the end. The undo must
  // drop its record and put nothing back.
  const ProjectContent before = WrittenProject(E());
  project->PUUndoClick();
  EXPECT_EQ(WrittenProject(E()), before);
  EXPECT_EQ(project->Undo().kind, 0);

  Select(1, 1);
  project->PUMoveRightClick();
  E().ExecuteCommand(ecAnimationProperty, TEditArgs(2, "H1", 2));  // the moved frame swaps back behind the record
  // The frames are already in their old order, so carrying out the recorded move would swap them
  // once more.
  const ProjectContent swapped = WrittenProject(E());
  project->PUUndoClick();
  EXPECT_EQ(WrittenProject(E()), swapped);
}

TEST_F(ProjectCommandsTest, UndoingADeleteAfterAnotherAnimationIsAddedFindsItsAnimation) {
  Select(1, 1);  // Walk
  project->PUDeleteClick();
  // "Bark" sorts before "Walk": the animation indexes move.
  E().NewAnimation(0, "Bark");
  // Walk has moved from index 1 to 2. An undo that went by index would give Idle a fourth frame,
  // so the record has to find its animation by id.
  ASSERT_EQ(E().Animations[1]->Name, "Idle");
  project->PUUndoClick();
  EXPECT_EQ(E().AnimationById(2)->Frames.size(), 3u);
  EXPECT_EQ(E().AnimationById(1)->Frames.size(), 3u);
}

TEST_F(ProjectCommandsTest, UndoingACutGivesTheClipboardBackAndSecondDeleteKeepsItsOwnSounds) {
  Select(1, 0);
  project->CopyFrame(false);
  // The fixture gives every frame its own colour number, 1 for Idle's first frame and 65 for
  // Walk's, so one pixel tells which frame the clipboard holds.
  const uint32_t copied = project->FrameClipboard()->Picture->GetPixel(0, 0);
  Select(0, 0);
  project->PUCutClick();
  EXPECT_NE(project->FrameClipboard()->Picture->GetPixel(0, 0), copied);
  project->PUUndoClick();
  ASSERT_TRUE(project->FrameClipboardHasFrame());
  EXPECT_EQ(project->FrameClipboard()->Picture->GetPixel(0, 0), copied);

  Select(0, 1);
  project->PUDeleteClick();  // the frame with the sound
  Select(0, 0);
  // This deletion replaces the record of the one before. The frame that comes back must not pick
  // up the sound kept for the earlier frame.
  project->PUDeleteClick();
  project->PUUndoClick();
  EXPECT_TRUE(E().Animations[0]->Frames[0]->Sounds.empty());
}

TEST_F(ProjectCommandsTest, PasteWithoutOwnClipboardTakesASystemPicture) {
  QImage image(4, 2, QImage::Format_RGB32);
  image.fill(QColor(10, 20, 30));
  QApplication::clipboard()->setImage(image);
  Select(0, 1);
  project->PUPasteClick();
  ASSERT_EQ(E().Animations[0]->Frames.size(), 4u);
  // The pasted frame takes the place of the selected one, which moves up by one.
  const TTuvoFrame& f = *E().Animations[0]->Frames[1];
  EXPECT_EQ(f.Kind, fkPicture);
  EXPECT_EQ(f.Delay, 10);
  EXPECT_EQ(f.Picture->Width, 4);
  // A TColor keeps red in its lowest byte: 10, 20, 30 are 0A, 14, 1E and read 0x1E140A.
  EXPECT_EQ(f.Picture->GetPixelColor(3, 1), TColor(0x1E140A));
}

TEST_F(ProjectCommandsTest, AFrameCopiedInOneWindowPastesIntoAnotherWithItsPixelsAndDelay) {
  Select(1, 2);
  // One odd pixel shows that the picture travels whole and not as a single colour.
  E().Animations[1]->Frames[2]->Picture->SetPixel(1, 1, 0xFF00FF00u);
  project->PUCopyClick();
  auto* other = new TfmProject(Path("q.kpf"));
  window->AddProjectWindow(other);
  other->Project().NewAnimation(0, "Empty");
  other->Project().ExecuteCommand(ecSelectAnimation, TEditArgs(0));
  // The second window has no frame of its own, so the paste can only come through the system
  // clipboard.
  ASSERT_FALSE(other->FrameClipboardHasFrame());
  other->PUPasteClick();
  ASSERT_EQ(other->Project().Animations[0]->Frames.size(), 1u);
  const TTuvoFrame& f = *other->Project().Animations[0]->Frames[0];
  // The copied frame's delay is 10 + 2; a plain image could not carry it.
  EXPECT_EQ(f.Delay, 12);
  EXPECT_EQ(f.Picture->Width, 3);
  EXPECT_EQ(f.Picture->GetPixel(1, 1), 0xFF00FF00u);
  EXPECT_EQ(f.Picture->GetPixel(0, 0), E().Animations[1]->Frames[2]->Picture->GetPixel(0, 0));
  // The pasted frame owns its picture alone, so drawing in one project cannot change the other.
  EXPECT_EQ(f.Picture->RefCount, 1);
  EXPECT_NE(f.Picture, E().Animations[1]->Frames[2]->Picture);
  EXPECT_TRUE(QApplication::clipboard()->mimeData()->hasImage());
}

TEST_F(ProjectCommandsTest, SlowMotionAndZoomStayInRange) {
  // Text that is no number ends at the lower limit, like a number that is too small.
  struct Case {
    const char* answer;
    int factor;
  } cases[] = {{"300", 300}, {"0", TfmProject::kMinTimerFactor}, {"-5", TfmProject::kMinTimerFactor},
               {"junk", TfmProject::kMinTimerFactor}, {"99999999", TfmProject::kMaxTimerFactor}};
  for (const Case& c : cases) {
    ask.input = c.answer;
    project->actPlayAnimationExecute(true);
    EXPECT_EQ(E().TimerFactor, c.factor) << c.answer;
    project->actStopAnimationExecute();
  }
  project->actPlayAnimationExecute(false);
  // Playing at normal speed stores -1 instead of a factor.
  EXPECT_EQ(E().TimerFactor, -1);
  EXPECT_TRUE(project->StopEnabled());
  project->actStopAnimationExecute();
  EXPECT_TRUE(project->PlayEnabled());

  // The presses go well past both limits, so the scale must stop exactly on them.
  for (int i = 0; i < 10; ++i) project->actZoomOutExecute();
  EXPECT_DOUBLE_EQ(project->PreviewScale(), TfmProject::kMinPreviewScale);
  for (int i = 0; i < 200; ++i) project->actZoomInExecute();
  EXPECT_DOUBLE_EQ(project->PreviewScale(), TfmProject::kMaxPreviewScale);
  project->actActualExecute();
  EXPECT_DOUBLE_EQ(project->PreviewScale(), 1.0);
}

// ---- names of copies ----

TEST_F(ProjectCommandsTest, CopiesAndImportsAreNamedAfterTheirSource) {
  ask.answer = UserAnswer::Yes;
  // The copy takes 12 as its id, and its name ends with the same number.
  E().NextAnimationId = 12;
  Select(1, 0);
  ASSERT_TRUE(project->CopyEvent());
  EXPECT_NE(E().AnimationById(12), nullptr);
  EXPECT_EQ(E().AnimationById(12)->Name, "Walk_COPY12");
  // A copied animation shares the pictures and raises their reference count instead of doubling
  // the pixels.
  EXPECT_EQ(E().AnimationById(12)->Frames[0]->Picture, E().AnimationById(2)->Frames[0]->Picture);
  EXPECT_EQ(E().AnimationById(2)->Frames[0]->Picture->RefCount, 2);

  // A name in use, whatever its case, gets IM_ in front and the next id behind; a free or empty
  // name stays as it is.
  struct Case {
    const char* name;
    int32_t next;
    const char* expected;
  } cases[] = {{"Walk", 40, "IM_Walk40"},   {"walk", 40, "IM_walk40"}, {"Run", 40, "Run"},
               {"IDLE", 7, "IM_IDLE7"},     {"", 3, ""}};
  for (const Case& c : cases)
    EXPECT_EQ(ImportedAnimationName(E(), c.name, c.next), c.expected) << c.name;
  // The new name is itself checked. Walk becomes IM_Walk40, which is now taken, so the rule runs
  // again on that result.
  auto extra = NewTuvoEvent();
  extra->Name = "IM_Walk40";
  E().Animations.push_back(std::move(extra));
  EXPECT_EQ(ImportedAnimationName(E(), "Walk", 40), "IM_IM_Walk4040");
}

}  // namespace
}  // namespace tuvo

namespace tuvo {
namespace {

TEST_F(ProjectCommandsTest, TheMainWindowsFrameActionsReachTheActiveProjectWindow) {
  Select(0, 1);
  window->Action("actDelete")->trigger();
  EXPECT_EQ(E().Animations[0]->Frames.size(), 2u);
  ASSERT_TRUE(window->Action("actUndo")->isEnabled());
  window->Action("actUndo")->trigger();
  EXPECT_EQ(E().Animations[0]->Frames.size(), 3u);
  // The undo brings the frame back to its old place together with its sound.
  EXPECT_EQ(E().Animations[0]->Frames[1]->Sounds.size(), 1u);
  EXPECT_FALSE(window->Action("actUndo")->isEnabled());
}

}  // namespace
}  // namespace tuvo
