/*
 * Composes the picture of the form being designed and passes mouse and key events on to the
 * designer window through callbacks. PaintDesign lays the grid dots, the object pictures and the
 * selection frame over the form's picture, which like the objects' comes from TDesignRenderer. The
 * renderer compares serialized records to decide whether a kept picture still fits. The canvas
 * keeps the composed image and paint events only copy it, so a change to the design shows after
 * Redraw and not before.
 */
#include "editor/designer/design_canvas.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "player/forms/custom_form.h"
#include "util/colors.h"

namespace tuvo::editor {

namespace {

// The bytes serve twice: as the key that tells whether a picture is out of date, and as the stream
// the run-time window loads to draw it.
std::vector<uint8_t> RecordsOf(std::vector<const TMyObject*> objects) {
  TMemoryStream s;
  WriteFormStream(objects, s);
  return s.TakeBytes();
}

// The object's record with its place left out: moving does not draw anew.
std::vector<uint8_t> ObjectKey(const TMyForm& form, TMyObject& o) {
  const int32_t left = o.Left, top = o.Top;
  o.Left = o.Top = 0;
  // The form's record comes first and is part of the key, so a change to the form draws its
  // objects anew as well.
  std::vector<uint8_t> key = RecordsOf({&form, &o});
  o.Left = left;
  o.Top = top;
  return key;
}

// The canvas shows this much of a form at most: a size typed or read from a forged
// form must not ask for gigabytes of picture.
constexpr int kMaxPicture = 4096;

// A side of 5000 becomes 4096 and a side of -20 becomes 0. A zero side gives a null image, which
// callers must test for before painting on it.
QImage Transparent(int w, int h) {
  QImage img(std::clamp(w, 0, kMaxPicture), std::clamp(h, 0, kMaxPicture), QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  return img;
}

}  // namespace

QImage TDesignRenderer::FormPicture(const TMyForm& form) {
  std::vector<uint8_t> key = RecordsOf({&form});
  if (key == formKey_) return form_;
  ++Renders;
  // The key is stored before loading, so a record that cannot be read gives the transparent
  // picture and is not tried again until it changes.
  formKey_ = std::move(key);
  form_ = Transparent(form.Width, form.Height);
  if (form_.isNull()) return form_;
  TfmCustomForm window;
  try {
    window.LoadFromStream(formKey_);
  } catch (const EReadError&) {
    return form_;
  }
  window.Widget()->render(&form_, QPoint(), QRegion(form_.rect()),
                          QWidget::DrawWindowBackground | QWidget::DrawChildren);
  return form_;
}

QImage TDesignRenderer::ObjectPicture(const TMyForm& form, TMyObject& o) {
  std::vector<uint8_t> key = ObjectKey(form, o);
  // Entries are found by address and stay until Forget or Clear, so a deleted object needs a
  // Forget.
  auto it = objects_.find(&o);
  if (it != objects_.end() && it->second.key == key) return it->second.image;
  ++Renders;
  QImage image;
  TfmCustomForm window;
  try {
    window.LoadFromStream(key);
  } catch (const EReadError&) {
    return image;
  }
  window.CreateControls();
  // The key was written as form, then object, so the object is at index 1.
  QWidget* control = window.Objects.size() > 1 ? window.Control(window.Objects[1].get()) : nullptr;
  if (o.Width < 0 || o.Height < 0) {
    image = QImage();
  } else if (!control) {
    // No player for the kind here: a white box shows where it goes.
    image = Transparent(o.Width, o.Height);
    image.fill(Qt::white);
  } else {
    if (o.Kind() == okLabel && static_cast<TMyLabel&>(o).AutoSize &&
        (control->width() != o.Width || control->height() != o.Height)) {
      // The label's control has chosen its own size, which goes back to the object. That alters
      // its record, so the key is built again; with the old key the next call would find a
      // difference and draw once more. PaintDesign reads the size after this call, so the
      // selection frame fits the new one.
      o.Width = control->width();
      o.Height = control->height();
      key = ObjectKey(form, o);
    }
    image = Transparent(control->width(), control->height());
    // The window background is left out, so whatever the control does not paint stays transparent
    // and the form shows through.
    if (!image.isNull()) control->render(&image, QPoint(), QRegion(image.rect()), QWidget::DrawChildren);
  }
  objects_[&o] = Entry{std::move(key), image};
  return image;
}

QImage PaintDesign(const TFormDesign& design, TDesignRenderer& renderer) {
  if (!design.FormObject) return {};
  const TMyForm& form = *design.FormObject;
  // The image may share its pixels with the renderer's kept form picture; setPixel detaches it
  // first, so the grid dots never get into the cache.
  QImage canvas = renderer.FormPicture(form).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (canvas.isNull()) return canvas;
  const QRgb dot = ColorToQColor(clInfoText).rgba();
  for (int y = 1; y < canvas.height(); y += 4)
    for (int x = 1; x < canvas.width(); x += 4)
      if (IsGridPoint(x, y, canvas.width(), canvas.height())) canvas.setPixel(x, y, dot);

  QPainter p(&canvas);
  // Later objects cover earlier ones. The frame is drawn together with its object, so objects
  // further on are painted over it too.
  for (size_t i = 0; i < design.DesignObjects.size(); ++i) {
    TMyObject& o = *design.DesignObjects[i];
    const QImage picture = renderer.ObjectPicture(form, o);
    if (!picture.isNull()) p.drawImage(o.Left, o.Top, picture);
    if (o.Kind() == okBevel && static_cast<TMyBevel&>(o).Shape == bsSpacer && o.Width >= 0 && o.Height >= 0) {
      // The spacer draws nothing when run; here its place shows as a dotted box.
      p.setPen(QPen(ColorToQColor(16767182), 1, Qt::DotLine));
      p.setBrush(Qt::NoBrush);
      // A one pixel outline covers one pixel more than the width passed: a spacer 50 wide passes
      // 49 and fills exactly 50.
      p.drawRect(o.Left, o.Top, std::max(o.Width - 1, 0), std::max(o.Height - 1, 0));
    }
    if (static_cast<int>(i) == design.SelectedIndex) {
      // Frame and handles are measured from a corner 3 pixels up and left of the object. With Left
      // 10 and Width 50, fx is 7 and the dashed lines stand at x 9 and x 61, around the object's
      // pixels 10 to 59.
      const int fx = o.Left - 3, fy = o.Top - 3;
      QPen dash(Qt::black, 1);
      dash.setDashPattern({4, 4});
      p.setPen(dash);
      p.setBrush(Qt::NoBrush);
      p.drawRect(fx + 2, fy + 2, o.Width + 2, o.Height + 2);
      for (const THandleRect& h : SelectionHandles(o.Width, o.Height))
        p.fillRect(fx + h.X, fy + h.Y, kHandleSize, kHandleSize, Qt::black);
    }
  }
  return canvas;
}

Qt::CursorShape ZoneCursor(int zone) {
  switch (zone) {
    case dzBottomRight:
    case dzTopLeft: return Qt::SizeFDiagCursor;
    case dzTopRight:
    case dzBottomLeft: return Qt::SizeBDiagCursor;
    case dzTop:
    case dzBottom: return Qt::SizeVerCursor;
    case dzLeft:
    case dzRight: return Qt::SizeHorCursor;
    default: return Qt::ArrowCursor;
  }
}

TDesignCanvas::TDesignCanvas(TFormDesign& design, QWidget* parent) : QWidget(parent), design_(design) {
  // Tracking lets the cursor follow the zones with no button held; strong focus lets the canvas
  // receive the keys handled below.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
}

void TDesignCanvas::Redraw() {
  picture_ = PaintDesign(design_, Renderer);
  setFixedSize(std::max(picture_.width(), 1), std::max(picture_.height(), 1));
  update();
}

void TDesignCanvas::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (!picture_.isNull()) p.drawImage(0, 0, picture_);
}

void TDesignCanvas::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const QPoint at = e->position().toPoint();
  if (OnPress) OnPress(at.x(), at.y());
}

void TDesignCanvas::mouseMoveEvent(QMouseEvent* e) {
  const QPoint at = e->position().toPoint();
  // A move event reports no button of its own, so the held state is read from buttons().
  if (OnMove) OnMove((e->buttons() & Qt::LeftButton) != 0, at.x(), at.y());
}

void TDesignCanvas::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && OnRelease) OnRelease();
}

void TDesignCanvas::keyPressEvent(QKeyEvent* e) {
  if (e->modifiers() & Qt::ControlModifier) {
    int dx = 0, dy = 0;
    switch (e->key()) {
      case Qt::Key_Left: dx = -1; break;
      case Qt::Key_Right: dx = 1; break;
      case Qt::Key_Up: dy = -1; break;
      case Qt::Key_Down: dy = 1; break;
      default: break;
    }
    if ((dx || dy) && OnNudge) {
      OnNudge(dx, dy);
      return;
    }
  }
  if (e->key() == Qt::Key_Delete && OnDeleteKey) {
    OnDeleteKey();
    return;
  }
  // Keys not used here, such as arrows without Ctrl, go to the base class, which lets the parent
  // widget have them.
  QWidget::keyPressEvent(e);
}

void TDesignCanvas::contextMenuEvent(QContextMenuEvent* e) {
  if (OnContextMenu) OnContextMenu(e->globalPos());
}

}  // namespace tuvo::editor
