// Turns the pop-up menu records into a Qt menu when it is about to show.
#pragma once

#include <QMenu>

#include "player/popup_menu.h"

namespace tuvo {

// Replaces menu's actions with the visible items of the records (sub-menus for items with
// children); a click calls the item's OnClick after the menu has closed.
void FillMenu(QMenu& menu, TPlayerPopupMenu& popup);

// Pops the records up at the mouse position (the character window's right click).
void PopupAtCursor(TPlayerPopupMenu& popup);

}  // namespace tuvo
