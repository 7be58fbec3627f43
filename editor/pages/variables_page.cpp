/*
 * Lists the project's script variables with type and starting value, and passes adding, modifying,
 * deleting and sorting on to the model. Each row carries the variable's id, because the list
 * leaves some variables out and a row number is therefore no index into Variables. The edit
 * methods do not touch the rows: they change the model, and RefreshVariableList rebuilds the list
 * from it. SelectedId checks the id against the model before anything acts on it.
 */
#include "editor/pages/variables_page.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "editor/data_module.h"
#include "editor/pages/page_panels.h"
#include "editor/project_dialogs.h"
#include "editor/project_window.h"
#include "editor/translate_form.h"
#include "editor/user_prompts.h"
#include "model/variant.h"

namespace tuvo {
namespace {

// The id is stored in column 0 of each row; SelectedId and SelectId both read it from there.
constexpr int kIdRole = Qt::UserRole;
constexpr int kVariableImage = 41;

QString T(const char* text) { return TranslateQText(QString::fromLatin1(text)); }

}  // namespace

TVariablesPage::TVariablesPage(TfmProject& window, QWidget* sheet) : QWidget(sheet), window_(window) {
  setObjectName(QStringLiteral("PNVariables"));
  auto* outer = new QVBoxLayout(sheet);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(this);
  auto* layout = new QVBoxLayout(this);
  AddPageHeading(this, layout, "Variables", "Create or modify global variables for your scripts.");
  auto* row = new QHBoxLayout;
  layout->addLayout(row, 1);
  QVBoxLayout* column = AddCommandColumn(this, row);
  SBAddVariable = AddPageButton(this, column, "SBAddVariable", "Add Variable", "Add a new variable");
  SBModifyVariable = AddPageButton(this, column, "SBModifyVariable", "Modify Variable", "Modify selected variable", 1);
  SBDeleteVariable = AddPageButton(this, column, "SBDeleteVariable", "Delete Variable", "Delete selected variable", 1);
  SBSortVariable = AddPageButton(this, column, "SBSortVariable", "Sort Variable", "Sort variable by name");
  column->addStretch(1);
  VariableList = new QTreeWidget(this);
  VariableList->setObjectName(QStringLiteral("VariableList"));
  VariableList->setRootIsDecorated(false);
  VariableList->setSelectionBehavior(QAbstractItemView::SelectRows);
  VariableList->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("Starting Value")});
  VariableList->setColumnWidth(0, 110);
  VariableList->setColumnWidth(1, 80);
  VariableList->setColumnWidth(2, 150);
  row->addWidget(VariableList, 1);
  // These wait for a selection or, for Sort, for a refill; Add is available from the start.
  for (QPushButton* b : {SBModifyVariable, SBDeleteVariable, SBSortVariable}) b->setEnabled(false);

  connect(SBAddVariable, &QPushButton::clicked, this, [this] { SBAddVariableClick(false); });
  connect(SBModifyVariable, &QPushButton::clicked, this, [this] { SBAddVariableClick(true); });
  connect(SBDeleteVariable, &QPushButton::clicked, this, [this] { SBDeleteVariableClick(); });
  connect(SBSortVariable, &QPushButton::clicked, this, [this] { actSortVariableExecute(); });
  connect(VariableList, &QTreeWidget::itemSelectionChanged, this, [this] { VariableListSelectItem(); });
  connect(VariableList, &QTreeWidget::itemDoubleClicked, this, [this] { SBAddVariableClick(true); });
}

int32_t TVariablesPage::SelectedId() const {
  const QList<QTreeWidgetItem*> selected = VariableList->selectedItems();
  if (selected.isEmpty()) return -1;
  const int32_t id = selected.front()->data(0, kIdRole).toInt();
  // The row may still show a variable that the model has dropped, so the id is looked up before it
  // is returned. Callers can then dereference VariableById without a null check of their own.
  return window_.Project().VariableById(id) ? id : -1;
}

// With an id that has no row, the selection stays empty and Modify and Delete end up disabled.
void TVariablesPage::SelectId(int32_t id) {
  VariableList->clearSelection();
  for (int i = 0; i < VariableList->topLevelItemCount(); ++i)
    if (QTreeWidgetItem* item = VariableList->topLevelItem(i); item->data(0, kIdRole).toInt() == id) {
      VariableList->setCurrentItem(item);
      item->setSelected(true);
      break;
    }
  VariableListSelectItem();
}

void TVariablesPage::VariableListSelectItem() {
  const bool selected = SelectedId() >= 0;
  SBModifyVariable->setEnabled(selected);
  SBDeleteVariable->setEnabled(selected);
}

// Adding and modifying share one dialog. Adding ignores the current selection and starts from an
// empty form; modifying needs a selected variable and returns quietly without one, as when empty
// space was the last thing clicked.
void TVariablesPage::SBAddVariableClick(bool modify) {
  TKPFEditor& e = window_.Project();
  const int32_t id = SelectedId();
  if (modify && id < 0) return;
  TVariableChoice form;
  form.Project = &e;
  if (modify) {
    const TTuvoVariable& v = *e.VariableById(id);
    // OldName keeps the name from before the edit beside the one the user can change.
    form.Name = form.OldName = v.Name;
    // The dialog counts types as 1 for text and 0 for number. Any type other than vtString is
    // offered as a number and comes back as vtInteger.
    form.ValueType = v.ValueType == vtString ? 1 : 0;
    form.Value = VarToText(v.Value);
  }
  if (!ProjectDialogs().EditVariable(&window_, form)) return;
  const uint8_t type = form.ValueType == 1 ? vtString : vtInteger;
  // The two calls take their last arguments in opposite order: ModifyVariable wants the value and
  // then the type, AddVariable the type and then the value.
  if (modify) e.ModifyVariable(id, form.Name, form.Value, type);
  else e.AddVariable(form.Name, type, form.Value);
}

void TVariablesPage::SBDeleteVariableClick() {
  const int32_t id = SelectedId();
  if (id < 0) return;
  // A valid SelectedId means that at least one row is selected, so front is allowed here.
  const QString caption = VariableList->selectedItems().front()->text(0);
  if (!AskUser().Confirm(T("Delete Variable") + QLatin1Char(' ') + caption)) return;
  window_.Project().DeleteVariable(id);
}

void TVariablesPage::actSortVariableExecute() {
  if (!AskUser().Confirm(T("Sort variable by name"))) return;
  // Sorting moves variables but leaves their ids alone, so rows that have not been refilled yet
  // still lead to the right ones.
  window_.Project().SortVariables();
}

void TVariablesPage::RefreshVariableList() {
  const QList<QTreeWidgetItem*> selected = VariableList->selectedItems();
  // The row number and scroll position are taken before clear, which discards both.
  const int row = selected.isEmpty() ? -1 : VariableList->indexOfTopLevelItem(selected.front());
  const int scroll = VariableList->verticalScrollBar()->value();
  VariableList->setUpdatesEnabled(false);
  VariableList->clear();
  const TKPFEditor& e = window_.Project();
  for (const auto& v : e.Variables) {
    // Variables with a nonzero SystemIndex are not listed. With one of these first in the model,
    // row 0 shows the second variable.
    if (v->SystemIndex != 0) continue;
    auto* item = new QTreeWidgetItem(QStringList{AnsiText(v->Name),
                                                 v->ValueType == vtString ? QStringLiteral("Text") : QStringLiteral("Number"),
                                                 AnsiText(VarToText(v->Value))});
    item->setData(0, kIdRole, v->Id);
    item->setIcon(0, DM().ImageList.Icon(kVariableImage));
    VariableList->addTopLevelItem(item);
  }
  VariableList->setUpdatesEnabled(true);
  SBSortVariable->setEnabled(e.Variables.size() > 1);
  VariableList->verticalScrollBar()->setValue(scroll);
  // The selection returns to the same row, whichever variable is there now; after a sort that may
  // be a different one. If the list has become shorter than that, nothing is selected.
  if (QTreeWidgetItem* item = row >= 0 ? VariableList->topLevelItem(row) : nullptr) {
    VariableList->setCurrentItem(item);
    item->setSelected(true);
  }
  // Called directly so that the buttons are right even when no row could be selected again.
  VariableListSelectItem();
}

}  // namespace tuvo
