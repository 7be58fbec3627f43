// "About Screen Tuvo": product name, description, version and maker.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace tuvo {

class TfmAbout : public QDialog {
  Q_OBJECT
 public:
  explicit TfmAbout(QWidget* parent = nullptr);

  QLabel* Image1 = nullptr;
  QLabel* lbAppName = nullptr;
  QLabel* lbDesc = nullptr;
  QLabel* lbVersion = nullptr;
  QLabel* lbCompany = nullptr;
  QPushButton* btnOK = nullptr;
};

// "Version 2006 (" + the program's version text + ")" + " #Build " + its build number.
QString AboutVersionLine();

}  // namespace tuvo
