// A button drawn entirely from pictures: one at rest, one while the mouse is over it
// and one while it is pressed. The control of a form's picture button.
#pragma once

#include <QLabel>
#include <QPixmap>
#include <functional>

namespace tuvo {

class TImgBtn : public QLabel {
 public:
  explicit TImgBtn(QWidget* parent = nullptr);

  // Setting Pic also shows it at once.
  void SetPic(const QPixmap& pic);
  void SetPicUp(const QPixmap& pic) { PicUp = pic; }
  void SetPicDown(const QPixmap& pic) { PicDown = pic; }
  QPixmap Pic, PicUp, PicDown;
  // When false the picture never changes and no state event fires; clicks still do.
  bool Supported = true;

  std::function<void()> OnMouseEnter, OnMouseLeave, OnMouseDown, OnMouseUp;
  std::function<void()> OnChange;  // after every state change
  std::function<void()> OnClick;

  // The state changes, as the mouse messages drive them (tests call them too).
  void MouseEntered();
  void MouseLeft();
  void ButtonPressed();
  void ButtonReleased();
  bool MouseInside() const { return inside_; }
  bool ButtonHeld() const { return held_; }
  // Which picture shows now: 0 Pic, 1 PicUp, 2 PicDown.
  int Shown() const { return shown_; }

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void Show(int which);
  bool inside_ = false;
  bool held_ = false;
  int shown_ = 0;
};

}  // namespace tuvo
