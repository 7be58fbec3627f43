/*
 * Tests autostart entries, the quoting of command lines in desktop files, and starting programs
 * detached. The fixture points XDG_CONFIG_HOME into a temporary folder, so entries are written
 * there and not in the user's own configuration. The quoting test needs no files and runs without
 * the fixture.
 */
#include "platform/shell.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "test_files.h"

namespace tuvo::platform {
namespace {

using test::ReadFile;

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    const char* old = std::getenv("XDG_CONFIG_HOME");
    old_ = old ? old : "";
    // The "cfg" folder does not exist yet, so writing an entry has to create the folders on its
    // path.
    setenv("XDG_CONFIG_HOME", (dir_.path().toStdString() + "/cfg").c_str(), 1);
  }
  void TearDown() override { setenv("XDG_CONFIG_HOME", old_.c_str(), 1); }
  QTemporaryDir dir_;
  std::string old_;
};

TEST_F(ShellTest, AutostartEntryIsWrittenAndRemoved) {
  std::string path = AutostartFileName("My Deskling");
  EXPECT_EQ(path, dir_.path().toStdString() + "/cfg/autostart/My Deskling.desktop");
  EXPECT_FALSE(AutostartEntryExists("My Deskling"));
  ASSERT_TRUE(WriteAutostartEntry("My Deskling", "/opt/My Deskling/deskling"));
  EXPECT_TRUE(AutostartEntryExists("My Deskling"));
  EXPECT_EQ(ReadFile(path),
            "[Desktop Entry]\nType=Application\nName=My Deskling\n"
            "Exec=\"/opt/My Deskling/deskling\"\nTerminal=false\nX-GNOME-Autostart-enabled=true\n");
  EXPECT_TRUE(RemoveAutostartEntry("My Deskling"));
  EXPECT_FALSE(AutostartEntryExists("My Deskling"));
  EXPECT_TRUE(RemoveAutostartEntry("My Deskling"));  // nothing left is success
}

// The title becomes a single file name: slashes and line ends turn into underscores. A title of
// ".." gets an underscore in front, and with the ending ".desktop" the result is "_...desktop".
TEST_F(ShellTest, TitleCannotLeaveTheAutostartFolder) {
  EXPECT_EQ(AutostartFileName("../../evil"), dir_.path().toStdString() + "/cfg/autostart/.._.._evil.desktop");
  EXPECT_EQ(AutostartFileName(".."), dir_.path().toStdString() + "/cfg/autostart/_...desktop");
  EXPECT_EQ(AutostartFileName("a\nb"), dir_.path().toStdString() + "/cfg/autostart/a_b.desktop");
}

// Two escapes are applied in turn. Inside quotes a backslash goes before each special character,
// and then every backslash is doubled for the desktop file. So a\b first becomes a\\b and ends
// with four backslashes, while $HOME ends with two in front of it. A percent sign is doubled
// because a single one starts a field code.
TEST(DesktopExecLine, ArgumentsAreQuotedAndEscaped) {
  struct Case {
    std::vector<std::string> args;
    const char* line;
  } cases[] = {
      {{"/usr/bin/tuvo"}, "/usr/bin/tuvo"},
      {{"/a b/p", "x"}, "\"/a b/p\" x"},
      {{"/p", "100%"}, "/p 100%%"},
      {{"/p", "$HOME"}, "/p \"\\\\$HOME\""},
      {{"/p", "say \"hi\""}, "/p \"say \\\\\"hi\\\\\"\""},
      {{"/p", "a\\b"}, "/p \"a\\\\\\\\b\""},
      {{"/p", ""}, "/p \"\""},
      {{"/p", "a;rm -rf ~"}, "/p \"a;rm -rf ~\""},
  };
  for (const auto& c : cases) {
    std::vector<std::string> rest(c.args.begin() + 1, c.args.end());
    EXPECT_EQ(DesktopExecLine(c.args[0], rest), c.line);
  }
}

// With sh -c the first argument after the script becomes $0, here the output file, and the rest
// become "$@". printf repeats its format for each of the three, which gives "a b|$(x)|;|".
TEST_F(ShellTest, StartDetachedPassesArgumentsUnchanged) {
  std::string out = dir_.path().toStdString() + "/out.txt";
  int64_t pid = 0;
  // The arguments reach the program as they are: no shell reads them.
  ASSERT_TRUE(StartDetached("/bin/sh", {"-c", "printf '%s|' \"$@\" > \"$0\"", out, "a b", "$(x)", ";"},
                            dir_.path().toStdString(), &pid));
  EXPECT_GT(pid, 0);
  // The program runs on its own, so the test polls for its output, at most 500 times 10 ms, or
  // about five seconds.
  for (int i = 0; i < 500 && ReadFile(out).empty(); ++i) usleep(10000);
  EXPECT_EQ(ReadFile(out), "a b|$(x)|;|");
  EXPECT_FALSE(StartDetached("/no/such/program", {}));
}

}  // namespace
}  // namespace tuvo::platform
