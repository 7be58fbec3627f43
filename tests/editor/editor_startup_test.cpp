/*
 * Tests what the editor does as it starts and shuts down: recognising the uninstall switch,
 * filtering reports, connecting the model to the windows, and making and destroying the hotspot
 * dialog. The services and that dialog are global and the fixture does not reset them, so a test
 * that sets them up clears them again itself.
 */
#include "editor/editor_startup.h"

#include "editor/dialogs/select_hotspot.h"
#include "util/file_helpers.h"

#include <gtest/gtest.h>

#include "editor_test_support.h"
#include "model/kpf_editor.h"

namespace tuvo {
namespace {

using EditorStartupTest = test::EditorFixture;

TEST_F(EditorStartupTest, OnlyTheExactSwitchUninstalls) {
  EXPECT_TRUE(IsUninstallSwitch({"/u"}));
  EXPECT_TRUE(IsUninstallSwitch({"/u", "x.kpf"}));
  for (const char* other : {"/U", "-u", "u", "/u ", "x.kpf"}) EXPECT_FALSE(IsUninstallSwitch({other})) << other;
  EXPECT_FALSE(IsUninstallSwitch({}));
  // The switch counts as the first argument only; after a file name it is ignored.
  EXPECT_FALSE(IsUninstallSwitch({"x.kpf", "/u"}));
}

TEST_F(EditorStartupTest, AStoreThatCannotBeWrittenIsReportedOnce) {
  std::vector<QString> shown;
  ReportHandler h = EditorReportHandler([&](ReportKind, const QString& t) { shown.push_back(t); });
  h(ReportKind::Plain, "Error writing registry");
  // Only this text is shown once. The other message is repeated as often as it comes, so four
  // reports give three entries.
  h(ReportKind::Plain, "Error writing registry");
  h(ReportKind::Error, "Error creating temporary file");
  h(ReportKind::Error, "Error creating temporary file");
  EXPECT_EQ(shown, std::vector<QString>({"Error writing registry", "Error creating temporary file",
                                         "Error creating temporary file"}));
}

TEST_F(EditorStartupTest, TheModelReachesTheEditorsWindows) {
  InstallEditorServices();
  WriteFile("language/de.ini", "[STRINGS]\r\nStay On Top=Immer oben\r\n");
  SetCurrentLanguageFile("de.ini");
  EXPECT_EQ(TKPF::Translate("Stay On Top"), "Immer oben");

  int warnings = 0;
  dialogs.modal = [&](QDialog&) {
    ++warnings;
    return int(QDialog::Accepted);
  };
  EditorServices().ShowWarning(1);
  EXPECT_EQ(warnings, 1);
  // Services and translator are global; left in place, they would reach into later tests.
  EditorServices() = TEditorServices();
  TKPF::Translate = nullptr;
  // Folder questions (Add Folder's browse button) have a chooser.
  EXPECT_TRUE(SetFolderChooser(nullptr));
}

TEST_F(EditorStartupTest, TheHotspotDialogLivesFromStartUpToShutDown) {
  EXPECT_EQ(fmSelectHotspot(), nullptr);
  CreateLongLivedWindows();
  TfmSelectHotspot* fm = fmSelectHotspot();
  ASSERT_NE(fm, nullptr);
  CreateLongLivedWindows();
  EXPECT_EQ(fmSelectHotspot(), fm);  // made once
  DestroyLongLivedWindows();
  EXPECT_EQ(fmSelectHotspot(), nullptr);
}

}  // namespace
}  // namespace tuvo
