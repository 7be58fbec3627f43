// The character's speech balloon: text layout, the drawn box and tail, where it goes
// on the screen, and how the engine shows, moves, counts down and hides it.
#include "player/balloon.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QWidget>
#include <climits>

#include "model/fake_desktop.h"
#include "player/character_window.h"
#include "player_test_support.h"

namespace tuvo {
namespace {

using player::TBalloonLine;
using player::TBalloonLayout;

// The line height handed to the layout in place of a real font's; the expected heights below are
// written in it.
constexpr int L = 13;

// 6 pixels a character, 7 in bold: enough to see which style a line was measured in.
int FixedMeasure(const TBalloonLine& line) { return static_cast<int>(line.text.size()) * (line.bold ? 7 : 6); }

struct LayoutCase {
  const char* name;
  std::string text;
  std::vector<TBalloonLine> lines;
  int width, height;
};

TEST(BalloonLayout, LinesPrefixesAndSize) {
  // The widest line sets the width: bold "World" takes 5 * 7 + 8 = 43 pixels, "Hello" only 38.
  // Each break adds a line height, so two breaks make three, though only two lines are listed.
  // Prefixes come off only in the order b, u, i: "<i><b>x" keeps "<b>x" as text, 4 * 6 + 8 = 32
  // pixels wide.
  const std::vector<LayoutCase> cases = {
      {"two lines, the second bold", "Hello<br><b>World",
       {{"Hello", false, false, false}, {"World", true, false, false}}, 5 * 7 + 8, 2 * L + 8},
      {"a trailing break adds height but no line", "abc<br>", {{"abc", false, false, false}}, 18 + 8, 2 * L + 8},
      {"italic first leaves the bold prefix as text", "<i><b>x", {{"<b>x", false, false, true}}, 4 * 6 + 8, L + 8},
      {"all three in their order", "<b><u><i>x", {{"x", true, true, true}}, 7 + 8, L + 8},
      {"underline first leaves bold literal", "<u><b>x", {{"<b>x", false, true, false}}, 24 + 8, L + 8},
      {"empty lines between breaks are lines", "<br><br>",
       {{"", false, false, false}, {"", false, false, false}}, 8, 3 * L + 8},
      {"a prefix without text", "<b>", {{"", true, false, false}}, 8, L + 8},
      {"breaks are case-sensitive", "a<BR>b", {{"a<BR>b", false, false, false}}, 36 + 8, L + 8},
      {"no text at all", "", {}, 8, L + 8},
  };
  for (const LayoutCase& c : cases) {
    const TBalloonLayout got = player::LayoutBalloonText(c.text, L, FixedMeasure);
    EXPECT_EQ(got.lines, c.lines) << c.name;
    EXPECT_EQ(got.width, c.width) << c.name;
    EXPECT_EQ(got.height, c.height) << c.name;
    EXPECT_EQ(got.lineHeight, L) << c.name;
  }
}

TEST(BalloonLayout, PrefixRemovalKeeps255Characters) {
  const TBalloonLayout got = player::LayoutBalloonText("<b>" + std::string(300, 'a'), L, FixedMeasure);
  ASSERT_EQ(got.lines.size(), 1u);
  EXPECT_EQ(got.lines[0].text.size(), 255u);
  EXPECT_TRUE(got.lines[0].bold);
  // Without a prefix the line stays whole.
  EXPECT_EQ(player::LayoutBalloonText(std::string(300, 'a'), L, FixedMeasure).lines[0].text.size(), 300u);
}

TEST(BalloonLayout, HugeTextsStayWithinTheLargestPicture) {
  const std::string wide(1 << 20, 'x');
  // 2^20 characters of 6 pixels would be 6,291,456 wide. Both the width and the text kept for the
  // line are cut, so drawing does not have to handle the whole string.
  TBalloonLayout got = player::LayoutBalloonText(wide, L, FixedMeasure);
  EXPECT_EQ(got.width, player::kMaxBalloonSide);
  ASSERT_EQ(got.lines.size(), 1u);
  EXPECT_LE(got.lines[0].text.size(), 4096u);

  std::string tall;
  for (int i = 0; i < (1 << 18); ++i) tall += "<br>";
  got = player::LayoutBalloonText(tall, L, FixedMeasure);
  // Eight less than the largest side, because the tail adds 8 rows below the box and the whole
  // picture has to stay within the limit.
  EXPECT_EQ(got.height, player::kMaxBalloonSide - 8);
  EXPECT_LE(got.lines.size(), size_t(player::kMaxBalloonSide / L + 1));

  // The engine's renderer makes such pictures at the cap, not larger.
  testing::App();
  player::TRVHint hint;
  const QImage picture = hint.RenderText(wide + "<br>" + tall);
  EXPECT_LE(picture.width(), player::kMaxBalloonSide);
  EXPECT_LE(picture.height(), player::kMaxBalloonSide);
}

TEST(BalloonText, ApostropheCodes) {
  EXPECT_EQ(player::ReplaceApostropheCodes("it#39s"), "it's");
  // Two codes side by side both become apostrophes; the unfinished "#3" at the end stays as it is.
  EXPECT_EQ(player::ReplaceApostropheCodes("#39#39#3"), "''#3");
  EXPECT_EQ(player::ReplaceApostropheCodes("#"), "#");
  EXPECT_EQ(player::ReplaceApostropheCodes(""), "");
}

TEST(BalloonPicture, BoxTailAndKeyColour) {
  testing::App();
  // 40 / 16 = 2 is the column of the tail's upright side, from which the checks of the tail are
  // counted.
  const int W = 40, H = 30, x0 = W / 16;
  QImage b;
  player::TRVHint::DrawBalloon(W, H, b);
  ASSERT_EQ(b.size(), QSize(W, H + 8));
  // The key colour marks what is not part of the balloon, so the rounded corners and the space
  // beside the tail must show it.
  const QRgb key = ColorToQColor(player::kBalloonKeyColor).rgb();
  const QRgb fill = ColorToQColor(clInfoBk).rgb();
  const QRgb black = qRgb(0, 0, 0);
  struct Px {
    int x, y;
    QRgb want;
    const char* what;
  };
  // The tail starts under the box at row 30. Row 29 is the box's bottom outline, black in the
  // middle, but at column 6 it must have the fill colour, because box and tail run together there.
  const std::vector<Px> checks = {
      {0, 0, key, "rounded corner"},
      {W - 1, H - 1, key, "rounded corner bottom right"},
      {W / 2, 0, black, "top outline"},
      {0, H / 2, black, "left outline"},
      {W - 1, H / 2, black, "right outline"},
      {W / 2, H - 1, black, "bottom outline"},
      {W / 2, H / 2, fill, "inside"},
      {x0, H + 3, black, "tail's upright side"},
      {x0 + 4, H + 1, fill, "inside the tail"},
      {x0 + 4, H - 1, fill, "outline opened into the tail"},
      {x0 + 20, H + 3, key, "beside the tail"},
      {W - 1, H + 7, key, "below the box"},
  };
  for (const Px& c : checks) EXPECT_EQ(b.pixel(c.x, c.y), c.want) << c.what;
}

TEST(BalloonPicture, RenderedTextSizesThePicture) {
  testing::App();
  player::TRVHint hint;
  const QImage picture = hint.RenderText("Hello<br><b>World");
  const TBalloonLayout& layout = hint.Layout();
  // The expected size is worked out with the family and size the picture is drawn in; where that
  // font is not installed, both get the same substitute.
  QFont normal("Tahoma");
  normal.setPointSize(8);
  QFont bold = normal;
  bold.setBold(true);
  const int lineHeight = QFontMetrics(normal).height();
  EXPECT_EQ(layout.lineHeight, lineHeight);
  const int widest = std::max(QFontMetrics(normal).horizontalAdvance("Hello"), QFontMetrics(bold).horizontalAdvance("World"));
  // The width has 4 pixels of margin on each side. The height is two lines, 8 pixels of margin and
  // 8 more for the tail.
  EXPECT_EQ(picture.size(), QSize(widest + 8, 2 * lineHeight + 8 + 8));
  // Text is drawn: something of the text colour inside the first line.
  const QRgb text = ColorToQColor(clInfoText).rgb();
  // Counts the pixels that differ from the background, since smoothed letter edges need not have
  // the exact text colour. The loops stay 4 pixels inside, clear of the outline.
  int textPixels = 0;
  for (int y = 4; y < 4 + lineHeight; ++y)
    for (int x = 4; x < picture.width() - 4; ++x) textPixels += picture.pixel(x, y) != ColorToQColor(clInfoBk).rgb();
  EXPECT_GT(textPixels, 5) << std::hex << text;
}

// The point given is the balloon's lower left corner, `want` its upper left. The coordinates have
// 64 bits so that a case can lie beyond the range of int.
struct PlaceCase {
  const char* name;
  int64_t x, y;
  QPoint want;
};

TEST(BalloonPlace, KeptOnTheScreen) {
  const platform::Rect screen{0, 0, 1920, 1080};
  const QSize pic(100, 50);
  // For a picture of 100 by 50, x ends at 1920 - 100 = 1820 and y at 1080 - 50 = 1030. So (10,
  // 200) becomes (10, 150), and an x of 1900 moves back to 1820.
  const std::vector<PlaceCase> cases = {
      {"inside: bottom-left at the point", 10, 200, {10, 150}},
      {"past the right edge", 1900, 200, {1820, 150}},
      {"past the left edge", -50, 200, {0, 150}},
      {"above the top", 10, 20, {10, 0}},
      {"below the bottom", 10, 5000, {10, 1030}},
      {"far off every screen", int64_t{INT32_MAX} * 4, int64_t{INT32_MIN} * 4, {1820, 0}},
      {"exactly in the corner", 1820, 1080, {1820, 1030}},
  };
  for (const PlaceCase& c : cases) EXPECT_EQ(player::BalloonTopLeft(c.x, c.y, pic, screen), c.want) << c.name;
  // A picture larger than the screen starts at its left and top.
  EXPECT_EQ(player::BalloonTopLeft(500, 500, QSize(4000, 3000), screen), QPoint(0, 0));
  // Without a screen the point is kept, within what a window can have.
  const QPoint none = player::BalloonTopLeft(int64_t{1} << 40, 10, pic, platform::Rect{});
  // 10 - 50 = -40 is not raised to 0 when there is no screen, while x is held to 2^30.
  EXPECT_EQ(none, QPoint(1 << 30, -40));
}

class EngineBalloonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ResetPlayerProcess();
    // A static setting shared by the process: 0 while the engine is built and used, and -1 again
    // in TearDown once the engine is gone.
    TFormKPFPlayer::ForceComposited = 0;
    e = std::make_unique<TFormKPFPlayer>();
    e->AfterConstruction();
    e->CreateRunTimeObjects();
    e->SetPosition(300, 400);
  }
  void TearDown() override {
    e.reset();
    TFormKPFPlayer::ForceComposited = -1;
  }
  QWidget* Window() { return e->Balloon ? e->Balloon->Window() : nullptr; }
  // The balloon's bottom-left corner on the screen.
  QPoint Corner() { return Window()->geometry().bottomLeft() + QPoint(0, 1); }
  // A member, so it exists before SetUp builds the engine. The checks below count on a screen of
  // 1920 by 1080.
  test::FakeDesktop desktop;
  std::unique_ptr<TFormKPFPlayer> e;
};

TEST_F(EngineBalloonTest, ShowsBesideTheCharacterAndCountsDown) {
  ASSERT_TRUE(e->Balloon);
  EXPECT_FALSE(e->Balloon->Visible());
  e->ShowBalloon(e->PosX + 20, e->PosY - 5, 2, "Hello<br><b>World");
  ASSERT_TRUE(e->Balloon->Visible());
  EXPECT_EQ(e->BalloonTicks, 2);
  // 300 + 20 and 400 - 5. QRect's bottom is the last row inside, so Corner adds one to get the
  // edge that touches the point.
  EXPECT_EQ(Corner(), QPoint(320, 395));
  EXPECT_EQ(Window()->size(), e->Balloon->Picture().size());
  // Cut to the box and the tail: the corners of the picture are not part of it.
  const QRegion mask = Window()->mask();
  EXPECT_FALSE(mask.contains(QPoint(0, 0)));
  EXPECT_TRUE(mask.contains(QPoint(Window()->width() / 2, 5)));
  // Shown for d + 1 ticks.
  for (int i = 0; i < 3; ++i) {
    // With a count of 2 the balloon is still there before the first, second and third tick, and
    // the third closes it.
    EXPECT_TRUE(e->Balloon->Visible()) << i;
    e->Tick();
  }
  EXPECT_FALSE(e->Balloon->Visible());
}

TEST_F(EngineBalloonTest, EmptyTextShowsNothing) {
  e->ShowBalloon(0, 0, 5, "");
  EXPECT_FALSE(e->Balloon->Visible());
  EXPECT_EQ(e->BalloonTicks, 5);
  e->ShowBalloon(0, 0, 5, "<b>");  // a prefix alone is a balloon with one empty line
  EXPECT_TRUE(e->Balloon->Visible());
}

TEST_F(EngineBalloonTest, FollowsTheCharacterOncePerUpdateBracket) {
  e->ShowBalloon(e->PosX, e->PosY, -1, "Hi");
  ASSERT_EQ(Corner(), QPoint(300, 400));
  e->SetPosition(330, 410);
  EXPECT_EQ(Corner(), QPoint(330, 410));
  e->BeginUpdate();
  e->SetPosition(340, 420);
  e->SetPosition(350, 430);
  EXPECT_EQ(Corner(), QPoint(330, 410));  // waits with the window
  e->EndUpdate();
  EXPECT_EQ(Corner(), QPoint(350, 430));
  // Leaving the screen, the balloon stays on it; coming back, it is beside the character again.
  e->SetPosition(5000, 430);
  // right() is the last column inside, so plus one it equals the screen's width: the balloon
  // touches the right edge.
  EXPECT_EQ(Window()->geometry().right() + 1, 1920);
  // The balloon's own point moves with the character and is not replaced by the place corrected to
  // the screen, so coming back restores the exact position.
  e->SetPosition(350, 430);
  EXPECT_EQ(Corner(), QPoint(350, 430));
  // Extreme moves neither overflow nor lose the balloon.
  e->SetPosition(INT32_MAX, INT32_MIN);
  e->SetPosition(INT32_MIN, INT32_MAX);
  EXPECT_TRUE(e->Balloon->Visible());
  EXPECT_TRUE(QRect(0, 0, 1920, 1080).contains(Window()->geometry()));
}

TEST_F(EngineBalloonTest, HidingTheCharacterClosesItAndShutdownFreesIt) {
  e->ShowBalloon(10, 500, -1, "it#39s");
  ASSERT_TRUE(e->Balloon->Visible());
  e->HideCharacter();
  EXPECT_FALSE(e->Balloon->Visible());
  e->ShowBalloon(10, 500, -1, "again");
  e->FreeRunTimeObjects();
  EXPECT_FALSE(e->Balloon);
  // The engine's balloon calls are safe without one.
  e->ShowBalloon(10, 500, 3, "gone");
  e->CloseBalloon();
  e->ReapplyRegions();
}

TEST_F(EngineBalloonTest, StayOnTopFollowsTheMenuItem) {
  e->BuildPopupMenu();
  ASSERT_TRUE(e->StayOnTopItem);
  e->ShowBalloon(10, 500, 10, "top");
  const bool before = e->StayOnTopItem->Checked;
  // Qt hides a widget whose window flags are changed, so after the click the balloon must be
  // visible again and still have its mask.
  e->StayOnTopClick(e->StayOnTopItem);
  EXPECT_NE(e->StayOnTopItem->Checked, before);
  EXPECT_EQ(Window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint), e->StayOnTopItem->Checked);
  EXPECT_TRUE(e->Balloon->Visible());
  EXPECT_FALSE(Window()->mask().isEmpty());
}

TEST_F(EngineBalloonTest, MinimizedProgramShowsItOnlyIfStillCounting) {
  player::MinimizeApplication();
  // A count of 0 still has one tick to go. The minimized program shows nothing but keeps the
  // balloon, and restoring brings it up.
  e->ShowBalloon(10, 500, 0, "later");
  EXPECT_FALSE(e->Balloon->Visible());
  player::RestoreApplication();
  EXPECT_TRUE(e->Balloon->Visible());
  player::MinimizeApplication();
  EXPECT_FALSE(e->Balloon->Visible());
  e->Tick();  // the count runs out while minimized
  player::RestoreApplication();
  EXPECT_FALSE(e->Balloon->Visible());
}

}  // namespace
}  // namespace tuvo
