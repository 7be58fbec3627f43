#include "player/character_window.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QMouseEvent>
#include <QWindow>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "model/cursors.h"
#include "platform/desktop_x11.h"
#include "player/application.h"
#include "player/balloon.h"
#include "player/host_form.h"
#include "player/menu_view.h"
#include "player/unpacked_pictures.h"
#include "util/rv_bitmap.h"

namespace tuvo {

int TFormKPFPlayer::ForceComposited = -1;
std::function<bool(TKPF&, int32_t, QCursor&)> TFormKPFPlayer::CustomCursor = ProjectCursor;

bool ProjectCursor(TKPF& Project, int32_t Item, QCursor& Cursor) {
  const TRVCursorItem* item = Project.Cursors ? Project.Cursors->ByNumber(Item) : nullptr;
  if (!item || item->CursorImage().isNull()) return false;
  Cursor = QCursor(QPixmap::fromImage(item->CursorImage()), item->CursorHotSpotX(), item->CursorHotSpotY());
  return true;
}
std::function<bool()> TFormKPFPlayer::CompositorProbe = [] { return platform::CompositorRunning(); };
int TFormKPFPlayer::CompositorCheckMs = 2000;

const std::array<uint8_t, 65536>& PremultiplyTable() {
  static const auto table = [] {
    std::array<uint8_t, 65536> t{};
    for (int c = 0; c < 256; ++c)
      for (int a = 0; a < 256; ++a) t[size_t(c * 256 + a)] = uint8_t((c * a + 127) / 255);
    return t;
  }();
  return table;
}

QRegion RegionFromRuns(const uint8_t* runs, size_t bytes, std::vector<int32_t>* rectData) {
  std::vector<QRect> rects;
  rects.reserve(bytes / 6);
  for (size_t i = 0; i + 6 <= bytes; i += 6) {
    auto v = [&](size_t o) { return int(int16_t(uint16_t(runs[i + o] | (runs[i + o + 1] << 8)))); };
    const int x0 = v(0), y = v(2), x1 = v(4);
    if (x1 <= x0) continue;
    rects.emplace_back(x0, y, x1 - x0, 1);
    if (rectData) rectData->insert(rectData->end(), {x0, y, x1, y + 1});
  }
  QRegion region;
  // Runs come row by row, left to right: already in the banded order a region wants.
  if (!rects.empty()) region.setRects(rects.data(), int(rects.size()));
  return region;
}

QRegion RegionFromRectData(const std::vector<int32_t>& rectData) {
  std::vector<QRect> rects;
  rects.reserve(rectData.size() / 4);
  for (size_t i = 0; i + 4 <= rectData.size(); i += 4)
    rects.emplace_back(QPoint(rectData[i], rectData[i + 1]), QPoint(rectData[i + 2] - 1, rectData[i + 3] - 1));
  QRegion region;
  if (!rects.empty()) region.setRects(rects.data(), int(rects.size()));
  return region;
}

class TCharacterWidget : public QWidget {
 public:
  TCharacterWidget(TFormKPFPlayer& engine, bool translucent) : engine_(engine) {
    setWindowFlags(Qt::FramelessWindowHint | Qt::Window);
    // A translucent window only looks right with a compositor; without one frames are
    // cut by the window shape instead.
    if (translucent) setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    // The mark tells the players their own windows; task bars and window lists show
    // the title, which is the character's.
    setWindowRole(kOwnWindowMarker);
    ShowName();
  }
  void ShowName() {
    const QString title = QString::fromLatin1(engine_.Title.c_str());
    setWindowTitle(title.trimmed().isEmpty() ? QStringLiteral("Screen Tuvo") : title);
  }
  TPlayerPopupMenu* menu = nullptr;

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override {
    if (menu) PopupAtCursor(*menu);
    event->accept();
    // The menu took the release of the button that opened it.
    if (!(QGuiApplication::mouseButtons() & Qt::RightButton)) SystemValues().MouseButton &= uint8_t(~2u);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    if (engine_.FrameHidden) {
      p.fillRect(rect(), Qt::transparent);
    } else if (engine_.PerPixelMode) {
      p.drawImage(0, 0, engine_.FrameBitmap);
    } else {
      engine_.FastBitmap.Draw(p, 0, 0);
    }
  }
  void showEvent(QShowEvent* e) override {
    QWidget::showEvent(e);
    // A re-created native window (style change) has lost its input shape.
    engine_.ApplyInputShape();
  }
  static TMouseButton Button(Qt::MouseButton b) {
    if (b == Qt::RightButton) return TMouseButton::mbRight;
    if (b == Qt::MiddleButton) return TMouseButton::mbMiddle;
    return TMouseButton::mbLeft;
  }
  void mousePressEvent(QMouseEvent* event) override {
    const QPoint p = event->position().toPoint();
    engine_.CharacterMouseDown(Button(event->button()), p.x(), p.y());
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    const QPoint p = event->position().toPoint();
    engine_.CharacterMouseMove(event->buttons() & Qt::LeftButton, event->buttons() & Qt::RightButton, p.x(), p.y());
  }
  void mouseReleaseEvent(QMouseEvent* event) override { engine_.CharacterMouseUp(Button(event->button())); }
  // The second press of a double click is a press too, after the double click itself.
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) engine_.CharacterDblClick();
    mousePressEvent(event);
  }

 private:
  TFormKPFPlayer& engine_;
};

TFormKPFPlayer::TFormKPFPlayer() = default;

TFormKPFPlayer::~TFormKPFPlayer() {
  for (auto& w : RetiredWindows_) delete w.data();
}

// The window may be the one whose input event led here (a key ending a screen saver, a
// click whose script closes the character): Qt still delivers that event to it, so it
// goes at the next turn of the event loop, or with the character.
void TFormKPFPlayer::RetireWindow(std::unique_ptr<TCharacterWidget> Window) {
  if (!Window) return;
  std::erase_if(RetiredWindows_, [](const QPointer<TCharacterWidget>& w) { return w.isNull(); });
  Window->hide();
  TCharacterWidget* w = Window.release();
  RetiredWindows_.emplace_back(w);
  w->deleteLater();
}

QWidget* TFormKPFPlayer::CharacterWindow() const { return Window_.get(); }

void TFormKPFPlayer::Initialize() {
  TCustomKPFPlayer::Initialize();
  if (!Window_) {
    Composited_ = AskCompositor();
    CompositorClock_.start();
    Window_ = std::make_unique<TCharacterWidget>(*this, Composited_);
    Window_->menu = Menu_;
  }
  // The title may have changed since the window was made (an instance's "-VE").
  Window_->ShowName();
}

bool TFormKPFPlayer::AskCompositor() const {
  if (ForceComposited >= 0) return ForceComposited == 1;
  return CompositorProbe && CompositorProbe();
}

// A translucent window turns black where a quitting compositor leaves it, and an opaque
// one cannot blend when one starts: the window is made again of the other kind.
void TFormKPFPlayer::FollowCompositor() {
  if (!Window_ || ForceComposited >= 0) return;
  if (CompositorClock_.isValid() && CompositorClock_.elapsed() < CompositorCheckMs) return;
  CompositorClock_.start();
  const bool now = AskCompositor();
  if (now == Composited_) return;
  Composited_ = now;
  TCharacterWidget* old = Window_.release();
  auto fresh = std::make_unique<TCharacterWidget>(*this, now);
  fresh->setWindowFlags(old->windowFlags());
  fresh->menu = Menu_;
  fresh->move(old->pos());
  fresh->resize(old->size());
  fresh->setWindowOpacity(old->windowOpacity());
  if (old->testAttribute(Qt::WA_SetCursor)) fresh->setCursor(old->cursor());
  // The shape in force goes with it: the next frame may keep it (same mask).
  if (!old->mask().isEmpty()) fresh->setMask(old->mask());
  const bool visible = old->isVisible();
  RetireWindow(std::unique_ptr<TCharacterWidget>(old));
  Window_ = std::move(fresh);
  PerPixelMode = false;
  InputShapeSet_ = false;
  if (visible) Window_->show();
}

TFormKPFPlayer::TFrameShape TFormKPFPlayer::FrameRegion(TTuvoFrame* Frame, int32_t Slot) {
  TFrameShape shape;
  if (!Frame) return shape;
  TFrameSlot& slot = Frame->Slots[size_t(std::clamp(Slot, 0, kFrameSlotCount - 1))];
  if (slot.Mask.Size() == 0) {
    if (slot.SameMask || !Frame->Transparent) return shape;
    shape.set = true;  // a fully see-through frame
    return shape;
  }
  shape.set = true;
  if (!slot.RegionData.empty()) {
    std::vector<int32_t> rects(slot.RegionData.size() / 4);
    std::memcpy(rects.data(), slot.RegionData.data(), rects.size() * 4);
    shape.region = RegionFromRectData(rects);
    return shape;
  }
  std::vector<int32_t> rects;
  shape.region = RegionFromRuns(slot.Mask.Memory(), size_t(slot.Mask.Size()), &rects);
  slot.RegionData.resize(rects.size() * 4);
  std::memcpy(slot.RegionData.data(), rects.data(), slot.RegionData.size());
  return shape;
}

void TFormKPFPlayer::ApplyShape(const TFrameShape& shape) {
  // Frames of one shape in a row keep the window's shape: nothing goes to the X server.
  if (shape.set == WindowShape.set && shape.region == WindowShape.region) return;
  WindowShape = shape;
  ++ShapeChanges;
  if (!Window_) return;
  FrameHidden = shape.set && shape.region.isEmpty();
  if (!shape.set) {
    Window_->clearMask();
  } else if (FrameHidden) {
    // An empty mask would give the whole rectangle back: keep one pixel outside instead.
    Window_->setMask(QRegion(-1, -1, 1, 1));
  } else {
    Window_->setMask(shape.region);
  }
}

void TFormKPFPlayer::ApplyInputShape() {
  if (!Window_ || !Window_->testAttribute(Qt::WA_WState_Created)) return;
  const uint64_t id = Window_->winId();
  if (PerPixelMode && InputShapeSet_)
    platform::SetInputShape(id, InputShape_);
  else
    platform::ClearInputShape(id);
}

void TFormKPFPlayer::ShowPerPixel(TRVBitmap& picture) {
  const int w = picture.Width, h = picture.Height;
  if (FrameBitmap.width() != w || FrameBitmap.height() != h)
    FrameBitmap = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
  const auto& pm = PremultiplyTable();
  const bool keyed = picture.Transparent;
  const uint32_t key = picture.TransparentColor;
  const uint32_t* px = picture.Pixels();
  // The clicks are taken where the window shows something: alpha above 0, not the key.
  std::vector<platform::Rect>& rects = InputScratch_;
  rects.clear();
  for (int y = 0; y < h; ++y) {
    auto* out = reinterpret_cast<uint32_t*>(FrameBitmap.scanLine(y));
    const uint32_t* row = px ? px + size_t(y) * w : nullptr;
    for (int x = 0; x < w; ++x) {
      const uint32_t v = row ? row[x] : picture.ValueAt(size_t(y) * w + x);
      if (keyed && v == key) {
        out[x] = 0;
        continue;
      }
      const uint32_t a = v >> 24;
      out[x] = (a << 24) | uint32_t(pm[((v >> 16) & 0xFF) * 256 + a]) << 16 | uint32_t(pm[((v >> 8) & 0xFF) * 256 + a]) << 8 |
               pm[(v & 0xFF) * 256 + a];
    }
    for (int x = 0; x < w;) {
      while (x < w && (out[x] >> 24) == 0) ++x;
      if (x >= w) break;
      const int start = x;
      while (x < w && (out[x] >> 24) != 0) ++x;
      rects.push_back({start, y, x, y + 1});
    }
  }
  if (!InputShapeSet_ || rects != InputShape_ || !PerPixelMode) {
    InputShape_.swap(rects);
    InputShapeSet_ = true;
    PerPixelMode = true;
    ApplyInputShape();
  }
}

void TFormKPFPlayer::PaintFrame(int32_t X, int32_t Y, TTuvoFrame* Frame, int32_t Slot) {
  if (!Frame || !Window_) return;
  FollowCompositor();
  const int slotIndex = std::clamp(Slot, 0, kFrameSlotCount - 1);
  TFrameSlot& slot = Frame->Slots[size_t(slotIndex)];
  TRVBitmapPtr shown = slot.Picture ? slot.Picture : Frame->Picture;
  if (!shown && slotIndex != 0) shown = Frame->Slots[0].Picture;
  TRVBitmap* picture = shown.get();
  if (!picture) return;  // a frame without its picture shows nothing and plays on
  // A picture without pixels shows nothing, whatever its mask says.
  const bool empty = picture->Width == 0 || picture->Height == 0;
  bool same = slot.SameMask != 0 && !empty;
  // Pictures read in place learn whether they have alpha at their first unpack.
  if (picture->AlphaPending) picture->Unpack();
  if (Window_->width() != picture->Width || Window_->height() != picture->Height)
    Window_->resize(std::max<int>(1, picture->Width), std::max<int>(1, picture->Height));
  const bool perPixel = Composited_ && picture->HasAlpha && !empty;
  TFrameShape shape;
  if (empty) {
    shape.set = true;
  } else if (perPixel) {
    ShowPerPixel(*picture);
    LayeredX = X;
    LayeredY = Y;
    FrameHidden = false;
    if (slot.Mask.Size() > 0) PerPixelMask_ = slot.Mask.Bytes();
  } else {
    CopyToFastBitmap(*picture, FastBitmap);
    if (!same) {
      shape = FrameRegion(Frame, slotIndex);
    } else if (PerPixelMode && !PerPixelMask_.empty()) {
      // The mask it shares is that of the per-pixel frame before it, which left the
      // window unshaped.
      shape.set = true;
      shape.region = RegionFromRuns(PerPixelMask_.data(), PerPixelMask_.size());
      same = false;
    }
  }
  // The window has its own copy now; only a bounded set of pictures stays unpacked.
  if (!empty) UnpackedPictures().Shown(shown);
  if (UpdateDepth > 0) {
    PendingPaint_ = true;
    if (perPixel) {
      // The window will show all of the per-pixel frame.
      PendingShape_ = true;
      PendingFrameShape_ = {};
    } else if (!same) {
      PendingShape_ = true;
      PendingFrameShape_ = shape;
    }
    if (!perPixel && PerPixelMode) PerPixelMode = false;
    return;
  }
  if (perPixel) {
    if (WindowShape.set) ApplyShape({});
  } else {
    if (!same) ApplyShape(shape);
    if (PerPixelMode) {
      PerPixelMode = false;
      InputShapeSet_ = false;
      ApplyInputShape();
    }
  }
  WindowRegion.assign(slot.Mask.Memory(), slot.Mask.Memory() + slot.Mask.Size());
  Window_->update();
}

void TFormKPFPlayer::SetCharacterCursor(int32_t Item) {
  if (!Window_) return;
  QCursor cursor;
  if (Item > 0 && CustomCursor && CustomCursor(*this, Item, cursor))
    Window_->setCursor(cursor);
  else
    Window_->unsetCursor();
}

void TFormKPFPlayer::CreateRunTimeObjects() {
  TCustomKPFPlayer::CreateRunTimeObjects();
  if (Balloon) Balloon->SetComposited(Composited_);
  PremultiplyTable();
  WindowShape = {};
}

void TFormKPFPlayer::FreeRunTimeObjects() {
  const bool had = StateFlags & 1;
  TCustomKPFPlayer::FreeRunTimeObjects();
  if (had) {
    Menu_ = nullptr;
    RetireWindow(std::move(Window_));
    FrameBitmap = QImage();
  }
}

void TFormKPFPlayer::SayText(int32_t, int32_t, int32_t, const std::string&) {
  if (Window_) Window_->raise();
}

void TFormKPFPlayer::SetPosition(int32_t X, int32_t Y) {
  if (X == PosX && Y == PosY && !(UpdateDepth > 0 && PendingPosition_)) {
    SystemValues().CurrentLeft = X;
    SystemValues().CurrentTop = Y;
    return;
  }
  // Inside an update bracket the balloon waits with the window and moves once, when
  // the bracket's end applies the last place.
  if (UpdateDepth == 0) {
    auto delta = [](int32_t to, int32_t from) {
      return static_cast<int32_t>(std::clamp<int64_t>(int64_t{to} - from, INT32_MIN, INT32_MAX));
    };
    MoveBalloonBy(delta(X, PosX), delta(Y, PosY));
  }
  if (UpdateDepth > 0) {
    SystemValues().CurrentLeft = X;
    SystemValues().CurrentTop = Y;
    PendingX = X;
    PendingY = Y;
    PendingPosition_ = true;
  } else {
    TCustomKPFPlayer::SetPosition(X, Y);
    if (Window_) Window_->move(X, Y);
  }
  CheckPosition(X, Y);
}

bool TFormKPFPlayer::OwnsInputTarget(QObject* Target) const {
  if (!Target) return false;
  // Keys typed into one of the character's dialog forms are the character's too.
  if (TCustomKPFPlayer::OwnsInputTarget(Target)) return true;
  if (!Window_) return false;
  if (Target->isWindowType()) return Target == Window_->windowHandle();
  auto* widget = qobject_cast<QWidget*>(Target);
  return widget && widget->window() == Window_.get();
}

void TFormKPFPlayer::SetAlphaLevel(uint8_t Alpha) {
  AlphaLevel = Alpha;
  WindowAlpha = Alpha;
  if (Window_) Window_->setWindowOpacity(Alpha / 255.0);
}

void TFormKPFPlayer::SetFormStyle(TFormStyle Style) {
  Style_ = Style;
  if (!Window_) return;
  const bool wasVisible = Window_->isVisible();
  Window_->setWindowFlag(Qt::WindowStaysOnTopHint, Style == TFormStyle::fsStayOnTop);
  if (wasVisible) Window_->show();
}

void TFormKPFPlayer::BringCharacterToFront() {
  if (Window_ && Style_ == TFormStyle::fsStayOnTop) Window_->raise();
}

void TFormKPFPlayer::RefreshCharacter() {
  if (Window_) Window_->repaint();
}

bool TFormKPFPlayer::IsCharacterVisible() { return Window_ && Window_->isVisible(); }

TFormStyle TFormKPFPlayer::GetFormStyle() { return Style_; }

void TFormKPFPlayer::SetCharacterVisible(bool Visible) {
  if (!Window_) return;
  if (Visible) {
    // A tool window has no task-bar entry; the flag only changes while the window is
    // hidden, since changing it re-creates the native window.
    const bool tool = HidesTaskbarEntry();
    const Qt::WindowFlags flags = Window_->windowFlags();
    if (!Window_->isVisible() && (flags.testFlag(Qt::Tool)) != tool)
      Window_->setWindowFlags((flags & ~Qt::WindowType_Mask) | (tool ? Qt::Tool : Qt::Window));
    Window_->show();
  }
  else
    Window_->hide();
}

bool TFormKPFPlayer::HidesTaskbarEntry() {
  return OptionEnabled(poHideTaskbarButton) || player::ApplicationTitle().rfind("ZEMI_GAGAH", 0) == 0;
}

void TFormKPFPlayer::BeginUpdate() { ++UpdateDepth; }

void TFormKPFPlayer::EndUpdate() {
  if (UpdateDepth > 1) {
    --UpdateDepth;
    return;
  }
  UpdateDepth = 0;
  // Only what this bracket set is applied: the shape first, so the repaint at the new
  // place never shows the frame unshaped.
  if (PendingShape_) ApplyShape(PendingFrameShape_);
  if (PendingPaint_ && !PerPixelMode && InputShapeSet_) {
    InputShapeSet_ = false;
    ApplyInputShape();
  }
  if (PendingPosition_) {
    SetPosition(PendingX, PendingY);
  }
  PendingShape_ = PendingPosition_ = false;
  if (PendingPaint_ && Window_) Window_->update();
  PendingPaint_ = false;
}

void TFormKPFPlayer::BuildPopupMenu() {
  TCustomKPFPlayer::BuildPopupMenu();
  if (Popup) Popup->OnPopup = [this] { BringCharacterToFront(); };
}

void TFormKPFPlayer::SetPopupMenu(TPlayerPopupMenu* Menu) {
  Menu_ = Menu;
  if (Window_) Window_->menu = Menu;
}

}  // namespace tuvo
