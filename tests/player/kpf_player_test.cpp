#include "player/kpf_player.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "player/command_line.h"
#include "player_test_support.h"

namespace tuvo {
namespace {

using testing::AllOptionsOff;
using testing::RecordingPlayer;
using testing::SetOption;

struct Posted {
  std::string title;
  int32_t w, l;
};

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ResetPlayerProcess();
    auto& hooks = player::Hooks();
    hooks.PostToApplication = [this](const std::string& title, int32_t w, int32_t l) {
      posted.push_back({title, w, l});
      return true;
    };
    hooks.PostToSelf = [this](int32_t w, int32_t l) { selfPosted.push_back(w); };
  }
  void TearDown() override {
    player::Hooks() = player::ApplicationHooks{};
    SetScreenSaverMode(TScreenSaverMode::ssmRun);
    player::ResetApplicationTerminated();
  }

  std::unique_ptr<RecordingPlayer> Make() {
    auto e = std::make_unique<RecordingPlayer>();
    e->log = &log;
    e->AfterConstruction();
    e->OnCloseHost = [this](TCustomKPFPlayer*) { log.push_back("OnCloseHost"); };
    e->OnRemovePlayer = [this](TCustomKPFPlayer*) { log.push_back("OnRemovePlayer"); };
    return e;
  }

  bool Logged(const std::string& what) const { return std::find(log.begin(), log.end(), what) != log.end(); }
  int Count(const std::string& what) const { return static_cast<int>(std::count(log.begin(), log.end(), what)); }

  std::vector<std::string> log;
  std::vector<Posted> posted;
  std::vector<int32_t> selfPosted;
};

TEST_F(EngineTest, ConstructionTakesProgramFolderAndInitializes) {
  auto e = Make();
  EXPECT_EQ(e->ProjectFolder, "/opt/chars/");
  EXPECT_FALSE(e->ScreenSaverRun);
  EXPECT_EQ(e->BalloonTicks, -1);
  EXPECT_EQ(log, std::vector<std::string>{"Initialize"});
  EXPECT_EQ(e->StateFlags, 0u);
}

TEST_F(EngineTest, ScreenSaverFlagsFromExtensionSwitchAndMode) {
  player::SetProgramPath("/opt/chars/pal.SCR");
  EXPECT_TRUE(Make()->ScreenSaverRun);
  player::SetProgramPath("/opt/chars/tuvo");
  player::SetCommandLineParameters({"a.kpf", "-SCRPREVIEW"});
  EXPECT_TRUE(Make()->ScreenSaverRun);
  // The configuration dialog must not close on a mouse move.
  player::SetProgramPath("/opt/chars/pal.scr");
  SetScreenSaverMode(TScreenSaverMode::ssmConfigure);
  auto configure = Make();
  EXPECT_TRUE(configure->ScreenSaverConfigure);
  EXPECT_FALSE(configure->ScreenSaverRun);
}

TEST_F(EngineTest, EmptyProjectWithoutTrayOrScriptsShutsDownAtOnce) {
  auto e = Make();
  AllOptionsOff(*e);
  e->Title = "Pal";
  e->Start();
  EXPECT_TRUE(Logged("CreateRunTimeObjects"));
  EXPECT_TRUE(Logged("OnCloseHost"));
  EXPECT_FALSE(Logged("Show"));
  EXPECT_EQ(e->StateFlags, 0u);
  EXPECT_EQ(e->Title, "Screen Tuvo Viewer");  // the project is cleared
  // The run-time objects go before the host is told, the host before the project is cleared.
  const auto freed = std::find(log.begin(), log.end(), "FreeRunTimeObjects");
  const auto host = std::find(log.begin(), log.end(), "OnCloseHost");
  EXPECT_LT(freed, host);
}

TEST_F(EngineTest, EmptyProjectWithTrayOptionKeepsRunning) {
  auto e = Make();  // no stored option bytes: the tray option counts as on
  e->Start();
  EXPECT_FALSE(Logged("OnCloseHost"));
  EXPECT_EQ(e->StateFlags & 7u, 7u);
  EXPECT_TRUE(Logged("SetPopupMenu"));
  ASSERT_NE(e->HideItem, nullptr);
  EXPECT_FALSE(e->HideItem->Visible);  // nothing plays, so nothing to hide
}

TEST_F(EngineTest, ShutdownTellsNumberedPlayersToQuit) {
  auto e = Make();
  e->Start();
  e->Shutdown();
  ASSERT_EQ(posted.size(), 9u);
  for (int d = 0; d < 9; ++d) {
    EXPECT_EQ(posted[d].title, "ZEMI_GAGAH" + std::to_string(d));
    EXPECT_EQ(posted[d].w, 130);
    EXPECT_EQ(posted[d].l, 130);
  }
}

TEST_F(EngineTest, StartedProcessTellsOnlyItsParent) {
  player::SetApplicationTitle("ZEMI_GAGAH4");
  auto e = Make();
  e->ParentTitle = "Screen Tuvo Viewer";
  e->Start();
  e->Shutdown();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].title, "Screen Tuvo Viewer");
}

TEST_F(EngineTest, EngineWithParentLeavesInsteadOfEndingTheProcess) {
  auto e = Make();
  e->ParentHandle = 1;
  e->Start();
  e->Shutdown();
  EXPECT_TRUE(Logged("OnRemovePlayer"));
  EXPECT_FALSE(Logged("OnCloseHost"));
  EXPECT_TRUE(posted.empty());  // only the command-line engine tells other processes
}

TEST_F(EngineTest, FailingStepDoesNotKeepTheHostFromClosing) {
  auto e = Make();
  e->Start();
  e->onFreeRunTimeObjects = [] { throw std::runtime_error("broken"); };
  e->Shutdown();
  EXPECT_TRUE(Logged("OnCloseHost"));
  EXPECT_EQ(e->StateFlags, 0u);
}

TEST_F(EngineTest, CloseFromTheHostCallbackDoesNotReenterShutdown) {
  auto e = Make();
  e->Start();
  RecordingPlayer* raw = e.get();
  e->OnCloseHost = [this, raw](TCustomKPFPlayer*) {
    log.push_back("OnCloseHost");
    raw->CloseClick(TCloseSender::MenuItem);
    raw->Shutdown();
  };
  e->Shutdown();
  EXPECT_EQ(Count("OnCloseHost"), 1);
  EXPECT_EQ(Count("FreeRunTimeObjects"), 1);
}

TEST_F(EngineTest, CloseFromMenuWithoutClosingAnimationShutsDown) {
  auto e = Make();
  e->ParentHandle = 2;
  e->Start();
  e->CloseClick(TCloseSender::MenuItem);
  // Closing a character from its own menu ends the process.
  EXPECT_EQ(e->ParentHandle, 0);
  EXPECT_TRUE(Logged("SetPopupMenu(nil)"));
  EXPECT_TRUE(Logged("OnCloseHost"));
  EXPECT_TRUE(e->Closing);
}

TEST_F(EngineTest, CloseFromParentKeepsParentHandle) {
  auto e = Make();
  e->ParentHandle = 2;
  e->Start();
  e->CloseClick(TCloseSender::Parent);
  EXPECT_EQ(e->ParentHandle, 2);
  EXPECT_TRUE(Logged("OnRemovePlayer"));
}

TEST_F(EngineTest, InstanceMessages) {
  auto e = Make();
  e->Start();
  e->ParentTitle = "Parent";
  // Out-of-range script and animation indexes do nothing.
  e->ApplicationMessage(player::WM_USER, player::imRunScript, 3);
  e->ApplicationMessage(player::WM_USER, player::imPlayAnimation, -1);
  e->ApplicationMessage(player::WM_USER + 1, player::imQuit, 130);  // not WM_USER
  EXPECT_FALSE(Logged("OnCloseHost"));
  e->ApplicationMessage(player::WM_USER, player::imQuit, 130);
  EXPECT_TRUE(e->ParentTitle.empty());
  EXPECT_TRUE(Logged("OnCloseHost"));
  EXPECT_FALSE(player::ApplicationTerminated());
  e->ApplicationMessage(player::WM_USER, player::imTerminate, 0);
  EXPECT_TRUE(player::ApplicationTerminated());
}

TEST_F(EngineTest, ConfigureModeShowsAboutAndEnds) {
  player::SetProgramPath("/opt/chars/pal.scr");
  SetScreenSaverMode(TScreenSaverMode::ssmConfigure);
  auto e = Make();
  e->Title = "Pal";
  bool aboutShown = false;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&aboutShown] {
    if (QWidget* box = QApplication::activeModalWidget()) {
      aboutShown = box->windowTitle() == "Pal";
      box->close();
    }
  });
  closer.start(1);
  e->Start();
  closer.stop();
  EXPECT_TRUE(aboutShown);
  EXPECT_TRUE(Logged("OnCloseHost"));
}

TEST_F(EngineTest, DestructionDeletesTheMediaFile) {
  const std::string file = (std::filesystem::temp_directory_path() / "engine_media_file.tuvo").string();
  { std::ofstream(file) << "media"; }
  auto e = Make();
  e->MediaFileName = file;
  e.reset();
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(EngineTest, IsURL) {
  EXPECT_TRUE(IsURL("http://x"));
  EXPECT_TRUE(IsURL("HTTP:"));
  EXPECT_TRUE(IsURL("mailto:a@b"));
  EXPECT_FALSE(IsURL("https://x"));  // the test is the plain "HTTP:" prefix
  EXPECT_FALSE(IsURL("ftp://x"));
  EXPECT_FALSE(IsURL(""));
}

}  // namespace
}  // namespace tuvo
