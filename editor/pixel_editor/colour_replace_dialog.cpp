/*
 * Builds the modal form for replacing one colour by another. Its two colours live in the swatches
 * alone: the setters and getters pass straight through to them, so the dialog has no second copy
 * to keep in step. Ticking a transparency box hatches the swatch that belongs to it. No picture is
 * touched here; the caller fills the form, runs it and applies the values itself after an accepted
 * run.
 */
#include "editor/pixel_editor/colour_replace_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "editor/dialogs/dialog_heading.h"
#include "editor/pixel_editor/colour_swatch.h"
#include "editor/translate_form.h"

namespace tuvo {

TfmColorReplace::TfmColorReplace(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fmColorReplace"));
  setWindowTitle(QStringLiteral("Replace a color"));
  auto* layout = new QVBoxLayout(this);
  auto* header = new QLabel(QStringLiteral("Replace a Color"), this);
  header->setObjectName(QStringLiteral("lblHeader"));
  QFont bold = header->font();
  bold.setBold(true);
  header->setFont(bold);
  layout->addWidget(header);
  auto* hint = new QLabel(QStringLiteral("You can replace a selected color with a new one using this tools."), this);
  hint->setObjectName(QStringLiteral("lblHint"));
  hint->setWordWrap(true);
  layout->addWidget(hint);

  auto* grid = new QGridLayout();
  Shape1 = new TColourSwatch(this);
  Shape1->setObjectName(QStringLiteral("Shape1"));
  // A swatch shows a pointing hand by default. The arrow tells the user that this one does not
  // answer a click, and its clicked signal is left unconnected below.
  Shape1->setCursor(Qt::ArrowCursor);
  Shape2 = new TColourSwatch(this);
  Shape2->setObjectName(QStringLiteral("Shape2"));
  auto* from = new QLabel(QStringLiteral("From"), this);
  from->setObjectName(QStringLiteral("lblFrom"));
  auto* to = new QLabel(QStringLiteral("To"), this);
  to->setObjectName(QStringLiteral("lblTo"));
  CBTrans1 = new QCheckBox(QStringLiteral("Transparent color"), this);
  CBTrans1->setObjectName(QStringLiteral("CBTrans1"));
  CBTrans2 = new QCheckBox(QStringLiteral("Transparent color"), this);
  CBTrans2->setObjectName(QStringLiteral("CBTrans2"));
  grid->addWidget(from, 0, 0);
  grid->addWidget(Shape1, 0, 1);
  grid->addWidget(to, 0, 2);
  grid->addWidget(Shape2, 0, 3);
  grid->addWidget(CBTrans1, 1, 0, 1, 2);
  grid->addWidget(CBTrans2, 1, 2, 1, 2);
  layout->addLayout(grid);
  CBAntiAlias = new QCheckBox(QStringLiteral("Replace Near color (For True Red, Green or Blue)"), this);
  CBAntiAlias->setObjectName(QStringLiteral("CBAntiAlias"));
  layout->addWidget(CBAntiAlias);
  CBApplyAll = new QCheckBox(QStringLiteral("Apply to all frame can't be Undone"), this);
  CBApplyAll->setObjectName(QStringLiteral("CBApplyAll"));
  layout->addWidget(CBApplyAll);

  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  // Both button pointers are null until this call fills them, so it has to come before the layout
  // and the connections that use them.
  NewOkCancelButtons(this, btnOK, btnCancel);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);

  // The toggled signal also fires when the caller ticks a box in code, so the hatch is right
  // before the dialog is shown. Boxes and swatches both start off and need no first synchronising.
  connect(CBTrans1, &QCheckBox::toggled, Shape1, &TColourSwatch::SetHatched);
  connect(CBTrans2, &QCheckBox::toggled, Shape2, &TColourSwatch::SetHatched);
  connect(Shape2, &TColourSwatch::clicked, this, [this] {
    // The chooser works on a local copy, so a cancelled choice leaves the swatch as it was.
    TColor c = Shape2->Colour();
    if (ChooseColour(c, this)) Shape2->SetColour(c);
  });
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  TranslateForm(this);
}

void TfmColorReplace::SetFromColour(TColor colour) { Shape1->SetColour(colour); }
void TfmColorReplace::SetToColour(TColor colour) { Shape2->SetColour(colour); }
TColor TfmColorReplace::FromColour() const { return Shape1->Colour(); }
TColor TfmColorReplace::ToColour() const { return Shape2->Colour(); }

}  // namespace tuvo
