// Script drawing surfaces: 32 slots per character, one current. A surface is an
// off-screen 32-bit picture with a pen, a brush and a font; scripts draw on it and can
// show it on the desktop as a borderless window cut to the pixels that differ from its
// transparent colour, clickable when it has a click script.
#pragma once

#include <QFont>
#include <QImage>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "model/script.h"
#include "util/colors.h"

namespace tuvo {

class TScriptRunner;

// The window that shows a surface.
class TSurfaceWindow : public QWidget {
  Q_OBJECT
 public:
  TSurfaceWindow();
  void SetPicture(const QImage& picture, TColor transparentColor);
  std::function<void()> OnClick;  // none: a click does nothing

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QImage picture_;
};

struct TDrawingSurface {
  QImage Bitmap;  // RGB32
  TColor PenColor = 0;
  uint8_t PenMode = 4;  // pmCopy
  uint8_t PenStyle = 0;
  int32_t PenWidth = 1;
  TColor BrushColor = 0xFFFFFF;
  uint8_t BrushStyle = 0;
  QFont Font;
  TColor FontColor = 0;
  TColor TransparentColor = 0;
  int32_t ClickScriptId = -1;
  std::unique_ptr<TSurfaceWindow> Window;
  uint8_t Transparent = 1;
  uint8_t Visible = 0;
};

constexpr int kSurfaceSlots = 32;
// A surface a script asks for may be at most this wide and high, and hold at most
// kMaxSurfacePixels pixels (100 MB of pixels): larger sizes fail the line.
constexpr int32_t kMaxSurfaceSide = 16384;
constexpr int64_t kMaxSurfacePixels = int64_t{25} << 20;

class TSurfaceActions {
 public:
  explicit TSurfaceActions(TScriptRunner& runner) : r_(runner) {}
  int32_t Execute(TTuvoScript& script, TKPFExeAction& line);

  // A new surface of 50 x 50 white pixels, its transparent colour that white.
  static std::unique_ptr<TDrawingSurface> NewSurface();
  // Slot 0 first; then, for an index in 0..31, that slot (which may hold no surface).
  void SelectSurface(int32_t Index);
  TDrawingSurface* Current() const { return slots_[currentSlot_].get(); }
  int CurrentSlot() const { return static_cast<int>(currentSlot_); }
  // Frees every surface and its window; slot 0 is current again.
  void Reset();
  // Cuts every shown surface window to its picture again.
  void ReapplyRegions();

  // Runs a shown surface's click script in the character.
  std::function<void(int32_t ScriptId)> RunClickScript;

 private:
  TDrawingSurface& Require() const;
  TScriptRunner& r_;
  std::array<std::unique_ptr<TDrawingSurface>, kSurfaceSlots> slots_;
  size_t currentSlot_ = 0;
};

// Installs the family in runner.FamilyHandlers; the object lives with the handler.
std::shared_ptr<TSurfaceActions> InstallSurfaceActions(TScriptRunner& runner);

// ---- pieces the actions are built from ----
// Fills, with colour, the 4-connected area around (x, y) that has the colour of that
// pixel; scanline by scanline, so a large area needs no deep recursion.
void FloodFillImage(QImage& image, int x, int y, QRgb colour);

}  // namespace tuvo
