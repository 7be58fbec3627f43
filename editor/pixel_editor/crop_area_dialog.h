// "Set Crop Area": the user drags the crop rectangle over the animation's picture.
#pragma once

#include <QDialog>
#include <QImage>
#include <QPoint>
#include <QWidget>

#include "util/rv_bitmap.h"

class QFrame;
class QLabel;
class QPushButton;

namespace tuvo {

class TfmSetArea;

// The picture at its own size with the rectangle drawn over it.
class TCropImage : public QWidget {
  Q_OBJECT
 public:
  explicit TCropImage(TfmSetArea& owner, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  TfmSetArea& owner_;
};

class TfmSetArea : public QDialog {
  Q_OBJECT
 public:
  explicit TfmSetArea(QWidget* parent = nullptr);

  // Prepares the dialog for a picture: a copy is kept, the window is sized and centred
  // around it and the crop rectangle is the whole picture.
  void SetPicture(TRVBitmap& bitmap);
  TRVRect CropRectangle() const;
  bool Dragging() const { return dragging_; }

  // The mouse on the image, in picture pixels.
  void MouseDown(QPoint pos);
  void MouseMove(QPoint pos);
  void MouseUp();
  // Limits the rectangle to the picture and shows it.
  void Redraw();

  QImage Picture;
  TCropImage* Image = nullptr;
  QFrame* Bevel1 = nullptr;
  QLabel* lblCrop = nullptr;
  QWidget* PanelBottom = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QPoint start_, end_;
  bool dragging_ = false;
};

}  // namespace tuvo
