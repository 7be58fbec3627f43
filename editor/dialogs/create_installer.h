// "Installer/Uninstaller Creator": the installer settings of a build, kept between runs
// in the settings, turned into the installer script.
#pragma once

#include <QDialog>

#include "model/installer_script.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tuvo {

class TfmCreateInstaller : public QDialog {
  Q_OBJECT
 public:
  // editorFolder holds "Installer" and the language files under "installer/creator".
  explicit TfmCreateInstaller(const std::string& editorFolder, QWidget* parent = nullptr);
  // Writes the values back into the settings.
  ~TfmCreateInstaller() override;

  // Fills ScriptLines from the controls and BuiltFiles; nothing without built files.
  void BuildScript();

  TStrings BuiltFiles;
  TStrings ScriptLines;
  TStrings LanguageFiles;  // parallel to the items of CBLanguage
  // Messages BuildScript had to show (a missing licence file).
  TStrings Messages;

  QLineEdit* edAppName = nullptr;
  QLineEdit* edPublisherName = nullptr;
  QLineEdit* edWebsite = nullptr;
  QLineEdit* edProgramGroup = nullptr;
  QLineEdit* edLicenseFile = nullptr;
  QLineEdit* edInstallerName = nullptr;
  QComboBox* CBLanguage = nullptr;
  QListWidget* LVAdditional = nullptr;
  QCheckBox* CBCreateShortcut = nullptr;
  QCheckBox* CBAlwaysCreate = nullptr;
  QPushButton* SBOpenFile = nullptr;
  QPushButton* SBSetupFile = nullptr;
  QPushButton* btnAdd = nullptr;
  QPushButton* btnRemove = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

 private:
  void SBOpenFileClick();
  void SBSetupFileClick();
  void btnAddClick();
};

}  // namespace tuvo
