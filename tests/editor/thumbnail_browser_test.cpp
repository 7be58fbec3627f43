/*
 * Builds a thumbnail widget over a grid model and checks that the two stay in step through
 * painting, caching, scrolling, keys and mouse. A paint makes the widget ask the grid for pictures
 * through OnGetThumbnail, and the fixture logs those requests so that tests can compare them with
 * the visible panels. Scroll position and selection are read from the grid after events are sent
 * to the widget. The last test runs the same widget on a grid owned by a project editor.
 */
#include "editor/widgets/thumbnail_browser.h"

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTest>
#include <set>

#include "editor_test_support.h"
#include "model/kpf_editor.h"

namespace tuvo {
namespace {

// A browser 420 x 320 on a grid of Count panels "P00".. whose pictures are solid
// red 40 x 40 squares; every picture request is recorded by Tag.
class ThumbnailBrowser : public testing::Test {
 protected:
  void SetUp() override {
    test::App();
    browser_.resize(420, 320);
    browser_.SetGrid(&grid_);
    // The callback reports through bounds where the picture lies inside target, here the top left
    // 40 x 40 corner of rect. Pixels are written straight into target, so it must have room for 40
    // pixels from that corner in both directions.
    grid_.OnGetThumbnail = [this](TRVThumbnailItem* it, QRect& bounds, const QRect& rect, QImage& target) {
      asked_.push_back(it->Tag);
      bounds = QRect(rect.topLeft(), QSize(40, 40));
      target.fill(Qt::transparent);
      QImage red(40, 40, QImage::Format_ARGB32_Premultiplied);
      red.fill(Qt::red);
      for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) target.setPixel(bounds.left() + x, bounds.top() + y, red.pixel(x, y));
    };
  }
  // Tags restart at 0 on a second fill, so a tag equals the panel's index only when the grid was
  // empty before. Captions are two digits, 12 giving "P12", which holds for counts up to 100.
  void Fill(int count) {
    grid_.BeginUpdate();
    for (int i = 0; i < count; ++i) {
      TRVThumbnailItem* it = grid_.AddItem();
      it->Caption = std::string("P") + char('0' + i / 10) + char('0' + i % 10);
      it->Tag = i;
    }
    grid_.EndUpdate();
  }
  std::set<int> VisibleTags() const {
    std::set<int> t;
    for (auto* it : grid_.VisibleItems()) t.insert(it->Tag);
    return t;
  }
  QImage Paint() { return browser_.viewport()->grab().toImage(); }

  // Members are built in declaration order and a QWidget needs a QApplication, so this dummy must
  // stay above browser_. The grid also stands above it, so the browser is destroyed before the
  // grid it points to.
  bool app_ = (test::App(), true);  // before the browser
  TRVThumbnailGrid grid_;
  TRVThumbnail browser_;
  std::vector<int> asked_;
};

TEST_F(ThumbnailBrowser, OnlyPanelsInViewAskForTheirPictureAndOnlyOnce) {
  Fill(30);
  Paint();
  const std::set<int> first = VisibleTags();
  ASSERT_FALSE(first.empty());
  EXPECT_LT(first.size(), 30u);
  EXPECT_EQ(std::set<int>(asked_.begin(), asked_.end()), first);
  // Equal sets alone would hide a repeated request; equal sizes as well prove one request per
  // visible panel.
  EXPECT_EQ(asked_.size(), first.size());
  asked_.clear();
  Paint();
  EXPECT_TRUE(asked_.empty());  // cached
  browser_.verticalScrollBar()->setValue(browser_.verticalScrollBar()->maximum());
  EXPECT_EQ(grid_.ScrollY(), browser_.verticalScrollBar()->value());
  Paint();
  const std::set<int> last = VisibleTags();
  std::set<int> fresh;
  for (int t : last)
    if (!first.count(t)) fresh.insert(t);
  // Panels seen in both views are left out of fresh, so asking for one of them again fails here.
  EXPECT_EQ(std::set<int>(asked_.begin(), asked_.end()), fresh);
  EXPECT_EQ(asked_.size(), fresh.size());
  // The sum shows that pictures scrolled out of view stay in the cache.
  EXPECT_EQ(browser_.CachedThumbnailCount(), static_cast<int>(first.size() + fresh.size()));
}

TEST_F(ThumbnailBrowser, ClearingTheGridDropsThePictures) {
  Fill(5);
  Paint();
  EXPECT_EQ(browser_.CachedThumbnailCount(), 5);
  grid_.Clear();
  EXPECT_EQ(browser_.CachedThumbnailCount(), 0);
  Fill(2);
  // The new panels carry tags 0 and 1 like two of the dropped ones, yet both must be asked for
  // again.
  asked_.clear();
  Paint();
  EXPECT_EQ(asked_.size(), 2u);
}

TEST_F(ThumbnailBrowser, PanelsArePaintedWhereTheyAreLaidOut) {
  Fill(4);
  browser_.SetBodyColor(QColor(0x10, 0x20, 0x30));
  browser_.SetBodySelectedColor(QColor(0x00, 0x00, 0x80));
  browser_.SetColor(QColor(0x40, 0x40, 0x40));
  grid_.SelectIndex(1);
  const QImage img = Paint();
  const TRVThumbnailItem* a = grid_.GetItem(0);
  const TRVThumbnailItem* b = grid_.GetItem(1);
  EXPECT_EQ(img.pixelColor(2, 2), QColor(0x40, 0x40, 0x40));             // around the panels
  EXPECT_EQ(img.pixelColor(a->Left, a->Top), QColor(Qt::white));         // raised bevel
  // Right and Bottom lie one past the panel, so its last pixel is at minus one.
  EXPECT_EQ(img.pixelColor(a->Right - 1, a->Bottom - 1), QColor(0x8F, 0x8F, 0x8F));
  EXPECT_EQ(img.pixelColor(a->Left + 1, a->Top + 26), QColor(0x10, 0x20, 0x30));  // body
  EXPECT_EQ(img.pixelColor(b->Left + 1, b->Top + 26), QColor(0x00, 0x00, 0x80));  // selected body
  // The picture starts 5 across and 29 down in the panel; 20 more reaches the middle of the red
  // square.
  EXPECT_EQ(img.pixelColor(a->Left + 5 + 20, a->Top + 29 + 20), QColor(Qt::red));  // the picture
}

TEST_F(ThumbnailBrowser, KeysMoveTheSelectionAndTheScrollBarFollows) {
  Fill(30);
  const int columns = grid_.Columns();
  // With a single column Right and Down would both move by one, and the test could not tell them
  // apart.
  ASSERT_GE(columns, 2);
  TRVThumbnailItem* opened = nullptr;
  grid_.OnOpenItem = [&](TRVThumbnailItem* it) { opened = it; };
  QTest::keyClick(&browser_, Qt::Key_Right);
  EXPECT_EQ(grid_.SelectedIndex(), 1);
  QTest::keyClick(&browser_, Qt::Key_Down);
  // Down moves by a whole row: with 3 columns, from 1 to 4.
  EXPECT_EQ(grid_.SelectedIndex(), 1 + columns);
  QTest::keyClick(&browser_, Qt::Key_End);
  EXPECT_EQ(grid_.SelectedIndex(), 29);
  EXPECT_GT(browser_.verticalScrollBar()->value(), 0);
  EXPECT_EQ(browser_.verticalScrollBar()->value(), grid_.ScrollY());
  QTest::keyClick(&browser_, Qt::Key_Return);
  EXPECT_EQ(opened, grid_.GetItem(29));
  QTest::keyClick(&browser_, Qt::Key_Home);
  EXPECT_EQ(grid_.SelectedIndex(), 0);
  EXPECT_EQ(browser_.verticalScrollBar()->value(), 0);
}

TEST_F(ThumbnailBrowser, AClickSelectsThePanelUnderTheMouse) {
  Fill(6);
  const TRVThumbnailItem* it = grid_.GetItem(4);
  QTest::mouseClick(browser_.viewport(), Qt::LeftButton, {}, QPoint(it->Left + 10, it->Top + 10));
  EXPECT_EQ(grid_.SelectedIndex(), 4);
  // This point is in the margin, outside the panels, so the click clears the selection.
  QTest::mouseClick(browser_.viewport(), Qt::LeftButton, {}, QPoint(2, 2));
  EXPECT_EQ(grid_.Selected(), nullptr);
}

TEST(AnimationBrowserWindow, TheLoaderHookRefillsTheShownBrowser) {
  test::App();
  TKPFEditor editor;
  for (const char* name : {"Walk", "Idle"}) {
    auto a = NewTuvoEvent();
    a->Name = name;
    editor.Animations.push_back(std::move(a));
  }
  // Declared after the editor, so it goes first and does not outlive the grid the editor owns.
  TRVThumbnail browser;
  browser.resize(400, 300);
  AttachAnimationBrowser(editor, browser);
  ASSERT_TRUE(editor.FillAnimationBrowser);
  editor.FillAnimationBrowser(-1);
  ASSERT_EQ(browser.Grid(), editor.Browser.get());
  EXPECT_EQ(editor.Browser->Count(), 2);
  // "Idle" was added second but comes first, so the grid does not keep the order of Animations.
  EXPECT_EQ(editor.Browser->GetItem(0)->Caption, "Idle");
  browser.viewport()->grab();  // no frames: the panels draw without pictures
  EXPECT_EQ(browser.CachedThumbnailCount(), 2);
}

}  // namespace
}  // namespace tuvo
