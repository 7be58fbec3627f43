// The editor's balloon: a borderless window with text in a small HTML subset inside
// a rounded box whose tail points down-left, optionally with a row of round buttons
// (then it is modal and returns the pressed button's result) and a display time.
#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "util/colors.h"
#include "util/html_pars.h"

class QDialog;
class QLabel;
class QWidget;

namespace tuvo::editor {

class TRVRoundButton;

// Outside the box and the tail; cut away by the window's shape.
inline constexpr TColor kHintKeyColor = 0x008000;

// Button flags, one button per set bit.
enum THintButton : uint16_t {
  hbYes = 0x1, hbNo = 0x2, hbOK = 0x4, hbCancel = 0x8, hbAbort = 0x10, hbRetry = 0x20, hbIgnore = 0x40,
  hbAll = 0x80, hbNoToAll = 0x100, hbYesToAll = 0x200, hbHelp = 0x400,
};

// Named colours, or "#RRGGBB"; anything else is black (0x00BBGGRR).
TColor HTMLColorToColor(const std::string& S);

class TRVHint {
 public:
  explicit TRVHint(QWidget* Owner = nullptr);
  ~TRVHint();
  TRVHint(const TRVHint&) = delete;
  TRVHint& operator=(const TRVHint&) = delete;

  TColor Color = clInfoBk;
  bool AutoSize = true;
  std::function<void(TRVHint& Sender, const QString& URL, const QString& Caption)> OnLinkClick;

  // Shows Text with the balloon's bottom-left corner at (X, Y). With Buttons the
  // balloon is modal and the result is the pressed button's; else 0. Timeout counts
  // tenths of a second; 0 keeps it up.
  int Show(const std::string& Text, int X, int Y, uint16_t Buttons = 0, int Timeout = 0);
  void Hide();
  void RenderText(const std::string& Text);
  // The box of W x H with its tail, H + 8 high, on the key colour.
  static void MakeBalloonBitmap(int W, int H, QImage& Bitmap);

  QDialog* Window() const { return window_; }
  QWidget* TextPanel() const { return textPanel_; }
  QWidget* ButtonRow() const { return buttonRow_; }
  std::vector<TRVRoundButton*> Buttons() const;
  const QImage& Picture() const { return picture_; }
  bool TimerActive() const { return timer_.isActive(); }
  int TimerInterval() const { return timer_.interval(); }
  void LinkClick(QLabel* Sender);
  // The display time ended.
  void TimerElapsed();

 private:
  void SetButtons(uint16_t Flags);
  void CenterButtons();
  void UpdateBalloonPicture();

  std::unique_ptr<QDialog> owned_;
  QDialog* window_ = nullptr;
  QWidget* outerPanel_ = nullptr;
  QWidget* textPanel_ = nullptr;
  QLabel* image_ = nullptr;
  QWidget* buttonRow_ = nullptr;
  std::vector<TRVRoundButton*> buttons_;  // owned by the row
  QImage picture_;
  QTimer timer_;
};

// Lays the items out as labels and rules in TextPanel (what an earlier layout made
// is freed first); a BODY BGCOLOR sets Background.
void LayoutHTML(QWidget* TextPanel, const std::vector<html_pars::THTMLItem>& Items, QColor& Background,
                const std::function<void(QLabel*)>& LinkHandler);

}  // namespace tuvo::editor
