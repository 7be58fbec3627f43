/*
 * Runs the player engine through construction, start, close and shutdown with no real host behind
 * it. The fixture swaps the process-wide hooks for recorders, and the recording engine and its
 * callbacks write step names to one shared log that the tests search. Program path, application
 * title and screen saver mode belong to the process, so tests set them before making an engine,
 * while parent handle, title and options go on the engine before Start. Tests of timed behaviour
 * pump the Qt event loop themselves, since nothing else runs it.
 */
#include "player/kpf_player.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "player/character_window.h"
#include "player/command_line.h"
#include "util/rv_bitmap.h"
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
  // The hooks capture this fixture and outlive it, being process-wide, so TearDown has to replace
  // them before the fixture goes away.
  void SetUp() override {
    testing::ResetPlayerProcess();
    auto& hooks = player::Hooks();
    hooks.PostToApplication = [this](const std::string& title, int32_t w, int32_t l) {
      posted.push_back({title, w, l});
      return true;
    };
    hooks.PostToSelf = [this](int32_t w, int32_t l) { selfPosted.push_back(w); };
  }
  // Hooks, screen saver mode and the terminated flag would all carry over into the next test of
  // the process if they were not put back here.
  void TearDown() override {
    player::Hooks() = player::ApplicationHooks{};
    SetScreenSaverMode(TScreenSaverMode::ssmRun);
    player::ResetApplicationTerminated();
  }

  // The log is attached before AfterConstruction because that call already records "Initialize".
  // The host callbacks come after it and write to the same log, so steps of the engine and calls
  // to the host can be compared by position. The engine keeps a pointer to the fixture's log and
  // must not outlive the fixture.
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
  // The whole log is compared, so any further recorded step during construction fails the test,
  // not just a missing one.
  EXPECT_EQ(log, std::vector<std::string>{"Initialize"});
  EXPECT_EQ(e->StateFlags, 0u);
}

TEST_F(EngineTest, ScreenSaverFlagsFromExtensionSwitchAndMode) {
  // The upper-case extension shows that case does not matter. The next engine has a path without
  // the extension, so only the switch can turn its flag on.
  player::SetProgramPath("/opt/chars/pal.SCR");
  EXPECT_TRUE(Make()->ScreenSaverRun);
  player::SetProgramPath("/opt/chars/tuvo");
  player::SetCommandLineParameters({"a.kpf", "-SCRPREVIEW"});
  EXPECT_TRUE(Make()->ScreenSaverRun);
  // The configuration dialog must not close on a mouse move.
  player::SetProgramPath("/opt/chars/pal.scr");
  // The preview switch is not taken back by this test and the path ends in .scr again, so
  // configure mode has to win over both.
  SetScreenSaverMode(TScreenSaverMode::ssmConfigure);
  auto configure = Make();
  EXPECT_TRUE(configure->ScreenSaverConfigure);
  EXPECT_FALSE(configure->ScreenSaverRun);
}

TEST_F(EngineTest, EmptyProjectWithoutTrayOrScriptsShutsDownAtOnce) {
  auto e = Make();
  // Without this the tray option would count as on and keep the empty project running.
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
  // A missing "FreeRunTimeObjects" would make freed the end of the log, which is never before
  // host, so this line also proves that the step was recorded.
  EXPECT_LT(freed, host);
}

TEST_F(EngineTest, EmptyProjectWithTrayOptionKeepsRunning) {
  auto e = Make();  // no stored option bytes: the tray option counts as on
  e->Start();
  EXPECT_FALSE(Logged("OnCloseHost"));
  // The mask looks at the three low flags alone and requires all of them; higher flags may have
  // any value.
  EXPECT_EQ(e->StateFlags & 7u, 7u);
  EXPECT_TRUE(Logged("SetPopupMenu"));
  ASSERT_NE(e->HideItem, nullptr);
  EXPECT_FALSE(e->HideItem->Visible);  // nothing plays, so nothing to hide
}

TEST_F(EngineTest, ShutdownTellsNumberedPlayersToQuit) {
  auto e = Make();
  e->Start();
  e->Shutdown();
  // The loop below indexes posted, so a wrong count must stop the test here. The titles run in
  // order from ZEMI_GAGAH0 to ZEMI_GAGAH9.
  ASSERT_EQ(posted.size(), 10u);
  for (int d = 0; d < 10; ++d) {
    EXPECT_EQ(posted[d].title, "ZEMI_GAGAH" + std::to_string(d));
    EXPECT_EQ(posted[d].w, 130);
    EXPECT_EQ(posted[d].l, 130);
  }
}

TEST_F(EngineTest, StartedProcessTellsOnlyItsParent) {
  // With a numbered title of its own and a parent title, shutdown sends one message to the parent
  // in place of the ten to the numbered players.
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
  // A parent handle other than zero sends shutdown to OnRemovePlayer and not to OnCloseHost.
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
  // The exception is thrown in the middle of shutdown and must not leave it: the later steps still
  // run and the flags still end at zero.
  e->onFreeRunTimeObjects = [] { throw std::runtime_error("broken"); };
  e->Shutdown();
  EXPECT_TRUE(Logged("OnCloseHost"));
  EXPECT_EQ(e->StateFlags, 0u);
}

TEST_F(EngineTest, CloseFromTheHostCallbackDoesNotReenterShutdown) {
  auto e = Make();
  e->Start();
  // The callback is stored inside the engine that e owns, so it takes a plain pointer. That stays
  // valid because e lives until the test ends, after both nested calls have returned.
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
  // A close from the menu sets the parent handle from 2 to 0 before shutdown picks its callback,
  // which is why OnCloseHost is expected although the engine started with a parent.
  e->CloseClick(TCloseSender::MenuItem);
  // Closing a character from its own menu ends the process.
  EXPECT_EQ(e->ParentHandle, 0);
  EXPECT_TRUE(Logged("SetPopupMenu(nil)"));
  EXPECT_TRUE(Logged("OnCloseHost"));
  EXPECT_TRUE(e->Closing);
}

// Runs the event loop until done() holds or ms have passed.
bool WaitFor(const std::function<bool()>& done, int ms) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < ms) {
    // One round handles events for at most about 10 ms, then the short sleep keeps the wait from
    // using a whole processor.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(2);
  }
  // The condition is asked once more, so one that came true in the last round counts even when the
  // time has run out.
  return done();
}

// Ids count from 1: the first animation added to an empty project gets 1, the next 2. The returned
// reference is to the object behind the stored pointer, so it stays good when the list grows, as
// long as the project keeps the animation.
TTuvoEvent& AddAnimation(TKPF& project, const std::string& name, uint16_t group, int16_t loops) {
  auto a = NewTuvoEvent();
  a->Id = int32_t(project.Animations.size() + 1);
  a->Name = name;
  a->Group = group;
  a->LoopCount = loops;
  a->Width = a->Height = 4;
  auto frame = NewTuvoFrame();
  frame->Delay = 1;
  a->Frames.push_back(std::move(frame));
  project.Animations.push_back(std::move(a));
  return *project.Animations.back();
}

// A closing animation that never ends by itself (it loops for ever) is cut short: a
// close takes at most the closing limit.
TEST_F(EngineTest, ClosingAnimationThatNeverEndsIsCutShort) {
  auto e = Make();
  e->Start();
  AddAnimation(*e, "Bye", agClosing, 0);
  // The limit is static and shared by all players, so it is saved here and put back after the
  // wait.
  const int saved = TCustomKPFPlayer::ClosingLimitMs;
  TCustomKPFPlayer::ClosingLimitMs = 50;
  e->CloseClick(TCloseSender::MenuItem);
  EXPECT_TRUE(e->IsAnimating());
  EXPECT_FALSE(Logged("OnCloseHost"));
  EXPECT_TRUE(WaitFor([&] { return Logged("OnCloseHost"); }, 5000));
  TCustomKPFPlayer::ClosingLimitMs = saved;
  EXPECT_EQ(Count("OnCloseHost"), 1);
  EXPECT_EQ(e->StateFlags, 0u);
  // Nothing of the cut close is left to fire later.
  WaitFor([] { return false; }, 100);
  EXPECT_EQ(Count("OnCloseHost"), 1);
}

// A closing animation whose second picture cannot be unpacked stops there; that stop
// ends the close as the animation's end would.
TEST_F(EngineTest, ClosingAnimationWithADamagedPictureEndsTheClose) {
  TRVBitmap good;
  good.Width = 8;
  good.Height = 8;
  good.SetPixels(std::vector<uint32_t>(64, 0xFF204060u));
  good.Pack();
  TMemoryStream record;
  good.SaveToStream(record);
  std::vector<uint8_t> bytes(static_cast<const uint8_t*>(record.Memory()),
                             static_cast<const uint8_t*>(record.Memory()) + record.Size());
  // More than 20 bytes means that at least the six at positions 15 to 20 get damaged below. XOR
  // with a value other than zero changes each of them.
  ASSERT_GT(bytes.size(), 20u);
  for (size_t i = 15; i < bytes.size(); ++i) bytes[i] ^= 0x5A;  // the packed pixels, past the zlib header
  auto picture = std::make_shared<TRVBitmap>();
  picture->LoadFromMemory(bytes.data(), bytes.size(), false);
  // Loading accepted the damaged bytes; the error comes only when the picture is used. That is
  // what lets the close start normally and fail at the second frame.
  ASSERT_THROW(TRVBitmap().Assign(*picture), std::exception) << "the picture is damaged";

  TFormKPFPlayer::ForceComposited = 0;
  {
    // The inner block destroys the player before the static setting is put back, so the player
    // sees one value for its whole life.
    TFormKPFPlayer e;
    e.AfterConstruction();
    e.OnCloseHost = [this](TCustomKPFPlayer*) { log.push_back("OnCloseHost"); };
    e.Start();
    // One loop of two frames: the helper's frame without a picture shows first, then the damaged
    // one is due after its delay.
    TTuvoEvent& bye = AddAnimation(e, "Bye", agClosing, 1);
    auto damaged = NewTuvoFrame();
    damaged->Delay = 1;
    damaged->Picture = picture;
    damaged->Slots[0].Picture = picture;
    bye.Frames.push_back(std::move(damaged));
    e.CloseClick(TCloseSender::MenuItem);
    EXPECT_FALSE(Logged("OnCloseHost")) << "the first frame shows";
    EXPECT_TRUE(WaitFor([&] { return Logged("OnCloseHost"); }, 5000));
    EXPECT_EQ(Count("OnCloseHost"), 1);
    EXPECT_EQ(e.StateFlags, 0u);
    WaitFor([] { return false; }, 50);
    EXPECT_EQ(Count("OnCloseHost"), 1);
  }
  TFormKPFPlayer::ForceComposited = -1;
}

TEST_F(EngineTest, CloseFromParentKeepsParentHandle) {
  auto e = Make();
  e->ParentHandle = 2;
  e->Start();
  // The same start as a close from the menu, but this sender leaves the handle at 2, so shutdown
  // takes the OnRemovePlayer way.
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
  // The quit message shuts the engine down but leaves the process flag alone; only the terminate
  // message below sets it.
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
  // Start does not return while the modal box is open, so the box has to be closed from inside its
  // own event loop. The timer repeats because the first ticks may come before the box exists.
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
  // The stream above was closed at the end of its block, so the file is complete before the player
  // takes over its name and deletes it on destruction.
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
