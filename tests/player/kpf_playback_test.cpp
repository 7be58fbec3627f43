// The engine's animation choice and playback, on a recording window back end and a
// frame timer that the test fires.
#include <gtest/gtest.h>

#include <set>

#include "model/fake_desktop.h"
#include "model/variables.h"
#include "player_test_support.h"
#include "fake_frame_timer.h"

namespace tuvo {
namespace {

using FiredTimer = test::FakeFrameTimer;

// Keeps the paint and opacity calls in place of drawing, so a test can check which frame was
// shown, where and in what order.
class Painter : public testing::RecordingPlayer {
 public:
  void PaintFrame(int32_t x, int32_t y, TTuvoFrame* f, int32_t) override { painted.push_back({x, y, f}); }
  void SetAlphaLevel(uint8_t a) override { alphas.push_back(a); }
  std::vector<uint8_t> alphas;
  struct Paint {
    int32_t x, y;
    // Borrowed from the animation and compared by address with its Frames entries, so it is of use
    // only while that animation exists.
    TTuvoFrame* frame;
  };
  std::vector<Paint> painted;
};

class PlaybackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::App();
    // The factory is static and shared by all players, so it is kept here and put back in
    // TearDown.
    saved = TKPF::MakeFrameTimer;
    // Installed before the player is built, so the engine gets a timer that runs only when fired
    // by hand. The engine owns it; the fixture keeps a bare pointer, which moves to the newest
    // timer when a test builds another player.
    TKPF::MakeFrameTimer = [this] {
      auto t = std::make_unique<FiredTimer>();
      timer = t.get();
      return std::unique_ptr<IFrameTimer>(std::move(t));
    };
    // Chance becomes a counter: successive draws give 0, 1, 2 and so on, modulo the range, so runs
    // repeat exactly and a test can steer a pick by setting the counter.
    SystemVariableHooks().Random = [this](int32_t n) { return next++ % n; };
    e = std::make_unique<Painter>();
    e->AfterConstruction();
  }
  void TearDown() override {
    // The player goes before the hooks are restored, as they capture this fixture. The bare timer
    // pointer is not used after this.
    e.reset();
    TKPF::MakeFrameTimer = saved;
    SystemVariableHooks().Random = nullptr;
  }
  // Ids follow the order of adding, from 1. The start expressions name the current place, so
  // playing does not move the character unless a test changes them. A loop count of 0 repeats
  // without end. The returned reference stays good when more are added, since the list holds
  // pointers.
  TTuvoEvent& Add(const std::string& name, uint16_t group, int frames, int16_t loops = 1) {
    auto a = NewTuvoEvent();
    a->Id = int32_t(e->Animations.size() + 1);
    a->Name = name;
    a->Group = group;
    a->LoopCount = loops;
    a->StartX = "<%CURRENT_LEFT%>";
    a->StartY = "<%CURRENT_TOP%>";
    for (int i = 0; i < frames; ++i) a->Frames.push_back(NewTuvoFrame());
    e->Animations.push_back(std::move(a));
    return *e->Animations.back();
  }
  void Fire(int times = 1) {
    // Stops early once the engine has switched its timer off, so firing more often than an
    // animation lasts does no harm.
    for (int i = 0; i < times && timer && timer->enabled; ++i) timer->OnTimer();
  }
  std::function<std::unique_ptr<IFrameTimer>()> saved;
  FiredTimer* timer = nullptr;
  int32_t next = 0;
  std::unique_ptr<Painter> e;
};

TEST_F(PlaybackTest, PlayEventChoosesAmongTheGroup) {
  Add("a", 0, 1);
  Add("b", 0, 1);
  Add("other", 3, 1);
  Add("c", 0, 1);
  std::set<std::string> chosen;
  // An index of -1 leaves the choice to the player. With the counter as chance, six plays reach
  // all three of the group, and the animation of group 3 must not appear.
  for (int i = 0; i < 6; ++i) {
    e->PlayEvent(agNormal, 0, -1);
    chosen.insert(e->Current->Name);
  }
  EXPECT_EQ(chosen, (std::set<std::string>{"a", "b", "c"}));
  EXPECT_EQ(SystemValues().AnimationName, e->Current->Name);
  EXPECT_EQ(SystemValues().AnimationIndex, e->CurrentIndex);
}

TEST_F(PlaybackTest, MissingGroupsStopExceptDragAndDrop) {
  // Loops without end, so only a stop can switch the timer off.
  Add("walk", 0, 2, 0);
  e->PlayEvent(agNormal, 0, -1);
  ASSERT_TRUE(timer->enabled);
  e->PlayEvent(4, 0, -1);  // no drag animation
  EXPECT_TRUE(timer->enabled);
  EXPECT_EQ(e->Current->Name, "walk");
  // Any other group without an animation ends playback: the timer goes off and the frame index
  // falls back to -1. For a drag the walk just carries on.
  e->PlayEvent(agStartup, 0, -1);
  EXPECT_FALSE(timer->enabled);
  EXPECT_EQ(e->FrameIndex, -1);
}

TEST_F(PlaybackTest, FramesAreReportedDrawnAtTheNextTick) {
  Add("two", 0, 2, 1);
  int finished = 0;
  Add("next", 0, 1, 0);
  e->PlayEvent(0, 0, 0);
  EXPECT_EQ(e->painted.size(), 1u);
  // The first frame is painted as soon as playing starts, but it is counted only when the next
  // tick comes: 0 here, 1 after one firing.
  EXPECT_EQ(SystemValues().DrawCount, 0);
  Fire();
  EXPECT_EQ(SystemValues().DrawCount, 1);
  EXPECT_EQ(SystemValues().FrameIndex, 1);
  Fire();
  EXPECT_EQ(SystemValues().FrameIndex, 2) << "frame 1 reported at the third tick";
  // The pass ended: AnimationFinished started the next normal animation, which counts
  // its frames afresh.
  EXPECT_EQ(SystemValues().DrawCount, 0);
  (void)finished;
  EXPECT_TRUE(timer->enabled);
  EXPECT_NE(e->Current, nullptr);
}

TEST_F(PlaybackTest, RandomPlaylistQueuesEveryEntryOnce) {
  Add("A", 3, 1);
  Add("B", 3, 1);
  Add("C", 3, 1);
  auto list = NewPlayList();
  list->Name = "Mix";
  list->PlayRandom = 1;
  list->Entries = {"A", "B", "C"};
  e->Playlists.push_back(std::move(list));
  // Shifts the draws, so the mix does not begin from the counter's first value.
  next = 1;
  // Playlist names match whatever the case. One entry plays at once and the other two wait in the
  // queue, so queue and current animation together must give each name once.
  e->PlayPlaylist("mix");
  ASSERT_EQ(e->PlaylistQueue.size(), 2u);
  std::set<std::string> all(e->PlaylistQueue.begin(), e->PlaylistQueue.end());
  all.insert(e->Current->Name);
  EXPECT_EQ(all, (std::set<std::string>{"A", "B", "C"}));
  // The end of the first plays the queue's next.
  const std::string second = e->PlaylistQueue.front();
  Fire();
  EXPECT_EQ(e->Current->Name, second);
  EXPECT_EQ(e->PlaylistQueue.size(), 1u);
}

TEST_F(PlaybackTest, PlayByNameForms) {
  Add("Walk", 0, 1);
  Add("Jump", 3, 1);
  auto list = NewPlayList();
  list->Name = "Moves";
  list->Entries = {"Jump"};
  e->Playlists.push_back(std::move(list));
  // This form picks from the named playlist, whose only entry is Jump. A plain name is matched
  // without regard to case.
  e->PlayAnimationByName("<<RANDOM:Moves>>");
  EXPECT_EQ(e->Current->Name, "Jump");
  e->PlayAnimationByName("walk");
  EXPECT_EQ(e->Current->Name, "Walk");
  // An unknown playlist, like an unknown animation name further down, leaves the current animation
  // alone.
  e->PlayAnimationByName("<<RANDOM:None>>");
  EXPECT_EQ(e->Current->Name, "Walk");
  // Walk is the only member of its group, so the pick can only be Walk again.
  e->PlayAnimationByName("<RANDOM FROM SAME EVENT>");
  EXPECT_EQ(e->Current->Name, "Walk");
  e->PlayAnimationByName("no such");
  EXPECT_EQ(e->Current->Name, "Walk");
}

// Playlists that name each other through "<<RANDOM:...>>" end, whatever the length of
// the ring; a ring's way out to a real animation still plays it.
TEST_F(PlaybackTest, PlaylistsNamingEachOtherEnd) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::vector<std::string>>> lists;
    const char* play;
    const char* expected;  // the animation playing afterwards, "" for none
  };
  const std::vector<Case> cases = {
      {"itself", {{"A", {"<<random:a>>"}}}, "<<RANDOM:A>>", ""},
      {"two", {{"A", {"<<RANDOM:B>>"}}, {"B", {"<<RANDOM:A>>"}}}, "<<RANDOM:A>>", ""},
      {"three", {{"A", {"<<RANDOM:B>>"}}, {"B", {"<<RANDOM:C>>"}}, {"C", {"<<RANDOM:a>>"}}}, "<<RANDOM:B>>", ""},
      {"ring with a way out",
       {{"A", {"<<RANDOM:B>>"}}, {"B", {"<<RANDOM:A>>", "Jump"}}},
       "<<RANDOM:A>>",
       "Jump"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a new player, so no playlist or current animation is left over from the one
    // before.
    e = std::make_unique<Painter>();
    e->AfterConstruction();
    // In group 3, so it is not a normal animation that could start by itself and hide a ring that
    // plays nothing.
    Add("Jump", 3, 1);
    for (const auto& [name, entries] : c.lists) {
      auto list = NewPlayList();
      list->Name = name;
      list->Entries = entries;
      e->Playlists.push_back(std::move(list));
    }
    // Each playlist picks its entries in turn, so the way out comes at the second pick.
    next = 0;
    e->PlayAnimationByName(c.play);
    if (*c.expected == 0) {
      EXPECT_EQ(e->Current, nullptr);
    } else {
      next = 0;
      // One play may still follow the ring back and end without an animation. The counter keeps
      // running between calls, so within a few plays a draw lands on the way out.
      for (int i = 0; i < 4 && (!e->Current || e->Current->Name != c.expected); ++i)
        e->PlayAnimationByName(c.play);
      ASSERT_NE(e->Current, nullptr);
      EXPECT_EQ(e->Current->Name, c.expected);
    }
  }
}

// A script reaches the same ring by assigning its name to "Current_Animation_Name".
TEST_F(PlaybackTest, AssigningARingOfPlaylistsToTheAnimationNameEnds) {
  // Endless and in the normal group, so it is still there to be current when the ring has led
  // nowhere.
  Add("Walk", 0, 1, 0);
  for (auto [name, entry] : {std::pair{"A", "<<RANDOM:B>>"}, std::pair{"B", "<<RANDOM:A>>"}}) {
    auto list = NewPlayList();
    list->Name = name;
    list->Entries = {entry};
    e->Playlists.push_back(std::move(list));
  }
  // Creates the named variables; without it the lookup below would find nothing.
  e->AddSystemVariables();
  e->PlayEvent(agNormal, 0, -1);
  TTuvoVariable* v = e->VariableByName("Current_Animation_Name");
  ASSERT_NE(v, nullptr);
  // Assigning this variable plays the name it is given, so the ring is entered from inside
  // SetValue and must return from there.
  v->SetValue(TVariant(std::string("<<RANDOM:A>>")));
  ASSERT_NE(e->Current, nullptr);
  EXPECT_EQ(e->Current->Name, "Walk");  // nothing else could play
}

TEST_F(PlaybackTest, SettingTheFrameIndexShowsItAtOnce) {
  TTuvoEvent& a = Add("six", 0, 6, 0);
  e->PlayEvent(0, 0, 0);
  // Counted from 0, and painted without waiting for a tick. The next firing goes on from here to
  // frame 4.
  e->VariableSetFrame(3);
  EXPECT_EQ(e->painted.back().frame, a.Frames[3].get());
  Fire();
  EXPECT_EQ(e->painted.back().frame, a.Frames[4].get());
  e->VariableSetFrame(-7);  // a script's bad index shows the first frame
  EXPECT_EQ(e->painted.back().frame, a.Frames[0].get());
}

TEST_F(PlaybackTest, StartPositionFromTheExpressions) {
  TTuvoEvent& a = Add("here", 0, 1);
  // The placeholder is filled in first and the sum worked out after: 100 + 10 = 110. The height
  // cancels itself out below, so y is 7 on a screen of any size.
  a.StartX = "<%CURRENT_LEFT%>+10";
  a.StartY = "(<%SCREEN_HEIGHT%>-<%SCREEN_HEIGHT%>) div 2 + 7";
  e->SetPosition(100, 50);
  e->PlayEvent(0, 0, 0);
  EXPECT_EQ(e->PosX, 110);
  EXPECT_EQ(e->PosY, 7);
  a.StartX = "this is not a number";
  // Playing again would give 120 with the old expression; staying at 110 shows that the bad one
  // was dropped for the present place.
  e->PlayEvent(0, 0, 0);
  EXPECT_EQ(e->PosX, 110) << "a bad expression keeps the place";
}

TEST_F(PlaybackTest, AStartOutsideEveryScreenComesBackToTheNearestEdge) {
  test::FakeDesktop desktop;
  desktop.screen = {0, 0, 800, 600};
  TTuvoEvent& a = Add("lost", 0, 1, 0);
  a.Width = 100;
  a.Height = 50;
  struct Case {
    const char *x, *y;
    int32_t wantX, wantY;
  };
  // The character is 100 by 50 on a screen of 800 by 600, so its last full places are x = 700 and
  // y = 550. Only a start with no contact at all is brought back. At -100 the right side is
  // exactly 0, which still counts as touching.
  const Case cases[] = {
      {"-5000", "100", 0, 100},    // far left
      {"900", "-300", 700, 0},     // right and above
      {"300", "99999", 300, 550},  // below
      {"-100", "100", -100, 100},  // just touching the left edge: walks in from there
      {"-60", "580", -60, 580},    // partly on the screen: kept
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.x) + "," + c.y);
    a.StartX = c.x;
    a.StartY = c.y;
    e->PlayEvent(0, 0, 0);
    EXPECT_EQ(e->PosX, c.wantX);
    EXPECT_EQ(e->PosY, c.wantY);
  }
}

TEST_F(PlaybackTest, StayOnTopFromTheMenuShowsTheFrameAgain) {
  TTuvoEvent& a = Add("still", 0, 2, 0);
  a.Alpha = 200;
  // Builds the menu item that the test clicks.
  e->CreateRunTimeObjects();
  ASSERT_NE(e->StayOnTopItem, nullptr);
  e->PlayEvent(0, 0, 0);
  // Playing has painted already, so the click is measured against this count.
  const size_t painted = e->painted.size();
  const bool was = e->StayOnTopItem->Checked;
  e->alphas.clear();
  // With the item as sender, the check mark and the window style flip and the current frame is
  // painted again with its opacity. A null sender flips the style as well but paints nothing.
  e->StayOnTopClick(e->StayOnTopItem);
  EXPECT_NE(e->StayOnTopItem->Checked, was);
  EXPECT_EQ(e->style, was ? TFormStyle::fsNormal : TFormStyle::fsStayOnTop);
  ASSERT_EQ(e->painted.size(), painted + 1);
  EXPECT_EQ(e->painted.back().frame, e->CurrentFrame());
  EXPECT_EQ(e->alphas, std::vector<uint8_t>{200}) << "the animation's opacity survives the new window";
  // From the options at start-up (no menu click) nothing is shown again.
  e->StayOnTopClick(nullptr);
  EXPECT_EQ(e->painted.size(), painted + 1);
  EXPECT_EQ(e->style, was ? TFormStyle::fsStayOnTop : TFormStyle::fsNormal);
}

TEST_F(PlaybackTest, MovementMovesThePaintedFrame) {
  TTuvoEvent& a = Add("walk", 0, 3, 1);
  a.MovementType = mtRight;
  a.MovementParams = {TVariant(int32_t{4})};
  // Set before playing, since the start expressions read the current place.
  e->SetPosition(10, 20);
  e->PlayEvent(0, 0, 0);
  Fire(2);
  ASSERT_EQ(e->painted.size(), 3u);
  // The first frame is painted at the start, before any movement. Each tick then moves by 4 before
  // it paints: 14, then 18.
  EXPECT_EQ(e->painted[0].x, 10);
  EXPECT_EQ(e->painted[1].x, 14);
  EXPECT_EQ(e->painted[2].x, 18);
}

// The window's move runs the edge checks, as the real window does.
class EdgeCheckingPainter : public Painter {
 public:
  void SetPosition(int32_t x, int32_t y) override {
    // Worked out before the base call overwrites the old place. A call that changes nothing runs
    // no check, which matters because the check can start an animation and so come back here.
    const bool moved = x != PosX || y != PosY;
    TCustomKPFPlayer::SetPosition(x, y);
    if (moved) CheckPosition(x, y);
  }
};

TEST_F(PlaybackTest, LeavingTheScreenRestartsTheWalkFromItsFirstFrame) {
  test::FakeDesktop desktop;
  desktop.screen = {0, 0, 800, 600};
  // Replaces the player from SetUp; the factory hands the new one's timer to the fixture, so Fire
  // drives this one.
  e = std::make_unique<EdgeCheckingPainter>();
  e->AfterConstruction();
  TTuvoEvent& a = Add("walk", 0, 3, 0);
  a.Width = 40;
  a.Height = 40;
  a.StartX = "100";
  a.StartY = "100";
  a.MovementType = mtLeft;
  a.MovementParams = {TVariant(int32_t{40}), TVariant(int32_t{0})};  // 0: the same walk again
  e->PlayEvent(0, 0, 0);
  Fire(3);  // at 60, 20, then -20 (the second pass)
  ASSERT_EQ(e->PosX, -20);
  e->painted.clear();
  Fire();  // to -60 with the second frame: entirely off the screen
  ASSERT_FALSE(e->painted.empty());
  // The restart happens inside the move, in the middle of a tick. That tick must not go on to
  // paint the old walk's second frame over the new start.
  EXPECT_EQ(e->painted.back().frame, a.Frames[0].get()) << "the restarted walk shows its first frame";
  EXPECT_EQ(e->PosX, 100) << "at its start position";
  e->painted.clear();
  Fire();
  ASSERT_EQ(e->painted.size(), 1u);
  EXPECT_EQ(e->painted[0].frame, a.Frames[1].get()) << "and goes on with its second";
}

// The player reads the demo's options as its maker set them.
TEST_F(PlaybackTest, TheDemoRunsOnTopWithoutATrayIconOrATaskBarEntry) {
  // Reads the demo from the build directory, so it has to be built before this test runs.
  e->LoadFromFile(TUVO_BINARY_DIR "/bin/demo.kpf");
  EXPECT_TRUE(e->OptionEnabled(poStayOnTop));
  EXPECT_TRUE(e->OptionEnabled(poDragging));
  EXPECT_FALSE(e->OptionEnabled(poTrayIcon));
  EXPECT_TRUE(e->OptionEnabled(poHideTaskbarButton));
}

// The demo character walks into each screen edge, turns there and walks on.
TEST_F(PlaybackTest, TheDemoTurnsAtEachScreenEdgeAndWalksOn) {
  test::FakeDesktop desktop;
  desktop.screen = {0, 0, 640, 480};
  // No task bar, so the work area's bottom adds no edge of its own.
  desktop.workArea = desktop.screen;
  e = std::make_unique<EdgeCheckingPainter>();
  e->AfterConstruction();
  e->LoadFromFile(TUVO_BINARY_DIR "/bin/demo.kpf");
  e->Initialize();
  auto current = [this] { return e->CurrentAnimation() ? e->CurrentAnimation()->Name : std::string(); };
  struct Case {
    const char* walk;
    int32_t startX;
    const char* turnsInto;
    int direction;  // of the walk it turns into
  };
  const Case cases[] = {{"Walk Right", 640 - 150, "Walk Left", -1}, {"Walk Left", 60, "Walk Right", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.walk);
    e->SetPosition(c.startX, 300);
    e->PlayAnimationByName(c.walk);
    ASSERT_EQ(current(), c.walk);
    int ticks = 0;
    // The limit of 400 ticks ends the loop if the turn never comes; the check below then reports
    // where the character stood.
    while (current() == c.walk && ticks < 400) {
      Fire();
      ++ticks;
    }
    ASSERT_EQ(current(), c.turnsInto) << "still " << current() << " at " << e->PosX << " after " << ticks << " frames";
    const int32_t W = e->CurrentAnimation()->Width;
    // The turn must come at the edge itself, not before: the right side at 640 or beyond going
    // right, x at 0 or less going left.
    EXPECT_TRUE(c.direction < 0 ? e->PosX + W >= 640 : e->PosX <= 0) << "turned at " << e->PosX;
    const int32_t turnedAt = e->PosX;
    Fire(12);
    EXPECT_EQ(current(), c.turnsInto);
    // Multiplying by the direction makes progress positive both ways, so one check demands more
    // than 20 pixels in twelve ticks.
    EXPECT_GT((e->PosX - turnedAt) * c.direction, 20) << "walks on, from " << turnedAt << " to " << e->PosX;
    EXPECT_GE(e->PosX, 0);
    EXPECT_LE(e->PosX + W, 640);
  }
}

TEST_F(PlaybackTest, URLFramesOpenOnlyWebAddresses) {
  std::vector<std::string> opened;
  auto savedOpen = TKPF::OpenURL;
  // The replacement is static but refers to a local list, so it has to be taken out again before
  // the test ends.
  TKPF::OpenURL = [&](const std::string& url) { opened.push_back(url); };
  TTuvoEvent& a = Add("urls", 3, 3, 1);
  a.Frames[0]->Kind = fkURL;
  a.Frames[0]->URL = "https://example.com/";
  a.Frames[1]->Kind = fkURL;
  a.Frames[1]->URL = "/bin/sh";
  a.Frames[2]->Kind = fkURL;
  // In capitals to show that the scheme is matched without regard to case. The plain path above
  // has no scheme and is passed over.
  a.Frames[2]->URL = "MAILTO:me@example.com";
  // An index of 0 or more picks from the whole list: this animation is in group 3, yet it plays
  // for group 0.
  e->PlayEvent(0, 0, 0);
  Fire(3);
  TKPF::OpenURL = savedOpen;
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.com/", "MAILTO:me@example.com"}));
  // A URL frame acts in place of being drawn, whether or not its address was opened.
  EXPECT_TRUE(e->painted.empty());
}

}  // namespace
}  // namespace tuvo
