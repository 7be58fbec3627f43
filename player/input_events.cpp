/*
 * Turns key, mouse and clock input into scripts, triggers and moves of a character. An
 * application-wide Qt event filter feeds ApplicationMessage, which ends a screen-saver run, notes
 * the key, or carries out a posted WM_USER command. The character's own mouse handlers share
 * GrabX, GrabY, Dragging and DoubleClicked, so a drag runs from mouse down through the moves to
 * mouse up. Tick follows the pointer or a window and counts towards the idle trigger, while
 * PlanTicks and WakeEveryTick stretch or shorten the timer and keep TickCounter right for the
 * ticks slept through.
 */
#include "player/input_events.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <algorithm>

#include "model/variables.h"
#include "model/variant.h"
#include "util/rv_bitmap.h"
#include "platform/desktop.h"
#include "player/application.h"
#include "player/kpf_player.h"

namespace tuvo {

int32_t VirtualKeyFromQt(int qtKey) {
  // Qt numbers letters, digits and function keys in unbroken runs, so an offset is enough: Key_C
  // gives 'A' + 2 = 0x43, Key_F5 gives 0x70 + 4 = 0x74.
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return 'A' + (qtKey - Qt::Key_A);
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return '0' + (qtKey - Qt::Key_0);
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return 0x70 + (qtKey - Qt::Key_F1);
  switch (qtKey) {
    case Qt::Key_Backspace: return 0x08;
    // Qt reports Shift+Tab as a key of its own, Backtab; scripts see the same code for both.
    case Qt::Key_Tab: case Qt::Key_Backtab: return 0x09;
    case Qt::Key_Return: case Qt::Key_Enter: return 0x0D;
    case Qt::Key_Shift: return 0x10;
    case Qt::Key_Control: return 0x11;
    case Qt::Key_Alt: return 0x12;
    case Qt::Key_Pause: return 0x13;
    case Qt::Key_CapsLock: return 0x14;
    case Qt::Key_Escape: return 0x1B;
    case Qt::Key_Space: return 0x20;
    case Qt::Key_PageUp: return 0x21;
    case Qt::Key_PageDown: return 0x22;
    case Qt::Key_End: return 0x23;
    case Qt::Key_Home: return 0x24;
    case Qt::Key_Left: return 0x25;
    case Qt::Key_Up: return 0x26;
    case Qt::Key_Right: return 0x27;
    case Qt::Key_Down: return 0x28;
    case Qt::Key_Print: return 0x2C;
    case Qt::Key_Insert: return 0x2D;
    case Qt::Key_Delete: return 0x2E;
    case Qt::Key_Meta: return 0x5B;
    case Qt::Key_Menu: return 0x5D;
    case Qt::Key_NumLock: return 0x90;
    case Qt::Key_ScrollLock: return 0x91;
    case Qt::Key_Semicolon: return 0xBA;
    case Qt::Key_Equal: case Qt::Key_Plus: return 0xBB;
    case Qt::Key_Comma: return 0xBC;
    case Qt::Key_Minus: return 0xBD;
    case Qt::Key_Period: return 0xBE;
    case Qt::Key_Slash: return 0xBF;
    default: return 0;
  }
}

namespace {

// Starts listening as soon as it is built and needs a live qApp for that. It keeps only a
// reference to the engine, so the engine must outlive it.
class InputHook final : public QObject {
 public:
  explicit InputHook(TCustomKPFPlayer& engine) : engine_(engine) { qApp->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Every input event of the desktop reaches its top-level window first and is then
    // handed on (the same object, or a copy) to widgets and their parents; taking it
    // at the window alone counts each key press or mouse move once. Events of two
    // presses may share an address, so the address tells nothing.
    if (!watched->isWindowType()) return false;
    // ApplicationMessage can end in Shutdown, which destroys this hook through FreeRunTimeObjects;
    // nothing after these calls may read engine_.
    switch (event->type()) {
      case QEvent::KeyPress:
        engine_.ApplicationMessage(WM_KEYDOWN, VirtualKeyFromQt(static_cast<QKeyEvent*>(event)->key()), 0, watched);
        break;
      case QEvent::KeyRelease:
        engine_.ApplicationMessage(WM_KEYUP, VirtualKeyFromQt(static_cast<QKeyEvent*>(event)->key()), 0, watched);
        break;
      case QEvent::MouseMove:
        engine_.ApplicationMessage(WM_MOUSEMOVE, 0, 0, watched);
        break;
      case QEvent::MouseButtonPress:
        // ApplicationMessage uses the middle button only to end a screen-saver run; at other times
        // the message has no effect.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton)
          engine_.ApplicationMessage(WM_MBUTTONDOWN, 0, 0, watched);
        break;
      default:
        break;
    }
    // False lets Qt deliver the event as usual: the hook watches input and takes none of it away.
    return false;
  }

 private:
  TCustomKPFPlayer& engine_;
};

// A parameter missing from the end of the list reads as 0, so callers can ask for fixed positions
// without checking the length.
int32_t MovementParam(const TTuvoEvent& animation, size_t index) {
  return index < animation.MovementParams.size() ? VarToInt(animation.MovementParams[index]) : 0;
}

}  // namespace

std::unique_ptr<QObject> MakeInputHook(TCustomKPFPlayer& engine) {
  if (!qApp) return nullptr;
  return std::make_unique<InputHook>(engine);
}

// Runs the matching scripts in list order. One that is added while they run waits for the next
// firing, as the ids are already collected.
void TCustomKPFPlayer::FireTrigger(int32_t Trigger) {
  // Ids first: a script may change the list.
  std::vector<int32_t> ids;
  for (const auto& s : Scripts)
    if (s->Trigger == Trigger) ids.push_back(s->Id);
  for (int32_t id : ids) RunScriptById(id, this);
}

void TCustomKPFPlayer::RunEventScript(int Slot) {
  if (TTuvoScript* script = EventScript(Slot)) RunScript(script);
}

// The screen-saver test comes first: in such a run a key, a move or a middle click ends it and is
// not recorded as input. Posted WM_USER commands pass through to the switch in either mode.
void TCustomKPFPlayer::ApplicationMessage(int32_t Message, int32_t wParam, int32_t lParam, QObject* Target) {
  if (ScreenSaverRun) {
    if (Message == WM_KEYDOWN || Message == WM_MOUSEMOVE || Message == WM_MBUTTONDOWN) {
      Shutdown();
      return;
    }
  } else if (Message == WM_KEYDOWN) {
    // Set before the trigger fires, so a keypress script already reads the new key. It is stored
    // even when the key was typed to another character.
    SystemValues().LastKeyboard = wParam;
    // Only the character the key was typed to reacts; the other characters of the
    // process were not addressed.
    if (Target == nullptr || OwnsInputTarget(Target)) FireTrigger(stKeypress);
  } else if (Message == WM_KEYUP) {
    SystemValues().LastKeyboard = -1;
  }
  if (Message != player::WM_USER) return;
  switch (wParam) {
    case player::imRunScript:
      // lParam is a position in Scripts, not an id: with three scripts 0 to 2 are accepted and 3
      // is ignored.
      if (lParam >= 0 && lParam < static_cast<int32_t>(Scripts.size())) RunScriptById(Scripts[lParam]->Id, ScriptSender);
      break;
    case player::imPlayAnimation:
      if (lParam >= 0 && lParam < static_cast<int32_t>(Animations.size()))
        PlayAnimationByName(Animations[lParam]->Name);
      break;
    case player::imQuit:
      // With ParentTitle empty, Shutdown does not post imQuit back to the parent.
      ParentTitle.clear();
      Shutdown();
      break;
    case player::imClose:
      ParentTitle.clear();
      // CloseClick posts imClose to itself after asking the forms to close; the sender None skips
      // that step on the way back, so the close goes on instead of posting again.
      CloseClick(TCloseSender::None);
      break;
    case player::imTerminate:
      player::TerminateApplication();
      break;
    default:
      break;
  }
}

void TCustomKPFPlayer::CharacterMouseDown(TMouseButton Button, int32_t X, int32_t Y) {
  if (StayOnTopItem && StayOnTopItem->Checked) BringCharacterToFront();
  auto& sv = SystemValues();
  if (Button == TMouseButton::mbLeft) {
    RunEventScript(aeMouseDown);
    // The grab point is kept relative to the character; CharacterMouseMove subtracts it from the
    // desktop pointer to place the character.
    GrabX = X;
    GrabY = Y;
    // Bit 1 stands for left and bit 2 for right, so both held give 3. The bit is set after the
    // aeMouseDown script but before the stLeftClick scripts.
    sv.MouseButton |= 1;
    FireTrigger(stLeftClick);
  } else if (Button == TMouseButton::mbRight) {
    sv.MouseButton |= 2;
  }
}

void TCustomKPFPlayer::CharacterMouseMove(bool LeftHeld, bool RightHeld, int32_t X, int32_t Y) {
  if (LeftHeld && DragAllowed && !DoubleClicked && !Closing) {
    // A move event that does not move (the press itself) starts no drag.
    const bool moved = X != GrabX || Y != GrabY;
    // Movement is needed only to begin; once Dragging is set, a return to the grab point is still
    // followed.
    if (Dragging || moved) {
      if (!Dragging) {
        RunEventScript(aeDragStart);
        PlayEvent(agDrag, 0, -1);
      }
      // The desktop pointer is used because X and Y shift with the character: pointer 500,300 and
      // grab 20,10 give 480,290. Coming after PlayEvent, this also overrides the start position of
      // the drag animation.
      const auto mouse = platform::Desktop().MousePos();
      Dragging = true;
      SetPosition(mouse.x - GrabX, mouse.y - GrabY);
    }
  }
  auto& sv = SystemValues();
  sv.MouseButton = static_cast<uint8_t>((LeftHeld ? 1 : 0) | (RightHeld ? 2 : 0));
}

void TCustomKPFPlayer::CharacterMouseUp(TMouseButton Button) {
  auto& sv = SystemValues();
  if (Button == TMouseButton::mbLeft) sv.MouseButton &= static_cast<uint8_t>(~1u);
  if (Button == TMouseButton::mbRight) sv.MouseButton &= static_cast<uint8_t>(~2u);
  // Releasing either button ends the drag. Dragging is cleared only after the aeDragEnd script and
  // the drop animation have started.
  if (Dragging) {
    RunEventScript(aeDragEnd);
    PlayEvent(agDrop, 0, -1);
  }
  Dragging = false;
  DoubleClicked = false;
}

void TCustomKPFPlayer::CharacterDblClick() {
  RunEventScript(aeDoubleClick);
  // Blocks dragging until the button is released, so a slight move during the second click does
  // not pull the character along.
  DoubleClicked = true;
}

void TCustomKPFPlayer::Tick() {
  // A negative count means no countdown. The balloon closes when the count passes below zero, so 2
  // closes it on the third tick.
  if (BalloonTicks >= 0) {
    --BalloonTicks;
    if (BalloonTicks < 0) CloseBalloon();
  }
  auto& desktop = platform::Desktop();
  TTuvoEvent* current = CurrentAnimation();
  if (FollowingMouse) {
    const auto mouse = desktop.MousePos();
    if (mouse.x != MouseTargetX || mouse.y != MouseTargetY) {
      MouseTargetX = mouse.x + (current ? MovementParam(*current, 0) : 0);
      MouseTargetY = mouse.y + (current ? MovementParam(*current, 1) : 0);
      SetPosition(MouseTargetX, MouseTargetY);
      if (OnStayOnTopChanged) OnStayOnTopChanged(this);
    }
  } else if (current && current->MovementType == mtFollowWindow) {
    if (FollowedWindow == 0) {
      // Finding the window is this tick's move; the clock still counts it.
      FollowedWindow = FindWindowBelow();
    } else {
      // The window is looked up again by id on each tick, since it may have moved or gone. The
      // pointer refers into the local list and must not leave this block.
      const platform::DesktopWindow* followed = nullptr;
      const auto windows = desktop.TopLevelWindows();
      for (const auto& w : windows)
        if (w.id == FollowedWindow) followed = &w;
      if (followed && IsCandidateWindow(*followed)) {
        SetPosition(followed->frame.left + MovementParam(*current, 0), followed->frame.top + MovementParam(*current, 1));
      } else {
        // Zero makes the next tick search for another window.
        FollowedWindow = 0;
        RunEventScript(aeOffScreen);
      }
    }
  }
  // Counting from 0, the tenth tick fires the idle trigger: once a second at 100 ms a tick.
  if (++TickCounter > 9) {
    ++SystemValues().CurrentTimer;
    FireTrigger(stIdle);
    TickCounter = 0;
  }
  // Once shut down the saver has nothing left to end (the tick outlives the run).
  if (ScreenSaverRun && (StateFlags & 1)) {
    const auto mouse = desktop.MousePos();
    if (mouse.x != GrabX || mouse.y != GrabY) Shutdown();
  }
}

namespace {
constexpr int kTickMs = 100;
// Must agree with the limit of 9 in Tick, as kTickMs must with the interval set in the
// constructor; otherwise sleeping would shift the idle trigger.
constexpr int32_t kTicksPerIdle = 10;
}  // namespace

// Names the states in which Tick does more than count. Work added to Tick that cannot wait up to a
// second has to be listed here too.
bool TCustomKPFPlayer::EveryTickHasWork() {
  if (BalloonTicks >= 0 || FollowingMouse || ScreenSaverRun) return true;
  const TTuvoEvent* current = CurrentAnimation();
  return current && current->MovementType == mtFollowWindow;
}

void TCustomKPFPlayer::TickTimerFired() {
  // The ticks slept through had nothing to do but count towards the idle trigger.
  TickCounter += TicksPerWake_ - 1;
  // Taken before Tick, so a WakeEveryTick reached from a script inside it measures from this
  // wake-up.
  LastTickAt_ = platform::Desktop().TickCount();
  Tick();
  PlanTicks();
}

// An idle character wakes once a second instead of ten times: each wake-up costs more
// than the tick itself.
void TCustomKPFPlayer::PlanTicks() {
  if (!TickTimer) return;
  // Sleeps just up to the next idle trigger: with TickCounter at 4 that is 6 ticks, or 600 ms.
  const int32_t ticks = EveryTickHasWork() ? 1 : std::clamp(kTicksPerIdle - TickCounter, 1, kTicksPerIdle);
  if (ticks == TicksPerWake_) return;
  TicksPerWake_ = ticks;
  TickTimer->setInterval(ticks * kTickMs);  // counts from now, the tick just done
}

void TCustomKPFPlayer::WakeEveryTick() {
  if (!TickTimer || TicksPerWake_ == 1 || !EveryTickHasWork()) return;
  // The ticks gone by since the timer last woke are counted now; the next comes a tick
  // from now.
  const int64_t gone = LastTickAt_ < 0 ? 0 : (platform::Desktop().TickCount() - LastTickAt_) / kTickMs;
  // Leaves one tick for the next Tick to count itself. After 350 ms of a ten-tick sleep 3 are
  // added; the upper limit of 9 keeps a late call from counting the whole sleep.
  TickCounter += int32_t(std::clamp<int64_t>(gone, 0, TicksPerWake_ - 1));
  LastTickAt_ = platform::Desktop().TickCount();
  TicksPerWake_ = 1;
  TickTimer->setInterval(kTickMs);
}

void TCustomKPFPlayer::CheckPosition(int32_t X, int32_t Y) {
  auto& desktop = platform::Desktop();
  const int32_t W = CurrentAnimationWidth();
  const int32_t H = CurrentAnimationHeight();
  const platform::Rect work = desktop.WorkArea();
  const platform::Rect screen = desktop.ScreenRect();
  const int32_t screenW = screen.Width();
  const int32_t screenH = screen.Height();
  if (work.bottom < Y + H) RunEventScript(aeBelowWorkArea);
  if (Y <= 0) RunEventScript(aeTopEdge);
  if (X + W >= screenW) RunEventScript(aeRightEdge);
  if (Y + H >= screenH) RunEventScript(aeBottomEdge);
  if (X <= 0) RunEventScript(aeLeftEdge);
  // Fully outside is a strict test: a character 100 wide at X = -100 only touches the left edge,
  // at -101 it is off the screen.
  if (X + W < 0 || Y + H < 0 || X > screenW || Y > screenH) {
    if (TTuvoEvent* current = CurrentAnimation()) {
      const uint8_t kind = current->MovementType;
      if (kind >= mtLeft && kind <= mtFree) {
        // The id of the follow-up animation is the third parameter for mtFree and the second for
        // the other kinds in this range; 0, or none given, plays the same animation again.
        const int32_t id = MovementParam(*current, kind == mtFree ? 2 : 1);
        if (id == 0)
          PlayAnimationByName(current->Name);
        else
          PlayEvent(agNormal, 0, AnimationIndexById(id));
      }
    }
    RunEventScript(aeOffScreen);
  }
  auto& sv = SystemValues();
  sv.CurrentLeft = X;
  sv.CurrentTop = Y;
  RunEventScript(aeMoved);
}

void TCustomKPFPlayer::TrayAnimationTimer() {
  if (!TrayTimer) return;
  // Stopped first, so that each early return leaves the tray animation at rest; only the last line
  // starts it again.
  TrayTimer->stop();
  if (TrayAnimationIndex < 0 || TrayAnimationIndex >= static_cast<int32_t>(Animations.size())) return;
  TTuvoEvent& animation = *Animations[static_cast<size_t>(TrayAnimationIndex)];
  // An animation without frames has nothing to show; going round again would never end.
  if (animation.Frames.empty()) return;
  if (TrayFrameCounter >= static_cast<int32_t>(animation.Frames.size())) {
    ++TrayPassCounter;
    // LoopCount 0 repeats without end. With 2, the end of the second pass returns here and the
    // last icon stays.
    if (animation.LoopCount != 0 && TrayPassCounter >= animation.LoopCount) return;
    TrayFrameCounter = 0;
  }
  const TTuvoFrame& frame = *animation.Frames[static_cast<size_t>(TrayFrameCounter)];
  // Delay counts in units of 10 ms: 25 waits 250 ms, and 0 is raised to 10 ms.
  TrayTimer->setInterval(std::max<int>(frame.Delay, 1) * 10);
  if (frame.Kind == fkPicture && frame.Picture && OnTrayIcon) {
    const QImage picture = frame.Picture->ToImage();
    OnTrayIcon(this, &picture, frame.TransparentColor, frame.Transparent != 0);
  }
  ++TrayFrameCounter;
  TrayTimer->start();
}

}  // namespace tuvo
