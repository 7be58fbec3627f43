// The process's tray icon behind a small interface: the desktop's notification area
// through Qt, or a fake in tests. With no tray host the character simply runs on.
#pragma once

#include <QIcon>
#include <functional>
#include <memory>
#include <string>

#include "player/popup_menu.h"

namespace tuvo {

class ITrayIcon {
 public:
  virtual ~ITrayIcon() = default;
  virtual void SetVisible(bool visible) = 0;
  virtual bool Visible() const = 0;
  virtual void SetHint(const std::string& hint) = 0;
  // The menu is asked for each time it pops up (the engine may have rebuilt it).
  virtual void SetMenu(std::function<TPlayerPopupMenu*()> menu) = 0;
  virtual void SetIcon(const QIcon& icon) = 0;
  // IconType 0 none, 1 information, 2 warning, 3 error; Timeout in seconds.
  virtual void ShowBalloon(const std::string& title, const std::string& text, int iconType, int timeoutSeconds) = 0;
  virtual void HideBalloon() = 0;
};

// Makes the real tray icon; tests replace the factory.
std::function<std::unique_ptr<ITrayIcon>()>& TrayIconFactory();

// Whether the desktop has a notification area to show the icon in; tests replace it.
std::function<bool()>& TrayIconAvailable();

}  // namespace tuvo
