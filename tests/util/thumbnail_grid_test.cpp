/*
 * Tests the thumbnail browser's logic without a window: layout, scrolling, keys, selection events,
 * caption shortening and frame drawing. Most tests fill a TRVThumbnailGrid through Fill, drive it
 * with Click, KeyDown or SetScroll and then read positions, indexes or recorded events. The
 * expected numbers rest on a margin and gap of 8 pixels and panels of 120 x 150, so columns are
 * 128 apart and rows 158. The last two tests draw into a QImage and look at single pixels.
 */
#include "util/thumbnail_grid.h"

#include <gtest/gtest.h>

#include "util/rv_bitmap.h"

namespace tuvo {
namespace {

// A grid of Count panels named "A00".. in a control of the given size.
void Fill(TRVThumbnailGrid& g, int count, int width = 400, int height = 300) {
  g.SetClientSize(width, height);
  g.BeginUpdate();
  for (int i = 0; i < count; ++i) {
    TRVThumbnailItem* it = g.AddItem();
    // Two digits keep the byte order of the captions equal to the order of creation for up to 100
    // panels, as in A02 before A10. The grid sorts by caption, so Tag and index agree.
    it->Caption = std::string("A") + char('0' + i / 10) + char('0' + i % 10);
    it->Tag = i;
  }
  g.EndUpdate();
}

TEST(ThumbnailLayout, PanelsSitInRowsOfAsManyColumnsAsFit) {
  struct Case {
    // At width 400 three columns end at 8 + 3 x 128 = 392, and a fourth would need 520. Index 9 is
    // therefore the first panel of row 3. A maxColumn of 0 leaves the choice to the width.
    int width, maxColumn, index, left, top;
  } cases[] = {
      {400, 0, 0, 8, 8},
      {400, 0, 2, 8 + 2 * 128, 8},
      {400, 0, 4, 8 + 128, 8 + 158},  // 3 columns: row 1, column 1
      {400, 0, 9, 8, 8 + 3 * 158},
      {100, 0, 1, 8, 8 + 158},        // narrower than a panel: still one column
      {1000, 2, 3, 8 + 128, 8 + 158}, // MaxColumn wins over the width
  };
  for (const Case& c : cases) {
    TRVThumbnailGrid g;
    // Set ahead of Fill, so that the layout made there already knows the limit.
    g.MaxColumn = c.maxColumn;
    Fill(g, 12, c.width);
    const TRVThumbnailItem* it = g.GetItem(c.index);
    ASSERT_NE(it, nullptr);
    EXPECT_EQ(it->Left, c.left) << c.width << " " << c.index;
    EXPECT_EQ(it->Top, c.top) << c.width << " " << c.index;
    EXPECT_EQ(it->Right - it->Left, 120);
    EXPECT_EQ(it->Bottom - it->Top, 150);
  }
}

TEST(ThumbnailLayout, ContentSizeGivesTheScrollRange) {
  TRVThumbnailGrid g;
  Fill(g, 7, 400, 300);  // 3 rows
  // Three rows give 8 + 316 + 150 + 8 = 482, with the margin counted at both ends.
  EXPECT_EQ(g.ContentHeight(), 8 + 2 * 158 + 150 + 8);
  EXPECT_EQ(g.ContentWidth(), 8 + 2 * 128 + 120 + 8);
  g.SetScroll(0, 10000);
  // Too large a scroll is cut back to 482 - 300 = 182, where the last row and its margin just fit.
  // Negative values become 0.
  EXPECT_EQ(g.ScrollY(), g.ContentHeight() - 300);
  g.SetScroll(-5, -5);
  EXPECT_EQ(g.ScrollX(), 0);
  EXPECT_EQ(g.ScrollY(), 0);
}

TEST(ThumbnailLayout, PanelsAreSortedByCaptionBytes) {
  TRVThumbnailGrid g;
  g.SetClientSize(400, 300);
  g.BeginUpdate();
  for (const char* s : {"b", "\xe9t\xe9", "B", "a"}) g.AddItem()->Caption = s;
  g.EndUpdate();
  ASSERT_EQ(g.Count(), 4);
  // Byte order puts capitals before small letters: B is 0x42 and a is 0x61.
  EXPECT_EQ(g.GetItem(0)->Caption, "B");
  EXPECT_EQ(g.GetItem(1)->Caption, "a");
  EXPECT_EQ(g.GetItem(2)->Caption, "b");
  EXPECT_EQ(g.GetItem(3)->Caption, "\xe9t\xe9");  // above ASCII as an unsigned byte
  EXPECT_EQ(g.GetItem(4), nullptr);
  EXPECT_EQ(g.GetItem(-1), nullptr);
}

TEST(ThumbnailKeys, MovesFromTheFocusedPanel) {
  // 400 x 300: 3 columns, page = (300 div 158 + 1) x 3 = 6.
  struct Case {
    // Paging, Up and Down stop at the first or last panel: 5 - 6 gives 0 and 18 + 3 gives 19. Left
    // at 0 and Right at 19 do nothing instead and return false. Without a focused panel, shown as
    // -1, a move counts from panel 0, so Right leads to 1.
    int from;
    ThumbnailKey key;
    int to;  // -1: the key does nothing
  } cases[] = {
      {10, ThumbnailKey::PageUp, 4},  {5, ThumbnailKey::PageUp, 0},    {3, ThumbnailKey::PageDown, 9},
      {18, ThumbnailKey::PageDown, 19}, {7, ThumbnailKey::End, 19},    {7, ThumbnailKey::Home, 0},
      {7, ThumbnailKey::Left, 6},     {0, ThumbnailKey::Left, -1},     {7, ThumbnailKey::Up, 4},
      {1, ThumbnailKey::Up, 0},       {7, ThumbnailKey::Right, 8},     {19, ThumbnailKey::Right, -1},
      {7, ThumbnailKey::Down, 10},    {18, ThumbnailKey::Down, 19},    {-1, ThumbnailKey::Right, 1},
      {7, ThumbnailKey::Other, -1},
  };
  for (const Case& c : cases) {
    TRVThumbnailGrid g;
    Fill(g, 20);
    ASSERT_EQ(g.PageSize(), 6);
    // For -1 nothing is clicked, so the grid is left without a focus.
    if (c.from >= 0) g.Click(c.from);
    const bool moved = g.KeyDown(c.key, false);
    EXPECT_EQ(moved, c.to >= 0) << c.from;
    if (c.to < 0) continue;
    EXPECT_EQ(g.FocusedIndex(), c.to) << c.from;
    EXPECT_EQ(g.SelectedIndex(), c.to) << c.from;
    // Looks at each panel's flag as well, since a stale Selected on the former panel would not
    // show in SelectedIndex.
    for (int i = 0; i < g.Count(); ++i) EXPECT_EQ(g.GetItem(i)->Selected, i == c.to) << c.from << " " << i;
  }
}

TEST(ThumbnailKeys, PageOfNineFromTenAndFromFive) {
  TRVThumbnailGrid g;
  g.MaxColumn = 3;
  Fill(g, 20, 400, 400);  // (400 div 158 + 1) x 3 = 9
  ASSERT_EQ(g.PageSize(), 9);
  g.Click(10);
  // 10 - 9 = 1 stays in the list, while 5 - 9 = -4 is raised to 0 below.
  g.KeyDown(ThumbnailKey::PageUp, false);
  EXPECT_EQ(g.SelectedIndex(), 1);
  g.Click(5);
  g.KeyDown(ThumbnailKey::PageUp, false);
  EXPECT_EQ(g.SelectedIndex(), 0);
}

TEST(ThumbnailKeys, AMoveScrollsThePanelIntoView) {
  TRVThumbnailGrid g;
  Fill(g, 30, 400, 300);
  g.Click(0);
  g.KeyDown(ThumbnailKey::End, false);
  const TRVThumbnailItem* last = g.GetItem(29);
  // The top edge of the last panel must lie within the 300 visible pixels.
  EXPECT_LE(g.ScrollY(), last->Top);
  EXPECT_GT(g.ScrollY() + 300, last->Top);
  g.KeyDown(ThumbnailKey::Home, false);
  // Panel 0 begins at 8, yet the view goes back to 0, so the margin above it shows again.
  EXPECT_EQ(g.ScrollY(), 0);
}

TEST(ThumbnailKeys, EmptyBrowserIgnoresMovesAndAFocusBeyondTheListCountsAsTheLast) {
  TRVThumbnailGrid g;
  g.SetClientSize(400, 300);
  EXPECT_FALSE(g.KeyDown(ThumbnailKey::Down, false));
  Fill(g, 10);
  // Leaves the focus at 9 while the refilled list ends at 3. The old focus counts as 3, and Left
  // leads to 2.
  g.Click(9);
  g.Clear();
  Fill(g, 4);
  EXPECT_TRUE(g.KeyDown(ThumbnailKey::Left, false));
  EXPECT_EQ(g.SelectedIndex(), 2);
}

TEST(ThumbnailSelection, EventsTellWhatBecameSelectedAndUnselected) {
  TRVThumbnailGrid g;
  Fill(g, 5);
  // Records the events in order, because the sequence is checked and not just the number.
  std::vector<std::pair<int, bool>> seen;  // Tag (-1 for nil), selected
  g.OnSelectItem = [&](TRVThumbnailItem* it, bool s) { seen.emplace_back(it ? it->Tag : -1, s); };
  g.SelectIndex(2);
  EXPECT_EQ(seen, (std::vector<std::pair<int, bool>>{{2, true}}));
  seen.clear();
  g.SelectIndex(2);  // already selected: nothing
  g.SelectItem(g.GetItem(2));
  EXPECT_TRUE(seen.empty());
  g.SelectItem(nullptr);
  // Selecting nothing raises two events: first the null item with false, then the panel that lost
  // its selection.
  EXPECT_EQ(seen, (std::vector<std::pair<int, bool>>{{-1, false}, {2, false}}));
  EXPECT_EQ(g.Selected(), nullptr);
  seen.clear();
  // Indexes outside the list are ignored without an event. In particular -1 does not mean "select
  // nothing" here; SelectItem(nullptr) does that.
  g.SelectIndex(-1);
  g.SelectIndex(99);
  EXPECT_TRUE(seen.empty());
}

TEST(ThumbnailSelection, ClearForgetsTheSelectionQuietlyOnlyWhileUpdating) {
  TRVThumbnailGrid g;
  Fill(g, 3);
  int events = 0;
  g.OnSelectItem = [&](TRVThumbnailItem*, bool) { ++events; };
  g.SelectIndex(1);
  // Drops the event raised by SelectIndex, so that just those from Clear are counted.
  events = 0;
  g.BeginUpdate();
  g.Clear();
  g.EndUpdate();
  EXPECT_EQ(events, 0);
  EXPECT_EQ(g.Selected(), nullptr);
  Fill(g, 3);
  g.Clear();
  // Outside an update Clear raises one event even though no panel was selected after the refill. A
  // handler must therefore be ready for a call while the list is being emptied.
  EXPECT_EQ(events, 1);
}

TEST(ThumbnailSelection, ClickSelectsThePanelUnderTheMouseAndEnterOpensIt) {
  TRVThumbnailGrid g;
  Fill(g, 5);
  TRVThumbnailItem* opened = nullptr;
  int clicks = 0, doubles = 0;
  g.OnOpenItem = [&](TRVThumbnailItem* it) { opened = it; };
  g.OnItemClick = [&] { ++clicks; };
  g.OnItemDblClick = [&] { ++doubles; };
  // Panel 1 starts at 8 + 128 = 136, so x = 141 is inside it. Panel 0 ends at 128, which leaves
  // 130 in the gap.
  EXPECT_EQ(g.ItemAt(8 + 128 + 5, 8 + 5), 1);
  EXPECT_EQ(g.ItemAt(130, 10), -1);  // the gap between panels
  g.Click(g.ItemAt(8 + 128 + 5, 8 + 5));
  EXPECT_EQ(g.SelectedIndex(), 1);
  EXPECT_EQ(clicks, 1);
  // Enter does what a double click does: it opens the selected panel and also raises
  // OnItemDblClick.
  g.KeyDown(ThumbnailKey::Enter, false);
  EXPECT_EQ(opened, g.GetItem(1));
  EXPECT_EQ(doubles, 1);
  opened = nullptr;
  g.Click(-1);
  EXPECT_EQ(g.Selected(), nullptr);
  // With nothing selected there is no item to open, but OnItemDblClick is still raised and the
  // count goes to 2.
  g.DblClick();
  EXPECT_EQ(opened, nullptr);
  EXPECT_EQ(doubles, 2);
}

TEST(ThumbnailVisibility, OnlyPanelsWithACornerInViewCount) {
  TRVThumbnailGrid g;
  Fill(g, 30, 400, 300);  // rows at 8, 166, 324, ...
  auto tags = [&] {
    std::vector<int> t;
    for (auto* it : g.VisibleItems()) t.push_back(it->Tag);
    return t;
  };
  // Row 1 spans 166 to 315 and is cut by the lower edge at 300, but its top corners are in view
  // and so it counts.
  EXPECT_EQ(tags(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  g.SetScroll(0, 320);  // rows 2 (324..473) and 3 (482..631)
  EXPECT_EQ(tags(), (std::vector<int>{6, 7, 8, 9, 10, 11}));
  // The view runs from 170 to 469. Row 1 has its bottom at 315 inside, row 2 starts at 324, and
  // row 3 at 482 is out.
  g.SetScroll(0, 170);  // row 1's bottom and row 2's top
  EXPECT_EQ(tags(), (std::vector<int>{3, 4, 5, 6, 7, 8}));
}

TEST(ThumbnailCaption, ALongCaptionEndsInDotsAndStaysNarrower) {
  const auto measure = [](const std::string& s) { return static_cast<int32_t>(s.size()) * 7; };
  EXPECT_EQ(ShortenCaption("short", 108, measure), "short");
  const std::string long_(2000, 'x');  // far past any fixed buffer
  const std::string cut = ShortenCaption(long_, 108, measure);
  ASSERT_GE(cut.size(), 3u);
  EXPECT_EQ(cut.substr(cut.size() - 3), "...");
  EXPECT_LT(measure(cut), 108);
  EXPECT_GE(measure(cut + "x"), 108);  // the longest that fits
  // The dots are kept even when they are wider than the room given.
  EXPECT_EQ(ShortenCaption("abc", 0, measure), "...");
}

TEST(FrameThumbnail, BoxGrowsToTheRectOrThePictureAndIsCentred) {
  struct Case {
    // The expected sides are multiples of 8. A width of 5 needs 8 and one of 30 needs 32, where
    // growth stops although the picture is 200 high. For 200 x 200 the rect sets the limit: 88 is
    // the largest step within its height of 91.
    int picW, picH, rectW, rectH, side;
  } cases[] = {{80, 80, 108, 91, 80}, {200, 200, 108, 91, 88}, {5, 5, 108, 91, 8}, {30, 200, 108, 91, 32}};
  for (const Case& c : cases) {
    TRVBitmap pic;
    pic.Width = static_cast<uint16_t>(c.picW);
    pic.Height = static_cast<uint16_t>(c.picH);
    pic.SetPixels(std::vector<uint32_t>(size_t(c.picW) * c.picH, 0xFFFF0000u));
    QImage target(200, 200, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::black);
    QRect bounds;
    const QRect rect(5, 29, c.rectW, c.rectH);
    DrawFrameThumbnail(pic, false, target, rect, bounds);
    EXPECT_EQ(bounds.width(), c.side) << c.picW;
    // For the first case this gives 5 + (108 - 80) / 2 + 1 = 20 and, for the top, 29 + 5 + 1 = 35,
    // as 11 / 2 is cut to 5.
    EXPECT_EQ(bounds.left(), 5 + (c.rectW - c.side) / 2 + 1) << c.picW;
    EXPECT_EQ(bounds.top(), 29 + (c.rectH - c.side) / 2 + 1) << c.picW;
    // The target was filled with black, so a red centre proves that the picture was drawn inside
    // the box.
    EXPECT_EQ(target.pixel(bounds.center()), 0xFFFF0000u) << c.picW;
  }
}

TEST(FrameThumbnail, TransparentFramesShowACheckerboardOfFourPixelSquares) {
  TRVBitmap pic;
  pic.Width = 40;
  pic.Height = 40;
  pic.Transparent = true;
  pic.TransparentColor = 0xFF00FF00u;
  // With each pixel in the transparent colour nothing of the picture covers the pattern, and the
  // pixels read below belong to the checkerboard.
  pic.SetPixels(std::vector<uint32_t>(1600, 0xFF00FF00u));  // all key colour
  QImage target(120, 150, QImage::Format_ARGB32_Premultiplied);
  target.fill(Qt::black);
  QRect bounds;
  DrawFrameThumbnail(pic, true, target, QRect(5, 29, 108, 91), bounds);
  ASSERT_EQ(bounds.width(), 40);
  // The squares are counted from the corner of the box and not of the image. (3, 3) is the last
  // pixel of the first white square; one square right or down is grey, and one step along both
  // axes is white again.
  const QPoint o = bounds.topLeft();
  EXPECT_EQ(target.pixel(o), 0xFFFFFFFFu);
  EXPECT_EQ(target.pixel(o + QPoint(3, 3)), 0xFFFFFFFFu);
  EXPECT_EQ(target.pixel(o + QPoint(4, 0)), 0xFFCCCCCCu);
  EXPECT_EQ(target.pixel(o + QPoint(0, 4)), 0xFFCCCCCCu);
  EXPECT_EQ(target.pixel(o + QPoint(4, 4)), 0xFFFFFFFFu);
  EXPECT_EQ(target.pixel(o - QPoint(1, 1)), 0xFF000000u);  // outside the box: untouched
}

}  // namespace
}  // namespace tuvo
