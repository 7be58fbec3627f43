// The project window's commands that open a dialog, driven through fake answers.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QMenu>

#include "editor/event_panel/event_panel.h"
#include "editor/progress_window.h"
#include "editor/widgets/thumbnail_browser.h"
#include "util/thumbnail_grid.h"
#include "model/frame_clip.h"
#include "model/forms/tuvo_form.h"
#include "model/target_settings.h"
#include "project_commands_fixture.h"
#include "util/settings.h"

namespace tuvo {
namespace {

using test::ProjectContent;
using test::Picture;
using test::WrittenProject;

// Adds picture files and event kinds to the shared project. A test sets a function on
// projectDialogs to stand for the user: it receives the choice as the window filled it in, may
// change it, and returns true for OK.
class ProjectDialogCommandsTest : public test::ProjectCommandsTest {
 protected:
  // A picture file of one colour.
  std::string PictureFile(const char* name, int w, int h, QRgb colour) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    const QString file = Path(QString::fromLatin1(name));
    // ASSERT_TRUE cannot be used in a function that returns a value, so a failed save is only
    // noted here. BMP keeps colours exact, which lets the tests compare single pixels.
    EXPECT_TRUE(image.save(file, "BMP"));
    return file.toStdString();
  }
  // Gives the project three known kinds. Their places in the list are the numbers the tests expect
  // in Group: Normal 0, Startup 1, Exit 2.
  void WithEventKinds() {
    auto plugins = std::make_shared<TKPFPlugins>();
    plugins->EventList.clear();
    for (const char* caption : {"Normal", "Startup", "Exit"}) plugins->EventList.push_back({0, caption, ""});
    E().Plugins = plugins;
  }
  // The index is not checked, and the reference is good only until the fixture is rebuilt or that
  // animation goes away.
  TTuvoEvent& A(int i) { return *E().Animations[static_cast<size_t>(i)]; }
};

// ---- a dialog that answers "cancelled" ----

TEST_F(ProjectDialogCommandsTest, ACancelledDialogChangesNothing) {
  // The cases share one window without a rebuild, since none of them may leave a trace for the
  // next.
  const struct {
    const char* name;
    std::function<void(TfmProject&)> act;
  } cases[] = {
      {"add frames", [](TfmProject& p) { p.PUAddFrameClick(); }},
      {"frame properties", [](TfmProject& p) { p.PUPropertiesClick(); }},
      {"frame sound", [](TfmProject& p) { p.PUAddSoundClick(); }},
      {"frame script", [](TfmProject& p) { p.PUAddActionClick(); }},
      {"add URL", [](TfmProject& p) { p.PUAddURLClick(); }},
      {"add animation", [](TfmProject& p) { p.SBAddEventClick(); }},
      {"resize canvas", [](TfmProject& p) { p.ResizeCanvas(); }},
  };
  Select(0, 1);
  project->PUDeleteClick();  // an undo record that must survive
  // Clears the flag set by the deletion, so a set flag below can only come from the cancelled
  // command.
  project->SetModified(false);
  const ProjectContent before = WrittenProject(E());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int opened = projectDialogs.opened;
    c.act(*project);
    // Shows that the command really reached its dialog; otherwise an unchanged project would prove
    // nothing.
    EXPECT_EQ(projectDialogs.opened, opened + 1);
    EXPECT_EQ(WrittenProject(E()), before);
    EXPECT_FALSE(project->IsModified());
    EXPECT_EQ(project->Undo().kind, 3);
  }
  // The import needs a second project as its source, so it stands outside the table.
  TKPFEditor other;
  other.NewAnimation(0, "Other");
  project->ImportResources(other);
  EXPECT_EQ(WrittenProject(E()), before);
}

// ---- frames from files ----

TEST_F(ProjectDialogCommandsTest, AddFramesInsertsEachFileAfterThePreviousAtAClampedPosition) {
  const std::string red = PictureFile("red.bmp", 3, 3, qRgb(255, 0, 0));
  const std::string blue = PictureFile("blue.bmp", 3, 3, qRgb(0, 0, 255));
  const struct {
    int32_t insertAfter;
    int32_t expectedAt;  // index of the first new frame in three frames
  } cases[] = {{1, 1}, {0, 0}, {-4, 0}, {3, 3}, {7, 2}};
  // Position 3 appends after the three frames, and a negative one goes to the front. Position 7 is
  // out of range and falls back to 2, which puts the new files before the last frame and not
  // behind it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.insertAfter);
    TearDown();
    SetUp();
    Select(1, 0);
    // Starts at a value the dialog would not show, so a dialog that never opened fails the check
    // below.
    int32_t preset = -1;
    projectDialogs.addFrames = [&](TAddFramesChoice& choice) {
      preset = choice.InsertAfter;
      choice.Files = {red, blue};
      choice.Delay = "30";
      choice.InsertAfter = c.insertAfter;
      return true;
    };
    project->PUAddFrameClick();
    // Positions count from one here: with frame index 0 selected the preset is 1, which is also
    // the index where the first new frame lands.
    EXPECT_EQ(preset, 1) << "the dialog starts after the current frame";
    // The checks below read up to index 4, so they may run only when both frames were added.
    ASSERT_EQ(A(1).Frames.size(), 5u);
    const TTuvoFrame& first = *A(1).Frames[static_cast<size_t>(c.expectedAt)];
    const TTuvoFrame& second = *A(1).Frames[static_cast<size_t>(c.expectedAt + 1)];
    // Red is 0x0000FF and blue 0xFF0000 in a TColor, the reverse of qRgb.
    EXPECT_EQ(first.Picture->GetPixelColor(1, 1), TColor(0x0000FF));
    EXPECT_EQ(second.Picture->GetPixelColor(1, 1), TColor(0xFF0000));
    EXPECT_EQ(first.Delay, 30);
  }
}

TEST_F(ProjectDialogCommandsTest, FramesImportedIntoAnEmptyAnimationStartAtTheFirstPlace) {
  const std::string red = PictureFile("red.bmp", 3, 3, qRgb(255, 0, 0));
  const int32_t index = E().NewAnimation(0, "Empty");
  E().ExecuteCommand(ecSelectAnimation, TEditArgs(index));
  // InsertAfter stays as the window preset it; with no frame to follow, the file must still be
  // added.
  projectDialogs.addFrames = [&](TAddFramesChoice& choice) {
    choice.Files = {red};
    return true;
  };
  project->PUAddFrameClick();
  EXPECT_EQ(E().CurrentAnimation()->Frames.size(), 1u);
}

TEST_F(ProjectDialogCommandsTest, AddingFramesDropsAnUndoRecordWhosePositionsMoved) {
  const std::string red = PictureFile("red.bmp", 3, 3, qRgb(255, 0, 0));
  Select(0, 2);
  project->PUMoveLeftClick();  // frame 2 is now at 1
  Select(0, 0);
  // The new frame goes in at index 0 and shifts the moved pair from 1 and 2 to 2 and 3. The
  // recorded positions would then swap the wrong frames, so the record has to go.
  projectDialogs.addFrames = [&](TAddFramesChoice& choice) {
    choice.Files = {red};
    choice.InsertAfter = 0;
    return true;
  };
  project->PUAddFrameClick();
  EXPECT_EQ(project->Undo().kind, 0);
  const ProjectContent after = WrittenProject(E());
  project->PUUndoClick();
  EXPECT_EQ(WrittenProject(E()), after);
}

// ---- one frame's picture, address, sound and script ----

TEST_F(ProjectDialogCommandsTest, ThePixelEditorsPictureReplacesTheFrameAndTheOldOneIsKeptForUndo) {
  Select(1, 1);
  const uint32_t old = A(1).Frames[1]->Picture->GetPixel(0, 0);
  std::string caption;
  // The function draws into the copy it is handed; the frame takes the picture over only because
  // the answer is true.
  projectDialogs.editFramePicture = [&](TFramePictureChoice& choice) {
    caption = choice.FrameCaption;
    EXPECT_NE(choice.Picture, A(1).Frames[1]->Picture) << "the editor works on a copy";
    choice.Picture->SetPixel(0, 0, 0xFF00FF00u);
    return true;
  };
  const ProjectContent before = WrittenProject(E());
  project->PUPropertiesClick();
  // The caption counts from one, so frame index 1 reads 2 of 3.
  EXPECT_EQ(caption, "2 of 3");
  EXPECT_EQ(A(1).Frames[1]->Picture->GetPixel(0, 0), 0xFF00FF00u);
  EXPECT_EQ(project->Undo().kind, 6);
  // The frame clipboard holds the replaced picture while the record waits, and the undo takes it
  // from there. Whoever changes that clipboard must keep this use in mind.
  EXPECT_EQ(project->FrameClipboard()->Picture->GetPixel(0, 0), old);
  project->PUUndoClick();
  EXPECT_EQ(WrittenProject(E()), before);
}

TEST_F(ProjectDialogCommandsTest, AURLFrameShowsItsAddressWithoutChangingIt) {
  Select(0, 0);
  projectDialogs.enterURL = [](const std::string&, std::string& url) {
    url = "http://example.com/a";
    return true;
  };
  project->PUAddURLClick();
  ASSERT_EQ(A(0).Frames.size(), 4u);
  // An address frame goes to the end, index 3, although frame 0 was selected.
  const TTuvoFrame& added = *A(0).Frames[3];
  EXPECT_EQ(added.Kind, fkURL);
  EXPECT_EQ(added.URL, "http://example.com/a");
  // It is saved and read back like any frame.
  ASSERT_TRUE(E().SaveToFile(Path("url.kpf").toStdString()));
  TKPFEditor again;
  again.LoadFromFile(Path("url.kpf").toStdString());
  ASSERT_EQ(again.Animations[0]->Frames.size(), 4u);
  EXPECT_EQ(again.Animations[0]->Frames[3]->URL, "http://example.com/a");

  E().SelectFrame(3);
  std::string shown;
  // This second dialog answers OK with another address, and the frame must keep its own:
  // properties only show it.
  projectDialogs.enterURL = [&](const std::string&, std::string& url) {
    shown = url;
    url = "http://changed";
    return true;
  };
  project->PUPropertiesClick();
  EXPECT_EQ(shown, "http://example.com/a");
  EXPECT_EQ(A(0).Frames[3]->URL, "http://example.com/a");
}

// The window fills in the choice before it asks. A frame without sound gives an empty name, mode 1
// and no removal. An index inside the project's list gives that sound's name, while index 9 is
// past the list and falls back to the name stored in the reference.
TEST_F(ProjectDialogCommandsTest, TheSoundDialogStartsFromTheFramesFirstSound) {
  const struct {
    const char* name;
    int frame;
    int32_t refIndex;
    const char* expectedName;
    uint8_t expectedMode;
    bool removable;
  } cases[] = {
      {"frame without sound", 0, 0, "", 1, false},
      {"sound of the project", 1, 0, "beep.wav", 3, true},
      {"reference past the list", 1, 9, "own.wav", 3, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Select(0, c.frame);
    // Frame 1 is the one with a sound, and it is prepared even when the case looks at frame 0. The
    // new name in the last case stays in place, so that case has to remain last.
    if (!A(0).Frames[1]->Sounds.empty()) {
      A(0).Frames[1]->Sounds[0]->Index = c.refIndex;
      A(0).Frames[1]->Sounds[0]->Mode = 3;
      if (c.refIndex != 0) A(0).Frames[1]->Sounds[0]->FileName = "own.wav";
    }
    // Keeps a copy of the choice as offered, because the choice itself ends with the call.
    TAddSoundChoice seen;
    projectDialogs.addSound = [&](TAddSoundChoice& choice) {
      seen = choice;
      return TAddSoundAnswer::Cancel;
    };
    project->PUAddSoundClick();
    EXPECT_EQ(seen.ProjectSounds, std::vector<std::string>{"beep.wav"});
    EXPECT_EQ(seen.Name, c.expectedName);
    EXPECT_EQ(seen.Mode, c.expectedMode);
    EXPECT_EQ(seen.RemoveEnabled, c.removable);
  }
}

TEST_F(ProjectDialogCommandsTest, ChoosingASoundSetsTheFramesFirstReference) {
  // Twelve bytes of header are enough here: the file only has to be readable, and nothing plays
  // it.
  const QString wav = WriteFile(QStringLiteral("sounds/ding.wav"), QByteArray("RIFF0000WAVE", 12));
  const struct {
    const char* name;
    std::string file;
    uint8_t mode;
    size_t sounds;   // project sounds afterwards
    int32_t index;   // the reference's index
  } cases[] = {
      {"a project sound by name, any case", "BEEP.WAV", 2, 1, 0},
      {"a new file", wav.toStdString(), 4, 2, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Select(1, 2);
    // The frame moves from index 2 to 1 and stays selected, so the checks look for the sound at 1.
    project->PUMoveLeftClick();  // a record the sound change clears
    projectDialogs.addSound = [&](TAddSoundChoice& choice) {
      choice.Name = c.file;
      choice.Mode = c.mode;
      return TAddSoundAnswer::Ok;
    };
    project->PUAddSoundClick();
    ASSERT_EQ(E().Sounds.size(), c.sounds);
    const TTuvoFrame& f = *A(1).Frames[1];
    ASSERT_EQ(f.Sounds.size(), 1u);
    EXPECT_EQ(f.Sounds[0]->Index, c.index);
    EXPECT_EQ(f.Sounds[0]->Mode, c.mode);
    // The reference keeps the name as it was typed. BEEP.WAV is matched to the project's beep.wav
    // at index 0 without adding a second sound.
    EXPECT_EQ(f.Sounds[0]->FileName, c.file);
    EXPECT_EQ(project->Undo().kind, 0);
    EXPECT_TRUE(project->IsModified());
  }
  // Choosing a file also stores its folder in the settings.
  EXPECT_EQ(ReadRegString("SoundDir", ""), QFileInfo(wav).absolutePath().toStdString());
}

TEST_F(ProjectDialogCommandsTest, ASoundFileThatCannotBeReadLeavesTheFrameAsItWas) {
  Select(0, 1);
  projectDialogs.addSound = [&](TAddSoundChoice& choice) {
    choice.Name = Path("missing.wav").toStdString();
    return TAddSoundAnswer::Ok;
  };
  const ProjectContent before = WrittenProject(E());
  project->PUAddSoundClick();
  EXPECT_EQ(WrittenProject(E()), before);
  EXPECT_EQ(A(0).Frames[1]->Sounds[0]->Index, 0);
  // The user is told exactly once, and the old reference still points at beep.wav.
  ASSERT_EQ(ask.messages.size(), 1u);
}

// Frame 1 has beep.wav, which the window puts into the choice. The first answer therefore arrives
// with a name and the second without one, and only the second takes the sound off.
TEST_F(ProjectDialogCommandsTest, RemoveTakesTheSoundOffOnlyWithAnEmptyName) {
  Select(0, 1);
  projectDialogs.addSound = [](TAddSoundChoice&) { return TAddSoundAnswer::Remove; };
  project->PUAddSoundClick();  // the name the dialog showed is still there
  EXPECT_EQ(A(0).Frames[1]->Sounds.size(), 1u);
  projectDialogs.addSound = [](TAddSoundChoice& choice) {
    choice.Name.clear();
    return TAddSoundAnswer::Remove;
  };
  project->PUAddSoundClick();
  EXPECT_TRUE(A(0).Frames[1]->Sounds.empty());
  EXPECT_TRUE(project->IsModified());
}

// The same number has different meanings on the way in and out. The window sends 0 for a frame
// without script and the script's id plus 2 otherwise. Coming back, 0 means cancelled, -1 means no
// script, and any other value is the id to store.
TEST_F(ProjectDialogCommandsTest, TheScriptChooserGivesTheFrameItsScript) {
  const int32_t hello = E().Scripts[0]->Id;
  const struct {
    const char* name;
    int32_t before;    // the frame's script id
    int32_t tagSent;   // what the chooser is asked
    int32_t answer;    // what it answers
    int32_t after;
  } cases[] = {
      {"no script, a new one made", -1, 0, hello, hello},
      {"no script, cancelled", -1, 0, 0, -1},
      {"a script, kept", hello, hello + 2, 0, hello},
      {"a script, none chosen", hello, hello + 2, -1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Select(0, 2);
    A(0).Frames[2]->ScriptId = c.before;
    project->SetModified(false);
    // No case sends -99, so it shows a chooser that was never asked.
    int32_t sent = -99;
    projectDialogs.chooseScript = [&](TfmProject& window, int32_t& tag) {
      EXPECT_EQ(&window, project);
      sent = tag;
      tag = c.answer;
    };
    project->PUAddActionClick();
    EXPECT_EQ(sent, c.tagSent);
    EXPECT_EQ(A(0).Frames[2]->ScriptId, c.after);
    // Any answer but 0 marks the project as changed, even -1, which only takes a script away.
    EXPECT_EQ(project->IsModified(), c.answer != 0);
  }
}

TEST_F(ProjectDialogCommandsTest, UndoingANewScriptGivenToAFrameLeavesTheFrameWithoutIt) {
  Select(0, 1);
  const ProjectContent before = WrittenProject(E());
  // The chooser adds the script itself, and that addition makes the record of kind 19. The undo
  // must therefore clean up the frame as well, although the frame got its id later.
  projectDialogs.chooseScript = [](TfmProject& window, int32_t& tag) {
    ASSERT_EQ(tag, 0);
    tag = window.Project().AddScript("Fresh", "", nullptr, 0);
  };
  project->PUAddActionClick();
  const int32_t id = A(0).Frames[1]->ScriptId;
  ASSERT_NE(E().ScriptById(id), nullptr);
  ASSERT_EQ(project->Undo().kind, 19);
  project->PUUndoClick();
  EXPECT_EQ(E().ScriptById(id), nullptr);
  EXPECT_EQ(A(0).Frames[1]->ScriptId, -1);
  EXPECT_EQ(WrittenProject(E()), before);
  // The id comes back for the next script, which no frame names.
  EXPECT_EQ(E().AddScript("Later", "", nullptr, 0), id);
  EXPECT_EQ(A(0).Frames[1]->ScriptId, -1);
}

// ---- animations ----

TEST_F(ProjectDialogCommandsTest, ANewAnimationFromAPictureFileIsSelected) {
  WithEventKinds();
  const std::string green = PictureFile("green.bmp", 5, 4, qRgb(0, 255, 0));
  std::vector<std::string> titles;
  projectDialogs.addAnimation = [&](TAddAnimationChoice& choice) {
    titles = choice.Titles;
    EXPECT_EQ(choice.Plugins, E().Plugins.get());
    choice.FileName = green;
    // The type is the place in the list of kinds, so 2 is Exit; it becomes the group and the start
    // of the name.
    choice.EventType = 2;
    return true;
  };
  // Leaves a record of kind 8 behind. Its positions lie inside Idle, and the new animation does
  // not move them.
  Select(0, 0);
  project->PUMoveRightClick();
  project->SBAddEventClick();
  EXPECT_EQ(titles, (std::vector<std::string>{"Idle", "Walk"}));
  ASSERT_EQ(E().Animations.size(), 3u);
  const TTuvoEvent* a = E().CurrentAnimation();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->Group, 2);
  // Finding the text at position 0 means the name starts with it; the id that follows is left
  // open.
  EXPECT_EQ(a->Name.rfind("Exit_", 0), 0u) << a->Name;
  ASSERT_FALSE(a->Frames.empty());
  EXPECT_EQ(a->Frames[0]->Picture->Width, 5);
  EXPECT_EQ(project->Undo().kind, 8) << "a new animation keeps the undo record";
}

TEST_F(ProjectDialogCommandsTest, ANewAnimationCanShareTheFramesOfAnother) {
  WithEventKinds();
  // Width 7 and loop count 5 differ from the fixture's values, so finding them again shows that
  // they were taken from Walk.
  A(1).Width = 7;
  A(1).LoopCount = 5;
  // Id 2 is in use, so the animation gets 3 and the counter ends at 4.
  E().NextAnimationId = 2;  // taken by Walk: the next free one is used
  projectDialogs.addAnimation = [&](TAddAnimationChoice& choice) {
    choice.UseAnimation = true;
    choice.TitleIndex = 1;
    choice.EventType = 1;
    return true;
  };
  project->SBAddEventClick();
  const TTuvoEvent* a = E().AnimationById(3);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(E().NextAnimationId, 4);
  EXPECT_EQ(a->Name, "Startup_3");
  EXPECT_EQ(a->Group, 1);
  EXPECT_EQ(a->Width, 7);
  EXPECT_EQ(a->LoopCount, 5);
  ASSERT_EQ(a->Frames.size(), 3u);
  // The frames of the new animation point at the same pictures, each of which now counts two
  // owners.
  EXPECT_EQ(a->Frames[0]->Picture, E().AnimationById(2)->Frames[0]->Picture);
  EXPECT_EQ(a->Frames[0]->Picture->RefCount, 2);
  EXPECT_TRUE(a->Frames[0]->Sounds.empty());
}

// OK is answered every time, but the same size, a zero side and a width over 32767 must change
// nothing and keep the record of the deletion. A real resize replaces the pictures of all frames,
// so the record is dropped.
TEST_F(ProjectDialogCommandsTest, ResizingTheCanvasResizesEveryFrameAndClearsTheUndo) {
  const struct {
    const char* name;
    int32_t width, height;
    bool changes;
  } cases[] = {
      {"bigger", 6, 5, true},
      {"same size", 3, 3, false},
      {"zero", 0, 4, false},
      {"past the stored range", 40000, 4, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    // The progress window lives on the stack for one case. It must be unregistered before the case
    // ends, or a pointer to a destroyed window would stay behind.
    TfmProgress progress;
    SetProgressWindow(&progress);
    Select(1, 1);
    project->PUDeleteClick();
    int32_t shownWidth = 0;
    projectDialogs.resizeCanvas = [&](TResizeCanvasChoice& choice) {
      shownWidth = choice.Width;
      EXPECT_TRUE(choice.CurrentPicture);
      choice.Width = c.width;
      choice.Height = c.height;
      return true;
    };
    const ProjectContent before = WrittenProject(E());
    project->ResizeCanvas();
    // Stands before the checks because an unchanged case leaves the loop body early with continue.
    SetProgressWindow(nullptr);
    EXPECT_EQ(shownWidth, 3);
    if (!c.changes) {
      EXPECT_EQ(WrittenProject(E()), before);
      EXPECT_EQ(project->Undo().kind, 3);
      continue;
    }
    EXPECT_EQ(A(1).Width, c.width);
    EXPECT_EQ(A(1).Height, c.height);
    for (const auto& f : A(1).Frames) {
      EXPECT_EQ(f->Picture->Width, c.width);
      EXPECT_EQ(f->Picture->Height, c.height);
    }
    EXPECT_EQ(project->Undo().kind, 0);
  }
}

TEST_F(ProjectDialogCommandsTest, TheEventKindsFillTheTypeFilterAndTheEventMenu) {
  WithEventKinds();
  // Fills the filter and the menu from the kinds set just before, so the kinds have to be in place
  // first.
  project->PluginsLoaded();
  QComboBox* filter = project->AnimationTypeFilter();
  // The filter has one entry more than there are kinds, because All comes first. Entry n therefore
  // shows group n - 1, while the menu's entry n sets group n.
  ASSERT_EQ(filter->count(), 4);
  EXPECT_EQ(filter->itemText(0), QStringLiteral("All"));
  EXPECT_EQ(filter->itemText(3), QStringLiteral("Exit"));
  QMenu* events = project->AnimationEventsMenu();
  ASSERT_EQ(events->actions().size(), 3);
  Select(1, 0);
  events->actions()[2]->trigger();
  EXPECT_EQ(A(1).Group, 2);
  project->AnimationEventItemClick("No such kind");  // the settings answer their first kind
  EXPECT_EQ(A(1).Group, 0);

  // Idle gets group 1 and Walk is in group 0, so entry 2 must leave exactly one animation in the
  // browser.
  A(0).Group = 1;
  project->CBAnimationTypeClick(2);  // "Startup"
  EXPECT_EQ(E().Browser->Count(), 1);
  project->CBAnimationTypeClick(0);  // "All"
  EXPECT_EQ(E().Browser->Count(), 2);
}

TEST_F(ProjectDialogCommandsTest, ANewProjectWindowOffersTheEditorsEventKinds) {
  // The braces matter: with QString() in their place the line would declare a function. This
  // window is built outside the main window and must still bring event kinds of its own.
  TfmProject fresh(QString{});
  ASSERT_TRUE(fresh.Project().Plugins);
  const size_t kinds = fresh.Project().Plugins->EventList.size();
  ASSERT_GT(kinds, 0u);
  EXPECT_EQ(fresh.AnimationEventsMenu()->actions().size(), static_cast<qsizetype>(kinds));
  EXPECT_EQ(fresh.AnimationTypeFilter()->count(), static_cast<int>(kinds) + 1);
}

// ---- the frame menu ----

TEST_F(ProjectDialogCommandsTest, TheFrameMenuOffersWhatTheCurrentFrameAllows) {
  // The copy column stands for all four actions that need a current frame. In the third case the
  // selection follows the moved frame to the last place, which is why right is off and undo is on.
  const struct {
    const char* name;
    std::function<void()> state;
    bool copy, paste, left, right, undo;
  } cases[] = {
      {"first frame", [this] { Select(0, 0); }, true, false, false, true, false},
      {"middle frame, clipboard filled", [this] { Select(0, 1); project->CopyFrame(false); }, true, true, true, true,
       false},
      {"last frame after a move", [this] { Select(0, 1); project->PUMoveRightClick(); }, true, false, true, false,
       true},
      {"no animation", [this] { E().ExecuteCommand(ecSelectAnimation, TEditArgs(-1)); }, false, false, false, false,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    // Runs only after the rebuild, since the selection belongs to the new window.
    c.state();
    // Opening the menu is what brings the actions' enabled state up to date, so it comes before
    // they are read.
    project->PUFramePopup();
    auto on = [this](const char* name) { return project->Action(QString::fromLatin1(name))->isEnabled(); };
    for (const char* name : {"actCopy", "actCut", "actDelete", "actAddSound"}) EXPECT_EQ(on(name), c.copy) << name;
    EXPECT_EQ(on("actPaste"), c.paste);
    EXPECT_EQ(on("actMoveLeft"), c.left);
    EXPECT_EQ(on("actMoveRight"), c.right);
    EXPECT_EQ(on("actUndo"), c.undo);
  }
}

TEST_F(ProjectDialogCommandsTest, ADoubleClickOnAFrameThumbnailOpensTheFramesProperties) {
  Select(1, 2);
  int opened = 0;
  projectDialogs.editFramePicture = [&](TFramePictureChoice& choice) {
    ++opened;
    EXPECT_EQ(choice.FrameCaption, "3 of 3");
    // Answers cancelled; the test only needs to know that the dialog opened, and for which frame.
    return false;
  };
  // Stops the test if no handler is set, because the next line calls it directly in place of a
  // mouse event.
  ASSERT_TRUE(project->EventPanel()->FrameGrid().OnItemDblClick);
  project->EventPanel()->FrameGrid().OnItemDblClick();
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(project->EventPanel()->FrameThumbnails()->contextMenuPolicy(), Qt::CustomContextMenu);
}

TEST_F(ProjectDialogCommandsTest, ThePopupMenusCarryTheMainWindowsActions) {
  // Looks for the action by object name, so a changed caption does not matter.
  auto has = [](QMenu* menu, const char* name) {
    for (QAction* a : menu->actions())
      if (a->objectName() == QLatin1String(name)) return true;
    return false;
  };
  EXPECT_TRUE(has(project->FrameMenu(), "actFlipFrameHorizontal"));
  EXPECT_TRUE(has(project->FrameMenu(), "actCopy"));
  EXPECT_TRUE(has(project->AnimationMenu(), "actAddAnimation"));
  EXPECT_TRUE(has(project->AnimationMenu(), "actResizeCanvas"));
  // The main window's commands open the same dialogs.
  Select(0, 0);
  window->Action("actResizeCanvas")->trigger();
  window->Action("actAddFrames")->trigger();
  // No answers are set, so both dialogs count as cancelled, but each opening is still counted.
  EXPECT_EQ(projectDialogs.opened, 2);
  project->Action("actUndo")->trigger();
  EXPECT_EQ(project->Undo().kind, 0);
}

// ---- import ----

TEST_F(ProjectDialogCommandsTest, ImportTakesCopiesOfAnimationsAndOnlyNewSounds) {
  TKPFEditor source;
  // The first name clashes with Walk once case is ignored, while Jump is free, so only one of them
  // is renamed.
  const char* names[] = {"walk", "Jump"};
  for (int i = 0; i < 2; ++i) {
    auto a = NewTuvoEvent();
    a->Id = 50 + i;
    a->Name = names[i];
    a->Width = a->Height = 2;
    a->Group = 1;
    a->MovementType = 2;
    a->MovementData = {1, 5, 0, 0, 0};
    a->MovementSize = 5;
    auto f = NewTuvoFrame();
    f->Picture = Picture(2, 2, 0xFF0000FFu + uint32_t(i));
    f->Delay = 33;
    // The id belongs to the source project; the copy must come out with -1.
    f->ScriptId = 0;
    auto ref = NewTuvoSound();
    ref->FileName = "beep.wav";
    ref->Index = 0;
    f->Sounds.push_back(std::move(ref));
    source.ImagePool.push_back(f->Picture);
    a->Frames.push_back(std::move(f));
    source.Animations.push_back(std::move(a));
  }
  // BEEP.WAV matches the sound the project already has, whatever its case, so new.wav is the only
  // one to be added.
  for (const char* file : {"BEEP.WAV", "new.wav"}) {
    auto s = NewTuvoSound();
    s->FileName = file;
    s->Data = {7, 7};
    s->Size = 2;
    source.Sounds.push_back(std::move(s));
  }
  E().NextAnimationId = 39;
  const struct {
    const char* name;
    bool animations, sounds;
    size_t animationCount, soundCount;
  } cases[] = {
      {"both", true, true, 4, 2},
      {"animations only", true, false, 4, 1},
      {"sounds only", false, true, 2, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    // Set after the rebuild, because the new project starts with the fixture's own counter of 3.
    E().NextAnimationId = 39;
    std::vector<std::string> added;
    E().OnSoundAdded = [&](const std::string& file, int32_t) { added.push_back(file); };
    projectDialogs.resourcesImport = [&](TResourcesImportChoice& choice) {
      EXPECT_TRUE(choice.Animations && choice.Sounds);
      choice.Animations = c.animations;
      choice.Sounds = c.sounds;
      return true;
    };
    project->ImportResources(source);
    EXPECT_EQ(E().Animations.size(), c.animationCount);
    EXPECT_EQ(E().Sounds.size(), c.soundCount);
    EXPECT_TRUE(project->IsModified()) << "an import has to be saved";
    // The callback runs once for each sound really added: one when new.wav comes in, none when
    // only animations do.
    EXPECT_EQ(added.size(), c.soundCount - 1);
    if (!c.animations) continue;
    const TTuvoEvent* walk = E().AnimationById(39);
    ASSERT_NE(walk, nullptr);
    // The animation takes id 39 and moves the counter on before the name is made, so the name ends
    // in 40. Jump then gets 40 as its id.
    EXPECT_EQ(walk->Name, "IM_walk40");
    EXPECT_EQ(walk->MovementData, (std::vector<uint8_t>{1, 5, 0, 0, 0}));
    EXPECT_EQ(walk->Group, 1);
    const TTuvoFrame& f = *walk->Frames[0];
    EXPECT_EQ(f.Delay, 33);
    EXPECT_TRUE(f.Sounds.empty());
    EXPECT_EQ(f.ScriptId, -1) << "the other project's script ids name nothing here";
    // The pixels are copied, so the source project can be closed or changed afterwards.
    EXPECT_NE(f.Picture, source.Animations[0]->Frames[0]->Picture);
    EXPECT_EQ(f.Picture->GetPixel(1, 1), 0xFF0000FFu);
    EXPECT_EQ(E().AnimationById(40)->Name, "Jump");
    // The copies are saved with their pictures.
    ASSERT_TRUE(E().SaveToFile(Path("imported.kpf").toStdString()));
    TKPFEditor again;
    again.LoadFromFile(Path("imported.kpf").toStdString());
    // Loading the file again shows that the copied picture is also among those the project saves.
    EXPECT_EQ(again.AnimationById(39)->Frames[0]->Picture->GetPixel(1, 1), 0xFF0000FFu);
  }
}

TEST_F(ProjectDialogCommandsTest, TheMainWindowsImportReachesTheProjectWindow) {
  TKPFEditor other;
  other.NewAnimation(0, "Visitor");
  ASSERT_TRUE(other.SaveToFile(Path("other.kpf").toStdString()));
  dialogs.fileNames = {Path("other.kpf")};
  bool asked = false;
  // Notes the call and returns true in one expression. The choice stays as offered, with
  // animations and sounds both on, so Visitor is imported.
  projectDialogs.resourcesImport = [&](TResourcesImportChoice&) { return asked = true; };
  window->actImportKPFExecute();
  EXPECT_TRUE(asked);
  EXPECT_TRUE(ask.messages.empty());
  ASSERT_EQ(E().Animations.size(), 3u);
}

// ---- build ----

TEST_F(ProjectDialogCommandsTest, ABuildThatFailsSaysSoAndKeepsTheSettingsOnlyWhenAsked) {
  // The folder does not exist, so the program file cannot be created.
  const std::string bad = Path("no/such/folder/x.exe").toStdString();
  EXPECT_FALSE(project->Build("desc", "Title", bad, nullptr, false, false, 255, false));
  // Exactly one message is expected, and it must exist before its text is read.
  ASSERT_EQ(ask.messages.size(), 1u);
  EXPECT_TRUE(ask.messages[0].startsWith(QStringLiteral("Create"))) << ask.messages[0].toStdString();
  EXPECT_NE(E().BuildTitle, "Title");
  // The build fails again, but the title and description are kept this time: saving the settings
  // does not depend on success.
  EXPECT_FALSE(project->Build("desc", "Title", bad, nullptr, true, true, 255, false));
  EXPECT_EQ(E().BuildTitle, "Title");
  EXPECT_EQ(E().BuildDescription, "desc");
}

// ---- old projects' forms ----

TEST_F(ProjectDialogCommandsTest, AnOldFormIsRewrittenByTheDesignerOrLeftAsItWas) {
  TTuvoForm form;
  form.Name = "Box";
  form.SetRecords({1, 2, 3});
  project->ConvertForm(form, 0x123456);  // no designer: unchanged
  EXPECT_EQ(form.Records(), (std::vector<uint8_t>{1, 2, 3}));
  int32_t colour = 0;
  // The records are passed in and out: the designer replaces them, and they reach the form because
  // the answer is true. The name and the colour arrive as the caller gave them.
  projectDialogs.convertForm = [&](TKPFEditor&, std::string& name, int32_t c, std::vector<uint8_t>& records) {
    EXPECT_EQ(name, "Box");
    colour = c;
    records = {9, 9};
    return true;
  };
  project->ConvertForm(form, 0x123456);
  EXPECT_EQ(colour, 0x123456);
  EXPECT_EQ(form.Records(), (std::vector<uint8_t>{9, 9}));
}

}  // namespace
}  // namespace tuvo
