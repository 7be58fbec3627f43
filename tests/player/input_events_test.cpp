/*
 * Drives a character player through edge checks, mouse, keyboard, clock ticks and tray animation,
 * and checks the order of its reactions. The fixture installs a fake desktop, then builds an
 * EventPlayer with two animations and numbered scripts. A test sets desktop or player fields,
 * calls a handler directly and compares what Take() returns; that call also empties the log, so
 * the next check sees only later entries. Script runs and plays are recorded without being carried
 * out, so the selected animation stays selected. SystemValues is shared by all tests and is reset
 * before each one.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <functional>

#include "model/variables.h"
#include "platform/desktop.h"
#include "player/input_events.h"
#include "player/kpf_player.h"
#include "player_test_support.h"

namespace tuvo {
namespace {

// Answers from plain public fields, so a test changes the desktop between two calls just by
// assigning. The virtual screen equals the screen: there is one monitor, and leaving it means
// leaving the desktop.
class FakeDesktop : public platform::IDesktop {
 public:
  platform::Rect screen{0, 0, 1024, 768};
  // The work area ends 40 pixels above the screen's bottom, which lets the tests tell the two
  // lower edges apart.
  platform::Rect work{0, 0, 1024, 728};
  platform::Point mouse{500, 400};
  std::vector<platform::DesktopWindow> windows;
  uint64_t active = 0;
  // Milliseconds, moved on by hand only. A test that leaves it at 0 shows what the player does
  // without measured time.
  int64_t ticks = 0;

  platform::Rect ScreenRect() override { return screen; }
  platform::Rect WorkArea() override { return work; }
  platform::Rect VirtualScreenRect() override { return screen; }
  platform::Point MousePos() override { return mouse; }
  std::vector<platform::DesktopWindow> TopLevelWindows() override { return windows; }
  uint64_t ActiveWindow() override { return active; }
  int64_t TickCount() override { return ticks; }
};

// Records scripts by id, event plays and moves. Event-slot scripts have ids 100 + slot,
// trigger scripts 200 + trigger.
class EventPlayer : public testing::RecordingPlayer {
 public:
  // Goes through the id version, so a script logs the same text whichever way the player starts
  // it.
  void RunScript(TTuvoScript* Script) override {
    if (Script) RunScriptById(Script->Id, nullptr);
  }
  // The higher range must be tested first, since a trigger id such as 204 is also above 100. Ids
  // below 100 leave no entry.
  void RunScriptById(int32_t Id, void*) override {
    if (Id >= 200)
      Note("trigger " + std::to_string(Id - 200));
    else if (Id >= 100)
      Note("slot " + std::to_string(Id - 100));
  }
  void PlayEvent(uint16_t Group, int32_t SubType, int32_t Index) override {
    Note("PlayEvent " + std::to_string(Group) + "," + std::to_string(SubType) + "," + std::to_string(Index));
  }
  void PlayAnimationByName(const std::string& Name) override { Note("PlayByName " + Name); }
  // The base class still stores the position, so PosX and PosY stay true; the note follows once
  // that is done.
  void SetPosition(int32_t X, int32_t Y) override {
    TCustomKPFPlayer::SetPosition(X, Y);
    Note("Move " + std::to_string(X) + "," + std::to_string(Y));
  }
};

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ResetPlayerProcess();
    // The fake goes in before the player is created, and the desktop it replaces is kept for
    // TearDown.
    previous = platform::SetDesktop(&desktop);
    SystemValues() = TSystemValues{};
    e = std::make_unique<EventPlayer>();
    e->log = &log;
    e->AfterConstruction();
    e->OnCloseHost = [this](TCustomKPFPlayer*) { log.push_back("OnCloseHost"); };
    // One animation carrying every event slot, and a second one with id 7.
    for (int i = 0; i < 2; ++i) {
      auto a = std::make_unique<TTuvoEvent>();
      // The second id, 7, differs from its index, 1, so a test can see whether an id was really
      // looked up and turned into an index.
      a->Id = i == 0 ? 1 : 7;
      a->Name = i == 0 ? "Walk" : "Turn";
      // With a size of 50 the character meets the right edge at x = 1024 - 50 = 974, the work
      // area's bottom at y = 678 and the screen's bottom at y = 718.
      a->Width = 50;
      a->Height = 50;
      if (i == 0)
        for (int s = 0; s < kEventScriptCount; ++s) a->EventScripts[static_cast<size_t>(s)] = 100 + s;
      e->Animations.push_back(std::move(a));
    }
    // Slot scripts carry stNone, so firing a trigger does not run them as well; they are reached
    // by the id stored in the animation.
    for (int s = 0; s < kEventScriptCount; ++s) AddScript(100 + s, stNone);
    for (int t = 1; t < kTriggerCount; ++t) AddScript(200 + t, t);
    e->SelectAnimation(0);
    // Drops whatever building and selecting logged, so each test starts from an empty log.
    log.clear();
  }
  void TearDown() override {
    // The player goes first, while the fake desktop and the log it points to still exist.
    e.reset();
    platform::SetDesktop(previous);
    player::Hooks() = player::ApplicationHooks{};
  }
  void AddScript(int32_t id, int32_t trigger) {
    auto s = std::make_unique<TTuvoScript>();
    s->Id = id;
    s->Trigger = trigger;
    e->Scripts.push_back(std::move(s));
  }
  TTuvoEvent& Walk() { return *e->Animations[0]; }
  std::vector<std::string> Take() { return std::exchange(log, {}); }

  FakeDesktop desktop;
  platform::IDesktop* previous = nullptr;
  std::unique_ptr<EventPlayer> e;
  // The player holds a pointer to this. Members are destroyed in reverse order, the log before the
  // player, so TearDown has to release the player itself.
  std::vector<std::string> log;
};

using Log = std::vector<std::string>;

struct PositionCase {
  const char* name;
  int32_t x, y;
  Log expected;
};

TEST_F(InputTest, CheckPositionFiresEdgesInOrder) {
  // Touching a screen edge counts, as 974 + 50 = 1024 fires slot 8, but the work area must be
  // passed: 678 + 50 = 728 is quiet and 679 fires slot 6. Being off the screen needs a gap: at -50
  // the character's right side is at 0 and still touches, at -51 slot 4 runs too. Edge slots come
  // before slot 4, and slot 11 ends each list.
  const PositionCase cases[] = {
      {"inside", 100, 100, {"slot 11"}},
      {"top left corner: top first, then left", 0, 0, {"slot 7", "slot 10", "slot 11"}},
      {"left edge", 0, 100, {"slot 10", "slot 11"}},
      {"right edge", 974, 100, {"slot 8", "slot 11"}},
      {"just inside the right edge", 973, 100, {"slot 11"}},
      {"below the work area (the task bar)", 100, 679, {"slot 6", "slot 11"}},
      {"on the work area's bottom", 100, 678, {"slot 11"}},
      {"bottom of the screen", 100, 718, {"slot 6", "slot 9", "slot 11"}},
      {"above the top", 100, -10, {"slot 7", "slot 11"}},
      {"off screen to the left", -51, 100, {"slot 10", "slot 4", "slot 11"}},
      {"touching from the left is not off", -50, 100, {"slot 10", "slot 11"}},
      {"off screen to the right", 1025, 100, {"slot 8", "slot 4", "slot 11"}},
      {"off screen below", 100, 769, {"slot 6", "slot 9", "slot 4", "slot 11"}},
      {"off screen above", 100, -51, {"slot 7", "slot 4", "slot 11"}},
  };
  for (const auto& c : cases) {
    e->CheckPosition(c.x, c.y);
    EXPECT_EQ(Take(), c.expected) << c.name;
    // The position is published as given, off-screen values included.
    EXPECT_EQ(SystemValues().CurrentLeft, c.x) << c.name;
    EXPECT_EQ(SystemValues().CurrentTop, c.y) << c.name;
  }
}

struct OffScreenCase {
  const char* name;
  uint8_t kind;
  // The directional movements take the next animation from index 1, mtFree from index 2. There 0
  // or a missing value repeats the current animation by name, a known id plays its index, and an
  // unknown id passes -1.
  std::vector<TVariant> params;
  std::string play;  // empty: nothing plays
};

TVariant I(int32_t v) { return TVariant(v); }

TEST_F(InputTest, OffScreenPlaysTheMovementsNextAnimation) {
  const OffScreenCase cases[] = {
      {"left, repeat", mtLeft, {I(4), I(0)}, "PlayByName Walk"},
      {"right, next by id", mtRight, {I(4), I(7)}, "PlayEvent 0,0,1"},
      {"down, unknown id: a random normal one", mtDown, {I(4), I(99)}, "PlayEvent 0,0,-1"},
      {"up without its parameter repeats", mtUp, {I(4)}, "PlayByName Walk"},
      {"free uses the third", mtFree, {I(1), I(7), I(0)}, "PlayByName Walk"},
      {"free, next by id", mtFree, {I(1), I(1), I(7)}, "PlayEvent 0,0,1"},
      {"no movement plays nothing", mtNone, {}, ""},
      {"following the mouse plays nothing", mtFollowMouse, {I(1), I(7)}, ""},
  };
  for (const auto& c : cases) {
    Walk().MovementType = c.kind;
    Walk().MovementParams = c.params;
    // At -100 the right side is at -50, so the left edge and the off-screen case both apply. The
    // next animation is chosen between their two scripts, before slot 4.
    e->CheckPosition(-100, 100);
    Log expected{"slot 10"};
    if (!c.play.empty()) expected.push_back(c.play);
    expected.push_back("slot 4");
    expected.push_back("slot 11");
    EXPECT_EQ(Take(), expected) << c.name;
  }
}

TEST_F(InputTest, DragPressMoveReleaseAndDoubleClick) {
  e->DragAllowed = true;
  // The press is 10,5 inside the character. While dragging, the target is the screen mouse minus
  // that offset: 115 - 10 = 105 and 107 - 5 = 102.
  desktop.mouse = {110, 105};
  e->CharacterMouseDown(TMouseButton::mbLeft, 10, 5);
  EXPECT_EQ(Take(), (Log{"slot 3", "trigger 6"}));
  EXPECT_EQ(SystemValues().MouseButton, 1);
  // A move report at the press point is no drag.
  e->CharacterMouseMove(true, false, 10, 5);
  EXPECT_TRUE(Take().empty());
  EXPECT_FALSE(e->Dragging);
  desktop.mouse = {115, 107};
  // The first real movement starts the drag: script, then the group 4 animation, then the move.
  // Later movements only move.
  e->CharacterMouseMove(true, false, 15, 7);
  EXPECT_EQ(Take(), (Log{"slot 12", "PlayEvent 4,0,-1", "Move 105,102"}));
  EXPECT_TRUE(e->Dragging);
  desktop.mouse = {200, 300};
  // The target again comes from the screen mouse, 200 - 10 and 300 - 5, not from the local
  // coordinates passed here.
  e->CharacterMouseMove(true, false, 95, 198);
  EXPECT_EQ(Take(), (Log{"Move 190,295"}));
  e->CharacterMouseUp(TMouseButton::mbLeft);
  EXPECT_EQ(Take(), (Log{"slot 13", "PlayEvent 5,0,-1"}));
  EXPECT_FALSE(e->Dragging);
  EXPECT_EQ(SystemValues().MouseButton, 0);

  // After a double click, moving with the button held does not drag.
  e->CharacterMouseDown(TMouseButton::mbLeft, 10, 5);
  e->CharacterDblClick();
  Take();
  e->CharacterMouseMove(true, false, 30, 30);
  EXPECT_TRUE(Take().empty());
  // No drag began, so this release runs neither slot 13 nor the group 5 animation; it only clears
  // the double click.
  e->CharacterMouseUp(TMouseButton::mbLeft);
  EXPECT_TRUE(Take().empty());
  EXPECT_FALSE(e->DoubleClicked);
  // The release ended the double click: the next press drags again.
  e->CharacterMouseDown(TMouseButton::mbLeft, 10, 5);
  Take();
  e->CharacterMouseMove(true, false, 20, 5);
  EXPECT_EQ(Take().front(), "slot 12");
}

TEST_F(InputTest, NoDragWithoutTheOptionOrWhileClosing) {
  e->DragAllowed = false;
  e->CharacterMouseDown(TMouseButton::mbLeft, 10, 5);
  EXPECT_EQ(Take(), (Log{"slot 3", "trigger 6"}));  // the mouse-down script still runs
  e->CharacterMouseMove(true, false, 40, 40);
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(e->PosX, 0);

  e->DragAllowed = true;
  e->Closing = true;
  e->CharacterMouseMove(true, false, 40, 40);
  EXPECT_TRUE(Take().empty());
}

// MouseButton is a bit mask: 1 for left, 2 for right. A move report rewrites it from its two
// flags, giving 3 here, and the release takes out its own bit alone. Slot 3 and trigger 6 belong
// to the left button.
TEST_F(InputTest, RightButtonSetsItsBitOnly) {
  e->CharacterMouseDown(TMouseButton::mbRight, 1, 1);
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(SystemValues().MouseButton, 2);
  e->CharacterMouseMove(true, true, 1, 1);
  EXPECT_EQ(SystemValues().MouseButton, 3);
  e->CharacterMouseUp(TMouseButton::mbRight);
  EXPECT_EQ(SystemValues().MouseButton, 1);
}

// CurrentTimer counts idle triggers, not ticks: 10 ticks make it 1, and 30 make it 3.
TEST_F(InputTest, IdleTriggerEveryTenthTick) {
  for (int i = 0; i < 9; ++i) e->Tick();
  EXPECT_TRUE(Take().empty());
  e->Tick();
  EXPECT_EQ(Take(), (Log{"trigger 4"}));
  EXPECT_EQ(SystemValues().CurrentTimer, 1);
  for (int i = 0; i < 20; ++i) e->Tick();
  EXPECT_EQ(Take(), (Log{"trigger 4", "trigger 4"}));
  EXPECT_EQ(SystemValues().CurrentTimer, 3);
}

TEST_F(InputTest, TheClockStartsWithTheFirstAnimationAndOutlivesItsStop) {
  ASSERT_TRUE(e->TickTimer);
  EXPECT_FALSE(e->TickTimer->isActive());  // no idle trigger before anything played
  e->StartAnimation();
  EXPECT_TRUE(e->TickTimer->isActive());
  EXPECT_EQ(e->TickTimer->interval(), 100);
  e->StopPlayback();
  EXPECT_TRUE(e->TickTimer->isActive());
  // The timer's own tick is the engine's clock (sped up here).
  log.clear();
  e->TickTimer->setInterval(1);
  // A QTimer fires only while events are processed, hence the polling. The limit of three seconds
  // turns a clock that never fires into a failed check instead of a hang, and leaves room for a
  // sleep of 900 ms.
  QElapsedTimer waited;
  waited.start();
  while (log.empty() && waited.elapsed() < 3000) QCoreApplication::processEvents();
  EXPECT_EQ(Take(), (Log{"trigger 4"}));
  e->TickTimer->stop();
}

// An idle character's clock wakes once per idle trigger instead of on every tick, and
// the trigger still comes on every tenth tick.
TEST_F(InputTest, AnIdleClockWakesOnlyForTheIdleTrigger) {
  // After tick 1, nine ticks of 100 ms remain, so the clock sleeps 900 ms; after the trigger a
  // full round takes 1000 ms. desktop.ticks stays at 0 throughout, so each firing has to count the
  // whole sleep as passed without measuring it.
  e->StartAnimation();
  ASSERT_EQ(e->TickTimer->interval(), 100);
  e->TickTimerFired();  // the first tick
  EXPECT_EQ(e->TickTimer->interval(), 900) << "it sleeps until the tenth tick";
  EXPECT_TRUE(Take().empty());
  e->TickTimerFired();  // the tenth
  EXPECT_EQ(Take(), (Log{"trigger 4"}));
  EXPECT_EQ(SystemValues().CurrentTimer, 1);
  EXPECT_EQ(e->TickTimer->interval(), 1000);
  for (int i = 0; i < 3; ++i) e->TickTimerFired();
  EXPECT_EQ(Take(), (Log{"trigger 4", "trigger 4", "trigger 4"}));
  EXPECT_EQ(SystemValues().CurrentTimer, 4);
  e->TickTimer->stop();
}

// A balloon shown while the clock sleeps: the ticks gone by are counted, the balloon
// counts down tick by tick, and once it is gone the clock sleeps until the idle trigger.
TEST_F(InputTest, ABalloonWakesTheClockOnEveryTick) {
  e->StartAnimation();
  e->TickTimerFired();  // tick 1; asleep until tick 10
  ASSERT_EQ(e->TickTimer->interval(), 900);
  desktop.ticks += 350;  // ticks 2 to 4 gone by
  // Showing the balloon first counts the whole ticks in the 350 ms slept, three of them, which
  // puts the clock at tick 4. The two firings after it are ticks 5 and 6.
  e->ShowBalloon(10, 10, 2, "Hi");
  EXPECT_EQ(e->TickTimer->interval(), 100);
  e->TickTimerFired();
  e->TickTimerFired();
  // At 0 the balloon is still up and needs one more tick to go, so the clock may not sleep yet. -1
  // means there is none.
  EXPECT_EQ(e->BalloonTicks, 0);
  EXPECT_EQ(e->TickTimer->interval(), 100);
  e->TickTimerFired();  // tick 7: the balloon goes
  EXPECT_EQ(e->BalloonTicks, -1);
  EXPECT_TRUE(Take().empty());
  // Three ticks are left from 7 to 10. Had the slept ticks been lost, this would be longer and the
  // idle trigger late.
  EXPECT_EQ(e->TickTimer->interval(), 300);
  e->TickTimerFired();  // tick 10
  EXPECT_EQ(Take(), (Log{"trigger 4"}));
  e->TickTimer->stop();
}

// Whatever needs every tick keeps the clock waking on every tick.
TEST_F(InputTest, FollowingAndWatchingKeepEveryTick) {
  struct Case {
    const char* what;
    std::function<void(EventPlayer&)> begin;
  };
  const Case cases[] = {
      {"following the mouse", [](EventPlayer& p) { p.FollowingMouse = true; }},
      {"following a window", [](EventPlayer& p) { p.Animations[0]->MovementType = mtFollowWindow; }},
      {"a screen saver watching the mouse", [](EventPlayer& p) { p.ScreenSaverRun = true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The first case uses the character the framework's own SetUp made. Later ones tear it down
    // and build another, so calls stay paired with the final TearDown.
    if (&c != cases) {  // a fresh character for each
      TearDown();
      SetUp();
    }
    e->StartAnimation();
    e->TickTimerFired();
    // The clock must already be asleep, so that the next step proves a running sleep is cut short.
    ASSERT_EQ(e->TickTimer->interval(), 900);
    c.begin(*e);
    // The cases set plain fields, which cannot wake the clock by themselves. The firings below
    // then show that it does not go back to sleep while the condition lasts.
    e->WakeEveryTick();
    EXPECT_EQ(e->TickTimer->interval(), 100);
    for (int i = 0; i < 3; ++i) e->TickTimerFired();
    EXPECT_EQ(e->TickTimer->interval(), 100);
    e->TickTimer->stop();
  }
}

// Counts 2, 1, 0, -1 and rests there; a further tick must not take it lower.
TEST_F(InputTest, BalloonCountsDown) {
  e->BalloonTicks = 2;
  e->Tick();
  e->Tick();
  EXPECT_EQ(e->BalloonTicks, 0);
  e->Tick();
  EXPECT_EQ(e->BalloonTicks, -1);
  e->Tick();
  EXPECT_EQ(e->BalloonTicks, -1);
}

TEST_F(InputTest, FollowingTheMouseMovesByTheOffset) {
  // The flag alone makes Tick follow; the movement type is left as it was. The two parameters are
  // the offset from the mouse: 300 + 5 and 200 - 3.
  e->FollowingMouse = true;
  Walk().MovementParams = {TVariant(int32_t(5)), TVariant(int32_t(-3))};
  int stayOnTop = 0;
  e->OnStayOnTopChanged = [&stayOnTop](TCustomKPFPlayer*) { ++stayOnTop; };
  desktop.mouse = {300, 200};
  e->Tick();
  EXPECT_EQ(Take(), (Log{"Move 305,197"}));
  EXPECT_EQ(stayOnTop, 1);
}

TEST_F(InputTest, FollowingAWindowUntilItGoes) {
  Walk().MovementType = mtFollowWindow;
  // The offset is taken from the window's left top corner: 200 + 10 and 300 - 50.
  Walk().MovementParams = {TVariant(int32_t(10)), TVariant(int32_t(-50))};
  platform::DesktopWindow w;
  w.id = 42;
  w.title = "Editor";
  w.frame = {200, 300, 600, 700};
  desktop.windows = {w};
  e->FollowedWindow = 42;
  e->Tick();
  EXPECT_EQ(Take(), (Log{"Move 210,250"}));
  // Once the followed id is missing from the window list, following ends: the slot 4 script runs,
  // as it does off the screen, and the id returns to 0 for none.
  desktop.windows.clear();
  e->Tick();
  EXPECT_EQ(Take(), (Log{"slot 4"}));
  EXPECT_EQ(e->FollowedWindow, 0u);
}

// The last key is stored whoever the message is for, but the trigger needs a message for this
// character. A null target counts as such, another object does not. Releasing a key stores -1.
TEST_F(InputTest, KeysSetTheLastKeyAndFireOnlyForTheAddressedCharacter) {
  e->ApplicationMessage(WM_KEYDOWN, 65, 0, nullptr);
  EXPECT_EQ(SystemValues().LastKeyboard, 65);
  EXPECT_EQ(Take(), (Log{"trigger 5"}));
  QObject elsewhere;
  e->ApplicationMessage(WM_KEYDOWN, 66, 0, &elsewhere);
  EXPECT_EQ(SystemValues().LastKeyboard, 66);
  EXPECT_TRUE(Take().empty());
  e->ApplicationMessage(WM_KEYUP, 66, 0, nullptr);
  EXPECT_EQ(SystemValues().LastKeyboard, -1);
  e->ApplicationMessage(WM_MOUSEMOVE, 0, 0, nullptr);
  EXPECT_TRUE(Take().empty());
}

TEST_F(InputTest, ScreenSaverQuitsOnKeyMiddleButtonAndMouseMovement) {
  const int32_t messages[] = {WM_KEYDOWN, WM_MOUSEMOVE, WM_MBUTTONDOWN};
  for (int32_t m : messages) {
    // The player is started afresh for each message, because an end is reported once only, as the
    // last part shows. The log is searched, not compared whole, since starting and ending may log
    // more.
    e->Start();
    e->ScreenSaverRun = true;
    Take();
    e->ApplicationMessage(m, 0, 0, nullptr);
    const Log got = Take();
    EXPECT_NE(std::find(got.begin(), got.end(), "OnCloseHost"), got.end()) << m;
  }
  e->Start();
  e->ScreenSaverRun = true;
  // The mouse is compared with this stored place on each tick. Equal means no movement, and one
  // pixel is enough to quit.
  e->GrabX = desktop.mouse.x;
  e->GrabY = desktop.mouse.y;
  Take();
  e->Tick();
  EXPECT_TRUE(Take().empty());
  desktop.mouse.x += 1;
  e->Tick();
  const Log got = Take();
  EXPECT_NE(std::find(got.begin(), got.end(), "OnCloseHost"), got.end());
  // The tick runs on after the end; it must not end the program again and again.
  desktop.mouse.x += 5;
  e->Tick();
  e->Tick();
  const Log after = Take();
  EXPECT_EQ(std::find(after.begin(), after.end(), "OnCloseHost"), after.end());
}

TEST_F(InputTest, TrayAnimationStopsAfterItsLoopsAndNeverLoopsWithoutFrames) {
  e->TrayTimer = std::make_unique<QTimer>();
  e->Animations[1]->Frames.clear();
  e->TrayAnimationIndex = 1;
  // Running beforehand, so that finding it inactive shows the call stopped it.
  e->TrayTimer->start(1000);
  e->TrayAnimationTimer();
  EXPECT_FALSE(e->TrayTimer->isActive());

  TTuvoEvent& walk = Walk();
  walk.LoopCount = 1;
  for (int i = 0; i < 2; ++i) {
    auto f = std::make_unique<TTuvoFrame>();
    // Delays count in hundredths of a second: 5 gives an interval of 50 ms and 6 gives 60.
    f->Delay = static_cast<int16_t>(5 + i);
    walk.Frames.push_back(std::move(f));
  }
  e->TrayAnimationIndex = 0;
  e->TrayFrameCounter = 0;
  e->TrayPassCounter = 0;
  // The timer was stopped above, so this call also has to start it again. Two calls show the two
  // frames; the third completes the pass, which equals the loop count of 1.
  e->TrayAnimationTimer();
  EXPECT_TRUE(e->TrayTimer->isActive());
  EXPECT_EQ(e->TrayTimer->interval(), 50);
  e->TrayAnimationTimer();
  EXPECT_EQ(e->TrayTimer->interval(), 60);
  e->TrayAnimationTimer();  // one pass done, loop count reached
  EXPECT_FALSE(e->TrayTimer->isActive());
  EXPECT_EQ(e->TrayPassCounter, 1);
  e->TrayTimer->stop();
}

// Letters and digits match their ASCII codes, the other keys have numbers of their own, and a key
// without a match gives 0.
TEST_F(InputTest, KeyCodesAreTheDesktopsVirtualKeys) {
  EXPECT_EQ(VirtualKeyFromQt(Qt::Key_A), 65);
  EXPECT_EQ(VirtualKeyFromQt(Qt::Key_Z), 90);
  EXPECT_EQ(VirtualKeyFromQt(Qt::Key_5), 53);
  EXPECT_EQ(VirtualKeyFromQt(Qt::Key_F1), 112);
  EXPECT_EQ(VirtualKeyFromQt(Qt::Key_Escape), 27);
  EXPECT_EQ(VirtualKeyFromQt(Qt::Key_Return), 13);
  EXPECT_EQ(VirtualKeyFromQt(Qt::Key_Left), 37);
  EXPECT_EQ(VirtualKeyFromQt(Qt::Key_Down), 40);
  EXPECT_EQ(VirtualKeyFromQt(Qt::Key_unknown), 0);
}

}  // namespace
}  // namespace tuvo
