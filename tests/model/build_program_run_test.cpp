// A built character run as the user would: the stand-alone program and its screen
// saver copy, started offscreen from the real stub library of this build.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sys/stat.h>

#include <pugixml.hpp>

#include "model/kpf_editor.h"
#include "model/script.h"
#include "model/script_tokens.h"
#include "model/variables.h"
#include "model/target_settings.h"
#include "platform/window_messages.h"
#include "util/rv_bitmap.h"
#include "util/stream_io.h"
#include "util/temporary_file.h"
#include "tiny_project.h"

namespace tuvo {
namespace {

namespace fs = std::filesystem;

// Where the player writes the files of a payload: the user's private temporary folder.
fs::path ExtractionFolder() { return fs::path(TTemporaryFile::PrivateFolder()); }

class RunBuiltProgramTest : public testing::Test {
 protected:
  void SetUp() override {
    // Each test has its own runtime, registry and temporary folders, shared with the
    // programs it starts, so titles and the saver guard of other tests never meet.
    dir_ = fs::path(testing::TempDir()) / ("e2e" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "tmp");
    fs::create_directories(dir_ / "registry");
    fs::create_directories(dir_ / "config");
    ASSERT_EQ(::mkdir((dir_ / "run").c_str(), 0700), 0);
    Save("XDG_RUNTIME_DIR", (dir_ / "run").string());
    Save("TUVO_REGISTRY_DIR", (dir_ / "registry").string());
    Save("TMPDIR", (dir_ / "tmp").string());
    tag_ = std::to_string(::getpid());
    embedded_ = "tuvo_e2e_" + tag_ + ".txt";
  }
  void TearDown() override {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second)
        setenv(it->first.c_str(), it->second->c_str(), 1);
      else
        unsetenv(it->first.c_str());
    }
    fs::remove_all(dir_);
  }
  void Save(const std::string& name, const std::string& value) {
    const char* old = std::getenv(name.c_str());
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    setenv(name.c_str(), value.c_str(), 1);
  }

  void Start(QProcess& process, const fs::path& program) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", QString::fromStdString((dir_ / "config").string()));
    env.insert("HOME", QString::fromStdString(dir_.string()));
    env.remove("DISPLAY");
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QString::fromStdString(program.string()), {});
    ASSERT_TRUE(process.waitForStarted(10000));
  }

  // Builds the tiny character; the embedded file shows that the player read the payload.
  // With index, the stub is chosen from that index instead of the library's own.
  fs::path Build(const std::string& title, const std::string& name, const fs::path& index = {}) {
    TKPFEditor p;
    test::MakeTinyProject(p, TUVO_STUB_LIBRARY_DIR, 8);
    if (!index.empty()) p.Plugins->LibraryXML = index.string();
    std::ofstream(dir_ / embedded_) << "payload";
    p.BuildFiles = {(dir_ / embedded_).string()};
    TMemoryStream payload;
    EXPECT_TRUE(p.WriteBuildPayload("e2e", title, payload, 255, 0));
    const fs::path program = dir_ / name;
    EXPECT_TRUE(p.Plugins->BuildExecutable(payload, program.string(), nullptr));
    return program;
  }

  // Waits until the running program answers under the title and has extracted the
  // embedded file; false when it ends or the time runs out first.
  bool WaitUntilLoaded(QProcess& process, const std::string& title) {
    const fs::path extracted = ExtractionFolder() / embedded_;
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
      if (platform::FindWindowByTitle(title) && fs::exists(extracted)) return true;
      if (process.waitForFinished(50)) return false;
    }
    return false;
  }

  static void Stop(QProcess& process, const std::string& title) {
    platform::PostWindowMessage(title, platform::kWmUser, 130, 0);
    if (!process.waitForFinished(10000)) {
      process.kill();
      process.waitForFinished(10000);
    }
  }

  fs::path dir_;
  std::string tag_, embedded_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(RunBuiltProgramTest, BuiltProgramLoadsItsProjectUnderThePayloadsTitle) {
  const std::string title = "Tiny e2e " + tag_;
  const fs::path program = Build(title, "tiny");
  QProcess process;
  Start(process, program);
  const bool loaded = WaitUntilLoaded(process, title);
  Stop(process, title);
  EXPECT_TRUE(loaded) << "no player titled \"" << title << "\" with its embedded file";
}

TEST_F(RunBuiltProgramTest, ScreenSaverCopyStartsInConfigureModeWithThePayload) {
  const fs::path program = Build("Saver e2e " + tag_, "saver");
  const fs::path saver = dir_ / "saver.SCR";
  fs::copy_file(program, saver);
  fs::permissions(saver, fs::perms::owner_exec, fs::perm_options::add);
  QProcess process;
  Start(process, saver);
  // Configure mode: the character runs under "Deskling" and shows its About box.
  const bool loaded = WaitUntilLoaded(process, "Deskling");
  // The About box is modal; the program still ends when told to terminate.
  platform::PostWindowMessage("Deskling", platform::kWmUser, 132, 0);
  if (!process.waitForFinished(10000)) {
    process.kill();
    process.waitForFinished(10000);
  }
  EXPECT_TRUE(loaded) << "no configuring player \"Deskling\" with its embedded file";
}

TEST_F(RunBuiltProgramTest, EveryStubOfTheLibraryRunsAProjectThatNeedsNoFeature) {
  const TKPFPlugins settings(TUVO_STUB_LIBRARY_DIR);
  pugi::xml_document index;
  ASSERT_TRUE(index.load_file(settings.GetLibraryXML().c_str()));
  const std::string flagstr = index.document_element().child("flagstr").text().get();
  int stubs = 0;
  for (pugi::xml_node unit : index.document_element().children("unit")) {
    // An index that offers only this stub.
    const std::string flag = unit.child("flag").text().get();
    const fs::path one = dir_ / ("only" + flag + ".xml");
    std::ofstream(one) << "<stubs><flagstr>" << flagstr << "</flagstr><unit><flag>" << flag << "</flag><size>"
                       << unit.child("size").text().get() << "</size><startingposition>"
                       << unit.child("startingposition").text().get() << "</startingposition></unit></stubs>";
    const std::string title = "Stub " + flag + " e2e " + tag_;
    const fs::path program = Build(title, "stub" + flag, one);
    ASSERT_TRUE(fs::exists(program)) << flag;
    fs::remove(ExtractionFolder() / embedded_);
    QProcess process;
    Start(process, program);
    const bool loaded = WaitUntilLoaded(process, title);
    Stop(process, title);
    EXPECT_TRUE(loaded) << "the stub with flag " << flag << " did not load the character";
    ++stubs;
  }
  EXPECT_GT(stubs, 1);
}


// One script line: action id and its tokens (kind, then an Int32 or a text).
struct LineToken {
  int32_t kind;
  int32_t number;
  std::string text;
};
std::unique_ptr<TKPFExeAction> Line(int32_t action, const std::vector<LineToken>& tokens) {
  TMemoryStream s;
  for (const LineToken& t : tokens) {
    WriteInteger(t.kind, s);
    if (TokenValueOf(t.kind) == TTokenValue::Integer) WriteInteger(t.number, s);
    if (TokenValueOf(t.kind) == TTokenValue::Text) WriteString(t.text, s);
  }
  auto line = NewExeAction();
  line->ActionId = action;
  line->Flag = 1;
  const auto* bytes = static_cast<const uint8_t*>(s.Memory());
  line->Params.assign(bytes, bytes + s.Size());
  return line;
}

std::vector<uint8_t> FileBytes(const fs::path& path) {
  std::error_code error;
  std::vector<uint8_t> bytes(static_cast<size_t>(fs::file_size(path, error)));
  if (error) return {};
  std::ifstream(path, std::ios::binary).read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
  return bytes;
}

// The variable record a saved program carries for an integer: type, length, id, kind, value.
std::vector<uint8_t> SavedInteger(int32_t id, int32_t value) {
  std::vector<uint8_t> b;
  for (int32_t v : {203, 9, id}) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(uint32_t(v) >> (8 * i)));
  }
  b.push_back(0);
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(uint32_t(value) >> (8 * i)));
  return b;
}

bool Contains(const std::vector<uint8_t>& hay, const std::vector<uint8_t>& needle) {
  return std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
}

TEST_F(RunBuiltProgramTest, AProgramSavesItsValuesIntoItselfAndStartsWithThemNextTime) {
  // At start: COUNT is kept as COUNT + 1, the program saves itself to "saved" and ends.
  // Run once from the build and once as the saved copy, which then replaces itself.
  const fs::path saved = dir_ / "saved";
  TKPFEditor p;
  test::MakeTinyProject(p, TUVO_STUB_LIBRARY_DIR, 8);
  auto count = std::make_unique<TTuvoVariable>();
  count->Id = 1000;
  count->Name = "COUNT";
  count->ValueType = vtInteger;
  count->Value = TVariant(int32_t{0});
  count->InitialValue = TVariant(int32_t{0});
  p.Variables.push_back(std::move(count));
  auto script = std::make_unique<TTuvoScript>();
  script->Id = 1;
  script->Name = "Keep";
  script->Trigger = stStartup;
  constexpr int32_t kSetSavedNumber = 152, kSaveExecutable = 155, kTerminate = 13;
  script->Lines.push_back(Line(kSetSavedNumber, {{pkIntegerVariable, 1000, ""}, {pkIntegerExpression, 0, "<%COUNT%>+1"}}));
  script->Lines.push_back(Line(kSaveExecutable, {{pkStringExpression, 0, saved.string()}}));
  script->Lines.push_back(Line(kTerminate, {}));
  p.Scripts.push_back(std::move(script));
  TMemoryStream payload;
  ASSERT_TRUE(p.WriteBuildPayload("e2e", "Keeper e2e " + tag_, payload, 255, 0));
  const fs::path program = dir_ / "keeper";
  ASSERT_TRUE(p.Plugins->BuildExecutable(payload, program.string(), nullptr));

  for (const auto& [run, expected] : {std::pair{program, 1}, std::pair{saved, 2}}) {
    QProcess process;
    Start(process, run);
    ASSERT_TRUE(process.waitForFinished(30000)) << run;
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << run;
    const std::vector<uint8_t> bytes = FileBytes(saved);
    ASSERT_FALSE(bytes.empty()) << "nothing saved by " << run;
    EXPECT_TRUE(Contains(bytes, SavedInteger(1000, expected))) << "COUNT is not " << expected << " after " << run;
    // It is still a program: the stub's start and the execute bits are kept.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4), (std::vector<uint8_t>{0x7F, 'E', 'L', 'F'}));
    EXPECT_NE(fs::status(saved).permissions() & fs::perms::owner_exec, fs::perms::none);
  }
}


TEST_F(RunBuiltProgramTest, AStartedPlayerProcessAnswersToItsNumberAndEndsWithItsParent) {
  const fs::path child = dir_ / "child.kpf";
  {
    TKPFEditor c;
    test::MakeTinyProject(c, TUVO_STUB_LIBRARY_DIR, 8);
    ASSERT_TRUE(c.SaveToFile(child.string()));
  }
  TKPFEditor p;
  test::MakeTinyProject(p, TUVO_STUB_LIBRARY_DIR, 8);
  auto script = std::make_unique<TTuvoScript>();
  script->Id = 1;
  script->Name = "Spawn";
  script->Trigger = stStartup;
  constexpr int32_t kRunInstance = 83;
  script->Lines.push_back(Line(kRunInstance, {{pkStringExpression, 0, child.string()}}));
  p.Scripts.push_back(std::move(script));
  const std::string title = "Parent e2e " + tag_;
  TMemoryStream payload;
  ASSERT_TRUE(p.WriteBuildPayload("e2e", title, payload, 255, 0));
  const fs::path program = dir_ / "parent";
  ASSERT_TRUE(p.Plugins->BuildExecutable(payload, program.string(), nullptr));

  QProcess process;
  Start(process, program);
  // The first process it starts is number 0 of this parent.
  QDeadlineTimer deadline(30000);
  bool childUp = false;
  while (!deadline.hasExpired() && !(childUp = platform::FindWindowByTitle("ZEMI_GAGAH0")))
    if (process.waitForFinished(50)) break;
  const bool parentUp = platform::FindWindowByTitle(title);
  Stop(process, title);
  // The parent's end tells its children to quit.
  QDeadlineTimer gone(20000);
  bool childGone = false;
  while (!gone.hasExpired() && !(childGone = !platform::FindWindowByTitle("ZEMI_GAGAH0"))) QThread::msleep(50);
  if (!childGone) platform::PostWindowMessage("ZEMI_GAGAH0", platform::kWmClose, 0, 0);
  EXPECT_TRUE(parentUp);
  EXPECT_TRUE(childUp) << "no started player answered as ZEMI_GAGAH0";
  EXPECT_TRUE(childGone) << "the started player outlived its parent";
}

}  // namespace
}  // namespace tuvo
