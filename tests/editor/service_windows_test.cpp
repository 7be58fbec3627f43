/*
 * Exercises the progress and warning windows through their widgets and through the utility calls
 * that drive them. The progress tests call Start before Step and read the bar and labels directly,
 * once with the window installed behind ProgressScope. The warning tests put a scripted key press
 * into dialogs.modal, run Execute or ShowWarning, then compare the result with the Err1 setting.
 * That setting links one warning to the next, so each script must be in place before the warning
 * runs.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

#include "editor/progress_window.h"
#include "editor/warning_window.h"
#include "editor_test_support.h"
#include "util/progress.h"
#include "util/settings.h"

namespace tuvo {
namespace {

using ServiceWindowsTest = test::EditorFixture;

TEST_F(ServiceWindowsTest, ProgressCountsItsSteps) {
  TfmProgress p;
  p.Start(3);
  EXPECT_TRUE(p.isVisible());
  EXPECT_EQ(p.PB->maximum(), 3);
  EXPECT_EQ(p.PB->value(), 0);
  p.Step("Frame 1");
  p.Step("Frame 2");
  EXPECT_EQ(p.lbProgress->text(), "Frame 2");
  EXPECT_EQ(p.PB->value(), 2);
  p.Step("3");
  // A fourth step in a run of three must not push the bar past its maximum: the value stays 3.
  p.Step("beyond");
  EXPECT_EQ(p.PB->value(), 3);
  p.close();
  EXPECT_FALSE(p.isVisible());
}

TEST_F(ServiceWindowsTest, ProgressOfNoStepsIsFullAfterAStep) {
  TfmProgress p;
  p.Start(0);
  EXPECT_EQ(p.PB->minimum(), 0);
  EXPECT_EQ(p.PB->maximum(), 0);
  // With a range of 0 to 0 a QProgressBar shows a busy indicator, so the test compares value with
  // maximum instead of a fixed number.
  p.Step("x");
  EXPECT_EQ(p.PB->value(), p.PB->maximum());
}

TEST_F(ServiceWindowsTest, ATitleMovesTheLinesAndStartDropsIt) {
  TfmProgress p;
  p.Start(5);
  p.SetTitle("Importing");
  EXPECT_FALSE(p.lblTitle->isHidden());
  // The title moves the text line from 12 to 21 and the bar from 34 to 40, and the height grows by
  // the same 6, from 58 to 64.
  EXPECT_EQ(p.lbProgress->y(), 21);
  EXPECT_EQ(p.PB->y(), 40);
  EXPECT_EQ(p.height(), 64);
  p.Step("a");
  p.Start(2);
  EXPECT_TRUE(p.lblTitle->isHidden());
  EXPECT_EQ(p.lbProgress->y(), 12);
  EXPECT_EQ(p.PB->y(), 34);
  EXPECT_EQ(p.height(), 58);
  EXPECT_EQ(p.width(), 348);
  EXPECT_EQ(p.lbProgress->text(), "");
  EXPECT_EQ(p.PB->value(), 0);
}

TEST_F(ServiceWindowsTest, UtilityCodeDrivesTheInstalledWindow) {
  TfmProgress p;
  IProgress* old = SetProgress(&p);
  {
    ProgressScope scope(2);
    EXPECT_TRUE(p.isVisible());
    scope.Step("Sound 1");
  }
  // The scope has to end before the old target returns, and p must be uninstalled before it is
  // destroyed, or the global would point at a dead window.
  SetProgress(old);
  EXPECT_FALSE(p.isVisible());  // closed with the scope, also after a failure
  // Closing neither fills nor resets the bar: one of two steps was made, so it stays at 1.
  EXPECT_EQ(p.PB->value(), 1);
  EXPECT_EQ(p.lbProgress->text(), "Sound 1");
}

// The fake user presses a button of the warning, checking the box first when asked.
std::function<int(QDialog&)> Press(const char* button, bool check, QString* shown = nullptr) {
  // The pointers are captured by value, so shown must outlive the returned function. The result is
  // read after click(), which runs the button's handlers before returning.
  return [=](QDialog& d) {
    if (shown) *shown = d.findChild<QPlainTextEdit*>("Info")->toPlainText();
    d.findChild<QCheckBox*>("CBDonotShowAgain")->setChecked(check);
    d.findChild<QPushButton*>(button)->click();
    return d.result();
  };
}

TEST_F(ServiceWindowsTest, WarningShowsItsTextAndOkRemembersTheBox) {
  QString shown;
  int runs = 0;
  auto press = Press("btnOK", true, &shown);
  // Counting the runs is what proves suppression later, since a suppressed warning and a pressed
  // OK both end as Accepted.
  dialogs.modal = [&](QDialog& d) {
    ++runs;
    return press(d);
  };
  {
    TfmWarning w;
    w.WarningNo = 1;
    w.Execute();
    EXPECT_EQ(w.ModalResult(), QDialog::Accepted);
  }
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(shown,
            "This project file was created using newer version of Screen Tuvo you may not load some part of data");
  EXPECT_EQ(ReadRegInteger("Err1", 0), 1);
  TfmWarning again;
  again.WarningNo = 1;
  again.Execute();
  EXPECT_EQ(runs, 1);  // suppressed: not shown, result OK
  EXPECT_EQ(again.ModalResult(), QDialog::Accepted);
}

TEST_F(ServiceWindowsTest, CancelDoesNotRememberTheBox) {
  dialogs.modal = Press("btnCancel", true);
  TfmWarning w;
  w.WarningNo = 1;
  w.Execute();
  EXPECT_EQ(w.ModalResult(), QDialog::Rejected);
  EXPECT_EQ(ReadRegInteger("Err1", 0), 0);
  // The same warning number is used again: the earlier Cancel left Err1 at 0 although the box was
  // checked.
  dialogs.modal = Press("btnOK", false);
  EXPECT_TRUE(ShowWarning(1));
  EXPECT_EQ(ReadRegInteger("Err1", 0), 0);  // OK without the box
}

TEST_F(ServiceWindowsTest, WarningTextIsTranslatedButTheWindowIsNot) {
  // The file translates the title word too, so an unchanged window title shows that the window
  // skips translation, not that an entry is absent.
  WriteFile("language/de.ini",
            "[STRINGS]\r\nThis project file was created using newer version of Screen Tuvo you may not load some "
            "part of data=Neuere Version\r\nWarning=Warnung\r\n");
  SetCurrentLanguageFile("de.ini");
  QString shown;
  dialogs.modal = Press("btnOK", false, &shown);
  TfmWarning w;
  w.WarningNo = 1;
  w.Execute();
  EXPECT_EQ(shown, "Neuere Version");
  EXPECT_EQ(w.windowTitle(), "Warning");
}

}  // namespace
}  // namespace tuvo
