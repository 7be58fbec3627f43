// "Build Executable": the options of a stand-alone build (title, description,
// version, icon, colour reduction, screen saver, About item, embedded files,
// installer) and the compression of the project's WAV sounds.
#pragma once

#include <QDialog>
#include <QImage>
#include <functional>

#include "util/wav_stream.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace tuvo {

class TKPFEditor;
class TfmCreateInstaller;

class TfmBuildExecutable : public QDialog {
  Q_OBJECT
 public:
  explicit TfmBuildExecutable(QWidget* parent = nullptr);

  // Fills the controls from the project's build settings; the dialog keeps Project.
  void LoadFromProject(TKPFEditor& Project);
  // The choices back into the build settings (after OK).
  void StoreToProject();
  // 3..8 bits per pixel with "Reduce colors for smaller ling", else 255.
  uint8_t ColourLimit() const;
  // What "Activate" refreshes: the icon view, "Edit", "Setting" and the WAV total.
  void Refresh();
  // The icon from a picture file: its first frame, 32 x 32 (nearest neighbour).
  // False, with the icon unchanged, when the file cannot be read as a picture.
  bool LoadIconFile(const QString& fileName);

  void btnACMClick();
  void btnCompressClick();

  // The frame pixel editor edits a copy of the icon; unset: "Edit" stays disabled.
  static std::function<bool(QImage& Icon, int32_t& KeyColour)> EditIcon;
  // The sound format chooser of "Select ACM"; unset: the dialog's own.
  static std::function<bool(TWaveFormat& Format, QWidget* Parent)> ChooseFormat;

  TKPFEditor* Project = nullptr;
  // The installer dialog "Setting" shows; the build command owns it and reads it back.
  TfmCreateInstaller* Installer = nullptr;
  TWaveFormat CompressionFormat;  // the second stage's output
  QImage IconPicture;             // null = no icon
  int32_t IconKeyColour = -1;     // screen colour; -1 = not transparent

  QLineEdit* edTitle = nullptr;
  QPlainTextEdit* Description = nullptr;
  QSpinBox* edMajorVersion = nullptr;
  QSpinBox* edMinorVersion = nullptr;
  QSpinBox* edBuildVersion = nullptr;
  QLabel* Icon = nullptr;
  QPushButton* btnLoadIcon = nullptr;
  QPushButton* btnEditIcon = nullptr;
  QLabel* lbTotalSize = nullptr;
  QPushButton* btnACM = nullptr;
  QPushButton* btnCompress = nullptr;
  QCheckBox* CBcreateinstaller = nullptr;
  QPushButton* btnSetting = nullptr;
  QCheckBox* CBReduceColors = nullptr;
  QComboBox* CBColors = nullptr;
  QCheckBox* CBSCR = nullptr;
  QCheckBox* CBHideAbout = nullptr;
  QCheckBox* CBEmbed = nullptr;
  QListWidget* FileList = nullptr;
  QPushButton* btnAdd = nullptr;
  QPushButton* btnRemove = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void RefreshWavTotal();
  void DrawIcon();
  void btnLoadIconClick();
  void btnEditIconClick();
  void btnSettingClick();
  void btnAddClick();
};

}  // namespace tuvo
