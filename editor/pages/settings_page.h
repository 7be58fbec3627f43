// The Settings page: the check list of the project options. The project writer
// reads the check marks through the editor's option list.
#pragma once

#include <QWidget>

#include "model/kpf.h"

class QListWidget;

namespace tuvo {

class TfmProject;

class TSettingsPage : public QWidget, public IOptionList {
  Q_OBJECT
 public:
  TSettingsPage(TfmProject& window, QWidget* sheet);
  ~TSettingsPage() override;

  QListWidget* CLSetting = nullptr;

  // One row per option caption of the target settings, checked as the project's
  // option bytes say.
  void Fill();
  void CLSettingClick();

  // Option bytes beyond the captions are written back as they were read.
  int Count() const override;
  bool Checked(int index) const override;

 private:
  TfmProject& window_;
  bool filling_ = false;
};

}  // namespace tuvo
