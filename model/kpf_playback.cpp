// The frame timer and the project object's playback: the tick that steps through the
// current animation's frames, the sound references' play modes, and (editor) the
// preview's start and stop.
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <memory>

#include "model/kpf.h"
#include "model/variables.h"
#include "platform/shell.h"
#include "util/rv_bitmap.h"
#if TUVO_DESIGN_TIME
#include "model/kpf_editor.h"
#endif

namespace tuvo {
namespace {

// An animation without frames still has passes; they are counted one per this many
// milliseconds instead of back to back, which would never return to the event loop.
constexpr int32_t kEmptyPassInterval = 100;

// The frame timer on Qt's event loop: the handler runs on the main thread. An interval
// of 0 still waits for the event loop (a zero delay must not spin).
class TQtFrameTimer : public IFrameTimer {
 public:
  TQtFrameTimer() {
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (OnTimer) OnTimer();
    });
  }
  void SetEnabled(bool enabled) override {
    if (enabled)
      timer_.start(std::max(1, interval_));
    else
      timer_.stop();
  }
  bool Enabled() const override { return timer_.isActive(); }
  void SetInterval(int32_t milliseconds) override {
    interval_ = milliseconds;
    if (timer_.isActive()) timer_.start(std::max(1, interval_));
  }

 private:
  QTimer timer_;
  int32_t interval_ = 1;
};

int32_t FrameInterval(const TTuvoFrame& frame, int32_t timerFactor) {
  const int64_t delay = std::max<int16_t>(frame.Delay, 0);
  const int64_t ms = timerFactor == -1 ? delay * 10 : delay * timerFactor * 10;
  return static_cast<int32_t>(std::clamp<int64_t>(ms, 0, INT32_MAX));
}

}  // namespace

bool AnotherPass(int16_t loopCount, uint16_t loopCounter) {
  return loopCount == 0 || static_cast<uint16_t>(loopCount) >= static_cast<uint32_t>(loopCounter) + 1;
}

std::function<std::unique_ptr<IFrameTimer>()> TKPF::MakeFrameTimer = [] {
  return std::unique_ptr<IFrameTimer>(std::make_unique<TQtFrameTimer>());
};

std::function<void(TKPF&, int32_t, int32_t)> TKPF::SoundOutput;

#if !TUVO_DESIGN_TIME
std::function<void(const std::string&)> TKPF::OpenURL = [](const std::string& url) { platform::ShellOpen(url); };

bool IsWebAddress(const std::string& url) {
  std::string head;
  for (char c : url.substr(0, 8)) head += char(std::tolower(static_cast<unsigned char>(c)));
  return head.rfind("http://", 0) == 0 || head.rfind("https://", 0) == 0 || head.rfind("mailto:", 0) == 0;
}
#endif

void TKPF::PlaySound(int32_t Index, int32_t Mode) {
  if (Sounds.empty() || Muted) return;
  if (Index < 0 || static_cast<size_t>(Index) >= Sounds.size()) return;
  if (Mode < smOnce || Mode > smLoopSecond) return;
  if (SoundOutput) SoundOutput(*this, Index, Mode);
}

#if !TUVO_DESIGN_TIME
void TKPF::UpdateSizeVariables() {
  TSystemValues& v = SystemValues();
  v.CurrentWidth = CurrentAnimationWidth();
  v.CurrentHeight = CurrentAnimationHeight();
}
#endif

void TKPF::FrameTimerTick(void* Sender) {
  if (!FrameTimer) return;
  FrameTimer->SetEnabled(false);
  TTuvoEvent* animation = Current;
  if (!animation) return;
  try {
    const int32_t count = static_cast<int32_t>(animation->Frames.size());
    if (FrameIndex < 0) FrameIndex = 0;  // a script may set any index
#if !TUVO_DESIGN_TIME
    if (FrameIndex - 1 >= 0 && FrameIndex - 1 < count && OnFrameDrawn) {
      OnFrameDrawn(animation->Frames[static_cast<size_t>(FrameIndex - 1)].get());
      // The frame's scripts may have started or stopped another animation.
      if (Current != animation || !FrameTimer || FrameTimer->Enabled() || FrameIndex < 0) return;
    }
#endif
    if (FrameIndex < count) {
      TTuvoFrame* frame = animation->Frames[static_cast<size_t>(FrameIndex)].get();
      PlayFrameSounds(frame);
      FrameTimer->SetInterval(FrameInterval(*frame, TimerFactor));
#if TUVO_DESIGN_TIME
      if (frame->Kind == fkPicture && frame->Picture && PreviewBitmap) {
        frame->Picture->DrawTo32(*PreviewBitmap, true, true);
        if (OnPreviewDrawn) OnPreviewDrawn();
      }
#else
      int32_t x = PosX, y = PosY;
      if (Sender) GetNextPosition(animation, x, y);
      const uint32_t starts = AnimationStarts;
      if (frame->Kind == fkPicture)
        ShowFrame(x, y, frame, animation->MirrorSlot);
      else if (frame->Kind == fkURL && IsWebAddress(frame->URL) && OpenURL)
        OpenURL(frame->URL);
      // Replaced, restarted or stopped meanwhile.
      if (Current != animation || AnimationStarts != starts || FrameIndex < 0) return;
#endif
      ++FrameIndex;
      FrameTimer->SetEnabled(true);
      return;
    }

    // A pass has ended.
    if (count == 0 && !Sender) {
      // Nothing to show: count the pass at the next tick, never in a loop of calls.
      FrameTimer->SetInterval(kEmptyPassInterval);
      FrameTimer->SetEnabled(true);
      return;
    }
    LoopCounter = static_cast<uint16_t>(LoopCounter + 1);
    const bool again = AnotherPass(animation->LoopCount, LoopCounter);
    if (again) {
      FrameIndex = 0;
      if (count == 0) {
        FrameTimer->SetInterval(kEmptyPassInterval);
        FrameTimer->SetEnabled(true);
      } else {
        FrameTimerTick(Sender);
      }
    }
#if !TUVO_DESIGN_TIME
    if (OnAnimationPassEnded) OnAnimationPassEnded(animation->Group);
#endif
    if (!again && Current == animation && !FrameTimer->Enabled() && OnAnimationEnd)
      OnAnimationEnd(animation->Group, this);
  } catch (const std::exception& e) {
    StopAfterFailure(e.what());
  } catch (...) {
    StopAfterFailure("unknown error");
  }
}

void TKPF::StopAfterFailure(const std::string& Reason) {
  try {
    StopAnimation();
  } catch (...) {
  }
  if (PlaybackError) PlaybackError(Reason);
}

#if TUVO_DESIGN_TIME
void TKPFEditor::StartAnimation() {
  if (Animations.empty()) return;
  TTuvoEvent* animation = CurrentAnimation();
  if (!animation) return;
  StopAnimation();
  LoopCounter = 0;
  Current = animation;
  FrameIndex = 0;
  for (auto& frame : animation->Frames)
    for (auto& sound : frame->Sounds) {
      sound->PlayCount = 0;
      sound->TempFile.clear();
    }
  if (!FrameTimer) {
    FrameTimer = MakeFrameTimer();
    FrameTimer->OnTimer = [this] { FrameTimerTick(FrameTimer.get()); };
  }
  FrameTimer->SetInterval(1);
  FrameTimer->SetEnabled(false);
  FrameTimerTick(nullptr);
  if (OnAnimationStart) OnAnimationStart(animation->Id, this);
}

void TKPFEditor::StopAnimation() {
  if (FrameTimer) FrameTimer->SetEnabled(false);
  FrameIndex = -1;
  Wave1.reset();
  Media1.reset();
}

void TKPFEditor::PlayFrameSounds(TTuvoFrame* Frame) {
  if (Muted || !Frame) return;
  for (auto& ref : Frame->Sounds) {
    ++ref->PlayCount;
    if (ref->Mode == smEveryPass || ((ref->Mode == smOnce || ref->Mode == smLoop || ref->Mode == smLoopSecond) &&
                                     ref->PlayCount == 1))
      PlaySound(ref->Index, ref->Mode);
  }
}
#endif

}  // namespace tuvo
