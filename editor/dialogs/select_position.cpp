/*
 * Edits the two start-position expressions of an animation as plain text and can fill both from a
 * template. Each time the program shows the dialog, FormShow lists the template captions of
 * Plugins, which must be set by then. A double click copies the expressions at the same index into
 * the edits. OK and Cancel just close the dialog, so the edits themselves hold the result.
 */
#include "editor/dialogs/select_position.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "editor/dialogs/dialog_heading.h"
#include "editor/user_prompts.h"
#include "model/target_settings.h"

namespace tuvo {
namespace {
QString Q(const std::string& s) { return QString::fromLocal8Bit(s.c_str()); }
}  // namespace

// Not translated, as it always was.
TfmSelectPosition2::TfmSelectPosition2(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fmSelectPosition2"));
  setWindowTitle(QStringLiteral("Select Position"));
  QWidget* heading = NewHeadingPanel(
      this, QStringLiteral("Select Position"),
      QStringLiteral("You can select the first position and the movement of your animation on client screen using "
                     "this form."));
  edLeft = new QLineEdit(this);
  edLeft->setObjectName(QStringLiteral("edLeft"));
  // The limit also holds for setText: a template expression longer than 255 characters is cut.
  edLeft->setMaxLength(255);
  edTop = new QLineEdit(this);
  edTop->setObjectName(QStringLiteral("edTop"));
  edTop->setMaxLength(255);
  LBPosition = new QListWidget(this);
  LBPosition->setObjectName(QStringLiteral("LBPosition"));
  btnOK = new QPushButton(QStringLiteral("OK"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));

  auto* form = new QFormLayout;
  form->addRow(new QLabel(QStringLiteral("Left"), this), edLeft);
  form->addRow(new QLabel(QStringLiteral("Top"), this), edTop);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(heading);
  layout->addLayout(form);
  layout->addWidget(new QLabel(QStringLiteral("Position Template (Double Click to Choose):"), this));
  layout->addWidget(LBPosition, 1);
  layout->addLayout(buttons);

  // The clicked item is turned into its row, because the row number is what ties a caption to its
  // two expressions.
  connect(LBPosition, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) { LBPositionDblClick(LBPosition->row(item)); });
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfmSelectPosition2::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Restoring the window sends a spontaneous event, which leaves the list and its selection alone.
  if (!event->spontaneous()) FormShow();
}

void TfmSelectPosition2::FormShow() {
  // Cleared before the Plugins test, so showing the dialog again does not double the captions and
  // no Plugins means an empty list.
  LBPosition->clear();
  if (!Plugins) return;
  for (const std::string& caption : Plugins->PositionTemplate) LBPosition->addItem(Q(caption));
}

void TfmSelectPosition2::LBPositionDblClick(int row) {
  // The negative row is turned away before the cast, which would make a huge index of it.
  if (!Plugins || row < 0) return;
  const auto i = static_cast<size_t>(row);
  // A settings file with shorter expression lists leaves the edits as they are.
  if (i < Plugins->PositionTemplateLeft.size()) edLeft->setText(Q(Plugins->PositionTemplateLeft[i]));
  // Tested apart from the left list: with three left and two top expressions, row 2 changes Left
  // only.
  if (i < Plugins->PositionTemplateTop.size()) edTop->setText(Q(Plugins->PositionTemplateTop[i]));
}

}  // namespace tuvo
