// The numbered warning with its "Do not show this warning again" box; the answer
// is kept per warning number in the settings ("Err" + number).
#pragma once

#include <QDialog>
#include <cstdint>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

namespace tuvo {

// The text of a warning number; empty for a number without one.
QString WarningText(uint16_t number);

class TfmWarning : public QDialog {
  Q_OBJECT
 public:
  explicit TfmWarning(QWidget* parent = nullptr);

  // Shows warning WarningNo modally unless the user has suppressed it; afterwards
  // ModalResult() is Accepted (suppressed, or OK) or Rejected (Cancel).
  void Execute();
  int ModalResult() const { return modalResult_; }

  uint16_t WarningNo = 0;
  QPlainTextEdit* Info = nullptr;
  QCheckBox* CBDonotShowAgain = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

 private:
  void btnOKClick();
  int modalResult_ = QDialog::Rejected;
};

// Shows one warning in a window of its own: what the model's readers call.
bool ShowWarning(uint16_t number);

}  // namespace tuvo
