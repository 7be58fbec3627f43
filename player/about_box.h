// The player's About box. The pop-up menu's "About" item fills Info and lbAppName
// from the character and shows it modally.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QFrame;

namespace tuvo {

// The maker's web address named in the About text and opened by the link.
extern const char* const kMakerWebAddress;

class TfmTuvoViewerAbout : public QDialog {
  Q_OBJECT
 public:
  explicit TfmTuvoViewerAbout(QWidget* parent = nullptr);

  // Opens an address with the desktop's "open"; tests replace it.
  std::function<void(const std::string&)> OpenAddress;

  QFrame* PNAbout = nullptr;
  QLabel* Icon = nullptr;
  QFrame* Bevel3 = nullptr;
  QLabel* lbAppName = nullptr;
  QFrame* Bevel2 = nullptr;
  QFrame* Sh = nullptr;
  QPlainTextEdit* Info = nullptr;
  QFrame* Bevel1 = nullptr;
  QLabel* lbCreated = nullptr;
  QLabel* lblApp = nullptr;
  QPushButton* btnOK = nullptr;

  void lblAppClick();
  // Info takes the size its text needs at its font.
  void FitInfo();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// The default Info text.
std::string DefaultAboutText();

}  // namespace tuvo
