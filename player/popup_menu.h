// The character's pop-up menu as plain records: the standard items and the project's
// items form one tree that a widget adapter turns into a real menu when it pops up.
#pragma once

#include <QImage>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tuvo {

struct TPlayerMenuItem {
  std::string Name;  // the project item's name; empty for standard items
  std::string Caption;
  bool Visible = true;
  bool Enabled = true;
  bool Checked = false;
  bool Separator = false;
  int32_t ScriptId = -1;
  int32_t Tag = 0;  // a project item's record index + 1
  QImage Picture;  // null = none
  std::function<void(TPlayerMenuItem* Sender)> OnClick;
  TPlayerMenuItem* Parent = nullptr;
  std::vector<std::unique_ptr<TPlayerMenuItem>> Items;

  TPlayerMenuItem* Add(std::unique_ptr<TPlayerMenuItem> item) {
    item->Parent = this;
    Items.push_back(std::move(item));
    return Items.back().get();
  }
  void Click() {
    // A copy: the handler may free this item (a shutdown frees the whole menu).
    auto handler = OnClick;
    if (handler) handler(this);
  }
};

struct TPlayerPopupMenu {
  TPlayerMenuItem Root;
  std::function<void()> OnPopup;
  // Lives exactly as long as the menu, so a queued click can tell it is still there.
  std::shared_ptr<int> Alive = std::make_shared<int>(0);
};

}  // namespace tuvo
