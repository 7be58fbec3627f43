/*
 * Lists the project's scripts and lets the user add, edit, delete, sort or pick one, working on
 * the model behind window_.Project(). Each row carries its script's id, and the methods hand
 * scripts to one another through the list's selection, which SelectedId checks against the model.
 * Adding, editing and choosing all run through SBAddScriptClick, whose tag is the request on entry
 * and the answer on return. Deleting clears references to a script before the script itself goes.
 * RefreshScriptList rebuilds the rows from the model.
 */
#include "editor/pages/scripts_page.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "editor/data_module.h"
#include "editor/pages/page_panels.h"
#include "editor/project_dialogs.h"
#include "editor/project_window.h"
#include "editor/translate_form.h"
#include "editor/user_prompts.h"
#include "model/frame_operations.h"
#include "model/script_tokens.h"
#include "model/target_settings.h"
#include "util/stream_io.h"

namespace tuvo {

const char kSelectNoneScript[] = "[Select None]";
const char kCreateNewScript[] = "[Create New Script]";

namespace {

// Column 0 of each row holds the script id under this role; it is the only link from a row back to
// its script.
constexpr int kIdRole = Qt::UserRole;
constexpr int kScriptImage = 35;

QString T(const char* text) { return TranslateQText(QString::fromLatin1(text)); }

// A name no script has yet: the name itself, else with the lowest free number after it.
std::string FreeScriptName(const TKPF& project, const std::string& name) {
  auto taken = [&](const std::string& candidate) {
    return std::any_of(project.Scripts.begin(), project.Scripts.end(),
                       [&](const auto& s) { return SameText(s->Name, candidate); });
  };
  if (!taken(name)) return name;
  // Numbering starts at 2: with "Greet" and "Greet2" taken, "Greet" becomes "Greet3". The loop
  // ends because the project holds a finite number of scripts.
  for (int n = 2;; ++n)
    if (!taken(name + std::to_string(n))) return name + std::to_string(n);
}

// Makes a run-script line that calls id call nothing, and returns whether it did. The parameters
// begin with two four-byte integers, the kind and then the script id, so a buffer under 8 bytes is
// left alone. Both reads share the position, so the kind has to be read first.
bool PatchCallScript(TKPFExeAction& line, int32_t id) {
  if ((line.ActionId & kActionIdMask) != scRunScript || line.Params.size() < 8) return false;
  int32_t at = 0;
  if (ReadIntegerFromBuffer(line.Params, at) != pkScript || ReadIntegerFromBuffer(line.Params, at) != id) return false;
  const uint32_t none = 0xFFFFFFFFu;
  // Overwrites bytes 4 to 7, the id, with -1 stored low byte first; the kind in bytes 0 to 3
  // stays.
  for (int i = 0; i < 4; ++i) line.Params[4 + static_cast<size_t>(i)] = static_cast<uint8_t>(none >> (8 * i));
  // The caption, image and first integer are reset along with the id, so the line keeps nothing of
  // its former target.
  line.DisplayText.clear();
  line.ImageIndex = -1;
  if (!line.Ints.empty()) line.Ints[0] = -1;
  return true;
}

}  // namespace

// Expects a real id: with -1, slots that are already empty would match and be reported as changes.
// An animation's cache is dropped whenever one of its frames or event slots changes.
bool ClearScriptReferences(TKPF& project, int32_t scriptId) {
  bool changed = false;
  for (const auto& a : project.Animations) {
    for (const auto& f : a->Frames)
      if (f->ScriptId == scriptId) {
        f->ScriptId = -1;
        a->Cache.Clear();
        changed = true;
      }
    for (int32_t& slot : a->EventScripts)
      if (slot == scriptId) {
        slot = -1;
        a->Cache.Clear();
        changed = true;
      }
  }
  for (const auto& m : project.Menus)
    if (m->ScriptId == scriptId) {
      m->ScriptId = -1;
      changed = true;
    }
  for (const auto& s : project.Scripts) {
    // The script's calls to itself are left as they are and do not count as a change.
    if (s->Id == scriptId) continue;
    // The call stands before "|| changed" on purpose: the other way round, the first hit would
    // short-circuit the rest and leave later lines unpatched.
    for (const auto& line : s->Lines) changed = PatchCallScript(*line, scriptId) || changed;
  }
  return changed;
}

void SortScriptsByName(TKPF& project) {
  std::stable_sort(project.Scripts.begin(), project.Scripts.end(), [](const auto& a, const auto& b) {
    return std::lexicographical_compare(a->Name.begin(), a->Name.end(), b->Name.begin(), b->Name.end(),
                                        [](char x, char y) {
                                          const auto lower = [](char c) {
                                            // Only A to Z are folded. Other bytes compare by
                                            // unsigned value, so an accented letter in an 8-bit
                                            // code page sorts after "z" instead of before "A", as
                                            // it would where char is signed.
                                            return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
                                          };
                                          return static_cast<unsigned char>(lower(x)) <
                                                 static_cast<unsigned char>(lower(y));
                                        });
  });
}

QString TScriptsPage::TriggerText(int32_t trigger) {
  switch (trigger & 0xFFFF) {
    case 1: return QStringLiteral("Close Application");
    case 2: return QStringLiteral("Startup");
    case 3: return QStringLiteral("Every Draw a Frame");
    case 4: return QStringLiteral("Idle");
    case 5: return QStringLiteral("Keypressed");
    case 6: return QStringLiteral("Left Click");
    case 7: return QStringLiteral("Minimize");
    case 8: return QStringLiteral("Restore");
    case 9: return QStringLiteral("On Get Message");
    case 65535: return QStringLiteral("Custom Event");
    default: return QStringLiteral("<none>");
  }
}

TScriptsPage::TScriptsPage(TfmProject& window, QWidget* sheet) : QWidget(sheet), window_(window) {
  setObjectName(QStringLiteral("PNScripts"));
  // The sheet must not have a layout yet, since a QWidget accepts only one. Widgets and layouts
  // belong to their Qt parents, so nothing is freed by hand.
  auto* outer = new QVBoxLayout(sheet);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(this);
  auto* layout = new QVBoxLayout(this);
  AddPageHeading(this, layout, "Scripts", "Create or modify scripts for your deskling project.");
  auto* row = new QHBoxLayout;
  layout->addLayout(row, 1);
  QVBoxLayout* column = AddCommandColumn(this, row);
  SBAddScript = AddPageButton(this, column, "SBAddScript", "Add Script", "Add a new script");
  SBModifyScript = AddPageButton(this, column, "SBModifyScript", "Modify Script", "Modify selected script", 1);
  SBDeleteScript = AddPageButton(this, column, "SBDeleteScript", "Delete Script", "Delete selected script", 1);
  SBSortScript = AddPageButton(this, column, "SBSortScript", "Sort Script", "Sort script by name");
  column->addStretch(1);
  ScriptsList = new QTreeWidget(this);
  ScriptsList->setObjectName(QStringLiteral("ScriptsList"));
  ScriptsList->setRootIsDecorated(false);
  ScriptsList->setSelectionBehavior(QAbstractItemView::SelectRows);
  ScriptsList->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Description"), QStringLiteral("Executed On")});
  ScriptsList->setColumnWidth(0, 180);
  ScriptsList->setColumnWidth(1, 120);
  ScriptsList->setColumnWidth(2, 120);
  row->addWidget(ScriptsList, 1);
  // Modify and Delete wait for a selection, Sort for a refill that finds at least two scripts.
  for (QPushButton* b : {SBModifyScript, SBDeleteScript, SBSortScript}) b->setEnabled(false);

  connect(SBAddScript, &QPushButton::clicked, this, [this] { NewScript(); });
  connect(SBModifyScript, &QPushButton::clicked, this, [this] { SBModifyScriptClick(); });
  connect(SBDeleteScript, &QPushButton::clicked, this, [this] { SBDeleteScriptClick(); });
  connect(SBSortScript, &QPushButton::clicked, this, [this] { actSortScriptExecute(); });
  connect(ScriptsList, &QTreeWidget::itemSelectionChanged, this, [this] { ScriptsListSelectItem(); });
  connect(ScriptsList, &QTreeWidget::itemDoubleClicked, this, [this] { SBModifyScriptClick(); });
  connect(ScriptsList, &QTreeWidget::itemActivated, this, [this] { SBModifyScriptClick(); });
}

int32_t TScriptsPage::SelectedId() const {
  const QList<QTreeWidgetItem*> selected = ScriptsList->selectedItems();
  if (selected.isEmpty()) return -1;
  const int32_t id = selected.front()->data(0, kIdRole).toInt();
  // A row can outlive its script until the next refill, so an id the project no longer knows
  // counts as no selection.
  return window_.Project().ScriptById(id) ? id : -1;
}

// An id without a row leaves nothing selected. The closing call brings the buttons in line in
// either case.
void TScriptsPage::SelectId(int32_t id) {
  ScriptsList->clearSelection();
  for (int i = 0; i < ScriptsList->topLevelItemCount(); ++i)
    if (QTreeWidgetItem* item = ScriptsList->topLevelItem(i); item->data(0, kIdRole).toInt() == id) {
      ScriptsList->setCurrentItem(item);
      item->setSelected(true);
      break;
    }
  ScriptsListSelectItem();
}

// The comparison is exact, including case, and the first match wins. SBAddScriptClick relies on
// the empty selection after a miss to recognise a name that no row has.
void TScriptsPage::SelectScriptByName(const QString& name) {
  ScriptsList->clearSelection();
  for (int i = 0; i < ScriptsList->topLevelItemCount(); ++i)
    if (QTreeWidgetItem* item = ScriptsList->topLevelItem(i); item->text(0) == name) {
      ScriptsList->setCurrentItem(item);
      item->setSelected(true);
      break;
    }
  ScriptsListSelectItem();
}

void TScriptsPage::ScriptsListSelectItem() {
  const bool selected = SelectedId() >= 0;
  SBDeleteScript->setEnabled(selected);
  SBModifyScript->setEnabled(selected);
}

void TScriptsPage::SBAddScriptClick(int32_t& tag) {
  TKPFEditor& e = window_.Project();
  // The request is kept apart because the dialog can rewrite tag through ChooserTag; the code
  // after the dialog tests one or the other deliberately.
  const int32_t request = tag;
  TScriptEditorChoice form;
  form.Editor = &e;
  for (const auto& s : e.Scripts) form.Names.push_back(s->Name);
  // While a script is being edited, the list selection follows the name in the dialog.
  if (request == 1) form.OnNameChange = [this](const std::string& name) { SelectScriptByName(AnsiText(name)); };
  if (e.Plugins)
    for (const std::string& entry : e.Plugins->PlayProperties)
      form.PlayProperties.push_back(entry.substr(0, entry.find(';')));
  // Saved so that cancelling a new script puts the id counter back.
  const int32_t nextId = e.NextScriptId;
  int32_t openedId = -1;
  bool shown = true;
  if (request != 0) {
    if (request >= 2) {
      form.Names.insert(form.Names.begin(), {kCreateNewScript, kSelectNoneScript});
      form.ChooserTag = &tag;
      // The tag is the id plus 2, so 7 opens script 5 and 2 opens script 0.
      SelectId(request - 2);
    }
    // Read before the dialog opens, because OnNameChange can move the selection while it is up.
    openedId = SelectedId();
    if (const TTuvoScript* s = e.ScriptById(openedId)) {
      form.Script = s;
      form.Name = s->Name;
      form.Trigger = s->Trigger;
    } else {
      shown = false;  // nothing to open: as if cancelled
    }
  }
  const bool ok = shown && ProjectDialogs().EditScript(&window_, form);
  if (!ok) {
    // A cancelled chooser answers 0, no change, if a script is still selected and -1 if not. A
    // request for a script that no longer exists therefore ends as -1 without a dialog.
    if (tag >= 2) tag = SelectedId() < 0 ? -1 : 0;
    if (request == 0) e.NextScriptId = nextId;
    return;
  }
  const std::string& name = form.Name;
  // Choosing no script changes nothing in the project; only a chooser call gets -1 back.
  if (tag != 0 && name == kSelectNoneScript) {
    if (tag >= 2) tag = -1;
    return;
  }
  if (tag != 0) {
    // The name chooses the script; a name no script has renames the one opened.
    SelectScriptByName(AnsiText(name));
    int32_t id = SelectedId();
    // Say script 5, "Wave", was opened. If the name comes back as "Hello", which no row has,
    // script 5 is renamed. If it comes back as the name of script 7, the lines and trigger go to 7
    // and script 5 stays untouched.
    if (id < 0 && e.ScriptById(openedId)) id = openedId;
    if (id >= 0) {
      const TTuvoScript* s = e.ScriptById(id);
      e.ModifyScript(id, name, &form.Lines, form.Trigger, s->Description);
      SelectId(id);
      if (tag >= 2) tag = id;
      return;
    }
  }
  // A new script (asked for, or "[Create New Script]" chosen) never replaces one of
  // the same name: it gets a free name.
  const int32_t id = e.AddScript(FreeScriptName(e, name), "", &form.Lines, form.Trigger);
  // Only an id above zero counts as created. Otherwise a chooser call reports 0, no change.
  if (id > 0) {
    SelectId(id);
    tag = id;
  } else {
    tag = request >= 2 ? 0 : tag;
  }
}

void TScriptsPage::NewScript() {
  int32_t tag = 0;
  SBAddScriptClick(tag);
}

void TScriptsPage::SBModifyScriptClick() {
  if (SelectedId() < 0) return;
  int32_t tag = 1;
  SBAddScriptClick(tag);
}

void TScriptsPage::SBDeleteScriptClick() {
  const int32_t id = SelectedId();
  if (id < 0) return;
  TKPFEditor& e = window_.Project();
  const QString caption = ScriptsList->selectedItems().front()->text(0);
  if (!AskUser().Confirm(T("Delete Script") + QLatin1Char(' ') + caption)) return;
  const std::string use = DescribeScriptUse(e, id);
  // The second question appears only when something uses the script.
  if (!use.empty() && !AskUser().Confirm(T("This script is used by") + QStringLiteral("\r\r") + AnsiText(use) +
                                         QStringLiteral("\r\r") + T("Are you sure to delete this script"))) {
    window_.SetModified(true);
    return;
  }
  // References go first, so that none names a script already deleted. The update bracket spans the
  // clearing, the menu rebuild and the deletion.
  e.BeginUpdate();
  if (ClearScriptReferences(e, id) || !use.empty()) {
    e.RebuildMenus();
    // The undo data may name the references just cleared.
    window_.Undo() = UndoRecord();
  }
  e.DeleteScript(id);
  e.EndUpdate();
  window_.SetModified(true);
}

void TScriptsPage::actSortScriptExecute() {
  if (!AskUser().Confirm(T("Sort script by name"))) return;
  // The model is reordered directly, so the rows have to be rebuilt here. References hold ids, not
  // positions, and stay valid.
  SortScriptsByName(window_.Project());
  RefreshScriptList();
  window_.Undo() = UndoRecord();
  window_.SetModified(true);
}

// The selection is restored by row number, not by id: after row 3 is deleted, the script that
// moved up into row 3 is selected. If the last row went, topLevelItem returns null and nothing is
// selected.
void TScriptsPage::RefreshScriptList() {
  const QList<QTreeWidgetItem*> selected = ScriptsList->selectedItems();
  const int row = selected.isEmpty() ? -1 : ScriptsList->indexOfTopLevelItem(selected.front());
  const int scroll = ScriptsList->verticalScrollBar()->value();
  ScriptsList->setUpdatesEnabled(false);
  ScriptsList->clear();
  const TKPFEditor& e = window_.Project();
  for (const auto& s : e.Scripts) {
    auto* item = new QTreeWidgetItem(QStringList{AnsiText(s->Name), AnsiText(s->Description), TriggerText(s->Trigger)});
    item->setData(0, kIdRole, s->Id);
    item->setIcon(0, DM().ImageList.Icon(kScriptImage));
    ScriptsList->addTopLevelItem(item);
  }
  ScriptsList->setUpdatesEnabled(true);
  SBSortScript->setEnabled(e.Scripts.size() > 1);
  ScriptsList->verticalScrollBar()->setValue(scroll);
  if (QTreeWidgetItem* item = row >= 0 ? ScriptsList->topLevelItem(row) : nullptr) {
    ScriptsList->setCurrentItem(item);
    item->setSelected(true);
  }
  ScriptsListSelectItem();
}

}  // namespace tuvo
