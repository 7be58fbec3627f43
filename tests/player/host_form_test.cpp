/*
 * Runs a TfmPlayer host from start to end inside the test process, with a recording engine and a
 * tray icon that just notes what it is told. The fixture installs the engine and tray factories
 * before it makes the host; a test then sets the command line, calls FormCreate to get the first
 * engine and, where it matters, FormActivate. LivePlayers() lists the characters still running,
 * while Engines() also keeps those shut down, so their state can be read afterwards. Hooks,
 * command line and factories belong to the whole process, so each test has to hand them back.
 */
#include "player/host_form.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <filesystem>
#include <fstream>

#include <QTemporaryDir>

#include "model/script_tokens.h"
#include "player/action_table.h"
#include "player/command_line.h"
#include "player/script_runner.h"
#include "player/tray_icon.h"
#include "player_test_support.h"
#include "project_fixtures.h"

namespace tuvo {
namespace {

using testing::RecordingPlayer;

// What the host told its tray icon. It lives in the fixture and not in the icon, so a test can
// read it whether or not the host still holds the icon.
struct TrayState {
  bool made = false;
  bool visible = false;
  std::string hint;
  // Kept as a callback and called anew by the tests, because its answer changes: the engine's
  // popup while a character runs, null once that engine has shut down.
  std::function<TPlayerPopupMenu*()> menu;
};

// Copies what the host sets into the shared TrayState. Icon and balloon calls are dropped, as no
// test here looks at them.
class FakeTray : public ITrayIcon {
 public:
  // Noting the construction itself lets a test tell an icon that was made but stays hidden from
  // one that was never made.
  explicit FakeTray(TrayState& s) : s_(s) { s_.made = true; }
  void SetVisible(bool v) override { s_.visible = v; }
  bool Visible() const override { return s_.visible; }
  void SetHint(const std::string& h) override { s_.hint = h; }
  void SetMenu(std::function<TPlayerPopupMenu*()> m) override { s_.menu = std::move(m); }
  void SetIcon(const QIcon&) override {}
  void ShowBalloon(const std::string&, const std::string&, int, int) override {}
  void HideBalloon() override {}

 private:
  TrayState& s_;
};

// Appends a string variable whose Id is its position counted from 1: the first in an empty project
// gets 1, the fourth gets 4. A caller that needs another type changes ValueType afterwards.
void AddVariable(TKPF& project, const std::string& name, uint8_t kind) {
  auto v = std::make_unique<TTuvoVariable>();
  v->Name = name;
  v->Kind = kind;
  v->ValueType = vtString;
  v->Id = static_cast<int32_t>(project.Variables.size()) + 1;
  project.Variables.push_back(std::move(v));
}

// Sets up a host that has not started yet. The flags below take effect when an engine is
// constructed, so a test sets them before FormCreate or AddPlayer.
class HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ResetPlayerProcess();
    savedFactory = TfmPlayer::EngineFactory();
    // The lambda reads the flags on each call, not when it is installed, which is why a test body
    // can still change them after SetUp has run. It holds this, so it must not outlive the
    // fixture.
    TfmPlayer::EngineFactory() = [this] {
      auto e = std::make_unique<RecordingPlayer>();
      e->log = &log;
      e->afterConstruction = [this](RecordingPlayer& p) {
        if (withVariables) {
          AddVariable(p, "A", vkUser);
          // Placed between A and B on purpose: the user variables then count A = 0, B = 1, C = 2,
          // although C is at position 3 of the whole list.
          AddVariable(p, "CURRENT_FOLDER", vkSystem);
          AddVariable(p, "B", vkUser);
          AddVariable(p, "C", vkUser);
        }
        if (withSystemVariables) p.AddSystemVariables();
        if (noTray) testing::AllOptionsOff(p);
      };
      return std::unique_ptr<TCustomKPFPlayer>(std::move(e));
    };
    savedTray = TrayIconFactory();
    TrayIconFactory() = [this] { return std::make_unique<FakeTray>(tray); };
    host = std::make_unique<TfmPlayer>();
    host->OnHostClosed = [this] { hostClosed = true; };
  }
  void TearDown() override {
    // The host goes first, while the tray record and the log its engines point to still exist. The
    // factories hold this and the hooks may hold a test's locals, so both are replaced before the
    // next test.
    host.reset();
    TfmPlayer::EngineFactory() = savedFactory;
    TrayIconFactory() = savedTray;
    player::Hooks() = player::ApplicationHooks{};
    player::SetCommandLineParameters({});
  }

  std::vector<std::string> log;
  bool withVariables = false;
  bool withSystemVariables = false;
  // Switches all options of the project off, the tray option among them.
  bool noTray = false;
  bool hostClosed = false;
  TrayState tray;
  std::unique_ptr<TfmPlayer> host;
  std::function<std::unique_ptr<TCustomKPFPlayer>()> savedFactory;
  std::function<std::unique_ptr<ITrayIcon>()> savedTray;
};

// Runs the event loop until done() holds or ms have passed.
bool WaitFor(const std::function<bool()>& done, int ms) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < ms) {
    // Handles events for at most 10 ms a pass; the short sleep after it keeps the wait from using
    // a whole processor core.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(2);
  }
  // Asked once more, so a condition that came true during the last pass counts even when the time
  // is up.
  return done();
}

// A close asked for while the box of a load error is open (the signal arrives inside
// the box's own event loop) is not lost: after OK the program ends.
TEST_F(HostTest, ACloseRequestWhileALoadErrorIsShownEndsTheProgram) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string file = dir.path().toStdString() + "/damaged.kpf";
  fixtures::Bytes content;
  content.z("KPF2");
  content.i16(653).i32(100).i8(1).i8(2);  // a section that runs past the end
  const auto packed = fixtures::FileOf(content.b);
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(packed.data()), std::streamsize(packed.size()));
  player::SetCommandLineParameters({file});
  std::vector<std::string> shown;
  // Called for both messages, so the close is asked for twice, each time before the report has
  // returned to the code that raised it.
  auto previous = SetReportHandler([&](ReportKind, const std::string& text) {
    shown.push_back(text);
    host->RequestClose();  // the user has not pressed OK yet
  });
  host->FormCreate();
  host->FormActivate();
  // The handler refers to locals of this test, so the previous one is put back before they go.
  SetReportHandler(previous);
  // The loader's message, then the host's: the program was started for this file.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_NE(shown[0].find("runs past the end"), std::string::npos) << shown[0];
  EXPECT_EQ(shown[1].rfind("Error loading application", 0), 0u) << shown[1];
  EXPECT_TRUE(player::ApplicationTerminated());
  // A program that ends because its project could not be loaded reports failure to whoever started
  // it.
  EXPECT_EQ(host->ExitCode(), 1);
}

// A close asked for from outside ends the program in a bounded time, also when the
// closing animation would play on for ever.
TEST_F(HostTest, ACloseRequestEndsTheProgramWhateverTheClosingAnimationDoes) {
  host->FormCreate();
  ASSERT_EQ(host->LivePlayers().size(), 1u);
  TCustomKPFPlayer* e = host->LivePlayers()[0];
  auto a = NewTuvoEvent();
  a->Id = 1;
  a->Name = "Bye";
  a->Group = agClosing;
  a->LoopCount = 0;  // for ever
  a->Frames.push_back(NewTuvoFrame());
  a->Frames[0]->Delay = 1;
  e->Animations.push_back(std::move(a));
  const int savedEngine = TCustomKPFPlayer::ClosingLimitMs;
  const int savedHost = TfmPlayer::CloseRequestLimitMs;
  // The engine's own limit is moved ten minutes away, so that only the host's limit of 50 ms can
  // end the program within the 5 seconds waited below.
  TCustomKPFPlayer::ClosingLimitMs = 600000;
  TfmPlayer::CloseRequestLimitMs = 50;
  host->RequestClose();
  EXPECT_TRUE(e->IsAnimating()) << "the closing animation plays";
  // The request must not end the program on the spot: the closing animation gets its time first.
  EXPECT_FALSE(player::ApplicationTerminated());
  EXPECT_TRUE(WaitFor([] { return player::ApplicationTerminated(); }, 5000));
  TCustomKPFPlayer::ClosingLimitMs = savedEngine;
  TfmPlayer::CloseRequestLimitMs = savedHost;
  e->StopPlayback();
}

// Without parameters the application title and the tray hint are the same text, and the tray menu
// is the popup owned by the engine, not a copy.
TEST_F(HostTest, CommandLineEngineGetsTagZeroTitleAndTray) {
  host->FormCreate();
  ASSERT_EQ(host->Engines().size(), 1u);
  TCustomKPFPlayer* e = host->Engines()[0].get();
  EXPECT_EQ(e->Tag, 0);
  EXPECT_EQ(host->windowTitle(), QString("$zemI_531204$"));
  EXPECT_EQ(player::ApplicationTitle(), "Screen Tuvo Viewer");
  EXPECT_EQ(host->LivePlayers(), std::vector<TCustomKPFPlayer*>{e});
  EXPECT_TRUE(tray.made);
  EXPECT_TRUE(tray.visible);
  EXPECT_EQ(tray.hint, "Screen Tuvo Viewer");
  ASSERT_TRUE(tray.menu);
  EXPECT_EQ(tray.menu(), e->Popup.get());
  EXPECT_FALSE(e->IsPreview);
  // Activation closes a host that has no live character; with one running it must leave the host
  // open.
  host->FormActivate();
  EXPECT_FALSE(hostClosed);  // a character runs
}

// The icon is made in any case and merely stays hidden. The engine shuts down within FormCreate,
// so the host is closed without waiting for FormActivate.
TEST_F(HostTest, WithoutTrayOptionNothingRunsAndTheHostCloses) {
  noTray = true;
  host->FormCreate();
  EXPECT_TRUE(tray.made);
  EXPECT_FALSE(tray.visible);
  EXPECT_TRUE(hostClosed);  // the engine's shutdown closed the host
  // The tray menu does not point at the freed menu.
  EXPECT_EQ(tray.menu(), nullptr);
}

TEST_F(HostTest, VariableTitleAndParentParameters) {
  withVariables = true;
  // The character after -VS is the index among the user variables and the rest is the value: 2
  // gives C "third". An x is no digit and counts as 0, so A gets "first"; 7 is past the last
  // variable and is ignored.
  player::SetCommandLineParameters({"-VS2third", "-VSxfirst", "-VS7nobody", "-ve12", "-vhScreen Tuvo Viewer"});
  host->FormCreate();
  TCustomKPFPlayer* e = host->Engines()[0].get();
  // System variables between user variables do not count.
  EXPECT_EQ(e->VariableByName("C")->AsText(), "third");
  EXPECT_EQ(e->VariableByName("A")->AsText(), "first");
  EXPECT_EQ(e->VariableByName("B")->AsText(), "");
  EXPECT_EQ(e->Title, "ZEMI_GAGAH1");
  EXPECT_EQ(player::ApplicationTitle(), "ZEMI_GAGAH1");
  EXPECT_EQ(e->ParentTitle, "Screen Tuvo Viewer");
  // Reads the stored value itself, not its text form; std::get throws if the variable holds
  // anything but a string.
  EXPECT_EQ(std::get<std::string>(e->VariableByName("CURRENT_FOLDER")->Value), "/opt/chars/");
}

TEST_F(HostTest, KpfPathAndModuleFolder) {
  // The sequence _$_ stands for a space, so /opt/Screen_$_Tuvo/ arrives as /opt/Screen Tuvo/.
  player::SetCommandLineParameters({"-DLL/opt/Screen_$_Tuvo/", "-KPFPATH/home/u/My_$_Pals/"});
  host->FormCreate();
  TCustomKPFPlayer* e = host->Engines()[0].get();
  EXPECT_EQ(e->ModuleFolder, "/opt/Screen Tuvo/");
  // Without a project file the program's own project is loaded, from the program's folder.
  EXPECT_EQ(e->ProjectFolder, "/opt/chars/");
}

TEST_F(HostTest, UnreadableProjectFileReportsBothErrorsAndEnds) {
  testing::ReportRecorder reports;
  player::SetCommandLineParameters({"/nonexistent/folder/pal.kpf"});
  host->FormCreate();
  ASSERT_EQ(reports.messages.size(), 2u);
  EXPECT_EQ(reports.messages[0], "Error decoding file");
  EXPECT_EQ(reports.messages[1].rfind("Error loading application\n", 0), 0u) << reports.messages[1];
  EXPECT_TRUE(host->LivePlayers().empty());
  // A failed load leaves no live character but does not close the host by itself; that waits for
  // FormActivate, which finds nothing running.
  EXPECT_FALSE(hostClosed);
  host->FormActivate();  // nothing runs: the program ends
  EXPECT_TRUE(hostClosed);
}

TEST_F(HostTest, ScriptLoadedCharacterLeavesTheLiveArrayOnly) {
  host->FormCreate();
  TCustomKPFPlayer* first = host->Engines()[0].get();
  TMemoryStream empty;
  TCustomKPFPlayer* child = nullptr;
  // A stream that is not a project gives an empty character, without a message.
  EXPECT_NO_THROW(child = host->AddPlayer(first->Handle, std::string(), &empty));
  ASSERT_NE(child, nullptr);
  EXPECT_TRUE(child->Animations.empty());
  EXPECT_EQ(host->Engines().size(), 2u);
}

TEST_F(HostTest, InstanceMessageReachesEveryRunningEngine) {
  host->FormCreate();
  host->DispatchApplicationMessage(player::WM_USER, player::imQuit, player::imQuit);
  EXPECT_TRUE(hostClosed);
  // The engine can still be read after quitting because Engines() keeps it; StateFlags of 0 marks
  // it as shut down.
  EXPECT_EQ(host->Engines()[0]->StateFlags, 0u);
}

TEST_F(HostTest, RemovePlayerIgnoresUnknownEngines) {
  host->FormCreate();
  // Never added to this host, so removing it must leave the live list as it was.
  RecordingPlayer stranger;
  host->RemovePlayer(&stranger);
  EXPECT_EQ(host->LivePlayers().size(), 1u);
  host->RemovePlayer(host->Engines()[0].get());
  EXPECT_TRUE(host->LivePlayers().empty());
}

TEST_F(HostTest, MinimizeAndRestoreOfTheApplicationReachTheHost) {
  // The hooks are installed by FormCreate, not by the constructor of the host.
  EXPECT_FALSE(player::Hooks().OnMinimize);
  host->FormCreate();
  ASSERT_TRUE(player::Hooks().OnMinimize);
  ASSERT_TRUE(player::Hooks().OnRestore);
  player::Hooks().OnMinimize();
  EXPECT_EQ(SystemValues().WindowState, 1);
  player::Hooks().OnRestore();
  EXPECT_EQ(SystemValues().WindowState, 0);
  host.reset();
  // A host that is gone is not called any more.
  EXPECT_FALSE(player::Hooks().OnMinimize);
  EXPECT_FALSE(player::Hooks().OnRestore);
}

TEST_F(HostTest, CurrentWindowStateMinimizesAndRestoresTheApplication) {
  host->FormCreate();
  TCustomKPFPlayer* e = host->Engines()[0].get();
  // Called by hand because withSystemVariables is off in this test.
  e->AddSystemVariables();
  TTuvoVariable* state = e->VariableByName("Current_Window_State");
  ASSERT_NE(state, nullptr);
  QWidget shown;
  shown.show();
  // Stays hidden throughout, to show that restoring does not simply show every widget there is.
  QWidget neverShown;
  state->SetValue(int32_t{1});
  EXPECT_TRUE(player::ApplicationMinimized());
  EXPECT_FALSE(shown.isVisible());
  EXPECT_EQ(SystemValues().WindowState, 1);
  // The repeated 1 must not lose track of what the first one hid, or the 0 that follows could not
  // bring the window back.
  state->SetValue(int32_t{1});  // already minimized: nothing more happens
  state->SetValue(int32_t{0});
  EXPECT_FALSE(player::ApplicationMinimized());
  EXPECT_TRUE(shown.isVisible());
  EXPECT_FALSE(neverShown.isVisible());  // only what minimizing hid comes back
  EXPECT_EQ(SystemValues().WindowState, 0);
  host.reset();
  EXPECT_FALSE(SystemVariableHooks().OnWindowState);
}

TEST_F(HostTest, EngineHandles) {
  host->FormCreate();
  TCustomKPFPlayer* e = host->Engines()[0].get();
  EXPECT_EQ(host->EngineByHandle(e->Handle), e);
  // Neither 0, which stands for no parent, nor a number not handed out finds an engine.
  EXPECT_EQ(host->EngineByHandle(0), nullptr);
  EXPECT_EQ(host->EngineByHandle(99), nullptr);
}

// Gives -12345 for a missing variable, so that it cannot be mistaken for 0, a real value of
// PARENT_HANDLE.
int32_t Number(TCustomKPFPlayer* e, const char* name) {
  const TTuvoVariable* v = e->VariableByName(name);
  return v ? v->AsInteger() : -12345;
}

TEST_F(HostTest, CharactersOfOneProcessKnowThemselvesAndTheirParentByHandle) {
  withSystemVariables = true;
  host->FormCreate();
  TCustomKPFPlayer* first = host->Engines()[0].get();
  TCustomKPFPlayer* a = host->AddPlayer(first->Handle, std::string(), nullptr);
  TCustomKPFPlayer* b = host->AddPlayer(a->Handle, std::string(), nullptr);
  // Small numbers of the host's table, never addresses.
  EXPECT_EQ(Number(first, "CURRENT_INSTANCE"), first->Handle);
  EXPECT_EQ(Number(a, "CURRENT_INSTANCE"), a->Handle);
  EXPECT_EQ(Number(b, "CURRENT_INSTANCE"), b->Handle);
  EXPECT_EQ(Number(first, "PARENT_HANDLE"), 0);
  EXPECT_EQ(Number(a, "PARENT_HANDLE"), first->Handle);
  EXPECT_EQ(Number(b, "PARENT_HANDLE"), a->Handle);
  for (TCustomKPFPlayer* e : {first, a, b}) {
    EXPECT_GT(e->Handle, 0);
    EXPECT_LE(e->Handle, 3);
    EXPECT_EQ(host->EngineByHandle(e->Handle), e);
  }
  // A shut-down character keeps its handle; the next one gets a new one.
  a->Shutdown();
  EXPECT_EQ(host->EngineByHandle(a->Handle), a);
  EXPECT_EQ(a->StateFlags, 0u);
  // Handles are not reused: b still names a as its parent, and that number must not come to mean
  // c.
  TCustomKPFPlayer* c = host->AddPlayer(first->Handle, std::string(), nullptr);
  EXPECT_NE(c->Handle, a->Handle);
  EXPECT_EQ(Number(c, "CURRENT_INSTANCE"), c->Handle);
}

TEST_F(HostTest, BroadcastReachesEveryOtherLiveCharacterOrJustTheTarget) {
  withVariables = true;
  host->FormCreate();
  TCustomKPFPlayer* first = host->Engines()[0].get();
  TCustomKPFPlayer* a = host->AddPlayer(first->Handle, std::string(), nullptr);
  TCustomKPFPlayer* b = host->AddPlayer(first->Handle, std::string(), nullptr);
  TCustomKPFPlayer* gone = host->AddPlayer(first->Handle, std::string(), nullptr);
  gone->Shutdown();
  // Belongs to no character; the receivers find their own variable by its name, A.
  TTuvoVariable sent;
  sent.Name = "A";
  sent.ValueType = vtString;
  sent.SetValue(TVariant(std::string("hello")));
  auto text = [](TCustomKPFPlayer* e) {
    const TTuvoVariable* v = e->VariableByName("A");
    return v ? v->AsText() : std::string("(none)");
  };
  // A null target means every live character but the sender; with a target, as below, just that
  // one changes.
  host->BroadcastVariable(a, nullptr, &sent);
  EXPECT_EQ(text(first), "hello");
  EXPECT_EQ(text(b), "hello");
  EXPECT_EQ(text(a), "");  // not the sender
  sent.SetValue(TVariant(std::string("only b")));
  host->BroadcastVariable(a, b, &sent);
  EXPECT_EQ(text(b), "only b");
  EXPECT_EQ(text(first), "hello");
}

TEST_F(HostTest, QuitMessageEndsEveryCharacterAndTheProcess) {
  host->FormCreate();
  TCustomKPFPlayer* first = host->Engines()[0].get();
  TCustomKPFPlayer* a = host->AddPlayer(first->Handle, std::string(), nullptr);
  TCustomKPFPlayer* b = host->AddPlayer(a->Handle, std::string(), nullptr);
  ASSERT_EQ(host->LivePlayers().size(), 3u);
  host->DispatchApplicationMessage(player::WM_USER, player::imQuit, player::imQuit);
  for (TCustomKPFPlayer* e : {first, a, b}) EXPECT_EQ(e->StateFlags, 0u);
  EXPECT_TRUE(hostClosed);
}

TEST_F(HostTest, ClosingChildrenClosesThoseOfThatParentOnly) {
  withSystemVariables = true;
  host->FormCreate();
  TCustomKPFPlayer* first = host->Engines()[0].get();
  TCustomKPFPlayer* a = host->AddPlayer(first->Handle, std::string(), nullptr);
  TCustomKPFPlayer* a1 = host->AddPlayer(a->Handle, std::string(), nullptr);
  TCustomKPFPlayer* a2 = host->AddPlayer(a->Handle, std::string(), nullptr);
  // The tree is now first with children a and b, and a with children a1 and a2.
  TCustomKPFPlayer* b = host->AddPlayer(first->Handle, std::string(), nullptr);
  // Each leaves the live array at once while the walk goes on.
  host->CloseInstances(a->Handle, nullptr);
  EXPECT_EQ(a1->StateFlags, 0u);
  EXPECT_EQ(a2->StateFlags, 0u);
  EXPECT_EQ(host->LivePlayers(), (std::vector<TCustomKPFPlayer*>{first, a, b}));
  // The other form: with parent handle 0 the engine given is closed itself. The host stays open,
  // since first and a still run.
  host->CloseInstances(0, b);
  EXPECT_EQ(host->LivePlayers(), (std::vector<TCustomKPFPlayer*>{first, a}));
  EXPECT_FALSE(hostClosed);
}

// A script line of one action with its parameter texts and kinds, as the decoder leaves it.
std::unique_ptr<TTuvoScript> OneLineScript(int32_t action, std::vector<std::string> texts, std::vector<int32_t> kinds,
                                           std::vector<int32_t> ints = {}) {
  auto script = std::make_unique<TTuvoScript>();
  script->Id = 77;
  auto line = NewExeAction();
  line->ActionId = action;
  line->Strings = std::move(texts);
  line->Kinds = std::move(kinds);
  // Counts line->Kinds and not kinds, which has been moved from by now. Without ints each
  // parameter gets a 0, so the arrays stay equally long.
  line->Ints = ints.empty() ? std::vector<int32_t>(line->Kinds.size(), 0) : std::move(ints);
  script->Lines.push_back(std::move(line));
  return script;
}

TEST_F(HostTest, ScriptsStartPlayerProcessesWithTheSpawnParameters) {
  std::vector<std::vector<std::string>> started;
  // Records the arguments instead of starting a process; returning true reports a successful
  // start, which lets the counter advance.
  player::Hooks().StartProcess = [&](const std::string& program, const std::vector<std::string>& args) {
    EXPECT_EQ(program, "/opt/chars/tuvo");
    started.push_back(args);
    return true;
  };
  host->FormCreate();
  TCustomKPFPlayer* e = host->Engines()[0].get();
  QTemporaryDir dir;
  const std::string file = dir.filePath("pal \"two\".kpf").toStdString();
  // The file has to exist, because a path that is not found is not started.
  std::ofstream(file) << "x";
  // Within a script string a quote is written twice, so pal ""two"".kpf names the file pal
  // "two".kpf.
  auto found = OneLineScript(scRunInstance, {"\"" + dir.filePath("pal \"\"two\"\".kpf").toStdString() + "\""},
                             {pkStringExpression});
  auto missing = OneLineScript(scRunInstance, {"\"/nonexistent/pal.kpf\""}, {pkStringExpression});
  TScriptRunner& r = e->Runner();
  r.ExecuteAction(*found, *found->Lines[0]);
  r.ExecuteAction(*missing, *missing->Lines[0]);  // not found: not started, not counted
  r.ExecuteAction(*found, *found->Lines[0]);
  // Each process gets the counter's value from before it is raised: 0, then 1, which leaves it at
  // 2. The missing file between them used no number.
  EXPECT_EQ(started, (std::vector<std::vector<std::string>>{{file, "-ve0", "-vhScreen Tuvo Viewer"},
                                                             {file, "-ve1", "-vhScreen Tuvo Viewer"}}));
  EXPECT_EQ(e->SpawnCounter, 2);
  // The counter wraps as the 32-bit number it is.
  e->SpawnCounter = INT32_MAX;
  EXPECT_TRUE(e->RunInstance(file));
  EXPECT_EQ(e->SpawnCounter, INT32_MIN);
  EXPECT_EQ(started.back()[1], "-ve2147483647");
}

TEST_F(HostTest, ScriptAddsACharacterToTheProcessAndGetsItsHandle) {
  withSystemVariables = true;
  host->FormCreate();
  TCustomKPFPlayer* e = host->Engines()[0].get();
  AddVariable(*e, "Child", vkUser);
  TTuvoVariable* child = e->VariableByName("Child");
  // AddVariable makes string variables; this one has to take a handle, which is a number.
  child->ValueType = vtInteger;
  const int32_t index = static_cast<int32_t>(e->Variables.size()) - 1;
  // An empty name: the character the program was started with, once more.
  auto add = OneLineScript(scAddInstance, {"", ""}, {pkStringExpression, pkIntegerVariable}, {0, index});
  e->Runner().ExecuteAction(*add, *add->Lines[0]);
  ASSERT_EQ(host->Engines().size(), 2u);
  TCustomKPFPlayer* added = host->Engines()[1].get();
  EXPECT_EQ(child->AsInteger(), added->Handle);
  EXPECT_EQ(Number(added, "PARENT_HANDLE"), e->Handle);
  // Characters added to this process use the same counter as started processes.
  EXPECT_EQ(e->SpawnCounter, 1);
  // A file that is not there adds nothing.
  auto missing = OneLineScript(scAddInstance, {"\"/nonexistent/pal.kpf\""}, {pkStringExpression});
  e->Runner().ExecuteAction(*missing, *missing->Lines[0]);
  EXPECT_EQ(host->Engines().size(), 2u);
  EXPECT_EQ(e->SpawnCounter, 1);
}

}  // namespace
}  // namespace tuvo
