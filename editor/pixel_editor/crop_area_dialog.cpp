/*
 * Lets the user drag a crop rectangle over a picture shown at its own size, so widget positions
 * are picture pixels. The image widget forwards its mouse events to the dialog, which stores the
 * two raw corners of the drag. CropRectangle derives the rectangle from them on demand, and both
 * the painting and the caption use that result. SetPicture must run first, since it lays out the
 * window and resets the corners.
 */
#include "editor/pixel_editor/crop_area_dialog.h"

#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include "editor/pixel_editor/pixel_geometry.h"
#include "editor/translate_form.h"

namespace tuvo {
namespace {

constexpr int kPanelHeight = 41;

}  // namespace

TCropImage::TCropImage(TfmSetArea& owner, QWidget* parent) : QWidget(parent), owner_(owner) {
  setObjectName(QStringLiteral("Image"));
  setCursor(Qt::CrossCursor);
}

void TCropImage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, owner_.Picture);
  const TRVRect r = owner_.CropRectangle();
  // An inverting pen shows on any picture.
  QPen pen(Qt::white, 1, Qt::DashDotDotLine);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  // Combining with white by exclusive or flips each colour bit: black turns white and white turns
  // black.
  p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  p.drawRect(QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)));
}

void TCropImage::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) owner_.MouseDown(event->position().toPoint());
}
void TCropImage::mouseMoveEvent(QMouseEvent* event) { owner_.MouseMove(event->position().toPoint()); }
void TCropImage::mouseReleaseEvent(QMouseEvent*) { owner_.MouseUp(); }

TfmSetArea::TfmSetArea(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fmSetArea"));
  setWindowTitle(QStringLiteral("Set Crop Area"));
  Bevel1 = new QFrame(this);
  Bevel1->setObjectName(QStringLiteral("Bevel1"));
  Bevel1->setFrameShape(QFrame::Box);
  Bevel1->setFrameShadow(QFrame::Sunken);
  Image = new TCropImage(*this, this);
  lblCrop = new QLabel(this);
  lblCrop->setObjectName(QStringLiteral("lblCrop"));
  lblCrop->setAlignment(Qt::AlignCenter);
  PanelBottom = new QWidget(this);
  PanelBottom->setObjectName(QStringLiteral("PanelBottom"));
  btnOK = new QPushButton(QStringLiteral("&OK"), PanelBottom);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnCancel = new QPushButton(QStringLiteral("&Cancel"), PanelBottom);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  TranslateForm(this);
}

void TfmSetArea::SetPicture(TRVBitmap& bitmap) {
  QImage drawn;
  bitmap.DrawTo32(drawn, true, true);
  // The copy has no alpha channel, so painting it never blends with the window behind. A null
  // result stays null and gives a 0 by 0 picture.
  Picture = drawn.isNull() ? QImage() : drawn.convertToFormat(QImage::Format_RGB32);
  const int w = Picture.width(), h = Picture.height();
  // A 100 by 50 picture gives 108 and 131, so the minimum of 200 by 150 wins. Then left is 50, top
  // is 27 / 2 = 13, the caption starts at 69 and the button panel at 109.
  const int clientW = std::max(w + 8, 200);
  const int clientH = std::max(h + kPanelHeight + 40, 150);
  setFixedSize(clientW, clientH);
  const int left = (clientW - w) / 2;
  const int top = (clientH - kPanelHeight - h - 32) / 2;
  Image->setGeometry(left, top, w, h);
  Bevel1->setGeometry(left - 1, top - 1, w + 2, h + 2);
  lblCrop->setGeometry(0, top + h + 6, clientW, 20);
  PanelBottom->setGeometry(0, clientH - kPanelHeight, clientW, kPanelHeight);
  const int bw = 75, bh = 25, by = (kPanelHeight - bh) / 2, centre = clientW / 2;
  btnOK->setGeometry(centre - 5 - bw, by, bw, bh);
  btnCancel->setGeometry(centre + 5, by, bw, bh);
  if (const QScreen* screen = this->screen()) {
    const QRect avail = screen->availableGeometry();
    move(avail.center() - QPoint(clientW / 2, clientH / 2));
  }
  // The end corner lies one past the last pixel, so the first rectangle covers the whole picture.
  start_ = QPoint(0, 0);
  end_ = QPoint(w, h);
  dragging_ = false;
  Redraw();
}

TRVRect TfmSetArea::CropRectangle() const { return CropRect(start_, end_, Picture.size()); }

void TfmSetArea::MouseDown(QPoint pos) {
  dragging_ = true;
  start_ = pos;
}

// Moves without a held left button arrive here too if the widget tracks the mouse, so they are
// dropped unless a press began a drag.
void TfmSetArea::MouseMove(QPoint pos) {
  if (!dragging_) return;
  end_ = pos;
  Redraw();
}

void TfmSetArea::MouseUp() { dragging_ = false; }

void TfmSetArea::Redraw() {
  const TRVRect r = CropRectangle();
  lblCrop->setText(QStringLiteral("Crop area : (%1,%2,%3,%4)").arg(r.left).arg(r.top).arg(r.right).arg(r.bottom));
  Image->update();
}

void TfmSetArea::showEvent(QShowEvent* event) {
  // A drag cut off when the window was last hidden must not go on. The corners are kept, so
  // reopening shows the earlier rectangle.
  dragging_ = false;
  Redraw();
  QDialog::showEvent(event);
}

}  // namespace tuvo
