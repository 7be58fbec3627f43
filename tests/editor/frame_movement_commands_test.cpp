// The editor's commands that open the frame, animation, import, hotspot, position and
// movement dialogs: each dialog is filled as a user would and OK'd, and the project
// changes as the command says; the same dialog cancelled changes nothing.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <functional>
#include <memory>

#include "editor/dialogs/add_event.h"
#include "editor/dialogs/add_frame.h"
#include "editor/dialogs/add_url.h"
#include "editor/dialogs/global_setting.h"
#include "editor/dialogs/resources_import.h"
#include "editor/dialogs/select_hotspot.h"
#include "editor/dialogs/select_movement.h"
#include "editor/dialogs/select_position.h"
#include "editor/event_panel/event_panel.h"
#include "editor/widgets/item_radio_group.h"
#include "editor/main_window.h"
#include "editor/project_window.h"
#include "editor_test_support.h"
#include "model/cursors.h"
#include "model/kpf_editor.h"
#include "model/target_settings.h"
#include "util/rv_bitmap.h"

namespace tuvo {
namespace {

// Builds a 4x3 picture of one colour. The 12 pixels must equal Width times Height, and because
// they are all alike, reading pixel (0, 0) is enough to tell one picture from another.
TRVBitmapPtr Picture(uint32_t colour) {
  auto p = std::make_shared<TRVBitmap>();
  p->Width = 4;
  p->Height = 3;
  p->SetPixels(std::vector<uint32_t>(12, colour));
  p->RefCount = 1;
  return p;
}

// A main window with one project: "Idle" (id 1) and "Walk" (id 2, current), two
// frames each, and target settings of its own.
class FrameMovementCommandsTest : public test::EditorFixture {
 public:
  void SetUp() override {
    EditorFixture::SetUp();
    window = std::make_unique<TfmTuvo>(QStringList());
    project = new TfmProject(Path("p.kpf"));
    window->AddProjectWindow(project);
    TKPFEditor& e = E();
    // Passes the project's commands on to the main window. The lambda looks up window when it is
    // called, so it follows whichever window the fixture currently holds.
    e.OnCommand = [this](const void* sender, uint8_t code, const CommandParam& a, const CommandParam& b) {
      window->EditorNotify(sender, code, a, b);
    };
    // The lists are filled in by hand, so the rows and values the cases expect are fixed here and
    // not by plugin files on disk.
    auto plugins = std::make_shared<TKPFPlugins>("/nowhere");
    plugins->MovementList = {
        {0, "No movement", "", "", ""},
        {1, "Move left", "1,2", "Step,\"Off screen animation\"", "5,0"},
        {2, "Move right", "1,2", "Step,\"Off screen animation\"", "5,0"},
    };
    // The three position lists run in parallel: row 1 is "Top left corner" with left "0" and top
    // "1". Keep them the same length and order.
    plugins->PositionTemplate = {"Random position", "Top left corner"};
    plugins->PositionTemplateLeft = {"<%RANDOM_SCREEN_WIDTH%>", "0"};
    plugins->PositionTemplateTop = {"<%RANDOM_SCREEN_HEIGHT%>", "1"};
    e.Plugins = plugins;
    const char* names[] = {"Idle", "Walk"};
    for (int i = 0; i < 2; ++i) {
      auto a = NewTuvoEvent();
      a->Id = i + 1;
      a->Name = names[i];
      a->Width = 4;
      a->Height = 3;
      for (int f = 0; f < 2; ++f) {
        auto frame = NewTuvoFrame();
        // Gives each frame its own colour: 0x20 * i + f + 1 yields 1 and 2 for "Idle", 0x21 and
        // 0x22 for "Walk". The Add Frames case relies on this to recognise Walk's old second
        // frame.
        frame->Picture = Picture(0xFF000000u | uint32_t(0x20 * i + f + 1));
        // Differs from the delays typed in the cases (30 and 25), so an unchanged delay can't pass
        // for a new one.
        frame->Delay = 11;
        e.ImagePool.push_back(frame->Picture);
        a->Frames.push_back(std::move(frame));
      }
      e.Animations.push_back(std::move(a));
    }
    // Ids 1 and 2 are taken above; the Add Animation cases then look up the new animation as id 3.
    e.NextAnimationId = 3;
    QImage cursor(32, 32, QImage::Format_RGB32);
    cursor.fill(qRgb(9, 9, 9));
    TRVCursorItem& item = e.Cursors->Add();
    item.SetBitmap(cursor);
    // The hotspot case first expects this 1 in the dialog, then moves the spot to (31, 0), so both
    // coordinates change.
    item.SetHotSpot(1, 2);
    item.SetTransparentColor(clColorNone);
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(qRgb(200, 10, 10));
    QDir().mkpath(Path("in"));
    ASSERT_TRUE(picture.save(Path("in/red.png")));
    source = std::make_unique<TKPFEditor>();
    auto jump = NewTuvoEvent();
    jump->Id = 1;
    jump->Name = "Jump";
    jump->Width = 4;
    jump->Height = 3;
    auto frame = NewTuvoFrame();
    frame->Picture = Picture(0xFF0000FFu);
    source->ImagePool.push_back(frame->Picture);
    jump->Frames.push_back(std::move(frame));
    source->Animations.push_back(std::move(jump));
    // Gives the import something to leave out: without a sound in the source, unticking the sounds
    // would prove nothing.
    auto sound = NewTuvoSound();
    sound->FileName = "boing.wav";
    sound->Data = {1, 2};
    sound->Size = 2;
    source->Sounds.push_back(std::move(sound));
    project->ShowProject();
    e.ExecuteCommand(ecSelectAnimation, TEditArgs(e.AnimationIndexById(2)));
    // Selecting the animation is itself a command, so the modified flag and the undo record are
    // cleared last. Whatever the tests find in them afterwards comes from the command under test.
    e.Modified = false;
    project->Undo() = UndoRecord();
  }
  // The window goes before the base fixture is torn down. The project is a raw pointer that is not
  // deleted here; SetUp assigns a new one.
  void TearDown() override {
    window.reset();
    EditorFixture::TearDown();
  }
  TKPFEditor& E() { return project->Project(); }
  // Dereferences without a null check, so animation 2 must still exist when this is called.
  TTuvoEvent& Walk() { return *E().AnimationById(2); }
  QString File(const QString& name) const { return Path(name); }
  TfmPNEvent& Panel() { return *project->EventPanel(); }
  // Returns the first animation with exactly this name, or null. It lets the import case find
  // "Jump" without assuming the id it received.
  const TTuvoEvent* Named(const std::string& name) {
    for (const auto& a : E().Animations)
      if (a->Name == name) return a.get();
    return nullptr;
  }

  // What the commands may change: animations, sizes, frames, start positions,
  // movements, cursors and sounds.
  std::string State() {
    // Sounds are only counted, so a change inside an existing sound would not show up in the text.
    std::string out = std::to_string(E().Sounds.size()) + " sounds\n";
    for (int i = 0; i < E().Cursors->Count(); ++i) {
      const TRVCursorItem& c = E().Cursors->Item(i);
      out += "cursor " + std::to_string(c.HotSpotX) + "," + std::to_string(c.HotSpotY) + " k" +
             std::to_string(c.TransparentColor()) + "\n";
    }
    for (const auto& a : E().Animations) {
      out += a->Name + " " + std::to_string(a->Width) + "x" + std::to_string(a->Height) + " (" + a->StartX + ", " +
             a->StartY + ") m" + std::to_string(a->MovementType) + " [";
      for (uint8_t b : a->MovementData) out += std::to_string(b) + " ";
      out += "]";
      for (const auto& f : a->Frames) {
        out += " k" + std::to_string(f->Kind) + f->URL + " d" + std::to_string(f->Delay) + " t" +
               std::to_string(f->Transparent);
        // URL frames may have no picture, hence the check. One pixel is enough because the test
        // pictures are a single colour.
        if (f->Picture) out += " p" + std::to_string(f->Picture->GetPixel(0, 0));
      }
      out += "\n";
    }
    return out;
  }

  std::unique_ptr<TfmTuvo> window;
  TfmProject* project = nullptr;
  std::unique_ptr<TKPFEditor> source;  // another project to import from
};

// One command under test. run triggers it, fill is called from the modal hook while run is still
// in progress, and check follows once run has returned. Both the OK and the cancel test use fill,
// so its expectations may only concern the state before the command takes effect.
struct CommandCase {
  const char* name;
  // Fills the dialog the command opened, as the user would.
  std::function<void(FrameMovementCommandsTest&, QDialog&)> fill;
  std::function<void(FrameMovementCommandsTest&)> run;
  std::function<void(FrameMovementCommandsTest&)> check;
  bool onCurrentAnimation = true;  // the command acts on the current animation
};

// The lambdas capture nothing and receive the fixture as an argument, so one table serves all the
// tests. In the OK and cancel tests each case starts from a freshly built project and can't depend
// on an earlier one.
const CommandCase kCases[] = {
    {"Global Setting from the main window: a new delay for every frame",
     [](FrameMovementCommandsTest& t, QDialog& d) {
       // Casting to a reference throws if the command opened a different kind of dialog, so a
       // wrong dialog fails the test at once.
       auto& g = dynamic_cast<TfmGlobalSetting&>(d);
       g.CBSetDelay->setChecked(true);
       g.edNewDelay->setValue(30);
     },
     [](FrameMovementCommandsTest& t) { t.window->actGlobalSetting->trigger(); },
     [](FrameMovementCommandsTest& t) {
       for (const auto& f : t.Walk().Frames) EXPECT_EQ(f->Delay, 30);
       // "Idle" keeps its delay of 11: the new delay reaches all frames of the current animation,
       // not those of the others.
       EXPECT_EQ(t.E().AnimationById(1)->Frames[0]->Delay, 11);
       EXPECT_EQ(t.project->Undo().kind, 28);
     }},
    {"Select Position: a template chosen by double-click",
     [](FrameMovementCommandsTest& t, QDialog& d) {
       auto& p = dynamic_cast<TfmSelectPosition2&>(d);
       EXPECT_EQ(p.edLeft->text(), "<%RANDOM_SCREEN_WIDTH%>");  // the animation's own expressions
       ASSERT_EQ(p.LBPosition->count(), 2);
       // Row 1 puts "0" and "1" into the fields. The next line appends to the top field, giving
       // "1+5", which is stored as an expression and not worked out to 6.
       p.LBPositionDblClick(1);
       p.edTop->setText(p.edTop->text() + "+5");
     },
     [](FrameMovementCommandsTest& t) { t.Panel().pneCELeft->Button()->click(); },
     [](FrameMovementCommandsTest& t) {
       EXPECT_EQ(t.Walk().StartX, "0");
       EXPECT_EQ(t.Walk().StartY, "1+5");
       // The event panel must show the new value as well, not just the project.
       EXPECT_EQ(t.Panel().pneCETop->Text(), "1+5");
     }},
    {"Movement Wizard: another kind and its step",
     [](FrameMovementCommandsTest& t, QDialog& d) {
       auto& m = dynamic_cast<TfmSelectMovement&>(d);
       EXPECT_EQ(m.CBMovement->currentIndex(), 0);
       m.CBMovement->setCurrentIndex(2);
       // Qt emits activated only for a user's choice, not for setCurrentIndex, so the signal is
       // sent by hand before the parameter controls are used.
       emit m.CBMovement->activated(2);
       qobject_cast<QSpinBox*>(m.ParamControls.at(0))->setValue(12);
       qobject_cast<QComboBox*>(m.ParamControls.at(1))->setCurrentIndex(1);  // "Idle"
     },
     [](FrameMovementCommandsTest& t) { t.Panel().pneCEMovement->Button()->click(); },
     [](FrameMovementCommandsTest& t) {
       EXPECT_EQ(t.Walk().MovementType, 2);
       // The bytes form two groups of five: 1 followed by 12 as four bytes, lowest first, then 2
       // followed by 1 in the same layout. The leading 1 and 2 match the "1,2" of the movement's
       // list entry.
       EXPECT_EQ(t.Walk().MovementData, (std::vector<uint8_t>{1, 12, 0, 0, 0, 2, 1, 0, 0, 0}));
     }},
    {"Add Frames: a picture file before the second frame, its delay as typed",
     [](FrameMovementCommandsTest& t, QDialog& d) {
       auto& f = dynamic_cast<TfmAddFrame&>(d);
       EXPECT_EQ(f.edAfter->value(), 1);  // after the current frame
       f.AddFiles({t.File("in/red.png").toStdString()});
       f.edDelay->setText("25");
       f.RGPosition->SetItemIndex(1);
     },
     [](FrameMovementCommandsTest& t) { t.window->actAddFrames->trigger(); },
     [](FrameMovementCommandsTest& t) {
       ASSERT_EQ(t.Walk().Frames.size(), 3u);
       EXPECT_EQ(t.Walk().Frames[1]->Delay, 25);
       // The file was filled with qRgb(200, 10, 10), which is C8, 0A, 0A in hex. The new frame
       // sits at index 1 and pushes the old second frame, colour 0x22, to index 2.
       EXPECT_EQ(t.Walk().Frames[1]->Picture->GetPixel(0, 0), 0xFFC80A0Au);
       EXPECT_EQ(t.Walk().Frames[2]->Picture->GetPixel(0, 0), 0xFF000022u);
     }},
    {"Add URL: a URL frame at the end",
     [](FrameMovementCommandsTest& t, QDialog& d) { dynamic_cast<TfmAddURL&>(d).edURL->setText("http://example.org/deskling"); },
     [](FrameMovementCommandsTest& t) { t.window->actAddURL->trigger(); },
     [](FrameMovementCommandsTest& t) {
       ASSERT_EQ(t.Walk().Frames.size(), 3u);
       EXPECT_EQ(t.Walk().Frames[2]->Kind, fkURL);
       EXPECT_EQ(t.Walk().Frames[2]->URL, "http://example.org/deskling");
     }},
    {"Add Animation from a picture file, of the second event kind",
     [](FrameMovementCommandsTest& t, QDialog& d) {
       auto& a = dynamic_cast<TfmAddEvent&>(d);
       a.edFilename->setText(t.File("in/red.png"));
       // Entering a file name must be enough to enable OK.
       EXPECT_TRUE(a.btnOK->isEnabled());
       a.RGEventType->SetItemIndex(1);
     },
     [](FrameMovementCommandsTest& t) { t.window->actAddAnimation->trigger(); },
     [](FrameMovementCommandsTest& t) {
       ASSERT_EQ(t.E().Animations.size(), 3u);
       const TTuvoEvent* added = t.E().AnimationById(3);
       ASSERT_NE(added, nullptr);
       EXPECT_EQ(added->Group, 1);
       ASSERT_EQ(added->Frames.size(), 1u);
       EXPECT_EQ(added->Width, 4);
     },
     false},
    {"Add Animation sharing the frames of one of the project's",
     [](FrameMovementCommandsTest& t, QDialog& d) {
       auto& a = dynamic_cast<TfmAddEvent&>(d);
       // click() also emits clicked, as a user's press does; setChecked would emit just toggled.
       a.CBUseImage->click();
       a.CBTitle->setCurrentIndex(0);  // "Idle"
     },
     [](FrameMovementCommandsTest& t) { t.window->actAddAnimation->trigger(); },
     [](FrameMovementCommandsTest& t) {
       ASSERT_EQ(t.E().Animations.size(), 3u);
       const TTuvoEvent* added = t.E().AnimationById(3);
       ASSERT_NE(added, nullptr);
       ASSERT_EQ(added->Frames.size(), 2u);
       // Compares pointers, not pixels: the new animation must share the same picture object, not
       // hold an equal copy.
       EXPECT_EQ(added->Frames[0]->Picture, t.E().AnimationById(1)->Frames[0]->Picture);
     },
     false},
    {"Resources Import: the animations without the sounds",
     [](FrameMovementCommandsTest& t, QDialog& d) { dynamic_cast<TfmResourcesImport&>(d).CBSounds->setChecked(false); },
     [](FrameMovementCommandsTest& t) { t.project->ImportResources(*t.source); },
     [](FrameMovementCommandsTest& t) {
       EXPECT_NE(t.Named("Jump"), nullptr);
       EXPECT_TRUE(t.E().Sounds.empty());
     },
     false},
    {"Select Hotspot: the pressed pixel becomes the hot spot",
     [](FrameMovementCommandsTest& t, QDialog& d) {
       auto& h = dynamic_cast<TfmSelectHotspot&>(d);
       EXPECT_EQ(h.edSpotx->value(), 1);
       h.popupMenu = nullptr;
       // The dialog shows each cursor pixel four screen pixels wide: x = 31 * 4 + 1 = 125 falls in
       // column 31, the last of 32, and y = 2 falls in row 0.
       h.ImgCursorMouseDown(QPoint(31 * 4 + 1, 2));
       h.SelectAsHotspot->trigger();
     },
     [](FrameMovementCommandsTest& t) {
       {
         // Picks the cursor without the box's signals, so the selection itself can't alter the
         // project and spoil the cancel test. The block ends before the click, which needs normal
         // signals.
         const QSignalBlocker quiet(t.Panel().pneCBCursorImage);
         t.Panel().pneCBCursorImage->setCurrentIndex(2);  // the first cursor
       }
       t.Panel().pneSBSelectHotspot->click();
     },
     [](FrameMovementCommandsTest& t) {
       EXPECT_EQ(t.E().Cursors->Item(0).HotSpotX, 31);
       EXPECT_EQ(t.E().Cursors->Item(0).HotSpotY, 0);
     },
     false},  // the event panel edits the cursors of the animation it shows
};

TEST_F(FrameMovementCommandsTest, EachDialogOkdChangesTheProject) {
  for (const CommandCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // The test framework has already run SetUp once, so each round discards that project and
    // builds a new one. The framework's own TearDown cleans up after the last round.
    TearDown();
    SetUp();
    const std::string before = State();
    int opened = 0;
    // Stands in for the user while a modal dialog is open: the dialog is shown, filled and hidden,
    // and the returned code tells the command how it was closed.
    dialogs.modal = [&](QDialog& d) {
      ++opened;
      d.show();
      c.fill(*this, d);
      d.hide();
      return int(QDialog::Accepted);
    };
    c.run(*this);
    // Catches a command that opens no dialog, in which case fill would never have run.
    EXPECT_EQ(opened, 1);
    c.check(*this);
    // Each case must leave a trace in State(). A new case that changes something State() doesn't
    // print needs that added there, or the cancel test would miss it too.
    EXPECT_NE(State(), before);
    EXPECT_TRUE(E().Modified);
  }
}

TEST_F(FrameMovementCommandsTest, EachDialogCancelledChangesNothing) {
  for (const CommandCase& c : kCases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    // A marker value: if a cancelled command wrote or cleared the undo record, the 7 would be
    // gone.
    project->Undo().kind = 7;
    const std::string before = State();
    int opened = 0;
    dialogs.modal = [&](QDialog& d) {
      ++opened;
      d.show();
      c.fill(*this, d);
      d.hide();
      // The fields have been filled exactly as in the OK test, so this shows that edits stay in
      // the dialog until it is accepted.
      return int(QDialog::Rejected);
    };
    c.run(*this);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(State(), before);
    EXPECT_FALSE(E().Modified);
    EXPECT_EQ(project->Undo().kind, 7);
  }
}

TEST_F(FrameMovementCommandsTest, WithoutACurrentAnimationNoDialogOpens) {
  E().CurrentIndex = -1;
  int opened = 0;
  dialogs.modal = [&](QDialog&) {
    // Answers with Accepted but fills nothing in; the count alone shows whether a dialog appeared.
    ++opened;
    return int(QDialog::Accepted);
  };
  // Cases flagged false are skipped, as they don't depend on a current animation. The project
  // isn't rebuilt between cases, since none of these commands should get as far as changing it.
  for (const CommandCase& c : kCases)
    if (c.onCurrentAnimation) c.run(*this);
  EXPECT_EQ(opened, 0);
}

}  // namespace
}  // namespace tuvo
