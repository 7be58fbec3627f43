// "Add Breakpoint": a breakpoint's style and two parameters. Made once at start-up;
// its user fills the lists and attaches the style's change handler.
#pragma once

#include <QDialog>
#include <functional>

class QComboBox;
class QPushButton;

namespace tuvo {

class TfmAddBreakpoint : public QDialog {
  Q_OBJECT
 public:
  explicit TfmAddBreakpoint(QWidget* parent = nullptr);

  // Runs when the style changes and each time the dialog becomes active; may be unset.
  std::function<void()> OnBreakpointStyleChange;
  void FormActivate();

  QComboBox* CBBreakpointStyle = nullptr;
  QComboBox* CBParam1 = nullptr;
  QComboBox* CBParam2 = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
};

// The one instance, made by CreateLongLivedWindows; null before and after.
TfmAddBreakpoint* fmAddBreakpoint();
void CreateAddBreakpoint();
void DestroyAddBreakpoint();

}  // namespace tuvo
