/*
 * Exercises the round button through events sent straight to it, and checks its state flags,
 * callbacks, repaint counter and rendered pixels. The helpers deliver events synchronously, so a
 * test can look at the result on the next line. Repaints are judged by comparing the counter
 * before and after a change, not by its absolute value. Tests that draw the button compare chosen
 * pixels of an enabled and a disabled rendering.
 */
#include "editor/widgets/round_button.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QDialog>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include "editor_test_support.h"

namespace tuvo::editor {
namespace {

// `buttons` is what is held after the event: the left button for a press, none for a release. A
// move names no changed button, as Qt does for real moves, so a drag is told by `buttons` alone.
void SendMouse(QWidget* w, QEvent::Type type, QPoint local, Qt::MouseButtons buttons) {
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent e(type, QPointF(local), QPointF(w->mapToGlobal(local)), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

void SendEnter(QWidget* w) {
  QEnterEvent e(QPointF(5, 5), QPointF(5, 5), QPointF(w->mapToGlobal(QPoint(5, 5))));
  QApplication::sendEvent(w, &e);
}

void SendLeave(QWidget* w) {
  QEvent e(QEvent::Leave);
  QApplication::sendEvent(w, &e);
}

class RoundButtonTest : public ::testing::Test {
 protected:
  // Qt needs its application object before the first widget is built.
  void SetUp() override { test::App(); }
};

TEST_F(RoundButtonTest, StartsAsAPlainButton) {
  TRVRoundButton b;
  EXPECT_EQ(b.size(), QSize(75, 25));
  EXPECT_EQ(b.Caption(), "Button");
  EXPECT_EQ(b.ModalResult(), 0);
  EXPECT_EQ(b.RepaintMask(), kDefaultRepaintMask);
}

TEST_F(RoundButtonTest, DefaultMaskRepaintsOnEnterAndLeaveButNotOnMoveOrResize) {
  struct Case {
    const char* change;
    std::function<void(TRVRoundButton&)> act;
    bool repaints;
  };
  const Case cases[] = {
      {"enter", [](TRVRoundButton& b) { SendEnter(&b); }, true},
      {"leave", [](TRVRoundButton& b) { SendLeave(&b); }, true},
      {"move", [](TRVRoundButton& b) { SendMouse(&b, QEvent::MouseMove, {4, 4}, Qt::NoButton); }, false},
      {"resize", [](TRVRoundButton& b) { b.resize(90, 30); }, false},
      {"caption", [](TRVRoundButton& b) { b.SetCaption("Other"); }, true},
      {"disable", [](TRVRoundButton& b) { b.setEnabled(false); }, true},
  };
  // Each case gets a new button, so no hover or disabled state carries over from the case before.
  for (const Case& c : cases) {
    QWidget host;
    auto* b = new TRVRoundButton(&host);
    host.show();
    // Taken after show(), so that requests made while the host appears don't count as the effect
    // of the change.
    const int before = b->RepaintRequests();
    c.act(*b);
    EXPECT_EQ(b->RepaintRequests() > before, c.repaints) << c.change;
  }
}

TEST_F(RoundButtonTest, HoverAndPressStateAndEvents) {
  TRVRoundButton b;
  int entered = 0, left = 0, clicked = 0;
  b.OnMouseEnter = [&] { ++entered; };
  b.OnMouseLeave = [&] { ++left; };
  b.OnClick = [&] { ++clicked; };
  b.show();
  SendEnter(&b);
  EXPECT_TRUE(b.State() & kStateHover);
  SendMouse(&b, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton);
  EXPECT_TRUE(b.Tracking());
  EXPECT_TRUE(b.State() & kStatePressed);
  SendMouse(&b, QEvent::MouseButtonRelease, {5, 5}, Qt::NoButton);
  // The release ends the pressed state but not the hover, which lasts until the leave event. The
  // click is reported by the release inside the button.
  EXPECT_FALSE(b.State() & kStatePressed);
  EXPECT_EQ(clicked, 1);
  SendLeave(&b);
  EXPECT_FALSE(b.State() & kStateHover);
  EXPECT_EQ(entered, 1);
  EXPECT_EQ(left, 1);
}

TEST_F(RoundButtonTest, DraggingOntoAnotherButtonHoversItAtRelease) {
  QWidget host;
  host.resize(200, 40);
  auto* first = new TRVRoundButton(&host);
  auto* second = new TRVRoundButton(&host);
  first->setGeometry(0, 0, 75, 25);
  second->setGeometry(100, 0, 75, 25);
  host.show();
  SendEnter(first);
  SendMouse(first, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton);
  int clicked = 0;
  first->OnClick = [&] { ++clicked; };
  // The event coordinates don't move the real cursor, so it is placed over the second button as
  // well. Where the platform doesn't report it there, the test can't say anything and is skipped.
  QCursor::setPos(second->mapToGlobal(QPoint(10, 10)));
  if (QApplication::widgetAt(QCursor::pos()) != second) GTEST_SKIP() << "this platform cannot place the cursor";
  // The point is in the first button's coordinates. That button sits at x = 0 and is 75 wide, so
  // 110 is outside it and falls within the second one, which starts at 100.
  SendMouse(first, QEvent::MouseMove, {110, 10}, Qt::LeftButton);
  SendMouse(first, QEvent::MouseButtonRelease, {110, 10}, Qt::NoButton);
  EXPECT_FALSE(first->State() & (kStatePressed | kStateHover));
  EXPECT_TRUE(second->State() & kStateHover);
  EXPECT_EQ(clicked, 0) << "released off the button";
}

TEST_F(RoundButtonTest, LockedChangesRepaintOnceAtUnlock) {
  TRVRoundButton b;
  const int before = b.RepaintRequests();
  // Four changes are made under the lock: the counter must stand still meanwhile and then rise by
  // exactly one, not by four.
  b.LockRedraw();
  b.SetCaption("One");
  b.SetThickButton(true);
  b.SetSpacing(9);
  b.SetWordWrap(true);
  EXPECT_EQ(b.RepaintRequests(), before);
  b.UnlockRedraw();
  EXPECT_EQ(b.RepaintRequests(), before + 1);
}

TEST_F(RoundButtonTest, ModalResultClosesTheDialog) {
  QDialog dialog;
  auto* b = new TRVRoundButton(&dialog);
  b->SetModalResult(2);
  // The click has to happen while exec() runs its loop, because there is no running dialog to
  // close before that. The zero timer fires once the loop has started.
  QTimer::singleShot(0, b, [b] { b->Click(); });
  EXPECT_EQ(dialog.exec(), 2);
}

TEST_F(RoundButtonTest, GrayGlyphLightensGreys) {
  struct Case {
    QRgb in;
    int out;
  };
  // The grey is the mean of the three channels plus 100, capped at 255: (30 + 60 + 90) / 3 = 60
  // gives 160, pure red has a mean of 85 and gives 185, and 156 would give 256 but stays at 255.
  const Case cases[] = {{qRgb(0, 0, 0), 100}, {qRgb(30, 60, 90), 160}, {qRgb(155, 155, 155), 255},
                        {qRgb(156, 156, 156), 255}, {qRgb(255, 0, 0), 185}};
  for (const Case& c : cases) {
    QImage img(1, 1, QImage::Format_RGB32);
    img.setPixel(0, 0, c.in);
    const QRgb out = GrayGlyph(img).pixel(0, 0);
    EXPECT_EQ(qRed(out), c.out) << std::hex << c.in;
    EXPECT_EQ(qGreen(out), c.out);
    EXPECT_EQ(qBlue(out), c.out);
  }
}

TEST_F(RoundButtonTest, DisabledOutlineIsLightGreyAndCaptionEmbossed) {
  TRVRoundButton b;
  b.SetCaption("Go");
  QImage glyph(8, 8, QImage::Format_RGB32);
  glyph.fill(qRgb(0, 0, 0));
  glyph.setPixel(0, 7, qRgb(255, 255, 255));  // the see-through colour
  b.SetGlyph(glyph);
  auto render = [&] {
    QImage img(b.size(), QImage::Format_RGB32);
    b.render(&img);
    return img;
  };
  const QImage on = render();
  // The mask drops the alpha byte. The middle of the top row lies on the outline, away from the
  // rounded corners.
  EXPECT_EQ(on.pixel(b.width() / 2, 0) & 0xFFFFFF, 0x003873u);
  b.setEnabled(false);
  const QImage off = render();
  EXPECT_EQ(off.pixel(b.width() / 2, 0) & 0xFFFFFF, 0xCEC7BDu);
  // A light pixel counts only if the enabled button had another colour there; otherwise light
  // parts common to both renderings would pass for the embossed caption.
  bool light = false;
  for (int y = 0; y < off.height(); ++y)
    for (int x = 0; x < off.width(); ++x)
      if (QColor(off.pixel(x, y)) == b.palette().color(QPalette::Light) && off.pixel(x, y) != on.pixel(x, y))
        light = true;
  EXPECT_TRUE(light) << "the embossed highlight";
  // A disabled black glyph shows as grey 100.
  bool grey = false;
  // 0x646464 is 100 in each channel, which is what black becomes when a glyph is greyed.
  for (int y = 0; y < off.height(); ++y)
    for (int x = 0; x < off.width(); ++x)
      if ((off.pixel(x, y) & 0xFFFFFF) == 0x646464u) grey = true;
  EXPECT_TRUE(grey);
}

}  // namespace
}  // namespace tuvo::editor
