/*
 * Keeps two lists in step: the event kinds from the project's plugin data, and the animations,
 * marked where an animation's group equals the selected kind's row. A click on a mark goes out as
 * an edit command, and EventListSelectItem then redraws the marks from the project, so the list
 * shows what the command left rather than what was clicked. FillEventKinds has to run once the
 * plugin data is there, since the constructor leaves both lists empty.
 */
#include "editor/pages/events_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "editor/action_pictures.h"
#include "editor/data_module.h"
#include "editor/pages/page_panels.h"
#include "editor/project_window.h"
#include "model/target_settings.h"

namespace tuvo {

TEventsPage::TEventsPage(TfmProject& window, QWidget* sheet) : QWidget(sheet), window_(window) {
  setObjectName(QStringLiteral("PNEvents"));
  auto* outer = new QVBoxLayout(sheet);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(this);
  auto* layout = new QVBoxLayout(this);
  AddPageHeading(this, layout, "Events",
                 "Assign events to animations, if more than one animations per event than deskling will pick them "
                 "randomly.");
  auto* row = new QHBoxLayout;
  layout->addLayout(row, 1);
  EventList = new QListWidget(this);
  EventList->setObjectName(QStringLiteral("EventList"));
  EventList->setToolTip(QStringLiteral("Event's List"));
  EventList->setCursor(Qt::PointingHandCursor);
  row->addWidget(EventList);
  CLBAnimations = new QListWidget(this);
  CLBAnimations->setObjectName(QStringLiteral("CLBAnimations"));
  row->addWidget(CLBAnimations, 1);
  PNInfoEvents = new QLabel(this);
  PNInfoEvents->setObjectName(QStringLiteral("PNInfoEvents"));
  layout->addWidget(PNInfoEvents);

  connect(EventList, &QListWidget::itemSelectionChanged, this, [this] { EventListSelectItem(); });
  connect(CLBAnimations, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    if (!filling_) CLBAnimationsClickCheck(CLBAnimations->row(item));
  });
  // The handler holds this page's pointer, so the page has to live as long as the project can
  // report group changes.
  window_.Project().OnAfterGroupChange = [this](TTuvoEvent* a) { AfterGroupChange(a); };
}

void TEventsPage::FillEventKinds() {
  const int selected = EventList->currentRow();
  EventList->clear();
  const TKPFEditor& e = window_.Project();
  // Without Plugins the list stays empty. Kind i takes the icon at kBuiltInImageCount + i, so the
  // image list must hold the kinds' pictures in the same order from that place on.
  if (e.Plugins)
    for (size_t i = 0; i < e.Plugins->EventList.size(); ++i)
      EventList->addItem(new QListWidgetItem(DM().ImageList.Icon(kBuiltInImageCount + static_cast<int>(i)),
                                             AnsiText(e.Plugins->EventList[i].Caption)));
  if (selected >= 0 && selected < EventList->count()) EventList->setCurrentRow(selected);
  EventListSelectItem();
}

void TEventsPage::EventListSelectItem() {
  const TKPFEditor& e = window_.Project();
  const int kind = EventList->currentRow();
  if (kind >= 0 && e.Plugins && kind < static_cast<int>(e.Plugins->EventList.size())) {
    const TKPFEventItem& item = e.Plugins->EventList[static_cast<size_t>(kind)];
    PNInfoEvents->setText(QStringLiteral(" ") + AnsiText(item.Caption) + QStringLiteral(" : ") + AnsiText(item.Hint));
  }
  // setText and setCheckState fire itemChanged; filling_ keeps these changes from being taken for
  // clicks and sent back as commands. Rows already present are rewritten in place, and only
  // surplus ones are deleted.
  filling_ = true;
  while (CLBAnimations->count() > static_cast<int>(e.Animations.size())) delete CLBAnimations->takeItem(CLBAnimations->count() - 1);
  for (size_t i = 0; i < e.Animations.size(); ++i) {
    QListWidgetItem* row = CLBAnimations->item(static_cast<int>(i));
    if (!row) {
      row = new QListWidgetItem(CLBAnimations);
      row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
    }
    row->setText(AnsiText(e.Animations[i]->Name));
    row->setCheckState(kind >= 0 && e.Animations[i]->Group == kind ? Qt::Checked : Qt::Unchecked);
  }
  filling_ = false;
}

void TEventsPage::CLBAnimationsClickCheck(int row) {
  TKPFEditor& e = window_.Project();
  QListWidgetItem* item = CLBAnimations->item(row);
  if (!item || row >= static_cast<int>(e.Animations.size())) return;
  const bool checked = item->checkState() == Qt::Checked;
  const int kind = EventList->currentRow();
  if (checked && kind < 0) {
    EventListSelectItem();  // no kind to join: the mark goes again
    return;
  }
  const TTuvoEvent& a = *e.Animations[static_cast<size_t>(row)];
  // A kind's row is also its group number, so a check under row 5 stores 5. Clearing a mark still
  // has to store some group, hence the pair 3 and 0.
  const int32_t group = checked ? kind : (a.Group == 3 ? 0 : 3);
  e.ExecuteCommand(ecAnimationProperty, TEditArgs(a.Id, std::string(1, aoGroup), group));
  EventListSelectItem();
}

void TEventsPage::AfterGroupChange(TTuvoEvent* animation) {
  TKPFEditor& e = window_.Project();
  // Names are compared exactly, and each longer name is counted again. With two others called Walk
  // the name becomes Walk2; if one other is already Walk2, it becomes Walk21, and the loop ends
  // when the count is 0.
  for (;;) {
    const auto others = std::count_if(e.Animations.begin(), e.Animations.end(), [&](const auto& a) {
      return a.get() != animation && a->Name == animation->Name;
    });
    if (others == 0) break;
    animation->Name += std::to_string(others);
  }
  if (e.FillAnimationBrowser) e.FillAnimationBrowser(255);
}

}  // namespace tuvo
