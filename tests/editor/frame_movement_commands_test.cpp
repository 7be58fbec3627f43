// The editor's commands that open the frame, position and movement dialogs: each
// dialog is filled as a user would and OK'd, and the project changes as the command
// says; the same dialog cancelled changes nothing.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <functional>
#include <memory>

#include "editor/dialogs/global_setting.h"
#include "editor/dialogs/select_movement.h"
#include "editor/dialogs/select_position.h"
#include "editor/main_window.h"
#include "editor/project_window.h"
#include "editor_test_support.h"
#include "model/kpf_editor.h"
#include "model/target_settings.h"
#include "util/rv_bitmap.h"

namespace tuvo {
namespace {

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
    e.OnCommand = [this](const void* sender, uint8_t code, const CommandParam& a, const CommandParam& b) {
      window->EditorNotify(sender, code, a, b);
    };
    auto plugins = std::make_shared<TKPFPlugins>("/nowhere");
    plugins->MovementList = {
        {0, "No movement", "", "", ""},
        {1, "Move left", "1,2", "Step,\"Off screen animation\"", "5,0"},
        {2, "Move right", "1,2", "Step,\"Off screen animation\"", "5,0"},
    };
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
        frame->Picture = Picture(0xFF000000u | uint32_t(0x20 * i + f + 1));
        frame->Delay = 11;
        e.ImagePool.push_back(frame->Picture);
        a->Frames.push_back(std::move(frame));
      }
      e.Animations.push_back(std::move(a));
    }
    e.NextAnimationId = 3;
    project->ShowProject();
    e.ExecuteCommand(ecSelectAnimation, TEditArgs(e.AnimationIndexById(2)));
    e.Modified = false;
    project->Undo() = UndoRecord();
  }
  void TearDown() override {
    window.reset();
    EditorFixture::TearDown();
  }
  TKPFEditor& E() { return project->Project(); }
  TTuvoEvent& Walk() { return *E().AnimationById(2); }

  // What the commands may change: sizes, frames, start positions and movements.
  std::string State() {
    std::string out;
    for (const auto& a : E().Animations) {
      out += a->Name + " " + std::to_string(a->Width) + "x" + std::to_string(a->Height) + " (" + a->StartX + ", " +
             a->StartY + ") m" + std::to_string(a->MovementType) + " [";
      for (uint8_t b : a->MovementData) out += std::to_string(b) + " ";
      out += "]";
      for (const auto& f : a->Frames) {
        out += " d" + std::to_string(f->Delay) + " t" + std::to_string(f->Transparent);
        if (f->Picture) out += " p" + std::to_string(f->Picture->GetPixel(0, 0));
      }
      out += "\n";
    }
    return out;
  }

  std::unique_ptr<TfmTuvo> window;
  TfmProject* project = nullptr;
};

struct CommandCase {
  const char* name;
  // Fills the dialog the command opened, as the user would.
  std::function<void(QDialog&)> fill;
  std::function<void(FrameMovementCommandsTest&)> run;
  std::function<void(FrameMovementCommandsTest&)> check;
};

const CommandCase kCases[] = {
    {"Global Setting from the main window: a new delay for every frame",
     [](QDialog& d) {
       auto& g = dynamic_cast<TfmGlobalSetting&>(d);
       g.CBSetDelay->setChecked(true);
       g.edNewDelay->setValue(30);
     },
     [](FrameMovementCommandsTest& t) { t.window->actGlobalSetting->trigger(); },
     [](FrameMovementCommandsTest& t) {
       for (const auto& f : t.Walk().Frames) EXPECT_EQ(f->Delay, 30);
       EXPECT_EQ(t.E().AnimationById(1)->Frames[0]->Delay, 11);
       EXPECT_EQ(t.project->Undo().kind, 28);
     }},
    {"Select Position: a template chosen by double-click",
     [](QDialog& d) {
       auto& p = dynamic_cast<TfmSelectPosition2&>(d);
       EXPECT_EQ(p.edLeft->text(), "<%RANDOM_SCREEN_WIDTH%>");  // the animation's own expressions
       ASSERT_EQ(p.LBPosition->count(), 2);
       p.LBPositionDblClick(1);
       p.edTop->setText(p.edTop->text() + "+5");
     },
     [](FrameMovementCommandsTest& t) { EditStartPosition(*t.project, t.window.get()); },
     [](FrameMovementCommandsTest& t) {
       EXPECT_EQ(t.Walk().StartX, "0");
       EXPECT_EQ(t.Walk().StartY, "1+5");
     }},
    {"Movement Wizard: another kind and its step",
     [](QDialog& d) {
       auto& m = dynamic_cast<TfmSelectMovement&>(d);
       EXPECT_EQ(m.CBMovement->currentIndex(), 0);
       m.CBMovement->setCurrentIndex(2);
       emit m.CBMovement->activated(2);
       qobject_cast<QSpinBox*>(m.ParamControls.at(0))->setValue(12);
       qobject_cast<QComboBox*>(m.ParamControls.at(1))->setCurrentIndex(1);  // "Idle"
     },
     [](FrameMovementCommandsTest& t) { EditMovement(*t.project, t.window.get()); },
     [](FrameMovementCommandsTest& t) {
       EXPECT_EQ(t.Walk().MovementType, 2);
       EXPECT_EQ(t.Walk().MovementData, (std::vector<uint8_t>{1, 12, 0, 0, 0, 2, 1, 0, 0, 0}));
     }},
};

TEST_F(FrameMovementCommandsTest, EachDialogOkdChangesTheProject) {
  for (const CommandCase& c : kCases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    const std::string before = State();
    int opened = 0;
    dialogs.modal = [&](QDialog& d) {
      ++opened;
      d.show();
      c.fill(d);
      d.hide();
      return int(QDialog::Accepted);
    };
    c.run(*this);
    EXPECT_EQ(opened, 1);
    c.check(*this);
    EXPECT_NE(State(), before);
    EXPECT_TRUE(E().Modified);
  }
}

TEST_F(FrameMovementCommandsTest, EachDialogCancelledChangesNothing) {
  for (const CommandCase& c : kCases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    project->Undo().kind = 7;
    const std::string before = State();
    int opened = 0;
    dialogs.modal = [&](QDialog& d) {
      ++opened;
      d.show();
      c.fill(d);
      d.hide();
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
    ++opened;
    return int(QDialog::Accepted);
  };
  for (const CommandCase& c : kCases) c.run(*this);
  EXPECT_EQ(opened, 0);
}

}  // namespace
}  // namespace tuvo
