// The window back end of the engine: one borderless top-level window per character.
// A frame with partial alpha is drawn per pixel on a translucent window when a
// compositing manager runs (clicks pass where alpha is 0, through the input shape);
// every other frame is copied into the fast bitmap and the window is cut to the
// frame's opaque runs.
#pragma once

#include <QCursor>
#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "platform/desktop.h"
#include "player/fast_bitmap.h"
#include "player/kpf_player.h"

namespace tuvo {

class TCharacterWidget;
class TRVBitmap;

// The project's custom cursor number Item as a system cursor with its hot spot; false
// when the project has no such cursor or it has no picture.
bool ProjectCursor(TKPF& Project, int32_t Item, QCursor& Cursor);

// Premultiply[c x 256 + a] = c x a / 255, rounded.
const std::array<uint8_t, 65536>& PremultiplyTable();

// One row of a per-pixel frame: premultiplied, the key colour (when keyed) clear, and
// bit x of shown set where alpha is above 0. With changed, bit x of it is set too where
// the pixel differs from what out held. (Bits: (w + 63) / 64 words, cleared by the
// caller.) Plain and Sse2 are there for tests to hold the fastest code against.
enum class TRowCode { Plain, Sse2, Fastest };
void PremultiplyRow(const uint32_t* row, uint32_t* out, int w, bool keyed, uint32_t key, uint64_t* shown,
                    uint64_t* changed = nullptr, TRowCode code = TRowCode::Fastest);

// The region of an opaque run list (Int16 StartX, Y, EndX per run); rects are also
// returned in region-data form (left, top, right, bottom per rectangle).
QRegion RegionFromRuns(const uint8_t* runs, size_t bytes, std::vector<int32_t>* rectData = nullptr);
QRegion RegionFromRectData(const std::vector<int32_t>& rectData);

class TFormKPFPlayer : public TCustomKPFPlayer {
 public:
  TFormKPFPlayer();
  ~TFormKPFPlayer() override;

  void PaintFrame(int32_t X, int32_t Y, TTuvoFrame* Frame, int32_t Slot) override;
  void SetCharacterCursor(int32_t Item) override;
  void CreateRunTimeObjects() override;
  void FreeRunTimeObjects() override;
  void SayText(int32_t X, int32_t Y, int32_t Ticks, const std::string& Text) override;
  void SetPosition(int32_t X, int32_t Y) override;
  void SetAlphaLevel(uint8_t Alpha) override;
  void SetFormStyle(TFormStyle Style) override;
  void BringCharacterToFront() override;
  void RefreshCharacter() override;
  bool IsCharacterVisible() override;
  TFormStyle GetFormStyle() override;
  void SetCharacterVisible(bool Visible) override;
  void BeginUpdate() override;
  void EndUpdate() override;
  void Initialize() override;
  void BuildPopupMenu() override;
  void SetPopupMenu(TPlayerPopupMenu* Menu) override;
  bool OwnsInputTarget(QObject* Target) const override;

  // The frame's window shape: none (keep the whole window) for an untransparent frame
  // or an unchanged mask, an empty region for a fully see-through frame.
  struct TFrameShape {
    bool set = false;    // a shape is given (else the window has no mask)
    QRegion region;      // empty with set: nothing of the frame is visible
  };
  TFrameShape FrameRegion(TTuvoFrame* Frame, int32_t Slot);

  QWidget* CharacterWindow() const;
  // Whether frames with alpha are drawn per pixel (decided when the window is made).
  bool Composited() const { return Composited_; }
  // Tests and the benchmark decide it themselves.
  static int ForceComposited;  // -1 ask the X server, 0 no, 1 yes
  // How the X server is asked, and how often a painted frame asks again (a compositor
  // may start or quit while the character runs).
  static std::function<bool()> CompositorProbe;
  static int CompositorCheckMs;
  // The cursor of a custom-cursor item (1-based) of the project; false when it has none.
  // ProjectCursor unless a test puts its own.
  static std::function<bool(TKPF& Project, int32_t Item, QCursor& Cursor)> CustomCursor;
  // Whether the window keeps out of the task bar (decided each time it is shown).
  bool HidesTaskbarEntry();

  // ---- state, as the window shows it ----
  bool PerPixelMode = false;
  uint8_t WindowAlpha = 255;
  int32_t LayeredX = 0, LayeredY = 0;
  QImage FrameBitmap;      // the premultiplied per-pixel frame
  TRVFastBMP FastBitmap;   // the region path's frame
  bool FrameHidden = false;  // the last frame has no visible pixel
  TFrameShape WindowShape;   // the shape in force
  // Counts for tests: how often a shape went to the window.
  int ShapeChanges = 0;
  // The part of the window the last per-pixel frame changed (all of it after any other frame).
  QRect PerPixelChange() const { return PerPixelChange_; }
  // Where a per-pixel frame takes clicks (one rectangle per run of visible pixels).
  const std::vector<platform::Rect>& InputShapeRects() const { return InputShape_; }

 private:
  friend class TCharacterWidget;
  void ApplyShape(const TFrameShape& shape);
  void ApplyInputShape();
  void ShowPerPixel(TRVBitmap& picture);
  bool AskCompositor() const;
  void FollowCompositor();
  void RetireWindow(std::unique_ptr<TCharacterWidget> Window);

  std::unique_ptr<TCharacterWidget> Window_;
  std::vector<QPointer<TCharacterWidget>> RetiredWindows_;  // deletion left to the event loop
  TPlayerPopupMenu* Menu_ = nullptr;
  TFormStyle Style_ = TFormStyle::fsNormal;
  bool Composited_ = false;
  QElapsedTimer CompositorClock_;
  std::vector<platform::Rect> InputShape_;
  std::vector<platform::Rect> InputScratch_;
  bool InputShapeSet_ = false;
  // Update bracket: what was set inside the current bracket.
  bool PendingPosition_ = false;
  bool PendingShape_ = false;
  bool PendingPaint_ = false;
  TFrameShape PendingFrameShape_;
  std::vector<uint8_t> PerPixelMask_;  // opaque runs of the last per-pixel frame
  // A per-pixel frame after one of the same size: only the part that differs is painted.
  bool PartialPaint_ = false;
  QRect PerPixelChange_;
};

}  // namespace tuvo
