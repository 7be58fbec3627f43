// The player build's frame tick, driven by a fake clock.
#include <gtest/gtest.h>

#include "model/kpf.h"
#include "model/variables.h"
#include "fake_frame_timer.h"

namespace tuvo {
namespace {

using ClockTimer = test::FakeFrameTimer;

// Plays animations against a clock that moves only when a test says so, and compares what was
// shown and when. Project stands in for the player: StartAnimation makes the first tick itself,
// then RunFor advances the time and fires the fake timer, whose callback feeds FrameTimerTick. The
// overridden methods and the callbacks set in the constructor log their calls, ShowFrame as Shown
// entries holding time, frame index and position. An animation has to be added before
// StartAnimation is called.
struct Shown {
  int64_t at;
  int frame;
  int32_t x, y;
  bool operator==(const Shown&) const = default;
};

// The least of an engine: starts like the player, records what it shows.
class Project : public TKPF {
 public:
  Project() {
    OnAnimationEnd = [this](uint16_t group, TKPF*) { ended.push_back(group); };
    OnAnimationPassEnded = [this](uint16_t) { ++passes; };
    // IndexOf searches the Current animation, so Current must be set before a frame is reported.
    OnFrameDrawn = [this](TTuvoFrame* f) { drawn.push_back(IndexOf(f)); };
  }
  void StartAnimation() override {
    // Stopping comes first because it sets FrameIndex to -1, which the lines below then replace
    // with 0.
    StopAnimation();
    LoopCounter = 0;
    Current = CurrentAnimation();
    FrameIndex = 0;
    if (!FrameTimer) {
      auto t = std::make_unique<ClockTimer>();
      // FrameTimer owns the timer and this pointer only borrows it. The timer is made once and
      // kept over restarts, so the pointer stays valid.
      timer = t.get();
      FrameTimer = std::move(t);
      FrameTimer->OnTimer = [this] { FrameTimerTick(FrameTimer.get()); };
    }
    FrameTimer->SetInterval(1);
    FrameTimer->SetEnabled(false);
    // The null sender tells this opening tick from those of the timer, which pass FrameTimer. The
    // tick also sets the real interval and enables the timer.
    FrameTimerTick(nullptr);
  }
  void StopAnimation() override {
    // The first StartAnimation calls this before any timer exists.
    if (FrameTimer) FrameTimer->SetEnabled(false);
    FrameIndex = -1;
  }
  void PlayFrameSounds(TTuvoFrame* f) override {
    if (throwOnSound) throw std::runtime_error("no device");
    sounds.push_back(IndexOf(f));
  }
  void ShowFrame(int32_t x, int32_t y, TTuvoFrame* f, int32_t) override {
    // The position is stored as well as logged, so PosX and PosY hold what was last shown.
    PosX = x;
    PosY = y;
    shown.push_back({now, IndexOf(f), x, y});
  }
  int IndexOf(TTuvoFrame* f) const {
    for (size_t i = 0; i < Current->Frames.size(); ++i)
      if (Current->Frames[i].get() == f) return int(i);
    return -1;
  }
  // Advances the fake clock, firing the timer whenever its interval has passed.
  void RunFor(int64_t ms) {
    const int64_t end = now + ms;
    int guard = 0;
    // The condition is read anew each round because a tick may change the interval or disable the
    // timer. The guard ends the loop if an interval of 0 would keep the time from moving.
    while (timer && timer->enabled && now + timer->interval <= end && ++guard < 100000) {
      now += timer->interval;
      timer->OnTimer();
    }
    // Waiting time does not carry over: with an interval of 100, RunFor(50) fires nothing and the
    // next call first fires at 150, not 100.
    now = end;
  }

  ClockTimer* timer = nullptr;
  int64_t now = 0;
  std::vector<Shown> shown;
  std::vector<int> drawn, sounds;
  std::vector<uint16_t> ended;
  int passes = 0;
  bool throwOnSound = false;
};

void AddAnimation(Project& p, int frames, int16_t delay, int16_t loops, uint16_t group = 0) {
  auto e = NewTuvoEvent();
  e->Id = int32_t(p.Animations.size() + 1);
  e->Group = group;
  e->LoopCount = loops;
  for (int i = 0; i < frames; ++i) {
    auto f = NewTuvoFrame();
    f->Delay = delay;
    e->Frames.push_back(std::move(f));
  }
  p.AddAnimation(std::move(e));
  // The newest animation becomes the current one, so a test that adds two must set CurrentIndex
  // back to play the first.
  p.CurrentIndex = int32_t(p.Animations.size() - 1);
}

TEST(PlayerTick, ShowsFramesAtTheirDelaysAndEndsOnce) {
  Project p;
  AddAnimation(p, 3, 10, 1, 7);
  p.StartAnimation();
  p.RunFor(1000);
  // A delay counts in units of 10 ms, so 10 puts the frames 100 ms apart. The tick at 300 shows
  // nothing; it reports the last frame drawn and ends the animation.
  EXPECT_EQ(p.shown, (std::vector<Shown>{{0, 0, 0, 0}, {100, 1, 0, 0}, {200, 2, 0, 0}}));
  EXPECT_EQ(p.ended, (std::vector<uint16_t>{7}));
  EXPECT_EQ(p.passes, 1);
  // Each frame is reported drawn at the next tick.
  EXPECT_EQ(p.drawn, (std::vector<int>{0, 1, 2}));
  EXPECT_FALSE(p.FrameTimer->Enabled());
}

TEST(PlayerTick, LoopCountsPassesAndZeroNeverEnds) {
  Project p;
  AddAnimation(p, 2, 5, 3);
  p.StartAnimation();
  p.RunFor(10000);
  // Three passes of two frames make six.
  EXPECT_EQ(p.shown.size(), 6u);
  EXPECT_EQ(p.ended.size(), 1u);
  EXPECT_EQ(p.passes, 3);

  Project q;
  AddAnimation(q, 2, 5, 0);
  q.StartAnimation();
  q.RunFor(10000);
  EXPECT_EQ(q.shown.size(), 201u);  // at 0, 50, ..., 10000 ms
  EXPECT_TRUE(q.ended.empty());
  EXPECT_TRUE(q.FrameTimer->Enabled());
}

TEST(PlayerTick, TimerFactorScalesDelays) {
  Project p;
  AddAnimation(p, 2, 15, 1);
  // The factor has to be set before the start, as the first tick already computes the interval: 15
  // * 10 * 150 = 22500.
  p.TimerFactor = 150;
  p.StartAnimation();
  EXPECT_EQ(p.timer->interval, 22500);
}

// The opening tick leaves the position alone, and each of the two timer ticks that show a frame
// adds 5 to y.
TEST(PlayerTick, MovementStepsOnTimerTicksOnly) {
  Project p;
  AddAnimation(p, 3, 10, 1);
  p.Current = p.Animation(0);
  p.Animation(0)->MovementType = mtDown;
  p.Animation(0)->MovementParams = {TVariant(int32_t{5})};
  p.PosX = 100;
  p.PosY = 100;
  p.StartAnimation();
  p.RunFor(1000);
  // The first frame shows where the character stands; each later one a step further.
  EXPECT_EQ(p.shown, (std::vector<Shown>{{0, 0, 100, 100}, {100, 1, 100, 105}, {200, 2, 100, 110}}));
}

// With no frame to supply a delay, an empty pass must still wait for the timer. The lower bound of
// 90 shows that endless looping does go on.
TEST(PlayerTick, AnimationWithoutFramesDoesNotRecurseOrSpin) {
  for (int16_t loops : {0, 1, 3}) {
    Project p;
    AddAnimation(p, 0, 10, loops);
    p.StartAnimation();  // must return
    p.RunFor(10000);
    EXPECT_TRUE(p.shown.empty());
    if (loops == 0) {
      EXPECT_TRUE(p.ended.empty());
      // At most one pass per 100 ms.
      EXPECT_LE(p.passes, 100);
      EXPECT_GE(p.passes, 90);
    } else {
      EXPECT_EQ(p.passes, loops);
      EXPECT_EQ(p.ended.size(), 1u);
    }
  }
}

TEST(PlayerTick, ZeroDelayStillWaitsForTheClock) {
  Project p;
  AddAnimation(p, 2, 0, 0);
  p.StartAnimation();
  EXPECT_TRUE(p.FrameTimer->Enabled());
  EXPECT_EQ(p.shown.size(), 1u) << "the next frame waits for a timer event";
}

TEST(PlayerTick, ASoundThatCannotPlayStopsTheAnimationAndSaysWhy) {
  Project p;
  AddAnimation(p, 2, 10, 1);
  std::vector<std::string> reasons;
  auto keep = TKPF::PlaybackError;
  // PlaybackError is shared by all projects and this handler refers to a local list, so the former
  // one is put back before the test ends.
  TKPF::PlaybackError = [&](const std::string& r) { reasons.push_back(r); };
  p.StartAnimation();
  p.RunFor(50);
  p.throwOnSound = true;
  p.RunFor(1000);
  TKPF::PlaybackError = keep;
  // Sounds play before their frame is shown, so the throw at 150 ms keeps the second frame off the
  // screen.
  EXPECT_EQ(p.shown.size(), 1u);
  EXPECT_TRUE(p.ended.empty());
  EXPECT_EQ(p.FrameIndex, -1);
  EXPECT_FALSE(p.FrameTimer->Enabled());
  EXPECT_EQ(reasons, std::vector<std::string>{"no device"});
}

TEST(PlayerTick, NegativeFrameIndexStartsAtTheFirstFrame) {
  Project p;
  AddAnimation(p, 3, 10, 1);
  p.StartAnimation();
  p.FrameIndex = -5;
  // Calls the tick directly, as the timer would, without moving the clock.
  p.FrameTimerTick(p.FrameTimer.get());
  EXPECT_EQ(p.shown.back().frame, 0);
}

TEST(PlayerTick, AFrameScriptThatStartsAnotherAnimationWins) {
  Project p;
  AddAnimation(p, 3, 10, 1);
  AddAnimation(p, 2, 10, 1);
  p.CurrentIndex = 0;
  p.StartAnimation();
  p.OnFrameDrawn = [&](TTuvoFrame*) {
    p.OnFrameDrawn = nullptr;
    p.CurrentIndex = 1;
    p.StartAnimation();
  };
  p.RunFor(100);
  // One frame comes from each animation: the first at the start, the second from the restart
  // inside the tick at 100 ms. FrameIndex is already 1 because it points at the frame to show
  // next.
  ASSERT_EQ(p.shown.size(), 2u);
  EXPECT_EQ(p.Current, p.Animation(1));
  EXPECT_EQ(p.FrameIndex, 1) << "the old tick did not step the new animation";
}

TEST(PlayerTick, UpdateSizeVariables) {
  Project p;
  AddAnimation(p, 1, 10, 1);
  p.Animation(0)->Width = 33;
  p.Animation(0)->Height = 44;
  p.UpdateSizeVariables();
  EXPECT_EQ(SystemValues().CurrentWidth, 33);
  EXPECT_EQ(SystemValues().CurrentHeight, 44);
}

TEST(PlayerTick, PlaySoundGoesToTheSoundOutput) {
  Project p;
  std::vector<std::pair<int, int>> played;
  TKPF::SoundOutput = [&](TKPF&, int32_t i, int32_t m) { played.push_back({i, m}); };
  p.PlaySound(0, 1);  // no sounds
  p.Sounds.push_back(NewTuvoSound());
  p.Muted = false;
  p.PlaySound(0, 2);
  p.PlaySound(1, 2);  // outside
  p.PlaySound(0, 9);  // not a mode
  p.Muted = true;
  p.PlaySound(0, 1);
  // The output is shared too and its handler refers to a local list, so it is cleared before that
  // list goes away.
  TKPF::SoundOutput = nullptr;
  EXPECT_EQ(played, (std::vector<std::pair<int, int>>{{0, 2}}));
}

}  // namespace
}  // namespace tuvo
