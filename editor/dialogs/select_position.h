// "Select Position": the two start-position expressions of an animation, with the
// position templates of the target settings to choose from.
#pragma once

#include <QDialog>
#include <memory>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace tuvo {

class TKPFPlugins;

class TfmSelectPosition2 : public QDialog {
  Q_OBJECT
 public:
  explicit TfmSelectPosition2(QWidget* parent = nullptr);

  // Whose templates LBPosition lists (set before the dialog is shown).
  const TKPFPlugins* Plugins = nullptr;

  QLineEdit* edLeft = nullptr;
  QLineEdit* edTop = nullptr;
  QListWidget* LBPosition = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

  // Lists the templates' captions.
  void FormShow();
  // Template row takes both expressions.
  void LBPositionDblClick(int row);

 protected:
  void showEvent(QShowEvent* event) override;
};

}  // namespace tuvo
