#include "player/character_window.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QMouseEvent>
#include <QWindow>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "model/cursors.h"
#include "platform/desktop_x11.h"
#include "platform/own_moves.h"
#include "player/application.h"
#include "player/balloon.h"
#include "player/host_form.h"
#include "player/menu_view.h"
#include "player/frame_prefetch.h"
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
    // The character moves on most frames.
    platform::TrustOwnMoves(windowHandle());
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

namespace {

void PremultiplyRowPlain(const uint32_t* row, uint32_t* out, int x, int w, bool keyed, uint32_t key, uint64_t* shown,
                         uint64_t* changed) {
  const auto& pm = PremultiplyTable();
  for (; x < w; ++x) {
    const uint32_t v = row[x];
    const uint32_t a = v >> 24;
    uint32_t p = 0;
    if (!((keyed && v == key) || a == 0)) {
      p = (a << 24) | uint32_t(pm[((v >> 16) & 0xFF) * 256 + a]) << 16 | uint32_t(pm[((v >> 8) & 0xFF) * 256 + a]) << 8 |
          pm[(v & 0xFF) * 256 + a];
      shown[x >> 6] |= uint64_t{1} << (x & 63);
    }
    if (changed && out[x] != p) changed[x >> 6] |= uint64_t{1} << (x & 63);
    out[x] = p;
  }
}

// c x a / 255 rounded is ((t + 128) x 257) >> 16 with t = c x a, exact for every c and
// a, and all of it fits 16-bit lanes. The alpha lane is multiplied by 255 and so keeps
// its value. With Diff the pixels are also held against what out had.
#if defined(__SSE2__)
template <bool Keyed, bool Diff>
int PremultiplyRowSse2(const uint32_t* row, uint32_t* out, int x, int w, uint32_t key, uint64_t* shown,
                       uint64_t* changed) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i alphaBits = _mm_set1_epi32(int(0xFF000000u));
  const __m128i alphaLane = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
  const __m128i half = _mm_set1_epi16(128);
  const __m128i by257 = _mm_set1_epi16(257);
  const __m128i keyV = _mm_set1_epi32(int(key));
  auto premultiply = [&](__m128i wide) {
    const __m128i a = _mm_or_si128(_mm_shufflehi_epi16(_mm_shufflelo_epi16(wide, 0xFF), 0xFF), alphaLane);
    return _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(wide, a), half), by257);
  };
  // Four pixels; the bits of those that stay visible, and of those that differ.
  auto four = [&](int at, unsigned& differ) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + at));
    __m128i p = _mm_packus_epi16(premultiply(_mm_unpacklo_epi8(v, zero)), premultiply(_mm_unpackhi_epi8(v, zero)));
    if constexpr (Keyed) p = _mm_andnot_si128(_mm_cmpeq_epi32(v, keyV), p);
    auto* to = reinterpret_cast<__m128i*>(out + at);
    if constexpr (Diff)
      differ = ~unsigned(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_loadu_si128(to), p)))) & 0xFu;
    _mm_storeu_si128(to, p);
    const __m128i clear = _mm_cmpeq_epi32(_mm_and_si128(p, alphaBits), zero);
    return ~unsigned(_mm_movemask_ps(_mm_castsi128_ps(clear))) & 0xFu;
  };
  // Each word of bits is written once.
  for (; x % 64 == 0 && x + 64 <= w; x += 64) {
    uint64_t word = 0, differ = 0;
    for (int k = 0; k < 64; k += 4) {
      unsigned d = 0;
      word |= uint64_t(four(x + k, d)) << k;
      differ |= uint64_t(d) << k;
    }
    shown[x >> 6] = word;
    if constexpr (Diff) changed[x >> 6] = differ;
  }
  for (; x + 4 <= w; x += 4) {
    unsigned d = 0;
    shown[x >> 6] |= uint64_t(four(x, d)) << (x & 63);
    if constexpr (Diff) changed[x >> 6] |= uint64_t(d) << (x & 63);
  }
  return x;
}
#endif

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TUVO_HAVE_AVX2_ROWS 1
// Eight pixels; the bits of those that stay visible, and of those that differ.
// (Lambdas would not take the target.)
template <bool Keyed, bool Diff>
__attribute__((target("avx2"))) inline unsigned PremultiplyEightAvx2(const uint32_t* row, uint32_t* out, __m256i keyV,
                                                                     unsigned& differ) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i alphaLane = _mm256_set1_epi64x(int64_t{255} << 48);
  const __m256i half = _mm256_set1_epi16(128);
  const __m256i by257 = _mm256_set1_epi16(257);
  // Each pixel's alpha byte into the low byte of its three colour words.
  const __m256i alphaLo = _mm256_setr_epi8(3, -1, 3, -1, 3, -1, -1, -1, 7, -1, 7, -1, 7, -1, -1, -1, 3, -1, 3, -1, 3,
                                           -1, -1, -1, 7, -1, 7, -1, 7, -1, -1, -1);
  const __m256i alphaHi = _mm256_setr_epi8(11, -1, 11, -1, 11, -1, -1, -1, 15, -1, 15, -1, 15, -1, -1, -1, 11, -1, 11,
                                           -1, 11, -1, -1, -1, 15, -1, 15, -1, 15, -1, -1, -1);
  const __m256i alphaBits = _mm256_set1_epi32(int(0xFF000000u));
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row));
  __m256i p = v;
  // Most of a character is opaque: those pixels stay as they are.
  if (_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(_mm256_and_si256(v, alphaBits), alphaBits))) != 0xFF) {
    const __m256i aLo = _mm256_or_si256(_mm256_shuffle_epi8(v, alphaLo), alphaLane);
    const __m256i aHi = _mm256_or_si256(_mm256_shuffle_epi8(v, alphaHi), alphaLane);
    const __m256i lo =
        _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(v, zero), aLo), half), by257);
    const __m256i hi =
        _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(v, zero), aHi), half), by257);
    p = _mm256_packus_epi16(lo, hi);
  }
  if constexpr (Keyed) p = _mm256_andnot_si256(_mm256_cmpeq_epi32(v, keyV), p);
  auto* to = reinterpret_cast<__m256i*>(out);
  if constexpr (Diff)
    differ = ~unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(_mm256_loadu_si256(to), p)))) & 0xFFu;
  _mm256_storeu_si256(to, p);
  const __m256i clear = _mm256_cmpeq_epi32(_mm256_and_si256(p, alphaBits), zero);
  return ~unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(clear))) & 0xFFu;
}

template <bool Keyed, bool Diff>
__attribute__((target("avx2"))) int PremultiplyRowAvx2(const uint32_t* row, uint32_t* out, int x, int w, uint32_t key,
                                                      uint64_t* shown, uint64_t* changed) {
  const __m256i keyV = _mm256_set1_epi32(int(key));
  for (; x % 64 == 0 && x + 64 <= w; x += 64) {
    uint64_t word = 0, differ = 0;
    for (int k = 0; k < 64; k += 8) {
      unsigned d = 0;
      word |= uint64_t(PremultiplyEightAvx2<Keyed, Diff>(row + x + k, out + x + k, keyV, d)) << k;
      differ |= uint64_t(d) << k;
    }
    shown[x >> 6] = word;
    if constexpr (Diff) changed[x >> 6] = differ;
  }
  for (; x + 8 <= w; x += 8) {
    unsigned d = 0;
    shown[x >> 6] |= uint64_t(PremultiplyEightAvx2<Keyed, Diff>(row + x, out + x, keyV, d)) << (x & 63);
    if constexpr (Diff) changed[x >> 6] |= uint64_t(d) << (x & 63);
  }
  return x;
}

bool CpuHasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

// The first x from `from` on whose bit is `set`, or w.
int NextBit(const uint64_t* bits, int w, int from, bool set) {
  const int words = (w + 63) / 64;
  for (int i = from >> 6; i < words; ++i) {
    uint64_t word = set ? bits[i] : ~bits[i];
    if (i == from >> 6) word &= ~uint64_t{0} << (from & 63);
    if (word) return std::min(w, i * 64 + std::countr_zero(word));
  }
  return w;
}

// One past the last set bit, or 0.
int EndOfBits(const uint64_t* bits, int w) {
  for (int i = (w + 63) / 64 - 1; i >= 0; --i)
    if (bits[i]) return i * 64 + 64 - std::countl_zero(bits[i]);
  return 0;
}

template <bool Diff>
void PremultiplyRowWith(const uint32_t* row, uint32_t* out, int w, bool keyed, uint32_t key, uint64_t* shown,
                        uint64_t* changed, TRowCode code) {
  int x = 0;
#if defined(TUVO_HAVE_AVX2_ROWS)
  if (code == TRowCode::Fastest && CpuHasAvx2())
    x = keyed ? PremultiplyRowAvx2<true, Diff>(row, out, x, w, key, shown, changed)
              : PremultiplyRowAvx2<false, Diff>(row, out, x, w, key, shown, changed);
#endif
#if defined(__SSE2__)
  if (code != TRowCode::Plain)
    x = keyed ? PremultiplyRowSse2<true, Diff>(row, out, x, w, key, shown, changed)
              : PremultiplyRowSse2<false, Diff>(row, out, x, w, key, shown, changed);
#endif
  PremultiplyRowPlain(row, out, x, w, keyed, key, shown, changed);
}

}  // namespace

void PremultiplyRow(const uint32_t* row, uint32_t* out, int w, bool keyed, uint32_t key, uint64_t* shown,
                    uint64_t* changed, TRowCode code) {
  if (changed)
    PremultiplyRowWith<true>(row, out, w, keyed, key, shown, changed, code);
  else
    PremultiplyRowWith<false>(row, out, w, keyed, key, shown, nullptr, code);
}

void TFormKPFPlayer::ShowPerPixel(TRVBitmap& picture) {
  const int w = picture.Width, h = picture.Height;
  // The window shows the frame before in full: only what differs from it needs painting.
  const bool sameSize = FrameBitmap.width() == w && FrameBitmap.height() == h &&
                        FrameBitmap.format() == QImage::Format_ARGB32_Premultiplied;
  PartialPaint_ = sameSize && PerPixelMode && !FrameHidden && Window_ && Window_->size() == QSize(w, h);
  int changedLeft = w, changedRight = 0, changedTop = h, changedBottom = 0;
  if (!sameSize) FrameBitmap = QImage(w, h, QImage::Format_ARGB32_Premultiplied);

  const bool keyed = picture.Transparent;
  const uint32_t key = picture.TransparentColor;
  const uint32_t* px = picture.Pixels();
  // bits() once: scanLine() would ask for a private copy on every row.
  uint8_t* bits = FrameBitmap.bits();
  const qsizetype stride = FrameBitmap.bytesPerLine();
  std::array<uint64_t, (65535 + 63) / 64> shown, changed;  // a picture is at most 65535 wide
  const size_t words = size_t(w + 63) / 64;
  std::vector<uint32_t> values;  // rows of a picture read through ValueAt
  if (!px) values.resize(size_t(w));
  // The clicks are taken where the window shows something: alpha above 0, not the key.
  std::vector<platform::Rect>& rects = InputScratch_;
  rects.clear();
  for (int y = 0; y < h; ++y) {
    auto* out = reinterpret_cast<uint32_t*>(bits + y * stride);
    const uint32_t* row = px ? px + size_t(y) * w : values.data();
    if (!px)
      for (int x = 0; x < w; ++x) values[size_t(x)] = picture.ValueAt(size_t(y) * w + x);
    std::fill_n(shown.begin(), words, 0);
    if (PartialPaint_) {
      std::fill_n(changed.begin(), words, 0);
      PremultiplyRow(row, out, w, keyed, key, shown.data(), changed.data());
      const int first = NextBit(changed.data(), w, 0, true);
      if (first < w) {
        const int last = EndOfBits(changed.data(), w);
        changedLeft = std::min(changedLeft, first);
        changedRight = std::max(changedRight, last);
        changedTop = std::min(changedTop, y);
        changedBottom = y + 1;
      }
    } else {
      PremultiplyRow(row, out, w, keyed, key, shown.data(), nullptr);
    }
    for (int x = NextBit(shown.data(), w, 0, true); x < w;) {
      const int end = NextBit(shown.data(), w, x, false);
      rects.push_back({x, y, end, y + 1});
      x = NextBit(shown.data(), w, end, true);
    }
  }
  PerPixelChange_ = !PartialPaint_             ? QRect(0, 0, w, h)
                    : changedLeft < changedRight ? QRect(QPoint(changedLeft, changedTop), QPoint(changedRight - 1, changedBottom - 1))
                                                 : QRect();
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
  TRVBitmapPtr shown = FramePicture(*Frame, slotIndex);
  TRVBitmap* picture = shown.get();
  if (!picture) return;  // a frame without its picture shows nothing and plays on
  // Unpacked on the worker while the frame before it was shown, when that is done.
  FramePrefetch().Adopt(*picture);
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
  FramePrefetch().Request(PictureDueNext(*this, Frame));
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
  if (perPixel && PartialPaint_) {
    if (!PerPixelChange_.isEmpty()) Window_->update(PerPixelChange_);
  } else {
    Window_->update();
  }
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
