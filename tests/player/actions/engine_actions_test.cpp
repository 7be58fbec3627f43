// The action families as the character engine installs them: its run-on-startup
// entry and menu mark, its preview, its arrays.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "action_test_support.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "player/actions/variable_actions.h"
#include "player/player_test_support.h"
#include "player/run_on_startup.h"

namespace tuvo {
namespace {

using testing::S;

// Builds a player with its run-time objects while the registry and configuration folders point
// into a temporary folder, so the user's real startup entries are never touched.
class EngineActions : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ResetPlayerProcess();
    ASSERT_TRUE(dir.isValid());
    Save("TUVO_REGISTRY_DIR", dir.path().toStdString() + "/registry");
    Save("XDG_CONFIG_HOME", dir.path().toStdString() + "/config");
    e = std::make_unique<testing::RecordingPlayer>();
    e->AfterConstruction();
    testing::AllOptionsOff(*e);
    testing::SetOption(*e, poRunOnStartupItem, true);
    e->Title = "Pal";
    // The options and the title are set before this call, because the run-time objects, the
    // startup menu item among them, are made from them.
    e->CreateRunTimeObjects();
    make = std::make_unique<testing::ScriptMaker>(*e, e->Runner());
  }
  void TearDown() override {
    make.reset();
    e.reset();
    for (auto& [name, value] : saved) {
      // A variable that was unset or empty before the test ends up unset.
      if (value.empty())
        unsetenv(name.c_str());
      else
        setenv(name.c_str(), value.c_str(), 1);
    }
  }
  // Copies the old value before setenv can invalidate it. Use it once per name: TearDown restores
  // from front to back, so a second entry would put the test's own value back last.
  void Save(const std::string& name, const std::string& value) {
    const char* old = std::getenv(name.c_str());
    saved.emplace_back(name, old ? old : "");
    setenv(name.c_str(), value.c_str(), 1);
  }
  // Declared first and therefore destroyed last, after the player that uses the folder.
  QTemporaryDir dir;
  std::vector<std::pair<std::string, std::string>> saved;
  std::unique_ptr<testing::RecordingPlayer> e;
  std::unique_ptr<testing::ScriptMaker> make;
};

TEST_F(EngineActions, RunOnStartupWritesTheEntryAndMarksTheMenuItem) {
  ASSERT_NE(e->RunOnStartupItem, nullptr);
  make->Run(scRunOnStartupOn);
  EXPECT_TRUE(IsRunOnStartup(player::ProgramPath(), "Pal"));
  EXPECT_TRUE(e->RunOnStartupItem->Checked);
  make->Run(scRunOnStartupOff);
  EXPECT_FALSE(IsRunOnStartup(player::ProgramPath(), "Pal"));
  // Switching off must remove the autostart file as well, not just the registry entry's answer.
  EXPECT_FALSE(std::filesystem::exists(platform::AutostartFileName("Pal")));
  EXPECT_FALSE(e->RunOnStartupItem->Checked);
}

TEST_F(EngineActions, APreviewLeavesTheUsersStartupAlone) {
  e->IsPreview = true;
  // The script maker calls the runner directly and bypasses the engine, so the flag would not
  // reach the runner otherwise. Id -1 names no script, so nothing else runs.
  e->RunScriptById(-1, nullptr);  // every run the engine starts hands its runner the flag
  make->Run(scRunOnStartupOn);
  EXPECT_FALSE(IsRunOnStartup(player::ProgramPath(), "Pal"));
  EXPECT_FALSE(std::filesystem::exists(platform::AutostartFileName("Pal")));
  EXPECT_FALSE(e->RunOnStartupItem->Checked);
}

TEST_F(EngineActions, AFailedWriteShowsNoMark) {
  std::filesystem::create_directories(dir.path().toStdString() + "/config");
  // A plain file takes the name of the folder the entry belongs in, so writing the entry fails.
  // The temporary stream closes at the end of this statement, before the script runs.
  std::ofstream(dir.path().toStdString() + "/config/autostart") << "in the way";
  make->Run(scRunOnStartupOn);
  // The mark follows the outcome of the write, not the request.
  EXPECT_FALSE(e->RunOnStartupItem->Checked);
}

TEST_F(EngineActions, ArraysGoWithTheRunTimeObjects) {
  make->Run(scNewTextArray, {S("\"list\""), testing::E("3")});
  make->Run(scGetArraySize, {make->V("n"), S("\"list\"")});
  EXPECT_EQ(make->Value("n"), 3);
  ASSERT_EQ(e->Arrays.size(), 1u);
  // Names are stored in upper case, which is why the lower-case name in the scripts still finds
  // the array.
  EXPECT_EQ(e->Arrays[0]->Name, "LIST");
  e->FreeRunTimeObjects();
  EXPECT_TRUE(e->Arrays.empty());
  // Looking up a missing array leaves the variable alone, so -1 surviving shows that the array is
  // gone; an array with no entries would have given 0.
  make->Variable("n").SetValue(TVariant(int32_t{-1}));
  make->Run(scGetArraySize, {make->V("n"), S("\"list\"")});
  EXPECT_EQ(make->Value("n"), -1);
}

}  // namespace
}  // namespace tuvo
