// "Add Folder": every picture of one folder, by extension, for the frame import
// dialog. The folder and the chosen extensions are kept in the settings.
#pragma once

#include <QDialog>
#include <string>

#include "util/stream_io.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace tuvo {

// The picture extensions Add Folder offers, in the order it lists them.
struct TAddFolderExtensions {
  bool JPG = true;
  bool BMP = true;
  bool GIF = true;
  bool PNG = true;
};

// The full names of the files (not folders) in folder whose extension is a chosen
// one, compared without regard to letter case, sorted by name without regard to case.
TStrings AddFolderFiles(const std::string& folder, const TAddFolderExtensions& extensions);

class TfmAddFolder : public QDialog {
  Q_OBJECT
 public:
  // Reads the folder and the extension boxes from the settings.
  explicit TfmAddFolder(QWidget* parent = nullptr);

  // The files OK found; empty until then.
  TStrings Files;

  QLineEdit* edDir = nullptr;
  QPushButton* btnBrowse = nullptr;
  QCheckBox* cbJPG = nullptr;
  QCheckBox* cbBMP = nullptr;
  QCheckBox* cbGIF = nullptr;
  QCheckBox* cbPNG = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

  void FormActivate();
  void btnBrowseClick();
  // With a folder: fills Files and writes the settings back. Closes with OK.
  void btnOKClick();
};

}  // namespace tuvo
