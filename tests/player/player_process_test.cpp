// Starts the real player program (offscreen) and watches what it does from outside:
// exit codes, messages on stderr, the registry stand-in, the saver guard.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "platform/named_lock.h"
#include "platform/registry.h"
#include "platform/window_messages.h"
#include "player/application.h"
#include "player_test_support.h"
#include "project_fixtures.h"

namespace tuvo {
namespace {

namespace fs = std::filesystem;

class PlayerProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::App();
    ASSERT_TRUE(dir_.isValid());
    root_ = dir_.path().toStdString();
    runtime_ = root_ + "/run";
    registry_ = root_ + "/registry";
    ASSERT_EQ(mkdir(runtime_.c_str(), 0700), 0);
    fs::create_directories(registry_);
    fs::create_directories(root_ + "/tmp");
    fs::create_directories(root_ + "/config");
    // This process talks to the player through the same folders.
    Save("XDG_RUNTIME_DIR", runtime_);
    Save("TUVO_REGISTRY_DIR", registry_);
  }
  void TearDown() override {
    for (auto& p : processes_) {
      if (p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(5000);
      }
    }
    for (auto& [name, value] : saved_) {
      if (value.empty())
        unsetenv(name.c_str());
      else
        setenv(name.c_str(), value.c_str(), 1);
    }
  }

  void Save(const std::string& name, const std::string& value) {
    const char* old = std::getenv(name.c_str());
    saved_.emplace_back(name, old ? old : "");
    setenv(name.c_str(), value.c_str(), 1);
  }

  // A copy of the player under another name (the saver modes go by the extension).
  std::string CopyAs(const std::string& name) {
    const std::string target = root_ + "/" + name;
    fs::copy_file(TUVO_PLAYER_BIN, target, fs::copy_options::overwrite_existing);
    return target;
  }
  // The player with a character that keeps playing packed into it, under that title.
  std::string BuiltCharacterAs(const std::string& name, const std::string& title) {
    const std::string built = CopyAs(name);
    const auto stubSize = int32_t(fs::file_size(built));
    const auto project = fixtures::FileOf(fixtures::TinyContent(false));
    fixtures::Bytes b;
    b.i32(int32_t(project.size())).raw(project).z("1.0").z("").z(title).i32(0);
    b.i32(255).i32(stubSize).i32(130);
    std::ofstream out(built, std::ios::binary | std::ios::app);
    out.write(reinterpret_cast<const char*>(b.b.data()), std::streamsize(b.b.size()));
    return built;
  }

  QProcess& Start(const std::string& program, const QStringList& args) {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    if (withRuntimeFolder_)
      env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime_));
    else
      env.remove("XDG_RUNTIME_DIR");
    env.insert("TUVO_REGISTRY_DIR", QString::fromStdString(registry_));
    env.insert("TMPDIR", QString::fromStdString(root_ + "/tmp"));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(root_ + "/config"));
    env.insert("HOME", QString::fromStdString(root_));
    env.remove("DISPLAY");
    p->setProcessEnvironment(env);
    p->setProgram(QString::fromStdString(program));
    p->setArguments(args);
    p->start();
    EXPECT_TRUE(p->waitForStarted(10000));
    processes_.push_back(std::move(p));
    return *processes_.back();
  }

  // Runs to the end; the exit code, or -1 when it did not end in time.
  static int Finish(QProcess& p, int ms = 30000) {
    if (!p.waitForFinished(ms)) return -1;
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
  }

  // Waits (bounded) until a player's application window with that title listens.
  static bool WaitForWindow(const std::string& title, QProcess& p) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 20000) {
      if (platform::FindWindowByTitle(title)) return true;
      if (p.state() == QProcess::NotRunning) return false;
      p.waitForFinished(25);
    }
    return false;
  }

  static std::string Stderr(QProcess& p) { return p.readAllStandardError().toStdString(); }

  std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = root_ + "/" + name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
  }
  // A character that keeps playing until it is closed.
  QString RunningCharacter() {
    return QString::fromStdString(WriteFile("tiny.kpf", fixtures::FileOf(fixtures::TinyContent(false))));
  }

  // A short folder: local socket paths have a small length limit.
  QTemporaryDir dir_{"/tmp/tuvo-proc-XXXXXX"};
  std::string root_, runtime_, registry_;
  bool withRuntimeFolder_ = true;
  std::vector<std::pair<std::string, std::string>> saved_;
  std::vector<std::unique_ptr<QProcess>> processes_;
};

TEST_F(PlayerProcessTest, OrdinaryStartRunsACharacterAndEndsOnClose) {
  QProcess& p = Start(TUVO_PLAYER_BIN, {RunningCharacter()});
  ASSERT_TRUE(WaitForWindow("Screen Tuvo Viewer", p)) << Stderr(p);
  // The Close path, as another player's instance message asks for it.
  ASSERT_TRUE(platform::PostWindowMessage("Screen Tuvo Viewer", platform::kWmUser, 131, 131));
  EXPECT_EQ(Finish(p), 0) << Stderr(p);
}

// This character plays a sound on its first frame: the device is looked for then.
TEST_F(PlayerProcessTest, WithoutASoundDeviceTheCharacterRunsMutedAndSaysSoOnce) {
  Save("SDL_AUDIODRIVER", "no-such-driver");
  const std::string sounding = WriteFile("sounding.kpf", fixtures::FileOf(fixtures::TinyContent(true)));
  QProcess& p = Start(TUVO_PLAYER_BIN, {QString::fromStdString(sounding)});
  ASSERT_TRUE(WaitForWindow("Screen Tuvo Viewer", p)) << Stderr(p);
  p.waitForFinished(1500);
  ASSERT_EQ(p.state(), QProcess::Running);
  ASSERT_TRUE(platform::PostWindowMessage("Screen Tuvo Viewer", platform::kWmUser, 131, 131));
  EXPECT_EQ(Finish(p), 0);
  const std::string err = Stderr(p);
  const size_t first = err.find("No sound device");
  EXPECT_NE(first, std::string::npos) << err;
  EXPECT_EQ(err.find("No sound device", first + 1), std::string::npos) << err;
}

// The mixer is loaded and opened by the first sound, so a character without one never
// looks for the device nor carries the sound libraries.
TEST_F(PlayerProcessTest, ACharacterThatPlaysNoSoundNeverLooksForTheDevice) {
  Save("SDL_AUDIODRIVER", "no-such-driver");
  QProcess& p = Start(TUVO_PLAYER_BIN, {RunningCharacter()});
  ASSERT_TRUE(WaitForWindow("Screen Tuvo Viewer", p)) << Stderr(p);
  p.waitForFinished(1500);
  ASSERT_EQ(p.state(), QProcess::Running);
  std::ifstream maps("/proc/" + std::to_string(p.processId()) + "/maps");
  std::string mapped((std::istreambuf_iterator<char>(maps)), {});
  ASSERT_FALSE(mapped.empty());
  EXPECT_EQ(mapped.find("libSDL2"), std::string::npos) << "the sound libraries are mapped";
  EXPECT_EQ(mapped.find("libcurl"), std::string::npos) << "the network library is mapped";
  ASSERT_TRUE(platform::PostWindowMessage("Screen Tuvo Viewer", platform::kWmUser, 131, 131));
  EXPECT_EQ(Finish(p), 0);
  const std::string err = Stderr(p);
  EXPECT_EQ(err.find("No sound device"), std::string::npos) << err;
}

TEST_F(PlayerProcessTest, QuitMessageAndTerminationSignalEndCleanly) {
  QProcess& a = Start(TUVO_PLAYER_BIN, {RunningCharacter()});
  ASSERT_TRUE(WaitForWindow("Screen Tuvo Viewer", a));
  ASSERT_TRUE(platform::PostWindowMessage("Screen Tuvo Viewer", platform::kWmUser, 130, 130));
  EXPECT_EQ(Finish(a), 0) << Stderr(a);

  QProcess& b = Start(TUVO_PLAYER_BIN, {RunningCharacter()});
  ASSERT_TRUE(WaitForWindow("Screen Tuvo Viewer", b));
  b.terminate();  // SIGTERM takes the Close path
  EXPECT_EQ(Finish(b), 0) << Stderr(b);
}

// Without XDG_RUNTIME_DIR the player's window lives in the private temporary folder,
// and nothing of it stays there once the player has ended.
TEST_F(PlayerProcessTest, WithoutARuntimeFolderNothingStaysBehind) {
  withRuntimeFolder_ = false;
  Save("XDG_RUNTIME_DIR", "");
  Save("TMPDIR", root_ + "/tmp");
  const std::string folder = root_ + "/tmp/tuvo-" + std::to_string(geteuid());
  QProcess& p = Start(TUVO_PLAYER_BIN, {RunningCharacter()});
  ASSERT_TRUE(WaitForWindow("Screen Tuvo Viewer", p)) << Stderr(p);
  bool listening = false;
  for (const auto& entry : fs::directory_iterator(folder))
    listening = listening || entry.path().filename().string().rfind("w-", 0) == 0;
  EXPECT_TRUE(listening) << "the window's socket is in " << folder;
  p.terminate();
  EXPECT_EQ(Finish(p), 0) << Stderr(p);
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename();
    if (name.rfind("l-", 0) == 0 || name.rfind("w-", 0) == 0 || name.rfind("lock-", 0) == 0) left.push_back(name);
  }
  EXPECT_EQ(left, std::vector<std::string>{});
}

// A file that is no character, or a damaged one, never leaves an invisible process:
// the message goes to stderr (and a box where there is a display) and the code is 1.
TEST_F(PlayerProcessTest, BadProjectFilesReportAndEndWithAnError) {
  std::vector<uint8_t> truncated = fixtures::FileOf(fixtures::TinyContent());
  truncated.resize(truncated.size() / 2);
  std::vector<uint8_t> cutContent = fixtures::TinyContent();
  cutContent.resize(cutContent.size() - 30);
  const std::string text = "this is not a character\n";
  struct Case {
    const char* name;
    std::optional<std::vector<uint8_t>> bytes;  // none: the file does not exist
    const char* says;
  };
  const Case cases[] = {
      {"missing", std::nullopt, "Error decoding file"},
      {"empty", std::vector<uint8_t>{}, "is not a Screen Tuvo project"},
      {"text", std::vector<uint8_t>(text.begin(), text.end()), "is not a Screen Tuvo project"},
      {"truncated", truncated, "is not a Screen Tuvo project"},
      {"old form", fixtures::FileOf(fixtures::Bytes().z("KPF1").b), "is not a Screen Tuvo project"},
      {"damaged", fixtures::FileOf(cutContent), "is damaged"},
  };
  for (const Case& c : cases) {
    const std::string file = root_ + "/" + c.name + ".kpf";
    if (c.bytes) WriteFile(std::string(c.name) + ".kpf", *c.bytes);
    QProcess& p = Start(TUVO_PLAYER_BIN, {QString::fromStdString(file), "-debug"});
    EXPECT_EQ(Finish(p), 1) << c.name;
    const std::string err = Stderr(p);
    const auto decoding = err.find("Error decoding file");
    const auto loading = err.find("Error loading application");
    EXPECT_NE(err.find(c.says), std::string::npos) << c.name << ": " << err;
    if (c.bytes && std::string(c.name) == "damaged") {
      EXPECT_NE(loading, std::string::npos) << err;
      continue;
    }
    ASSERT_NE(decoding, std::string::npos) << c.name << ": " << err;
    ASSERT_NE(loading, std::string::npos) << c.name << ": " << err;
    EXPECT_LT(decoding, loading) << c.name;
  }
}

// A valid project with nothing to show runs its start-up and ends by itself, with 0;
// a tray icon the desktop has no notification area for does not keep it running.
TEST_F(PlayerProcessTest, ValidProjectWithNothingToShowEndsByItself) {
  for (const uint8_t trayIcon : {uint8_t{0}, uint8_t{1}}) {
    SCOPED_TRACE(int(trayIcon));
    fixtures::Bytes content;
    content.z("KPF2");
    content.section(131, fixtures::Bytes().i32(3).i8(0).i8(1).i8(trayIcon));
    content.section(255, fixtures::Bytes());
    const std::string file = WriteFile("quiet.kpf", fixtures::FileOf(content.b));
    QProcess& p = Start(TUVO_PLAYER_BIN, {QString::fromStdString(file)});
    EXPECT_EQ(Finish(p), 0);
    EXPECT_EQ(Stderr(p).find("Error"), std::string::npos) << Stderr(p);
  }
}

TEST_F(PlayerProcessTest, CommandLineWithoutACharacterAnswersAndEnds) {
  struct Case {
    QStringList args;
    int code;
    const char* out;  // on stdout
    const char* err;  // on stderr
  };
  const Case cases[] = {
      {{"--help"}, 0, "Usage: tuvo", ""},
      {{"-h"}, 0, "Usage: tuvo", ""},
      {{}, 1, "", "No character to run"},
      {{"-dll/opt/x/"}, 1, "", "No character to run"},
      {{"--bogus"}, 2, "", "unknown option \"--bogus\""},
      {{"-x", "pal.kpf"}, 2, "", "Usage: tuvo"},
  };
  for (const Case& c : cases) {
    QProcess& p = Start(TUVO_PLAYER_BIN, c.args);
    const std::string what = c.args.join(' ').toStdString();
    EXPECT_EQ(Finish(p, 15000), c.code) << what;
    const std::string out = p.readAllStandardOutput().toStdString();
    const std::string err = Stderr(p);
    EXPECT_NE(out.find(c.out), std::string::npos) << what << ": " << out;
    if (*c.err)
      EXPECT_NE(err.find(c.err), std::string::npos) << what << ": " << err;
    else
      EXPECT_EQ(err.find("Usage"), std::string::npos) << what << ": " << err;
  }
}

TEST_F(PlayerProcessTest, SaverWithoutParameterRunsConfigureModeAsDeskling) {
  const std::string saver = CopyAs("x.SCR");
  QProcess& p = Start(saver, {});
  ASSERT_TRUE(WaitForWindow("Deskling", p)) << Stderr(p);
  // The configuration box is modal; the program still ends when told to.
  ASSERT_TRUE(platform::PostWindowMessage("Deskling", platform::kWmUser, 132, 0));
  EXPECT_EQ(Finish(p), 0) << Stderr(p);
}

TEST_F(PlayerProcessTest, ConfigureSwitchWithWindowIdAlsoConfigures) {
  const std::string saver = CopyAs("x.scr");
  QProcess& p = Start(saver, {"/c:1234"});
  ASSERT_TRUE(WaitForWindow("Deskling", p)) << Stderr(p);
  ASSERT_TRUE(platform::PostWindowMessage("Deskling", platform::kWmUser, 132, 0));
  EXPECT_EQ(Finish(p), 0);
}

TEST_F(PlayerProcessTest, SecondSaverEndsAtOnceWhileTheFirstHoldsTheGuard) {
  const std::string saver = BuiltCharacterAs("x.scr", "Saver Deskling");
  QProcess& first = Start(saver, {"/s"});
  ASSERT_TRUE(WaitForWindow("Saver Deskling", first)) << Stderr(first);
  EXPECT_TRUE(platform::NamedLock::IsHeld("TUVOSSCRSemaphore"));
  QProcess& second = Start(saver, {"/s"});
  EXPECT_EQ(Finish(second, 10000), 0);
  EXPECT_EQ(Stderr(second), "");  // silently
  EXPECT_EQ(first.state(), QProcess::Running);
  first.terminate();
  EXPECT_EQ(Finish(first), 0);
  EXPECT_FALSE(platform::NamedLock::IsHeld("TUVOSSCRSemaphore"));
}

TEST_F(PlayerProcessTest, PreviewWithBadWindowIdEndsQuietly) {
  const std::string saver = CopyAs("x.scr");
  for (const QStringList& args : {QStringList{"/p"}, QStringList{"/p", "abc"}, QStringList{"-P", "4711"}}) {
    QProcess& p = Start(saver, args);
    EXPECT_EQ(Finish(p, 15000), 0) << args.join(' ').toStdString();
    EXPECT_EQ(Stderr(p), "") << args.join(' ').toStdString();
  }
}

TEST_F(PlayerProcessTest, InstallWritesTheDesktopValueInAnyLetterCase) {
  const std::string saver = CopyAs("x.scr");
  {
    platform::TRegistry reg(platform::RootKey::CurrentUser);
    ASSERT_TRUE(reg.OpenKey("Control Panel\\Desktop", true));
    reg.WriteString("SCRNSAVE.EXE", "old.scr");
  }
  for (const char* sw : {"-install", "-INSTALL", "-InStAlL"}) {
    {
      platform::TRegistry reg(platform::RootKey::CurrentUser);
      ASSERT_TRUE(reg.OpenKey("Control Panel\\Desktop", false));
      reg.WriteString("SCRNSAVE.EXE", "old.scr");
    }
    QProcess& p = Start(saver, {sw});
    EXPECT_EQ(Finish(p), 0);
    EXPECT_EQ(Stderr(p), "") << sw;
    platform::TRegistry reg(platform::RootKey::CurrentUser);
    ASSERT_TRUE(reg.OpenKey("Control Panel\\Desktop", false));
    EXPECT_EQ(reg.ReadString("SCRNSAVE.EXE"), saver) << sw;
  }
  // The install mode holds no guard and starts no character.
  EXPECT_FALSE(platform::FindWindowByTitle("Screen Tuvo Viewer"));
}

TEST_F(PlayerProcessTest, InstallFallsBackToSystemIniThenReportsFailure) {
  const std::string saver = CopyAs("x.scr");
  // No desktop value: nothing to write, the error box.
  QProcess& none = Start(saver, {"-install"});
  EXPECT_EQ(Finish(none), 0);
  EXPECT_NE(Stderr(none).find("Cannot set as default Screen Saver"), std::string::npos);
  EXPECT_FALSE(platform::TSystemIni::KeyExists("boot", "SCRNSAVE.EXE"));

  platform::TSystemIni::WriteString("boot", "SCRNSAVE.EXE", "old.scr");
  QProcess& ini = Start(saver, {"-install"});
  EXPECT_EQ(Finish(ini), 0);
  EXPECT_EQ(Stderr(ini), "");
  EXPECT_EQ(platform::TSystemIni::ReadString("boot", "SCRNSAVE.EXE", ""), saver);
}

// A built character: the player with a payload and its trailer appended, started with
// no project file, finds its project in its own program file.
TEST_F(PlayerProcessTest, BuiltCopyReadsItsOwnPayloadAndCleansUpItsFiles) {
  const std::string built = CopyAs("deskling");
  const auto stubSize = int32_t(fs::file_size(built));
  const auto project = fixtures::FileOf(fixtures::TinyContent(false));
  fixtures::Bytes b;
  b.i32(int32_t(project.size())).raw(project).z("1.0").z("About it").z("Built Deskling").i32(0);
  b.i32(202).i32(5).raw({'h', 'e', 'l', 'l', 'o'}).z("../../outside.txt");
  b.i32(203).i32(9).i32(1).i8(0).i32(9);
  b.i32(255).i32(stubSize).i32(130);
  {
    std::ofstream out(built, std::ios::binary | std::ios::app);
    out.write(reinterpret_cast<const char*>(b.b.data()), std::streamsize(b.b.size()));
  }
  QProcess& p = Start(built, {});
  ASSERT_TRUE(WaitForWindow("Built Deskling", p)) << Stderr(p);
  // The embedded file went into the per-user temporary folder under its plain name.
  std::string extracted;
  for (const auto& entry : fs::recursive_directory_iterator(root_ + "/tmp"))
    if (entry.path().filename() == "outside.txt") extracted = entry.path().string();
  ASSERT_FALSE(extracted.empty());
  EXPECT_EQ(fs::path(extracted).parent_path().filename().string().rfind("tuvo-", 0), 0u) << extracted;
  EXPECT_FALSE(fs::exists(root_ + "/outside.txt"));
  {
    std::ifstream in(extracted);
    std::string text;
    std::getline(in, text, '\0');
    EXPECT_EQ(text, "hello");
  }
  ASSERT_TRUE(platform::PostWindowMessage("Built Deskling", platform::kWmUser, 131, 131));
  EXPECT_EQ(Finish(p), 0) << Stderr(p);
  EXPECT_FALSE(fs::exists(extracted));
  EXPECT_EQ(Stderr(p).find("Error"), std::string::npos) << Stderr(p);
}

}  // namespace
}  // namespace tuvo
