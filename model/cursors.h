// The custom mouse cursors of a project: a picture with its hot spot and key colour,
// kept per project (cursor number k of a project is its k-th item) and stored through
// the property stream. The model builds the cursor's picture; turning it into a
// system cursor is the player's job, so no widget code lives here.
#pragma once

#include <QImage>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "util/colors.h"
#include "util/persistent_stream.h"

namespace tuvo {

class TKPF;
class TRVCustomCursorList;

class TRVCustomCursorItem : public TRVPersistent {
 public:
  explicit TRVCustomCursorItem(TRVCustomCursorList* Owner) : Owner_(Owner) {}
  // Position in the collection + 1 while a cursor is built, else 0. Follows the
  // item's position, so deleting an earlier cursor renumbers the later ones.
  int32_t CursorIndex() const;
  int32_t Index() const;
  // The built cursor: 32 bits, see-through pixels with alpha 0; null when none.
  const QImage& CursorImage() const { return CursorImage_; }
  int32_t CursorHotSpotX() const { return CursorHotX_; }
  int32_t CursorHotSpotY() const { return CursorHotY_; }

 protected:
  void DestroyCursor();
  TRVCustomCursorList* Owner_;
  QImage CursorImage_;
  int32_t CursorHotX_ = 0;
  int32_t CursorHotY_ = 0;
};

class TRVCursorItem : public TRVCustomCursorItem {
 public:
  using TRVCustomCursorItem::TRVCustomCursorItem;

  std::string ClassName() const override { return "TRVCursorItem"; }
  // HotSpotX, HotSpotY, TransparentColor, Bitmap.
  const TPropertyTable& PublishedProperties() const override;

  int32_t HotSpotX = 0;
  int32_t HotSpotY = 0;
  TColor TransparentColor() const { return TransparentColor_; }
  // Unchanged: nothing. clColorDefault takes the bottom-left pixel's colour when
  // there is a bitmap; with a bitmap the cursor is built again.
  void SetTransparentColor(TColor Value);
  const QImage& Bitmap() const { return Bitmap_; }
  // A 32-bit copy, then the cursor is built. A null image removes the picture.
  void SetBitmap(const QImage& Value);
  void SetHotSpot(int32_t X, int32_t Y);
  // The mask is the key colour's pixels (none with clColorNone); a hot spot outside
  // the picture is moved to its nearest edge, since no system takes one outside.
  void BuildCursor();

 private:
  TColor TransparentColor_ = clColorNone;
  QImage Bitmap_;
};

class TRVCustomCursorList : public TRVPersistentCollection {
 public:
  int Count() const override { return static_cast<int>(Items_.size()); }
  TRVCursorItem& Item(int index) override { return *Items_.at(static_cast<size_t>(index)); }
  const TRVCursorItem& Item(int index) const { return *Items_.at(static_cast<size_t>(index)); }
  TRVCursorItem& Add() override;
  void Delete(int index);
  void Clear() { Items_.clear(); }
  // Cursor number Number (1-based); null for 0 or one past the list.
  const TRVCursorItem* ByNumber(int32_t Number) const;
  int IndexOf(const TRVCustomCursorItem* item) const;

 private:
  std::vector<std::unique_ptr<TRVCursorItem>> Items_;
};

class TRVCursorList : public TRVCustomCursorList {};

// The names the cursor stream keys by index.
extern const char* const kCursorStreamNames[3];

// 16x16 images of the cursors in order, key-coloured pixels see-through.
void BuildCursorImages(const TRVCursorList& Cursors, std::vector<QImage>& ImageList);

#if TUVO_DESIGN_TIME
// The largest number an animation's cursor byte can name.
inline constexpr int kMaxCursors = 255;
// A new cursor from a picture file, stretched to 32x32, key colour its bottom-left
// pixel. Returns its number. A file that is no readable picture, or a project with
// kMaxCursors already, raises std::runtime_error and adds nothing.
int32_t AddCursorFromFile(TKPF& Project, const std::string& FileName);
// Removes cursor Index (0-based): animations naming it name none, those naming a
// later one follow it down. False for an index outside the list.
bool DeleteCursor(TKPF& Project, int32_t Index);
// New hot spot and key colour (clColorNone = none) for cursor Index; true when
// something changed.
bool EditCursor(TKPF& Project, int32_t Index, int32_t HotSpotX, int32_t HotSpotY, TColor TransparentColor);
#endif

}  // namespace tuvo
