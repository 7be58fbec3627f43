// A dialog form on a virtual X screen: its controls show where the form puts them and
// a real click on a button runs the button's script. The outer test starts a virtual
// X screen (tests/with-xvfb) on this program; the inner one (disabled in a normal run)
// does the work.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QtTest/QTest>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include "player/forms/custom_form.h"
#include "player_test_support.h"
#include "under_xvfb.h"

namespace tuvo {
namespace {

constexpr TColor kFormColour = 0x0000C0;  // dark red (0x00BBGGRR)

TEST(FormOnX, DISABLED_AShownFormsButtonIsOnTheScreenAndAClickRunsItsScript) {
  testing::App();
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");
  TMyObjectList l;
  auto form = std::make_unique<TMyForm>();
  form->Name = "Ask";
  form->Color = kFormColour;
  form->Left = 20;
  form->Top = 20;
  form->Width = 200;
  form->Height = 120;
  form->BorderStyle = fbsNone;
  l.push_back(std::move(form));
  auto button = std::make_unique<TMyButton>();
  button->Name = "Ok";
  button->Left = 50;
  button->Top = 40;
  button->Width = 80;
  button->Height = 30;
  button->SetScript(ssOnClick, 5);
  l.push_back(std::move(button));

  TfmCustomForm window;
  std::vector<std::pair<int32_t, std::string>> ran;
  window.OnScript = [&](int32_t id, void*, const std::string&, const std::string& object) {
    if (id != -1) ran.emplace_back(id, object);
  };
  window.LoadFromStream(WriteFormStream(l));
  window.ShowForm(2);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.Widget(), 5000));
  QTest::qWait(300);
  const QPoint origin = window.Widget()->mapToGlobal(QPoint(0, 0));
  const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
  // The form's colour around the button, something else on it.
  const QRgb around = screen.pixel(origin + QPoint(10, 10));
  EXPECT_EQ(qRed(around), 0xC0);
  EXPECT_EQ(qBlue(around), 0);
  const QRgb on = screen.pixel(origin + QPoint(60, 55));
  EXPECT_FALSE(qRed(on) == 0xC0 && qBlue(on) == 0 && qGreen(on) == 0) << "no button where the form puts it";

  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* c = x11->connection();
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  const QPoint at = origin + QPoint(90, 55);
  xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, int16_t(at.x()), int16_t(at.y()), 0);
  xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  xcb_flush(c);
  for (int i = 0; i < 40 && ran.empty(); ++i) QTest::qWait(25);
  EXPECT_EQ(ran, (std::vector<std::pair<int32_t, std::string>>{{5, "Ok"}}));
  window.Close();
}

TEST(FormOnAVirtualScreen, AClickOnAFormButtonRunsItsScript) {
  if (!test::HasXvfb()) GTEST_SKIP() << "Xvfb is not installed";
  test::RunUnderXvfb("FormOnX.DISABLED_AShownFormsButtonIsOnTheScreenAndAClickRunsItsScript");
}

}  // namespace
}  // namespace tuvo
