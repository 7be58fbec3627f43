// The Forms page: the project's dialog forms, opened in the form designer to add or
// change one, deleted after a question, and previewed; adding and changing a form
// are undoable.
#pragma once

#include <QWidget>
#include <cstdint>

class QListWidget;
class QPushButton;

namespace tuvo {

class TfmProject;
struct UndoRecord;

class TFormsPage : public QWidget {
  Q_OBJECT
 public:
  TFormsPage(TfmProject& window, QWidget* sheet);

  QListWidget* FormsList = nullptr;
  QPushButton *SBAddForm = nullptr, *SBModifyForm = nullptr, *SBDeleteForm = nullptr, *SBPreviewForm = nullptr;

  int32_t SelectedIndex() const;  // -1 without a selected form
  void SelectIndex(int32_t index);
  void FormsListSelectItem();
  void SBAddFormClick(bool modify);
  void SBDeleteFormClick();
  void SBPreviewFormClick();
  void RefreshFormList();

  // Undo steps of kinds 17 and 18.
  void UndoFormAdded(UndoRecord& undo);
  void UndoFormChanged(UndoRecord& undo);

 private:
  TfmProject& window_;
};

}  // namespace tuvo
