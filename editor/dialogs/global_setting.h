// "Global Setting": one change for every frame of the current animation (delay, no
// transparency), then trim and flip, and the main window's command that applies it.
#pragma once

#include <QDialog>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QPushButton;
class QSpinBox;

namespace tuvo {

class TKPFEditor;
class TfmProject;
struct TTuvoEvent;

// What the dialog asks for.
struct TGlobalSettingChoice {
  bool SetDelay = false;
  int32_t Delay = 15;  // 10 ms units
  bool NoTransparent = false;
  bool Trim = false;
  bool Flip = false;
  int FlipItem = 0;  // 0 "Horizontal", any other "Vertical"
};

// Flip, then delay and transparency frame by frame, then trim: every change through
// the edit commands, as one batch (one notification at its end).
void ApplyGlobalSetting(TKPFEditor& editor, TTuvoEvent& animation, const TGlobalSettingChoice& choice);

class TfmGlobalSetting : public QDialog {
  Q_OBJECT
 public:
  explicit TfmGlobalSetting(QWidget* parent = nullptr);

  // The controls as a choice record.
  TGlobalSettingChoice Choice() const;

  QCheckBox* CBSetDelay = nullptr;
  QSpinBox* edNewDelay = nullptr;
  QCheckBox* CBNotrans = nullptr;
  QCheckBox* CBTrim = nullptr;
  QCheckBox* CBSetPosition = nullptr;
  QComboBox* CBPosition = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

  // Each activation: boxes cleared, flip texts set, translated.
  void FormActivate();

 protected:
  void showEvent(QShowEvent* event) override;
};

// The dialog run modally; on OK the choice holds its controls.
bool RunGlobalSettingDialog(QWidget* parent, TGlobalSettingChoice& choice);

// The Global Setting command on a project window's current animation: the dialog
// runs owned by owner; on OK the choice is applied, the views are
// shown again and the one-step undo takes the animation as it was. False when
// cancelled or there is no current animation.
bool RunGlobalSetting(TfmProject& project, QWidget* owner);

}  // namespace tuvo
