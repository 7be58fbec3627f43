/*
 * Builds a dialog with one checkbox for sounds and one for animations; its buttons only close it
 * with a result, and the choice is read from the boxes.
 */
#include "editor/dialogs/resources_import.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "editor/dialogs/dialog_heading.h"

namespace tuvo {

// Not translated, as it always was.
TfmResourcesImport::TfmResourcesImport(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fmResourcesImport"));
  setWindowTitle(QStringLiteral("Resources Import"));
  auto* group = new QGroupBox(QStringLiteral(" Resources "), this);
  CBSounds = new QCheckBox(QStringLiteral("Sounds"), group);
  CBSounds->setObjectName(QStringLiteral("CBSounds"));
  // Both boxes start ticked, so pressing OK straight away selects everything.
  CBSounds->setChecked(true);
  CBAnimations = new QCheckBox(QStringLiteral("Animations"), group);
  CBAnimations->setObjectName(QStringLiteral("CBAnimations"));
  CBAnimations->setChecked(true);
  auto* boxes = new QVBoxLayout(group);
  boxes->addWidget(CBSounds);
  boxes->addWidget(CBAnimations);
  // Creates the buttons behind btnOK and btnCancel, which the layout and the connections below
  // need.
  NewOkCancelButtons(this, btnOK, btnCancel);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addLayout(buttons);
  // Accepting does not look at the boxes, so OK with both cleared is a possible result.
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

}  // namespace tuvo
