// "Add a new animation's Event": a new animation from a picture file, or sharing the
// frames of one of the project's animations, with its event kind. The caller sets
// the target settings, fills CBTitle and reads the choice after OK.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace tuvo {

class TItemRadioGroup;
class TKPFPlugins;

extern const char* const kAddEventPictureFilter;

class TfmAddEvent : public QDialog {
  Q_OBJECT
 public:
  explicit TfmAddEvent(QWidget* parent = nullptr);

  // The event kinds RGEventType offers (set before the dialog is shown).
  const TKPFPlugins* Plugins = nullptr;

  QLineEdit* edFilename = nullptr;
  QPushButton* btnBrowse = nullptr;
  QCheckBox* CBUseImage = nullptr;
  QComboBox* CBTitle = nullptr;
  TItemRadioGroup* RGEventType = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

  // The picture dialog of the file edit; empty = cancelled.
  std::function<QString(QWidget* parent, const QString& folder, const QString& filter)> askFile;

  // The state every showing starts from.
  void FormShow();
  void btnBrowseClick();
  void edFilenameChange();
  void CBUseImageClick();
  void CBTitleClick();

 protected:
  void showEvent(QShowEvent* event) override;
};

}  // namespace tuvo
