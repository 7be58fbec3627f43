// The installer dialog: its defaults, the languages found beside the editor, the values
// kept between runs and the script it builds.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <memory>

#include "editor/dialogs/create_installer.h"
#include "editor_test_support.h"
#include "util/settings.h"

namespace tuvo {
namespace {

// Gives each test an editor folder under the fixture's path. The language files are optional: a
// test that does not call Languages() gets a dialog that finds none.
class CreateInstallerTest : public test::EditorFixture {
 protected:
  std::string Folder() { return Path("editor").toStdString(); }
  // Must run before the dialog is constructed to have an effect. Default.isl is the one named
  // English, and it is written second so that neither writing order nor file name alone puts it
  // first.
  void Languages() {
    WriteFile("editor/installer/creator/Dutch.isl", "[LangOptions]\nLanguageName=Dutch\n");
    WriteFile("editor/installer/creator/Default.isl", "[LangOptions]\nLanguageName=English\n");
    WriteFile("editor/installer/creator/German.isl", "[LangOptions]\nLanguageName=German\n");
  }
};

TEST_F(CreateInstallerTest, ANewDialogShowsTheDefaultsAndEnglishFirst) {
  Languages();
  TfmCreateInstaller fm(Folder());
  EXPECT_EQ(fm.windowTitle(), "Installer/Uninstaller Creator");
  EXPECT_EQ(fm.edAppName->text(), "Ling");
  EXPECT_EQ(fm.edPublisherName->text(), "Rovalen Software");
  EXPECT_EQ(fm.edProgramGroup->text(), "My Deskling");
  EXPECT_TRUE(fm.edLicenseFile->text().isEmpty());
  EXPECT_EQ(fm.edInstallerName->text(), Path("editor/Installer/Setup.exe"));
  // Constructing the dialog is enough to create the output folder; nothing has been built or
  // confirmed yet.
  EXPECT_TRUE(QDir(Path("editor/Installer")).exists());
  ASSERT_EQ(fm.CBLanguage->count(), 3);
  EXPECT_EQ(fm.CBLanguage->itemText(0), "English");
  EXPECT_EQ(fm.CBLanguage->currentIndex(), 0);
  ASSERT_EQ(fm.LanguageFiles.size(), 3u);
  EXPECT_EQ(fm.LanguageFiles[0], Path("editor/installer/creator/Default.isl").toStdString());
  // The order after English is left open. What counts is that LanguageFiles runs parallel to the
  // combo box, so an index chosen there picks the right file: German must sit beside German.isl.
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(QString::fromStdString(fm.LanguageFiles[size_t(i)]).endsWith(
        fm.CBLanguage->itemText(i) == "English" ? "Default.isl" : fm.CBLanguage->itemText(i) + ".isl"));
  EXPECT_FALSE(fm.btnRemove->isEnabled());
}

TEST_F(CreateInstallerTest, ValuesAreKeptForTheNextRunAndMissingFilesDropOut) {
  Languages();
  const QString kept = WriteFile("extra/readme.txt", "r");
  {
    // The inner block destroys the first dialog before the settings are read. No save is called,
    // so the values must have been written by the end of its life.
    TfmCreateInstaller fm(Folder());
    fm.edAppName->setText("Bloop");
    fm.edPublisherName->setText("Ling Works");
    fm.edInstallerName->setText("/out/BloopSetup.exe");
    fm.CBLanguage->setCurrentIndex(2);
    fm.LVAdditional->addItem(kept);
    fm.LVAdditional->addItem(Path("extra/gone.txt"));
  }
  EXPECT_EQ(ReadRegString("DefaultAppName", ""), "Bloop");
  // The list is stored as one string joined with semicolons, and the missing file is still in it.
  // It drops out only when the next dialog loads the list, which then holds one entry.
  EXPECT_EQ(ReadRegString("AdditionalFiles", ""), (kept + ";" + Path("extra/gone.txt")).toStdString());
  // The language is kept as its position in the combo box, so it is only meaningful while the same
  // language files are found. The -1 default would show a value that was never written.
  EXPECT_EQ(ReadRegInteger("Language", -1), 2);
  TfmCreateInstaller again(Folder());
  EXPECT_EQ(again.edAppName->text(), "Bloop");
  EXPECT_EQ(again.edPublisherName->text(), "Ling Works");
  EXPECT_EQ(again.edInstallerName->text(), "/out/BloopSetup.exe");
  EXPECT_EQ(again.CBLanguage->currentIndex(), 2);
  ASSERT_EQ(again.LVAdditional->count(), 1);
  EXPECT_EQ(again.LVAdditional->item(0)->text(), kept);
}

TEST_F(CreateInstallerTest, OkNeedsANameAndRemoveASelection) {
  TfmCreateInstaller fm(Folder());
  EXPECT_EQ(fm.CBLanguage->currentIndex(), -1);  // no language files, no English
  fm.edAppName->clear();
  EXPECT_FALSE(fm.btnOK->isEnabled());
  fm.edAppName->setText("x");
  EXPECT_TRUE(fm.btnOK->isEnabled());
  fm.LVAdditional->addItem("a");
  fm.LVAdditional->setCurrentRow(0);
  EXPECT_TRUE(fm.btnRemove->isEnabled());
  // Removing the last entry also ends the selection, which is why the button is disabled again
  // afterwards.
  fm.btnRemove->click();
  EXPECT_EQ(fm.LVAdditional->count(), 0);
  EXPECT_FALSE(fm.btnRemove->isEnabled());
}

TEST_F(CreateInstallerTest, TheScriptComesFromTheControlsAndTheBuiltFiles) {
  Languages();
  TfmCreateInstaller fm(Folder());
  // Without any built files there is nothing to install, so the script stays empty.
  fm.BuildScript();
  EXPECT_TRUE(fm.ScriptLines.empty());
  fm.BuiltFiles = {"/tmp/b/Bloop"};
  fm.edAppName->setText("Bloop");
  fm.edInstallerName->setText("/out/BloopSetup.exe");
  // A licence file that does not exist does not stop the script: its lines are still produced, and
  // the problem is reported in Messages.
  fm.edLicenseFile->setText(Path("missing.rtf"));
  fm.CBLanguage->setCurrentIndex(1);
  fm.CBCreateShortcut->setChecked(true);
  fm.BuildScript();
  const TStrings& lines = fm.ScriptLines;
  // Matches complete lines only, so a line with extra text or different spacing counts as absent.
  auto has = [&](const std::string& l) { return std::find(lines.begin(), lines.end(), l) != lines.end(); };
  EXPECT_TRUE(has("AppName=Bloop"));
  EXPECT_TRUE(has("MessagesFile=" + fm.LanguageFiles[1]));
  // The name comes from the installer path with folder and extension removed: /out/BloopSetup.exe
  // gives BloopSetup.
  EXPECT_TRUE(has("OutputBaseFileName=BloopSetup"));
  EXPECT_TRUE(has("[Tasks]"));
  EXPECT_TRUE(has("Source: \"/tmp/b/Bloop\"; DestDir: \"{app}\"; CopyMode: alwaysoverwrite"));
  EXPECT_EQ(fm.Messages, (TStrings{Path("missing.rtf").toStdString() + " doesn't exist"}));
}

}  // namespace
}  // namespace tuvo
