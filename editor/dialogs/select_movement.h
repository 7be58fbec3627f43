// "Movement Wizard": an animation's movement kind and its parameters, with the
// animation moving over a desktop picture as it would on the screen. The caller
// reads CBMovement's item and ParameterBlock after OK.
#pragma once

#include <QDialog>
#include <QImage>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "editor/dialogs/movement_parameters.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTimer;

namespace tuvo {

class TKPFEditor;
class TKPFPlugins;
struct TTuvoEvent;

// The backdrop file beside the editor when no desktop can be captured.
inline constexpr const char* kMovementDesktopFile = "desktop.jpg";

class TfmSelectMovement : public QDialog {
  Q_OBJECT
 public:
  explicit TfmSelectMovement(QWidget* parent = nullptr);
  ~TfmSelectMovement() override;

  // Fills the dialog from the animation and shows it modally.
  int Execute(TKPFEditor& editor, const TTuvoEvent& animation);
  // Execute's filling without the modal run.
  void Fill(TKPFEditor& editor, const TTuvoEvent& animation);

  // The movement kinds offered; the editor's when not set.
  const TKPFPlugins* Plugins = nullptr;

  QLabel* Preview = nullptr;
  QComboBox* CBMovement = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
  QTimer* Timer = nullptr;
  QWidget* ParamPanel = nullptr;
  // One label and one control per parameter (null control for types without one).
  std::vector<QLabel*> ParamLabels;
  std::vector<QWidget*> ParamControls;
  std::vector<uint8_t> ParameterBlock;  // after OK: what the controls hold

  // The backdrop: the captured desktop stretched to 800 x 600 when there is one,
  // else the picture file beside the editor.
  QImage Desktop;
  std::function<QImage()> captureDesktop;
  TMovementPlaceholders Numbers;
  TPreviewPosition Position;
  int FrameIndex = 0;
  QImage Canvas;  // the backdrop with the frame last drawn (800 x 600)

  void LoadDesktop();
  // Controls for CBMovement's kind from ParameterBlock (read from its start).
  void RebuildParameters();
  // The rows as the controls hold them.
  std::vector<TMovementParamRow> Rows() const;
  void StopPreview();
  void RestartPreview();
  void TimerTick();
  // Writes ParameterBlock from the controls and closes with OK.
  void btnOKClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void DrawPreview();
  TKPFEditor* editor_ = nullptr;
  const TTuvoEvent* animation_ = nullptr;
  std::vector<TMovementParamRow> rows_;
};

}  // namespace tuvo
