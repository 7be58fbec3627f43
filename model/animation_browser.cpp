// The project window's animation browser filled from the project.
#if TUVO_DESIGN_TIME

#include "model/kpf_editor.h"
#include "util/rv_bitmap.h"

namespace tuvo {

// A Group of 255 keeps the filter already in force, -1 shows all animations, and other values are
// remembered as the group to show.
void TKPFEditor::FillAnimationBrowserItems(int32_t Group) {
  if (Group != 255) BrowserGroup = Group;
  TRVThumbnailGrid& b = *Browser;
  b.BeginUpdate();
  // The focus is kept as a row number, read before Clear discards the rows, so after a filter
  // change the same row can stand for another animation.
  const int32_t focused = b.FocusedIndex();
  b.Clear();
  for (size_t i = 0; i < Animations.size(); ++i) {
    TTuvoEvent* a = Animations[i].get();
    if (BrowserGroup != -1 && a->Group != BrowserGroup) continue;
    TRVThumbnailItem* item = b.AddItem();
    item->Data = a;
    // Tag is the position in Animations, not the row: if the filter lets through animations 2 and
    // 5, rows 0 and 1 carry 2 and 5.
    item->Tag = static_cast<int32_t>(i);
    item->ImageIndex = a->Group + 66;
    item->Caption = a->Name;
    item->Line2 = std::to_string(a->Width) + "x" + std::to_string(a->Height) + " (" + std::to_string(a->Frames.size()) + ")";
  }
  b.EndUpdate();
  b.SelectIndex(focused);
}

void TKPFEditor::BrowserSelectItem(TRVThumbnailItem* Item, bool Selected) {
  if (Item && Selected) ExecuteCommand(ecSelectAnimation, TEditArgs(Item->Tag));
}

void TKPFEditor::BrowserGetThumbnail(TRVThumbnailItem* Item, QRect& Bounds, const QRect& Rect, QImage& Target) {
  // A panel may outlive its animation until the next refill: only a live one is drawn.
  if (!Item || Item->Tag < 0 || static_cast<size_t>(Item->Tag) >= Animations.size()) return;
  const TTuvoEvent* a = Animations[static_cast<size_t>(Item->Tag)].get();
  // After a deletion the tag may be in range yet lead to a different animation, so the pointers
  // must match too. Data is compared here, not dereferenced.
  if (a != Item->Data || a->Frames.empty() || !a->Frames[0]->Picture) return;
  const TTuvoFrame& f = *a->Frames[0];
  DrawFrameThumbnail(*f.Picture, f.Transparent != 0, Target, Rect, Bounds);
}

}  // namespace tuvo

#endif
