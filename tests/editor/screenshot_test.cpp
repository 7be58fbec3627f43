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
#include "under_xvfb.h"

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
  if (!test::HasXvfb()) GTEST_SKIP() << "Xvfb is not installed";
  QFile::remove(kShot);
  test::RunUnderXvfb("EditorScreenshot.DISABLED_SaveMainWindow", "1280x800x24", 120000);
  if (HasFatalFailure()) return;
  const QImage shot(kShot);
  ASSERT_FALSE(shot.isNull());
  EXPECT_GE(shot.width(), 600);
}

}  // namespace
}  // namespace tuvo
