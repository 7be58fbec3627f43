/*
 * Qt's mouse events are turned into the four state methods, which update the inside and held
 * flags, choose a picture and then run the callbacks, OnChange ahead of the specific one. The two
 * flags are kept apart, so a press outlasts the pointer leaving and coming back. A click is judged
 * separately, by where the left button goes up.
 */
#include "player/forms/img_btn.h"

#include <QMouseEvent>
#include <QPointer>

namespace tuvo {

TImgBtn::TImgBtn(QWidget* parent) : QLabel(parent) { setAlignment(Qt::AlignLeft | Qt::AlignTop); }

void TImgBtn::SetPic(const QPixmap& pic) {
  Pic = pic;
  Show(0);
}

void TImgBtn::Show(int which) {
  shown_ = which;
  const QPixmap& p = which == 2 ? PicDown : which == 1 ? PicUp : Pic;
  setPixmap(p);
}

void TImgBtn::MouseEntered() {
  if (!Supported) return;
  inside_ = true;
  // A button still held from before the pointer left gets its pressed picture back, 2 rather than
  // 1.
  Show(held_ ? 2 : 1);
  if (OnChange) OnChange();
  if (OnMouseEnter) OnMouseEnter();
}

void TImgBtn::MouseLeft() {
  if (!Supported) return;
  inside_ = false;
  Show(0);
  if (OnChange) OnChange();
  if (OnMouseLeave) OnMouseLeave();
}

void TImgBtn::ButtonPressed() {
  if (!Supported) return;
  held_ = true;
  // With the pointer outside, only the flag changes; the next MouseEntered picks the picture from
  // it.
  if (inside_) Show(2);
  if (OnChange) OnChange();
  if (OnMouseDown) OnMouseDown();
}

void TImgBtn::ButtonReleased() {
  if (!Supported) return;
  held_ = false;
  if (inside_) Show(1);
  if (OnChange) OnChange();
  if (OnMouseUp) OnMouseUp();
}

void TImgBtn::enterEvent(QEnterEvent* event) {
  QLabel::enterEvent(event);
  MouseEntered();
}

void TImgBtn::leaveEvent(QEvent* event) {
  QLabel::leaveEvent(event);
  MouseLeft();
}

void TImgBtn::mousePressEvent(QMouseEvent* event) {
  QLabel::mousePressEvent(event);
  if (event->button() == Qt::LeftButton) ButtonPressed();
}

void TImgBtn::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  if (event->button() != Qt::LeftButton) return;
  // The click comes first, as the picture control's own handling gives it; a click
  // script may close and free the form.
  QPointer<TImgBtn> self(this);
  if (rect().contains(event->position().toPoint()) && OnClick) OnClick();
  if (self) ButtonReleased();
}

}  // namespace tuvo
