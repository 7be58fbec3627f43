// "Resize Canvas": the new size of an animation's canvas, by scaling with a filter or
// by cropping to an area chosen in the crop dialog.
#pragma once

#include <QDialog>

#include "util/rv_bitmap.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tuvo {

class TfmSetArea;

class TfmResizeCanvas : public QDialog {
  Q_OBJECT
 public:
  // setArea is the crop dialog "Set Area" shows; without one the button stays off.
  explicit TfmResizeCanvas(TfmSetArea* setArea = nullptr, QWidget* parent = nullptr);

  // The canvas as it is, before the dialog is shown.
  void SetCanvasSize(int width, int height);
  // What showing the window does: fields editable, ratios from the fields, the crop
  // rectangle the whole canvas.
  void Activate();

  int CanvasWidth() const;
  int CanvasHeight() const;
  int ResizeMode() const;   // 0 scale, 1 crop
  int FilterIndex() const;  // rfNearest ..
  TRVRect Crop;

  void SetAreaClick();

  QLineEdit* edWidth = nullptr;
  QLineEdit* edHeight = nullptr;
  QCheckBox* CBPropotion = nullptr;
  QGroupBox* RGResize = nullptr;
  QRadioButton* rbScale = nullptr;
  QRadioButton* rbCrop = nullptr;
  QComboBox* CBFilter = nullptr;
  QPushButton* btnSetArea = nullptr;
  QLabel* lblRect = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  void ModeChanged();
  void SizeChanged(bool widthField);
  void ShowRect();
  void FollowFields();
  void UpdateOk();

  TfmSetArea* setArea_ = nullptr;
  QButtonGroup* modes_ = nullptr;
  // The sides the ratios come from (height / width and width / height).
  int ratioWidth_ = 0, ratioHeight_ = 0;
  bool following_ = false;  // the fields' change handlers are attached
  bool echoing_ = false;    // a handler is setting the other field
};

}  // namespace tuvo
