/*
 * Builds a Qt menu from the player's own tree of item records and shows it at the mouse pointer.
 * The Qt menu is made afresh for each showing, so the records stay the only lasting state, and a
 * chosen action leads back to its record's Click.
 */
#include "player/menu_view.h"

#include <QCursor>
#include <QPixmap>
#include <QPointer>
#include <QTimer>

namespace tuvo {

namespace {

void FillItems(QMenu& menu, TPlayerMenuItem& root, const std::weak_ptr<int>& alive) {
  menu.clear();
  for (auto& child : root.Items) {
    TPlayerMenuItem* item = child.get();
    if (!item->Visible) continue;
    if (item->Separator) {
      menu.addSeparator();
      continue;
    }
    const QString caption = QString::fromLatin1(item->Caption.c_str());
    if (!item->Items.empty()) {
      QMenu* sub = menu.addMenu(caption);
      if (!item->Picture.isNull()) sub->setIcon(QIcon(QPixmap::fromImage(item->Picture)));
      sub->setEnabled(item->Enabled);
      FillItems(*sub, *item, alive);
      continue;
    }
    QAction* action = menu.addAction(caption);
    if (!item->Picture.isNull()) action->setIcon(QIcon(QPixmap::fromImage(item->Picture)));
    action->setEnabled(item->Enabled);
    // Checkable only while checked, so other items carry no check mark.
    action->setCheckable(item->Checked);
    action->setChecked(item->Checked);
    // Queued: the handler may free the records this menu was built from.
    QObject::connect(action, &QAction::triggered, &menu, [item, alive] {
      // This timer has no context object, so it still fires after the menu is destroyed. The item
      // pointer is used only if the popup's Alive token still exists by then.
      QTimer::singleShot(0, [item, alive] {
        if (!alive.expired()) item->Click();
      });
    });
  }
}

}  // namespace

void FillMenu(QMenu& menu, TPlayerPopupMenu& popup) { FillItems(menu, popup.Root, popup.Alive); }

void PopupAtCursor(TPlayerPopupMenu& popup) {
  // Runs before the menu is filled, so changes it makes to the records show up.
  if (popup.OnPopup) popup.OnPopup();
  QMenu menu;
  FillMenu(menu, popup);
  menu.exec(QCursor::pos());
}

}  // namespace tuvo
