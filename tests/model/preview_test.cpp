// Preview: the files written to the editor's temporary folder, the player started as
// a process of its own with its argument list, and closing a running preview player.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QThread>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "model/kpf_editor.h"
#include "model/target_settings.h"
#include "platform/window_messages.h"
#include "tiny_project.h"
#include "util/settings.h"
#include "util/stream_io.h"
#include "util/temporary_file.h"

namespace tuvo {
namespace {

namespace fs = std::filesystem;

// Reads in binary mode so that two project files can be compared byte for byte. A file that cannot
// be opened gives an empty string, so a missing file and an empty one look alike here.
std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Splits at newlines. The newline that ends the last line adds no entry, so "a\nb\n" gives two
// lines, while an empty argument printed by the fake player still gives an empty one.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Waits (bounded) for a condition; false when the time ran out.
template <typename F>
bool WaitFor(F done, int ms = 20000) {
  QDeadlineTimer deadline(ms);
  while (!deadline.hasExpired()) {
    if (done()) return true;
    QThread::msleep(20);
  }
  // One last look after the deadline, so a condition that came true during the final 20 ms sleep
  // still counts.
  return done();
}

// Gone, or a zombie nobody has reaped yet.
bool ProcessEnded(int64_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return true;
  std::string line;
  std::getline(stat, line);
  // The line reads "pid (name) state ...", and the name may itself hold spaces or parentheses, so
  // the state is found from the last ')'. For "12 (a) b) Z 1" the letter two places after that one
  // is Z. A line too short to hold a state counts as ended.
  const size_t close = line.rfind(')');
  return close == std::string::npos || close + 2 >= line.size() || line[close + 2] == 'Z';
}

// A project whose breakpoints are given by the test.
class TEditorWithBreakpoints : public TKPFEditor {
 public:
  std::vector<int32_t> Items;  // three integers a breakpoint
  bool HasBreakpoints() const override { return !Items.empty(); }
  void WriteBreakpoints(TStream& Stream) const override {
    // The count is in breakpoints, not integers: three items give a count of 1, and the values
    // then follow in order without separators.
    WriteInteger(static_cast<int32_t>(Items.size() / 3), Stream);
    for (int32_t v : Items) WriteInteger(v, Stream);
  }
};

// Gives each test a folder of its own and points the environment at it. The values found before
// are kept in saved_ and put back afterwards, since the environment belongs to the whole test
// process.
class PreviewTest : public testing::Test {
 protected:
  void SetUp() override {
    // A short folder of our own: local socket paths are short, and the preview file
    // has a fixed name.
    char tmpl[] = "/tmp/tuvo-pv-XXXXXX";
    // mkdtemp writes the chosen name over the X's, which is why the template is a local array and
    // not a string literal.
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    // The runtime folder is made with mkdir because the mode matters: XDG_RUNTIME_DIR has to be
    // accessible to its owner alone.
    ASSERT_EQ(::mkdir((dir_ / "run").c_str(), 0700), 0);
    fs::create_directories(dir_ / "tmp");
    fs::create_directories(dir_ / "registry");
    fs::create_directories(dir_ / "config");
    // The space in the name is deliberate: it makes the "-dll" argument go through the "_$_"
    // replacement.
    editorFolder_ = dir_ / "Program Files";
    fs::create_directories(editorFolder_);
    Save("XDG_RUNTIME_DIR", (dir_ / "run").string());
    Save("TUVO_REGISTRY_DIR", (dir_ / "registry").string());
    Save("TMPDIR", (dir_ / "tmp").string());
    Save("XDG_CONFIG_HOME", (dir_ / "config").string());
    Save("HOME", dir_.string());
    Save("DISPLAY", std::nullopt);
    // Asked for after TMPDIR has been redirected, so that the tests look for preview files below
    // dir_.
    temp_ = GetTempFolder();
    list_ = std::make_unique<TTemporaryFile>();
  }
  // The order matters: a player still running is killed first, the temporary file list goes while
  // its folder exists, then the environment is restored, and the folder is removed last.
  void TearDown() override {
    // Zero and negative numbers would address process groups in kill, so a test that started no
    // player must not get that far.
    if (pid_ > 0 && !ProcessEnded(pid_)) ::kill(static_cast<pid_t>(pid_), SIGKILL);
    list_.reset();
    // Restored backwards, so that a variable saved twice ends with the value it had before the
    // first change.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second)
        setenv(it->first.c_str(), it->second->c_str(), 1);
      else
        unsetenv(it->first.c_str());
    }
    fs::remove_all(dir_);
  }
  void Save(const std::string& name, const std::optional<std::string>& value) {
    const char* old = std::getenv(name.c_str());
    // The old value is copied before setenv can invalidate the pointer. An unset variable is kept
    // as nullopt, distinct from one set to an empty text.
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value)
      setenv(name.c_str(), value->c_str(), 1);
    else
      unsetenv(name.c_str());
  }

  // A stand-in player that writes down its folder and its arguments, one a line.
  fs::path FakePlayer() {
    const fs::path script = editorFolder_ / "tuvo";
    // The arguments go to a ".part" file that is renamed when complete, so a test that sees
    // ".args" can read it at once. The folder is written earlier still. The stream is a temporary,
    // closed at the end of this statement and so before the script is run.
    std::ofstream(script) << "#!/bin/sh\n"
                             "pwd > \"$0.cwd\"\n"
                             "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args.part\"\n"
                             "mv \"$0.args.part\" \"$0.args\"\n";
    fs::permissions(script, fs::perms::owner_all);
    return script;
  }

  void MakeProject(TKPFEditor& p, const fs::path& player) {
    test::MakeTinyProject(p, editorFolder_.string());
    p.Plugins->PreviewFilename = player.string();
    // The project gets a plain pointer while the fixture keeps ownership. Projects are locals of
    // the test bodies and are gone before TearDown destroys the list.
    p.PreviewTemporaryFiles = list_.get();
  }

  fs::path dir_, editorFolder_;
  std::string temp_;
  std::unique_ptr<TTemporaryFile> list_;
  // Filled in by Preview and read by TearDown. Zero means that there is no process to kill.
  int64_t pid_ = 0;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(PreviewArguments, DebugSwitchPreviewFileLibraryFolderThenTheCallersArguments) {
  // Spaces are replaced in the library folder alone: the preview path keeps its own, and the
  // caller's arguments pass through untouched.
  EXPECT_EQ(PreviewArguments("/t/Screen Tuvo Design/", "/opt/Program Files/tuvo/", {"-KPFPath/home/a_$_b/"}),
            (std::vector<std::string>{"-debug", "/t/Screen Tuvo Design/preview.tmp", "-dll/opt/Program_$_Files/tuvo/",
                                      "-KPFPath/home/a_$_b/"}));
  // A library folder without a final slash gets one, "/e" becoming "-dll/e/", and a caller's
  // argument with a space stays a single argument.
  EXPECT_EQ(PreviewArguments("/t/", "/e", {"-SCRPREVIEW", "/p q/"}),
            (std::vector<std::string>{"-debug", "/t/preview.tmp", "-dll/e/", "-SCRPREVIEW", "/p q/"}));
}

TEST_F(PreviewTest, WritesThePreviewFileAndStartsThePlayerWithItsArguments) {
  TKPFEditor p;
  const fs::path player = FakePlayer();
  MakeProject(p, player);
  p.Modified = true;
  int changes = 0;
  std::vector<int> notes;
  p.OnChange = [&](TKPF*) { ++changes; };
  p.OnCommand = [&](const void*, uint8_t code, const CommandParam&, const CommandParam&) { notes.push_back(code); };
  std::ofstream(temp_ + "preview.bp") << "older";
  const fs::path cwd = fs::current_path();

  const std::vector<std::string> extra = {"-KPFPath/home/my_$_projects/"};
  ASSERT_TRUE(p.Preview(extra, &pid_));
  // Preview returns without waiting for the player to finish, so its output has to be waited for.
  ASSERT_TRUE(WaitFor([&] { return fs::exists(player.string() + ".args"); }));
  EXPECT_EQ(Lines(ReadText(player.string() + ".args")), PreviewArguments(temp_, editorFolder_.string(), extra));
  EXPECT_EQ(Lines(ReadText(player.string() + ".args"))[2], "-dll" + (dir_ / "Program_$_Files").string() + "/");
  // The player runs in the temporary folder; the editor stays where it was.
  EXPECT_EQ(ReadText(player.string() + ".cwd"), temp_.substr(0, temp_.size() - 1) + "\n");
  EXPECT_EQ(fs::current_path(), cwd);
  // The user's project is neither marked saved nor told so.
  EXPECT_TRUE(p.Modified);
  EXPECT_EQ(changes, 0);
  EXPECT_TRUE(notes.empty());

  TKPFEditor loaded;
  loaded.LoadFromFile(temp_ + "preview.tmp");
  ASSERT_EQ(loaded.Animations.size(), 1u);
  EXPECT_EQ(loaded.Animations[0]->Name, "Stand");
  // Without breakpoints an older breakpoint file stays as it was.
  EXPECT_EQ(ReadText(temp_ + "preview.bp"), "older");
  EXPECT_NE(std::find(list_->Files.begin(), list_->Files.end(), temp_ + "preview.bak"), list_->Files.end());

  // The next preview keeps the previous file as "preview.bak".
  const std::string first = ReadText(temp_ + "preview.tmp");
  p.Animations[0]->Name = "Renamed";
  // Previews reuse the cached record of an animation. Without clearing it, the new name would not
  // reach the file and both previews would be equal.
  p.Animations[0]->Cache.Clear();
  // Removed so that the next wait cannot be satisfied by what the first player left.
  fs::remove(player.string() + ".args");
  ASSERT_TRUE(p.Preview({}, &pid_));
  ASSERT_TRUE(WaitFor([&] { return fs::exists(player.string() + ".args"); }));
  EXPECT_EQ(ReadText(temp_ + "preview.bak"), first);
  EXPECT_NE(ReadText(temp_ + "preview.tmp"), first);
  EXPECT_EQ(std::count(list_->Files.begin(), list_->Files.end(), temp_ + "preview.bak"), 1);
  EXPECT_FALSE(fs::exists(temp_ + "preview.BAK"));
}

TEST_F(PreviewTest, BreakpointsAreWrittenBesideThePreviewFile) {
  TEditorWithBreakpoints p;
  const fs::path player = FakePlayer();
  MakeProject(p, player);
  p.Items = {1, 7, 3};
  ASSERT_TRUE(p.Preview({}, &pid_));
  TMemoryStream bp;
  bp.LoadFromFile(temp_ + "preview.bp");
  // Four little-endian integers: the count 1, then 1, 7 and 3.
  EXPECT_EQ(bp.Bytes(), (std::vector<uint8_t>{1, 0, 0, 0, 1, 0, 0, 0, 7, 0, 0, 0, 3, 0, 0, 0}));
}

TEST_F(PreviewTest, AMissingPlayerStartsNothingAndLeavesTheProjectAsItWas) {
  TKPFEditor p;
  MakeProject(p, editorFolder_ / "no-such-player");
  p.Modified = false;
  EXPECT_FALSE(p.Preview({}, &pid_));
  EXPECT_FALSE(p.Modified);
  EXPECT_EQ(p.Animations.size(), 1u);
  // The preview file is written before the player is started, so it is there even though the start
  // failed.
  EXPECT_TRUE(fs::exists(temp_ + "preview.tmp"));
}

TEST_F(PreviewTest, ARunningPreviewPlayerClosesWhenAsked) {
  EXPECT_FALSE(ClosePreviewPlayer());  // none runs: nothing happens
  TKPFEditor p;
  MakeProject(p, TUVO_MODEL_PLAYER_BIN);
  ASSERT_TRUE(p.Preview({}, &pid_));
  // A started process has no window at first, so the request to close waits until the title can be
  // found.
  ASSERT_TRUE(WaitFor([] { return platform::FindWindowByTitle("Screen Tuvo Viewer"); }, 30000))
      << "the preview player did not come up";
  EXPECT_FALSE(ProcessEnded(pid_));
  EXPECT_TRUE(ClosePreviewPlayer());
  EXPECT_TRUE(WaitFor([&] { return ProcessEnded(pid_); }, 20000));
  EXPECT_FALSE(platform::FindWindowByTitle("Screen Tuvo Viewer"));
}

}  // namespace
}  // namespace tuvo
