// The engine's frame playback: the start and stop of an animation, the choice of an
// animation by event, name or playlist, and the callbacks at the end of a frame, a
// pass and an animation.
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cctype>
#include <random>

#include "model/variables.h"
#include "platform/desktop.h"
#include "player/kpf_player.h"
#include "util/expression_parser.h"

namespace tuvo {
namespace {

// Uniform below n (n >= 1): the system variables' generator when a test installs one.
int32_t RandomBelow(int32_t n) {
  // Also catches zero and negative n, which EvalStartPosition passes when an animation is as large
  // as the screen or larger.
  if (n <= 1) return 0;
  // Callers use the result as an index, so a value out of range from the installed generator is
  // pulled back into it.
  if (auto& r = SystemVariableHooks().Random) return std::clamp(r(n), 0, n - 1);
  static std::mt19937 rng{std::random_device{}()};
  return std::uniform_int_distribution<int32_t>(0, n - 1)(rng);
}

std::string Upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Replaces every token (any letter case) by text.
void ReplaceToken(std::string& s, const std::string& token, const std::function<std::string()>& text) {
  // The search runs on an upper-case copy of equal length, so positions fit the original text.
  // text() is called afresh for each match, giving two random tokens separate numbers, and the
  // search resumes behind the inserted value.
  const std::string upperToken = Upper(token);
  for (size_t pos = Upper(s).find(upperToken); pos != std::string::npos; pos = Upper(s).find(upperToken, pos)) {
    const std::string value = text();
    s.replace(pos, token.size(), value);
    pos += value.size();
  }
}

// Only the first 255 matching animations take part in a random choice.
constexpr size_t kMaxCandidates = 255;

// A start position that puts the character entirely outside every screen would leave
// nobody able to reach it: it goes to the nearest place fully on the screens instead.
void KeepReachable(int32_t& X, int32_t& Y, int32_t W, int32_t H) {
  const platform::Rect all = platform::Desktop().VirtualScreenRect();
  if (all.Width() <= 0 || all.Height() <= 0) return;
  // Summed in 64 bits so that a far position cannot overflow. A character still partly visible is
  // left where it is.
  const bool off = int64_t(X) + W < all.left || int64_t(Y) + H < all.top || X > all.right || Y > all.bottom;
  if (!off) return;
  // On screens from 0 to 1920 a character 200 wide at X = 3000 goes to 1720. The max keeps the
  // limits in order for one wider than the screens, which then starts at the left edge.
  X = std::clamp<int32_t>(X, all.left, std::max(all.left, all.right - W));
  Y = std::clamp<int32_t>(Y, all.top, std::max(all.top, all.bottom - H));
}

}  // namespace

// PlayCount counts passes since StartAnimation reset it, so the modes other than smEveryPass sound
// on the first one only. Muted passes are not counted: such a sound can still come on the first
// pass after unmuting.
void TCustomKPFPlayer::PlayFrameSounds(TTuvoFrame* Frame) {
  if (Muted || !Frame) return;
  for (auto& ref : Frame->Sounds) {
    ++ref->PlayCount;
    const bool first = ref->PlayCount == 1;
    if (ref->Mode == smEveryPass || ((ref->Mode == smOnce || ref->Mode == smLoop || ref->Mode == smLoopSecond) && first))
      PlaySound(ref->Index, ref->Mode);
  }
}

void TCustomKPFPlayer::ShowFrame(int32_t X, int32_t Y, TTuvoFrame* Frame, int32_t Slot) {
  // This frame's move may follow the mouse or a window, which the tick keeps doing.
  WakeEveryTick();
  TTuvoEvent* before = Current;
  const uint32_t starts = AnimationStarts;
  if (X != PosX || Y != PosY) SetPosition(X, Y);
  // An edge script run by the move may have started another animation, or this one again.
  if (Current != before || AnimationStarts != starts) return;
  // PosX and PosY rather than X and Y: a script run by the move may have placed the character
  // elsewhere.
  PaintFrame(PosX, PosY, Frame, Slot);
}

void TCustomKPFPlayer::StartAnimation() {
  if (Animations.empty()) return;
  StopPlayback();
  // Lets ShowFrame notice a restart of the same animation, where Current alone would look
  // unchanged.
  ++AnimationStarts;
  LoopCounter = 0;
  Current = CurrentAnimation();
  if (!Current) return;
  FrameIndex = 0;
  for (auto& frame : Current->Frames)
    for (auto& ref : frame->Sounds) {
      // Without this reset, sounds meant for the first pass would stay silent when the animation
      // is started again.
      ref->PlayCount = 0;
      ref->TempFile.clear();
    }
  UpdateSizeVariables();
  if (!FrameTimer) {
    FrameTimer = MakeFrameTimer();
    FrameTimer->OnTimer = [this] { FrameTimerTick(this); };
  }
  FrameTimer->SetInterval(1);
  FrameTimer->SetEnabled(false);
  // The constructor creates the clock without starting it; the first animation sets it going.
  if (TickTimer && !TickTimer->isActive()) TickTimer->start();
  // Called directly, with the timer disabled, so the first frame does not wait for a timer event.
  FrameTimerTick(nullptr);
}

// The frame tick stops the animation this way when a frame fails. A closing animation
// that cannot go on would never reach its end, and with it the end of the character:
// the stop ends the close as the end would.
void TCustomKPFPlayer::StopAnimation() {
  StopPlayback();
  if (Closing && !InShutdown_ && Current && Current->Group == agClosing) AnimationFinished(agClosing);
}

// Current is kept, because StopAnimation still reads its group afterwards. Shutdown uses this
// form, which cannot lead back into AnimationFinished.
void TCustomKPFPlayer::StopPlayback() {
  if (FrameTimer) FrameTimer->SetEnabled(false);
  Wave1.reset();
  Media1.reset();
  FrameIndex = -1;
}

void TCustomKPFPlayer::EvalStartPosition(TTuvoEvent& Animation, int32_t& X, int32_t& Y) {
  X = PosX;
  Y = PosY;
  // An installed evaluator that returns true has the last word; otherwise the expressions are
  // worked out below.
  if (StartPositionEvaluator && StartPositionEvaluator(Animation, X, Y)) return;
  const platform::Rect screen = platform::Desktop().ScreenRect();
  const TSystemValues& sv = SystemValues();
  auto eval = [&](std::string text, int32_t fallback) {
    // On a screen 1920 wide an animation of width 200 gets a number from 0 to 1719, so it starts
    // fully inside.
    ReplaceToken(text, "<%RANDOM_SCREEN_WIDTH%>",
                 [&] { return std::to_string(RandomBelow(screen.Width() - uint16_t(Animation.Width))); });
    ReplaceToken(text, "<%RANDOM_SCREEN_HEIGHT%>",
                 [&] { return std::to_string(RandomBelow(screen.Height() - uint16_t(Animation.Height))); });
    ReplaceToken(text, "<%SCREEN_WIDTH%>", [&] { return std::to_string(screen.Width()); });
    ReplaceToken(text, "<%SCREEN_HEIGHT%>", [&] { return std::to_string(screen.Height()); });
    ReplaceToken(text, "<%CURRENT_LEFT%>", [&] { return std::to_string(sv.CurrentLeft); });
    ReplaceToken(text, "<%CURRENT_TOP%>", [&] { return std::to_string(sv.CurrentTop); });
    ReplaceToken(text, "<%CURRENT_WIDTH%>", [&] { return std::to_string(sv.CurrentWidth); });
    ReplaceToken(text, "<%CURRENT_HEIGHT%>", [&] { return std::to_string(sv.CurrentHeight); });
    if (text.find_first_not_of(" ") == std::string::npos) return fallback;
    try {
      TExpressionParser parser(kScriptSeparators);
      const double v = parser.EvaluateExpression(parser.AddExpression(text));
      if (!std::isfinite(v)) return fallback;
      // The fraction is dropped towards zero, so -2.7 becomes -2, and the limits keep the
      // conversion to 32 bits defined.
      return static_cast<int32_t>(std::clamp(std::trunc(v), -1e9, 1e9));
    } catch (...) {
      return fallback;
    }
  };
  X = eval(Animation.StartX, PosX);
  Y = eval(Animation.StartY, PosY);
}

// Index -1 picks at random among the animations of this Group and SubType; a valid index plays
// that animation whatever its group. Nothing starts while Closing is set, so CloseClick sets it
// only after starting the closing animation.
void TCustomKPFPlayer::PlayEvent(uint16_t Group, int32_t SubType, int32_t Index) {
  if (Closing) return;
  SystemValues().DrawCount = 0;
  std::vector<int32_t> candidates;
  if (Index == -1) {
    for (size_t i = 0; i < Animations.size() && candidates.size() < kMaxCandidates; ++i)
      if (Animations[i]->Group == Group && Animations[i]->LegacyFlag == SubType) candidates.push_back(int32_t(i));
  } else if (Index >= 0 && static_cast<size_t>(Index) < Animations.size()) {
    candidates.push_back(Index);
  }
  if (candidates.empty()) {
    // Finding nothing to play, or an index out of range, stops the current animation, except for
    // groups 4 and 5, which let it run on.
    if (Group != 4 && Group != 5) StopPlayback();
    return;
  }
  FollowingMouse = false;
  FollowingWindow = false;
  CurrentIndex = candidates[size_t(RandomBelow(int32_t(candidates.size())))];
  TTuvoEvent& animation = *Animations[size_t(CurrentIndex)];
  animation.MirrorSlot = 0;
  Current = &animation;
  // Size and position are brought up to date before EvalStartPosition, whose expressions may refer
  // to them.
  UpdateSizeVariables();
  SystemValues().CurrentLeft = PosX;
  SystemValues().CurrentTop = PosY;
  int32_t x = PosX, y = PosY;
  EvalStartPosition(animation, x, y);
  KeepReachable(x, y, uint16_t(animation.Width), uint16_t(animation.Height));
  StartAnimation();
  SystemValues().AnimationIndex = CurrentIndex;
  SystemValues().AnimationName = animation.Name;
  AlphaLevel = animation.Alpha;
  SetCharacterCursor(animation.Cursor);
  SetPosition(x, y);
  SetAlphaLevel(animation.Alpha);
  // Runs last, so the script finds the new animation's name, index, position and alpha in place.
  RunEventScript(aeAnimationStart);
}

void TCustomKPFPlayer::AnimationFinished(uint16_t Group) {
  if (Group == agClosing && Closing) {
    RunEventScript(aeAnimationEnd);
    Shutdown();
    return;
  }
  const int32_t index = CurrentIndex;
  RunEventScript(aeAnimationEnd);
  TTuvoEvent* animation = CurrentAnimation();
  // The end script may have chosen another animation; that choice stands and the playlist is not
  // advanced.
  if (CurrentIndex != index || !animation) return;
  // Passes are still due. This also holds for an animation with a LoopCount above 0 that the end
  // script has just restarted, since that sets LoopCounter back to 0.
  if (LoopCounter < static_cast<uint16_t>(animation->LoopCount)) return;
  if (PlaylistQueue.empty()) {
    PlayEvent(agNormal, 0, -1);
  } else {
    // Copied, because scripts run by the start may change the queue; for the same reason it is
    // tested again before the entry is removed.
    const std::string next = PlaylistQueue.front();
    PlayAnimationByName(next);
    if (!PlaylistQueue.empty()) PlaylistQueue.erase(PlaylistQueue.begin());
  }
}

void TCustomKPFPlayer::AnimationPassEnded(uint16_t) {
  RunEventScript(aeLoop);
}

void TCustomKPFPlayer::FrameDrawn(TTuvoFrame* Frame) {
  TSystemValues& sv = SystemValues();
  // The frame number and count are stored first for the scripts that follow: the frame's own, then
  // aeDrawFrame, then the stEveryFrame triggers. A negative ScriptId means the frame has none.
  sv.FrameIndex = FrameIndex;
  ++sv.DrawCount;
  if (Frame && Frame->ScriptId >= 0) RunScript(ScriptById(Frame->ScriptId));
  RunEventScript(aeDrawFrame);
  FireTrigger(stEveryFrame);
}

void TCustomKPFPlayer::PlayPlaylist(const std::string& Name) {
  for (const auto& list : Playlists) {
    if (!SameText(list->Name, Name)) continue;
    const int32_t n = static_cast<int32_t>(list->Entries.size());
    std::vector<int32_t> order;
    if (list->PlayRandom == 1) {
      std::vector<bool> taken(size_t(n), false);
      // Draws again whenever a number was already taken, so the order holds each entry exactly
      // once.
      while (static_cast<int32_t>(order.size()) < n) {
        const int32_t k = RandomBelow(n);
        if (taken[size_t(k)]) continue;
        taken[size_t(k)] = true;
        order.push_back(k);
      }
    } else {
      for (int32_t i = 0; i < n; ++i) order.push_back(i);
    }
    for (int32_t k : order) PlaylistQueue.push_back(list->Entries[size_t(k)]);
  }
  // New entries go to the end, so those still waiting from an earlier playlist are played first.
  if (!PlaylistQueue.empty()) {
    const std::string first = PlaylistQueue.front();
    PlayAnimationByName(first);
    if (!PlaylistQueue.empty()) PlaylistQueue.erase(PlaylistQueue.begin());
  }
}

void TCustomKPFPlayer::PlayAnimationByName(const std::string& Name) {
  const std::string name = Upper(Name);
  const int32_t index = AnimationIndexByName(name);
  if (index >= 0) {
    PlayEvent(0, 0, index);
    return;
  }
  // The prefix has 9 characters and the closing brackets 2, hence 11: "<<RANDOM:WALK>>" has 15,
  // and the 4 from position 9 are WALK.
  if (name.rfind("<<RANDOM:", 0) == 0 && name.size() >= 11) {
    const std::string listName = name.substr(9, name.size() - 11);
    // Playlists that name each other, in a ring of any length, would never end: a
    // playlist already being chosen from plays nothing the second time.
    if (std::find(ChoosingPlaylists_.begin(), ChoosingPlaylists_.end(), listName) != ChoosingPlaylists_.end())
      return;
    ChoosingPlaylists_.push_back(listName);
    // Takes the name off again on each way out, an exception included; a name left behind would
    // block that playlist for good.
    struct Leave {
      std::vector<std::string>& names;
      ~Leave() { names.pop_back(); }
    } leave{ChoosingPlaylists_};
    for (const auto& list : Playlists)
      if (SameText(list->Name, listName) && !list->Entries.empty()) {
        const std::string entry = list->Entries[size_t(RandomBelow(int32_t(list->Entries.size())))];
        // An entry may itself be one of the random forms, so the choice goes through this method
        // again.
        PlayAnimationByName(entry);
      }
  } else if (name == "<RANDOM FROM ALL EVENT>") {
    if (!Animations.empty()) PlayEvent(0, 0, RandomBelow(int32_t(Animations.size())));
  } else if (name == "<RANDOM FROM SAME EVENT>") {
    // Chooses within the group among animations whose LegacyFlag is 0, and may hit the one now
    // playing.
    if (TTuvoEvent* a = CurrentAnimation()) PlayEvent(a->Group, 0, -1);
  }
}

void TCustomKPFPlayer::VariablePlayByName(std::string& Name) { PlayAnimationByName(Name); }

// An index of -1 does not fail: PlayEvent then picks at random from group 0.
void TCustomKPFPlayer::VariablePlayByIndex(int32_t& Index) { PlayEvent(0, 0, Index); }

void TCustomKPFPlayer::VariableSetFrame(int32_t Index) {
  // Needs an animation that has been started before, since StartAnimation creates the timer. A
  // negative index becomes frame 0, and the tick is run at once rather than awaited.
  if (!Current || !FrameTimer) return;
  FrameIndex = std::max(0, Index);
  FrameTimerTick(this);
}

}  // namespace tuvo
