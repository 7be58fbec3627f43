/*
 * Asks for a variable's name, type and starting value and lets OK through only when the name
 * passes its checks. The caller sets Project and OldName beforehand; the result stays in the
 * controls, and nothing is written to the project here. The type box decides which value editor is
 * visible, and a text value can also be edited as lines in a nested TfmEditText. The OK button
 * leads to btnOKClick instead of straight to accept, which is what keeps the checks in the path.
 */
#include "editor/dialogs/edit_variable.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <climits>

#include "editor/dialogs/dialog_heading.h"
#include "editor/dialogs/edit_text.h"
#include "editor/translate_form.h"
#include "editor/user_prompts.h"
#include "model/kpf.h"
#include "model/variable_edit.h"

namespace tuvo {

TfmEditVariable::TfmEditVariable(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fmEditVariable"));
  setWindowTitle(QStringLiteral("Add Variable"));
  // CustomizeWindowHint turns off the default decorations, so only those listed appear; there is
  // no maximize button, in keeping with the fixed size set below.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

  edVariableName = new QLineEdit(this);
  edVariableName->setObjectName(QStringLiteral("edVariableName"));
  CBVariableType = new QComboBox(this);
  CBVariableType->setObjectName(QStringLiteral("CBVariableType"));
  // The order carries meaning: CBVariableTypeClick takes index 1 for text and any other index for
  // number.
  CBVariableType->addItems({QStringLiteral("Number"), QStringLiteral("Text")});
  edNumberDefaultValue = new QSpinBox(this);
  edNumberDefaultValue->setObjectName(QStringLiteral("edNumberDefaultValue"));
  // A spin box covers only 0 to 99 by default and would clip other values.
  edNumberDefaultValue->setRange(INT_MIN, INT_MAX);
  edTextDefaultValue = new QLineEdit(this);
  edTextDefaultValue->setObjectName(QStringLiteral("edTextDefaultValue"));
  SBBrowseText = new QToolButton(this);
  SBBrowseText->setObjectName(QStringLiteral("SBBrowseText"));
  SBBrowseText->setText(QStringLiteral("..."));
  NewOkCancelButtons(this, btnOK, btnCancel);

  // Both value editors share this row. A hidden widget takes no space in a layout, so the visible
  // one fills it.
  auto* valueRow = new QHBoxLayout;
  valueRow->addWidget(edNumberDefaultValue, 1);
  valueRow->addWidget(edTextDefaultValue, 1);
  valueRow->addWidget(SBBrowseText);
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("Variable Name:"), this), 0, 0);
  grid->addWidget(edVariableName, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Variable Type:"), this), 1, 0);
  grid->addWidget(CBVariableType, 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("Starting Value:"), this), 2, 0);
  grid->addLayout(valueRow, 2, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* body = new QVBoxLayout;
  body->addLayout(grid);
  body->addLayout(buttons);
  auto* inner = new QWidget(this);
  inner->setMinimumWidth(318);
  inner->setLayout(body);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 8);
  layout->addWidget(NewHeadingPanel(this, QStringLiteral("Add a Variable"),
                                    QStringLiteral("In this window you can add and modify global variable which can "
                                                   "be used on your script.")));
  layout->addWidget(inner);
  // Ties the window to its layout's size hint: the user cannot resize it, and it adapts by itself
  // when the value editors are swapped.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  TranslateForm(this);
  CBVariableType->setCurrentIndex(0);
  // Called by hand because the signal is not connected yet, and because index 0 is already current
  // once the items are added, so no change would be signalled.
  CBVariableTypeClick();

  connect(CBVariableType, &QComboBox::currentIndexChanged, this, &TfmEditVariable::CBVariableTypeClick);
  connect(SBBrowseText, &QToolButton::clicked, this, &TfmEditVariable::SBBrowseTextClick);
  connect(btnOK, &QPushButton::clicked, this, &TfmEditVariable::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfmEditVariable::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Puts the cursor in the name field each time the dialog is shown, whichever control had the
  // focus before.
  edVariableName->setFocus();
}

// Only visibility changes. The hidden editor keeps its value, so switching the type back and forth
// loses nothing.
void TfmEditVariable::CBVariableTypeClick() {
  const bool text = CBVariableType->currentIndex() == 1;
  edNumberDefaultValue->setVisible(!text);
  edTextDefaultValue->setVisible(text);
  SBBrowseText->setVisible(text);
}

void TfmEditVariable::btnOKClick() {
  const std::string name = TrimBlanks(S8(edVariableName->text()));
  // The trimmed name goes back into the field, so what was checked is also what the caller reads:
  // " hp " becomes "hp", even if the name is then refused.
  edVariableName->setText(Q8(name));
  if (!IsValidVariableName(name)) {
    AskUser().Message(TranslateQText(QStringLiteral(
                          "Invalid variable name, variable can only contain 'A'-'Z','0'-'9' and '_' character")),
                      MessageKind::Error);
    edVariableName->setFocus();
    return;
  }
  // Without a project there is nothing to compare with, and the name is accepted on its form
  // alone. OldName is passed along so that a variable being edited can keep its own name.
  if (Project && VariableNameTaken(Project->Variables, name, OldName)) {
    AskUser().Message(TranslateQText(QStringLiteral("Variable name already defined")), MessageKind::Error);
    return;
  }
  accept();
}

void TfmEditVariable::SBBrowseTextClick() {
  // The single string is spread over lines for editing and joined again on OK; on Cancel the field
  // stays as it was. The editor lives only within this call, so its lines must be read before it
  // returns.
  TfmEditText editor(this);
  editor.SetLines(TextValueLines(S8(edTextDefaultValue->text())));
  if (Dialogs().RunModal(editor) == QDialog::Accepted) edTextDefaultValue->setText(Q8(LinesTextValue(editor.Lines())));
}

}  // namespace tuvo
