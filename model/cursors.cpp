/*
 * Keeps a project's mouse cursors and derives their images from a bitmap, a key colour and a hot
 * spot. The setters of TRVCursorItem store the source values and call BuildCursor, which makes the
 * masked image, so the two stay in step. Animations refer to cursors by number, counted from 1
 * with 0 for none, which is why deleting one means renumbering. The editing functions at the end
 * change the list first and then refresh the editor's small preview images.
 */
#include "model/cursors.h"

#include <algorithm>
#include <stdexcept>

#include "model/kpf.h"
#include "util/file_helpers.h"
#include "util/rv_bitmap.h"
#if TUVO_DESIGN_TIME
#include "model/kpf_editor.h"
#endif

namespace tuvo {

const char* const kCursorStreamNames[3] = {"hotspotx", "hotspoty", "transparentcolor"};

namespace {

// Alpha is masked out on both sides, so a half-transparent pixel of the key colour matches as
// well.
bool IsKey(QRgb pixel, TColor key) { return (pixel & 0xFFFFFFu) == (ColorToPixel(key) & 0xFFFFFFu); }

// Needs an image with at least one row and column; both callers check for a bitmap first.
TColor BottomLeftColor(const QImage& image) {
  return PixelToColor(image.pixel(0, image.height() - 1));
}

}  // namespace

// ---------------------------------------------------------------- items

int32_t TRVCustomCursorItem::Index() const { return Owner_ ? Owner_->IndexOf(this) : -1; }

// Returns 0 when there is no built image, otherwise the list position plus 1. The position is
// looked up on each call, so it follows deletions; an item without an owner gives -1 + 1 = 0.
int32_t TRVCustomCursorItem::CursorIndex() const {
  return CursorImage_.isNull() ? 0 : Index() + 1;
}

// Clears the derived image and its clamped hot spot; the source bitmap, HotSpotX and HotSpotY stay
// for the next build.
void TRVCustomCursorItem::DestroyCursor() {
  CursorImage_ = QImage();
  CursorHotX_ = CursorHotY_ = 0;
}

const TPropertyTable& TRVCursorItem::PublishedProperties() const {
  // Built once and shared by all items, so the accessors take the item as an argument instead of
  // capturing one. Writing goes through the setters, which makes loading a property rebuild the
  // cursor too.
  static const TPropertyTable table = [] {
    TPropertyTable t;
    t.push_back(OrdinalProperty<TRVCursorItem>(
        "HotSpotX", TPropertyKind::Integer, [](const TRVCursorItem& c) { return int64_t{c.HotSpotX}; },
        [](TRVCursorItem& c, int64_t v) { c.SetHotSpot(static_cast<int32_t>(v), c.HotSpotY); }));
    t.push_back(OrdinalProperty<TRVCursorItem>(
        "HotSpotY", TPropertyKind::Integer, [](const TRVCursorItem& c) { return int64_t{c.HotSpotY}; },
        [](TRVCursorItem& c, int64_t v) { c.SetHotSpot(c.HotSpotX, static_cast<int32_t>(v)); }));
    t.push_back(OrdinalProperty<TRVCursorItem>(
        "TransparentColor", TPropertyKind::Integer,
        [](const TRVCursorItem& c) { return int64_t{c.TransparentColor()}; },
        [](TRVCursorItem& c, int64_t v) { c.SetTransparentColor(static_cast<TColor>(v)); }));
    TPublishedProperty bitmap;
    bitmap.Name = "Bitmap";
    bitmap.Kind = TPropertyKind::Class;
    bitmap.ObjectClass = "TBitmap";
    bitmap.ObjectKind = [](const TRVPersistent& o) {
      return static_cast<const TRVCursorItem&>(o).Bitmap().isNull() ? TObjectKind::None : TObjectKind::Bitmap;
    };
    bitmap.SaveBitmap = [](const TRVPersistent& o, TStream& s) {
      const auto bytes = EncodeBmp(static_cast<const TRVCursorItem&>(o).Bitmap());
      s.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    };
    bitmap.LoadBitmap = [](TRVPersistent& o, TStream& s) {
      // Takes everything left in the stream, so the stream must end where the bitmap does. An
      // undecodable image throws before SetBitmap, leaving the item's old bitmap in place.
      std::vector<uint8_t> bytes(static_cast<size_t>(s.Remaining()));
      s.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
      QImage image = DecodeBmp(bytes);
      if (image.isNull()) throw EPropertyReadError("Invalid bitmap");
      static_cast<TRVCursorItem&>(o).SetBitmap(image);
    };
    bitmap.ClearObject = [](TRVPersistent& o) { static_cast<TRVCursorItem&>(o).SetBitmap(QImage()); };
    t.push_back(std::move(bitmap));
    return t;
  }();
  return table;
}

void TRVCursorItem::SetHotSpot(int32_t X, int32_t Y) {
  if (X == HotSpotX && Y == HotSpotY) return;
  // Stored unclamped, since the bitmap may come later or change size; BuildCursor clamps its own
  // copy.
  HotSpotX = X;
  HotSpotY = Y;
  if (!Bitmap_.isNull()) BuildCursor();
}

void TRVCursorItem::SetTransparentColor(TColor Value) {
  if (Value == TransparentColor_) return;
  // With a bitmap, the default is resolved to its bottom-left colour and stored, so a later bitmap
  // does not change the key. Without one it stays clColorDefault, and BuildCursor resolves it at
  // each build.
  if (Value == clColorDefault && !Bitmap_.isNull()) Value = BottomLeftColor(Bitmap_);
  TransparentColor_ = Value;
  if (!Bitmap_.isNull()) BuildCursor();
}

void TRVCursorItem::SetBitmap(const QImage& Value) {
  if (Value.isNull()) {
    // The key colour and hot spot survive, ready for the next bitmap.
    Bitmap_ = QImage();
    DestroyCursor();
    return;
  }
  // BuildCursor reads scan lines as QRgb, which needs 32-bit pixels.
  Bitmap_ = Value.convertToFormat(QImage::Format_ARGB32);
  BuildCursor();
}

void TRVCursorItem::BuildCursor() {
  // Comes before the checks, so an unusable bitmap leaves no stale cursor behind.
  DestroyCursor();
  if (Bitmap_.isNull() || Bitmap_.width() <= 0 || Bitmap_.height() <= 0) return;
  TColor key = TransparentColor_;
  if (key == clColorDefault) key = BottomLeftColor(Bitmap_);
  QImage image(Bitmap_.size(), QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    const auto* src = reinterpret_cast<const QRgb*>(Bitmap_.constScanLine(y));
    auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
    // Key pixels become fully transparent and the others fully opaque. With a white key,
    // 0x80FFFFFF gives 0 and 0x80102030 gives 0xFF102030. With clColorNone nothing is cut out.
    for (int x = 0; x < image.width(); ++x)
      dst[x] = key != clColorNone && IsKey(src[x], key) ? 0u : (src[x] | 0xFF000000u);
  }
  CursorImage_ = std::move(image);
  // The hot spot must lie inside the image: for a width of 32, a HotSpotX of 40 becomes 31 and -3
  // becomes 0.
  CursorHotX_ = std::clamp(HotSpotX, 0, Bitmap_.width() - 1);
  CursorHotY_ = std::clamp(HotSpotY, 0, Bitmap_.height() - 1);
}

// ---------------------------------------------------------------- the list

TRVCursorItem& TRVCustomCursorList::Add() {
  // Items are held by pointer, so references returned earlier stay valid when the vector grows.
  Items_.push_back(std::make_unique<TRVCursorItem>(this));
  return *Items_.back();
}

// Destroys the item and moves later ones down by one. Animations are not renumbered here;
// DeleteCursor does that.
void TRVCustomCursorList::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  Items_.erase(Items_.begin() + index);
}

// Number counts from 1, so 0, the value for no cursor, gives null.
const TRVCursorItem* TRVCustomCursorList::ByNumber(int32_t Number) const {
  if (Number < 1 || Number > Count()) return nullptr;
  return Items_[static_cast<size_t>(Number - 1)].get();
}

int TRVCustomCursorList::IndexOf(const TRVCustomCursorItem* item) const {
  for (size_t i = 0; i < Items_.size(); ++i)
    if (Items_[i].get() == item) return static_cast<int>(i);
  return -1;
}

void BuildCursorImages(const TRVCursorList& Cursors, std::vector<QImage>& ImageList) {
  ImageList.clear();
  for (int i = 0; i < Cursors.Count(); ++i) {
    const TRVCursorItem& item = Cursors.Item(i);
    QImage small(16, 16, QImage::Format_ARGB32);
    // A cursor without a bitmap still gets a blank image, which keeps image i matched to cursor i.
    small.fill(0);
    if (!item.Bitmap().isNull()) {
      // Nearest neighbour keeps the key colour exact, so it can be masked after stretching.
      small = item.Bitmap().scaled(16, 16, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                  .convertToFormat(QImage::Format_ARGB32);
      const TColor key = item.TransparentColor();
      for (int y = 0; y < 16; ++y) {
        auto* line = reinterpret_cast<QRgb*>(small.scanLine(y));
        for (int x = 0; x < 16; ++x)
          line[x] = key != clColorNone && key != clColorDefault && IsKey(line[x], key) ? 0u : (line[x] | 0xFF000000u);
      }
    }
    ImageList.push_back(std::move(small));
  }
}

#if TUVO_DESIGN_TIME

int32_t AddCursorFromFile(TKPF& Project, const std::string& FileName) {
  if (Project.Cursors->Count() >= kMaxCursors) throw std::runtime_error("Too many cursors");
  QImage picture;
  // GIF files go through the frame importer, and the first frame becomes the cursor.
  if (GetMediaKind(FileName) == mkGIF) {
    TImportFrames frames;
    ImportPictureFrames(10, FileName, frames);
    if (!frames.empty()) picture = frames.front()->Picture;
  } else if (auto loaded = LoadPictureFile(FileName)) {
    picture = *loaded;
  }
  if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0)
    throw std::runtime_error("Cannot load the picture " + FileName);
  // Stretched without transparency: any alpha of the file is dropped.
  QImage opaque = picture.convertToFormat(QImage::Format_RGB32);
  QImage bitmap = opaque.scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                      .convertToFormat(QImage::Format_ARGB32);
  // Added after the picture has loaded, so a failure leaves the list unchanged.
  TRVCursorItem& item = Project.Cursors->Add();
  item.SetBitmap(bitmap);
  item.SetTransparentColor(clColorDefault);
  if (auto* editor = dynamic_cast<TKPFEditor*>(&Project)) editor->BuildCursorImages(editor->CursorImages);
  // The new item is last, so the count is also its cursor number.
  return Project.Cursors->Count();
}

bool DeleteCursor(TKPF& Project, int32_t Index) {
  if (Index < 0 || Index >= Project.Cursors->Count()) return false;
  Project.Cursors->Delete(Index);
  // Animations using the deleted cursor fall back to 0 and higher numbers move down. Deleting
  // index 1 turns cursor 2 into 0 and 3 into 2, while 1 stays.
  const int32_t number = Index + 1;
  for (auto& a : Project.Animations) {
    if (a->Cursor == number)
      a->Cursor = 0;
    else if (a->Cursor > number)
      a->Cursor = static_cast<uint8_t>(a->Cursor - 1);
  }
  if (auto* editor = dynamic_cast<TKPFEditor*>(&Project)) editor->BuildCursorImages(editor->CursorImages);
  return true;
}

bool EditCursor(TKPF& Project, int32_t Index, int32_t HotSpotX, int32_t HotSpotY, TColor TransparentColor) {
  if (Index < 0 || Index >= Project.Cursors->Count()) return false;
  TRVCursorItem& item = Project.Cursors->Item(Index);
  // Unchanged values return false, just like a bad index, so true means that something was
  // changed.
  if (item.HotSpotX == HotSpotX && item.HotSpotY == HotSpotY && item.TransparentColor() == TransparentColor)
    return false;
  item.SetHotSpot(HotSpotX, HotSpotY);
  item.SetTransparentColor(TransparentColor);
  // The previews are masked with the key colour, so they are rebuilt after it is set.
  if (auto* editor = dynamic_cast<TKPFEditor*>(&Project)) editor->BuildCursorImages(editor->CursorImages);
  return true;
}

#endif

}  // namespace tuvo
