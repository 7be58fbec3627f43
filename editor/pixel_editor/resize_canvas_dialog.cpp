/*
 * Lets the user set a new canvas size and keeps the two size fields, the crop rectangle and the OK
 * button in step. SetCanvasSize comes first; showing the dialog runs Activate, which takes the
 * proportions from the fields and starts following edits. Each edit then goes through SizeChanged,
 * which may set the other field and moves the crop rectangle's far edges. Choosing an area turns
 * the following off and locks the fields until the next Activate, and closing the dialog turns it
 * off too.
 */
#include "editor/pixel_editor/resize_canvas_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "editor/dialogs/dialog_heading.h"
#include "editor/pixel_editor/crop_area_dialog.h"
#include "editor/pixel_editor/pixel_geometry.h"
#include "editor/translate_form.h"
#include "editor/user_prompts.h"
#include "util/file_helpers.h"

namespace tuvo {
namespace {

int FieldValue(const QLineEdit* edit) { return SafeStrToInt(edit->text().toStdString()); }

}  // namespace

TfmResizeCanvas::TfmResizeCanvas(TfmSetArea* setArea, QWidget* parent) : QDialog(parent), setArea_(setArea) {
  setObjectName(QStringLiteral("fmResizeCanvas"));
  setWindowTitle(QStringLiteral("Resize Canvas"));
  auto* layout = new QVBoxLayout(this);
  auto* header = new QLabel(QStringLiteral("Resize Canvas"), this);
  header->setObjectName(QStringLiteral("lblHeader"));
  QFont bold = header->font();
  bold.setBold(true);
  header->setFont(bold);
  layout->addWidget(header);
  auto* hint =
      new QLabel(QStringLiteral("You can resize your animation canvas with this tools this can't be undone."), this);
  hint->setObjectName(QStringLiteral("lblHint"));
  hint->setWordWrap(true);
  layout->addWidget(hint);

  auto* form = new QFormLayout();
  edWidth = new QLineEdit(this);
  edWidth->setObjectName(QStringLiteral("edWidth"));
  edHeight = new QLineEdit(this);
  edHeight->setObjectName(QStringLiteral("edHeight"));
  edHeight->setProperty("tag", 1);
  form->addRow(QStringLiteral("Width"), edWidth);
  form->addRow(QStringLiteral("Height"), edHeight);
  layout->addLayout(form);
  CBPropotion = new QCheckBox(QStringLiteral("Keep Aspect Ratio"), this);
  CBPropotion->setObjectName(QStringLiteral("CBPropotion"));
  CBPropotion->setChecked(true);
  layout->addWidget(CBPropotion);

  RGResize = new QGroupBox(QStringLiteral(" Resize "), this);
  RGResize->setObjectName(QStringLiteral("RGResize"));
  auto* modes = new QVBoxLayout(RGResize);
  rbScale = new QRadioButton(QStringLiteral("Scale Image"), RGResize);
  rbCrop = new QRadioButton(QStringLiteral("Crop Image"), RGResize);
  modes_ = new QButtonGroup(this);
  // The ids match the values of ResizeMode.
  modes_->addButton(rbScale, 0);
  modes_->addButton(rbCrop, 1);
  // Checked before the signals are connected, so ModeChanged does not run while btnSetArea and
  // lblRect are still null.
  rbScale->setChecked(true);
  modes->addWidget(rbScale);
  modes->addWidget(rbCrop);
  layout->addWidget(RGResize);

  auto* options = new QFormLayout();
  CBFilter = new QComboBox(this);
  CBFilter->setObjectName(QStringLiteral("CBFilter"));
  CBFilter->addItems({QStringLiteral("Nearest"), QStringLiteral("Linear"), QStringLiteral("Linear2"),
                      QStringLiteral("Spline")});
  // The entries stand in the order of the filter constants, because FilterIndex hands out the list
  // position itself.
  CBFilter->setCurrentIndex(rfNearest);
  options->addRow(QStringLiteral("Filter"), CBFilter);
  btnSetArea = new QPushButton(QStringLiteral("Set Area"), this);
  btnSetArea->setObjectName(QStringLiteral("btnSetArea"));
  lblRect = new QLabel(this);
  lblRect->setObjectName(QStringLiteral("lblRect"));
  auto* area = new QHBoxLayout();
  area->addWidget(btnSetArea);
  area->addWidget(lblRect, 1);
  options->addRow(QStringLiteral("Area"), area);
  layout->addLayout(options);

  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  NewOkCancelButtons(this, btnOK, btnCancel);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);

  connect(edWidth, &QLineEdit::textChanged, this, [this] { SizeChanged(true); });
  connect(edHeight, &QLineEdit::textChanged, this, [this] { SizeChanged(false); });
  // Switching modes toggles one button off and the other on; reacting to the second alone runs
  // ModeChanged once.
  connect(modes_, &QButtonGroup::idToggled, this, [this](int, bool on) {
    if (on) ModeChanged();
  });
  connect(btnSetArea, &QPushButton::clicked, this, [this] { SetAreaClick(); });
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  TranslateForm(this);
}

// Following is off while the fields are set, otherwise the new width would first rescale the old
// height. The former state comes back afterwards, so the call also works while the dialog follows
// edits.
void TfmResizeCanvas::SetCanvasSize(int width, int height) {
  const bool was = following_;
  following_ = false;
  edWidth->setText(QString::number(width));
  edHeight->setText(QString::number(height));
  following_ = was;
  UpdateOk();
}

void TfmResizeCanvas::Activate() {
  edWidth->setReadOnly(false);
  edHeight->setReadOnly(false);
  // The proportions are fixed here and not taken from later edits, so rounding does not build up
  // while the user types. With 320 x 240, a width of 100 gives 100 * 240 / 320 = 75. A side of 0
  // makes KeepAspect answer 0, which turns OK off.
  ratioWidth_ = FieldValue(edWidth);
  ratioHeight_ = FieldValue(edHeight);
  following_ = true;
  Crop = TRVRect{0, 0, ratioWidth_, ratioHeight_};
  ModeChanged();
  ShowRect();
  UpdateOk();
}

void TfmResizeCanvas::showEvent(QShowEvent* event) {
  Activate();
  QDialog::showEvent(event);
}

void TfmResizeCanvas::done(int result) {
  // accept and reject both end here, so sizes set after closing do not act as the user's edits.
  following_ = false;
  QDialog::done(result);
}

int TfmResizeCanvas::CanvasWidth() const { return FieldValue(edWidth); }
int TfmResizeCanvas::CanvasHeight() const { return FieldValue(edHeight); }
int TfmResizeCanvas::ResizeMode() const { return rbCrop->isChecked() ? 1 : 0; }
// A combo box without a selection reports -1, which is taken as the first filter.
int TfmResizeCanvas::FilterIndex() const { return std::max(0, CBFilter->currentIndex()); }

void TfmResizeCanvas::ModeChanged() {
  const bool crop = ResizeMode() == 1;
  CBFilter->setEnabled(!crop);
  // The button needs crop mode and a crop dialog to open.
  btnSetArea->setEnabled(crop && setArea_ != nullptr);
  if (crop) FollowFields();
  ShowRect();
}

void TfmResizeCanvas::FollowFields() {
  // The top left corner stays and the far edges move: a corner at (10,20) with fields 100 and 50
  // gives right 110 and bottom 70.
  Crop.right = CanvasWidth() + Crop.left;
  Crop.bottom = CanvasHeight() + Crop.top;
}

void TfmResizeCanvas::SizeChanged(bool widthField) {
  if (!following_ || echoing_) {
    UpdateOk();
    return;
  }
  if (CBPropotion->isChecked()) {
    // setText calls this method again at once for the other field, and the flag makes that inner
    // call stop after UpdateOk. Without it the rounded value would come back and change what is
    // being typed: at 320 x 240 a width of 102 gives height 76, which would turn the width into
    // 101.
    echoing_ = true;
    if (widthField)
      edHeight->setText(QString::number(KeepAspect(CanvasWidth(), ratioWidth_, ratioHeight_)));
    else
      edWidth->setText(QString::number(KeepAspect(CanvasHeight(), ratioHeight_, ratioWidth_)));
    echoing_ = false;
  }
  // The crop rectangle always has the fields' size, so frames and canvas agree.
  if (ResizeMode() == 1) {
    FollowFields();
    ShowRect();
  }
  UpdateOk();
}

void TfmResizeCanvas::ShowRect() {
  if (ResizeMode() == 0)
    lblRect->setText(QStringLiteral("N/A"));
  else
    lblRect->setText(QStringLiteral("(%1,%2,%3,%4)").arg(Crop.left).arg(Crop.top).arg(Crop.right).arg(Crop.bottom));
}

void TfmResizeCanvas::UpdateOk() { btnOK->setEnabled(CanvasWidth() > 0 && CanvasHeight() > 0); }

void TfmResizeCanvas::SetAreaClick() {
  if (!setArea_) return;
  // Cancelling the crop dialog leaves fields, rectangle and proportions as they were.
  if (Dialogs().RunModal(*setArea_) != QDialog::Accepted) return;
  edWidth->setReadOnly(true);
  edHeight->setReadOnly(true);
  Crop = setArea_->CropRectangle();
  CBPropotion->setChecked(false);
  // Must come before the two setText calls. Otherwise the first one would run FollowFields with
  // the new width and the old height and overwrite the chosen rectangle.
  following_ = false;
  edWidth->setText(QString::number(Crop.right - Crop.left));
  edHeight->setText(QString::number(Crop.bottom - Crop.top));
  ShowRect();
  UpdateOk();
}

}  // namespace tuvo
