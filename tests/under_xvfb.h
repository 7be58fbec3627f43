// Runs one disabled test of this very test program again on a virtual X screen of its
// own (tests/with-xvfb), for the tests that need a real X server's windows.
#pragma once

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <utility>
#include <vector>

namespace tuvo::test {

inline bool HasXvfb() { return !QStandardPaths::findExecutable("Xvfb").isEmpty(); }

// filter names the test ("Suite.DISABLED_Name"); env is added to the child's environment.
inline void RunUnderXvfb(const QString& filter, const QString& screen = "320x240x24", int timeoutMs = 60000,
                         const std::vector<std::pair<QString, QString>>& env = {}) {
  QProcess p;
  QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
  e.insert("QT_QPA_PLATFORM", "xcb");
  for (const auto& [name, value] : env) e.insert(name, value);
  p.setProcessEnvironment(e);
  p.setProcessChannelMode(QProcess::ForwardedChannels);
  p.start(TUVO_SOURCE_DIR "/tests/with-xvfb", {screen, QFileInfo("/proc/self/exe").symLinkTarget(),
                                               "--gtest_also_run_disabled_tests", "--gtest_filter=" + filter});
  ASSERT_TRUE(p.waitForFinished(timeoutMs));
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 0);
}

}  // namespace tuvo::test
