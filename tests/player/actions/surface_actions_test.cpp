// Script drawing surfaces: slots, the pen, brush and font, drawing, frames of the
// project's animations, and the window a shown surface lives in.
#include <gtest/gtest.h>

#include <QMouseEvent>

#include "action_test_support.h"
#include "player/actions/surface_actions.h"
#include "player/player_test_support.h"
#include "util/rv_bitmap.h"

namespace tuvo {
namespace {

using testing::E;
using testing::Num;
using testing::P;
using testing::S;

// Each test sends script lines through maker and then inspects what the surfaces object holds.
// Surfaces is what InstallSurfaceActions returns, so the actions and the checks see the same
// slots.
class SurfaceTest : public ::testing::Test {
 protected:
  SurfaceTest() : runner(project), maker(project, runner) {
    testing::App();
    runner.Closing = &closing;
    surfaces = InstallSurfaceActions(runner);
    // Records the script id of a click instead of running anything, so a test can compare the
    // whole list of clicks.
    surfaces->RunClickScript = [this](int32_t id) { clicked.push_back(id); };
  }
  void Run(int32_t id, const std::vector<testing::Tok>& toks = {}) { maker.Run(id, toks); }
  // Drops the alpha byte, so expected values are plain 0xRRGGBB. Current() is dereferenced
  // unchecked: a surface must have been made in the selected slot first.
  QRgb Pixel(int x, int y) { return surfaces->Current()->Bitmap.pixel(x, y) & 0xFFFFFFu; }
  // The colour goes in as 0x00BBGGRR, the reverse byte order of what Pixel returns. The width is
  // handed over as expression text, the other three as numbers.
  void Pen(TColor colour, int mode, int style = 0, int width = 1) {
    Run(scSetPen, {Num(colour), Num(mode), Num(style), E(std::to_string(width))});
  }

  // Members are built in this order and destroyed in reverse: project must precede runner and
  // maker, which are constructed from it, and closing must outlive the runner that holds its
  // address.
  TKPF project;
  bool closing = false;
  TScriptRunner runner;
  testing::ScriptMaker maker;
  std::shared_ptr<TSurfaceActions> surfaces;
  std::vector<int32_t> clicked;
};

TEST_F(SurfaceTest, NothingDrawsBeforeASurfaceIsMade) {
  Run(scDrawLine, {E("0"), E("0"), E("5"), E("5")});
  EXPECT_EQ(surfaces->Current(), nullptr);
  Run(scNewSurface, {E("100"), E("40"), maker.V("slot")});
  ASSERT_NE(surfaces->Current(), nullptr);
  EXPECT_EQ(surfaces->Current()->Bitmap.size(), QSize(100, 40));
  EXPECT_EQ(maker.Value("slot"), 0);
  EXPECT_EQ(surfaces->Current()->TransparentColor, 0xFFFFFF);
  // Another slot holds nothing until made; a slot outside 0..31 is slot 0.
  Run(scSelectSurface, {Num(5)});
  EXPECT_EQ(surfaces->Current(), nullptr);
  Run(scNewSurface, {E("10"), E("10"), maker.V("slot")});
  EXPECT_EQ(maker.Value("slot"), 5);
  // Slot 0 still has its 100 by 40 picture, although slot 5 got one of its own in between.
  Run(scSelectSurface, {Num(99)});
  EXPECT_EQ(surfaces->CurrentSlot(), 0);
  EXPECT_EQ(surfaces->Current()->Bitmap.size(), QSize(100, 40));
}

TEST_F(SurfaceTest, AHugeSurfaceIsRefusedAndTheOldOneStays) {
  Run(scNewSurface, {E("10"), E("10")});
  // That would be ten billion pixels, about 40 GB at four bytes each. The refusal must come before
  // the old 10 by 10 picture is given up.
  Run(scNewSurface, {E("100000"), E("100000")});
  ASSERT_NE(surfaces->Current(), nullptr);
  EXPECT_EQ(surfaces->Current()->Bitmap.size(), QSize(10, 10));
  Run(scSetSurfaceSize, {E("20000"), E("20000")});
  EXPECT_EQ(surfaces->Current()->Bitmap.size(), QSize(10, 10));
  Run(scSetSurfaceSize, {E("-5"), E("3")});
  EXPECT_EQ(surfaces->Current()->Bitmap.width(), 0);  // an empty picture, no failure
}

TEST_F(SurfaceTest, PenModesBrushesAndPixels) {
  Run(scNewSurface, {E("20"), E("20")});
  // A black ground makes the XOR results below easy to read, as black XOR a colour is that colour.
  Run(scSetBrush, {Num(0x000000), Num(0)});
  Run(scFillRect, {E("0"), E("0"), E("20"), E("20")});
  EXPECT_EQ(Pixel(19, 19), 0x000000u);
  Pen(0x0000FF, 4);  // red, copy
  Run(scDrawLine, {E("0"), E("1"), E("9"), E("1")});
  EXPECT_EQ(Pixel(5, 1), 0xFF0000u);  // 0x00BBGGRR red is 0xRRGGBB 0xFF0000
  Run(scGetPixel, {E("5"), E("1"), maker.V("c")});
  EXPECT_EQ(maker.Value("c"), 0x0000FF);
  // XOR twice leaves the picture as it was; the no-op mode draws nothing.
  Pen(0x00FF00, 14);
  // Row 3 is still black: 0x000000 XOR 0x00FF00 gives green, and the second pass gives 0x00FF00
  // XOR 0x00FF00, black again.
  Run(scDrawLine, {E("0"), E("3"), E("9"), E("3")});
  EXPECT_EQ(Pixel(4, 3), 0x00FF00u);
  Run(scDrawLine, {E("0"), E("3"), E("9"), E("3")});
  EXPECT_EQ(Pixel(4, 3), 0x000000u);
  Pen(0xFFFFFF, 2);
  Run(scDrawRect, {E("0"), E("5"), E("9"), E("9")});
  EXPECT_EQ(Pixel(0, 5), 0x000000u);
  Pen(0xFFFFFF, 4);
  // The same rectangle as before with the copying pen shows that only the mode kept the first one
  // from appearing. Both given corners, (0,5) and (9,9), are painted, while the inside stays
  // black.
  Run(scDrawRect, {E("0"), E("5"), E("9"), E("9")});
  EXPECT_EQ(Pixel(0, 5), 0xFFFFFFu);
  EXPECT_EQ(Pixel(9, 9), 0xFFFFFFu);
  EXPECT_EQ(Pixel(5, 7), 0x000000u);
  Run(scSetPixel, {E("15"), E("15"), E(std::to_string(0x00FF0000))});  // blue
  EXPECT_EQ(Pixel(15, 15), 0x0000FFu);
  Run(scSetPixel, {E("-1"), E("500"), E("0")});  // outside: nothing
  // A pixel outside the surface fails the read: the variable stays.
  Run(scGetPixel, {E("50"), E("50"), maker.V("c")});
  // Still the red read from (5,1) earlier.
  EXPECT_EQ(maker.Value("c"), 0x0000FF);
}

TEST_F(SurfaceTest, FontStylesAreExactlyTheBitsGiven) {
  Run(scNewSurface, {E("10"), E("10")});
  Run(scSetFont, {P("Sans"), Num(0), E("12"), Num(1)});
  EXPECT_TRUE(surfaces->Current()->Font.bold());
  // Style 2 replaces style 1 instead of being added to it, so bold must be gone once italic is
  // set.
  Run(scSetFont, {P("Sans"), Num(0), E("12"), Num(2)});
  EXPECT_FALSE(surfaces->Current()->Font.bold());
  EXPECT_TRUE(surfaces->Current()->Font.italic());
  EXPECT_EQ(surfaces->Current()->Font.pointSize(), 12);
  Run(scTextWidth, {S("wide text"), maker.V("w")});
  Run(scTextWidth, {S("w"), maker.V("w1")});
  Run(scTextHeight, {S("x"), maker.V("h")});
  // Widths are compared with each other, not with fixed numbers, because font metrics differ
  // between machines.
  EXPECT_GT(maker.Value("w"), maker.Value("w1"));
  EXPECT_GT(maker.Value("h"), 0);
}

TEST_F(SurfaceTest, FloodFillStopsAtTheEdgeOfItsColour) {
  Run(scNewSurface, {E("30"), E("30")});
  Pen(0x000000, 4);
  Run(scDrawRect, {E("5"), E("5"), E("20"), E("20")});
  // The start point lies inside a black frame running from 5 to 20. (6,19) is the inner corner of
  // that frame and must be reached, while (2,2) lies outside and keeps its white.
  Run(scFloodFill, {E("10"), E("10"), Num(0x0000FF)});
  EXPECT_EQ(Pixel(10, 10), 0xFF0000u);
  EXPECT_EQ(Pixel(6, 19), 0xFF0000u);
  EXPECT_EQ(Pixel(5, 5), 0x000000u);
  EXPECT_EQ(Pixel(2, 2), 0xFFFFFFu);
  // A large area fills without deep recursion.
  QImage big(2000, 2000, QImage::Format_RGB32);
  big.fill(Qt::white);
  FloodFillImage(big, 1000, 1000, qRgb(1, 2, 3));
  EXPECT_EQ(big.pixel(0, 1999) & 0xFFFFFFu, 0x010203u);
}

TEST_F(SurfaceTest, SizeAndClearUseTheTransparentColour) {
  Run(scNewSurface, {E("4"), E("4")});
  // The top byte is not part of the colour: 0xAA00FF00 is stored as 0x0000FF00, green.
  Run(scSetSurfaceTransparentColor, {Num(static_cast<int32_t>(0xAA00FF00u))});
  EXPECT_EQ(surfaces->Current()->TransparentColor, 0x0000FF00);
  Run(scSetSurfaceSize, {E("8"), E("6")});
  EXPECT_EQ(surfaces->Current()->Bitmap.size(), QSize(8, 6));
  EXPECT_EQ(Pixel(1, 1), 0xFFFFFFu);  // kept
  EXPECT_EQ(Pixel(7, 5), 0x00FF00u);  // new area in the transparent colour
  Run(scClearSurface);
  EXPECT_EQ(Pixel(1, 1), 0x00FF00u);
}

TEST_F(SurfaceTest, AnimationFramesAreDrawnByNameAndIndex) {
  auto a = NewTuvoEvent();
  a->Name = "Walk";
  auto f = NewTuvoFrame();
  f->Picture = std::make_shared<TRVBitmap>();
  f->Picture->Width = 2;
  f->Picture->Height = 2;
  // Three red pixels and a green one in the last place show the order: drawn at (1,1), the green
  // one must land on (2,2).
  f->Picture->SetPixels({0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u, 0xFF00FF00u});
  a->Frames.push_back(std::move(f));
  project.Animations.push_back(std::move(a));
  Run(scNewSurface, {E("6"), E("6")});
  Run(scDrawAnimationFrame, {E("1"), E("1"), S("WALK"), E("0")});
  EXPECT_EQ(Pixel(1, 1), 0xFF0000u);
  EXPECT_EQ(Pixel(2, 2), 0x00FF00u);
  EXPECT_EQ(Pixel(0, 0), 0xFFFFFFu);
  EXPECT_EQ(surfaces->Current()->Bitmap.format(), QImage::Format_RGB32);
  // The animation has one frame, so index 1 is past its end, and no animation is called Run.
  // Neither line may paint (3,3), which the first drawing did not cover.
  Run(scDrawAnimationFrame, {E("3"), E("3"), S("Walk"), E("1")});
  Run(scDrawAnimationFrame, {E("3"), E("3"), S("Run"), E("0")});
  EXPECT_EQ(Pixel(3, 3), 0xFFFFFFu);
}

TEST_F(SurfaceTest, AShownSurfaceIsAWindowThatRunsItsClickScript) {
  Run(scHideSurface);  // never shown: nothing
  Run(scNewSurface, {E("30"), E("20")});
  Run(scShowSurface, {E("40"), E("50")});
  // A borrowed pointer: the surface owns the window, so w must not be used once a new surface
  // replaces this one.
  TSurfaceWindow* w = surfaces->Current()->Window.get();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->size(), QSize(30, 20));
  EXPECT_EQ(w->pos(), QPoint(40, 50));
  EXPECT_EQ(surfaces->Current()->Visible, 1);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(45, 55), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  // sendEvent delivers the press before it returns, so clicked can be checked at once. No click
  // script is set yet.
  QApplication::sendEvent(w, &press);
  EXPECT_TRUE(clicked.empty());
  Run(scSetSurfaceClickScript, {Num(7)});
  // Showing again must keep the same window, since w is used after it.
  Run(scShowSurface, {E("40"), E("50")});
  QApplication::sendEvent(w, &press);
  EXPECT_EQ(clicked, (std::vector<int32_t>{7}));
  Run(scHideSurface);
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(surfaces->Current()->Visible, 0);
  // A new surface in the slot takes the old one's window with it.
  Run(scNewSurface, {E("5"), E("5")});
  EXPECT_EQ(surfaces->Current()->Window, nullptr);
}

}  // namespace
}  // namespace tuvo
