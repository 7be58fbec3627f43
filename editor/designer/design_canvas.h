// The form designer's drawing surface. The form and each object are drawn by the
// run-time form window's own widgets (QWidget::render), so a form looks the same
// designed and run; the pictures are kept until the object's record changes, so
// moving an object draws nothing anew.
#pragma once

#include <QImage>
#include <QWidget>
#include <functional>
#include <map>
#include <vector>

#include "model/forms/form_design.h"

namespace tuvo::editor {

class TDesignRenderer {
 public:
  // The form's window without its objects, Form's size.
  QImage FormPicture(const TMyForm& Form);
  // The object's control on that form, at the size the control takes; a label that
  // sizes itself passes its size back to the object. A kind without a control
  // (Flash) is a white box; a negative size draws nothing.
  QImage ObjectPicture(const TMyForm& Form, TMyObject& Object);
  // Pictures of objects that are gone.
  void Forget(const TMyObject* Object) { objects_.erase(Object); }
  void Clear() {
    objects_.clear();
    formKey_.clear();
  }
  // How many pictures were drawn anew (tests see the cache work).
  int Renders = 0;

 private:
  struct Entry {
    std::vector<uint8_t> key;
    QImage image;
  };
  std::map<const TMyObject*, Entry> objects_;
  std::vector<uint8_t> formKey_;
  QImage form_;
};

// The whole canvas: the form, its grid, the objects in drawing order and the
// selected object's frame.
QImage PaintDesign(const TFormDesign& Design, TDesignRenderer& Renderer);

class TDesignCanvas : public QWidget {
 public:
  TDesignCanvas(TFormDesign& Design, QWidget* parent = nullptr);
  // Draws the design again (RepaintDesign).
  void Redraw();
  const QImage& Picture() const { return picture_; }
  TDesignRenderer Renderer;

  // What the designer window hears.
  std::function<void(int X, int Y)> OnPress;
  std::function<void(bool LeftHeld, int X, int Y)> OnMove;
  std::function<void()> OnRelease;
  std::function<void(int dX, int dY)> OnNudge;
  std::function<void()> OnDeleteKey;
  std::function<void(const QPoint& Global)> OnContextMenu;

  QSize sizeHint() const override { return picture_.size(); }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void contextMenuEvent(QContextMenuEvent*) override;

 private:
  TFormDesign& design_;
  QImage picture_;
};

// The cursor over a hover zone.
Qt::CursorShape ZoneCursor(int Zone);

}  // namespace tuvo::editor
