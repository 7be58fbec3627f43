// The animation browser without its window: the thumbnail panels, their layout in
// a grid, the selection, the keyboard moves and the scroll position. The control
// (editor/widgets/thumbnail_browser.h) paints it; the editor's project object fills it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QImage>
#include <QRect>

namespace tuvo {

class TRVBitmap;

// One panel. The texts are plain strings: no caption is cut short by a buffer.
struct TRVThumbnailItem {
  std::string Caption;
  std::string Line2;
  int32_t CaptionImage = -1;  // image drawn at the right of the caption, -1 = none
  int32_t ImageIndex = -1;    // image drawn at the start of the second line, -1 = none
  bool Selected = false;
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;  // content coordinates
  void* Data = nullptr;  // the owner's object (the editor: the animation)
  int32_t Tag = 0;       // the owner's number (the editor: the animation's index)
};

// Keys the grid understands; the control maps its key events onto them.
enum class ThumbnailKey { Enter, PageUp, PageDown, End, Home, Left, Up, Right, Down, Other };

class TRVThumbnailGrid {
 public:
  static constexpr int32_t Spacing = 8;

  int32_t LeftOrigin = 8;
  int32_t TopOrigin = 8;
  int32_t PanelWidth = 120;
  int32_t PanelHeight = 150;
  int32_t MaxColumn = 0;  // 0 = as many columns as fit
  int32_t MaxRow = 0;

  // Item nil with Selected false: nothing is selected any more.
  std::function<void(TRVThumbnailItem* Item, bool Selected)> OnSelectItem;
  std::function<void(TRVThumbnailItem* Item)> OnOpenItem;
  std::function<void()> OnItemClick;
  std::function<void()> OnItemDblClick;
  // Draws the item's picture into Target inside Rect; Bounds receives what was drawn.
  std::function<void(TRVThumbnailItem* Item, QRect& Bounds, const QRect& Rect, QImage& Target)> OnGetThumbnail;
  // The control redraws (Layout: the scroll ranges changed too).
  std::function<void(bool Layout)> OnChanged;
  // Every item was dropped: cached pictures of them are stale.
  std::function<void()> OnCleared;

  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  TRVThumbnailItem* AddItem();
  TRVThumbnailItem* GetItem(int32_t Index) const;
  int32_t IndexOf(const TRVThumbnailItem* Item) const;
  void Clear();
  void BeginUpdate() { ++updating_; }
  void EndUpdate();
  bool Updating() const { return updating_ > 0; }

  bool SortItem() const { return sortItem_; }
  void SetSortItem(bool on);
  void Sort();

  void SelectItem(TRVThumbnailItem* Item);
  void SelectIndex(int32_t Index);
  TRVThumbnailItem* Selected() const { return selected_; }
  int32_t SelectedIndex() const { return IndexOf(selected_); }
  int32_t FocusedIndex() const { return focused_; }

  // The control's client size; columns and pages follow it.
  void SetClientSize(int32_t Width, int32_t Height);
  int32_t ClientWidth() const { return clientWidth_; }
  int32_t ClientHeight() const { return clientHeight_; }
  int32_t Columns() const;
  int32_t PageSize() const;
  void SetPanelSize(int32_t Width, int32_t Height);
  void ArrangeItems();
  // Room the panels take: the widest right edge and the last bottom, plus spacing.
  int32_t ContentWidth() const { return contentWidth_; }
  int32_t ContentHeight() const { return contentHeight_; }

  int32_t ScrollX() const { return scrollX_; }
  int32_t ScrollY() const { return scrollY_; }
  void SetScroll(int32_t X, int32_t Y);
  void ScrollIntoView(int32_t Index);
  // Panels of which some corner lies in the visible area, in item order.
  std::vector<TRVThumbnailItem*> VisibleItems() const;

  // The last panel under the content point, -1 when none.
  int32_t ItemAt(int32_t X, int32_t Y) const;
  void Click(int32_t Index);
  void DblClick();
  // True when the key did something.
  bool KeyDown(ThumbnailKey Key, bool Shift);

 private:
  void Changed(bool layout);
  std::vector<std::unique_ptr<TRVThumbnailItem>> items_;
  TRVThumbnailItem* selected_ = nullptr;
  int32_t focused_ = -1;
  int32_t updating_ = 0;
  bool sortItem_ = true;
  bool unsorted_ = false;
  int32_t clientWidth_ = 0, clientHeight_ = 0;
  int32_t contentWidth_ = 0, contentHeight_ = 0;
  int32_t scrollX_ = 0, scrollY_ = 0;
};

// Caption shortened to Width: when it is wider, the longest start that stays
// narrower with "..." appended, then "...". Measure gives a text's width.
std::string ShortenCaption(const std::string& Caption, int32_t Width,
                           const std::function<int32_t(const std::string&)>& Measure);

// A frame's picture shrunk into a square box centred in Rect (one pixel right and
// down), over a checkerboard when Transparent. Bounds receives the box.
void DrawFrameThumbnail(TRVBitmap& Picture, bool Transparent, QImage& Target, const QRect& Rect, QRect& Bounds);

}  // namespace tuvo
