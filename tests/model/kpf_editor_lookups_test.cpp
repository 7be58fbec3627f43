/*
 * Checks how the editor object finds scripts and animations, creates and sorts animations,
 * searches scripts for an action and reloads its target settings. Small helpers build records that
 * are moved into the editor's vectors, and lookups hand back raw pointers or indexes into those.
 * New animations draw their id from NextAnimationId and their name from the event list in Plugins,
 * and are then sorted into place, so an index is good only until the next change of order.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>

#include "model/byte_builder.h"
#include "model/kpf_editor.h"
#include "model/target_settings.h"

namespace tuvo {
namespace {

using test::Bytes;

std::unique_ptr<TTuvoScript> Script(int32_t id, const std::string& name) {
  auto s = std::make_unique<TTuvoScript>();
  s->Id = id;
  s->Name = name;
  return s;
}

std::unique_ptr<TKPFExeAction> Line(int32_t actionId, std::vector<uint8_t> params = {}) {
  auto l = NewExeAction();
  l->ActionId = actionId;
  l->Params = std::move(params);
  return l;
}

TEST(EditorLookups, LastMatchAndNegativeIds) {
  TKPFEditor p;
  // Ids 4 at places 0 and 2 are duplicates on purpose: the editor's lookups answer with the last
  // one, place 2. Names are compared without case, so "WALK" fits both "Walk" and "walk" and again
  // the last wins. Seen as a TKPF, the same object answers with place 0, so the result depends on
  // the type it is called through.
  p.Scripts.push_back(Script(4, "Walk"));
  p.Scripts.push_back(Script(-1, "unsaved"));
  p.Scripts.push_back(Script(4, "walk"));
  EXPECT_EQ(p.ScriptById(4), p.Scripts[2].get());
  EXPECT_EQ(p.ScriptIndexById(4), 2);
  EXPECT_EQ(p.ScriptIndexById(-1), -1);  // at once, even with a record of that id
  EXPECT_EQ(p.ScriptById(-1), p.Scripts[1].get());
  EXPECT_EQ(p.ScriptById(9), nullptr);
  EXPECT_EQ(p.ScriptIndexById(9), -1);
  EXPECT_EQ(p.ScriptByName("WALK"), p.Scripts[2].get());
  EXPECT_EQ(p.ScriptByName("none"), nullptr);
  // The base object's lookup keeps its first match.
  EXPECT_EQ(static_cast<const TKPF&>(p).ScriptById(4), p.Scripts[0].get());

  auto a = NewTuvoEvent();
  a->Id = 3;
  auto b = NewTuvoEvent();
  b->Id = 3;
  p.Animations.push_back(std::move(a));
  p.Animations.push_back(std::move(b));
  EXPECT_EQ(p.AnimationIndexById(3), 1);
  EXPECT_EQ(p.AnimationIndexById(5), -1);
}

TEST(EditorLookups, ScriptListStartsWithAnEmptyEntry) {
  TKPFEditor p;
  p.Scripts.push_back(Script(1, "A"));
  p.Scripts.push_back(Script(2, "B"));
  // The old entry proves that the list is emptied before it is filled.
  std::vector<std::pair<std::string, TTuvoScript*>> list = {{"old", nullptr}};
  p.GetScriptList(list);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0], (std::pair<std::string, TTuvoScript*>{"", nullptr}));
  EXPECT_EQ(list[1], (std::pair<std::string, TTuvoScript*>{"A", p.Scripts[0].get()}));
  EXPECT_EQ(list[2], (std::pair<std::string, TTuvoScript*>{"B", p.Scripts[1].get()}));
}

TEST(EditorLookups, NewAnimationTakesTheNextFreeIdAndTheEventCaption) {
  TKPFEditor p;
  p.Plugins = std::make_shared<TKPFPlugins>();
  p.Plugins->EventList = {{0, "Normal", ""}, {1, "Startup", ""}};
  // Id 7 is occupied while the counter starts at 6. The first new animation takes 6, the second
  // skips 7 and takes 8, and the next two take 9 and 10.
  auto taken = NewTuvoEvent();
  taken->Id = 7;
  taken->Name = "zz";
  p.Animations.push_back(std::move(taken));
  p.NextAnimationId = 6;
  int added = 0;
  // Counts one call for each NewAnimation, four in all; the record pushed straight into the vector
  // does not raise it.
  p.OnAnimationAdded = [&](TTuvoEvent*) { ++added; };

  // The index is used at once, because the next NewAnimation may move this record when it sorts.
  int32_t first = p.NewAnimation(0, "");
  EXPECT_EQ(p.Animation(first)->Name, "Normal_6");
  EXPECT_EQ(p.Animation(first)->Id, 6);
  EXPECT_EQ(p.NextAnimationId, 7);
  // 7 is taken: the next one is 8.
  int32_t second = p.NewAnimation(1, "");
  EXPECT_EQ(p.Animation(second)->Name, "Startup_8");
  EXPECT_EQ(p.Animation(second)->Group, 1);
  EXPECT_EQ(p.NextAnimationId, 9);
  // A given name is used unchanged, without the id that is appended to an event caption.
  int32_t named = p.NewAnimation(5, "Jump");
  EXPECT_EQ(p.Animation(named)->Name, "Jump");
  EXPECT_EQ(p.Animation(named)->Id, 9);
  EXPECT_EQ(p.Animation(named)->LoopCount, 2);  // the record's defaults
  // An event kind the settings do not list names the animation by its id alone.
  int32_t unlisted = p.NewAnimation(5, "");
  EXPECT_EQ(p.Animation(unlisted)->Name, "_10");
  EXPECT_EQ(added, 4);
  // Kept sorted by name; the returned index is the record's place after the sort.
  for (size_t i = 1; i < p.Animations.size(); ++i)
    EXPECT_LE(p.Animations[i - 1]->Name, p.Animations[i]->Name);
}

TEST(EditorLookups, ScriptsUseActionFollowsCalls) {
  TKPFEditor p;
  auto a = Script(1, "A");
  // The second value, 2, is the id of script B, the only one that holds action 55. The search
  // covers both scripts and also finds the calling action itself.
  a->Lines.push_back(Line(scRunScript, Bytes().I32(12).I32(2)));
  auto b = Script(2, "B");
  b->Lines.push_back(Line(55));
  p.Scripts.push_back(std::move(a));
  p.Scripts.push_back(std::move(b));
  EXPECT_TRUE(p.ScriptsUseAction(55));
  EXPECT_TRUE(p.ScriptsUseAction(scRunScript));
  EXPECT_FALSE(p.ScriptsUseAction(56));
  EXPECT_FALSE(TKPFEditor().ScriptsUseAction(55));
}

TEST(EditorLookups, LoadPluginSettingsReplacesTheTargetSettings) {
  QTemporaryDir dir;
  const std::string file = dir.path().toStdString() + "/tuvos.xml";
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before it is loaded.
  std::ofstream(file) << "<?xml version=\"1.0\"?><data PropFormat=\"node\"><TKPFPlugins>"
                         "<EventList><o><ID>3</ID><Caption>Walk</Caption></o></EventList>"
                         "</TKPFPlugins></data>";
  TKPFEditor p;
  // Keeping this pointer holds the old settings alive, so the new ones cannot land at the same
  // address and the comparison below is meaningful.
  auto old = std::make_shared<TKPFPlugins>();
  p.Plugins = old;
  int loaded = 0;
  p.OnPluginsLoaded = [&](TKPFEditor* sender) {
    EXPECT_EQ(sender, &p);
    ++loaded;
  };
  p.LoadPluginSettings(file);
  EXPECT_EQ(loaded, 1);
  ASSERT_TRUE(p.Plugins);
  EXPECT_NE(p.Plugins, old);
  ASSERT_EQ(p.Plugins->EventList.size(), 1u);
  EXPECT_EQ(p.Plugins->EventList[0].Caption, "Walk");
}

// The order of equal names after a sort is the exchange sort's: every order of appends
// and every starting order gives exactly the permutation the plain exchange sort gives.
TEST(EditorLookups, SortingByNameKeepsTheExchangeSortsOrderOfEqualNames) {
  // This sort is not stable, which is why ties need checking: from b0, b1, a2 the first pass swaps
  // b0 with a2 and leaves a2, b1, b0, with the two equal names reversed.
  auto reference = [](std::vector<std::pair<std::string, int32_t>> v) {
    for (size_t i = 0; i + 1 < v.size(); ++i)
      for (size_t j = i + 1; j < v.size(); ++j)
        if (v[i].first.compare(v[j].first) > 0) std::swap(v[i], v[j]);
    return v;
  };
  auto ids = [](const TKPFEditor& p) {
    std::vector<std::pair<std::string, int32_t>> v;
    for (const auto& a : p.Animations) v.emplace_back(a->Name, a->Id);
    return v;
  };
  // The fixed seed makes every run use the same names, so a failure can be repeated. Unsigned
  // overflow wraps by definition, and the shift drops the low bits, which vary least in such a
  // generator.
  uint32_t seed = 12345;
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  for (int round = 0; round < 200; ++round) {
    TKPFEditor p;
    p.BeginUpdate();
    std::vector<std::pair<std::string, int32_t>> expected;
    const int n = 1 + int(next() % 12);
    for (int i = 0; i < n; ++i) {
      auto a = NewTuvoEvent();
      a->Id = i;
      // Only three names for up to twelve records, so that ties are frequent.
      a->Name = std::string(1, char('a' + next() % 3));
      expected.emplace_back(a->Name, i);
      // Sorted again after each append, starting from the previous result, because the order of
      // ties depends on the order before the sort. One sort at the end could give a different
      // permutation.
      expected = reference(expected);
      p.AddAnimation(std::move(a));
      ASSERT_EQ(ids(p), expected) << round << " after " << i;
    }
    // A rename leaves a head out of order: the whole sort runs.
    p.Animations[0]->Name = "z";
    // Taken after the rename and before the sort, so that both sorts start from the same order.
    expected = ids(p);
    p.SortAnimations();
    EXPECT_EQ(ids(p), reference(expected)) << round;
    p.EndUpdate();
  }
}

}  // namespace
}  // namespace tuvo
