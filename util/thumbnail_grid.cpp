/*
 * Keeps an owned list of thumbnail items, places them in rows and columns, and tracks selection,
 * focus and scroll position. ArrangeItems turns list order and panel size into rectangles, which
 * hit testing, visibility and scrolling then read, so it has to run after items or sizes change.
 * Mouse and keyboard input ends in SelectItem, which fires the selection events. Changed tells the
 * owner to refresh and is silent while an update is in progress. Two free functions shorten
 * captions and draw a frame's thumbnail.
 */
#include "util/thumbnail_grid.h"

#include <algorithm>
#include <cmath>

#include <QPainter>

#include "util/file_helpers.h"
#include "util/rv_bitmap.h"

namespace tuvo {

// The new item has no place in the layout until ArrangeItems runs, for instance through EndUpdate.
// The returned pointer stays valid when the list grows or is sorted, because the vector moves just
// the owning pointers; Clear ends its life.
TRVThumbnailItem* TRVThumbnailGrid::AddItem() {
  items_.push_back(std::make_unique<TRVThumbnailItem>());
  unsorted_ = true;
  Changed(true);
  return items_.back().get();
}

TRVThumbnailItem* TRVThumbnailGrid::GetItem(int32_t Index) const {
  if (Index < 0 || Index >= Count()) return nullptr;
  return items_[static_cast<size_t>(Index)].get();
}

int32_t TRVThumbnailGrid::IndexOf(const TRVThumbnailItem* Item) const {
  if (!Item) return -1;
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].get() == Item) return static_cast<int32_t>(i);
  return -1;
}

void TRVThumbnailGrid::Clear() {
  items_.clear();
  // The item it pointed to has just been destroyed, so this is reset before any handler runs.
  selected_ = nullptr;
  if (OnCleared) OnCleared();
  // During an update the selection event is skipped and the layout is left to EndUpdate.
  if (!Updating()) {
    if (OnSelectItem) OnSelectItem(nullptr, false);
    ArrangeItems();
  }
  unsorted_ = true;
  Changed(true);
}

void TRVThumbnailGrid::EndUpdate() {
  // Runs at each nested level, before the counter drops; the notification below gets through only
  // once Updating() is false.
  ArrangeItems();
  if (updating_ > 0) --updating_;
  Changed(true);
}

void TRVThumbnailGrid::SetSortItem(bool on) {
  sortItem_ = on;
  // Turning sorting off keeps the present order.
  if (on) {
    Sort();
    ArrangeItems();
  }
  Changed(true);
}

void TRVThumbnailGrid::Sort() {
  // The flag is set by AddItem and Clear, so a caption changed after a sort does not by itself
  // cause a new one.
  if (!unsorted_) return;
  // Byte order, as the captions are stored (8-bit text).
  std::stable_sort(items_.begin(), items_.end(), [](const auto& a, const auto& b) {
    // Compares bytes as unsigned: 0xE9 is 233 and sorts after 'a' (97), while as a signed char it
    // would be -23 and sort before it. Items with equal captions keep their order.
    return std::lexicographical_compare(a->Caption.begin(), a->Caption.end(), b->Caption.begin(), b->Caption.end(),
                                        [](char x, char y) { return static_cast<uint8_t>(x) < static_cast<uint8_t>(y); });
  });
  unsorted_ = false;
}

void TRVThumbnailGrid::SelectItem(TRVThumbnailItem* Item) {
  if (Item) {
    // The other items lose their selection without an event.
    for (auto& other : items_)
      if (other.get() != Item) other->Selected = false;
    const bool was = Item->Selected;
    selected_ = Item;
    Item->Selected = true;
    // Selecting an item that is already selected fires nothing.
    if (!was && OnSelectItem) OnSelectItem(Item, true);
  } else {
    // Clearing fires a general event with a null item first, then one for each item that was
    // selected.
    if (OnSelectItem) OnSelectItem(nullptr, false);
    for (auto& x : items_) {
      if (!x->Selected) continue;
      x->Selected = false;
      if (OnSelectItem) OnSelectItem(x.get(), false);
    }
    selected_ = nullptr;
  }
  Changed(false);
}

void TRVThumbnailGrid::SelectIndex(int32_t Index) {
  TRVThumbnailItem* item = GetItem(Index);
  // An index out of range or the item already selected changes neither focus nor scroll position.
  if (!item || item == selected_) return;
  // Keys and refills go on from here, not from a panel clicked before.
  focused_ = Index;
  SelectItem(item);
  ScrollIntoView(Index);
}

void TRVThumbnailGrid::SetClientSize(int32_t Width, int32_t Height) {
  clientWidth_ = std::max(0, Width);
  clientHeight_ = std::max(0, Height);
  ArrangeItems();
  Changed(true);
}

int32_t TRVThumbnailGrid::Columns() const {
  if (MaxColumn > 0) return MaxColumn;
  // At least one column, also in a control narrower than a panel.
  return std::max(1, clientWidth_ / (PanelWidth + Spacing));
}

// Rows that fit, plus one. With a client height of 500, 100 per row and 4 columns, a page is (5 +
// 1) * 4 = 24 items.
int32_t TRVThumbnailGrid::PageSize() const { return (clientHeight_ / (PanelHeight + Spacing) + 1) * Columns(); }

void TRVThumbnailGrid::SetPanelSize(int32_t Width, int32_t Height) {
  PanelWidth = std::max(1, Width);
  PanelHeight = std::max(1, Height);
  ArrangeItems();
  Changed(true);
}

void TRVThumbnailGrid::ArrangeItems() {
  // Has to come first, since the positions follow from the index.
  if (sortItem_) Sort();
  const int32_t columns = Columns();
  contentWidth_ = 0;
  contentHeight_ = 0;
  for (int32_t i = 0; i < Count(); ++i) {
    TRVThumbnailItem& it = *items_[static_cast<size_t>(i)];
    // With 4 columns, item 5 lands in column 1 of row 1, both counted from 0.
    it.Left = LeftOrigin + (i % columns) * (PanelWidth + Spacing);
    it.Top = TopOrigin + (i / columns) * (PanelHeight + Spacing);
    it.Right = it.Left + PanelWidth;
    it.Bottom = it.Top + PanelHeight;
    contentWidth_ = std::max(contentWidth_, it.Right + Spacing);
    contentHeight_ = std::max(contentHeight_, it.Bottom + Spacing);
  }
  // The content or the client area may have changed size, so the old offset is brought back into
  // range.
  SetScroll(scrollX_, scrollY_);
}

void TRVThumbnailGrid::SetScroll(int32_t X, int32_t Y) {
  // The inner max gives an upper limit of 0 when the content is narrower than the client;
  // std::clamp is undefined if its upper bound is below its lower one.
  scrollX_ = std::clamp(X, 0, std::max(0, contentWidth_ - clientWidth_));
  scrollY_ = std::clamp(Y, 0, std::max(0, contentHeight_ - clientHeight_));
}

void TRVThumbnailGrid::ScrollIntoView(int32_t Index) {
  const TRVThumbnailItem* it = GetItem(Index);
  if (!it) return;
  // Goes to the very origin, so the margin before the first panel shows too.
  if (Index == 0) {
    SetScroll(0, 0);
  } else {
    // Horizontally the left edge decides, vertically the bottom edge. With a client height of 300
    // and no scroll, a panel ending at 310 is scrolled so that its top is at the upper edge.
    const bool leftVisible = it->Left >= scrollX_ && it->Left < scrollX_ + clientWidth_;
    const bool bottomVisible = it->Bottom >= scrollY_ && it->Bottom < scrollY_ + clientHeight_;
    if (leftVisible && !bottomVisible)
      SetScroll(scrollX_, it->Top);
    else if (!leftVisible && bottomVisible)
      SetScroll(it->Left, scrollY_);
  }
  Changed(false);
}

std::vector<TRVThumbnailItem*> TRVThumbnailGrid::VisibleItems() const {
  std::vector<TRVThumbnailItem*> out;
  const auto inside = [&](int32_t x, int32_t y) {
    return x >= scrollX_ && x < scrollX_ + clientWidth_ && y >= scrollY_ && y < scrollY_ + clientHeight_;
  };
  for (const auto& it : items_) {
    // Corners are inclusive at the panel's far edge minus one: the panel's own pixels.
    const int32_t r = it->Right - 1, b = it->Bottom - 1;
    if (inside(it->Left, it->Top) || inside(r, it->Top) || inside(it->Left, b) || inside(r, b))
      out.push_back(it.get());
  }
  return out;
}

int32_t TRVThumbnailGrid::ItemAt(int32_t X, int32_t Y) const {
  // Searches from the end, so the later item wins where rectangles overlap. X and Y are content
  // coordinates: the scroll offset is not applied here.
  for (int32_t i = Count() - 1; i >= 0; --i) {
    const TRVThumbnailItem& it = *items_[static_cast<size_t>(i)];
    if (X >= it.Left && X < it.Right && Y >= it.Top && Y < it.Bottom) return i;
  }
  return -1;
}

void TRVThumbnailGrid::Click(int32_t Index) {
  focused_ = Index;
  // An index outside the list gives a null item, which clears the selection.
  SelectItem(GetItem(Index));
  if (OnItemClick) OnItemClick();
}

void TRVThumbnailGrid::DblClick() {
  // Acts on the focused panel, which Click or a key has set, so Enter and a double click share
  // this path. OnItemDblClick fires even when there is no item.
  TRVThumbnailItem* item = GetItem(focused_);
  SelectItem(item);
  if (item && OnOpenItem) OnOpenItem(item);
  if (OnItemDblClick) OnItemDblClick();
}

bool TRVThumbnailGrid::KeyDown(ThumbnailKey Key, bool Shift) {
  if (Key == ThumbnailKey::Enter) {
    DblClick();
    return true;
  }
  const int32_t last = Count() - 1;
  if (last < 0) return false;
  // A focus left behind by a longer list counts as the last panel.
  const int32_t n = std::min(std::max(focused_, 0), last);
  const int32_t columns = Columns();
  int32_t to = n;
  switch (Key) {
    case ThumbnailKey::PageUp: to = std::max(n - PageSize(), 0); break;
    case ThumbnailKey::PageDown: to = std::min(n + PageSize(), last); break;
    case ThumbnailKey::End: to = last; break;
    case ThumbnailKey::Home: to = 0; break;
    case ThumbnailKey::Left:
      // At the first panel the key is reported as not handled, before the selection is touched;
      // Right does the same at the last one.
      if (n == 0) return false;
      to = n - 1;
      break;
    case ThumbnailKey::Up: to = std::max(n - columns, 0); break;
    case ThumbnailKey::Right:
      if (n == last) return false;
      to = n + 1;
      break;
    // From item 5 of 8 with 4 columns, Down would reach 9 and stops at 7.
    case ThumbnailKey::Down: to = std::min(n + columns, last); break;
    default: return false;
  }
  // Shift does not extend the selection, since SelectItem deselects the others anyway; it just
  // leaves out the events of the clearing step.
  if (!Shift) SelectItem(nullptr);
  SelectItem(GetItem(to));
  ScrollIntoView(to);
  focused_ = to;
  Changed(false);
  return true;
}

void TRVThumbnailGrid::Changed(bool layout) {
  if (!Updating() && OnChanged) OnChanged(layout);
}

std::string ShortenCaption(const std::string& Caption, int32_t Width,
                           const std::function<int32_t(const std::string&)>& Measure) {
  if (Measure(Caption) <= Width) return Caption;
  // Finds the longest start that, with the dots, stays below Width. At 10 units per character and
  // a Width of 80, "Holiday.jpg" becomes "Holi...". If not even one character fits, the dots alone
  // are returned.
  size_t n = 0;
  while (n < Caption.size() && Measure(Caption.substr(0, n + 1) + "...") < Width) ++n;
  return Caption.substr(0, n) + "...";
}

void DrawFrameThumbnail(TRVBitmap& Picture, bool Transparent, QImage& Target, const QRect& Rect, QRect& Bounds) {
  // The square box grows in steps of 4 until the next step would leave Rect or the box has reached
  // the picture's width or height. A Rect of 50 x 40 and a picture of 100 x 20 give 20. It is 8 at
  // the least, even in a smaller Rect.
  int s = 8;
  while (s + 4 <= Rect.width() && s + 4 <= Rect.height() && s < Picture.Width && s < Picture.Height) s += 4;
  QImage box(s, s, QImage::Format_ARGB32_Premultiplied);
  box.fill(Qt::transparent);
  QPainter p(&box);
  if (Transparent) {
    // A checkerboard of 4-pixel squares shows through transparent parts; s is a multiple of 4, so
    // no square is cut.
    for (int y = 0; y < s; y += 4)
      for (int x = 0; x < s; x += 4)
        p.fillRect(x, y, 4, 4, ((x / 4 + y / 4) & 1) ? QColor(0xCC, 0xCC, 0xCC) : QColor(Qt::white));
  }
  QImage picture;
  Picture.DrawTo32(picture, true, false);
  if (!picture.isNull()) {
    const double f = GetShrinkFactor(Picture.Width, Picture.Height, static_cast<uint16_t>(s), static_cast<uint16_t>(s));
    const int w = static_cast<int>(std::nearbyint(Picture.Width * f));
    const int h = static_cast<int>(std::nearbyint(Picture.Height * f));
    // A very long, thin picture can round to 0 in one direction; then just the background is
    // drawn.
    if (w > 0 && h > 0) {
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      p.drawImage(QRect((s - w) / 2, (s - h) / 2, w, h), picture);
    }
  }
  // Painting on box has to end before it is used as the source image below.
  p.end();
  // Centred in Rect, then moved one pixel right and down: a width of 50 and a box of 20 give an
  // offset of 16. The caller gets the box's place, not that of the scaled picture inside it.
  Bounds = QRect(Rect.left() + (Rect.width() - s) / 2 + 1, Rect.top() + (Rect.height() - s) / 2 + 1, s, s);
  QPainter t(&Target);
  t.drawImage(Bounds.topLeft(), box);
}

}  // namespace tuvo
