/*
 * Carries out the script lines that act on the character, by turning each line's operands into
 * calls on the engine or on the host's callbacks. InstallCharacterActions puts one shared
 * TCharacterActions into the runner's handler table; from then on Execute picks the action by its
 * id and returns ccNext, so the script goes on with the next line. Operands are either evaluated
 * through the runner (S and N) or read as stored (Str and Int), and the choice differs from action
 * to action. Host callbacks may be left empty, in which case that step is skipped.
 */
#include "player/actions/character_actions.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "model/variables.h"
#include "platform/desktop_x11.h"
#include "player/action_table.h"
#include "player/application.h"
#include "player/character_window.h"
#include "player/kpf_player.h"
#include "player/menu_view.h"
#include "player/script_runner.h"
#include "model/packed_payload.h"

namespace tuvo {
namespace {

// Callers add in 64 bits and narrow here, so INT32_MAX + 1 stays INT32_MAX instead of wrapping to
// a negative position.
int32_t Clamped(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

class TCharacterActions {
 public:
  TCharacterActions(TScriptRunner& runner, TCustomKPFPlayer& engine, TCharacterActionHost host)
      : r_(runner), e_(engine), host_(std::move(host)) {}

  int32_t Execute(TTuvoScript&, TKPFExeAction& line);

 private:
  std::string S(const TKPFExeAction& l, int i) { return r_.EvalString(TScriptRunner::Str(l, i)); }
  int32_t N(const TKPFExeAction& l, int i) { return r_.EvalInteger(TScriptRunner::Str(l, i)); }
  // A negative time becomes 0, and a time too long for 32 bits becomes the longest one that fits.
  void Wait(int64_t ms) {
    if (host_.Wait) host_.Wait(static_cast<int32_t>(std::clamp<int64_t>(ms, 0, INT32_MAX)));
  }
  // Any mirroring in force is switched off, whichever slot it is: with MirrorSlot at 2,
  // ToggleMirror(1) gives 0, and a second call gives 1.
  void ToggleMirror(uint8_t slot) {
    if (TTuvoEvent* a = e_.CurrentAnimation()) a->MirrorSlot = a->MirrorSlot == 0 ? slot : 0;
  }
  void PlaySound(const std::string& name, int32_t mode);

  TScriptRunner& r_;
  TCustomKPFPlayer& e_;
  TCharacterActionHost host_;
};

// A sound matches by its stored name or by the file name alone, without regard to case. The search
// runs to the end, so of several matches the last one plays; an unknown name does nothing.
void TCharacterActions::PlaySound(const std::string& name, int32_t mode) {
  int32_t found = -1;
  for (size_t i = 0; i < e_.Sounds.size(); ++i) {
    const std::string& file = e_.Sounds[i]->FileName;
    if (SameText(file, name) || SameText(PlainFileName(file), name)) found = static_cast<int32_t>(i);
  }
  // Sound channels belong to the project object; it plays through its sound back end.
  if (found < 0) return;
  // A sound whose data cannot play is the script's error, not the character's end.
  try {
    e_.PlaySound(found, Clamped(int64_t(mode) + 1));
  } catch (const std::exception& e) {
    TScriptRunner::SetLastError(1, e.what());
  }
}

int32_t TCharacterActions::Execute(TTuvoScript&, TKPFExeAction& l) {
  switch (l.ActionId) {
    case scPlayAnimation: e_.PlayAnimationByName(S(l, 0)); break;
    case scSay: {
      const std::string text = S(l, 0);
      const int32_t dx = N(l, 1), dy = N(l, 2), duration = N(l, 3);
      e_.ShowBalloon(Clamped(int64_t(e_.PosX) + dx), Clamped(int64_t(e_.PosY) + dy), duration, text);
      break;
    }
    case scMoveBy: {
      const int32_t dx = N(l, 0), dy = N(l, 1);
      // The operands are evaluated above even while the character follows the mouse; only the move
      // is left out.
      if (!e_.FollowingMouse) e_.SetPosition(Clamped(int64_t(e_.PosX) + dx), Clamped(int64_t(e_.PosY) + dy));
      break;
    }
    case scWait: {
      const int32_t time = N(l, 0);
      e_.RefreshCharacter();
      // The operand counts hundredths of a second: 150 waits 1500 ms. The product is taken in 64
      // bits so a large operand cannot overflow.
      Wait(int64_t(time) * 10);
      break;
    }
    case scMoveMouse: {
      const int32_t x = N(l, 0), y = N(l, 1), pause = N(l, 2);
      MoveMouseInSteps(platform::Desktop(), x, y, pause, [this](int32_t ms) {
        // Closing can begin during a wait. The remaining steps then run without pausing, so the
        // loop soon ends.
        if (!e_.Closing) Wait(ms);
      });
      break;
    }
    case scMoveToMouse:
      if (e_.IsAnimating()) {
        const platform::Point p = platform::Desktop().MousePos();
        e_.SetPosition(p.x, p.y);
      }
      break;
    case scToggleMirrorVertical: ToggleMirror(2); break;
    case scToggleMirrorHorizontal: ToggleMirror(1); break;
    case scPlayPlaylist:
      // Emptied first, so entries still queued from an earlier playlist do not mix with the new
      // one.
      e_.PlaylistQueue.clear();
      e_.PlayPlaylist(TScriptRunner::Str(l, 0));
      break;
    case scPlaySound: PlaySound(TScriptRunner::Str(l, 0), TScriptRunner::Int(l, 1)); break;
    case scStopSounds: e_.StopSounds(); break;
    case scShowCharacter:
      if (!e_.IsCharacterVisible()) e_.ShowCharacter();
      break;
    case scHideCharacter:
      if (e_.IsCharacterVisible()) e_.HideCharacter();
      break;
    case scMute: e_.MuteCharacter(); break;
    case scUnmute: e_.UnmuteCharacter(); break;
    case scPlayNormal: e_.PlayEvent(agNormal, 0, -1); break;
    case scPlayStartup: e_.PlayEvent(agStartup, 0, -1); break;
    case scPlayClosing: e_.PlayEvent(agClosing, 0, -1); break;
    // Through the menu item, so its check mark, the balloon and the forms follow.
    case scStayOnTopOn:
      if (e_.GetFormStyle() == TFormStyle::fsNormal) e_.StayOnTopClick(e_.StayOnTopItem);
      break;
    case scStayOnTopOff:
      if (e_.GetFormStyle() == TFormStyle::fsStayOnTop) e_.StayOnTopClick(e_.StayOnTopItem);
      break;
    case scBringToFront:
      if (host_.BringApplicationToFront) host_.BringApplicationToFront();
      break;
    case scMinimize: player::MinimizeApplication(); break;
    case scRestore: player::RestoreApplication(); break;
    case scClearPlaylist: e_.PlaylistQueue.clear(); break;
    case scPlaceBelowActiveWindow:
      if (const uint64_t below = FindWindowBelow()) {
        if (host_.PlaceBelow) host_.PlaceBelow(below);
        e_.SetPosition(e_.PosX, e_.PosY);
      }
      break;
    case scOldSetPosition:
      // Old projects carry the point as the line's first two tokens; without them
      // the character stays where it is.
      if (l.Kinds.size() >= 2) {
        // A coordinate with no text is taken from the token's integer; otherwise its text is
        // evaluated.
        auto coordinate = [&](int i) {
          return TScriptRunner::Str(l, i).empty() ? TScriptRunner::Int(l, i) : N(l, i);
        };
        const int32_t x = coordinate(0), y = coordinate(1);
        e_.SetPosition(x, y);
      }
      break;
    case scBeginUpdate: e_.BeginUpdate(); break;
    case scEndUpdate: e_.EndUpdate(); break;
    case scSetAlphaLevel: {
      // Only the low byte counts: 256 becomes 0 and -1 becomes 255.
      const auto alpha = static_cast<uint8_t>(N(l, 0) & 0xFF);
      e_.AlphaLevel = alpha;
      e_.SetAlphaLevel(alpha);
      break;
    }
    case scGetFrameCount: {
      TTuvoVariable& v = r_.Var(l, 0);
      const int32_t index = e_.AnimationIndexByName(TScriptRunner::Str(l, 1));
      // Thrown before SetValue, so the variable keeps its old value when the animation is unknown.
      if (index < 0) throw std::runtime_error("Animation not found");
      v.SetValue(TVariant(static_cast<int32_t>(e_.Animation(index)->Frames.size())));
      break;
    }
    case scShowPopupMenu:
      if (e_.Popup && host_.ShowPopupMenu) host_.ShowPopupMenu(*e_.Popup);
      break;
    default: break;
  }
  return ccNext;
}

}  // namespace

// The position is read afresh at each step, so if the user moves the mouse meanwhile, the path
// bends from there. For a distance of 50, 50/200 rounds to 0 and steps are skipped until n = 99,
// where 50/99 = 0.505 moves one pixel. At n = 1 the step is all that is left, which ends the run
// on the target.
void MoveMouseInSteps(platform::IDesktop& desktop, int32_t x, int32_t y, int32_t pause,
                      const std::function<void(int32_t milliseconds)>& wait) {
  for (int n = 200; n >= 1; --n) {
    const platform::Point at = desktop.MousePos();
    const double stepX = (double(x) - at.x) / n;
    const double stepY = (double(y) - at.y) / n;
    // nearbyint rounds a half to the even neighbour.
    if (std::nearbyint(stepX) == 0 && std::nearbyint(stepY) == 0) continue;
    desktop.SetMousePos({Clamped(std::llrint(at.x + stepX)), Clamped(std::llrint(at.y + stepY))});
    if (wait) wait(std::max(0, pause));
  }
}

// PlaceBelow keeps a reference to engine, so the engine must outlive the host. With an engine that
// is not a TFormKPFPlayer, or has no window yet, it does nothing.
TCharacterActionHost DefaultCharacterActionHost(TCustomKPFPlayer& engine) {
  TCharacterActionHost host;
  host.ShowPopupMenu = [](TPlayerPopupMenu& menu) { PopupAtCursor(menu); };
  host.BringApplicationToFront = [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible()) w->raise();
  };
  host.PlaceBelow = [&engine](uint64_t window) {
    if (auto* form = dynamic_cast<TFormKPFPlayer*>(&engine))
      if (QWidget* w = form->CharacterWindow()) platform::StackBelow(w->winId(), window);
  };
  host.Wait = [](int32_t ms) { player::WaitMilliseconds(ms); };
  return host;
}

void InstallCharacterActions(TScriptRunner& runner, TCustomKPFPlayer& engine, TCharacterActionHost host) {
  // std::function needs a copyable callable, so the handler shares ownership of the family. The
  // family itself holds plain references: runner and engine must live as long as the handler can
  // be called.
  auto family = std::make_shared<TCharacterActions>(runner, engine, std::move(host));
  runner.FamilyHandlers[static_cast<size_t>(TActionFamily::Character)] =
      [family](TTuvoScript& script, TKPFExeAction& line) { return family->Execute(script, line); };
}

}  // namespace tuvo
