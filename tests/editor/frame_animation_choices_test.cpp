// The frame, animation, import, position and movement dialogs filled from the
// project window's records and read back on OK.
#include "editor/dialogs/frame_animation_choices.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

#include "editor/dialogs/add_event.h"
#include "editor/dialogs/add_frame.h"
#include "editor/dialogs/add_url.h"
#include "editor/dialogs/resources_import.h"
#include "editor/dialogs/select_position.h"
#include "editor/widgets/item_radio_group.h"
#include "editor_test_support.h"
#include "model/kpf_editor.h"
#include "model/target_settings.h"

namespace tuvo {
namespace {

// Checks that the Run functions fill a dialog from a record passed by reference and write the
// user's choices back after OK, leaving the record alone otherwise. A test hands Answer a function
// that looks at the dialog and changes it, then calls the Run function, which reaches that
// function through dialogs.modal. The record is compared afterwards, so a test covers both
// directions: the start values seen inside the dialog and the values that came back.
class FrameAnimationChoicesTest : public test::EditorFixture {
 protected:
  // The modal run answers with this, after looking at the dialog.
  template <typename Dialog>
  void Answer(std::function<void(Dialog&)> look, int result = QDialog::Accepted) {
    // look and result are copied because this runs after Answer has returned. What look itself
    // refers to are locals of the test, which outlive the Run call.
    dialogs.modal = [look, result](QDialog& d) {
      auto* dialog = dynamic_cast<Dialog*>(&d);
      EXPECT_NE(dialog, nullptr);
      // A dialog of the wrong type fails the test but is not touched, and the run still returns
      // its result.
      if (dialog) look(*dialog);
      return result;
    };
  }
};

TEST_F(FrameAnimationChoicesTest, ARejectedDialogLeavesTheRecordAsItWas) {
  TAddFramesChoice frames;
  // A value other than the default, so a record that was reset on cancel would be noticed.
  frames.InsertAfter = 3;
  EXPECT_FALSE(RunAddFramesDialog(nullptr, frames));
  EXPECT_EQ(frames.InsertAfter, 3);
  EXPECT_TRUE(frames.Files.empty());
  std::string url = "http://a";
  EXPECT_FALSE(RunAddURLDialog(nullptr, "Add URL", url));
  EXPECT_EQ(url, "http://a");
  TAddAnimationChoice animation;
  EXPECT_FALSE(RunAddAnimationDialog(nullptr, animation));
  EXPECT_TRUE(animation.FileName.empty());
  TResourcesImportChoice import;
  EXPECT_FALSE(RunResourcesImportDialog(nullptr, import));
  TStartPositionChoice position;
  position.Left = "1";
  EXPECT_FALSE(RunSelectPositionDialog(nullptr, position));
  EXPECT_EQ(position.Left, "1");
  TMovementChoice movement;  // without an animation it does not open
  EXPECT_FALSE(RunSelectMovementDialog(nullptr, movement));
}

TEST_F(FrameAnimationChoicesTest, AddFramesStartsAtThePositionAndReadsEveryChoiceBack) {
  // Starts at -1, so the 4 seen later must have come from the dialog.
  int shownAfter = -1;
  Answer<TfmAddFrame>([&](TfmAddFrame& fm) {
    shownAfter = fm.edAfter->value();
    // Given out of alphabetical order: AddFiles does not sort, and the record must keep b before
    // a.
    fm.AddFiles({"/pics/b.bmp", "/pics/a.bmp"});
    fm.edDelay->setText(QStringLiteral("35"));
    fm.edAfter->setValue(9);
    // 3 is the last of the four positions, and the 0 for the space differs from the dialog's start
    // value of 1.
    fm.RGPosition->SetItemIndex(3);
    fm.RGSpace->SetItemIndex(0);
  });
  TAddFramesChoice c;
  c.InsertAfter = 4;
  ASSERT_TRUE(RunAddFramesDialog(nullptr, c));
  EXPECT_EQ(shownAfter, 4);
  EXPECT_EQ(c.Files, (std::vector<std::string>{"/pics/b.bmp", "/pics/a.bmp"}));
  EXPECT_EQ(c.Delay, "35");
  EXPECT_EQ(c.InsertAfter, 9);
  EXPECT_EQ(c.Position, 3);
  EXPECT_EQ(c.Space, 0);
  EXPECT_EQ(c.FillColour, 0) << "the swatch starts black";
}

TEST_F(FrameAnimationChoicesTest, TheAddressDialogShowsTheStartTextAndTakesTheAnswer) {
  QString shown;
  Answer<TfmAddURL>([&](TfmAddURL& fm) {
    shown = fm.edURL->text();
    fm.edURL->setText(QStringLiteral("http://example.com/b"));
  });
  std::string url = "http://example.com/a";
  ASSERT_TRUE(RunAddURLDialog(nullptr, "Add URL", url));
  EXPECT_EQ(shown, QStringLiteral("http://example.com/a"));
  EXPECT_EQ(url, "http://example.com/b");
}

TEST_F(FrameAnimationChoicesTest, TheNewAnimationDialogListsTitlesAndEventKinds) {
  TKPFPlugins plugins;
  plugins.EventList = {{0, "Normal", ""}, {1, "Startup", ""}};
  int titles = 0, kinds = 0;
  Answer<TfmAddEvent>([&](TfmAddEvent& fm) {
    titles = fm.CBTitle->count();
    // The replaced run does not show the dialog, so the step that lists the event kinds is called
    // by hand. It comes before the choices below because showing resets them.
    fm.FormShow();
    kinds = fm.RGEventType->Count();
    fm.CBUseImage->setChecked(true);
    fm.CBTitle->setCurrentIndex(1);
    fm.RGEventType->SetItemIndex(1);
  });
  TAddAnimationChoice c;
  c.Plugins = &plugins;
  // The index read back refers to this list, so 1 means "Walk".
  c.Titles = {"Idle", "Walk"};
  ASSERT_TRUE(RunAddAnimationDialog(nullptr, c));
  EXPECT_EQ(titles, 2);
  EXPECT_EQ(kinds, 2);
  EXPECT_TRUE(c.UseAnimation);
  EXPECT_EQ(c.TitleIndex, 1);
  EXPECT_EQ(c.EventType, 1);
}

TEST_F(FrameAnimationChoicesTest, ImportAndPositionChoicesComeBack) {
  Answer<TfmResourcesImport>([](TfmResourcesImport& fm) { fm.CBSounds->setChecked(false); });
  TResourcesImportChoice import;
  ASSERT_TRUE(RunResourcesImportDialog(nullptr, import));
  EXPECT_TRUE(import.Animations);
  EXPECT_FALSE(import.Sounds);

  QString left;
  Answer<TfmSelectPosition2>([&](TfmSelectPosition2& fm) {
    left = fm.edLeft->text();
    // The position is text and may hold an expression. It comes back as typed, and the untouched
    // left value stays "5".
    fm.edTop->setText(QStringLiteral("<%SCREEN_HEIGHT%>-10"));
  });
  TStartPositionChoice position;
  position.Left = "5";
  position.Top = "6";
  ASSERT_TRUE(RunSelectPositionDialog(nullptr, position));
  EXPECT_EQ(left, QStringLiteral("5"));
  EXPECT_EQ(position.Left, "5");
  EXPECT_EQ(position.Top, "<%SCREEN_HEIGHT%>-10");
}

}  // namespace
}  // namespace tuvo
