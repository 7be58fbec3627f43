/*
 * Shows the project options as a check list and answers for their state when the project is
 * written. Fill loads the marks from the model, and a later change by the user only marks the
 * project as modified. The marks themselves stay in the list until they are read through Count and
 * Checked.
 */
#include "editor/pages/settings_page.h"

#include <QListWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "editor/pages/page_panels.h"
#include "editor/project_window.h"
#include "editor/translate_form.h"
#include "model/target_settings.h"

namespace tuvo {

TSettingsPage::TSettingsPage(TfmProject& window, QWidget* sheet) : QWidget(sheet), window_(window) {
  setObjectName(QStringLiteral("PNSettings"));
  auto* outer = new QVBoxLayout(sheet);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(this);
  auto* layout = new QVBoxLayout(this);
  AddPageHeading(this, layout, "Deskling Settings", "Create or modify your deskling settings.");
  CLSetting = new QListWidget(this);
  CLSetting->setObjectName(QStringLiteral("CLSetting"));
  layout->addWidget(CLSetting, 1);
  // Setting up rows also emits itemChanged; without the flag, Fill would mark the project as
  // modified.
  connect(CLSetting, &QListWidget::itemChanged, this, [this] {
    if (!filling_) CLSettingClick();
  });
  window_.Project().OptionList = this;
}

TSettingsPage::~TSettingsPage() = default;

void TSettingsPage::Fill() {
  filling_ = true;
  CLSetting->clear();
  const TKPFEditor& e = window_.Project();
  if (e.Plugins)
    for (size_t i = 0; i < e.Plugins->SettingListData.size(); ++i) {
      auto* item = new QListWidgetItem(TranslateQText(AnsiText(e.Plugins->SettingListData[i])), CLSetting);
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      item->setCheckState(e.OptionEnabled(static_cast<int>(i)) ? Qt::Checked : Qt::Unchecked);
    }
  filling_ = false;
}

void TSettingsPage::CLSettingClick() { window_.SetModified(true); }

int TSettingsPage::Count() const {
  const TKPFEditor& e = window_.Project();
  const int captions = e.Plugins ? static_cast<int>(e.Plugins->SettingListData.size()) : 0;
  // The longest source wins: before Fill, with 40 option bytes and 38 captions, the count is 40.
  return std::max({CLSetting->count(), static_cast<int>(e.Options.Bytes().size()), captions});
}

bool TSettingsPage::Checked(int index) const {
  // A row's mark outranks the stored byte, since the user may have changed it after Fill.
  if (index < CLSetting->count()) return CLSetting->item(index)->checkState() == Qt::Checked;
  const TKPFEditor& e = window_.Project();
  if (static_cast<size_t>(index) < e.Options.Bytes().size()) return e.OptionEnabled(index);
  // Not shown yet: what the writer gives a project without option bytes.
  return index == poDragging || index == poTrayIcon;
}

}  // namespace tuvo
