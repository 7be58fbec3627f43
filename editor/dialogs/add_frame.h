// "Add Picture to Frame": the picture files that become new frames, with their delay,
// insertion place and how a picture of another size is placed. The caller presets
// edAfter and reads the rest after OK.
#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>

#include "util/colors.h"
#include "util/stream_io.h"

class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace tuvo {

class TColorSwatch;
class TItemRadioGroup;

// The picture filter of the frame dialogs, "caption|patterns" pairs.
extern const char* const kAddFramePictureFilter;
// "caption|patterns|caption|patterns..." as a file dialog's filter list.
QString PictureDialogFilter(const char* filter);

// Sorted without regard to letter case (equal names keep one fixed order).
void SortFileNames(TStrings& names);

class TfmAddFrame : public QDialog {
  Q_OBJECT
 public:
  explicit TfmAddFrame(QWidget* parent = nullptr);

  // The chosen files' full names, in the order shown.
  TStrings Files() const;
  // Appends files to the list (their names shown without folder).
  void AddFiles(const TStrings& files);

  QListWidget* FileListBox = nullptr;
  QFrame* Bevel1 = nullptr;
  QLabel* Image1 = nullptr;
  QLineEdit* edDelay = nullptr;
  QSpinBox* edAfter = nullptr;
  TItemRadioGroup* RGPosition = nullptr;
  TItemRadioGroup* RGSpace = nullptr;
  TColorSwatch* Shape1 = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnAddFile = nullptr;
  QPushButton* btnAddFolder = nullptr;
  QPushButton* btnUp = nullptr;
  QPushButton* btnDown = nullptr;
  QPushButton* btnRemove = nullptr;
  QPushButton* btnClear = nullptr;
  QPushButton* btnSort = nullptr;

  // The picture dialog of Add File: several files from a start folder; none = cancelled.
  std::function<QStringList(QWidget* parent, const QString& folder, const QString& filter)> askFiles;

  void btnAddFileClick();
  void btnAddFolderClick();
  void FileListBoxClick();
  void btnUpClick();
  void btnDownClick();
  void btnRemoveClick();
  void btnClearClick();
  void btnSortClick();

 private:
  void Exchange(int row, int other);
  void ClearPreview();
};

}  // namespace tuvo
