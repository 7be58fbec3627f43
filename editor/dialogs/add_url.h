// "Add URL": the web address of a new URL frame (also shows a URL frame's address).
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace tuvo {

class TfmAddURL : public QDialog {
  Q_OBJECT
 public:
  explicit TfmAddURL(QWidget* parent = nullptr);

  QLineEdit* edURL = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
};

}  // namespace tuvo
