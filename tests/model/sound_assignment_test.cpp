// Which animations play a project sound on their first frame: the states read from the
// animations, the row edits, and what OK puts back into the frames.
#include "model/sound_assignment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tuvo {
namespace {

constexpr int32_t kSound = 2;  // the sound being assigned
constexpr int32_t kOther = 0;  // another project sound
const std::string kFile = "/sounds/Boing.wav";

// The defaulted comparison covers all three fields, so a reference with the right mode but an
// outdated file name still fails a test.
struct Ref {
  int32_t index;
  uint8_t mode;
  std::string file;
  bool operator==(const Ref&) const = default;
};
using Refs = std::vector<Ref>;

// gtest finds this operator through the namespace of Ref and uses it to print failed comparisons.
// The mode is cast to int because a uint8_t would be streamed as a character, and mode 4 as an
// unprintable one.
std::ostream& operator<<(std::ostream& os, const Ref& r) {
  return os << "{" << r.index << "," << int(r.mode) << "," << r.file << "}";
}

// An animation whose frames carry these references; no frame lists = no frames.
std::unique_ptr<TTuvoEvent> Animation(const std::vector<Refs>& frames) {
  auto a = NewTuvoEvent();
  a->Name = "Walk";
  for (const Refs& refs : frames) {
    auto f = NewTuvoFrame();
    for (const Ref& r : refs) {
      auto s = NewTuvoSound();
      s->Index = r.index;
      s->Mode = r.mode;
      s->FileName = r.file;
      f->Sounds.push_back(std::move(s));
    }
    a->Frames.push_back(std::move(f));
  }
  // A single byte is enough to tell an untouched cache (size 1) from an emptied one (size 0) after
  // the states are applied.
  uint8_t cached = 7;
  a->Cache.Write(&cached, 1);
  return a;
}

// Borrows plain pointers in list order. The list keeps the animations, so it must outlive the
// result, and the order matters because states are matched to animations by position.
TAnimationRefs AnimationRefs(const TTuvoEventList& list) {
  TAnimationRefs refs;
  for (const auto& a : list) refs.push_back(a.get());
  return refs;
}

Refs RefsOf(const TTuvoFrame& f) {
  Refs refs;
  for (const auto& s : f.Sounds) refs.push_back({s->Index, s->Mode, s->FileName});
  return refs;
}

TEST(SoundAssignStates, ReadFromTheFirstFrameOnly) {
  struct Case {
    const char* what;
    std::vector<Refs> frames;
    int32_t state;
  };
  // The braces decide the shape: {} is an animation without frames, {{}} has one frame without
  // sounds. A state holds the play mode from bit 16 upwards and a 1 at the bottom when the sound
  // is assigned, so mode 2 assigned is (2 << 16) + 1 = 131073.
  const Case cases[] = {
      {"no frames", {}, 0},
      {"no reference", {{}}, 0},
      {"another sound only", {{{kOther, 3, "a.wav"}}}, 0},
      {"this sound, mode 2", {{{kSound, 2, kFile}}}, (2 << 16) + 1},
      {"this sound after another", {{{kOther, 1, "a.wav"}, {kSound, 4, kFile}}}, (4 << 16) + 1},
      {"the last reference to it decides", {{{kSound, 1, kFile}, {kOther, 2, "a"}, {kSound, 3, kFile}}}, (3 << 16) + 1},
      {"a later frame does not count", {{}, {{kSound, 2, kFile}}}, 0},
  };
  for (const Case& c : cases) {
    TTuvoEventList list;
    list.push_back(Animation(c.frames));
    EXPECT_EQ(ReadSoundAssignStates(AnimationRefs(list), kSound), TSoundAssignStates{c.state}) << c.what;
  }
}

TEST(SoundAssignStates, RowEdits) {
  struct Case {
    const char* what;
    int32_t got;
    int32_t want;
  };
  // Items count from 0 but the stored modes from 1, so item 2 becomes 3 << 16. Item -1 means no
  // selection: checking a row then falls back to mode 1, while choosing a mode leaves the state as
  // it was.
  const Case cases[] = {
      {"checked without a mode takes Play once", ToggleSoundAssignState(true, -1), (1 << 16) + 1},
      {"checked keeps the shown mode", ToggleSoundAssignState(true, 2), (3 << 16) + 1},
      {"unchecked keeps the mode", ToggleSoundAssignState(false, 3), 4 << 16},
      {"a mode for an unchecked row keeps it unassigned", ChooseSoundPlayMode(0, 1), 2 << 16},
      {"a mode for a checked row", ChooseSoundPlayMode((1 << 16) + 1, 3), (4 << 16) + 1},
      {"no mode item changes nothing", ChooseSoundPlayMode((2 << 16) + 1, -1), (2 << 16) + 1},
      {"checking later keeps the chosen mode", ToggleSoundAssignState(true, PlayModeItem(ChooseSoundPlayMode(0, 2))),
       (3 << 16) + 1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  // The way back is mode minus 1, so mode 0 gives -1 with or without the assigned bit, and 4 << 16
  // gives item 3 although that row is unassigned.
  EXPECT_EQ(PlayModeItem(0), -1);
  EXPECT_EQ(PlayModeItem(1), -1);
  EXPECT_EQ(PlayModeItem((1 << 16) + 1), 0);
  EXPECT_EQ(PlayModeItem(4 << 16), 3);
}

TEST(SoundAssignStates, OkChangesOnlyTheChosenSoundsReferences) {
  struct Case {
    const char* what;
    std::vector<Refs> frames;
    int32_t state;
    std::vector<Refs> after;
    bool changed;
  };
  const Refs other = {{kOther, 3, "a.wav"}};
  // An assigned state updates the sound's reference in the first frame or appends one, and it also
  // renews the file name, as "old name" shows. An unassigned state removes every reference to the
  // sound from that frame, whatever mode the state still carries.
  const Case cases[] = {
      {"assigned to a frame without sounds", {{}}, (2 << 16) + 1, {{{kSound, 2, kFile}}}, true},
      {"assigned beside another sound, which stays first",
       {other},
       (1 << 16) + 1,
       {{{kOther, 3, "a.wav"}, {kSound, 1, kFile}}},
       true},
      {"a later reference to the sound takes the mode, the first stays the other sound",
       {{{kOther, 3, "a.wav"}, {kSound, 1, "old name"}}},
       (4 << 16) + 1,
       {{{kOther, 3, "a.wav"}, {kSound, 4, kFile}}},
       true},
      {"unchanged assignment changes nothing", {{{kSound, 2, kFile}}}, (2 << 16) + 1, {{{kSound, 2, kFile}}}, false},
      {"unassigned: its references go, others stay",
       {{{kSound, 1, kFile}, {kOther, 3, "a.wav"}, {kSound, 2, kFile}}},
       2 << 16,
       {other},
       true},
      {"unassigned with another sound first keeps it", {other}, 0, {other}, false},
      {"unassigned without sounds", {{}}, 0, {{}}, false},
      {"a later frame is never touched",
       {{}, {{kSound, 1, kFile}}},
       (3 << 16) + 1,
       {{{kSound, 3, kFile}}, {{kSound, 1, kFile}}},
       true},
      {"a later frame keeps it when the row is unassigned",
       {{}, {{kSound, 1, kFile}}},
       0,
       {{}, {{kSound, 1, kFile}}},
       false},
      {"an animation without frames has nothing to assign to", {}, (1 << 16) + 1, {}, false},
  };
  for (const Case& c : cases) {
    TTuvoEventList list;
    list.push_back(Animation(c.frames));
    // The result counts the animations that changed, which with one animation in the list is 1 or
    // 0.
    EXPECT_EQ(ApplySoundAssignStates(AnimationRefs(list), {c.state}, kSound, kFile), c.changed ? 1 : 0) << c.what;
    // A wrong frame count has to end the test here, because the loop below indexes Frames up to
    // the expected size.
    ASSERT_EQ(list[0]->Frames.size(), c.after.size()) << c.what;
    for (size_t i = 0; i < c.after.size(); ++i) EXPECT_EQ(RefsOf(*list[0]->Frames[i]), c.after[i]) << c.what;
    EXPECT_EQ(list[0]->Cache.Size(), c.changed ? 0 : 1) << c.what << ": the cache is emptied only on a change";
  }
}

TEST(SoundAssignStates, ReadThenApplyIsNoChangeAndStatesFollowTheAnimations) {
  TTuvoEventList list;
  list.push_back(Animation({{{kOther, 1, "a"}, {kSound, 3, kFile}}}));
  list.push_back(Animation({}));
  list.push_back(Animation({{}}));
  // Gives one state per animation: (3 << 16) + 1 for the first, 0 for the one without frames and 0
  // for the one whose frame has no sounds.
  const TSoundAssignStates states = ReadSoundAssignStates(AnimationRefs(list), kSound);
  ASSERT_EQ(states.size(), 3u);
  EXPECT_EQ(ApplySoundAssignStates(AnimationRefs(list), states, kSound, kFile), 0);
  // Fewer states than animations leave the rest alone; more are ignored.
  EXPECT_EQ(ApplySoundAssignStates(AnimationRefs(list), {0}, kSound, kFile), 1);
  // The extra parentheses keep the commas inside the braces from being taken as separators of
  // macro arguments.
  EXPECT_EQ(RefsOf(*list[0]->Frames[0]), (Refs{{kOther, 1, "a"}}));
  // The first animation has already lost the sound, the second has no frame to hold it, the third
  // gains it with mode 1, and the fourth state has no animation. That leaves a count of 1.
  EXPECT_EQ(ApplySoundAssignStates(AnimationRefs(list), {0, 1, (1 << 16) + 1, (1 << 16) + 1}, kSound, kFile), 1);
  EXPECT_EQ(RefsOf(*list[2]->Frames[0]), (Refs{{kSound, 1, kFile}}));
}

}  // namespace
}  // namespace tuvo
