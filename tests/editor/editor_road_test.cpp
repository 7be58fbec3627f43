// The whole road as a user takes it: a new project in the editor, pictures imported
// into an animation, saved, built into a program, and that program's character seen
// on a virtual X screen. The outer test drives the editor (offscreen); the inner one
// (disabled in a normal run) runs the built program under tests/with-xvfb.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QtTest/QTest>

#include "editor/dialogs/build_executable.h"
#include "editor/main_window.h"
#include "editor_test_support.h"
#include "model/kpf_editor.h"
#include "model/target_settings.h"
#include "under_xvfb.h"

namespace tuvo {
namespace {

constexpr QRgb kBody = 0xFFCC3366;  // the character's one colour

bool IsBody(QRgb p) { return std::abs(qRed(p) - 0xCC) < 8 && std::abs(qGreen(p) - 0x33) < 8 && std::abs(qBlue(p) - 0x66) < 8; }

class EditorToDesktopTest : public test::EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    qputenv("TMPDIR", Path("tmp").toLocal8Bit());
    QDir().mkpath(Path("tmp"));
  }
  void TearDown() override {
    qunsetenv("TMPDIR");
    EditorFixture::TearDown();
  }
};

TEST_F(EditorToDesktopTest, ANewCharacterMadeInTheEditorShowsOnTheDesktop) {
  if (!test::HasXvfb()) GTEST_SKIP() << "Xvfb is not installed";
  // Two pictures for the frames of one animation.
  for (const char* name : {"stand1.png", "stand2.png"}) {
    QImage picture(24, 32, QImage::Format_RGB32);
    picture.fill(kBody);
    ASSERT_TRUE(picture.save(Path(name)));
  }
  auto window = std::make_unique<TfmTuvo>(QStringList());
  window->previewRunning = [] { return false; };
  window->actNew->trigger();
  IProjectWindow* p = window->ActiveProjectWindow();
  ASSERT_NE(p, nullptr);
  auto* project = qobject_cast<TfmProject*>(p->Window());
  ASSERT_NE(project, nullptr);
  TKPFEditor& e = project->Project();
  e.Plugins = std::make_shared<TKPFPlugins>(TUVO_STUB_LIBRARY_DIR);
  // An animation for the start-up event, its frames from the two pictures.
  const int32_t index = e.NewAnimation(0, "Stand");
  ASSERT_GE(index, 0);
  e.SelectAnimation(index);
  e.ImportAnimationFile(20, Path("stand1.png").toStdString());
  e.ImportAnimationFile(20, Path("stand2.png").toStdString());
  ASSERT_EQ(e.Animations.size(), 1u);
  ASSERT_EQ(e.Animations[0]->Frames.size(), 2u);

  // Save As, then Build.
  dialogs.fileNames = {Path("road.kpf")};
  window->actSaveAs->trigger();
  ASSERT_TRUE(QFileInfo::exists(Path("road.kpf")));
  EXPECT_EQ(project->windowTitle(), QFileInfo(Path("road.kpf")).absoluteFilePath());
  const std::string title = "Road test " + std::to_string(::getpid());
  dialogs.modal = [&](QDialog& d) {
    auto& b = dynamic_cast<TfmBuildExecutable&>(d);
    b.edTitle->setText(QString::fromStdString(title));
    b.CBcreateinstaller->setChecked(false);
    b.CBSCR->setChecked(false);
    return int(QDialog::Accepted);
  };
  dialogs.fileNames = {Path("road")};
  window->actBuild->trigger();
  const QString program = Path("road.EXE");
  ASSERT_TRUE(QFileInfo(program).isExecutable());
  window.reset();

  test::RunUnderXvfb("BuiltCharacterOnX.DISABLED_ShowsItsPicture", "320x240x24", 90000,
                     {{"TUVO_ROAD_PROGRAM", program}});
}

// Under with-xvfb: the built program's character is on the screen in its colour.
TEST(BuiltCharacterOnX, DISABLED_ShowsItsPicture) {
  test::App();
  const QString program = qEnvironmentVariable("TUVO_ROAD_PROGRAM");
  ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
  QProcess character;
  character.setProcessChannelMode(QProcess::ForwardedChannels);
  character.start(program, {});
  ASSERT_TRUE(character.waitForStarted(10000));
  int count = 0;
  QRect box;
  for (int i = 0; i < 100 && count < 24 * 32; ++i) {
    QTest::qWait(100);
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    count = 0;
    box = QRect();
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x)
        if (IsBody(shot.pixel(x, y))) {
          ++count;
          box |= QRect(x, y, 1, 1);
        }
  }
  character.kill();
  character.waitForFinished(10000);
  EXPECT_EQ(count, 24 * 32) << "the character is not on the screen";
  EXPECT_EQ(box.size(), QSize(24, 32));
}

}  // namespace
}  // namespace tuvo
