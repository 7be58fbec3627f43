/*
 * Drives a hint balloon through its public calls and checks the widgets it builds from a small
 * HTML subset. Show lays text out as labels on a panel, draws the balloon picture and, when button
 * bits are given, waits for an answer and returns it. Tests without buttons inspect the balloon
 * after Show returns. Tests with buttons must queue their checks before calling Show, because the
 * balloon is already hidden again by the time it returns.
 */
#include "editor/widgets/balloon_hint.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <algorithm>

#include "editor/widgets/round_button.h"
#include "editor_test_support.h"

namespace tuvo::editor {
namespace {

// Sorts the panel's direct child labels into reading order, by y and then by x, so tests can index
// them by where they appear and not by when they were created.
std::vector<QLabel*> Labels(TRVHint& hint) {
  const auto found = hint.TextPanel()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
  std::vector<QLabel*> labels(found.begin(), found.end());
  std::sort(labels.begin(), labels.end(), [](QLabel* a, QLabel* b) {
    return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
  });
  return labels;
}

// Qt widgets need an application object before they are constructed, so it is fetched here, before
// a test body creates its TRVHint.
class BalloonHintTest : public ::testing::Test {
 protected:
  void SetUp() override { test::App(); }
};

TEST_F(BalloonHintTest, BoldPlainAndALinkOnTwoLines) {
  TRVHint hint;
  QString url, caption;
  hint.OnLinkClick = [&](TRVHint&, const QString& u, const QString& c) {
    url = u;
    caption = c;
  };
  EXPECT_EQ(hint.Show("<b>Bold</b> plain<br><a href=x>link</a>", 100, 300), 0);
  const auto labels = Labels(hint);
  ASSERT_EQ(labels.size(), 3u);
  EXPECT_EQ(labels[0]->text(), "Bold");
  EXPECT_TRUE(labels[0]->font().bold());
  EXPECT_EQ(labels[1]->text(), " plain");
  EXPECT_FALSE(labels[1]->font().bold());
  EXPECT_EQ(labels[0]->y(), labels[1]->y());
  // The runs of one line touch without a gap: the blank between the words belongs to the second
  // label's text, not to the layout.
  EXPECT_EQ(labels[1]->x(), labels[0]->x() + labels[0]->width());
  QLabel* link = labels[2];
  EXPECT_GT(link->y(), labels[0]->y());
  EXPECT_EQ(link->x(), 2);
  EXPECT_TRUE(link->font().underline());
  EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(0, 0, 255));
  // The click is sent straight to the label as a press and a release at the same point, so no real
  // pointer or window focus is involved.
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(link, &press);
  QApplication::sendEvent(link, &release);
  EXPECT_EQ(url, "x");
  EXPECT_EQ(caption, "link");
  // The balloon's bottom-left corner (the tail's side) sits at the point given.
  EXPECT_TRUE(hint.Window()->isVisible());
  // The top follows from the picture's height: a picture 40 high, shown at y 300, has its top at
  // 260.
  EXPECT_EQ(hint.Window()->pos(), QPoint(100, 300 - hint.Picture().height()));
  EXPECT_EQ(hint.Window()->size(), hint.Picture().size());
  // The picture exceeds the panel by 4 pixels in width and by 12 in height; the extra 8 in height
  // are on top of the same 4.
  EXPECT_EQ(hint.Picture().width(), hint.TextPanel()->width() + 4);
  EXPECT_EQ(hint.Picture().height(), hint.TextPanel()->height() + 4 + 8);
}

TEST_F(BalloonHintTest, AmpersandShowsLiterallyAndReferencesDecode) {
  TRVHint hint;
  hint.Show("A&B &amp; #39x", 0, 100);
  const auto labels = Labels(hint);
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_EQ(labels[0]->text(), "A&B & 'x ");  // the line's end is a blank
  EXPECT_EQ(labels[0]->textFormat(), Qt::PlainText);
}

TEST_F(BalloonHintTest, EmptyTextShowsNothing) {
  TRVHint hint;
  EXPECT_EQ(hint.Show("", 0, 0, hbOK), 0);
  EXPECT_FALSE(hint.Window()->isVisible());
}

TEST_F(BalloonHintTest, ButtonsComeInTheirOrderAndReturnTheirResult) {
  TRVHint hint;
  std::vector<QString> captions;
  // Queued before Show, since Show with buttons does not return until answered. The zero timer
  // fires in the event loop that runs meanwhile, and clicking Cancel there is what lets Show
  // return.
  QTimer::singleShot(0, [&] {
    const auto buttons = hint.Buttons();
    std::vector<TRVRoundButton*> sorted(buttons.begin(), buttons.end());
    std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
    for (auto* b : sorted) captions.push_back(b->Caption());
    for (auto* b : sorted)
      if (b->Caption() == "Cancel") b->Click();
  });
  // The bits only select the buttons; the return value is the result of the one clicked, here 2
  // for Cancel.
  EXPECT_EQ(hint.Show("Sure?", 50, 200, hbOK | hbCancel), 2);
  EXPECT_EQ(captions, (std::vector<QString>{"OK", "Cancel"}));
  EXPECT_FALSE(hint.Window()->isVisible());
}

TEST_F(BalloonHintTest, ButtonRowLayout) {
  TRVHint hint;
  QTimer::singleShot(0, [&] {
    const auto buttons = hint.Buttons();
    ASSERT_EQ(buttons.size(), 3u);
    std::vector<TRVRoundButton*> b(buttons.begin(), buttons.end());
    std::sort(b.begin(), b.end(), [](auto* x, auto* y) { return x->x() < y->x(); });
    EXPECT_EQ(b[0]->Caption(), "Yes");
    EXPECT_EQ(b[0]->geometry(), QRect(2, 2, 42, 16));
    EXPECT_EQ(b[1]->Caption(), "Yes to All");
    // Buttons stand 4 pixels apart: the first covers x 2 to 43, so the next starts at 48 after the
    // free columns 44 to 47.
    EXPECT_EQ(b[1]->geometry(), QRect(48, 2, 52, 16));
    EXPECT_EQ(b[2]->Caption(), "Help");
    // QRect::right() is the last column inside the rectangle, so 1 is added to get past the button
    // and 2 more for the margin.
    EXPECT_EQ(hint.ButtonRow()->size(), QSize(b[2]->geometry().right() + 1 + 2, 21));
    // Hiding the balloon without a click ends the wait, and Show then returns 0.
    hint.Hide();
  });
  // Bits without a button make none.
  EXPECT_EQ(hint.Show("Which?", 0, 100, hbYes | hbYesToAll | hbHelp | 0x8000), 0);
}

TEST_F(BalloonHintTest, OnlyUnknownBitsMakeNoModalBalloon) {
  TRVHint hint;
  // Nonzero flags alone do not make Show wait: with no known button bit it returns at once and
  // leaves the balloon on screen.
  EXPECT_EQ(hint.Show("x", 0, 100, 0x1000), 0);
  EXPECT_TRUE(hint.Window()->isVisible());
  EXPECT_EQ(hint.ButtonRow(), nullptr);
}

TEST_F(BalloonHintTest, TimeoutHidesAfterItsTenthsOfASecond) {
  TRVHint hint;
  hint.Show("x", 0, 100, 0, 30);
  EXPECT_TRUE(hint.TimerActive());
  // The last argument of Show counts tenths of a second, so 30 becomes 3000 ms.
  EXPECT_EQ(hint.TimerInterval(), 3000);
  // Called directly in place of waiting three seconds for the timer.
  hint.TimerElapsed();
  EXPECT_FALSE(hint.Window()->isVisible());
  EXPECT_FALSE(hint.TimerActive());
  hint.Show("y", 0, 100);
  EXPECT_FALSE(hint.TimerActive());
}

TEST_F(BalloonHintTest, HtmlColours) {
  struct Case {
    const char* text;
    TColor color;
  };
  // Results have red in the low byte, so #00ff80 becomes 0x80FF00. Names match in either case, and
  // unknown names or bad digits give 0. The last two cases fix how loosely the hash is treated:
  // the digits are read from the second character on wherever the hash stands, so x102030# still
  // gives 0x302010, while in x#102030 the hash falls among the digits and the result is 0.
  const Case cases[] = {{"#FF0000", 0x0000FF}, {"red", 0x0000FF},  {"RED", 0x0000FF}, {"purple", 0},
                        {"#00ff80", 0x80FF00}, {"#GG0000", 0},      {"#", 0},          {"#12", 0},
                        {"", 0},               {"silver", 0xC0C0C0}, {"x102030#", 0x302010}, {"x#102030", 0}};
  for (const Case& c : cases) EXPECT_EQ(HTMLColorToColor(c.text), c.color) << c.text;
}

TEST_F(BalloonHintTest, BodyColourFillsTheBalloon) {
  TRVHint hint;
  hint.Show("<body bgcolor=#00FF00>hi", 0, 100);
  EXPECT_EQ(hint.Color, 0x00FF00);
  const QImage& pic = hint.Picture();
  EXPECT_EQ(QColor(pic.pixel(pic.width() / 2, pic.height() / 2)), QColor(0, 255, 0));
  // The mask removes the alpha byte before comparing. The bottom-left pixel differs from the
  // 0x00FF00 fill, which shows that the body colour stays within the balloon's outline.
  EXPECT_EQ(pic.pixel(0, pic.height() - 1) & 0xFFFFFF, 0x008000u) << "outside the box is the key colour";
}

TEST_F(BalloonHintTest, RulesHeadingsAndPreformattedText) {
  TRVHint hint;
  hint.Show("<h1>Title</h1>wide text here<hr><pre>a  b</pre><font color=red>r</font>", 0, 100);
  const auto labels = Labels(hint);
  ASSERT_EQ(labels.size(), 4u);
  EXPECT_EQ(labels[0]->font().pointSize(), 24);
  EXPECT_EQ(labels[1]->font().pointSize(), 8);
  EXPECT_EQ(labels[2]->text(), "a  b");
  // Both sides ask for the family through QFont, so the test does not depend on which fonts are
  // installed.
  EXPECT_EQ(labels[2]->font().family(), QFont("Courier").family());
  EXPECT_EQ(labels[3]->palette().color(QPalette::WindowText), QColor(255, 0, 0));
  // QLabel derives from QFrame, so this search returns the text labels too; the cast below leaves
  // only the frames that are rules.
  const auto rules = hint.TextPanel()->findChildren<QFrame*>(Qt::FindDirectChildrenOnly);
  int ruleCount = 0;
  for (QFrame* f : rules)
    if (!qobject_cast<QLabel*>(f)) {
      ++ruleCount;
      EXPECT_EQ(f->height(), 3);
      EXPECT_GT(f->y(), labels[1]->y());
      EXPECT_LT(f->y(), labels[2]->y());
    }
  EXPECT_EQ(ruleCount, 1);
}

}  // namespace
}  // namespace tuvo::editor
