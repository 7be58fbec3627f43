// A player start deletes what ended runs of either program left listed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/registry.h"
#include "util/settings.h"

namespace tuvo {
namespace {

TEST(PlayerStart, LeftoversOfAnEndedRunAreDeleted) {
  QTemporaryDir dir("/tmp/tuvo-start-XXXXXX");
  ASSERT_TRUE(dir.isValid());
  const std::string root = dir.path().toStdString();
  const std::string registry = root + "/registry", runtime = root + "/run";
  std::filesystem::create_directories(registry);
  std::filesystem::create_directories(root + "/tmp");
  ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
  const std::string leftover = root + "/tmp/0_123.wav";
  std::ofstream(leftover) << "x";

  const char* old = std::getenv("TUVO_REGISTRY_DIR");
  const std::string saved = old ? old : "";
  setenv("TUVO_REGISTRY_DIR", registry.c_str(), 1);
  // The list of a run that is gone (pid 0 never names a process).
  WriteRegString("TemporaryLists\\deadbeef_0_1_1\\DeleteList", ";%;" + leftover);

  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime));
  env.insert("TUVO_REGISTRY_DIR", QString::fromStdString(registry));
  env.insert("TMPDIR", QString::fromStdString(root + "/tmp"));
  env.insert("HOME", QString::fromStdString(root));
  env.remove("DISPLAY");
  p.setProcessEnvironment(env);
  // A project that cannot be read: the player reports it and ends.
  p.start(TUVO_PLAYER_BIN, {QString::fromStdString(root + "/missing.kpf")});
  ASSERT_TRUE(p.waitForStarted(10000));
  ASSERT_TRUE(p.waitForFinished(30000));

  EXPECT_FALSE(std::filesystem::exists(leftover));
  platform::TRegistry reg;
  EXPECT_FALSE(reg.KeyExists("\\SOFTWARE\\Screen Tuvo Design\\TemporaryLists\\deadbeef_0_1_1"));
  // Nor does the player's own list outlive it.
  if (reg.OpenKey("\\SOFTWARE\\Screen Tuvo Design\\TemporaryLists", false)) {
    EXPECT_TRUE(reg.GetKeyNames().empty());
  }
  setenv("TUVO_REGISTRY_DIR", saved.c_str(), 1);
}

}  // namespace
}  // namespace tuvo
