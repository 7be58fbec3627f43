/*
 * Shows a cursor picture enlarged and lets the user set its hotspot and transparent colour, by the
 * fields or by clicking the picture. Fill loads a cursor into the controls and CursorPicture;
 * later changes end in Redraw, which paints on a copy so that the source pixels stay intact. A
 * click is first stored in ClickX and ClickY, and the menu commands read it from there. Guard
 * holds back redrawing while several controls are set together. RunSelectHotspotDialog ties this
 * together and writes the caller's choice only after OK.
 */
#include "editor/dialogs/select_hotspot.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <memory>

#include "editor/dialogs/dialog_heading.h"
#include "editor/user_prompts.h"
#include "editor/widgets/item_radio_group.h"
#include "model/cursors.h"
#include "editor/project_dialogs.h"
#include "model/kpf_editor.h"

namespace tuvo {
namespace {

// A widget must be destroyed while QApplication still exists, so this is released through
// DestroySelectHotspot and not left to static destruction.
std::unique_ptr<TfmSelectHotspot> g_selectHotspot;

constexpr int kSide = 32;
constexpr int kZoom = 4;

// TColor holds red in its low byte and QRgb holds blue there, so the channels are taken apart and
// rebuilt: 0x0000FF becomes qRgb(255, 0, 0).
QRgb Rgb(TColor colour) {
  const TColor c = ColorToRGB(colour);
  return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

}  // namespace

// Not translated, as it always was.
TfmSelectHotspot::TfmSelectHotspot(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fmSelectHotspot"));
  setWindowTitle(QStringLiteral("Select Hotspot"));
  ImgCursor = new QLabel(this);
  ImgCursor->setObjectName(QStringLiteral("ImgCursor"));
  ImgCursor->setFixedSize(kSide * kZoom, kSide * kZoom);
  ImgCursor->setCursor(Qt::CrossCursor);
  ImgCursor->installEventFilter(this);
  PUSelect = new QMenu(this);
  PUSelect->setObjectName(QStringLiteral("PUSelect"));
  SelectAsHotspot = PUSelect->addAction(QStringLiteral("Select as hotspot"));
  PUSelect->addSeparator();
  SelectAsTransparent = PUSelect->addAction(QStringLiteral("Select as transparent"));
  edSpotx = new QSpinBox(this);
  edSpotx->setObjectName(QStringLiteral("edSpotx"));
  // The spin box also clamps values set from code, so a cursor hotspot beyond 31 is shown as 31.
  edSpotx->setRange(0, kSide - 1);
  edSpotY = new QSpinBox(this);
  edSpotY->setObjectName(QStringLiteral("edSpotY"));
  edSpotY->setRange(0, kSide - 1);
  CBTransparent = new QCheckBox(QStringLiteral("Transparent"), this);
  CBTransparent->setObjectName(QStringLiteral("CBTransparent"));
  ShTransparent = new TColorSwatch(clBlack, this);
  ShTransparent->setObjectName(QStringLiteral("ShTransparent"));
  ShTransparent->setFixedSize(24, 24);
  ShTransparent->pickOnPress = false;
  ShTransparent->hide();
  NewOkCancelButtons(this, btnOK, btnCancel);

  auto* form = new QFormLayout;
  form->addRow(new QLabel(QStringLiteral("Hotspot X:"), this), edSpotx);
  form->addRow(new QLabel(QStringLiteral("Hotspot Y:"), this), edSpotY);
  auto* transparent = new QHBoxLayout;
  transparent->addWidget(CBTransparent);
  transparent->addWidget(ShTransparent);
  transparent->addStretch(1);
  form->addRow(transparent);
  auto* top = new QHBoxLayout;
  top->addWidget(ImgCursor);
  top->addLayout(form);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(buttons);

  // QMenu::popup returns at once, before an item is chosen, which is why the clicked point is kept
  // in members. The callback can be replaced by the dialog's user.
  popupMenu = [](QMenu* menu, const QPoint& at) { menu->popup(at); };
  // This signal also fires for setValue from code, hence the Guard around such calls.
  connect(edSpotx, &QSpinBox::valueChanged, this, [this] { Redraw(); });
  connect(edSpotY, &QSpinBox::valueChanged, this, [this] { Redraw(); });
  connect(CBTransparent, &QCheckBox::clicked, this, [this] {
    ShTransparent->setVisible(CBTransparent->isChecked());
    Redraw();
  });
  connect(SelectAsHotspot, &QAction::triggered, this, &TfmSelectHotspot::SelectAsHotspotClick);
  connect(SelectAsTransparent, &QAction::triggered, this, &TfmSelectHotspot::SelectAsTransparentClick);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfmSelectHotspot::Fill(const TRVCursorItem& cursor) {
  Guard = true;
  edSpotx->setValue(cursor.HotSpotX);
  edSpotY->setValue(cursor.HotSpotY);
  // In a 32-bit format setPixel takes a colour; in an indexed one it would take a palette index.
  CursorPicture = cursor.Bitmap().convertToFormat(QImage::Format_ARGB32);
  const bool transparent = cursor.TransparentColor() != clColorNone;
  CBTransparent->setChecked(transparent);
  ShTransparent->setVisible(transparent);
  if (transparent) ShTransparent->SetColour(cursor.TransparentColor());
  Guard = false;
  // Guard is down again, so this one call draws the final state.
  Redraw();
}

int TfmSelectHotspot::Execute(const TRVCursorItem& cursor) {
  Fill(cursor);
  return Dialogs().RunModal(*this);
}

void TfmSelectHotspot::Redraw() {
  if (Guard) return;
  QImage copy = CursorPicture.isNull() ? QImage(kSide, kSide, QImage::Format_ARGB32) : CursorPicture.copy();
  // A new QImage has undefined contents, so the blank picture is filled before use.
  if (CursorPicture.isNull()) copy.fill(Qt::white);
  if (CBTransparent->isChecked()) {
    // Key pixels are cleared before the cross is drawn, otherwise a red key colour would erase the
    // cross. The comparison masks out alpha and looks at the colour alone.
    const QRgb key = Rgb(ShTransparent->Colour());
    for (int y = 0; y < copy.height(); ++y)
      for (int x = 0; x < copy.width(); ++x)
        if ((copy.pixel(x, y) & 0xFFFFFFu) == (key & 0xFFFFFFu)) copy.setPixel(x, y, 0);
  }
  const int cx = edSpotx->value();
  const int cy = edSpotY->value();
  const QRgb red = qRgb(255, 0, 0);
  // The cross reaches two pixels each way and is clipped at the border: at hotspot (0, 0) only the
  // arms to the right and down remain.
  for (int d = -2; d <= 2; ++d) {
    if (copy.rect().contains(cx + d, cy)) copy.setPixel(cx + d, cy, red);
    if (copy.rect().contains(cx, cy + d)) copy.setPixel(cx, cy + d, red);
  }
  Shown = copy;
  // Fast scaling keeps hard pixel squares, so single pixels can be aimed at. Shown keeps the
  // unscaled picture.
  ImgCursor->setPixmap(QPixmap::fromImage(copy.scaled(ImgCursor->size(), Qt::IgnoreAspectRatio, Qt::FastTransformation)));
}

bool TfmSelectHotspot::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ImgCursor && event->type() == QEvent::MouseButtonPress) {
    ImgCursorMouseDown(static_cast<QMouseEvent*>(event)->position().toPoint());
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void TfmSelectHotspot::ImgCursorMouseDown(const QPoint& pos) {
  // View pixels become cursor pixels: x 70 gives 17 and x 127 gives 31. The clamp keeps the result
  // within the spin boxes' range.
  ClickX = std::clamp(pos.x() / kZoom, 0, kSide - 1);
  ClickY = std::clamp(pos.y() / kZoom, 0, kSide - 1);
  if (popupMenu) popupMenu(PUSelect, ImgCursor->mapToGlobal(pos));
}

void TfmSelectHotspot::SelectAsHotspotClick() {
  // Without Guard the first setValue would draw a cross at the new X and the old Y.
  Guard = true;
  edSpotx->setValue(ClickX);
  edSpotY->setValue(ClickY);
  Guard = false;
  Redraw();
}

void TfmSelectHotspot::SelectAsTransparentClick() {
  CBTransparent->setChecked(true);
  ShTransparent->show();
  // The point can lie outside a picture smaller than 32 x 32 or a null one; the box is then ticked
  // and the swatch keeps its colour.
  if (CursorPicture.rect().contains(ClickX, ClickY)) {
    // Read from CursorPicture and not from Shown, where the cross and the cleared pixels would
    // give wrong colours.
    const QRgb p = CursorPicture.pixel(ClickX, ClickY);
    ShTransparent->SetColour(static_cast<TColor>(qRed(p) | (qGreen(p) << 8) | (qBlue(p) << 16)));
  }
  Redraw();
}

TfmSelectHotspot* fmSelectHotspot() { return g_selectHotspot.get(); }
// Calling this again keeps the existing dialog. Until the first call fmSelectHotspot returns null.
void CreateSelectHotspot() {
  if (!g_selectHotspot) g_selectHotspot = std::make_unique<TfmSelectHotspot>();
}
void DestroySelectHotspot() { g_selectHotspot.reset(); }

bool RunSelectHotspotDialog(QWidget* parent, THotspotChoice& choice) {
  TKPFEditor* editor = choice.Editor;
  if (!editor || !editor->Cursors || choice.CursorIndex < 0 || choice.CursorIndex >= editor->Cursors->Count())
    return false;
  // Owns the temporary dialog until the function returns, so its controls can still be read after
  // it closes. It stays empty when the shared dialog is used, and parent then plays no part.
  std::unique_ptr<TfmSelectHotspot> own;
  TfmSelectHotspot* dialog = fmSelectHotspot();
  if (!dialog) {
    own = std::make_unique<TfmSelectHotspot>(parent);
    dialog = own.get();
  }
  // Anything but OK leaves choice untouched.
  if (dialog->Execute(editor->Cursors->Item(choice.CursorIndex)) != QDialog::Accepted) return false;
  choice.Hotspot.X = std::to_string(dialog->edSpotx->value());
  choice.Hotspot.Y = std::to_string(dialog->edSpotY->value());
  choice.Hotspot.Transparent = dialog->CBTransparent->isChecked();
  // The colour is stored even when Transparent is false, so that flag tells whether it counts.
  choice.Hotspot.Colour = static_cast<int32_t>(dialog->ShTransparent->Colour());
  return true;
}

}  // namespace tuvo
