/*
 * Builds a dialog of three drop-down lists and keeps its single shared instance. The lists start
 * empty: the user of the dialog fills them and sets OnBreakpointStyleChange, which runs whenever
 * the style's index changes and at each show.
 */
#include "editor/dialogs/add_breakpoint.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "editor/dialogs/dialog_heading.h"
#include "editor/translate_form.h"

namespace tuvo {
namespace {

// A widget must not outlive the QApplication, so DestroyAddBreakpoint has to run before that ends;
// static destruction would come too late.
std::unique_ptr<TfmAddBreakpoint> g_addBreakpoint;

QComboBox* DropDownList(const QString& name, QWidget* parent) {
  auto* box = new QComboBox(parent);
  box->setObjectName(name);
  box->setEditable(false);
  return box;
}

}  // namespace

TfmAddBreakpoint::TfmAddBreakpoint(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fmAddBreakpoint"));
  setWindowTitle(QStringLiteral("Add Breakpoint"));
  CBBreakpointStyle = DropDownList(QStringLiteral("CBBreakpointStyle"), this);
  CBParam1 = DropDownList(QStringLiteral("CBParam1"), this);
  CBParam2 = DropDownList(QStringLiteral("CBParam2"), this);
  NewOkCancelButtons(this, btnOK, btnCancel);
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("Breakpoint"), this), 0, 0);
  grid->addWidget(CBBreakpointStyle, 0, 1);
  grid->addWidget(CBParam1, 1, 1);
  grid->addWidget(CBParam2, 2, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addStretch(1);
  layout->addLayout(buttons);
  resize(330, 172);

  TranslateForm(this);

  // This signal also follows changes made by code: adding the first style to an empty list moves
  // the index from -1 to 0. The handler must therefore cope with half-filled lists.
  connect(CBBreakpointStyle, &QComboBox::currentIndexChanged, this, [this] {
    if (OnBreakpointStyleChange) OnBreakpointStyleChange();
  });
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Running the handler at each show lets it bring the parameter lists in line with a style that has
// not changed since.
void TfmAddBreakpoint::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormActivate();
}

void TfmAddBreakpoint::FormActivate() {
  if (OnBreakpointStyleChange) OnBreakpointStyleChange();
}

TfmAddBreakpoint* fmAddBreakpoint() { return g_addBreakpoint.get(); }
// A repeated call keeps the existing instance, with its lists and handler.
void CreateAddBreakpoint() {
  if (!g_addBreakpoint) g_addBreakpoint = std::make_unique<TfmAddBreakpoint>();
}
void DestroyAddBreakpoint() { g_addBreakpoint.reset(); }

}  // namespace tuvo
