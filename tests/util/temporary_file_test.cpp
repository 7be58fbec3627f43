/*
 * Checks how temporary files are created, recorded and removed, also after the program that made
 * them was killed. A TTemporaryFile makes files in a private folder and keeps their names in lists
 * stored in the registry under its own ListKey; cleanup goes by those lists. The key tells which
 * process owns a list, so a later start can clear what dead processes left and spare the files of
 * running ones. The fixture points the registry and TMPDIR into a fresh directory before a test
 * body makes its first object.
 */
#include "util/temporary_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/registry.h"
#include "util/report.h"
#include "util/settings.h"
#include "test_files.h"

namespace tuvo {
namespace {

using test::ReadFile;

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

void Touch(const std::string& path) { std::ofstream(path) << "x"; }

// A registry and a temporary folder of the test's own.
class TemporaryFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to come first: an invalid QTemporaryDir has an empty path, and "/tmp" built on that
    // would be the system's own folder.
    ASSERT_TRUE(dir_.isValid());
    root_ = dir_.path().toStdString();
    Save("TUVO_REGISTRY_DIR", root_ + "/reg");
    Save("TMPDIR", root_ + "/tmp");
    mkdir((root_ + "/tmp").c_str(), 0700);
    prev_ = SetReportHandler([this](ReportKind, const std::string& t) { reports_.push_back(t); });
  }
  void TearDown() override {
    // The handler captures this, so it must be taken out before the fixture is destroyed.
    SetReportHandler(prev_);
    for (auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
  }
  void Save(const char* name, const std::string& value) {
    const char* old = std::getenv(name);
    saved_.emplace_back(name, old ? old : "");
    setenv(name, value.c_str(), 1);
  }
  std::string ListValue(const TTemporaryFile& t, const char* value) {
    return ReadRegString(std::string("TemporaryLists\\") + t.ListKey() + "\\" + value, "<none>");
  }
  QTemporaryDir dir_;
  std::string root_;
  std::vector<std::pair<std::string, std::string>> saved_;
  ReportHandler prev_;
  std::vector<std::string> reports_;
};

TEST(SplitList, BothFormsGiveTheSameEntries) {
  // The separator is the three characters ;%; and may also stand in front of the first entry,
  // because both forms are found in the stored lists.
  EXPECT_EQ(TTemporaryFile::SplitList(";%;A;%;B"), (TStrings{"A", "B"}));
  EXPECT_EQ(TTemporaryFile::SplitList("A;%;B"), (TStrings{"A", "B"}));
  EXPECT_EQ(TTemporaryFile::SplitList(""), TStrings{});
  EXPECT_EQ(TTemporaryFile::SplitList(";%;"), TStrings{});
  // Doubled or trailing separators give no empty entries, so cleanup is not handed an empty path.
  EXPECT_EQ(TTemporaryFile::SplitList("A;%;;%;B;%;"), (TStrings{"A", "B"}));
  // A semicolon or percent sign alone belongs to the name; just the full sequence splits.
  EXPECT_EQ(TTemporaryFile::SplitList("a;b%;c"), TStrings{"a;b%;c"});
}

TEST_F(TemporaryFileTest, NamesAreNewPrivateFilesInAFolderOfOurOwn) {
  TTemporaryFile t;
  // The extension may be given with or without its dot; both names end in ".wav".
  std::string a = t.NewFileName(".wav"), b = t.NewFileName("wav");
  std::string folder = root_ + "/tmp/tuvo-" + std::to_string(geteuid()) + "/";
  for (const auto& n : {a, b}) {
    EXPECT_EQ(n.substr(0, folder.size()), folder);
    std::string base = n.substr(folder.size());
    EXPECT_EQ(base.substr(0, 2), "0_");
    EXPECT_EQ(base.substr(base.size() - 4), ".wav");
    // The base name looks like 0_123.wav, and stoi stops at the dot.
    int number = std::stoi(base.substr(2));
    EXPECT_GE(number, 0);
    EXPECT_LE(number, 65534);
    struct stat st {};
    // Uses lstat so that a symbolic link would show up as a link and fail the next check, where
    // stat would follow it. The empty file already exists at this point, which reserves the name.
    ASSERT_EQ(lstat(n.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 0);
  }
  EXPECT_NE(a, b);
  struct stat st {};
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(t.Files, (TStrings{a, b}));
}

TEST_F(TemporaryFileTest, TemporaryFolderSettingIsHonoured) {
  std::string mine = root_ + "/mine";
  mkdir(mine.c_str(), 0755);
  WriteRegString("TemporaryFolder", mine);
  TTemporaryFile t;
  // The 6 extra characters are "/tuvo-": the private subfolder is made inside the chosen folder
  // too, and files do not go straight into it.
  EXPECT_EQ(t.NewFileName("x").substr(0, mine.size() + 6), mine + "/tuvo-");
}

TEST_F(TemporaryFileTest, FolderTakenByALinkIsRefused) {
  std::string elsewhere = root_ + "/elsewhere";
  mkdir(elsewhere.c_str(), 0700);
  // The link sits on the exact name of the private folder. Its target is a directory of the same
  // user with mode 0700, so being a link is the one thing left to refuse.
  ASSERT_EQ(symlink(elsewhere.c_str(), (root_ + "/tmp/tuvo-" + std::to_string(geteuid())).c_str()), 0);
  TTemporaryFile t;
  EXPECT_THROW(t.NewFileName("x"), EFCreateError);
  std::string name = "unchanged";
  EXPECT_THROW(t.WriteTempFile("x", "ab", 2, name), EFCreateError);
}

TEST_F(TemporaryFileTest, WriteTempFileListsTheFileInTheSettingsAtOnce) {
  TTemporaryFile t;
  std::string name;
  t.WriteTempFile("dat", "hello", 5, name);
  ASSERT_FALSE(name.empty());
  EXPECT_EQ(ReadFile(name), "hello");
  // Extended from an empty value: the bare first entry.
  EXPECT_EQ(ListValue(t, "DeleteList"), name);
  std::string second;
  t.WriteTempFile(".dat", "", 0, second);
  // Extending a list that is not empty puts the separator between the entries, while SaveLists
  // below writes the whole list anew with a separator in front of each one. SplitList reads both
  // forms alike.
  EXPECT_EQ(ListValue(t, "DeleteList"), name + ";%;" + second);
  t.SaveLists();
  EXPECT_EQ(ListValue(t, "DeleteList"), ";%;" + name + ";%;" + second);
  EXPECT_EQ(ListValue(t, "DeleteFolder"), "");
  EXPECT_TRUE(reports_.empty());
}

TEST_F(TemporaryFileTest, CleanupDeletesFilesAndEmptyFoldersOnly) {
  TTemporaryFile t;
  std::string full = root_ + "/full", empty = root_ + "/empty", gone = root_ + "/gone";
  mkdir(full.c_str(), 0700);
  mkdir(empty.c_str(), 0700);
  Touch(full + "/keep");
  std::string name;
  t.WriteTempFile("a", "1", 1, name);
  // This path never existed. Its entry must vanish from the lists without trouble, as for a file
  // that someone else has deleted.
  t.Files.push_back(gone);
  t.Folders = {full, empty, gone};
  t.Cleanup();
  EXPECT_FALSE(Exists(name));
  EXPECT_FALSE(Exists(empty));
  EXPECT_TRUE(Exists(full + "/keep"));
  EXPECT_TRUE(t.Files.empty());
  EXPECT_EQ(t.Folders, TStrings{full});  // still holds files: stays listed
  EXPECT_EQ(ListValue(t, "DeleteList"), "");
  // Cleanup also stores the shortened lists, so the folder that could not be removed is remembered
  // for a later attempt.
  EXPECT_EQ(ListValue(t, "DeleteFolder"), ";%;" + full);
}

TEST_F(TemporaryFileTest, DestructionDeletesEverythingAndDropsTheInstanceLists) {
  std::string name, key;
  {
    TTemporaryFile t;
    // Key and name are copied out of the scope because they are checked after the destructor has
    // run.
    key = t.ListKey();
    t.WriteTempFile("a", "1", 1, name);
    ASSERT_TRUE(Exists(name));
  }
  EXPECT_FALSE(Exists(name));
  platform::TRegistry reg;
  EXPECT_FALSE(reg.KeyExists("SOFTWARE\\Screen Tuvo Design\\TemporaryLists\\" + key));
}

TEST_F(TemporaryFileTest, TwoInstancesOfOneProcessKeepSeparateLists) {
  TTemporaryFile a, b;
  EXPECT_NE(a.ListKey(), b.ListKey());
  std::string fa, fb;
  a.WriteTempFile("a", "1", 1, fa);
  b.WriteTempFile("b", "2", 1, fb);
  // Saving one instance must not touch the other's list, which still shows the bare form written
  // by WriteTempFile.
  a.SaveLists();
  EXPECT_EQ(ListValue(b, "DeleteList"), fb);
  EXPECT_TRUE(IsListOwnerRunning(a.ListKey()));
}

TEST_F(TemporaryFileTest, ListsOfAListedDeadProcessLoadOnlyWhatStillExists) {
  // A list written by a process that is gone (pid 0 never names one).
  std::string a = root_ + "/a", b = root_ + "/b", folder = root_ + "/f";
  // Just b and the folder are created; a is listed but missing, so the cleanup has to pass over
  // it. The two lists use the two stored forms, with and without the leading separator.
  Touch(b);
  mkdir(folder.c_str(), 0700);
  WriteRegString("TemporaryLists\\deadbeef_0_1_1\\DeleteList", ";%;" + a + ";%;" + b);
  WriteRegString("TemporaryLists\\deadbeef_0_1_1\\DeleteFolder", folder);
  EXPECT_FALSE(IsListOwnerRunning("deadbeef_0_1_1"));
  TTemporaryFile::CleanupLeftovers();
  EXPECT_FALSE(Exists(b));
  EXPECT_FALSE(Exists(folder));
  platform::TRegistry reg;
  EXPECT_FALSE(reg.KeyExists("SOFTWARE\\Screen Tuvo Design\\TemporaryLists\\deadbeef_0_1_1"));
}

// A second program running beside us keeps its files; once it is killed its
// leftovers go at the next start.
TEST_F(TemporaryFileTest, LeftoversOfAKilledProcessGoAtTheNextStartLiveOnesStay) {
  // The first pipe brings the file name to the parent. Nothing is ever written to the second; it
  // is there to keep the child waiting.
  int toParent[2], toChild[2];
  ASSERT_EQ(pipe(toParent), 0);
  ASSERT_EQ(pipe(toChild), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    TTemporaryFile t;
    std::string name;
    t.WriteTempFile("wav", "data", 4, name);
    std::string folder = root_ + "/childfolder";
    mkdir(folder.c_str(), 0700);
    t.Folders.push_back(folder);
    // Adding to Folders changes the object alone. Without this save the folder would not be in the
    // registry when the child is killed, and nobody could find it later.
    t.SaveLists();
    // The newline marks the end of the name for the parent, which reads byte by byte.
    name += "\n";
    if (write(toParent[1], name.data(), name.size()) < 0) _exit(1);
    char c;
    // The child holds a write end of this pipe itself, so the read does not see an end of file and
    // blocks until the kill.
    if (read(toChild[0], &c, 1) < 0) _exit(1);  // runs until killed
    // Leaves without running destructors or the test runner's own exit code in the child.
    _exit(0);
  }
  std::string name;
  char c;
  while (read(toParent[0], &c, 1) == 1 && c != '\n') name += c;
  ASSERT_TRUE(Exists(name));

  StartTemporaryFiles();  // another program starts while the child runs
  EXPECT_TRUE(Exists(name));
  EXPECT_TRUE(Exists(root_ + "/childfolder"));

  // SIGKILL cannot be caught, so the child's TTemporaryFile is never destroyed and its files and
  // lists stay behind.
  kill(pid, SIGKILL);
  int status = 0;
  // Until it is waited for, a killed child remains as a zombie that still holds its pid. The owner
  // check further down needs the process to be really gone.
  waitpid(pid, &status, 0);
  StopTemporaryFiles();
  StartTemporaryFiles();  // the next start
  EXPECT_FALSE(Exists(name));
  EXPECT_FALSE(Exists(root_ + "/childfolder"));
  platform::TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("SOFTWARE\\Screen Tuvo Design\\TemporaryLists", false));
  for (const auto& owner : reg.GetKeyNames()) EXPECT_TRUE(IsListOwnerRunning(owner)) << owner;
  StopTemporaryFiles();
  for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) close(fd);
}

TEST(ProcessIdentity, NamesARunningProcessOnly) {
  std::string me = ProcessIdentity(getpid());
  EXPECT_FALSE(me.empty());
  // A list key is the identity followed by an underscore and a further part. The check looks at
  // the identity in front.
  EXPECT_TRUE(IsListOwnerRunning(me + "_1"));
  EXPECT_FALSE(IsListOwnerRunning(me + "x_1"));  // same pid, other start time
  EXPECT_EQ(ProcessIdentity(0), "");
  // Malformed owners count as not running: no separate parts, a pid that is not a number, and a
  // pid too large for 32 bits.
  EXPECT_FALSE(IsListOwnerRunning("garbage"));
  EXPECT_FALSE(IsListOwnerRunning("a_b_c_d"));
  EXPECT_FALSE(IsListOwnerRunning("a_99999999999_c_d"));
}

}  // namespace
}  // namespace tuvo
