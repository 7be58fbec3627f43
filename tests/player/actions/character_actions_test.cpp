/*
 * Runs the character actions as script lines and checks what reaches the player and its
 * surroundings. A line is encoded, decoded by the runner and carried out by the handlers that
 * InstallCharacterActions put there. These act on a recording player or call the host callbacks,
 * and the tests read what was recorded. The frame timer factory and the sound output are static
 * hooks shared by the whole process, so the fixture swaps them before building the player and
 * restores them after destroying it. The stepwise mouse movement is tested on its own first,
 * against a fake cursor.
 */
#include "player/actions/character_actions.h"

#include <gtest/gtest.h>

#include <QWidget>

#include "player/balloon.h"

#include "action_test_support.h"
#include "fake_frame_timer.h"
#include "model/fake_desktop.h"
#include "player/player_test_support.h"

namespace tuvo {
namespace {

using testing::E;
using testing::Num;
using testing::P;
using testing::S;

// A cursor that goes where it is put (or stays, as a locked pointer does).
class FakeCursor : public test::FakeDesktop {
 public:
  // The request is recorded even when the pointer stays put, so moves counts requests and not
  // actual movement.
  void SetMousePos(platform::Point p) override {
    moves.push_back(p);
    if (follows) mouse = p;
  }
  std::vector<platform::Point> moves;
  bool follows = true;
};

TEST(MoveMouse, EachStepCoversItsShareOfWhatIsLeft) {
  struct Case {
    platform::Point from, to;
    std::vector<platform::Point> moves;
  } cases[] = {
      {{100, 200}, {100, 200}, {}},  // already there: no move, no pause
      {{0, 0}, {1, 0}, {{1, 0}}},    // 1/2 rounds to the even 0: only the last step moves
      {{0, 0}, {3, 0}, {{1, 0}, {2, 0}, {3, 0}}},
      {{10, 10}, {7, 13}, {{9, 11}, {8, 12}, {7, 13}}},
  };
  for (const Case& c : cases) {
    FakeCursor cursor;
    cursor.mouse = c.from;
    int waits = 0;
    MoveMouseInSteps(cursor, c.to.x, c.to.y, 5, [&](int32_t ms) {
      EXPECT_EQ(ms, 5);
      ++waits;
    });
    EXPECT_EQ(cursor.moves, c.moves) << c.to.x << "," << c.to.y;
    // There is one pause per move, so a step that rounds to no movement costs no time.
    EXPECT_EQ(waits, static_cast<int>(c.moves.size()));
  }
}

TEST(MoveMouse, ALongWayTakesTwoHundredStepsAndEndsOnTheTarget) {
  FakeCursor cursor;
  cursor.mouse = {0, 0};
  // A negative pause reaches the wait function as 0.
  MoveMouseInSteps(cursor, 1000, -400, -3, [](int32_t ms) { EXPECT_EQ(ms, 0); });
  ASSERT_EQ(cursor.moves.size(), 200u);
  EXPECT_EQ(cursor.moves.back(), (platform::Point{1000, -400}));
  // Rounding must not make the pointer step backwards on its way.
  for (size_t i = 1; i < cursor.moves.size(); ++i) EXPECT_GE(cursor.moves[i].x, cursor.moves[i - 1].x);
  // A cursor that does not follow still gets at most 200 requests.
  FakeCursor stuck;
  stuck.follows = false;
  stuck.mouse = {0, 0};
  // Without a wait function the steps run with no pauses.
  MoveMouseInSteps(stuck, 5000, 0, 0, nullptr);
  EXPECT_EQ(stuck.moves.size(), 200u);
  // The last request names the target itself, although the pointer has stayed at 0,0 throughout.
  EXPECT_EQ(stuck.moves.back(), (platform::Point{5000, 0}));
}

class Character : public testing::RecordingPlayer {
 public:
  // Records text, place and duration as in "hi you@15,17/7". It does not call the base class, so
  // the balloon that the say test finds on screen is not shown from here.
  void SayText(int32_t x, int32_t y, int32_t ticks, const std::string& text) override {
    said.push_back(text + "@" + std::to_string(x) + "," + std::to_string(y) + "/" + std::to_string(ticks));
  }
  void SetAlphaLevel(uint8_t a) override { alphas.push_back(a); }
  void RefreshCharacter() override { ++refreshes; }
  std::vector<std::string> said;
  std::vector<int> alphas;
  int refreshes = 0;
};

class CharacterActions : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ResetPlayerProcess();
    savedTimer = TKPF::MakeFrameTimer;
    // Set before the player is built, so that a timer it makes at any point is the fake one.
    TKPF::MakeFrameTimer = [] { return std::unique_ptr<IFrameTimer>(std::make_unique<test::FakeFrameTimer>()); };
    savedSound = TKPF::SoundOutput;
    // The lambda captures this fixture, so TearDown has to put the old output back before the
    // fixture goes away.
    TKPF::SoundOutput = [this](TKPF&, int32_t index, int32_t mode) { sounds.emplace_back(index, mode); };
    e = std::make_unique<Character>();
    e->log = &log;
    e->AfterConstruction();
    // A muted player sends nothing to the sound output, which would leave the sound tests with
    // nothing to compare.
    e->Muted = false;
    TCharacterActionHost host;
    host.ShowPopupMenu = [this](TPlayerPopupMenu&) { ++popups; };
    host.BringApplicationToFront = [this] { ++fronts; };
    host.PlaceBelow = [this](uint64_t w) { below.push_back(w); };
    host.Wait = [this](int32_t ms) { waits.push_back(ms); };
    // The host is moved away here, so all its callbacks must be filled in before this call.
    InstallCharacterActions(e->Runner(), *e, std::move(host));
    make = std::make_unique<testing::ScriptMaker>(*e, e->Runner());
  }
  void TearDown() override {
    // The script maker holds references to the player and its runner, so it goes first.
    make.reset();
    e.reset();
    TKPF::MakeFrameTimer = savedTimer;
    TKPF::SoundOutput = savedSound;
  }
  TTuvoEvent& Add(const std::string& name, uint16_t group, int frames) {
    auto a = NewTuvoEvent();
    a->Id = int32_t(e->Animations.size() + 1);
    a->Name = name;
    a->Group = group;
    // The start is written as the character's current place, so starting one of these animations
    // gives it no other place to jump to.
    a->StartX = "<%CURRENT_LEFT%>";
    a->StartY = "<%CURRENT_TOP%>";
    for (int i = 0; i < frames; ++i) a->Frames.push_back(NewTuvoFrame());
    e->Animations.push_back(std::move(a));
    return *e->Animations.back();
  }
  void AddSound(const std::string& file) {
    auto s = std::make_unique<TTuvoSound>();
    s->FileName = file;
    e->Sounds.push_back(std::move(s));
  }

  decltype(TKPF::MakeFrameTimer) savedTimer;
  decltype(TKPF::SoundOutput) savedSound;
  std::unique_ptr<Character> e;
  std::unique_ptr<testing::ScriptMaker> make;
  std::vector<std::string> log;
  std::vector<std::pair<int32_t, int32_t>> sounds;
  std::vector<uint64_t> below;
  std::vector<int32_t> waits;
  int popups = 0, fronts = 0;
  test::FakeDesktop desktop;
};

TEST_F(CharacterActions, PlayAnimationByNameStartsIt) {
  Add("Idle", agNormal, 2);
  Add("Jump", 3, 9);
  // The inner quotes belong to the string expression. The name is matched without regard to case,
  // so "jump" finds Jump.
  make->Run(scPlayAnimation, {S("\"jump\"")});
  ASSERT_NE(e->CurrentAnimation(), nullptr);
  EXPECT_EQ(e->CurrentAnimation()->Name, "Jump");
  make->Run(scPlayAnimation, {P("Idle")});  // a plain name is taken as written
  EXPECT_EQ(e->CurrentAnimation()->Name, "Idle");
  // An unknown name leaves the current animation playing.
  make->Run(scPlayAnimation, {S("\"nothing of that name\"")});
  EXPECT_EQ(e->CurrentAnimation()->Name, "Idle");
}

TEST_F(CharacterActions, SayAndMoveAreRelativeToTheCharacter) {
  e->SetPosition(10, 20);
  e->Balloon = std::make_unique<player::TRVHint>();  // as the run-time objects make it
  // The offsets are added to the position: 10 + 5 and 20 - 3 give 15,17, and the last number is
  // the duration in ticks.
  make->Run(scSay, {S("\"hi \" & \"you\""), E("5"), E("-3"), E("7")});
  EXPECT_EQ(e->said, (std::vector<std::string>{"hi you@15,17/7"}));
  EXPECT_EQ(e->BalloonTicks, 7);
  // The balloon itself shows the text at that point (moved down onto the screen).
  ASSERT_TRUE(e->Balloon && e->Balloon->Visible());
  EXPECT_EQ(e->Balloon->Window()->geometry().topLeft(), QPoint(15, 0));
  make->Run(scMoveBy, {E("3"), E("4")});
  EXPECT_EQ(e->PosX, 13);
  EXPECT_EQ(e->PosY, 24);
  // A move must also update the system values, which scripts read as the current position.
  EXPECT_EQ(SystemValues().CurrentLeft, 13);
  // While it follows the mouse the movement owns the position.
  e->FollowingMouse = true;
  make->Run(scMoveBy, {E("100"), E("100")});
  EXPECT_EQ(e->PosX, 13);
  e->FollowingMouse = false;
  // 13 + 2147483647 does not fit into 32 bits, so the sum is held at INT32_MAX instead of wrapping
  // to a negative place.
  make->Run(scMoveBy, {E("2147483647"), E("0")});
  EXPECT_EQ(e->PosX, INT32_MAX);
}

TEST_F(CharacterActions, MirrorTogglesReturnToTheNormalPictures) {
  TTuvoEvent& a = Add("Walk", agNormal, 1);
  make->Run(scPlayAnimation, {S("\"Walk\"")});
  make->Run(scToggleMirrorHorizontal);
  EXPECT_EQ(a.MirrorSlot, 1);
  make->Run(scToggleMirrorHorizontal);
  EXPECT_EQ(a.MirrorSlot, 0);
  make->Run(scToggleMirrorVertical);
  EXPECT_EQ(a.MirrorSlot, 2);
  // The two mirrorings do not combine. A toggle from any mirrored slot goes back to 0, so a
  // horizontal toggle after a vertical one gives 0 and not 1.
  make->Run(scToggleMirrorHorizontal);
  EXPECT_EQ(a.MirrorSlot, 0);
}

TEST_F(CharacterActions, AlphaLevelTakesTheLowByte) {
  make->Run(scSetAlphaLevel, {E("300")});
  make->Run(scSetAlphaLevel, {E("-1")});
  // Only the low 8 bits count: 300 - 256 = 44, and -1 becomes 255.
  EXPECT_EQ(e->alphas, (std::vector<int>{44, 255}));
  EXPECT_EQ(e->AlphaLevel, 255);
}

TEST_F(CharacterActions, FrameCountOfANamedAnimation) {
  Add("Walk", agNormal, 3);
  Add("walk", agNormal, 5);  // the last match counts
  // A start value that no count can equal shows that the action really wrote the variable.
  make->Variable("n").SetValue(TVariant(int32_t{-9}));
  make->Run(scGetFrameCount, {make->V("n"), P("WALK")});
  EXPECT_EQ(make->Value("n"), 5);
  // With no match the variable is not written, so the 5 from the run before stays.
  make->Run(scGetFrameCount, {make->V("n"), P("Run")});
  EXPECT_EQ(make->Value("n"), 5);
}

TEST_F(CharacterActions, PlaySoundByNameWithItsMode) {
  AddSound("C:\\sounds\\ding.wav");
  AddSound("boing.mp3");
  // The name is compared without folder and case, so this finds the first sound. The output
  // receives the mode plus one: 0 arrives as 1 and 2 as 3.
  make->Run(scPlaySound, {P("DING.WAV"), Num(0)});
  make->Run(scPlaySound, {P("boing.mp3"), Num(2)});
  make->Run(scPlaySound, {P("none.wav"), Num(0)});
  // One more than INT32_MAX does not exist, and no sound is played for it, just as for the unknown
  // name above.
  make->Run(scPlaySound, {P("boing.mp3"), Num(INT32_MAX)});
  EXPECT_EQ(sounds, (std::vector<std::pair<int32_t, int32_t>>{{0, 1}, {1, 3}}));
  e->Muted = true;
  make->Run(scPlaySound, {P("boing.mp3"), Num(0)});
  EXPECT_EQ(sounds.size(), 2u);
}

TEST_F(CharacterActions, ASoundThatCannotPlaySetsLastErrorAndTheScriptGoesOn) {
  AddSound("broken.mid");
  // Replaces the fixture's recorder with an output that throws. The exception must end in the
  // system values and not leave the script run; TearDown restores the original hook.
  TKPF::SoundOutput = [](TKPF&, int32_t, int32_t) { throw std::runtime_error("broken.mid: Not a MIDI file"); };
  SystemValues().LastError = 0;
  make->Run(scPlaySound, {P("broken.mid"), Num(0)});
  EXPECT_EQ(SystemValues().LastError, 1);
  EXPECT_EQ(SystemValues().LastErrorText, "broken.mid: Not a MIDI file");
}

TEST_F(CharacterActions, ShowAndHideOnlyChangeWhatNeedsChanging) {
  e->visible = false;
  make->Run(scShowCharacter);
  make->Run(scShowCharacter);
  make->Run(scHideCharacter);
  make->Run(scHideCharacter);
  std::vector<std::string> shown;
  // The log holds other calls too, so only the two of interest are compared.
  for (const std::string& s : log)
    if (s == "Show" || s == "Hide") shown.push_back(s);
  EXPECT_EQ(shown, (std::vector<std::string>{"Show", "Hide"}));
}

TEST_F(CharacterActions, StayOnTopGoesThroughTheMenuItemAndNeverToggles) {
  TPlayerMenuItem item;
  e->StayOnTopItem = &item;
  make->Run(scStayOnTopOn);
  make->Run(scStayOnTopOn);
  EXPECT_EQ(e->style, TFormStyle::fsStayOnTop);
  EXPECT_TRUE(item.Checked);
  make->Run(scStayOnTopOff);
  make->Run(scStayOnTopOff);
  EXPECT_EQ(e->style, TFormStyle::fsNormal);
  EXPECT_FALSE(item.Checked);
  // The item lives on this test's stack while the player lives until TearDown, so the pointer is
  // cleared before the item dies.
  e->StayOnTopItem = nullptr;
}

TEST_F(CharacterActions, WaitRepaintsAndWaitsInTensOfMilliseconds) {
  make->Run(scWait, {E("0")});
  make->Run(scWait, {E("25")});
  make->Run(scWait, {E("-4")});
  make->Run(scWait, {E("2147483647")});
  // The unit is ten milliseconds, so 25 gives 250. Negative input becomes 0, and a product too
  // large for 32 bits is held at INT32_MAX. A wait of 0 still repaints and still calls the host.
  EXPECT_EQ(waits, (std::vector<int32_t>{0, 250, 0, INT32_MAX}));
  EXPECT_EQ(e->refreshes, 4);
}

TEST_F(CharacterActions, PlaylistsAndTheQueue) {
  Add("A", agNormal, 1);
  Add("B", agNormal, 1);
  auto list = NewPlayList();
  list->Name = "Tour";
  list->Entries = {"B", "A"};
  e->Playlists.push_back(std::move(list));
  e->PlaylistQueue = {"A", "A", "A"};
  make->Run(scPlayPlaylist, {P("tour")});
  EXPECT_EQ(e->CurrentAnimation()->Name, "B");
  // Playing the list replaces the three queued entries with B and A. B starts at once and leaves
  // the queue, so only A remains.
  EXPECT_EQ(e->PlaylistQueue, (TStrings{"A"}));
  make->Run(scClearPlaylist);
  EXPECT_TRUE(e->PlaylistQueue.empty());
}

TEST_F(CharacterActions, MouseAndWindowActions) {
  FakeCursor cursor;
  cursor.mouse = {0, 0};
  make->Run(scMoveMouse, {E("4"), E("0"), E("3")});
  EXPECT_EQ(cursor.moves.back(), (platform::Point{4, 0}));
  // Here the pause is passed on in plain milliseconds, unlike scWait's tens.
  EXPECT_EQ(waits, (std::vector<int32_t>(cursor.moves.size(), 3)));
  // Following the mouse happens only while an animation plays.
  cursor.mouse = {300, 400};
  make->Run(scMoveToMouse);
  EXPECT_NE(e->PosX, 300);
  Add("Idle", agNormal, 2);
  make->Run(scPlayNormal);
  // The timer is enabled by hand because the player counts as playing only while it runs.
  e->FrameTimer->SetEnabled(true);
  make->Run(scMoveToMouse);
  EXPECT_EQ(e->PosX, 300);
  EXPECT_EQ(e->PosY, 400);
  make->Run(scBringToFront);
  EXPECT_EQ(fronts, 1);
  make->Run(scShowPopupMenu);
  EXPECT_EQ(popups, 0);  // no menu yet
  e->Popup = std::make_unique<TPlayerPopupMenu>();
  make->Run(scShowPopupMenu);
  EXPECT_EQ(popups, 1);
  // 0 stands for no active window, so there is nothing to be placed below and the host is not
  // called.
  cursor.active = 0;
  make->Run(scPlaceBelowActiveWindow);
  EXPECT_TRUE(below.empty());
}

TEST_F(CharacterActions, EveryActionSurvivesMissingWrongAndHugeParameters) {
  Add("Idle", agNormal, 2);
  TTuvoVariable& sentinel = make->Variable("sentinel");
  sentinel.SetValue(TVariant(int32_t{77}));
  // 2 << 20 is 2097152 characters, expanded inside a string expression below.
  make->Variable("huge", vtString).SetValue(TVariant(std::string(2 << 20, 'z')));
  // The shapes are no parameters, variables that do not exist, huge text with extreme numbers,
  // malformed expressions, and raw numbers at the limits of 32 bits.
  const std::vector<std::vector<testing::Tok>> shapes = {
      {},
      {testing::Gone(), testing::Gone(), testing::Gone(), testing::Gone()},
      {S("<%huge%>"), E("-2147483648"), E("2147483647"), E("2147483647")},
      {E("1/"), E("(("), S("\""), P("")},
      {Num(-1), Num(INT32_MAX), Num(INT32_MIN), Num(0)},
  };
  int32_t lines = 0;
  for (const TActionInfo& a : kActions) {
    // The wait would only wait; the others run as a script would run them.
    if (a.Family != TActionFamily::Character) continue;
    for (const auto& shape : shapes) {
      SCOPED_TRACE(a.Name);
      ++lines;
      // The second line adds 1 to a counter, so the counter equals the number of runs only if each
      // script went on past the action under test.
      make->RunLines({{a.Id, shape}, {scSetNumber, {make->V("after"), E("<%after%> + 1")}}});
    }
  }
  // The sentinel is passed to none of the runs, so a changed value means that an action wrote to a
  // variable it was not given.
  EXPECT_EQ(sentinel.AsInteger(), 77);
  EXPECT_EQ(make->Value("after"), lines);
  // A depth of 0 shows that the runner has left each run it entered, including those with bad
  // input.
  EXPECT_EQ(e->Runner().Depth(), 0);
}

}  // namespace
}  // namespace tuvo
