// The pixel editor and the canvas dialogs opened from the editor's commands: the
// results reach the project through the edit commands.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include "editor/dialogs/build_executable.h"
#include "editor/project_window_fixture.h"
#include "editor/fake_project_dialogs.h"
#include "editor/main_window.h"
#include "editor/pixel_editor/colour_replace_dialog.h"
#include "editor/pixel_editor/colour_swatch.h"
#include "editor/pixel_editor/crop_area_dialog.h"
#include "editor/pixel_editor/frame_properties.h"
#include "editor/pixel_editor/resize_canvas_dialog.h"
#include "editor/project_window.h"
#include "model/kpf_editor.h"
#include "util/stream.h"
#include "util/stream_io.h"

namespace tuvo {
namespace {

// Pixels are written 0xAARRGGBB, so this is opaque red, the same colour that RGBColor(255, 0, 0)
// names in the tests.
constexpr uint32_t kRed = 0xFFFF0000u;

// A 4 x 4 picture: red except its top-left pixel, with a base for telling frames apart.
TRVBitmapPtr Picture(uint32_t base) {
  auto p = std::make_shared<TRVBitmap>();
  p->Width = p->Height = 4;
  std::vector<uint32_t> pixels(16, kRed);
  pixels[0] = 0xFF000000u | base;
  // Index i * 4 + i walks down the diagonal, so pixel (i, i) holds base + i and the other twelve
  // stay red. After a resize or a crop, the value of a pixel tells which place it came from.
  for (int i = 1; i < 4; ++i) pixels[size_t(i) * 4 + i] = 0xFF000000u | (base + uint32_t(i));
  p->SetPixels(std::move(pixels));
  p->RefCount = 1;
  return p;
}

// Writes the whole project to memory. Comparing two such results shows that nothing stored has
// changed, not just the fields a test thinks of.
std::vector<uint8_t> ProjectBytes(TKPFEditor& e) {
  TMemoryStream s;
  EXPECT_TRUE(e.WriteProject(s, false, true, 255, false, false));
  return s.TakeBytes();
}

// A main window with a project of one animation of three 4 x 4 frames; the frame in the
// middle is current.
class FrameEditingTest : public test::ProjectWindowFixture {
 protected:
  void SetUp() override {
    ProjectWindowFixture::SetUp();
    OpenProjectWindow();
    TKPFEditor& e = project->Project();
    auto a = NewTuvoEvent();
    a->Id = 1;
    a->Name = "Idle";
    a->Width = a->Height = 4;
    for (int f = 0; f < 3; ++f) {
      auto frame = NewTuvoFrame();
      // The bases are 1, 17 and 33, far enough apart that the four diagonal values of one frame
      // never meet those of another.
      frame->Picture = Picture(uint32_t(f * 16 + 1));
      frame->Delay = static_cast<int16_t>(10 + f);
      // The pool and the frame share one picture object, not two copies.
      e.ImagePool.push_back(frame->Picture);
      a->Frames.push_back(std::move(frame));
    }
    e.Animations.push_back(std::move(a));
    e.NextAnimationId = 2;
    project->ShowProject();
    // The animation is selected before the frame, since a frame index means something only within
    // the current animation.
    e.ExecuteCommand(ecSelectAnimation, TEditArgs(0));
    e.SelectFrame(1);
    // The change mark and the undo record are cleared last, so whatever a test finds in them comes
    // from its own actions.
    e.Modified = false;
    project->Undo() = UndoRecord();
  }
  TTuvoFrame& FrameAt(int i) { return *E().Animations[0]->Frames[size_t(i)]; }

};

TEST_F(FrameEditingTest, APixelDrawnInTheEditorReachesTheFrameAndCanBeUndone) {
  const std::vector<uint8_t> before = ProjectBytes(E());
  int shown = 0;
  // Stands in for the modal loop: it works the dialog and hands back the result that the clicked
  // button has set. The counter proves that the dialog was opened at all, as the checks inside
  // would otherwise be skipped silently.
  dialogs.modal = [&](QDialog& d) {
    auto& fm = dynamic_cast<TfmFrameProperties&>(d);
    ++shown;
    EXPECT_EQ(fm.lbFrame->text(), QStringLiteral("2 of 3"));
    EXPECT_EQ(fm.edDelay->text(), QStringLiteral("11"));
    EXPECT_EQ(fm.Bitmap.GetPixel(0, 0), 0xFF000011u);
    fm.SelectTool(TfmFrameProperties::ToolPencil);
    fm.SelectedColor->SetColour(RGBColor(0, 0, 255));
    fm.MouseDownAt(QPoint(2, 0), Qt::LeftButton);
    fm.MouseUp();
    // Above the range of the 16-bit delay; cutting it to its low 16 bits would give 70000 - 65536
    // = 4464.
    fm.edDelay->setText(QStringLiteral("70000"));
    fm.btnApply->click();
    return d.result();
  };
  window->actProperties->trigger();
  ASSERT_EQ(shown, 1) << "the main window's Frame Properties opens the editor";
  EXPECT_EQ(FrameAt(1).Picture->GetPixel(2, 0), 0xFF0000FFu);
  EXPECT_EQ(FrameAt(1).Picture->GetPixel(0, 0), 0xFF000011u);
  EXPECT_EQ(FrameAt(1).Delay, 32767);  // held at the top, not the low 16 bits
  // The neighbouring frame still has its red pixel, so the edit reached only the current frame.
  EXPECT_EQ(FrameAt(0).Picture->GetPixel(2, 0), kRed);
  EXPECT_TRUE(E().Modified);
  EXPECT_EQ(project->Undo().kind, 6);
  project->PUUndoClick();
  // Picture and delay were applied together, and a single undo brings both back.
  EXPECT_EQ(ProjectBytes(E()), before);
}

TEST_F(FrameEditingTest, CancelLeavesTheProjectAsItWas) {
  const std::vector<uint8_t> before = ProjectBytes(E());
  dialogs.modal = [&](QDialog& d) {
    auto& fm = dynamic_cast<TfmFrameProperties&>(d);
    // Both changes would show if they were applied: the fill would make red the key colour, and
    // the delay would go from 11 to 99.
    fm.SelectTool(TfmFrameProperties::ToolFillTransparent);
    fm.MouseDownAt(QPoint(1, 0), Qt::LeftButton);
    fm.edDelay->setText(QStringLiteral("99"));
    fm.btnCancel->click();
    return d.result();
  };
  project->PUPropertiesClick();
  EXPECT_EQ(ProjectBytes(E()), before);
  EXPECT_FALSE(E().Modified);
  // The empty record stored by SetUp is still there; an applied edit leaves kind 6.
  EXPECT_EQ(project->Undo().kind, 0);
}

TEST_F(FrameEditingTest, TheFirstTransparentFillKeysTheFrame) {
  dialogs.modal = [&](QDialog& d) {
    auto& fm = dynamic_cast<TfmFrameProperties&>(d);
    fm.SelectTool(TfmFrameProperties::ToolFillTransparent);
    fm.MouseDownAt(QPoint(1, 0), Qt::LeftButton);
    fm.btnApply->click();
    return d.result();
  };
  project->PUPropertiesClick();
  EXPECT_EQ(FrameAt(1).Transparent, 1);
  EXPECT_EQ(FrameAt(1).TransparentColor, RGBColor(255, 0, 0));
  // Filled pixels become 0, without colour or alpha, and the red they had is kept apart as the
  // frame's key colour.
  EXPECT_EQ(FrameAt(1).Picture->GetPixel(1, 0), 0u);
  EXPECT_EQ(FrameAt(1).Delay, 11);
  // The key comes back into the editor from the frame.
  dialogs.modal = [&](QDialog& d) {
    auto& fm = dynamic_cast<TfmFrameProperties&>(d);
    EXPECT_TRUE(fm.Bitmap.Transparent);
    EXPECT_EQ(fm.Bitmap.TransparentColor, kRed);
    EXPECT_TRUE(fm.SBRemovetrans->isEnabled());
    return int(QDialog::Rejected);
  };
  project->PUPropertiesClick();
}

TEST_F(FrameEditingTest, AColourReplacedInEveryFrameChangesTheWholeAnimation) {
  dialogs.modal = [&](QDialog& d) {
    // ColorReplaceClick opens a second dialog from inside the first, so this handler is entered
    // again and has to tell the two apart by type.
    if (auto* replace = dynamic_cast<TfmColorReplace*>(&d)) {
      EXPECT_TRUE(replace->CBApplyAll->isEnabled());
      replace->CBApplyAll->setChecked(true);
      return int(QDialog::Accepted);
    }
    auto& fm = dynamic_cast<TfmFrameProperties&>(d);
    // The first swatch is the colour to look for, the second the one that replaces it.
    fm.SelectedColor->SetColour(RGBColor(255, 0, 0));
    fm.SelectedColor2->SetColour(RGBColor(0, 255, 0));
    fm.ColorReplaceClick();
    EXPECT_FALSE(fm.CanUndo());  // the other frames cannot be taken back
    // The editor's own copy is already green before Apply is pressed.
    EXPECT_EQ(fm.Bitmap.GetPixel(3, 0), 0xFF00FF00u);
    fm.btnApply->click();
    return d.result();
  };
  project->PUPropertiesClick();
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(FrameAt(i).Picture->GetPixel(3, 0), 0xFF00FF00u);
    // The top-left pixel isn't red, so it must survive in all three frames, each with its own
    // value.
    EXPECT_EQ(FrameAt(i).Picture->GetPixel(0, 0), 0xFF000000u | uint32_t(i * 16 + 1));
  }
}

TEST_F(FrameEditingTest, AURLFrameIsOnlyShown) {
  auto url = NewTuvoFrame();
  url->Kind = fkURL;
  url->URL = "http://example.org/";
  E().Animations[0]->Frames.push_back(std::move(url));
  // The new frame is the fourth, index 3. It is added and selected before the snapshot, so the
  // comparison covers only what the dialog does.
  E().SelectFrame(3);
  const std::vector<uint8_t> before = ProjectBytes(E());
  test::FakeProjectDialogs fake;
  std::string shown;
  fake.enterURL = [&](const std::string&, std::string& url) {
    shown = url;
    // The fake changes the address and accepts, and still nothing may be written back.
    url = "http://elsewhere.example/";
    return true;
  };
  fake.editFramePicture = [](TFramePictureChoice&) {
    ADD_FAILURE() << "a URL frame has no picture to edit";
    return false;
  };
  project->PUPropertiesClick();
  EXPECT_EQ(shown, "http://example.org/");
  EXPECT_EQ(ProjectBytes(E()), before);
  EXPECT_FALSE(E().Modified);
}

TEST_F(FrameEditingTest, ResizeCanvasScalesEveryFrameToTheNewSize) {
  dialogs.modal = [&](QDialog& d) {
    auto& rc = dynamic_cast<TfmResizeCanvas&>(d);
    rc.Activate();  // as showing it does
    EXPECT_EQ(rc.edWidth->text(), QStringLiteral("4"));
    rc.edWidth->setText(QStringLiteral("8"));
    // Typing the width alone also sets the height, because the 4 x 4 proportions are kept.
    EXPECT_EQ(rc.edHeight->text(), QStringLiteral("8"));
    rc.btnOK->click();
    return d.result();
  };
  window->actResizeCanvas->trigger();
  EXPECT_EQ(E().Animations[0]->Width, 8);
  EXPECT_EQ(E().Animations[0]->Height, 8);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(FrameAt(i).Picture->Width, 8);
    EXPECT_EQ(FrameAt(i).Picture->Height, 8);
    // The corner (7, 7) is taken from (3, 3), whose value is i * 16 + 1 + 3. Nearest-pixel scaling
    // keeps it exact, where blending would mix it with the red around it.
    EXPECT_EQ(FrameAt(i).Picture->GetPixel(7, 7), 0xFF000000u | uint32_t(i * 16 + 4));  // nearest
  }
  EXPECT_TRUE(E().Modified);
  // Resizing marks the project as changed but leaves no undo record.
  EXPECT_EQ(project->Undo().kind, 0);
}

TEST_F(FrameEditingTest, ResizeCanvasCropsEveryFrameToTheDraggedArea) {
  // Only the current frame gets a key colour, to check that the area dialog draws it as
  // transparent.
  FrameAt(1).Transparent = 1;
  FrameAt(1).TransparentColor = RGBColor(255, 0, 0);
  dialogs.modal = [&](QDialog& d) {
    if (auto* area = dynamic_cast<TfmSetArea*>(&d)) {
      EXPECT_EQ(area->Picture.size(), QSize(4, 4));
      EXPECT_EQ(area->Picture.pixel(0, 0), 0xFF000011u);  // the current frame's picture
      EXPECT_NE(area->Picture.pixel(1, 0), kRed);  // its key colour shows the checkerboard
      // The drag starts at the right border, one past the last column, and runs backwards. The
      // corners are put in order and the far edge is left out: columns 1 to 3 and rows 1 to 2, so
      // 3 x 2.
      area->MouseDown(QPoint(4, 3));
      area->MouseMove(QPoint(1, 1));  // up and to the left
      area->MouseUp();
      return int(QDialog::Accepted);
    }
    auto& rc = dynamic_cast<TfmResizeCanvas&>(d);
    rc.Activate();
    rc.rbCrop->setChecked(true);
    rc.btnSetArea->click();
    EXPECT_EQ(rc.edWidth->text(), QStringLiteral("3"));
    EXPECT_EQ(rc.edHeight->text(), QStringLiteral("2"));
    rc.btnOK->click();
    return d.result();
  };
  project->ResizeCanvas();
  EXPECT_EQ(E().Animations[0]->Width, 3);
  EXPECT_EQ(E().Animations[0]->Height, 2);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(FrameAt(i).Picture->Width, 3);
    EXPECT_EQ(FrameAt(i).Picture->Height, 2);
    // The cropped picture starts at the old (1, 1), so each diagonal value moves up and left by
    // one.
    EXPECT_EQ(FrameAt(i).Picture->GetPixel(0, 0), 0xFF000000u | uint32_t(i * 16 + 2));  // was (1, 1)
    EXPECT_EQ(FrameAt(i).Picture->GetPixel(1, 1), 0xFF000000u | uint32_t(i * 16 + 3));  // was (2, 2)
  }
}

TEST_F(FrameEditingTest, ACancelledOrUnchangedCanvasLeavesTheProjectAsItWas) {
  const std::vector<uint8_t> before = ProjectBytes(E());
  dialogs.modal = [](QDialog&) { return int(QDialog::Rejected); };
  project->ResizeCanvas();
  EXPECT_EQ(ProjectBytes(E()), before);
  // Accepting isn't enough to count as a change: with the size still 4 x 4, the project must not
  // even be marked as modified.
  dialogs.modal = [](QDialog& d) {
    dynamic_cast<TfmResizeCanvas&>(d).Activate();
    return int(QDialog::Accepted);  // the same size
  };
  project->ResizeCanvas();
  EXPECT_EQ(ProjectBytes(E()), before);
  EXPECT_FALSE(E().Modified);
}

TEST_F(FrameEditingTest, TheBuildDialogEditsItsIconWithoutAProject) {
  // EditIcon is a static hook that may be unset, so it is checked before the calls below.
  ASSERT_TRUE(bool(TfmBuildExecutable::EditIcon));
  QImage icon(4, 4, QImage::Format_ARGB32);
  icon.fill(qRgb(0, 0, 255));
  icon.setPixel(3, 3, qRgb(255, 255, 255));
  // Passed by reference to EditIcon. The start value -1 differs from the blue expected later, so
  // the test sees that the key was really set.
  int32_t key = -1;
  dialogs.modal = [&](QDialog& d) {
    if (auto* replace = dynamic_cast<TfmColorReplace*>(&d)) {
      // A single icon has no other frames, so replacing in all of them isn't offered. Rejecting
      // here leaves the icon as it was for the fill.
      EXPECT_FALSE(replace->CBApplyAll->isEnabled());
      return int(QDialog::Rejected);
    }
    auto& fm = dynamic_cast<TfmFrameProperties&>(d);
    EXPECT_EQ(fm.lbFrame->text(), QStringLiteral("Icon"));
    EXPECT_FALSE(fm.edDelay->isEnabled());
    EXPECT_EQ(fm.Editor, nullptr);
    fm.ColorReplaceClick();
    fm.SelectTool(TfmFrameProperties::ToolFillTransparent);
    // The fill starts on blue and takes blue as the key. The white pixel at (3, 3) has another
    // colour and stays opaque.
    fm.MouseDownAt(QPoint(0, 0), Qt::LeftButton);
    fm.btnApply->click();
    return d.result();
  };
  ASSERT_TRUE(TfmBuildExecutable::EditIcon(icon, key));
  EXPECT_EQ(key, RGBColor(0, 0, 255));
  EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
  EXPECT_EQ(icon.pixel(3, 3), qRgb(255, 255, 255));
  // Cancelled: icon and key stay.
  const QImage kept = icon;
  dialogs.modal = [](QDialog&) { return int(QDialog::Rejected); };
  EXPECT_FALSE(TfmBuildExecutable::EditIcon(icon, key));
  EXPECT_EQ(icon, kept);
  EXPECT_EQ(key, RGBColor(0, 0, 255));
}

}  // namespace
}  // namespace tuvo
