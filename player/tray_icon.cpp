/*
 * Puts a popup menu, hint, icon and balloon into the desktop's notification area through Qt,
 * behind ITrayIcon. Control runs backwards for the menu: Qt's aboutToShow signal asks the stored
 * source for the current popup and refills one long-lived QMenu from it. Both accessors at the end
 * return a reference to a function-local static, so assigning through it changes what later
 * callers get.
 */
#include "player/tray_icon.h"

#include <QMenu>
#include <QSystemTrayIcon>

#include "player/menu_view.h"

namespace tuvo {
namespace {

class QtTrayIcon final : public ITrayIcon {
 public:
  QtTrayIcon() {
    QObject::connect(&menu_, &QMenu::aboutToShow, [this] {
      TPlayerPopupMenu* popup = source_ ? source_() : nullptr;
      // With no source or no popup the old entries are removed, so a menu from an earlier opening
      // cannot reappear.
      if (!popup) {
        menu_.clear();
        return;
      }
      // OnPopup runs before the fill, so what it changes in the popup still reaches this opening.
      if (popup->OnPopup) popup->OnPopup();
      FillMenu(menu_, *popup);
    });
    icon_.setContextMenu(&menu_);
  }
  void SetVisible(bool visible) override {
    // Remembered even when no notification area exists, so Visible() reports the last request and
    // not what is on screen.
    visible_ = visible;
    // Without a notification area there is nothing to show; the character runs on.
    if (QSystemTrayIcon::isSystemTrayAvailable()) icon_.setVisible(visible);
  }
  bool Visible() const override { return visible_; }
  void SetHint(const std::string& hint) override { icon_.setToolTip(QString::fromLatin1(hint.c_str())); }
  void SetMenu(std::function<TPlayerPopupMenu*()> menu) override { source_ = std::move(menu); }
  void SetIcon(const QIcon& icon) override { icon_.setIcon(icon); }
  void ShowBalloon(const std::string& title, const std::string& text, int iconType, int timeoutSeconds) override {
    QSystemTrayIcon::MessageIcon kind = QSystemTrayIcon::NoIcon;
    if (iconType == 1) kind = QSystemTrayIcon::Information;
    if (iconType == 2) kind = QSystemTrayIcon::Warning;
    if (iconType == 3) kind = QSystemTrayIcon::Critical;
    // Only the low byte of the timeout counts: 10 gives 10000 ms, 256 gives 0 and 300 gives 44000.
    icon_.showMessage(QString::fromLatin1(title.c_str()), QString::fromLatin1(text.c_str()), kind,
                      (timeoutSeconds & 0xFF) * 1000);
  }
  void HideBalloon() override {}

 private:
  QSystemTrayIcon icon_;
  QMenu menu_;
  std::function<TPlayerPopupMenu*()> source_;
  bool visible_ = false;
};

}  // namespace

std::function<std::unique_ptr<ITrayIcon>()>& TrayIconFactory() {
  static std::function<std::unique_ptr<ITrayIcon>()> factory = [] { return std::make_unique<QtTrayIcon>(); };
  return factory;
}

std::function<bool()>& TrayIconAvailable() {
  static std::function<bool()> available = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
  return available;
}

}  // namespace tuvo
