// "Welcome": starts a blank project, the wizard, the open dialog or one of the
// recent projects; shown at the first activation and from the Help menu.
#pragma once

#include <QDialog>
#include <QStringList>
#include <cstdint>

class QCheckBox;
class QTreeWidget;
class QToolButton;

namespace tuvo {

class TfmWelcome : public QDialog {
  Q_OBJECT
 public:
  // The choices the window closes with (OK).
  static constexpr uint8_t kBlankProject = 0;
  static constexpr uint8_t kWizard = 1;
  static constexpr uint8_t kOpenProject = 3;
  static constexpr uint8_t kRecentProject = 255;

  // recentFiles: the ";"-separated value of the recent-files setting.
  explicit TfmWelcome(const QString& recentFiles, QWidget* parent = nullptr);

  uint8_t Choice = kBlankProject;
  // The full names of the rows of RecentList, in row order.
  QStringList RecentFiles;

  QToolButton* SBStart = nullptr;
  QToolButton* SBWizard = nullptr;
  QToolButton* SBOpen = nullptr;
  QTreeWidget* RecentList = nullptr;
  QCheckBox* CBDonotshow = nullptr;

  // Choice := the button's tag, closed with OK.
  void SBRegister(uint8_t tag);
  // A double-click opens the selected recent project; with no row selected it does nothing.
  void RecentListDblClick();
};

}  // namespace tuvo
