/*
 * Shows the project's forms as icons whose row numbers are their positions in Forms, and runs add,
 * modify, delete and preview on the selected one. Designing works on a TFormDesignerChoice, and
 * the form list changes only after the dialog is accepted. RefreshFormList has to follow a change
 * to Forms, since the handlers turn the selected row straight into an index. Undo records carry
 * both a position and an id, and the undo steps act only where the two still agree.
 */
#include "editor/pages/forms_page.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "editor/data_module.h"
#include "editor/pages/page_panels.h"
#include "editor/project_dialogs.h"
#include "editor/project_window.h"
#include "editor/translate_form.h"
#include "editor/user_prompts.h"

namespace tuvo {
namespace {

constexpr int kFormImage = 34;

}  // namespace

TFormsPage::TFormsPage(TfmProject& window, QWidget* sheet) : QWidget(sheet), window_(window) {
  setObjectName(QStringLiteral("PNForms"));
  auto* outer = new QVBoxLayout(sheet);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(this);
  auto* layout = new QVBoxLayout(this);
  AddPageHeading(this, layout, "Forms", "Create or modify user interface forms for your deskling project.");
  auto* row = new QHBoxLayout;
  layout->addLayout(row, 1);
  QVBoxLayout* column = AddCommandColumn(this, row);
  SBAddForm = AddPageButton(this, column, "SBAddForm", "Add Form", "Add a new form");
  SBModifyForm = AddPageButton(this, column, "SBModifyForm", "Modify Form", "Modify selected form", 1);
  SBDeleteForm = AddPageButton(this, column, "SBDeleteForm", "Delete Form", "Delete selected form", 1);
  SBPreviewForm = AddPageButton(this, column, "SBPreviewForm", "Preview Form", "Preview selected form", 1);
  column->addStretch(1);
  FormsList = new QListWidget(this);
  FormsList->setObjectName(QStringLiteral("FormsList"));
  FormsList->setToolTip(QStringLiteral("Forms's List"));
  FormsList->setViewMode(QListView::IconMode);
  row->addWidget(FormsList, 1);
  for (QPushButton* b : {SBModifyForm, SBDeleteForm, SBPreviewForm}) b->setEnabled(false);

  connect(SBAddForm, &QPushButton::clicked, this, [this] { SBAddFormClick(false); });
  connect(SBModifyForm, &QPushButton::clicked, this, [this] { SBAddFormClick(true); });
  connect(SBDeleteForm, &QPushButton::clicked, this, [this] { SBDeleteFormClick(); });
  connect(SBPreviewForm, &QPushButton::clicked, this, [this] { SBPreviewFormClick(); });
  connect(FormsList, &QListWidget::itemSelectionChanged, this, [this] { FormsListSelectItem(); });
  connect(FormsList, &QListWidget::itemDoubleClicked, this, [this] { SBAddFormClick(true); });
}

// Rows and Forms match one to one after RefreshFormList. A row past the end of Forms counts as no
// selection, so callers may index Forms with any result that is not -1.
int32_t TFormsPage::SelectedIndex() const {
  const QList<QListWidgetItem*> selected = FormsList->selectedItems();
  if (selected.isEmpty()) return -1;
  const int32_t row = FormsList->row(selected.front());
  return row < static_cast<int32_t>(window_.Project().Forms.size()) ? row : -1;
}

// The old selection is dropped first, so an index with no row leaves nothing selected.
void TFormsPage::SelectIndex(int32_t index) {
  FormsList->clearSelection();
  if (QListWidgetItem* item = FormsList->item(index)) {
    FormsList->setCurrentItem(item);
    item->setSelected(true);
  }
  FormsListSelectItem();
}

void TFormsPage::FormsListSelectItem() {
  const bool selected = SelectedIndex() >= 0;
  for (QPushButton* b : {SBModifyForm, SBDeleteForm, SBPreviewForm}) b->setEnabled(selected);
}

void TFormsPage::SBAddFormClick(bool modify) {
  TKPFEditor& e = window_.Project();
  const int32_t index = SelectedIndex();
  if (modify && index < 0) return;
  TFormDesignerChoice form;
  form.Editor = &e;
  if (modify) {
    const TTuvoForm& f = *e.Forms[static_cast<size_t>(index)];
    form.Records = f.Records();
    form.Name = f.Name;
  }
  // Only Records and Name are read back from the choice; raising this copy of the id would not
  // change the project's counter.
  form.NextFormId = e.NextFormId;
  form.ChooseScript = [this](int32_t& tag) { ProjectDialogs().ChooseScript(window_, tag); };
  if (!ProjectDialogs().DesignForm(&window_, form)) return;
  UndoRecord undo;
  TTuvoForm* target = nullptr;
  if (modify) {
    target = e.Forms[static_cast<size_t>(index)].get();
    undo.kind = 18;
    undo.a = index;
    undo.b = target->Id;
    // The old form is saved before SetRecords and the new name overwrite it below; UndoFormChanged
    // loads it from these bytes.
    TMemoryStream before;
    target->SaveToStream(before);
    undo.stream = before.TakeBytes();
  } else {
    auto added = std::make_unique<TTuvoForm>();
    // With two forms and NextFormId 7, the new form gets id 7 at position 2 and the counter
    // becomes 8. The position is taken after push_back, hence the minus one. target stays valid
    // because moving the unique_ptr does not move the form itself.
    added->Id = e.NextFormId;
    target = added.get();
    e.Forms.push_back(std::move(added));
    undo.kind = 17;
    undo.a = static_cast<int32_t>(e.Forms.size()) - 1;
    undo.b = target->Id;
    ++e.NextFormId;
  }
  window_.Undo() = std::move(undo);
  target->SetRecords(std::move(form.Records));
  target->Name = form.Name;
  e.RebuildMenus();
  window_.SetModified(true);
  RefreshFormList();
}

void TFormsPage::SBDeleteFormClick() {
  const int32_t index = SelectedIndex();
  if (index < 0) return;
  const QString caption = FormsList->item(index)->text();
  if (!AskUser().Confirm(TranslateQText(QStringLiteral("Delete form")) + QLatin1Char(' ') + caption)) return;
  TKPFEditor& e = window_.Project();
  // Later forms drop one position. An undo record for id 7 at position 2 no longer matches after
  // form 0 is deleted, and the range and id tests make that undo do nothing.
  e.Forms.erase(e.Forms.begin() + index);
  window_.SetModified(true);
  RefreshFormList();
}

void TFormsPage::SBPreviewFormClick() {
  const int32_t index = SelectedIndex();
  if (index < 0) return;
  TKPFEditor& e = window_.Project();
  ProjectDialogs().PreviewForm(&window_, e, *e.Forms[static_cast<size_t>(index)]);
}

void TFormsPage::RefreshFormList() {
  FormsList->setUpdatesEnabled(false);
  FormsList->clear();
  for (const auto& f : window_.Project().Forms)
    FormsList->addItem(new QListWidgetItem(DM().ImageList.Icon(kFormImage), AnsiText(f->Name)));
  FormsList->setUpdatesEnabled(true);
  // Clearing the list dropped the selection, so the buttons must be worked out again.
  FormsListSelectItem();
}

// Forms are named by position: a step acts only while the form there has the
// recorded id.
void TFormsPage::UndoFormAdded(UndoRecord& undo) {
  TKPFEditor& e = window_.Project();
  if (undo.a < 0 || undo.a >= static_cast<int32_t>(e.Forms.size()) || e.Forms[static_cast<size_t>(undo.a)]->Id != undo.b)
    return;
  e.Forms.erase(e.Forms.begin() + undo.a);
  // The id is handed back only when it was the last one given out: for id 7 a counter of 8 goes
  // back to 7, but a counter of 9 stays, or a later form could get an id already handed out.
  if (e.NextFormId == undo.b + 1) e.NextFormId = undo.b;
  RefreshFormList();
}

void TFormsPage::UndoFormChanged(UndoRecord& undo) {
  TKPFEditor& e = window_.Project();
  if (undo.a < 0 || undo.a >= static_cast<int32_t>(e.Forms.size()) || e.Forms[static_cast<size_t>(undo.a)]->Id != undo.b)
    return;
  // Loading goes into a fresh form, so a stream that throws leaves the present form untouched.
  auto restored = std::make_unique<TTuvoForm>();
  try {
    TMemoryStream s(undo.stream);
    restored->LoadFromStream(s);
  } catch (const std::exception&) {
    return;
  }
  e.Forms[static_cast<size_t>(undo.a)] = std::move(restored);
  RefreshFormList();
}

}  // namespace tuvo
