// Player processes that scripts start, and the instance messages between players:
// real player programs on the offscreen platform, each test with a runtime folder of
// its own, watched from outside through their application windows.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <fstream>

#include "model/script_tokens.h"
#include "platform/runtime_folder.h"
#include "platform/window_messages.h"
#include "player/action_table.h"
#include "player_test_support.h"
#include "project_fixtures.h"

namespace tuvo {
namespace {

namespace fs = std::filesystem;
using fixtures::Bytes;

// One startup script of scRunInstance lines, each naming a file (as a quoted literal).
Bytes StartupScript(const std::vector<std::string>& files) {
  Bytes s;
  s.i32(1).z("spawn").z("").i32(0).i32(0).i32(stStartup).i32(static_cast<int32_t>(files.size()));
  for (const std::string& f : files) {
    std::string literal = "\"";
    for (char c : f) literal += c == '"' ? std::string("\"\"") : std::string(1, c);
    literal += "\"";
    Bytes params;
    params.i32(pkStringExpression).z(literal);
    s.z("RunInstance").i32(scRunInstance).i32(1).i32(static_cast<int32_t>(params.b.size())).raw(params.b);
  }
  return s;
}

// A project file: an endless one-frame animation when animated, and the scripts.
std::vector<uint8_t> Project(bool animated, const std::vector<std::string>& spawn = {}) {
  Bytes c;
  c.z("KPF2");
  Bytes scripts;
  scripts.i32(4).i32(spawn.empty() ? 0 : 1);
  if (!spawn.empty()) scripts.raw(StartupScript(spawn).b);
  c.section(140, scripts);
  // Every option off: no tray icon keeps a character without animation running.
  Bytes options;
  options.i32(11);
  for (int i = 0; i < 11; ++i) options.i8(0);
  c.section(131, options);
  if (animated) {
    c.section(651, Bytes().i8(1).raw(fixtures::PictureRecord(2, 2, std::vector<uint32_t>(4, 0xFF336699u))));
    Bytes anim;
    anim.i8(1).raw(fixtures::AnimationHead(1, "idle", 2, 2, 0, 0, 255, "10", "10", {}, {}, std::vector<int32_t>(15, -1)).b);
    anim.i32(1).raw(fixtures::PictureFrame(0, 0, 20, 0, 0, 0, {}, {}, -1).b).i32(0);
    c.section(652, anim);
  }
  c.section(255, Bytes());
  return fixtures::FileOf(c.b);
}

class PlayerInstancesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::App();
    ASSERT_TRUE(dir_.isValid());
    root_ = dir_.path().toStdString();
    runtime_ = root_ + "/run";
    ASSERT_EQ(mkdir(runtime_.c_str(), 0700), 0);
    for (const char* d : {"/registry", "/tmp", "/config"}) fs::create_directories(root_ + d);
    // Blanks and quotes in the folder: the started player gets the name whole.
    projects_ = root_ + "/my \"odd\" folder's";
    fs::create_directories(projects_);
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    oldRuntime_ = old ? old : "";
    setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
  }
  void TearDown() override {
    // The players started by players: found by the test's own folder on their command lines.
    for (pid_t pid : PlayersOf(projects_)) ::kill(pid, SIGKILL);
    for (auto& p : processes_) {
      if (p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(5000);
      }
    }
    setenv("XDG_RUNTIME_DIR", oldRuntime_.c_str(), 1);
  }

  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = projects_ + "/" + name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  QProcess& Start(const std::vector<std::string>& args) {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime_));
    env.insert("TUVO_REGISTRY_DIR", QString::fromStdString(root_ + "/registry"));
    env.insert("TMPDIR", QString::fromStdString(root_ + "/tmp"));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(root_ + "/config"));
    env.insert("HOME", QString::fromStdString(root_));
    env.remove("DISPLAY");
    p->setProcessEnvironment(env);
    p->setProgram(TUVO_PLAYER_BIN);
    QStringList list;
    for (const auto& a : args) list << QString::fromStdString(a);
    p->setArguments(list);
    p->start();
    EXPECT_TRUE(p->waitForStarted(10000));
    processes_.push_back(std::move(p));
    return *processes_.back();
  }

  // Runs the event loop while waiting, bounded.
  template <class F>
  static bool WaitFor(F done, int ms = 20000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QTest::qWait(25);
    return done();
  }
  static int Finish(QProcess& p, int ms = 30000) {
    if (!p.waitForFinished(ms)) return -1;
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
  }
  static bool Up(const std::string& title) { return platform::FindWindowByTitle(title); }

  // How many endpoints of the title have a socket in the runtime folder.
  int SocketsOf(const std::string& title) const {
    const std::string name = "w-" + platform::RuntimeFileName("", title, true);
    int n = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(runtime_ + "/screen-tuvo", ec)) {
      const std::string f = entry.path().filename().string();
      n += f == name || f.rfind(name + ".", 0) == 0;
    }
    return n;
  }

  // Processes whose first parameter lies in folder, with their parameters.
  static std::vector<pid_t> PlayersOf(const std::string& folder, std::vector<std::vector<std::string>>* params = nullptr) {
    std::vector<pid_t> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
      const std::string name = entry.path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::ifstream in(entry.path() / "cmdline", std::ios::binary);
      std::vector<std::string> args;
      std::string arg;
      while (std::getline(in, arg, '\0')) args.push_back(arg);
      if (args.size() < 2 || args[1].rfind(folder + "/", 0) != 0) continue;
      found.push_back(static_cast<pid_t>(std::stoi(name)));
      if (params) params->emplace_back(args.begin() + 1, args.end());
    }
    return found;
  }

  QTemporaryDir dir_{"/tmp/tuvo-inst-XXXXXX"};
  std::string root_, runtime_, projects_, oldRuntime_;
  std::vector<std::unique_ptr<QProcess>> processes_;
};

TEST_F(PlayerInstancesTest, ScriptStartedChildTakesItsNumberAndEndsWithItsParent) {
  const std::string child = Write("child.kpf", Project(true));
  const std::string parent = Write("parent.kpf", Project(true, {child}));
  QProcess& p = Start({parent});
  ASSERT_TRUE(WaitFor([] { return Up("ZEMI_GAGAH0"); })) << p.readAllStandardError().toStdString();
  // The child got the spawn command line as three whole parameters.
  std::vector<std::vector<std::string>> params;
  PlayersOf(projects_, &params);
  const std::vector<std::string> want = {child, "-ve0", "-vhScreen Tuvo Viewer"};
  EXPECT_NE(std::find(params.begin(), params.end(), want), params.end());
  // Only the parent answers to its title; the child never did.
  EXPECT_EQ(SocketsOf("Screen Tuvo Viewer"), 1);

  ASSERT_TRUE(platform::PostWindowMessage("Screen Tuvo Viewer", platform::kWmUser, 130, 130));
  EXPECT_EQ(Finish(p), 0);
  // The parent's shutdown told its children to quit.
  EXPECT_TRUE(WaitFor([] { return !Up("ZEMI_GAGAH0"); }));
  EXPECT_TRUE(WaitFor([&] { return PlayersOf(projects_).empty(); }));
}

TEST_F(PlayerInstancesTest, ChildThatEndsTellsItsParentToQuit) {
  // Nothing to play and no script: the child ends at once and posts the quit code to
  // the title it was given.
  const std::string child = Write("empty child.kpf", Project(false));
  const std::string parent = Write("parent.kpf", Project(true, {child}));
  QProcess& p = Start({parent});
  EXPECT_EQ(Finish(p), 0) << p.readAllStandardError().toStdString();
  EXPECT_TRUE(WaitFor([&] { return PlayersOf(projects_).empty(); }));
}

TEST_F(PlayerInstancesTest, QuitToAChildLeavesItsParentRunning) {
  const std::string child = Write("child.kpf", Project(true));
  const std::string parent = Write("parent.kpf", Project(true, {child}));
  QProcess& p = Start({parent});
  ASSERT_TRUE(WaitFor([] { return Up("ZEMI_GAGAH0"); }));
  // The child clears its parent's title first: it does not tell the parent in turn.
  ASSERT_TRUE(platform::PostWindowMessage("ZEMI_GAGAH0", platform::kWmUser, 130, 130));
  EXPECT_TRUE(WaitFor([] { return !Up("ZEMI_GAGAH0"); }));
  EXPECT_FALSE(p.waitForFinished(1500));
  EXPECT_TRUE(Up("Screen Tuvo Viewer"));
  ASSERT_TRUE(platform::PostWindowMessage("Screen Tuvo Viewer", platform::kWmUser, 131, 131));
  EXPECT_EQ(Finish(p), 0);
}

TEST_F(PlayerInstancesTest, SecondStartedChildDoesNotEndTheFirst) {
  const std::string child = Write("child.kpf", Project(true));
  const std::string parent = Write("parent.kpf", Project(true, {child, child}));
  QProcess& p = Start({parent});
  ASSERT_TRUE(WaitFor([] { return Up("ZEMI_GAGAH0") && Up("ZEMI_GAGAH1"); }));
  QTest::qWait(1500);
  EXPECT_TRUE(Up("ZEMI_GAGAH0"));
  EXPECT_TRUE(Up("ZEMI_GAGAH1"));
  EXPECT_EQ(PlayersOf(projects_).size(), 3u);
  ASSERT_TRUE(platform::PostWindowMessage("Screen Tuvo Viewer", platform::kWmUser, 130, 130));
  EXPECT_EQ(Finish(p), 0);
  EXPECT_TRUE(WaitFor([&] { return PlayersOf(projects_).empty(); }));
}

TEST_F(PlayerInstancesTest, CodesOutsideTheInstanceMessagesAreIgnored) {
  const std::string project = Write("steady.kpf", Project(true));
  QProcess& p = Start({project});
  ASSERT_TRUE(WaitFor([] { return Up("Screen Tuvo Viewer"); }));
  struct Case {
    uint32_t msg;
    int64_t w, l;
  };
  const Case ignored[] = {
      {platform::kWmUser, 127, 130}, {platform::kWmUser, 133, 130}, {platform::kWmUser, 0, 0},
      {platform::kWmUser, -130, 130}, {platform::kWmUser, 130 + (int64_t{1} << 32), 130},
      {platform::kWmUser + 1, 130, 130}, {platform::kWmUser - 1, 132, 132},
      // Script and animation indexes past the project's lists.
      {platform::kWmUser, 128, 3}, {platform::kWmUser, 128, -1}, {platform::kWmUser, 129, 1},
  };
  for (const Case& c : ignored) ASSERT_TRUE(platform::PostWindowMessage("Screen Tuvo Viewer", c.msg, c.w, c.l));
  EXPECT_FALSE(p.waitForFinished(1500)) << p.readAllStandardError().toStdString();
  ASSERT_TRUE(platform::PostWindowMessage("Screen Tuvo Viewer", platform::kWmUser, 130, 130));
  EXPECT_EQ(Finish(p), 0);
}

TEST_F(PlayerInstancesTest, TwoPlayersOfOneTitleAreBothReached) {
  const std::string project = Write("twin.kpf", Project(true));
  QProcess& a = Start({project});
  QProcess& b = Start({project});
  ASSERT_TRUE(WaitFor([&] { return SocketsOf("Screen Tuvo Viewer") == 2; }));
  ASSERT_TRUE(platform::PostWindowMessage("Screen Tuvo Viewer", platform::kWmUser, 130, 130));
  EXPECT_EQ(Finish(a), 0);
  EXPECT_EQ(Finish(b), 0);
  EXPECT_EQ(SocketsOf("Screen Tuvo Viewer"), 0);
}

TEST_F(PlayerInstancesTest, KilledPlayerDoesNotBlockTheNextOfItsTitle) {
  const std::string project = Write("phoenix.kpf", Project(true));
  QProcess& first = Start({project});
  ASSERT_TRUE(WaitFor([] { return Up("Screen Tuvo Viewer"); }));
  first.kill();
  ASSERT_TRUE(first.waitForFinished(5000));
  EXPECT_EQ(SocketsOf("Screen Tuvo Viewer"), 1);  // what it left behind
  EXPECT_FALSE(Up("Screen Tuvo Viewer"));
  EXPECT_EQ(SocketsOf("Screen Tuvo Viewer"), 0);  // cleared by the look
  QProcess& next = Start({project});
  ASSERT_TRUE(WaitFor([] { return Up("Screen Tuvo Viewer"); }));
  ASSERT_TRUE(platform::PostWindowMessage("Screen Tuvo Viewer", platform::kWmUser, 130, 130));
  EXPECT_EQ(Finish(next), 0);
}

}  // namespace
}  // namespace tuvo
