// A custom cursor as the X server shows it over the character window, on a virtual
// screen. The outer test starts the virtual screen (tests/with-xvfb) on this program;
// the inner one (disabled in a normal run) does the work.
#include <gtest/gtest.h>

#include <QCursor>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest/QTest>

#include "model/cursors.h"
#include "player/character_window.h"
#include "player_test_support.h"
#include "util/rv_bitmap.h"
#include "under_xvfb.h"

// Xlib last: its macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace tuvo {
namespace {

constexpr int kX = 40, kY = 30;

std::unique_ptr<TTuvoFrame> OpaqueFrame() {
  auto f = NewTuvoFrame();
  auto pic = std::make_shared<TRVBitmap>();
  pic->Width = 16;
  pic->Height = 16;
  pic->SetPixels(std::vector<uint32_t>(16 * 16, 0xFFFF0000u));
  pic->Changed();
  f->Picture = pic;
  f->Slots[0].Picture = pic;
  return f;
}

// The cursor the X server shows now: size, hot spot and pixels (ARGB).
struct ShownCursor {
  int width = 0, height = 0, hotX = -1, hotY = -1;
  std::vector<uint32_t> pixels;
};

ShownCursor CursorOnScreen() {
  ShownCursor c;
  Display* d = XOpenDisplay(nullptr);
  if (!d) return c;
  int event = 0, error = 0;
  if (XFixesQueryExtension(d, &event, &error)) {
    if (XFixesCursorImage* img = XFixesGetCursorImage(d)) {
      c.width = img->width;
      c.height = img->height;
      c.hotX = img->xhot;
      c.hotY = img->yhot;
      for (int i = 0; i < img->width * img->height; ++i) c.pixels.push_back(uint32_t(img->pixels[i]));
      XFree(img);
    }
  }
  XCloseDisplay(d);
  return c;
}

TEST(CursorOnX, DISABLED_TheWindowShowsTheAnimationsCustomCursor) {
  testing::App();
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");
  TFormKPFPlayer e;
  e.AfterConstruction();
  e.CreateRunTimeObjects();
  e.SetPosition(kX, kY);
  auto frame = OpaqueFrame();
  e.PaintFrame(kX, kY, frame.get(), 0);
  e.SetCharacterVisible(true);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(e.CharacterWindow(), 5000));

  QImage pic(8, 8, QImage::Format_ARGB32);
  pic.fill(0xFF00FF00u);
  pic.setPixel(0, 7, 0xFFFF00FFu);
  TRVCursorItem& item = e.Cursors->Add();
  item.SetBitmap(pic);
  item.SetHotSpot(5, 2);
  item.SetTransparentColor(clColorDefault);
  e.SetCharacterCursor(1);
  QCursor::setPos(kX + 8, kY + 8);
  ShownCursor shown;
  for (int i = 0; i < 50 && shown.width != 8; ++i) {
    QTest::qWait(50);
    shown = CursorOnScreen();
  }
  ASSERT_EQ(shown.width, 8);
  EXPECT_EQ(shown.height, 8);
  EXPECT_EQ(shown.hotX, 5);
  EXPECT_EQ(shown.hotY, 2);
  ASSERT_EQ(shown.pixels.size(), 64u);
  EXPECT_EQ(shown.pixels[3 * 8 + 3], 0xFF00FF00u);
  EXPECT_EQ(shown.pixels[7 * 8 + 0] >> 24, 0u) << "the key colour shows nothing";

  // An animation without a cursor: the default one again.
  e.SetCharacterCursor(0);
  for (int i = 0; i < 50 && shown.width == 8 && shown.hotX == 5; ++i) {
    QTest::qWait(50);
    shown = CursorOnScreen();
  }
  EXPECT_FALSE(shown.width == 8 && shown.hotX == 5 && shown.hotY == 2);
}

TEST(CursorOnAVirtualScreen, TheWindowShowsTheAnimationsCustomCursor) {
  if (!test::HasXvfb()) GTEST_SKIP() << "Xvfb is not installed";
  testing::App();
  test::RunUnderXvfb("CursorOnX.DISABLED_TheWindowShowsTheAnimationsCustomCursor");
}

}  // namespace
}  // namespace tuvo
