// The Scripts page: the project's scripts with their descriptions and triggers, and
// the script chooser through which frames, menu items, forms and animation events
// pick, edit or create a script.
#pragma once

#include <QWidget>
#include <cstdint>
#include <string>

class QPushButton;
class QTreeWidget;

namespace tuvo {

class TfmProject;
class TKPF;

// The chooser's texts at the top of the script editor's name box.
extern const char kSelectNoneScript[];
extern const char kCreateNewScript[];

class TScriptsPage : public QWidget {
  Q_OBJECT
 public:
  TScriptsPage(TfmProject& window, QWidget* sheet);

  QTreeWidget* ScriptsList = nullptr;
  QPushButton *SBAddScript = nullptr, *SBModifyScript = nullptr, *SBDeleteScript = nullptr, *SBSortScript = nullptr;

  // The selected row's script id; -1 without one.
  int32_t SelectedId() const;
  void SelectId(int32_t id);
  // The row whose caption equals name is selected (none: no selection).
  void SelectScriptByName(const QString& name);
  void ScriptsListSelectItem();

  // The script chooser: tag 0 a new script (out: its id, 0 when cancelled), 1 edit
  // the selected script, id + 2 choose starting at that script (out: the chosen id,
  // -1 for none, 0 for no change).
  void SBAddScriptClick(int32_t& tag);
  void NewScript();
  void SBModifyScriptClick();
  void SBDeleteScriptClick();
  void actSortScriptExecute();
  void RefreshScriptList();

  // The caption of a trigger in the list.
  static QString TriggerText(int32_t trigger);

 private:
  TfmProject& window_;
};

// Frames, menu items, animation events and call-script lines that name the script
// lose it (-1); true when anything changed.
bool ClearScriptReferences(TKPF& project, int32_t scriptId);
// Scripts ordered by name without regard to case; equal names keep their order.
void SortScriptsByName(TKPF& project);

}  // namespace tuvo
