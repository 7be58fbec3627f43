// The Popup Menu page: the tree of the project's pop-up menu items (each node's
// "state index" is its item's index in the project's menu list), the commands that
// add, remove, move and change items, their undo steps, and the tree's rebuild from
// the model's menu events.
#pragma once

#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tuvo {

class TfmProject;
struct TTuvoMenu;
struct UndoRecord;

class TMenuPage : public QWidget {
  Q_OBJECT
 public:
  // Fills sheet; hooks the project's menu-rebuild events.
  TMenuPage(TfmProject& window, QWidget* sheet);

  QTreeWidget* LBCustomMenu = nullptr;
  QPushButton *SBAddMenu = nullptr, *SBAddSubMenu = nullptr, *SBRemoveMenu = nullptr, *SBAddSeparator = nullptr,
              *SBMoveUpMenu = nullptr, *SBMoveDownMenu = nullptr, *SBEditMenu = nullptr;

  // The selected node's item index; -1 without one.
  int32_t SelectedIndex() const;
  // Selects the first node of item index (none: clears the selection).
  void SelectIndex(int32_t index);

  void LBCustomMenuClick();
  void SBAddMenuClick(bool subMenu);
  void SBAddSeparatorClick();
  void SBRemoveMenuClick();
  void SBMoveUpMenuClick();
  void SBMoveDownMenuClick();
  void LBCustomMenuDblClick();

  // The model's menu events.
  void BeginMenuRebuild();
  void MenuRemoved(int32_t index);
  void MenuAdded(TTuvoMenu* menu);
  void EndMenuRebuild();
  void Clear();

  // Undo steps of kinds 9 to 13.
  void UndoMenuAdded(UndoRecord& undo);
  void UndoMenuMoved(UndoRecord& undo);
  void UndoMenuRemoved(UndoRecord& undo);
  void UndoMenuChanged(UndoRecord& undo);

 private:
  std::vector<std::string> ParentChoices() const;
  void MoveItem(int32_t from, int32_t to, int kind);
  TfmProject& window_;
  std::vector<bool> expandState_;
};

// The item's picture as the tree shows it: its key colour masked when the item is
// transparent; a null image without a picture.
QImage MenuItemImage(const TTuvoMenu& menu);

}  // namespace tuvo
