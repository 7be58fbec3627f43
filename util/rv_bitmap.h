// TRVBitmap: the picture of every frame, pool entry and menu item. 32-bit pixels
// (0xAARRGGBB) or 8-bit palette indices, kept zlib-packed between uses and shared
// between frames through RefCount.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <QImage>

#include "util/colors.h"
#include "util/stream.h"

namespace tuvo {

// The class library's bitmap as the pictures meet it: an image plus the key-colour
// settings a bitmap carries. Image is Format_ARGB32 for 32 bits, RGB888 for 24 bits,
// Indexed8 for palettes.
struct TBitmapImage {
  QImage Image;
  bool Transparent = false;
  // Screen colour; clColorDefault means the bottom-left pixel's colour.
  TColor TransparentColor = clColorDefault;

  // The key colour in force (clColorDefault resolved).
  TColor EffectiveTransparentColor() const;
};

// Bytes that are ours, or a read-only view of memory someone else owns (the
// player's in-place loader). Views are never freed and never written through.
class TRVBlock {
 public:
  const uint8_t* Data() const { return view_ ? view_ : own_.data(); }
  int32_t Size() const { return view_ ? viewSize_ : static_cast<int32_t>(own_.size()); }
  bool Empty() const { return Size() == 0; }
  bool IsView() const { return view_ != nullptr; }
  // Differs after every change of the bytes, and from every other block's: work done
  // elsewhere from these bytes can tell that they are still the same.
  uint64_t Stamp() const { return stamp_; }
  // Swapped out, not assigned {}: that would keep the bytes' room allocated.
  void Clear() {
    std::vector<uint8_t>().swap(own_);
    view_ = nullptr;
    viewSize_ = 0;
    stamp_ = NewStamp();
  }
  void SetView(const uint8_t* data, int32_t size) {
    std::vector<uint8_t>().swap(own_);
    view_ = size > 0 ? data : nullptr;
    viewSize_ = size > 0 ? size : 0;
    stamp_ = NewStamp();
  }
  void Assign(std::vector<uint8_t> bytes) {
    Clear();
    own_ = std::move(bytes);
  }
  void Assign(const uint8_t* data, int32_t size) { Assign(std::vector<uint8_t>(data, data + size)); }
  // Writable bytes: a view is copied into our own memory first.
  uint8_t* Mutable() {
    if (view_) Assign(view_, viewSize_);
    stamp_ = NewStamp();
    return own_.data();
  }
  std::vector<uint8_t>& Own() {
    Mutable();
    return own_;
  }

 private:
  static uint64_t NewStamp();

  std::vector<uint8_t> own_;
  const uint8_t* view_ = nullptr;
  int32_t viewSize_ = 0;
  uint64_t stamp_ = NewStamp();
};

// Raised when a picture cannot be given the requested shape (opaque run export
// of a picture too wide for the run format).
class ERVBitmapError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TRVPoint {
  int x = -1, y = -1;
  bool operator==(const TRVPoint&) const = default;
};
struct TRVRect {
  int left = -1, top = -1, right = -1, bottom = -1;
  bool operator==(const TRVRect&) const = default;
};

class TRVBitmap {
 public:
  TRVBitmap() = default;
  virtual ~TRVBitmap() = default;
  TRVBitmap(const TRVBitmap&) = delete;
  TRVBitmap& operator=(const TRVBitmap&) = delete;

  // The largest pixel array a picture may hold (a forged size must not allocate more).
  static constexpr int64_t kMaxPixelBytes = int64_t{1} << 30;

  uint16_t Width = 0;
  uint16_t Height = 0;
  bool Transparent = false;
  uint32_t TransparentColor = 0;  // pixel value of the key colour
  uint16_t Delay = 0;             // carried to and from the pixel editor; not stored
  int16_t RefCount = 0;           // frames using the picture; kept by the project model
  bool NotOwned = false;          // some storage is a view of someone else's memory
  bool HasAlpha = false;          // some pixel or palette entry has alpha 1..254
  bool AlphaPending = false;      // HasAlpha is computed at the next unpack

  // --- storage, packing, copying ---
  virtual void Changed();
  void Clear();
  // Each Assign clears first, leaves the picture empty on failure and ends with Changed.
  void Assign(const TRVBitmap& source);
  void Assign(const TBitmapImage& source);
  // A bitmap without key colour; 32-bit images are copied as they stand.
  void Assign(const QImage& source);
  friend void CopyRVBitmap(const TRVBitmap& source, TRVBitmap& dest);

  bool HasPartialAlpha();
  void Unpack();
  // The Width x Height pixels of a packed copy, made apart from any picture (touches
  // nothing shared, so any thread may call it). Raises what Unpack raises.
  static std::vector<uint32_t> UnpackPixels(const uint8_t* packed, int32_t packedSize, int width, int height);
  // Some pixel has alpha 1..254.
  static bool PartialAlphaIn(const uint32_t* pixels, size_t count);
  // Takes pixels made by UnpackPixels from the packed copy whose PackedStamp was stamp,
  // with hasPartialAlpha from PartialAlphaIn, as if Unpack had made them. Refused
  // (false, nothing changed) unless the picture holds no pixels and its packed copy is
  // still that one at its present size.
  bool AdoptPixels(std::vector<uint32_t>& pixels, uint64_t stamp, bool hasPartialAlpha);
  void Pack();
  // Frees the unpacked pixels when the packed copy holds the same pixels; false (and
  // nothing freed) when it does not. Pixels() unpacks them again.
  bool DropPixels();

  // The record: Int32 width, Int32 height, Int8 format, then format 0: Int32 size +
  // zlib stream; format 1: Int32 size + indices, Int32 size + palette.
  void SaveToStream(TStream& stream);
  // A record whose sizes do not match its data raises EReadError and leaves the picture empty.
  void LoadFromStream(TStream& stream);
  // Reads a record in place: packed data, indices and palette stay where they are and
  // the picture marks itself NotOwned. Returns the pointer past the record. A damaged
  // record raises EReadError and leaves the picture empty.
  // With scanAlpha false the pixels are not unpacked to find HasAlpha: AlphaPending is
  // set and the first unpack computes HasAlpha (the player loads thousands of pictures
  // that stay packed until drawn).
  const uint8_t* LoadFromMemory(const uint8_t* data, size_t available, bool scanAlpha = true);

  void CopyToBitmap(TBitmapImage& target);
  // The pixels as a 32-bit image (palette resolved), no key-colour handling.
  QImage ToImage();
  // Windows BMP. A file that cannot be read leaves the picture empty (no error).
  void LoadFromBitmapStream(TStream& stream);
  void SaveToBitmapStream(TStream& stream);
  void SaveToBitmapFile(const std::string& fileName);
  // First key-coloured pixel in row order when Transparent; else (-1, -1).
  bool FindTransparentPixel(TRVPoint& pos);

  // --- pixels, drawing and editing (rv_bitmap_draw.cpp) ---
  uint32_t GetPixel(int x, int y);
  TColor GetPixelColor(int x, int y);
  void SetPixel(int x, int y, uint32_t color);
  int PaletteIndex(uint32_t color);
  void FloodFill(int x, int y, uint32_t color);
  void ReplaceColor(TColor fromColor, TColor toColor, bool similar);
  void FlipHorizontal();
  void FlipVertical();
  void Resize(int newWidth, int newHeight, int filter);
  void CopyRect(const TRVRect& rect, TRVBitmap& dest);
  static void DrawCheckerboard(QImage& target);
  void DrawTo32(QImage& target, bool useTransparency, bool checkerboard);
  void BlendTo(int x, int y, QImage& target);
  void DrawTransparentTo(int x, int y, QImage& target);
  // Writes the opaque run list (Int16 StartX, Y, EndX per run) into stream (none: only
  // bounds and first pixel); with firstOnly finds only the first opaque pixel.
  void WriteOpaqueRuns(TMemoryStream* stream, TRVRect& bounds, TRVPoint& firstPixel, bool firstOnly);

  // --- storage inspection ---
  bool Empty() const { return pixels_.empty() && packed_.Empty() && indices_.Empty(); }
  bool HasPixels() const { return !pixels_.empty(); }
  bool HasPacked() const { return !packed_.Empty(); }
  bool IsIndexed() const { return pixels_.empty() && !indices_.Empty(); }
  // The packed copy holds the same pixels as the unpacked array.
  bool PackedIsCurrent() const { return packedCurrent_ && !packed_.Empty(); }
  int32_t PixelSize() const { return static_cast<int32_t>(pixels_.size() * 4); }
  // Bytes the unpacked pixels keep allocated (their room, which may outlast their count).
  int64_t PixelMemory() const { return static_cast<int64_t>(pixels_.capacity() * 4); }
  int32_t PackedSize() const { return packed_.Size(); }
  int32_t IndexSize() const { return indices_.Size(); }
  int32_t PaletteSize() const { return palette_.Size(); }
  int PaletteCount() const { return palette_.Size() / 4; }
  uint8_t Format() const { return format_; }
  const uint8_t* PackedData() const { return packed_.Data(); }
  uint64_t PackedStamp() const { return packed_.Stamp(); }
  const uint8_t* IndexData() const { return indices_.Data(); }
  uint32_t PaletteEntry(int i) const;
  // Unpacks when needed; null without pixels. Row y starts at y x Width.
  const uint32_t* Pixels();
  // Writable pixels; the packed copy counts as out of date afterwards.
  uint32_t* MutablePixels();
  // Replaces the storage with these pixels (size must be Width x Height).
  void SetPixels(std::vector<uint32_t> pixels);
  // Value of pixel i for any storage (palette resolved; bad index reads 0).
  uint32_t ValueAt(size_t i) const;

 private:
  void EnsurePixels();
  // Frees the unpacked pixels' memory (assigning {} would keep it allocated).
  void FreePixels() { std::vector<uint32_t>().swap(pixels_); }
  void TouchPixels() { packedCurrent_ = false; }
  void CheckIndexed() const;
  void ConvertIndexedToPixels();

  std::vector<uint32_t> pixels_;
  TRVBlock packed_;
  TRVBlock palette_;
  TRVBlock indices_;
  uint8_t format_ = 0;
  bool packedCurrent_ = false;
};

void CopyRVBitmap(const TRVBitmap& source, TRVBitmap& dest);

// Windows BMP files: 32 bits for every image but RGB888 (24 bits). Decoding gives a
// null image for anything it cannot read.
std::vector<uint8_t> EncodeBmp(const QImage& image);
QImage DecodeBmp(const std::vector<uint8_t>& bytes);

}  // namespace tuvo
