// "Options": a check list its user fills, shows modally and reads the check marks of
// (the script editor's set-typed parameters).
#pragma once

#include <QDialog>

class QListWidget;
class QPushButton;

namespace tuvo {

class TfmSetof : public QDialog {
  Q_OBJECT
 public:
  explicit TfmSetof(QWidget* parent = nullptr);

  QListWidget* CLBOptions = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
};

}  // namespace tuvo
