// "Add Variable": one script variable's name, type and starting value, with the name
// checked for its form and against the project's other variables.
#pragma once

#include <QDialog>
#include <string>

class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace tuvo {

class TKPF;

class TfmEditVariable : public QDialog {
  Q_OBJECT
 public:
  explicit TfmEditVariable(QWidget* parent = nullptr);

  // Set by the caller: the project whose variables the name must not clash with, and
  // the variable's name before the edit (empty when one is added).
  const TKPF* Project = nullptr;
  std::string OldName;

  // Shows the value editor of the chosen type.
  void CBVariableTypeClick();
  // Closes with OK only for a valid name no other variable carries.
  void btnOKClick();
  // The text value in the text editor; on OK its lines come back.
  void SBBrowseTextClick();

  QLineEdit* edVariableName = nullptr;
  QComboBox* CBVariableType = nullptr;
  QSpinBox* edNumberDefaultValue = nullptr;
  QLineEdit* edTextDefaultValue = nullptr;
  QToolButton* SBBrowseText = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
};

}  // namespace tuvo
