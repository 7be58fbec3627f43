// What only the player's build of the project object, scripts and variables does.
#include <gtest/gtest.h>

#include "model/byte_builder.h"
#include "model/kpf.h"
#include "fake_frame_timer.h"

namespace tuvo {
namespace {

using test::Bytes;

TEST(PlayerActionList, OldUnconvertedLinesBecomeNone) {
  struct Case {
    int32_t id;
    int32_t flag;
    int32_t expectedId;
    const char* expectedName;
  };
  const Case cases[] = {
      {5, 0, -1, "[none]"}, {10, 0, -1, "[none]"}, {0, 0, -1, "[none]"},
      {11, 0, 11, "Line"},  {5, 1, 5, "Line"},     {5, 0x10000, -1, "[none]"},  // only the low word counts
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // The leading 1 is the number of actions, so the list must hold exactly one before list[0] is
    // read. Id 5 with flag 0x10000 loads as "[none]" because its low word is 0, just like flag 0,
    // while id 11 keeps its name even with flag 0.
    TMemoryStream s(Bytes().I32(1).Z("Line").I32(c.id).I32(c.flag).I32(0));
    TKPFExeActionList list;
    ReadActionList(list, s);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->ActionId, c.expectedId);
    EXPECT_EQ(list[0]->Name, c.expectedName);
    EXPECT_EQ(list[0]->ForStarted, 0);
  }
}

TEST(PlayerVariables, NamesAreKeptInUpperCase) {
  TMemoryStream s(Bytes().I32(3).Short("MixedCase").U8(0).I32(1));
  TTuvoVariable v;
  v.LoadFromStream(s, true);
  EXPECT_EQ(v.Name, "MIXEDCASE");
  TKPF p;
  p.AddSystemVariables();
  EXPECT_EQ(p.Variable(0)->Name, "SCREEN_WIDTH");
  // Checking fixed positions pins the order in which the system variables are added: one inserted
  // ahead of these would shift them and fail here.
  EXPECT_EQ(p.Variable(49)->Name, "RANDOM_SCREEN_HEIGHT");
  // The name is stored in upper case, so a lower-case query is found only if the lookup ignores
  // case.
  EXPECT_EQ(p.VariableByName("current_folder")->SystemIndex, 45);
}

using FakeTimer = test::FakeFrameTimer;

// Builds an animation with the given number of empty frames, possibly none. The caller owns it
// until AddAnimation takes it over.
std::unique_ptr<TTuvoEvent> Animation(int32_t id, const std::string& name, int frames) {
  auto e = NewTuvoEvent();
  e->Id = id;
  e->Name = name;
  for (int i = 0; i < frames; ++i) e->Frames.push_back(NewTuvoFrame());
  return e;
}

// Each field first gets a value other than its default, so the checks can tell a reset from a
// field that was never touched. Title goes back to a fixed text, not to an empty string.
TEST(PlayerProject, ClearRestoresThePlayerFields) {
  TKPF p;
  p.Title = "Bob";
  p.Description = "d";
  p.StateFlags = 7;
  p.WindowRegion = {1, 2};
  p.AddAnimation(Animation(1, "a", 1));
  p.Clear();
  EXPECT_EQ(p.Title, "Screen Tuvo Viewer");
  EXPECT_EQ(p.Description, "");
  EXPECT_EQ(p.StateFlags, 0u);
  EXPECT_TRUE(p.WindowRegion.empty());
  EXPECT_TRUE(p.Animations.empty());
}

TEST(PlayerProject, CurrentFrameIsClampedAndNoneAfterAStop) {
  TKPF p;
  p.AddAnimation(Animation(1, "a", 3));
  p.SelectAnimation(0);
  p.FrameIndex = -1;
  EXPECT_EQ(p.CurrentFrame(), nullptr);
  p.FrameIndex = 1;
  EXPECT_EQ(p.CurrentFrame(), p.Current->Frames[1].get());
  // Three frames have indexes 0 to 2, so 9 is clamped to 2. Only the upper end clamps: -1 above
  // gives no frame rather than the first one.
  p.FrameIndex = 9;
  EXPECT_EQ(p.CurrentFrame(), p.Current->Frames[2].get());
}

TEST(PlayerProject, IsAnimatingFollowsTheFrameTimer) {
  TKPF p;
  EXPECT_FALSE(p.IsAnimating());
  auto timer = std::make_unique<FakeTimer>();
  // The project takes ownership of the timer, so this plain pointer is the test's way to switch it
  // afterwards. It is valid only while p keeps that timer.
  FakeTimer* t = timer.get();
  p.FrameTimer = std::move(timer);
  t->enabled = true;
  EXPECT_FALSE(p.IsAnimating());  // no animations
  p.AddAnimation(Animation(1, "a", 1));
  EXPECT_TRUE(p.IsAnimating());
  t->enabled = false;
  EXPECT_FALSE(p.IsAnimating());
}

TEST(PlayerProject, Lookups) {
  TKPF p;
  auto a = Animation(4, "a", 0);
  a->Width = 30;
  a->Height = 40;
  a->EventScripts[aeLeftClick] = 8;
  p.AddAnimation(std::move(a));
  // Both animations have id 4, and the lookup below returns index 1: with duplicate ids the later
  // one wins.
  p.AddAnimation(Animation(4, "b", 0));
  EXPECT_EQ(p.AnimationIndexById(4), 1);
  EXPECT_EQ(p.AnimationIndexById(5), -1);
  // Nothing is selected yet, so the width is 0 and there is no event script, although the first
  // animation has both.
  EXPECT_EQ(p.CurrentAnimationWidth(), 0);
  EXPECT_EQ(p.EventScript(aeLeftClick), nullptr);
  p.SelectAnimation(0);
  EXPECT_EQ(p.CurrentAnimationWidth(), 30);
  EXPECT_EQ(p.CurrentAnimationHeight(), 40);
  p.Scripts.push_back(std::make_unique<TTuvoScript>());
  // The event holds the script's id, 8, not its position: the script found is the one at position
  // 0.
  p.Scripts[0]->Id = 8;
  EXPECT_EQ(p.EventScript(aeLeftClick), p.Script(0));
  EXPECT_EQ(p.EventScript(aeMove), nullptr);
  EXPECT_EQ(p.EventScript(15), nullptr);
  EXPECT_EQ(p.EventScript(-1), nullptr);
  for (const char* name : {"Help", "help", "Other"}) {
    p.Menus.push_back(NewTuvoMenu());
    p.Menus.back()->Name = name;
  }
  // The starting value -5 shows whether FindMenu writes to index. It does so on a match, here 1,
  // the later of "Help" and "help", and leaves it alone when nothing matches.
  int32_t index = -5;
  EXPECT_EQ(p.FindMenu("HELP", index), p.Menu(1));
  EXPECT_EQ(index, 1);
  index = -5;
  EXPECT_EQ(p.FindMenu("none", index), nullptr);
  EXPECT_EQ(index, -5);
}

}  // namespace
}  // namespace tuvo
