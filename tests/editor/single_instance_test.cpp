/*
 * Runs the built editor as separate processes to check how copies find each other, hand over a
 * project and end. The fixture gives the test and its children the same private runtime and
 * registry folders, so the test can look up their windows and read their settings from outside.
 * Each scenario starts a process, waits for its window title or its exit, and then checks state
 * and exit code. Waiting for the first copy to listen before starting a second is essential. A
 * last test checks the guard object inside this process.
 */
#include "editor/single_instance.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include "editor_test_support.h"
#include "model/kpf_editor.h"
#include "platform/window_messages.h"
#include "util/settings.h"

namespace tuvo {
namespace {

// Starts real editors in a runtime, registry and temporary folder of their own.
class EditorProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::App();
    // Local sockets need short paths: the runtime folder lives right under /tmp.
    ASSERT_TRUE(dir.isValid());
    for (const char* sub : {"run", "registry", "tmp", "home"}) QDir().mkpath(dir.filePath(sub));
    QFile::setPermissions(dir.filePath("run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    oldRegistry = qgetenv("TUVO_REGISTRY_DIR");
    // Set in this process as well, because RecentFiles and the window lookups run here and must
    // see what the editors write. It also has to precede the systemEnvironment() snapshot below,
    // from which the children inherit both variables.
    qputenv("XDG_RUNTIME_DIR", dir.filePath("run").toLocal8Bit());
    qputenv("TUVO_REGISTRY_DIR", dir.filePath("registry").toLocal8Bit());
    env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("TMPDIR", dir.filePath("tmp"));
    env.insert("HOME", dir.filePath("home"));
    env.insert("XDG_CONFIG_HOME", dir.filePath("home"));
  }
  void TearDown() override {
    // A failed ASSERT leaves a test early with editors still running, so they are killed here
    // before the temporary folder is deleted with the fixture.
    for (auto& p : processes) {
      if (p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(5000);
      }
    }
    qputenv("XDG_RUNTIME_DIR", oldRuntime);
    qputenv("TUVO_REGISTRY_DIR", oldRegistry);
  }
  QProcess& Start(const QString& program, const QStringList& args) {
    // Held by pointer so that the returned reference stays valid when a later Start makes the
    // vector grow.
    processes.push_back(std::make_unique<QProcess>());
    QProcess& p = *processes.back();
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    EXPECT_TRUE(p.waitForStarted(10000));
    return p;
  }
  QString RecentFiles() { return QString::fromStdString(ReadRegString("RecentFiles", "")); }
  bool WaitListening(const std::string& title) {
    // qWaitFor keeps processing events while it polls, and gives up after 20 seconds with false.
    return QTest::qWaitFor([&] { return platform::FindWindowByTitle(title); }, 20000);
  }

  QTemporaryDir dir{"/tmp/tuvo-editor-XXXXXX"};
  QProcessEnvironment env;
  std::vector<std::unique_ptr<QProcess>> processes;
  QByteArray oldRuntime, oldRegistry;
};

TEST_F(EditorProcessTest, ASecondStartHandsItsProjectToTheFirst) {
  const QString editor = TUVO_EDITOR_BIN;
  QProcess& first = Start(editor, {});
  // Without this wait the second process could start before the first is listening and become the
  // first itself.
  ASSERT_TRUE(WaitListening("TRVSingleInstance tuvodesign"));
  const QString project = dir.filePath("walk.kpf");
  {
    // Saving an empty project gives the second copy a real file to pass on.
    TKPFEditor empty;
    ASSERT_TRUE(empty.SaveToFile(project.toStdString()));
  }

  QProcess& second = Start(editor, {project});
  ASSERT_TRUE(second.waitForFinished(20000));
  EXPECT_EQ(second.exitCode(), 0);
  // The second copy ends with 0 after the hand-over while the first must survive it.
  EXPECT_EQ(first.state(), QProcess::Running);
  // The first copy opened it: it is now its newest recent file.
  EXPECT_TRUE(QTest::qWaitFor([&] { return RecentFiles() == project; }, 20000)) << RecentFiles().toStdString();

  // Asking the window to close lets the editor end by itself with exit code 0, which kill() would
  // not give.
  ASSERT_TRUE(platform::PostCloseMessage("Screen Tuvo Design"));
  ASSERT_TRUE(first.waitForFinished(20000));
  EXPECT_EQ(first.exitCode(), 0);
  // Nothing of the hand-over is left in the runtime folder.
  for (const QString& name : QDir(dir.filePath("run/screen-tuvo")).entryList(QDir::Files))
    EXPECT_FALSE(name.startsWith("args-")) << name.toStdString();
}

TEST_F(EditorProcessTest, CopiesUnderAnotherFileNameRunSideBySide) {
  // The name after the prefix in the window title follows the program's file name: tuvodesign and
  // tuvodesign-copy give two titles, so neither copy takes the other for its first instance.
  const QString copy = dir.filePath("tuvodesign-copy");
  ASSERT_TRUE(QFile::copy(TUVO_EDITOR_BIN, copy));
  QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::ExeOwner);
  QProcess& first = Start(TUVO_EDITOR_BIN, {});
  ASSERT_TRUE(WaitListening("TRVSingleInstance tuvodesign"));
  QProcess& second = Start(copy, {});
  EXPECT_TRUE(WaitListening("TRVSingleInstance tuvodesign-copy"));
  EXPECT_EQ(first.state(), QProcess::Running);
  EXPECT_EQ(second.state(), QProcess::Running);
}

TEST_F(EditorProcessTest, TheUninstallSwitchRemovesTheTemporaryFolderAndEnds) {
  // Lies under the TMPDIR given to the children, so the switch works on this folder and not on the
  // machine's real temporary one.
  const QString folder = dir.filePath("tmp/Screen Tuvo Design");
  QDir().mkpath(folder);
  // A file inside makes the folder non-empty, so removing it has to include its contents.
  QFile f(folder + "/ScreenTuvo.exe");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  QProcess& p = Start(TUVO_EDITOR_BIN, {"/u"});
  ASSERT_TRUE(p.waitForFinished(20000));
  EXPECT_EQ(p.exitCode(), 0);
  EXPECT_FALSE(QFile::exists(folder + "/ScreenTuvo.exe"));
  EXPECT_FALSE(QDir(folder).exists());
  EXPECT_FALSE(platform::FindWindowByTitle("TRVSingleInstance tuvodesign"));  // no window came up
  // Nothing to remove is no error either.
  QProcess& again = Start(TUVO_EDITOR_BIN, {"/u"});
  ASSERT_TRUE(again.waitForFinished(20000));
  EXPECT_EQ(again.exitCode(), 0);
}

TEST(SingleInstance, OneGuardPerProcess) {
  // The first guard stays alive through the try block, which is what makes the second construction
  // throw.
  TRVSingleInstance guard("guard-test");
  try {
    TRVSingleInstance second("guard-test");
    FAIL() << "a second guard was allowed";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "Only one instance is allowed");
  }
}

}  // namespace
}  // namespace tuvo
