// "Assign Sound": which animations play one project sound when their first frame is
// drawn, each with its own play mode. OK changes the animations given to it.
#pragma once

#include <QDialog>
#include <cstdint>
#include <string>

#include "model/records.h"
#include "model/sound_assignment.h"

class QButtonGroup;
class QGroupBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace tuvo {

class TfmAssignSound : public QDialog {
  Q_OBJECT
 public:
  explicit TfmAssignSound(QWidget* parent = nullptr);

  // Set by the caller: the sound's index in the project's sounds and its file name
  // (shown in lblSound), and the project's animations.
  void SetSound(int32_t index, const std::string& fileName);
  int32_t SoundIndex = -1;
  std::string SoundFileName;
  TAnimationRefs Animations;
  // One state per animation, in order (model/sound_assignment.h).
  TSoundAssignStates States;

  // Fills the list and the states from the animations; runs when the dialog shows.
  void FormShow();
  // The selected row's play mode shown.
  void CBAnimationClick();
  // A row's check mark toggled.
  void CBAnimationClickCheck(int row);
  // A play mode chosen for the selected row.
  void RGPlayPropertiesClick();
  // The states go into the animations, then the dialog closes with OK.
  void btnOKClick();
  int PlayModeItem() const;
  void SetPlayModeItem(int item);  // as a user's click: the selected row takes the mode

  QLabel* Img = nullptr;
  QLabel* lblSound = nullptr;
  QListWidget* CBAnimation = nullptr;
  QGroupBox* RGPlayProperties = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QButtonGroup* playModes_ = nullptr;
  bool checking_ = false;  // check marks set while filling change no state
};

}  // namespace tuvo
