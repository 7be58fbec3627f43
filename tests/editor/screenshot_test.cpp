// A picture of the main window for people to look at: the run saves it to
// build/artifacts/editor-main-window.png on a virtual X screen.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include "editor/main_window.h"
#include "editor/project_window.h"
#include "util/settings.h"
#include "editor_test_support.h"

namespace tuvo {
namespace {

const char* const kShot = TUVO_BINARY_DIR "/artifacts/editor-main-window.png";

// Runs on a virtual screen, started by the test below.
TEST(EditorScreenshot, DISABLED_SaveMainWindow) {
  // Settings of its own: the picture is of the main window, not of the welcome box.
  QTemporaryDir registry;
  qputenv("TUVO_REGISTRY_DIR", registry.path().toLocal8Bit());
  WriteRegInteger("DONOTSHOW", 1);
  test::App();
  TfmTuvo window({});
  window.AddProjectWindow(new TfmProject("NONAME"));
  window.resize(1024, 700);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 10000));
  QApplication::processEvents();
  QDir().mkpath(TUVO_BINARY_DIR "/artifacts");
  ASSERT_TRUE(window.grab().save(kShot));
}

TEST(EditorScreenshot, SavedUnderAVirtualScreen) {
  if (QStandardPaths::findExecutable("Xvfb").isEmpty()) GTEST_SKIP() << "Xvfb is not installed";
  QFile::remove(kShot);
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "xcb");
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::ForwardedChannels);
  p.start(TUVO_SOURCE_DIR "/tests/with-xvfb", {"1280x800x24", QFileInfo("/proc/self/exe").symLinkTarget(),
                 "--gtest_also_run_disabled_tests", "--gtest_filter=EditorScreenshot.DISABLED_SaveMainWindow"});
  ASSERT_TRUE(p.waitForFinished(120000));
  ASSERT_EQ(p.exitCode(), 0);
  const QImage shot(kShot);
  ASSERT_FALSE(shot.isNull());
  EXPECT_GE(shot.width(), 600);
}

}  // namespace
}  // namespace tuvo
