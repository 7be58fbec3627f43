// "Resources Import": whether an import from another project takes its sounds, its
// animations or both.
#pragma once

#include <QDialog>

class QCheckBox;
class QPushButton;

namespace tuvo {

class TfmResourcesImport : public QDialog {
  Q_OBJECT
 public:
  explicit TfmResourcesImport(QWidget* parent = nullptr);

  QCheckBox* CBSounds = nullptr;
  QCheckBox* CBAnimations = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
};

}  // namespace tuvo
