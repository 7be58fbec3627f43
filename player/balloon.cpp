/*
 * Turns a text into a speech balloon picture and shows it in a frameless window at a given corner.
 * A show replaces the apostrophe codes, lays out the lines, draws box and text, then fills, places
 * and masks the window. The picture and the wanted corner are kept, so later moves and style
 * changes work without the text. The window is made only at a show, after the picture, whose size
 * and key colour the placing and the mask need.
 */
#include "player/balloon.h"

#include <QFont>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>
#include <algorithm>

#include "platform/own_moves.h"
#include "player/application.h"
#include "util/balloon_picture.h"
#include "util/file_helpers.h"

namespace tuvo::player {
namespace {

// Longer lines are far wider than the widest picture anyway; measuring them whole
// would only cost time.
constexpr size_t kMaxLineBytes = 4096;

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Measuring and drawing both take their font from here, so a line is as wide on the picture as in
// the layout. Null gives the plain font.
QFont BalloonFont(const TBalloonLine* style) {
  QFont font("Tahoma");
  font.setPointSize(8);
  if (style) {
    font.setBold(style->bold);
    font.setUnderline(style->underline);
    font.setItalic(style->italic);
  }
  return font;
}

QString LineText(const TBalloonLine& line) {
  // Latin-1 has one byte per character, so the cut cannot split one.
  return QString::fromLatin1(line.text.data(), static_cast<qsizetype>(std::min(line.text.size(), kMaxLineBytes)));
}

class TBalloonWidget : public QWidget {
 public:
  TBalloonWidget() {
    // The balloon must not take the keyboard focus from the window the user is typing in.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_NoSystemBackground);
  }
  QImage shown;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // Source mode copies alpha too; blending would leave the previous picture visible under clear
    // pixels.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, shown);
  }
  void showEvent(QShowEvent* e) override {
    QWidget::showEvent(e);
    // It follows the character step by step.
    platform::TrustOwnMoves(windowHandle());
  }
};

}  // namespace

std::string ReplaceApostropheCodes(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    // Near the end compare sees fewer than three characters and simply differs, so a trailing "#3"
    // is kept as it is.
    if (text.compare(i, 3, "#39") == 0) {  // digits have no letter case
      out += '\'';
      i += 3;
    } else {
      out += text[i++];
    }
  }
  return out;
}

TBalloonLayout LayoutBalloonText(const std::string& text, int lineHeight,
                                 const std::function<int(const TBalloonLine&)>& measure) {
  TBalloonLayout layout;
  layout.lineHeight = std::max(1, lineHeight);
  // Lines past the largest picture are counted for the height but never made.
  const size_t maxLines = static_cast<size_t>(kMaxBalloonSide / layout.lineHeight + 1);
  int64_t breaks = 0;
  int widest = 0;
  auto addLine = [&](std::string part) {
    if (layout.lines.size() >= maxLines) return;
    TBalloonLine line;
    if (StartsWith(part, "<b>")) {
      line.bold = true;
      // The 255-byte limit counts a following prefix too: after "<b><u>" at most 252 bytes of text
      // remain.
      part = part.substr(3, 255);
    }
    if (StartsWith(part, "<u>")) {
      line.underline = true;
      part = part.substr(3, 255);
    }
    if (StartsWith(part, "<i>")) {
      line.italic = true;
      part = part.substr(3, 255);
    }
    line.text = std::move(part);
    // Measured as drawn: a bold line must fit the box too.
    widest = std::max(widest, measure ? measure(line) : 0);
    layout.lines.push_back(std::move(line));
  };
  size_t start = 0;
  for (;;) {
    const size_t br = text.find("<br>", start);
    if (br == std::string::npos) break;
    addLine(text.substr(start, std::min(br - start, kMaxLineBytes)));
    // Counted even when addLine drops the line, so the height covers the whole text until it is
    // capped.
    ++breaks;
    start = br + 4;
  }
  // A trailing "<br>" adds height but no line: "a<br>" at line height 13 gives one line and 13 x 2
  // + 8 = 34.
  if (start < text.size()) addLine(text.substr(start, std::min(text.size() - start, kMaxLineBytes)));
  const int64_t height = int64_t{layout.lineHeight} * (1 + breaks) + 8;
  // Leaves room for the 8 pixels of the tail within the largest side.
  layout.height = static_cast<int>(std::min<int64_t>(height, kMaxBalloonSide - 8));
  layout.width = std::min(widest + 8, kMaxBalloonSide);
  return layout;
}

QPoint BalloonTopLeft(int64_t x, int64_t y, QSize picture, const platform::Rect& screen) {
  int64_t left = x;
  int64_t top = y - picture.height();
  if (screen.Width() > 0 && screen.Height() > 0) {
    // The left and top limits are applied last, so a picture larger than the screen keeps its
    // top-left part visible. With x 1900, a width of 200 and a right edge of 1920, left becomes
    // 1720.
    left = std::max<int64_t>(screen.left, std::min<int64_t>(left, int64_t{screen.right} - picture.width()));
    top = std::max<int64_t>(screen.top, std::min<int64_t>(top, int64_t{screen.bottom} - picture.height()));
  }
  // Far off every screen and without one to move into: still a place a window can have.
  constexpr int64_t kFar = 1 << 30;
  return {static_cast<int>(std::clamp(left, -kFar, kFar)), static_cast<int>(std::clamp(top, -kFar, kFar))};
}

// Defined here because the header only declares QWidget, and the unique_ptr needs the full type to
// delete it.
TRVHint::TRVHint() = default;
TRVHint::~TRVHint() = default;

QWidget* TRVHint::Window() const { return window_.get(); }

bool TRVHint::Visible() const { return window_ && window_->isVisible(); }

void TRVHint::SetComposited(bool Composited) {
  if (Composited == composited_) return;
  composited_ = Composited;
  window_.reset();  // made again of the right kind at the next show
}

void TRVHint::MakeWindow() {
  if (window_) return;
  auto w = std::make_unique<TBalloonWidget>();
  if (composited_) w->setAttribute(Qt::WA_TranslucentBackground);
  // Applies a stay-on-top choice made before the window existed.
  w->setWindowFlag(Qt::WindowStaysOnTopHint, onTop_);
  window_ = std::move(w);
}

void TRVHint::DrawBalloon(int W, int H, QImage& Bitmap) {
  Bitmap = DrawBalloonPicture(W, H, kBalloonKeyColor, kMaxBalloonSide);
}

QImage TRVHint::RenderText(const std::string& Text) {
  const QFont normal = BalloonFont(nullptr);
  // The plain font's height spaces styled lines too, so the layout has one line height.
  const int L = QFontMetrics(normal).height();
  layout_ = LayoutBalloonText(Text, L, [](const TBalloonLine& line) {
    return QFontMetrics(BalloonFont(&line)).horizontalAdvance(LineText(line));
  });
  QImage bitmap;
  DrawBalloon(layout_.width, layout_.height, bitmap);
  QPainter p(&bitmap);
  p.setPen(ColorToQColor(clInfoText));
  // Text stays inside the box's outline.
  p.setClipRect(1, 1, std::max(0, layout_.width - 2), std::max(0, layout_.height - 2));
  for (size_t i = 0; i < layout_.lines.size(); ++i) {
    const TBalloonLine& line = layout_.lines[i];
    const int top = static_cast<int>(i) * layout_.lineHeight + 4;
    if (top >= layout_.height) break;
    const QFont font = BalloonFont(&line);
    p.setFont(font);
    // drawText wants the baseline, hence the ascent. At line height 13 the lines start at 4, 17,
    // 30.
    p.drawText(4, top + QFontMetrics(font).ascent(), LineText(line));
  }
  p.end();
  return bitmap;
}

void TRVHint::Show(const std::string& Text, int32_t X, int32_t Y) {
  if (Text.empty()) return;
  picture_ = RenderText(ReplaceApostropheCodes(Text));
  MakeWindow();
  auto* w = static_cast<TBalloonWidget*>(window_.get());
  if (composited_) {
    QImage shown = picture_.convertToFormat(QImage::Format_ARGB32);
    // This colour is fully opaque, as box pixels are, so only an exact match turns clear.
    const QRgb key = ColorToQColor(kBalloonKeyColor).rgb();
    for (int y = 0; y < shown.height(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(shown.scanLine(y));
      for (int x = 0; x < shown.width(); ++x)
        if (row[x] == key) row[x] = 0;
    }
    w->shown = shown.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  } else {
    w->shown = picture_;
  }
  w->setFixedSize(picture_.size());
  anchorX_ = X;
  anchorY_ = Y;
  Place();
  ReapplyShape();
  // A minimised program shows it when it is restored.
  if (ApplicationMinimized())
    HideUntilRestored(w);
  else
    w->show();
  // An already visible window gets no new paint from show, so a changed text needs this.
  w->update();
}

void TRVHint::Place() {
  if (!window_) return;
  window_->move(BalloonTopLeft(anchorX_, anchorY_, picture_.size(), platform::Desktop().VirtualScreenRect()));
}

void TRVHint::Hide() {
  if (!window_) return;
  window_->hide();
  ForgetHiddenWindow(window_.get());
}

void TRVHint::SetStayOnTop(bool OnTop) {
  onTop_ = OnTop;
  if (!window_) return;
  // Read first, because changing a window flag hides the widget.
  const bool visible = window_->isVisible();
  window_->setWindowFlag(Qt::WindowStaysOnTopHint, OnTop);
  // Changing the flag re-creates the native window, which then needs its shape again.
  ReapplyShape();
  if (visible) window_->show();
}

void TRVHint::MoveBy(int32_t DX, int32_t DY) {
  if (!window_) return;
  // The wanted corner moves even while the screen edge holds the balloon. With the 1720 limit, a
  // corner at 1900 moved by -100 leaves it at 1720; another -100 brings it to 1700.
  anchorX_ += DX;
  anchorY_ += DY;
  Place();
}

void TRVHint::ReapplyShape() {
  if (!window_ || picture_.isNull()) return;
  // The mask comes from the kept picture, which still has its key colour; the composited window's
  // own copy has lost it.
  window_->setMask(CreateRegionFromBitmap(picture_, kBalloonKeyColor));
}

}  // namespace tuvo::player
