// The small dialogs the inspector opens for a web page, a Flash movie and a picture:
// the page and movie choosers take a file on disk or an address; the picture chooser
// loads a picture file and lets the user click the pixel whose colour is transparent.
#pragma once

#include <QDialog>
#include <QString>

#include "model/forms/form_choices.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class QScrollArea;

namespace tuvo::editor {

// The page and movie choosers share one layout.
class TfmChooseSource : public QDialog {
 public:
  // On OK: the answer in the fields.
  TSourceChoice Choice() const;
  // Fills the dialog from a stored part: the file option in the stored mode.
  void SetChoice(bool FromFile, const QString& FileName, const QString& URL);
  // The browse button: an open dialog in the folder the setting keeps.
  void Browse();

  QRadioButton* RB1 = nullptr;
  QLineEdit* edHTMLFile = nullptr;
  QToolButton* SB1 = nullptr;
  QRadioButton* RB2 = nullptr;
  QLineEdit* edURL = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
  const QString Filter;
  const QString FolderSetting;

  void accept() override;

 protected:
  TfmChooseSource(QWidget* parent, const QString& caption, const QString& fileChoice, QString filter, QString setting);

 private:
  void OptionChanged();
};

class TfmChooseHTML : public TfmChooseSource {
 public:
  explicit TfmChooseHTML(QWidget* parent = nullptr);
};

class TfmChooseFlash : public TfmChooseSource {
 public:
  explicit TfmChooseFlash(QWidget* parent = nullptr);
};

// Shows the picture at scale 1 and turns a click into a pixel of it.
class TPicturePreview;

class TfmLoadPicture : public QDialog {
 public:
  explicit TfmLoadPicture(QWidget* parent = nullptr);

  QString Filter;
  TPictureChoice Picture;

  // The buttons' work.
  void Load();
  void Clear();
  // A left press at (X, Y) of the picture.
  void PreviewPressed(int X, int Y);
  // The preview, the size label and the colour sample again.
  void ShowPicture();

  TPicturePreview* Preview = nullptr;
  QScrollArea* PreviewArea = nullptr;
  QLabel* lbl = nullptr;
  QLabel* Sh = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnLoad = nullptr;
  QPushButton* btnClear = nullptr;

 protected:
  void showEvent(QShowEvent* e) override;
};

}  // namespace tuvo::editor
