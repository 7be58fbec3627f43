// The Variables page: the project's own variables with their types and starting
// values; every change goes through the project editor's variable commands.
#pragma once

#include <QWidget>
#include <cstdint>

class QPushButton;
class QTreeWidget;

namespace tuvo {

class TfmProject;

class TVariablesPage : public QWidget {
  Q_OBJECT
 public:
  TVariablesPage(TfmProject& window, QWidget* sheet);

  QTreeWidget* VariableList = nullptr;
  QPushButton *SBAddVariable = nullptr, *SBModifyVariable = nullptr, *SBDeleteVariable = nullptr,
              *SBSortVariable = nullptr;

  int32_t SelectedId() const;  // -1 without a selected row
  void SelectId(int32_t id);
  void VariableListSelectItem();
  void SBAddVariableClick(bool modify);
  void SBDeleteVariableClick();
  void actSortVariableExecute();
  void RefreshVariableList();

 private:
  TfmProject& window_;
};

}  // namespace tuvo
