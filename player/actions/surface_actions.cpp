/*
 * Carries out the script lines that draw on off-screen pictures and show them as shaped desktop
 * windows. InstallSurfaceActions registers Execute with the runner, along with a callback that
 * resets the slots. Execute deals with making and selecting surfaces first; the other ids work on
 * the surface in the current slot and throw when that slot is empty. Drawing changes only the
 * surface's QImage: a window on screen keeps the picture it was given until scShowSurface or
 * ReapplyRegions hands it the bitmap again. Pen and brush are stored as plain numbers and become
 * Qt objects when a line draws.
 */
#include "player/actions/surface_actions.h"

#include <QBitmap>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QThread>
#include <stdexcept>
#include <vector>

#include "model/variables.h"
#include "player/action_table.h"
#include "player/project_loader.h"
#include "player/script_runner.h"
#include "util/file_helpers.h"
#include "util/rv_bitmap.h"

namespace tuvo {
namespace {

QColor Colour(TColor c) { return QColor::fromRgb(ColorToPixel(c)); }

// The sixteen pen modes as raster operations; pmNop draws nothing.
constexpr uint8_t kPenModeNop = 2;
// Mode 2 has no raster operation and would come out as plain copying, so the drawing cases test
// kPenModeNop before they build a Canvas.
QPainter::CompositionMode RasterOf(uint8_t mode) {
  switch (mode) {
    case 0: return QPainter::RasterOp_ClearDestination;
    case 1: return QPainter::RasterOp_SetDestination;
    case 3: return QPainter::RasterOp_NotDestination;
    case 5: return QPainter::RasterOp_NotSource;
    case 6: return QPainter::RasterOp_SourceOrNotDestination;
    case 7: return QPainter::RasterOp_SourceAndNotDestination;
    case 8: return QPainter::RasterOp_NotSourceOrDestination;
    case 9: return QPainter::RasterOp_NotSourceAndDestination;
    case 10: return QPainter::RasterOp_SourceOrDestination;
    case 11: return QPainter::RasterOp_NotSourceAndNotDestination;
    case 12: return QPainter::RasterOp_SourceAndDestination;
    case 13: return QPainter::RasterOp_NotSourceOrNotDestination;
    case 14: return QPainter::RasterOp_SourceXorDestination;
    case 15: return QPainter::RasterOp_NotSourceXorDestination;
    default: return QPainter::CompositionMode_Source;  // pmCopy and anything else
  }
}

Qt::PenStyle PenStyleOf(uint8_t style) {
  switch (style) {
    case 1: return Qt::DashLine;
    case 2: return Qt::DotLine;
    case 3: return Qt::DashDotLine;
    case 4: return Qt::DashDotDotLine;
    case 5: return Qt::NoPen;
    default: return Qt::SolidLine;
  }
}

// Style 1 leaves shapes unfilled; scDrawText tests for the same number to leave out the background
// of the text.
Qt::BrushStyle BrushStyleOf(uint8_t style) {
  switch (style) {
    case 1: return Qt::NoBrush;
    case 2: return Qt::HorPattern;
    case 3: return Qt::VerPattern;
    case 4: return Qt::FDiagPattern;
    case 5: return Qt::BDiagPattern;
    case 6: return Qt::CrossPattern;
    case 7: return Qt::DiagCrossPattern;
    default: return Qt::SolidPattern;
  }
}

// A painter with the surface's pen and brush; pixels are drawn exactly, no smoothing.
struct Canvas {
  // Painting ends when this member is destroyed. Qt allows one active painter per image, so a
  // Canvas must go out of scope before the bitmap is painted by another or replaced.
  QPainter p;
  explicit Canvas(TDrawingSurface& s) : p(&s.Bitmap) {
    p.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(Colour(s.PenColor));
    pen.setStyle(PenStyleOf(s.PenStyle));
    pen.setWidth(std::max(1, s.PenWidth));
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(QBrush(Colour(s.BrushColor), BrushStyleOf(s.BrushStyle)));
    p.setCompositionMode(RasterOf(s.PenMode));
  }
};

void Fill(QImage& image, TColor colour) { image.fill(Colour(colour)); }

void SetNumber(TTuvoVariable& v, int32_t n) { v.SetValue(TVariant(n)); }

// Negative sides count as 0. Both limits apply: 16384 x 1600 is exactly 26214400 pixels and
// passes, 16384 x 1601 throws. QImage leaves the pixels uninitialised, so the callers fill the
// picture before using it.
QImage NewPicture(int32_t w, int32_t h) {
  w = std::max(0, w);
  h = std::max(0, h);
  if (w > kMaxSurfaceSide || h > kMaxSurfaceSide || int64_t{w} * h > kMaxSurfacePixels)
    throw std::length_error("Surface too large");
  return QImage(w, h, QImage::Format_RGB32);
}

}  // namespace

TSurfaceWindow::TSurfaceWindow() : QWidget(nullptr, Qt::FramelessWindowHint | Qt::Tool) {
  // Lets the picture appear without taking the keyboard focus from the window the user works in.
  setAttribute(Qt::WA_ShowWithoutActivating);
}

void TSurfaceWindow::SetPicture(const QImage& picture, TColor transparentColor) {
  // QImage shares its data until one side is written to, so later drawing on the surface does not
  // reach this copy.
  picture_ = picture;
  resize(picture.size());
  // The mask cuts the window to this region. When the region is empty the mask is removed instead,
  // and the window shows its whole rectangle.
  const QRegion shape = CreateRegionFromBitmap(picture, transparentColor);
  if (shape.isEmpty())
    clearMask();
  else
    setMask(shape);
  update();
}

void TSurfaceWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, picture_);
}

void TSurfaceWindow::mousePressEvent(QMouseEvent* event) {
  // Calling an empty std::function would throw, hence the second test.
  if (event->button() == Qt::LeftButton && OnClick) OnClick();
}

std::unique_ptr<TDrawingSurface> TSurfaceActions::NewSurface() {
  auto s = std::make_unique<TDrawingSurface>();
  s->Bitmap = QImage(50, 50, QImage::Format_RGB32);
  s->Bitmap.fill(Qt::white);
  s->TransparentColor = PixelToColor(s->Bitmap.pixel(0, 0));
  s->Font = QFont();
  s->Font.setPointSize(8);
  return s;
}

void TSurfaceActions::SelectSurface(int32_t Index) {
  // Set first, so an index out of range selects slot 0 rather than keeping the old slot: 40 ends
  // at 0.
  currentSlot_ = 0;
  if (Index >= 0 && Index < kSurfaceSlots) currentSlot_ = static_cast<size_t>(Index);
}

void TSurfaceActions::Reset() {
  // Each window belongs to its surface and goes with it.
  for (auto& s : slots_) s.reset();
  currentSlot_ = 0;
}

void TSurfaceActions::ReapplyRegions() {
  // Hands over the present bitmap as well, so drawing done since the last show becomes visible
  // here.
  for (const auto& s : slots_)
    if (s && s->Window && s->Visible) s->Window->SetPicture(s->Bitmap, s->TransparentColor);
}

TDrawingSurface& TSurfaceActions::Require() const {
  TDrawingSurface* s = Current();
  if (!s) throw std::runtime_error("No drawing surface");
  return *s;
}

// Takes a seed, widens it to the whole run of matching pixels in its row, paints the run and
// pushes one seed for each matching run that touches it in the rows above and below. Rows are read
// as QRgb, so the image must have 32 bits per pixel.
void FloodFillImage(QImage& image, int x, int y, QRgb colour) {
  if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) return;
  const QRgb target = image.pixel(x, y);
  // Without this test painted pixels would still match the target and the loop would not end.
  if ((target & 0xFFFFFFu) == (colour & 0xFFFFFFu)) return;
  // Rows are compared as whole 32-bit values; the top byte is set as in other RGB32 pixels.
  const QRgb fill = 0xFF000000u | colour;
  std::vector<std::pair<int, int>> seeds{{x, y}};
  while (!seeds.empty()) {
    auto [sx, sy] = seeds.back();
    seeds.pop_back();
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(sy));
    // Another run may have painted this pixel after it was pushed.
    if (row[sx] != target) continue;
    int left = sx, right = sx;
    while (left > 0 && row[left - 1] == target) --left;
    while (right + 1 < image.width() && row[right + 1] == target) ++right;
    for (int i = left; i <= right; ++i) row[i] = fill;
    for (int ny : {sy - 1, sy + 1}) {
      if (ny < 0 || ny >= image.height()) continue;
      const auto* next = reinterpret_cast<const QRgb*>(image.constScanLine(ny));
      // Only the first pixel of a run is pushed. With left 2, right 9 and matches at 2 to 4 and 7
      // to 9, the seeds are 2 and 7; a run that starts further left is widened when its seed is
      // taken.
      for (int i = left; i <= right; ++i)
        if (next[i] == target && (i == left || next[i - 1] != target)) seeds.emplace_back(i, ny);
    }
  }
}

int32_t TSurfaceActions::Execute(TTuvoScript&, TKPFExeAction& line) {
  TScriptRunner& r = r_;
  auto N = [&](int i) { return r.EvalInteger(TScriptRunner::Str(line, i)); };
  auto I = [&](int i) { return TScriptRunner::Int(line, i); };
  const int32_t id = line.ActionId & kActionIdMask;
  // Handled ahead of Require, as is scSelectSurface, because the current slot may still be empty.
  if (id == scNewSurface) {
    const int32_t w = N(0), h = N(1);
    // New area takes the white of a new picture, as resizing a new one does.
    QImage sized = NewPicture(w, h);
    sized.fill(Qt::white);
    // Reached only when NewPicture accepted the size, so a refused size leaves the old surface and
    // its window in place.
    slots_[currentSlot_].reset();
    auto s = NewSurface();
    s->Bitmap = sized;
    slots_[currentSlot_] = std::move(s);
    if (line.Kinds.size() == 3) SetNumber(r.Var(line, 2), static_cast<int32_t>(currentSlot_));
    return ccNext;
  }
  if (id == scSelectSurface) {
    SelectSurface(I(0));
    return ccNext;
  }
  TDrawingSurface& s = Require();
  switch (id) {
    case scSetPen:
      s.PenColor = I(0);
      s.PenMode = static_cast<uint8_t>(I(1) & 0xFF);
      s.PenStyle = static_cast<uint8_t>(I(2) & 0xFF);
      s.PenWidth = N(3);
      break;
    case scSetBrush:
      s.BrushColor = I(0);
      s.BrushStyle = static_cast<uint8_t>(I(1) & 0xFF);
      break;
    case scSetFont: {
      // The family name is taken as stored, without evaluation, unlike the size.
      s.Font.setFamily(QString::fromLocal8Bit(TScriptRunner::Str(line, 0).c_str()));
      s.FontColor = I(1);
      const int32_t size = N(2);
      // A size outside 1 to 999 leaves the former one in force.
      if (size > 0 && size < 1000) s.Font.setPointSize(size);
      const int32_t style = I(3);
      // The style is a set of bits: 5 is 1 + 4, bold and underlined.
      s.Font.setBold(style & 1);
      s.Font.setItalic(style & 2);
      s.Font.setUnderline(style & 4);
      s.Font.setStrikeOut(style & 8);
      break;
    }
    case scDrawText: {
      const int32_t x = N(0), y = N(1);
      const QString text = QString::fromLocal8Bit(r.EvalString(TScriptRunner::Str(line, 2)).c_str());
      QPainter p(&s.Bitmap);
      p.setFont(s.Font);
      const QFontMetrics m(s.Font);
      // The background is a solid block in the brush colour; a hatched brush style does not show
      // here.
      if (s.BrushStyle != 1) p.fillRect(QRect(x, y, m.horizontalAdvance(text), m.height()), Colour(s.BrushColor));
      p.setPen(Colour(s.FontColor));
      // Qt places text by its baseline. Adding the ascent makes y the top: with y 20 and ascent 10
      // the baseline is 30.
      p.drawText(x, y + m.ascent(), text);
      break;
    }
    case scFillRect: {
      const int32_t l = N(0), t = N(1), rr = N(2), b = N(3);
      QPainter p(&s.Bitmap);
      // A QRect made from two points includes both, so 1 is taken off: 0, 0, 10, 10 fills 10 x 10
      // pixels.
      p.fillRect(QRect(QPoint(l, t), QPoint(rr - 1, b - 1)), QBrush(Colour(s.BrushColor), BrushStyleOf(s.BrushStyle)));
      break;
    }
    case scSetPixel: {
      const int32_t x = N(0), y = N(1), c = N(2);
      // A point outside is skipped quietly, whereas scGetPixel throws, having no colour to store.
      if (s.Bitmap.valid(x, y)) s.Bitmap.setPixel(x, y, ColorToPixel(c));
      break;
    }
    case scDrawRect: {
      const int32_t x1 = N(0), y1 = N(1), x2 = N(2), y2 = N(3);
      if (s.PenMode == kPenModeNop) break;
      Canvas c(s);
      // An open polyline is never filled, so the brush plays no part, and the lines run through x2
      // and y2 themselves.
      c.p.drawPolyline(QPolygon({QPoint(x1, y1), QPoint(x2, y1), QPoint(x2, y2), QPoint(x1, y2), QPoint(x1, y1)}));
      break;
    }
    case scDrawLine: {
      const int32_t x1 = N(0), y1 = N(1), x2 = N(2), y2 = N(3);
      if (s.PenMode == kPenModeNop) break;
      Canvas c(s);
      c.p.drawLine(x1, y1, x2, y2);
      break;
    }
    case scRoundRect: {
      const int32_t x1 = N(0), y1 = N(1), x2 = N(2), y2 = N(3);
      if (s.PenMode == kPenModeNop) break;
      Canvas c(s);
      // Unlike scDrawRect this fills the inside with the brush and stops one pixel short of x2 and
      // y2.
      c.p.drawRoundedRect(QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1)), 4, 2);
      break;
    }
    case scShowSurface: {
      const int32_t left = N(0), top = N(1);
      if (!s.Window) s.Window = std::make_unique<TSurfaceWindow>();
      s.Window->SetPicture(s.Bitmap, s.TransparentColor);
      s.Window->move(left, top);
      if (s.ClickScriptId != -1) {
        // The id is copied into the callback, so a new click script on a shown surface counts from
        // the next scShowSurface.
        const int32_t script = s.ClickScriptId;
        s.Window->setCursor(Qt::PointingHandCursor);
        // Capturing this is sound because the window is owned through slots_. RunClickScript is
        // looked up at the click and may be set later.
        s.Window->OnClick = [this, script] {
          if (RunClickScript) RunClickScript(script);
        };
      } else {
        s.Window->unsetCursor();
        s.Window->OnClick = nullptr;
      }
      s.Window->show();
      s.Visible = 1;
      break;
    }
    case scGetPixel: {
      const int32_t x = N(0), y = N(1);
      if (!s.Bitmap.valid(x, y)) throw std::out_of_range("Pixel outside the surface");
      SetNumber(r.Var(line, 2), PixelToColor(s.Bitmap.pixel(x, y)));
      break;
    }
    case scSetSurfaceSize: {
      const int32_t w = N(0), h = N(1);
      QImage sized = NewPicture(w, h);
      // The new area takes the transparent colour, not white, so enlarging adds nothing visible to
      // the window. A smaller size cuts off the right and bottom.
      Fill(sized, s.TransparentColor);
      QPainter p(&sized);
      p.drawImage(0, 0, s.Bitmap);
      // The painter must be finished before sized is shared with the surface.
      p.end();
      s.Bitmap = sized;
      break;
    }
    case scSetSurfaceClickScript: s.ClickScriptId = I(0); break;
    case scHideSurface:
      if (s.Window) {
        s.Visible = 0;
        s.Window->hide();
        QThread::msleep(1);
      }
      break;
    case scDrawAnimationFrame: {
      const int32_t x = N(0), y = N(1);
      const std::string name = r.EvalString(TScriptRunner::Str(line, 2));
      const int32_t index = N(3);
      // The loop does not stop at a hit: animations that share the name draw one after another, in
      // list order.
      for (const auto& a : r.Project.Animations) {
        if (!SameText(a->Name, name) || index < 0 || index >= static_cast<int32_t>(a->Frames.size())) continue;
        TTuvoFrame& f = *a->Frames[static_cast<size_t>(index)];
        if (f.Kind != fkPicture || !f.Picture) continue;
        TRVBitmap target;
        target.Assign(s.Bitmap);
        DrawPicture(target, x, y, *f.Picture);
        // DrawPicture works on a TRVBitmap. Converting back restores RGB32, which FloodFillImage
        // relies on.
        s.Bitmap = target.ToImage().convertToFormat(QImage::Format_RGB32);
      }
      break;
    }
    case scTextWidth:
    case scTextHeight: {
      const QString text = QString::fromLocal8Bit(r.EvalString(TScriptRunner::Str(line, 0)).c_str());
      const QFontMetrics m(s.Font);
      SetNumber(r.Var(line, 1), id == scTextWidth ? m.horizontalAdvance(text) : m.height());
      break;
    }
    case scSetSurfaceTransparentColor: s.TransparentColor = I(0) & 0x00FFFFFF; break;
    case scFloodFill: {
      const int32_t x = N(0), y = N(1);
      FloodFillImage(s.Bitmap, x, y, ColorToPixel(I(2)));
      break;
    }
    case scClearSurface:
      Fill(s.Bitmap, s.TransparentColor);
      TrimWorkingSet();
      break;
    default: break;
  }
  return ccNext;
}

std::shared_ptr<TSurfaceActions> InstallSurfaceActions(TScriptRunner& runner) {
  auto actions = std::make_shared<TSurfaceActions>(runner);
  runner.FamilyHandlers[static_cast<size_t>(TActionFamily::Surface)] =
      [actions](TTuvoScript& script, TKPFExeAction& line) { return actions->Execute(script, line); };
  // The reset holds a weak pointer, so only the handler and the caller keep the object alive.
  runner.ScriptObjectResets.push_back([weak = std::weak_ptr<TSurfaceActions>(actions)] {
    if (auto a = weak.lock()) a->Reset();
  });
  return actions;
}

}  // namespace tuvo
