/*
 * Builds a small modal form with one address field and leaves everything else to the caller, which
 * can fill edURL beforehand and read it once the dialog is accepted. The constructor does all the
 * work: widgets first, then layouts, then translation and the button connections.
 */
#include "editor/dialogs/add_url.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "editor/dialogs/dialog_heading.h"
#include "editor/translate_form.h"

namespace tuvo {

TfmAddURL::TfmAddURL(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fmAddURL"));
  setWindowTitle(QStringLiteral("Add URL"));
  QWidget* heading = NewHeadingPanel(
      this, QStringLiteral("Enter an URL Address"),
      QStringLiteral("Enter the full address of the page, for example http://www.example.com/index.html"));
  edURL = new QLineEdit(this);
  edURL->setObjectName(QStringLiteral("edURL"));
  NewOkCancelButtons(this, btnOK, btnCancel);

  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QStringLiteral("Enter URL"), this));
  row->addWidget(edURL, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(heading);
  layout->addLayout(row);
  layout->addLayout(buttons);
  // The width is fixed at 420 pixels at first, while the height comes from sizeHint(), which needs
  // the finished layout.
  resize(420, sizeHint().height());

  TranslateForm(this);
  edURL->setFocus();
  // Escape rejects as QDialog does.
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

}  // namespace tuvo
