// "Frame Properties": a small pixel editor for one picture. The caller hands in a copy
// of the picture (its Delay carries the frame delay) and takes Bitmap back when
// Execute answers OK.
#pragma once

#include <QDialog>
#include <QPoint>
#include <optional>

#include "util/rv_bitmap.h"

class QButtonGroup;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QToolButton;

namespace tuvo {

class TColourSwatch;
class TKPFEditor;
class TPixelView;

class TfmFrameProperties : public QDialog {
  Q_OBJECT
 public:
  enum Tool { ToolFillTransparent = 0, ToolFill = 1, ToolPencil = 2, ToolGetColor = 3 };

  explicit TfmFrameProperties(QWidget* parent = nullptr);
  // Stores the colours, the tool and the background choice.
  ~TfmFrameProperties() override;

  TRVBitmap Bitmap;
  // With an editor a colour replacement can go to every frame of the current animation.
  TKPFEditor* Editor = nullptr;

  // Shows the picture and its delay and runs the window modally; true on "&Apply".
  bool Execute();
  // Draws the picture anew into the view.
  void RefreshView();
  // What activating the window does: settings read, Undo off, buttons set.
  void Activate();

  void SelectTool(int tool);
  int CurrentTool() const { return tool_; }
  void SetZoomLevel(int level);
  int ZoomLevel() const;
  void SetBackgroundChoice(int index);
  bool Drawing() const { return drawing_; }
  bool CanUndo() const;

  // The mouse over a picture pixel (none: outside the picture).
  void MouseDownAt(QPoint pixel, Qt::MouseButton button);
  void MouseMoveAt(std::optional<QPoint> pixel);
  void MouseUp();

  void ColorReplaceClick();
  void RemoveTransparentClick();
  void UndoClick();
  void SaveClick();
  void ApplyClick();

  TPixelView* ImageView = nullptr;
  QScrollArea* ViewScroll = nullptr;
  QToolButton* SBFillTransparent = nullptr;
  QToolButton* SBFill = nullptr;
  QToolButton* SBPencil = nullptr;
  QToolButton* SBGetColor = nullptr;
  QFrame* Selected = nullptr;  // the bevel around the current tool
  TColourSwatch* SelectedColor = nullptr;
  TColourSwatch* SelectedColor2 = nullptr;
  QToolButton* replace = nullptr;
  QSpinBox* edAlpha = nullptr;
  QLabel* lblColor = nullptr;
  QLabel* lbPos = nullptr;
  QToolButton* SBColorReplace = nullptr;
  QToolButton* SBSave = nullptr;
  QToolButton* SBUndo = nullptr;
  QToolButton* SBRemovetrans = nullptr;
  QLabel* lbFrame = nullptr;
  QLineEdit* edDelay = nullptr;
  QComboBox* CBBG = nullptr;
  QPushButton* btnZoomIn = nullptr;
  QPushButton* btnZoomOut = nullptr;
  QPushButton* btnApply = nullptr;
  QPushButton* btnCancel = nullptr;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void PlaceSelected();
  void ViewMouse(QMouseEvent* event, bool press);
  void PaintPixel(QPoint pixel);
  void TakeUndo();

  TRVBitmap undo_;
  QButtonGroup* tools_ = nullptr;
  int tool_ = ToolFillTransparent;
  bool drawing_ = false;
  uint32_t penColour_ = 0;
  std::optional<QPoint> lastPixel_;  // the pencil's previous pixel in this stroke
};

}  // namespace tuvo
