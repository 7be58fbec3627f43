/*
 * Builds the fixed-size window around an empty list with OK and Cancel; filling the list and
 * reading it back is left to the caller.
 */
#include "editor/dialogs/set_of.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "editor/dialogs/dialog_heading.h"
#include "editor/translate_form.h"

namespace tuvo {

TfmSetof::TfmSetof(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fmSetof"));
  setWindowTitle(QStringLiteral("Options"));
  // CustomizeWindowHint switches the default title bar off, so each wanted part is named. The
  // maximise button is left out, in keeping with the fixed size.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  CLBOptions = new QListWidget(this);
  CLBOptions->setObjectName(QStringLiteral("CLBOptions"));
  NewOkCancelButtons(this, btnOK, btnCancel);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(CLBOptions, 1);
  layout->addLayout(buttons);
  setFixedSize(241, 217);

  TranslateForm(this);

  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

}  // namespace tuvo
