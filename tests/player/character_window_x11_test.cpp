// The real character window on a virtual X screen: what the screen shows where the
// frame is painted, with and without a compositing manager. The outer tests start
// a virtual X screen (tests/with-xvfb) on this program; the inner ones (disabled in a
// normal run) do the work.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QWidget>
#include <QWindow>
#include <QtTest/QTest>
#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <functional>

#include "platform/desktop_x11.h"
#include "actions/action_test_support.h"
#include "player/action_table.h"
#include "player/balloon.h"
#include "player/character_window.h"
#include "player_test_support.h"
#include "util/rv_bitmap.h"
#include "under_xvfb.h"

namespace tuvo {
namespace {

constexpr uint32_t K = 0xFFFF00FF;       // key colour
constexpr QRgb kBackground = 0xFF2050A0;  // the desktop behind the character
constexpr int kX = 40, kY = 30;

// 6 x 4: an opaque red block at the left, a green pixel, a half-transparent white
// pixel and key-colour pixels everywhere else.
std::unique_ptr<TTuvoFrame> TestFrame() {
  std::vector<uint32_t> px(6 * 4, K);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 2; ++x) px[size_t(y) * 6 + x] = 0xFFFF0000;
  px[3 * 6 + 4] = 0xFF00FF00;
  px[1 * 6 + 4] = 0x80FFFFFF;
  auto f = NewTuvoFrame();
  f->Transparent = 1;
  auto pic = std::make_shared<TRVBitmap>();
  pic->Width = 6;
  pic->Height = 4;
  pic->SetPixels(std::move(px));
  pic->Transparent = true;
  pic->TransparentColor = K;
  pic->Changed();
  f->Picture = pic;
  f->Slots[0].Picture = pic;
  TRVRect b;
  TRVPoint first;
  pic->WriteOpaqueRuns(&f->Slots[0].Mask, b, first, false);
  return f;
}

// A plain desktop to see the character against (Xvfb's own root is black).
std::unique_ptr<QWidget> Backdrop() {
  auto w = std::make_unique<QWidget>();
  w->setWindowFlags(Qt::FramelessWindowHint);
  QPalette pal;
  pal.setColor(QPalette::Window, QColor::fromRgb(kBackground));
  w->setPalette(pal);
  w->setAutoFillBackground(true);
  w->setGeometry(0, 0, 200, 150);
  w->show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get(), 5000));
  return w;
}

QImage Screen() {
  QApplication::processEvents();
  QTest::qWait(400);  // the X server and a compositor draw on their own time
  return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

void ExpectNear(QRgb got, QRgb want, int x, int y) {
  const int d = std::max({std::abs(qRed(got) - qRed(want)), std::abs(qGreen(got) - qGreen(want)),
                          std::abs(qBlue(got) - qBlue(want))});
  EXPECT_LE(d, 4) << "at " << x << "," << y << ": " << std::hex << got << " instead of " << want;
}

// The input shape of a window, as the X server holds it.
std::vector<QRect> InputShape(uint64_t window) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* c = x11->connection();
  xcb_shape_get_rectangles_reply_t* r =
      xcb_shape_get_rectangles_reply(c, xcb_shape_get_rectangles(c, xcb_window_t(window), XCB_SHAPE_SK_INPUT), nullptr);
  std::vector<QRect> out;
  if (!r) return out;
  const xcb_rectangle_t* rects = xcb_shape_get_rectangles_rectangles(r);
  for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(r); ++i)
    out.emplace_back(rects[i].x, rects[i].y, rects[i].width, rects[i].height);
  std::free(r);
  return out;
}

class CharacterOnX : public ::testing::Test {
 protected:
  void Show() {
    testing::App();
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    backdrop = Backdrop();
    e = std::make_unique<TFormKPFPlayer>();
    e->AfterConstruction();
    e->CreateRunTimeObjects();
    e->SetFormStyle(TFormStyle::fsStayOnTop);
    e->SetPosition(kX, kY);
    frame = TestFrame();
    e->PaintFrame(kX, kY, frame.get(), 0);
    e->SetCharacterVisible(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(e->CharacterWindow(), 5000));
  }
  void TearDown() override {
    e.reset();
    backdrop.reset();
    if (compositor.state() != QProcess::NotRunning) {
      compositor.terminate();
      compositor.waitForFinished(3000);
    }
  }
  std::unique_ptr<QWidget> backdrop;
  std::unique_ptr<TFormKPFPlayer> e;
  std::unique_ptr<TTuvoFrame> frame;
  QProcess compositor;
};

// A property's text as the X server holds it, whatever its type.
std::string TextProperty(uint64_t window, const char* name) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* c = x11->connection();
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
  if (!atom) return {};
  xcb_get_property_reply_t* r = xcb_get_property_reply(
      c, xcb_get_property(c, 0, xcb_window_t(window), atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
  std::free(atom);
  if (!r) return {};
  const std::string text(static_cast<const char*>(xcb_get_property_value(r)), size_t(xcb_get_property_value_length(r)));
  std::free(r);
  return text;
}

// Task bars and window lists show the character's title; the players still know the
// window as one of theirs by its role.
TEST_F(CharacterOnX, DISABLED_TheWindowIsNamedAfterTheCharacter) {
  Show();
  e->Title = "Pal the Deskling";
  e->Initialize();
  QApplication::processEvents();
  QTest::qWait(100);
  const uint64_t w = e->CharacterWindow()->winId();
  EXPECT_EQ(TextProperty(w, "_NET_WM_NAME"), "Pal the Deskling");
  EXPECT_EQ(TextProperty(w, "WM_NAME"), "Pal the Deskling");
  EXPECT_EQ(TextProperty(w, "WM_WINDOW_ROLE"), "$zemI_531204$");
}

TEST_F(CharacterOnX, DISABLED_RegionPathWithoutACompositor) {
  ASSERT_FALSE(platform::CompositorRunning());
  Show();
  ASSERT_FALSE(e->Composited());
  ASSERT_FALSE(e->PerPixelMode);
  EXPECT_EQ(e->CharacterWindow()->pos(), QPoint(kX, kY));
  const QImage shot = Screen();
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      const QRgb got = shot.pixel(kX + x, kY + y);
      if (x < 2)
        ExpectNear(got, 0xFFFF0000, x, y);
      else if (x == 4 && y == 3)
        ExpectNear(got, 0xFF00FF00, x, y);
      else if (!(x == 4 && y == 1))  // alpha is not drawn here: opaque where the mask says
        ExpectNear(got, kBackground, x, y);
    }
  // Around the window the desktop shows.
  ExpectNear(shot.pixel(kX - 1, kY), kBackground, -1, 0);
  ExpectNear(shot.pixel(kX + 6, kY + 3), kBackground, 6, 3);

  // A style change keeps the window cut to its shape.
  e->SetFormStyle(TFormStyle::fsNormal);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(e->CharacterWindow(), 5000));
  const QImage restyled = Screen();
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      const QRgb got = restyled.pixel(kX + x, kY + y);
      if (x < 2)
        ExpectNear(got, 0xFFFF0000, x, y);
      else if (x == 4 && y == 3)
        ExpectNear(got, 0xFF00FF00, x, y);
      else if (!(x == 4 && y == 1))
        ExpectNear(got, kBackground, x, y);
    }

  // A fully see-through frame leaves nothing of the character on the screen.
  std::vector<uint32_t> none(6 * 4, K);
  auto hidden = TestFrame();
  hidden->Picture->SetPixels(none);
  hidden->Picture->Changed();
  hidden->Slots[0].Mask.Clear();
  e->PaintFrame(kX, kY, hidden.get(), 0);
  const QImage after = Screen();
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) ExpectNear(after.pixel(kX + x, kY + y), kBackground, x, y);
}

TEST_F(CharacterOnX, DISABLED_PerPixelPathWithACompositor) {
  const QString xcompmgr = QStandardPaths::findExecutable("xcompmgr");
  ASSERT_FALSE(xcompmgr.isEmpty());
  testing::App();
  compositor.start(xcompmgr, {});
  ASSERT_TRUE(compositor.waitForStarted(3000));
  for (int i = 0; i < 100 && !platform::CompositorRunning(); ++i) QTest::qWait(30);
  ASSERT_TRUE(platform::CompositorRunning());
  Show();
  ASSERT_TRUE(e->Composited());
  ASSERT_TRUE(e->PerPixelMode);
  const QImage shot = Screen();
  // Half-transparent white over the desktop.
  const QRgb half = qRgb((255 * 128 + qRed(kBackground) * 127) / 255, (255 * 128 + qGreen(kBackground) * 127) / 255,
                         (255 * 128 + qBlue(kBackground) * 127) / 255);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      const QRgb got = shot.pixel(kX + x, kY + y);
      if (x < 2)
        ExpectNear(got, 0xFFFF0000, x, y);
      else if (x == 4 && y == 3)
        ExpectNear(got, 0xFF00FF00, x, y);
      else if (x == 4 && y == 1)
        ExpectNear(got, half, x, y);
      else
        ExpectNear(got, kBackground, x, y);
    }
  // Clicks are taken only where the frame has alpha above 0.
  std::vector<QRect> input = InputShape(e->CharacterWindow()->winId());
  QRegion taken;
  for (const QRect& r : input) taken += r;
  QRegion want = QRegion(0, 0, 2, 4) + QRegion(4, 1, 1, 1) + QRegion(4, 3, 1, 1);
  EXPECT_EQ(taken, want);

  // The next frame differs in two pixels: only they are painted again, and the screen
  // shows the new frame in full.
  auto next = TestFrame();
  std::vector<uint32_t> px(next->Picture->Pixels(), next->Picture->Pixels() + 6 * 4);
  px[1 * 6 + 0] = 0xFF0000FF;
  px[3 * 6 + 4] = K;
  next->Picture->SetPixels(px);
  next->Picture->Changed();
  e->PaintFrame(kX, kY, next.get(), 0);
  EXPECT_EQ(e->PerPixelChange(), QRect(0, 1, 5, 3));
  const QImage changed = Screen();
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      const QRgb got = changed.pixel(kX + x, kY + y);
      if (x == 0 && y == 1)
        ExpectNear(got, 0xFF0000FF, x, y);
      else if (x < 2)
        ExpectNear(got, 0xFFFF0000, x, y);
      else if (x == 4 && y == 1)
        ExpectNear(got, half, x, y);
      else
        ExpectNear(got, kBackground, x, y);
    }
  e->PaintFrame(kX, kY, frame.get(), 0);

  // The compositor quits: the next frame comes cut to its shape, not as a black box.
  compositor.terminate();
  compositor.waitForFinished(3000);
  for (int i = 0; i < 100 && platform::CompositorRunning(); ++i) QTest::qWait(30);
  const int savedMs = TFormKPFPlayer::CompositorCheckMs;
  TFormKPFPlayer::CompositorCheckMs = 0;
  e->PaintFrame(kX, kY, frame.get(), 0);
  TFormKPFPlayer::CompositorCheckMs = savedMs;
  EXPECT_FALSE(e->PerPixelMode);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(e->CharacterWindow(), 5000));
  const QImage alone = Screen();
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      const QRgb got = alone.pixel(kX + x, kY + y);
      if (x < 2)
        ExpectNear(got, 0xFFFF0000, x, y);
      else if (!(x == 4 && (y == 1 || y == 3)))
        ExpectNear(got, kBackground, x, y);
    }
}

// The speech balloon next to the character: its box and tail reach the screen, the
// key colour around them does not, and the count-down takes it away again.
TEST_F(CharacterOnX, DISABLED_BalloonShowsBesideTheCharacterAndGoes) {
  Show();
  e->ShowBalloon(kX + 10, kY + 60, 1, "Hi there");
  ASSERT_TRUE(e->Balloon && e->Balloon->Visible());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(e->Balloon->Window(), 5000));
  const QRect at = e->Balloon->Window()->geometry();
  ASSERT_EQ(at.bottomLeft() + QPoint(0, 1), QPoint(kX + 10, kY + 60));
  const int W = e->Balloon->Layout().width, H = e->Balloon->Layout().height;
  const QRgb fill = ColorToQColor(clInfoBk).rgb();
  const QImage shot = Screen();
  ExpectNear(shot.pixel(at.left() + W - 3, at.top() + H / 2), fill, W - 3, H / 2);  // inside the box
  ExpectNear(shot.pixel(at.left() + W / 16 + 4, at.top() + H + 1), fill, W / 16 + 4, H + 1);  // the tail
  ExpectNear(shot.pixel(at.left() + W / 2, at.top()), 0xFF000000, W / 2, 0);  // the outline
  // Key colour is cut away: the desktop shows in the corner and beside the tail.
  ExpectNear(shot.pixel(at.left(), at.top()), kBackground, 0, 0);
  ExpectNear(shot.pixel(at.left() + W - 2, at.top() + H + 4), kBackground, W - 2, H + 4);
  // The character is still there beside it.
  ExpectNear(shot.pixel(kX, kY), 0xFFFF0000, 0, 0);
  e->Tick();
  e->Tick();
  EXPECT_FALSE(e->Balloon->Visible());
  const QImage after = Screen();
  ExpectNear(after.pixel(at.left() + W - 3, at.top() + H / 2), kBackground, W - 3, H / 2);
  ExpectNear(after.pixel(at.left() + W / 16 + 4, at.top() + H + 1), kBackground, W / 16 + 4, H + 1);
}

// A script moves the character, hides it and shows it again: the screen follows.
TEST_F(CharacterOnX, DISABLED_AScriptMovesHidesAndShowsTheCharacter) {
  Show();
  testing::ScriptMaker make(*e, e->Runner());
  make.Run(scMoveBy, {testing::E("20"), testing::E("10")});
  EXPECT_EQ(e->CharacterWindow()->pos(), QPoint(kX + 20, kY + 10));
  ExpectNear(Screen().pixel(kX + 20, kY + 10), 0xFFFF0000, 0, 0);
  make.Run(scHideCharacter);
  EXPECT_FALSE(e->CharacterWindow()->isVisible());
  ExpectNear(Screen().pixel(kX + 20, kY + 10), kBackground, 0, 0);
  make.Run(scShowCharacter);
  EXPECT_TRUE(e->CharacterWindow()->isVisible());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(e->CharacterWindow(), 5000));
  const QImage shot = Screen();
  ExpectNear(shot.pixel(kX + 20, kY + 10), 0xFFFF0000, 0, 0);
  ExpectNear(shot.pixel(kX, kY), kBackground, 0, 0);
}

xcb_connection_t* X() { return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection(); }
xcb_window_t Root() { return xcb_setup_roots_iterator(xcb_get_setup(X())).data->root; }

// Where the X server has a window on the screen.
QPoint ServerPos(uint64_t window) {
  xcb_translate_coordinates_reply_t* r =
      xcb_translate_coordinates_reply(X(), xcb_translate_coordinates(X(), xcb_window_t(window), Root(), 0, 0), nullptr);
  if (!r) return {-99999, -99999};
  const QPoint at(r->dst_x, r->dst_y);
  std::free(r);
  return at;
}

// The moves and new sizes the window system reports to a window.
class ReportedMoves : public QObject {
 public:
  int count = 0;
  int resizes = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Move && event->spontaneous()) ++count;
    if (event->type() == QEvent::Resize && event->spontaneous()) ++resizes;
    return false;
  }
};

bool WaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 100 && !done(); ++i) QTest::qWait(20);
  return done();
}

// The character walks with its balloon: each step reaches the X server, Qt and the
// Left/Top variables agree on the place, and the steps do not come back to Qt as moves
// it would have to look up again.
TEST_F(CharacterOnX, DISABLED_StepsReachTheScreenWithoutComingBackToQt) {
  Show();
  e->ShowBalloon(kX + 10, kY + 60, 20, "Hi there");
  ASSERT_TRUE(QTest::qWaitForWindowExposed(e->Balloon->Window(), 5000));
  QTest::qWait(200);
  QWidget* window = e->CharacterWindow();
  ReportedMoves moves, balloonMoves;
  window->windowHandle()->installEventFilter(&moves);
  e->Balloon->Window()->windowHandle()->installEventFilter(&balloonMoves);
  const QPoint balloonAt = e->Balloon->Window()->pos();
  for (int i = 1; i <= 5; ++i) {
    e->SetPosition(kX + 4 * i, kY + i);
    QTest::qWait(40);
  }
  QTest::qWait(300);
  const QPoint want(kX + 20, kY + 5);
  EXPECT_EQ(window->pos(), want);
  EXPECT_EQ(window->windowHandle()->position(), want);
  EXPECT_EQ(ServerPos(window->winId()), want);
  EXPECT_EQ(QPoint(SystemValues().CurrentLeft, SystemValues().CurrentTop), want);
  EXPECT_EQ(e->Balloon->Window()->pos(), balloonAt + QPoint(20, 5));
  EXPECT_EQ(ServerPos(e->Balloon->Window()->winId()), balloonAt + QPoint(20, 5));
  EXPECT_EQ(moves.count, 0) << "the character's own steps came back to Qt";
  EXPECT_EQ(balloonMoves.count, 0) << "the balloon's own steps came back to Qt";
  ExpectNear(Screen().pixel(want.x(), want.y()), 0xFFFF0000, 0, 0);
  // A new size still reaches Qt from the window system.
  window->resize(9, 7);
  EXPECT_TRUE(WaitFor([&] { return moves.resizes > 0; })) << "a new size did not come back to Qt";
  window->windowHandle()->removeEventFilter(&moves);
  e->Balloon->Window()->windowHandle()->removeEventFilter(&balloonMoves);
}

// A move Qt did not ask for (a window manager's) still reaches Qt, also when the
// window sits in a frame and the notice gives its place within the frame.
TEST_F(CharacterOnX, DISABLED_AMoveBySomeoneElseReachesQt) {
  Show();
  QWidget* window = e->CharacterWindow();
  const xcb_window_t id = xcb_window_t(window->winId());
  const uint32_t elsewhere[] = {uint32_t(kX + 33), uint32_t(kY + 7)};
  xcb_configure_window(X(), id, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, elsewhere);
  xcb_flush(X());
  EXPECT_TRUE(WaitFor([&] { return window->pos() == QPoint(kX + 33, kY + 7); })) << "at " << window->pos().x() << ","
                                                                                  << window->pos().y();

  // In a frame at (50, 60), the window put at (kX + 33, kY + 7) within it: the notice
  // tells the place Qt already has, but the window is elsewhere on the screen.
  const xcb_window_t frame = xcb_generate_id(X());
  xcb_create_window(X(), XCB_COPY_FROM_PARENT, frame, Root(), 50, 60, 300, 200, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    XCB_COPY_FROM_PARENT, 0, nullptr);
  xcb_map_window(X(), frame);
  xcb_reparent_window(X(), id, frame, 0, 0);
  xcb_configure_window(X(), id, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, elsewhere);
  xcb_flush(X());
  const QPoint framed(50 + kX + 33, 60 + kY + 7);
  QWindow* native = window->windowHandle();
  EXPECT_TRUE(WaitFor([&] { return native->position() == framed; }))
      << "at " << native->position().x() << "," << native->position().y();
  EXPECT_EQ(window->pos(), QPoint(50, 60)) << "a framed window's place is its frame's";
  EXPECT_EQ(ServerPos(id), framed);
  xcb_reparent_window(X(), id, Root(), int16_t(framed.x()), int16_t(framed.y()));
  xcb_destroy_window(X(), frame);
  xcb_flush(X());
  QTest::qWait(100);
}

// The creature's teal body on the black root window: its pixel count and box.
std::pair<int, QRect> DemoBody(const QImage& shot) {
  QRect box;
  int count = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      const QRgb p = shot.pixel(x, y);
      if (qGreen(p) > 100 && qBlue(p) > 90 && qRed(p) < 80) {
        ++count;
        box |= QRect(x, y, 1, 1);
      }
    }
  return {count, box};
}

QImage WholeScreen() {
  return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

// A real click of the left button at (x, y), as the X server delivers a user's.
void ClickAt(int x, int y) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* c = x11->connection();
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, int16_t(x), int16_t(y), 0);
  xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  xcb_flush(c);
}

// The demo's "Jump on click" script plays its jump: the body rises well above where
// it stood (walking lifts it by 2 pixels, the jump by up to 15).
TEST(DemoOnX, DISABLED_AClickMakesTheDemoJump) {
  testing::App();
  QProcess player;
  player.setProcessChannelMode(QProcess::ForwardedChannels);
  player.start(TUVO_PLAYER_BIN, {TUVO_BINARY_DIR "/bin/demo.kpf"});
  ASSERT_TRUE(player.waitForStarted(5000));
  // The greeting comes first and has no click script: a click during it does
  // nothing, so a slow start gets a few more clicks.
  QTest::qWait(2000);
  // A loaded machine starts the player later still.
  for (int i = 0; i < 80 && DemoBody(WholeScreen()).first < 1000; ++i) QTest::qWait(100);
  bool jumped = false;
  bool seenWhole = false;
  for (int attempt = 0; attempt < 6 && !jumped; ++attempt) {
    // Only the whole body is clicked: the demo may be walking past an edge of the screen.
    std::pair<int, QRect> standing{0, {}};
    for (int i = 0; i < 60 && standing.first < 1000; ++i) {
      standing = DemoBody(WholeScreen());
      if (standing.first < 1000) QTest::qWait(50);
    }
    if (standing.first < 1000) continue;
    seenWhole = true;
    for (int i = 0; i < 5; ++i) {
      QTest::qWait(60);
      const auto seen = DemoBody(WholeScreen());
      if (seen.first >= 1000 && seen.second.top() > standing.second.top()) standing = seen;
    }
    const QPoint centre = standing.second.center();
    ClickAt(centre.x(), centre.y() + standing.second.height() / 4);
    for (int i = 0; i < 60 && !jumped; ++i) {
      QTest::qWait(25);
      const auto seen = DemoBody(WholeScreen());
      jumped = seen.first > 500 && seen.second.top() <= standing.second.top() - 8;
    }
  }
  ASSERT_TRUE(seenWhole) << "the demo character is not on the screen";
  EXPECT_TRUE(jumped) << "a click does not make the demo jump";
  player.terminate();
  EXPECT_TRUE(player.waitForFinished(10000));
}

// The player itself on the bundled demo character: it shows on the screen and animates.
TEST(DemoOnX, DISABLED_TheDemoCharacterShowsAndAnimates) {
  testing::App();
  ASSERT_TRUE(QFile::exists(TUVO_BINARY_DIR "/bin/demo.kpf"));
  QProcess player;
  player.setProcessChannelMode(QProcess::ForwardedChannels);
  player.start(TUVO_PLAYER_BIN, {TUVO_BINARY_DIR "/bin/demo.kpf"});
  ASSERT_TRUE(player.waitForStarted(5000));
  // The creature's teal body on the black root window.
  auto body = [](const QImage& shot) {
    QRect box;
    int count = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) {
        const QRgb p = shot.pixel(x, y);
        if (qGreen(p) > 100 && qBlue(p) > 90 && qRed(p) < 80) {
          ++count;
          box |= QRect(x, y, 1, 1);
        }
      }
    return std::pair(count, box);
  };
  QImage first;
  std::pair<int, QRect> seen{0, {}};
  for (int i = 0; i < 40 && seen.first < 1500; ++i) {
    QTest::qWait(100);
    first = QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    seen = body(first);
  }
  EXPECT_GE(seen.first, 1500) << "the demo character is not on the screen";
  EXPECT_LE(seen.second.width(), 96);
  EXPECT_LE(seen.second.height(), 104);
  bool changed = false;
  for (int i = 0; i < 30 && !changed; ++i) {
    QTest::qWait(100);
    changed = QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32) != first;
  }
  EXPECT_TRUE(changed) << "the demo character does not animate";
  player.terminate();
  EXPECT_TRUE(player.waitForFinished(10000));
}

void RunUnderXvfb(const char* filter) {
  if (!test::HasXvfb()) GTEST_SKIP() << "Xvfb is not installed";
  test::RunUnderXvfb(filter);
}

TEST(CharacterWindowOnAVirtualScreen, RegionPath) {
  RunUnderXvfb("CharacterOnX.DISABLED_RegionPathWithoutACompositor");
}

// Whatever a character window shows as its name, the players find it among the
// desktop's windows under the mark.
TEST(CharacterWindowName, TheWindowListReportsMarkedWindowsUnderTheMark) {
  EXPECT_EQ(platform::ListedTitle("Pal the Deskling", "$zemI_531204$"), "$zemI_531204$");
  EXPECT_EQ(platform::ListedTitle("Pal the Deskling", ""), "Pal the Deskling");
  EXPECT_EQ(platform::ListedTitle("Editor", "browser"), "Editor");
}

TEST(CharacterWindowOnAVirtualScreen, WindowName) {
  RunUnderXvfb("CharacterOnX.DISABLED_TheWindowIsNamedAfterTheCharacter");
}

TEST(CharacterWindowOnAVirtualScreen, TheDemoCharacterShowsAndAnimates) {
  RunUnderXvfb("DemoOnX.DISABLED_TheDemoCharacterShowsAndAnimates");
}

TEST(CharacterWindowOnAVirtualScreen, Balloon) {
  RunUnderXvfb("CharacterOnX.DISABLED_BalloonShowsBesideTheCharacterAndGoes");
}

TEST(CharacterWindowOnAVirtualScreen, AScriptMovesHidesAndShowsTheCharacter) {
  RunUnderXvfb("CharacterOnX.DISABLED_AScriptMovesHidesAndShowsTheCharacter");
}

TEST(CharacterWindowOnAVirtualScreen, StepsReachTheScreenWithoutComingBackToQt) {
  RunUnderXvfb("CharacterOnX.DISABLED_StepsReachTheScreenWithoutComingBackToQt");
}

TEST(CharacterWindowOnAVirtualScreen, AMoveBySomeoneElseReachesQt) {
  RunUnderXvfb("CharacterOnX.DISABLED_AMoveBySomeoneElseReachesQt");
}

TEST(CharacterWindowOnAVirtualScreen, AClickMakesTheDemoJump) {
  RunUnderXvfb("DemoOnX.DISABLED_AClickMakesTheDemoJump");
}

TEST(CharacterWindowOnAVirtualScreen, PerPixelPath) {
  RunUnderXvfb("CharacterOnX.DISABLED_PerPixelPathWithACompositor");
}

}  // namespace
}  // namespace tuvo
