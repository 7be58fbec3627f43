// The character's speech balloon: a rounded box in the tooltip colours with a tail
// pointing down-left, cut from its key colour. Text knows three line prefixes only
// ("<b>", "<u>", "<i>", in that order) and "<br>" between lines; the engine counts
// the display time down in its 100 ms tick, the balloon has no timer of its own.
#pragma once

#include <QImage>
#include <QPoint>
#include <QSize>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "util/colors.h"

class QWidget;

namespace tuvo::player {

// Outside the box and the tail; never part of the window.
inline constexpr TColor kBalloonKeyColor = 0x008000;
// The picture never grows past this on either side: a huge text is cut, not
// allocated.
inline constexpr int kMaxBalloonSide = 2048;

struct TBalloonLine {
  std::string text;  // without its prefixes
  bool bold = false, underline = false, italic = false;
  bool operator==(const TBalloonLine&) const = default;
};

struct TBalloonLayout {
  std::vector<TBalloonLine> lines;
  int lineHeight = 0;
  int width = 0;   // the box: widest line + 8
  int height = 0;  // the box: line height x (1 + number of "<br>") + 8; the tail adds 8
};

// Every "#39", in any letter case, becomes an apostrophe.
std::string ReplaceApostropheCodes(const std::string& text);

// Splits the text into lines and their styles and sizes the box; measure gives a
// line's width in its own style.
TBalloonLayout LayoutBalloonText(const std::string& text, int lineHeight,
                                 const std::function<int(const TBalloonLine&)>& measure);

// Where the picture's top-left goes for its bottom-left corner at (x, y), moved
// inside the screen as far as it fits there.
QPoint BalloonTopLeft(int64_t x, int64_t y, QSize picture, const platform::Rect& screen);

class TRVHint {
 public:
  TRVHint();
  ~TRVHint();
  TRVHint(const TRVHint&) = delete;
  TRVHint& operator=(const TRVHint&) = delete;

  // Renders and shows the text with the balloon's bottom-left corner at (X, Y);
  // an empty text changes nothing.
  void Show(const std::string& Text, int32_t X, int32_t Y);
  void Hide();
  void SetStayOnTop(bool OnTop);
  // Follows the character by the distance it moved.
  void MoveBy(int32_t DX, int32_t DY);
  // Gives the window its shape again (after a window style change).
  void ReapplyShape();
  bool Visible() const;

  // The picture for the text, and the box with its tail on a key-coloured bitmap of
  // W x (H + 8).
  QImage RenderText(const std::string& Text);
  static void DrawBalloon(int W, int H, QImage& Bitmap);

  // With a compositing manager the window is drawn per pixel (key colour clear);
  // without, only the shape cuts it. Decided by the engine before the first show.
  void SetComposited(bool Composited);

  QWidget* Window() const;
  const QImage& Picture() const { return picture_; }
  const TBalloonLayout& Layout() const { return layout_; }

 private:
  void MakeWindow();
  void Place();

  std::unique_ptr<QWidget> window_;
  QImage picture_;
  TBalloonLayout layout_;
  bool composited_ = false;
  bool onTop_ = false;
  // Where the character wants the corner, before the screen moved it in.
  int64_t anchorX_ = 0, anchorY_ = 0;
};

}  // namespace tuvo::player
