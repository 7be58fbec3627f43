// The position and movement dialogs: templates chosen by double-click, and the
// Movement Wizard's parameter rows, preview and the block it gives back.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <memory>

#include "editor/dialogs/select_movement.h"
#include "editor/dialogs/select_position.h"
#include "editor_test_support.h"
#include "model/kpf_editor.h"
#include "model/target_settings.h"
#include "util/rv_bitmap.h"

namespace tuvo {
namespace {

using Bytes = std::vector<uint8_t>;

// Builds one integer entry of a movement block: type byte 1, then the value in four bytes, low
// byte first. The cast to uint32_t comes before the shift so that a negative value is taken apart
// as a plain bit pattern: Int(-2) is 1, FE, FF, FF, FF.
Bytes Int(int32_t v) {
  Bytes b{1};
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(uint32_t(v) >> (8 * i)));
  return b;
}
// An animation entry has the layout of an integer entry, so only the leading type byte is changed
// to 2: Anim(5) is 2, 5, 0, 0, 0.
Bytes Anim(int32_t id) {
  Bytes b = Int(id);
  b[0] = 2;
  return b;
}
Bytes Cat(const Bytes& a, const Bytes& b) {
  Bytes out = a;
  out.insert(out.end(), b.begin(), b.end());
  return out;
}

TEST(SelectPositionTest, ADoubleClickedTemplateFillsBothExpressions) {
  // Qt widgets can be created only once the application object exists, so this comes before the
  // dialog. The other tests here run inside a fixture.
  test::App();
  auto plugins = std::make_shared<TKPFPlugins>("/nowhere");
  // Three names but only two expressions per side: "Short" at index 2 has none, which the last
  // double-click below relies on.
  plugins->PositionTemplate = {"Random position", "Centre of the screen", "Short"};
  plugins->PositionTemplateLeft = {"<%RANDOM_SCREEN_WIDTH%>", "(<%SCREEN_WIDTH%>-<%CURRENT_WIDTH%>) div 2"};
  plugins->PositionTemplateTop = {"<%RANDOM_SCREEN_HEIGHT%>", "(<%SCREEN_HEIGHT%>-<%CURRENT_HEIGHT%>) div 2"};
  TfmSelectPosition2 fm;
  // The dialog gets a plain pointer. The shared pointer is declared before the dialog and so is
  // destroyed after it.
  fm.Plugins = plugins.get();
  fm.edLeft->setText("10");
  fm.edTop->setText("20");
  fm.show();
  EXPECT_EQ(fm.windowTitle(), "Select Position");
  ASSERT_EQ(fm.LBPosition->count(), 3);
  EXPECT_EQ(fm.LBPosition->item(1)->text(), "Centre of the screen");
  EXPECT_EQ(fm.edLeft->text(), "10");  // presets stay until a template is chosen
  // The row index picks the entry with the same index from both expression lists and replaces the
  // presets 10 and 20.
  fm.LBPositionDblClick(1);
  EXPECT_EQ(fm.edLeft->text(), "(<%SCREEN_WIDTH%>-<%CURRENT_WIDTH%>) div 2");
  EXPECT_EQ(fm.edTop->text(), "(<%SCREEN_HEIGHT%>-<%CURRENT_HEIGHT%>) div 2");
  fm.LBPositionDblClick(2);  // a template without expressions changes nothing
  EXPECT_EQ(fm.edTop->text(), "(<%SCREEN_HEIGHT%>-<%CURRENT_HEIGHT%>) div 2");
  EXPECT_EQ(fm.edLeft->maxLength(), 255);
  EXPECT_EQ(fm.edTop->maxLength(), 255);
}

// A project with three animations; "Walk" (id 7) is 100 x 50 with two frames whose
// first opaque pixel is at (3, 2).
class SelectMovementTest : public test::EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    auto plugins = std::make_shared<TKPFPlugins>("/nowhere");
    // Each kind carries its id, its name and three comma lists that run in parallel: parameter
    // types, captions and defaults. Captions with spaces are quoted. In the tests below type 1
    // becomes a spin box and type 2 an animation list; defaults may also be placeholders such as
    // firstx.
    plugins->MovementList = {
        {0, "No movement", "", "", ""},
        {1, "Move left", "1,2", "Step,\"Off screen animation\"", "5,0"},
        {2, "Move right", "1,2", "Step,\"Off screen animation\"", "6,0"},
        {3, "Move down", "1,2", "Step,\"Off screen animation\"", "5,0"},
        {4, "Move up", "1,2", "Step,\"Off screen animation\"", "5,0"},
        {5, "Move by X and Y", "1,1,2", "\"X step\",\"Y step\",\"Off screen animation\"", "5,5,0"},
        {6, "Follow the mouse", "1,1", "\"X offset\",\"Y offset\"", "firstx,firsty"},
    };
    e.Plugins = plugins;
    // The ids are neither consecutive nor sorted, so a test that confused an animation's id with
    // its place in the list would fail.
    const struct {
      int32_t id;
      const char* name;
    } animations[] = {{3, "Idle"}, {7, "Walk"}, {5, "Jump"}};
    for (const auto& a : animations) {
      auto rec = NewTuvoEvent();
      rec->Id = a.id;
      rec->Name = a.name;
      rec->Width = 100;
      rec->Height = 50;
      e.Animations.push_back(std::move(rec));
    }
    // Walk() reaches into e.Animations, so this loop has to follow the one that fills it. "Idle"
    // and "Jump" keep no frames.
    for (int f = 0; f < 2; ++f) {
      auto picture = std::make_shared<TRVBitmap>();
      picture->Width = 100;
      picture->Height = 50;
      std::vector<uint32_t> pixels(5000, 0xFFFF00FFu);
      // Pixels are stored row by row, so the index is row times width plus column: 2 * 100 + 3 is
      // pixel (3, 2). All the others hold the key colour.
      pixels[2 * 100 + 3] = 0xFF00FF00u;
      picture->SetPixels(pixels);
      picture->Transparent = true;
      picture->TransparentColor = 0xFFFF00FFu;
      auto frame = NewTuvoFrame();
      frame->Picture = picture;
      frame->Transparent = 1;
      // The preview test expects this delay of 3 to give a timer interval of 30.
      frame->Delay = 3;
      Walk().Frames.push_back(std::move(frame));
    }
    fm = std::make_unique<TfmSelectMovement>();
    // Replaces the real screen capture, so the tests don't depend on the machine's display. The
    // picture is twice the size of the 800 x 600 backdrop, which makes LoadDesktop scale it.
    fm->captureDesktop = [] {
      QImage desk(1600, 1200, QImage::Format_RGB32);
      desk.fill(qRgb(0, 0, 200));
      return desk;
    };
  }
  TTuvoEvent& Walk() { return *e.Animations[1]; }
  // Gives null if the row holds another kind of control, while at() throws if the row doesn't
  // exist.
  QSpinBox* Spin(size_t i) { return qobject_cast<QSpinBox*>(fm->ParamControls.at(i)); }
  QComboBox* List(size_t i) { return qobject_cast<QComboBox*>(fm->ParamControls.at(i)); }

  // Declared before the dialog, so that the dialog is destroyed first and the project outlives it.
  TKPFEditor e;
  std::unique_ptr<TfmSelectMovement> fm;
};

TEST_F(SelectMovementTest, TheStoredKindAndParametersFillTheControls) {
  Walk().MovementType = 1;
  Walk().MovementData = Cat(Int(9), Anim(5));
  fm->Fill(e, Walk());
  EXPECT_EQ(fm->windowTitle(), "Movement Wizard");
  ASSERT_EQ(fm->CBMovement->count(), 7);
  EXPECT_EQ(fm->CBMovement->currentIndex(), 1);
  ASSERT_EQ(fm->ParamControls.size(), 2u);
  EXPECT_EQ(fm->ParamLabels[0]->text(), "Step");
  EXPECT_EQ(fm->ParamLabels[1]->text(), "Off screen animation");
  EXPECT_EQ(Spin(0)->value(), 9);
  // One entry more than the project has animations, because "Repeat Animation" takes index 0.
  ASSERT_EQ(List(1)->count(), 4);
  EXPECT_EQ(List(1)->itemText(0), "Repeat Animation");
  EXPECT_EQ(List(1)->itemText(1), "Idle");  // project order
  EXPECT_EQ(List(1)->currentText(), "Jump");
  // The id travels as item data: "Jump" sits at index 3 but has id 5.
  EXPECT_EQ(List(1)->currentData().toInt(), 5);
  EXPECT_TRUE(fm->ParameterBlock.empty());
  // The rows sit where the wizard always put them.
  EXPECT_EQ(fm->ParamLabels[1]->geometry().left(), 14);
  EXPECT_EQ(fm->ParamControls[1]->geometry().left(), 120);
  EXPECT_EQ(fm->ParamControls[1]->geometry().top() - fm->ParamControls[0]->geometry().top(), 25);
  EXPECT_EQ(fm->ParamControls[0]->width(), 60);
  EXPECT_EQ(fm->ParamControls[1]->width(), 150);
}

TEST_F(SelectMovementTest, AShortBlockGivesDefaultsAndPlaceholdersTakeTheirNumbers) {
  Walk().MovementType = 5;
  // Only the first of three parameters is stored. The other two come from the defaults "5,5,0": 5
  // for the second spin box and entry 0 for the list.
  Walk().MovementData = Int(-2);
  fm->Fill(e, Walk());
  ASSERT_EQ(fm->ParamControls.size(), 3u);
  EXPECT_EQ(Spin(0)->value(), -2);
  EXPECT_EQ(Spin(1)->value(), 5);
  EXPECT_EQ(List(2)->currentIndex(), 0);
  fm->CBMovement->setCurrentIndex(6);
  // Qt emits activated only when the user picks an entry, not on setCurrentIndex, so the test
  // sends the signal itself to have the rows rebuilt.
  emit fm->CBMovement->activated(6);
  ASSERT_EQ(fm->ParamControls.size(), 2u);
  // The defaults are firstx and firsty. The opaque pixel at (3, 2) gives -3 and 2: the column is
  // negated, the row is not.
  EXPECT_EQ(Spin(0)->value(), -3);
  EXPECT_EQ(Spin(1)->value(), 2);
}

TEST_F(SelectMovementTest, AStoredAnimationThatIsGoneShowsNoSelection) {
  Walk().MovementType = 2;
  Walk().MovementData = Cat(Int(1), Anim(99));
  fm->Fill(e, Walk());
  EXPECT_EQ(List(1)->currentIndex(), -1);
  fm->btnOKClick();
  // No choice means no other animation.
  EXPECT_EQ(fm->ParameterBlock, Cat(Int(1), Anim(0)));
}

TEST_F(SelectMovementTest, OkWritesTheControlsIntoTheBlock) {
  Walk().MovementType = 0;
  fm->Fill(e, Walk());
  EXPECT_TRUE(fm->ParamControls.empty());
  fm->CBMovement->setCurrentIndex(5);
  emit fm->CBMovement->activated(5);
  Spin(0)->setValue(12);
  Spin(1)->setValue(-8);
  // Index 2 is "Walk" because "Repeat Animation" and "Idle" come before it. The block below must
  // hold its id 7, not the index.
  List(2)->setCurrentIndex(2);  // "Walk"
  fm->btnOK->click();
  EXPECT_EQ(fm->result(), QDialog::Accepted);
  EXPECT_EQ(fm->CBMovement->currentIndex(), 5);
  EXPECT_EQ(fm->ParameterBlock, Cat(Cat(Int(12), Int(-8)), Anim(7)));
}

TEST_F(SelectMovementTest, ThePreviewMovesTheAnimationOverTheDesktop) {
  Walk().MovementType = 2;
  Walk().MovementData = Cat(Int(20), Anim(0));
  fm->Fill(e, Walk());
  fm->LoadDesktop();
  ASSERT_EQ(fm->Desktop.size(), QSize(800, 600));
  EXPECT_TRUE(fm->Timer->isActive());
  // Centred in 800 x 600: (800 - 100) / 2 = 350 and (600 - 50) / 2 = 275.
  EXPECT_EQ(fm->Position, (TPreviewPosition{350, 275}));
  fm->TimerTick();
  EXPECT_EQ(fm->Position, (TPreviewPosition{370, 275}));
  EXPECT_EQ(fm->FrameIndex, 1);
  EXPECT_EQ(fm->Timer->interval(), 30);
  // The frame was drawn where it stood: its one opaque pixel, the key colour left out.
  EXPECT_EQ(fm->Canvas.pixel(350 + 3, 275 + 2), 0xFF00FF00u);
  EXPECT_EQ(fm->Canvas.pixel(350, 275), qRgb(0, 0, 200));
  fm->TimerTick();
  // FrameIndex names the frame the next tick draws, so after the second of two frames it equals
  // the frame count. It wraps only when the next tick needs a frame, and that tick leaves it at 1.
  EXPECT_EQ(fm->FrameIndex, 2);
  fm->TimerTick();  // past the last frame: the first again
  EXPECT_EQ(fm->FrameIndex, 1);
  // Off the right edge: back to the start.
  Spin(0)->setValue(400);
  fm->TimerTick();
  EXPECT_EQ(fm->Position, (TPreviewPosition{350, 275}));
  EXPECT_EQ(fm->FrameIndex, 0);
  fm->StopPreview();
  EXPECT_FALSE(fm->Timer->isActive());
}

TEST_F(SelectMovementTest, ThePreviewPausesWhileTheListIsDroppedDown) {
  Walk().MovementType = 2;
  fm->Fill(e, Walk());
  fm->show();
  ASSERT_TRUE(fm->Timer->isActive());
  fm->CBMovement->showPopup();
  EXPECT_FALSE(fm->Timer->isActive());
  fm->CBMovement->hidePopup();
  EXPECT_TRUE(fm->Timer->isActive());
  fm->StopPreview();
}

TEST_F(SelectMovementTest, ALargeAnimationStartsAboveAndLeftOfTheBackdrop) {
  Walk().Width = 900;
  Walk().Height = 700;
  fm->Fill(e, Walk());
  // (800 - 900) / 2 and (600 - 700) / 2 are both -50; the start isn't held at zero.
  EXPECT_EQ(fm->Position, (TPreviewPosition{-50, -50}));
}

TEST_F(SelectMovementTest, AnAnimationWithoutFramesDoesNotPlay) {
  fm->Fill(e, *e.Animations[0]);
  EXPECT_FALSE(fm->Timer->isActive());
  // A tick called by hand must cope with an empty frame list and must not start the timer.
  fm->TimerTick();
  EXPECT_FALSE(fm->Timer->isActive());
}

TEST_F(SelectMovementTest, WithoutADesktopTheShippedPictureIsTheBackdrop) {
  // A null image stands for a capture that failed.
  fm->captureDesktop = [] { return QImage(); };
  const TKPFPlugins plugins(Path("editor").toStdString());
  fm->Plugins = &plugins;
  fm->LoadDesktop();
  // The folder doesn't exist yet, so the fallback fails as well: no backdrop, and one report
  // naming the file.
  EXPECT_TRUE(fm->Desktop.isNull());
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("desktop.jpg"), std::string::npos);
  QImage picture(800, 600, QImage::Format_RGB32);
  picture.fill(qRgb(10, 90, 10));
  QDir().mkpath(Path("editor"));
  ASSERT_TRUE(picture.save(Path("editor/desktop.jpg"), "JPG"));
  fm->LoadDesktop();
  ASSERT_EQ(fm->Desktop.size(), QSize(800, 600));
  EXPECT_EQ(reports.size(), 1u);
}

TEST_F(SelectMovementTest, TheEditorShipsAnEightHundredBySixHundredBackdrop) {
  fm->captureDesktop = [] { return QImage(); };
  const TKPFPlugins plugins(TUVO_STUB_LIBRARY_DIR);
  fm->Plugins = &plugins;
  QImage shipped;
  // Loaded directly first, so a missing or unreadable picture is told apart from a failure in
  // LoadDesktop.
  ASSERT_TRUE(shipped.load(QString::fromStdString(std::string(TUVO_STUB_LIBRARY_DIR) + "/desktop.jpg"), "JPG"));
  EXPECT_EQ(shipped.size(), QSize(800, 600));
  fm->LoadDesktop();
  EXPECT_EQ(fm->Desktop.size(), QSize(800, 600));
  EXPECT_TRUE(reports.empty());
}

TEST_F(SelectMovementTest, ExecuteRunsModallyAndCancelKeepsTheBlockEmpty) {
  Walk().MovementType = 1;
  Walk().MovementData = Cat(Int(9), Anim(0));
  // Runs in place of the modal loop. The controls are already filled at this point, which shows
  // that Execute fills the dialog before running it.
  dialogs.modal = [](QDialog& d) {
    auto& m = dynamic_cast<TfmSelectMovement&>(d);
    EXPECT_EQ(qobject_cast<QSpinBox*>(m.ParamControls.at(0))->value(), 9);
    return int(QDialog::Rejected);
  };
  EXPECT_EQ(fm->Execute(e, Walk()), QDialog::Rejected);
  EXPECT_TRUE(fm->ParameterBlock.empty());
  EXPECT_FALSE(fm->Timer->isActive());
  EXPECT_EQ(Walk().MovementData, Cat(Int(9), Anim(0)));  // the dialog never writes the animation
}

}  // namespace
}  // namespace tuvo
