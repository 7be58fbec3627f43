// Pixel access, editing, resampling, drawing and the window-shape export of TRVBitmap.
#include "util/rv_bitmap_draw.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "util/rv_bitmap.h"

namespace tuvo {
namespace {

// Guards g_checker. Both colours are read and written under one lock, so a reader cannot get the
// first colour of one setting with the second of another.
std::mutex g_checkerMutex;
TCheckerboardColors g_checker;

// Compares the whole pixel instead of extracting the alpha: 0x00FFFFFF is the largest value with
// alpha 0 and 0xFF000000 the smallest with alpha 255. So 0x80FF0000 is partial, while 0x00123456
// and 0xFF123456 are not.
constexpr bool IsPartial(uint32_t v) { return v > 0x00FFFFFFu && v < 0xFF000000u; }

// Gives a null image for an empty size, which callers must test for. The pixels of a new QImage
// are uninitialised, so a caller has to fill it or write every pixel.
QImage NewTarget(int w, int h) {
  if (w <= 0 || h <= 0) return {};
  return QImage(w, h, QImage::Format_ARGB32);
}

// The drawing code reads and writes scan lines as uint32_t, which is valid only for a 32-bit
// layout. The caller's own image is replaced by the converted one, so its format can change.
void EnsureArgb32(QImage& img) {
  if (!img.isNull() && img.format() != QImage::Format_ARGB32) img = img.convertToFormat(QImage::Format_ARGB32);
}

// Blending draw mode: the foreground's alpha mixes it over the target; a drawn
// pixel comes out opaque, a fully transparent one leaves the target alone.
inline uint32_t BlendPixel(uint32_t f, uint32_t b) {
  const uint32_t a = f >> 24;
  if (a == 0) return b;
  if (a == 255) return f;
  const uint32_t ia = 255 - a;
  auto ch = [&](int shift) {
    const uint32_t fc = (f >> shift) & 0xFF, bc = (b >> shift) & 0xFF;
    // Adding 127 rounds the division to the nearest value. Example: 0x80FF0000 over white has a =
    // 128 and ia = 127; red gives 255, green and blue give (0 + 255 * 127 + 127) / 255 = 127, so
    // the result is 0xFFFF7F7F.
    return ((fc * a + bc * ia + 127) / 255) << shift;
  };
  return 0xFF000000u | ch(16) | ch(8) | ch(0);
}

// src must already be Format_ARGB32; only the target is converted here.
void BlendImage(const QImage& src, int x, int y, QImage& target) {
  if (src.isNull() || target.isNull()) return;
  EnsureArgb32(target);
  // Clips to the overlap of both images. With x = -3 the target starts at column 0 and reads
  // source column 3; without any overlap the ranges are empty and nothing is drawn.
  const int x0 = std::max(0, x), y0 = std::max(0, y);
  const int x1 = std::min(target.width(), x + src.width()), y1 = std::min(target.height(), y + src.height());
  for (int ty = y0; ty < y1; ++ty) {
    const auto* s = reinterpret_cast<const uint32_t*>(src.constScanLine(ty - y));
    auto* d = reinterpret_cast<uint32_t*>(target.scanLine(ty));
    for (int tx = x0; tx < x1; ++tx) d[tx] = BlendPixel(s[tx - x], d[tx]);
  }
}

// One-dimensional resampling weights for each destination position.
struct Taps {
  std::vector<int> first;       // first source index per destination index
  std::vector<int> count;
  std::vector<float> weights;   // count[i] weights per destination index, packed
  std::vector<size_t> offset;
};

// x is a distance from the kernel's centre, already divided by the stretch. Both spline branches
// give 1/6 at distance 1, so the curve has no step there, and it falls to 0 at distance 2.
float KernelValue(int filter, float x) {
  x = std::fabs(x);
  if (filter == rfSpline) {  // cubic B-spline, support 2
    if (x < 1) return (4 + x * x * (3 * x - 6)) / 6.0f;
    if (x < 2) {
      const float t = 2 - x;
      return t * t * t / 6.0f;
    }
    return 0;
  }
  return x < 1 ? 1 - x : 0;  // linear, support 1
}

// Source indices in the result may lie outside 0..srcLen - 1, so users must clamp them. Example: 4
// to 2 pixels, linear, gives stretch 2 and radius 2; position 0 has centre 0.5, taps -1..2 and
// weights 0.125, 0.375, 0.375, 0.125 after normalising.
Taps MakeTaps(int srcLen, int dstLen, int filter) {
  Taps t;
  t.first.resize(dstLen);
  t.count.resize(dstLen);
  t.offset.resize(dstLen);
  const float scale = float(dstLen) / float(srcLen);
  const float support = filter == rfSpline ? 2.0f : 1.0f;
  // Shrinking widens the kernel so every source pixel contributes.
  const float stretch = scale < 1 ? 1 / scale : 1;
  const float radius = support * stretch;
  for (int i = 0; i < dstLen; ++i) {
    // Maps pixel centres, not pixel corners, onto each other; the halves keep the picture from
    // shifting. When doubling a length, position 0 lands at -0.25 and position 1 at 0.25.
    const float center = (i + 0.5f) / scale - 0.5f;
    // The +1 here and the -1 below leave out positions exactly at the radius, where the kernel is
    // 0 anyway. At equal lengths with the linear filter just one tap of weight 1 remains.
    const int lo = int(std::floor(center - radius)) + 1;
    const int hi = int(std::ceil(center + radius)) - 1;
    t.offset[i] = t.weights.size();
    t.first[i] = lo;
    float sum = 0;
    for (int s = lo; s <= hi; ++s) {
      const float w = KernelValue(filter, (s - center) / stretch);
      t.weights.push_back(w);
      sum += w;
    }
    t.count[i] = hi - lo + 1;
    if (t.count[i] <= 0) {  // degenerate: the nearest source pixel
      t.first[i] = std::clamp(int(std::lround(center)), 0, srcLen - 1);
      t.count[i] = 1;
      t.weights.push_back(1);
      sum = 1;
    }
    // Makes the weights of a position add up to 1, so an evenly coloured area keeps its colour.
    if (sum != 0)
      for (int k = 0; k < t.count[i]; ++k) t.weights[t.offset[i] + k] /= sum;
  }
  return t;
}

// Separable resampling of 0xAARRGGBB pixels, alpha resampled with the colours.
std::vector<uint32_t> ResampleKernel(const uint32_t* src, int sw, int sh, int dw, int dh, int filter) {
  // The taps of an axis are the same for every row or column, so they are worked out once. The
  // first pass changes the width into tmp (dw wide, still sh high, four floats per pixel), the
  // second the height; staying in floats avoids rounding between them.
  const Taps tx = MakeTaps(sw, dw, filter), ty = MakeTaps(sh, dh, filter);
  std::vector<float> tmp(size_t(dw) * sh * 4);
  for (int y = 0; y < sh; ++y) {
    const uint32_t* row = src + size_t(y) * sw;
    float* out = tmp.data() + size_t(y) * dw * 4;
    for (int x = 0; x < dw; ++x) {
      float acc[4] = {0, 0, 0, 0};
      for (int k = 0; k < tx.count[x]; ++k) {
        // Taps beyond the border repeat the edge pixel. In the 4 to 2 example, index -1 reads
        // column 0, which then counts 0.125 + 0.375 = 0.5.
        const uint32_t p = row[std::clamp(tx.first[x] + k, 0, sw - 1)];
        const float w = tx.weights[tx.offset[x] + k];
        for (int c = 0; c < 4; ++c) acc[c] += w * float((p >> (8 * c)) & 0xFF);
      }
      std::memcpy(out + size_t(x) * 4, acc, sizeof acc);
    }
  }
  std::vector<uint32_t> dst(size_t(dw) * dh);
  for (int y = 0; y < dh; ++y) {
    for (int x = 0; x < dw; ++x) {
      float acc[4] = {0, 0, 0, 0};
      for (int k = 0; k < ty.count[y]; ++k) {
        const int sy = std::clamp(ty.first[y] + k, 0, sh - 1);
        const float* p = tmp.data() + (size_t(sy) * dw + x) * 4;
        const float w = ty.weights[ty.offset[y] + k];
        for (int c = 0; c < 4; ++c) acc[c] += w * p[c];
      }
      uint32_t v = 0;
      // Channel c returns to the byte it was taken from in the first pass. The clamp keeps a sum
      // slightly out of range from float rounding from spilling into the neighbouring channel.
      for (int c = 0; c < 4; ++c) v |= uint32_t(std::clamp(int(std::lround(acc[c])), 0, 255)) << (8 * c);
      dst[size_t(y) * dw + x] = v;
    }
  }
  return dst;
}

// Source positions are rounded down, so 3 columns widened to 6 read 0, 0, 1, 1, 2, 2 and never
// reach sw. Pixels are copied unchanged, so key-coloured ones still equal the key exactly, which
// the mixing kernels cannot promise at edges. The products are 64-bit because two 16-bit sizes can
// overflow an int.
std::vector<uint32_t> ResampleNearest(const uint32_t* src, int sw, int sh, int dw, int dh) {
  std::vector<uint32_t> dst(size_t(dw) * dh);
  for (int y = 0; y < dh; ++y) {
    const uint32_t* row = src + size_t(int64_t(y) * sh / dh) * sw;
    for (int x = 0; x < dw; ++x) dst[size_t(y) * dw + x] = row[int64_t(x) * sw / dw];
  }
  return dst;
}

}  // namespace

TCheckerboardColors CheckerboardColors() {
  std::lock_guard lock(g_checkerMutex);
  return g_checker;
}

void SetCheckerboardColors(TColor first, TColor second) {
  std::lock_guard lock(g_checkerMutex);
  g_checker = {first, second};
}

// ---------------------------------------------------------------- pixels

uint32_t TRVBitmap::GetPixel(int x, int y) {
  // Positions outside the picture read as 0. CopyRect relies on this for rectangles that reach
  // past the border.
  if (x < 0 || y < 0 || x >= Width || y >= Height) return 0;
  EnsurePixels();
  return ValueAt(size_t(y) * Width + x);
}

TColor TRVBitmap::GetPixelColor(int x, int y) {
  if (x < 0 || y < 0 || x >= Width || y >= Height) return -1;
  return PixelToColor(GetPixel(x, y));
}

void TRVBitmap::SetPixel(int x, int y, uint32_t color) {
  if (x < 0 || y < 0 || x >= Width || y >= Height) return;
  EnsurePixels();
  const size_t i = size_t(y) * Width + x;
  if (IsIndexed()) {
    // The palette itself may grow or have an entry overwritten in this call, so it is more than a
    // lookup.
    const int index = PaletteIndex(color);
    indices_.Mutable()[i] = uint8_t(index);
    HasAlpha = HasPartialAlpha();  // a replaced palette entry can change it either way
    return;
  }
  if (pixels_.empty()) return;  // a size without storage
  // Read before the write: the alpha check below needs to know what was replaced.
  const uint32_t old = pixels_[i];
  pixels_[i] = color;
  // Marks the packed copy as out of date. Without it DropPixels or WriteOpaqueRuns could free the
  // edited pixels and the next unpack would bring the old ones back.
  TouchPixels();
  // Only a partial pixel turning solid can clear the flag; rescan just then.
  if (IsPartial(color))
    HasAlpha = true;
  else if (HasAlpha && IsPartial(old))
    HasAlpha = HasPartialAlpha();
}

// Finds an index for the colour in three steps: an exact match, a new entry while there are fewer
// than 256, and otherwise the nearest entry, which is overwritten. Overwriting recolours all
// pixels that use that index.
int TRVBitmap::PaletteIndex(uint32_t color) {
  const int count = PaletteCount();
  for (int i = 0; i < count; ++i)
    if (PaletteEntry(i) == color) return i;
  // Own() first copies a palette that is a view, so memory belonging to someone else is not
  // written. It is reached only when no entry matches, as an exact match needs no change.
  auto& pal = palette_.Own();
  if (count < 256) {
    // Entries are stored low byte first: 0xFF102030 becomes the bytes 30 20 10 FF. The old count
    // is the index of the entry just added.
    for (int k = 0; k < 4; ++k) pal.push_back(uint8_t(color >> (8 * k)));
    return count;
  }
  int best = 0, bestDistance = INT32_MAX;
  for (int i = 0; i < count; ++i) {
    const uint32_t e = PaletteEntry(i);
    // Green differences weigh 4, red 2 and blue 1; alpha does not count. A difference of 10 costs
    // 40 in green but 10 in blue. On a tie the lowest index stays, because the comparison below is
    // strict.
    const int d = 2 * std::abs(int(PixelRed(e)) - int(PixelRed(color))) +
                  4 * std::abs(int(PixelGreen(e)) - int(PixelGreen(color))) +
                  std::abs(int(PixelBlue(e)) - int(PixelBlue(color)));
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  for (int k = 0; k < 4; ++k) pal[size_t(best) * 4 + k] = uint8_t(color >> (8 * k));
  return best;
}

void TRVBitmap::FloodFill(int x, int y, uint32_t color) {
  if (x < 0 || y < 0 || x >= Width || y >= Height) return;
  EnsurePixels();
  if (pixels_.empty() && !IsIndexed()) return;  // a size without storage
  const uint32_t seed = ValueAt(size_t(y) * Width + x);
  // The fill recognises finished pixels by their no longer having the seed value. If both colours
  // were equal, filled pixels would go on matching and the loop would not end.
  if (seed == color) return;
  const int w = Width, h = Height;
  SetPixel(x, y, color);
  // Span fill with an explicit stack: eight-way connected, no recursion.
  struct Seed {
    int x, y;
  };
  std::vector<Seed> stack;
  auto value = [&](int px, int py) { return ValueAt(size_t(py) * w + px); };
  // Pushes one seed for each run of matching pixels in the row, not one per pixel. The range is a
  // column wider on both sides to reach diagonal neighbours: below a span 3..5 it looks at 2..6,
  // and if 2, 3 and 6 match it pushes 2 and 6.
  auto scanRow = [&](int lx, int rx, int row) {
    if (row < 0 || row >= h) return;
    const int from = std::max(0, lx - 1), to = std::min(w - 1, rx + 1);
    bool inRun = false;
    for (int px = from; px <= to; ++px) {
      const bool match = value(px, row) == seed;
      if (match && !inRun) stack.push_back({px, row});
      inRun = match;
    }
  };
  // The starting pixel is already set: grow its span by hand.
  int lx = x, rx = x;
  while (lx > 0 && value(lx - 1, y) == seed) SetPixel(--lx, y, color);
  while (rx < w - 1 && value(rx + 1, y) == seed) SetPixel(++rx, y, color);
  scanRow(lx, rx, y - 1);
  scanRow(lx, rx, y + 1);
  while (!stack.empty()) {
    const Seed s = stack.back();
    stack.pop_back();
    // The same run can be pushed from several spans and be filled before its turn comes, so a seed
    // is checked again here.
    if (value(s.x, s.y) != seed) continue;
    lx = rx = s.x;
    SetPixel(s.x, s.y, color);
    while (lx > 0 && value(lx - 1, s.y) == seed) SetPixel(--lx, s.y, color);
    while (rx < w - 1 && value(rx + 1, s.y) == seed) SetPixel(++rx, s.y, color);
    scanRow(lx, rx, s.y - 1);
    scanRow(lx, rx, s.y + 1);
  }
}

void TRVBitmap::ReplaceColor(TColor fromColor, TColor toColor, bool similar) {
  const TColor from = ColorToRGB(fromColor);
  const uint32_t to = ColorToPixel(toColor);
  const int fr = ColorRed(from), fg = ColorGreen(from), fb = ColorBlue(from);
  // Set when one channel of the searched colour is above 220 and both others are below 120, so two
  // tests cannot succeed together. For any other colour it stays -1 and similar has no effect.
  int dominant = -1;  // 0 red, 1 green, 2 blue
  if (fr > 220 && fg < 120 && fb < 120) dominant = 0;
  if (fg > 220 && fr < 120 && fb < 120) dominant = 1;
  if (fb > 220 && fr < 120 && fg < 120) dominant = 2;
  EnsurePixels();
  for (int y = 0; y < Height; ++y) {
    for (int x = 0; x < Width; ++x) {
      const TColor c = GetPixelColor(x, y);
      bool match = c == from;
      if (!match && similar && dominant >= 0) {
        const int ch[3] = {ColorRed(c), ColorGreen(c), ColorBlue(c)};
        const int d = ch[dominant];
        // The modulo picks the two other channels. With red dominant, (200, 150, 180) matches
        // because red leads by 50 and 20, while (200, 190, 100) does not because it leads green by
        // only 10.
        match = d - ch[(dominant + 1) % 3] > 16 && d - ch[(dominant + 2) % 3] > 16;
      }
      if (match) SetPixel(x, y, to);
    }
  }
}

void TRVBitmap::FlipHorizontal() {
  EnsurePixels();
  const int w = Width, h = Height;
  if (IsIndexed()) {
    // Built in a separate array because the indices may be a view, which must not be written. src
    // stays valid until Assign replaces the block.
    std::vector<uint8_t> flipped(size_t(w) * h);
    const uint8_t* src = indices_.Data();
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) flipped[size_t(y) * w + (w - 1 - x)] = src[size_t(y) * w + x];
    indices_.Assign(std::move(flipped));
    return;
  }
  if (pixels_.empty()) return;
  for (int y = 0; y < h; ++y) std::reverse(pixels_.begin() + ptrdiff_t(y) * w, pixels_.begin() + ptrdiff_t(y + 1) * w);
  TouchPixels();
}

void TRVBitmap::FlipVertical() {
  EnsurePixels();
  const int w = Width, h = Height;
  if (IsIndexed()) {
    std::vector<uint8_t> flipped(size_t(w) * h);
    const uint8_t* src = indices_.Data();
    for (int y = 0; y < h; ++y) std::memcpy(&flipped[size_t(h - 1 - y) * w], src + size_t(y) * w, size_t(w));
    indices_.Assign(std::move(flipped));
    return;
  }
  if (pixels_.empty()) return;
  // Swaps the upper half with the lower half; the middle row of an odd height stays. With h = 5,
  // rows 0 and 4 and rows 1 and 3 change places.
  for (int y = 0; y < h / 2; ++y)
    std::swap_ranges(pixels_.begin() + ptrdiff_t(y) * w, pixels_.begin() + ptrdiff_t(y + 1) * w,
                     pixels_.begin() + ptrdiff_t(h - 1 - y) * w);
  TouchPixels();
}

void TRVBitmap::Resize(int newWidth, int newHeight, int filter) {
  if (newWidth == Width && newHeight == Height) return;
  // The area is computed in 64 bits because 65535 x 65535 x 4 does not fit an int. 16384 x 16384
  // is exactly kMaxPixelBytes and still allowed.
  if (newWidth < 0 || newHeight < 0 || newWidth > 0xFFFF || newHeight > 0xFFFF ||
      int64_t(newWidth) * newHeight * 4 > kMaxPixelBytes)
    throw ERVBitmapError("Invalid picture size");
  // Kept aside and put back at the end, so neither Clear nor Changed can lose them.
  const bool transparent = Transparent;
  const uint32_t key = TransparentColor;
  const uint16_t delay = Delay;
  EnsurePixels();
  // ValueAt resolves the palette, so the result is a 32-bit picture even when the source was
  // indexed.
  std::vector<uint32_t> src(size_t(Width) * Height);
  for (size_t i = 0; i < src.size(); ++i) src[i] = ValueAt(i);
  std::vector<uint32_t> dst;
  if (newWidth > 0 && newHeight > 0 && !src.empty()) {
    // Any filter other than rfNearest and rfSpline is treated as linear.
    dst = filter == rfNearest ? ResampleNearest(src.data(), Width, Height, newWidth, newHeight)
                              : ResampleKernel(src.data(), Width, Height, newWidth, newHeight,
                                               filter == rfSpline ? rfSpline : rfLinear);
  }
  // Clearing comes only after dst is complete, since the source pixels are read from the storage
  // it drops. A new size with a zero side, or a source without pixels, leaves the picture empty.
  Clear();
  if (!dst.empty()) {
    Width = uint16_t(newWidth);
    Height = uint16_t(newHeight);
    pixels_ = std::move(dst);
  }
  Changed();
  Transparent = transparent;
  TransparentColor = key;
  Delay = delay;  // the carried frame delay survives an edit of the picture
}

void TRVBitmap::CopyRect(const TRVRect& rect, TRVBitmap& dest) {
  // right and bottom are exclusive. A rectangle without area leaves dest empty, though it still
  // takes the key settings.
  const int w = rect.right - rect.left, h = rect.bottom - rect.top;
  if (w > 0xFFFF || h > 0xFFFF || (w > 0 && h > 0 && int64_t(w) * h * 4 > kMaxPixelBytes))
    throw ERVBitmapError("Invalid picture size");
  EnsurePixels();
  // The pixels are gathered, and the settings saved below, before dest is cleared, so dest may be
  // this same picture.
  std::vector<uint32_t> px;
  if (w > 0 && h > 0) {
    px.resize(size_t(w) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) px[size_t(y) * w + x] = GetPixel(rect.left + x, rect.top + y);
  }
  const bool transparent = Transparent;
  const uint32_t key = TransparentColor;
  const int16_t refs = RefCount;
  dest.Clear();
  dest.Transparent = transparent;
  dest.TransparentColor = key;
  dest.RefCount = refs;
  if (!px.empty()) {
    dest.Width = uint16_t(w);
    dest.Height = uint16_t(h);
    dest.pixels_ = std::move(px);
  }
  dest.Changed();
}

// ---------------------------------------------------------------- drawing

void TRVBitmap::DrawCheckerboard(QImage& target) {
  EnsureArgb32(target);
  if (target.isNull()) return;
  const auto colors = CheckerboardColors();
  const uint32_t c[2] = {ColorToPixel(colors.first), ColorToPixel(colors.second)};
  for (int y = 0; y < target.height(); ++y) {
    auto* row = reinterpret_cast<uint32_t*>(target.scanLine(y));
    // Adjacent squares differ in the parity of the sum, starting with the first colour at the top
    // left: square (1, 0) gives c[1] and square (1, 1) gives c[0] again.
    for (int x = 0; x < target.width(); ++x) row[x] = c[((x / kCheckerSquare) + (y / kCheckerSquare)) & 1];
  }
}

void TRVBitmap::DrawTo32(QImage& target, bool useTransparency, bool checkerboard) {
  EnsurePixels();
  target = NewTarget(Width, Height);
  if (target.isNull()) return;
  const bool indexed = IsIndexed();
  // A picture with a size but no storage draws as fully transparent.
  if (pixels_.empty() && !indexed) {
    target.fill(0);
    return;
  }
  // Keyed drawing leaves out pixels equal to TransparentColor. A 32-bit picture with HasAlpha goes
  // this way even when Transparent is false; an indexed one only when it is true.
  const bool keyed = useTransparency && (indexed ? Transparent : (Transparent || HasAlpha));
  if (keyed) {
    // The background must be laid first, because the pixels skipped below would otherwise show
    // uninitialised memory. Pixels with partial alpha replace it with their own value; they are
    // not mixed with it.
    if (checkerboard)
      DrawCheckerboard(target);
    else
      target.fill(0);
  }
  const int w = Width;
  for (int y = 0; y < Height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(target.scanLine(y));
    // Without key and palette the stored values are already the image's layout, so whole rows can
    // be copied.
    if (!keyed && !indexed) {
      std::memcpy(row, pixels_.data() + size_t(y) * w, size_t(w) * 4);
      continue;
    }
    for (int x = 0; x < w; ++x) {
      const uint32_t v = ValueAt(size_t(y) * w + x);
      if (!keyed || v != TransparentColor) row[x] = v;
    }
  }
}

// Ignores the key colour: the picture is drawn complete into a temporary image and only each
// pixel's own alpha decides how much of the target shows through.
void TRVBitmap::BlendTo(int x, int y, QImage& target) {
  QImage tmp;
  DrawTo32(tmp, false, false);
  BlendImage(tmp, x, y, target);
}

void TRVBitmap::DrawTransparentTo(int x, int y, QImage& target) {
  if (!Transparent) {
    BlendTo(x, y, target);
    return;
  }
  EnsurePixels();
  QImage tmp = NewTarget(Width, Height);
  if (tmp.isNull()) return;
  // Key-coloured pixels stay 0 here, and BlendPixel leaves the target alone for alpha 0. That
  // hides them even when the key colour itself is opaque.
  tmp.fill(0);
  for (int py = 0; py < Height; ++py) {
    auto* row = reinterpret_cast<uint32_t*>(tmp.scanLine(py));
    for (int px = 0; px < Width; ++px) {
      const uint32_t v = ValueAt(size_t(py) * Width + px);
      if (v != TransparentColor) row[px] = v;
    }
  }
  BlendImage(tmp, x, y, target);
}

// ---------------------------------------------------------------- window shape

namespace {

// One bit per pixel of a row, set where the pixel is not the key; bits past the row
// end stay clear.
void OpaqueBits(const uint32_t* row, int w, uint32_t key, uint64_t* words) {
  // Rounded up, so 65 pixels need 2 words; the caller must provide that many.
  const int n = (w + 63) / 64;
  std::fill(words, words + n, uint64_t{0});
  int x = 0;
#if defined(__SSE2__)
  const __m128i k = _mm_set1_epi32(int(key));
  // x stays a multiple of 16, so a group's 16 bits always fit within one word. The plain loop
  // below handles the last w % 16 pixels, or the whole row without SSE2.
  for (; x + 16 <= w; x += 16) {
    const auto* p = reinterpret_cast<const __m128i*>(row + x);
    const __m128i a = _mm_cmpeq_epi32(_mm_loadu_si128(p), k), b = _mm_cmpeq_epi32(_mm_loadu_si128(p + 1), k);
    const __m128i c = _mm_cmpeq_epi32(_mm_loadu_si128(p + 2), k), d = _mm_cmpeq_epi32(_mm_loadu_si128(p + 3), k);
    // Saturating packs keep all-ones and zero lanes as they are, in pixel order.
    const uint32_t keyed = uint32_t(_mm_movemask_epi8(_mm_packs_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d))));
    // keyed has a 1 for each key-coloured pixel, so it is inverted and cut to its 16 valid bits.
    // For x = 80 they go into word 1 at bit 16.
    words[x >> 6] |= uint64_t(~keyed & 0xFFFFu) << (x & 63);
  }
#endif
  for (; x < w; ++x)
    if (row[x] != key) words[x >> 6] |= uint64_t{1} << (x & 63);
}

// The first position at or after x whose bit is set (or clear, with clear = true);
// w when there is none before the row end.
inline int NextBit(const uint64_t* words, int w, int x, bool clear) {
  if (x >= w) return w;
  const int n = (w + 63) / 64;
  int i = x >> 6;
  // The mask drops the positions before x in the first word; the following words are looked at
  // whole.
  uint64_t m = (clear ? ~words[i] : words[i]) & (~uint64_t{0} << (x & 63));
  while (m == 0) {
    if (++i >= n) return w;
    m = clear ? ~words[i] : words[i];
  }
  // Bits past the row end are clear in words, so a search for a clear bit can find one there; the
  // minimum limits the answer to w.
  return std::min(w, i * 64 + std::countr_zero(m));
}

}  // namespace

void TRVBitmap::WriteOpaqueRuns(TMemoryStream* stream, TRVRect& bounds, TRVPoint& firstPixel, bool firstOnly) {
  // Without an opaque pixel both results keep this -1 state. Opaque means different from
  // TransparentColor, whatever Transparent or the pixel's alpha says.
  firstPixel = {};
  bounds = {};
  if (!firstOnly && stream) stream->Clear();
  // Runs are Int16 columns and rows: a larger picture cannot be described.
  if (!firstOnly && (Width > 0x7FFF || Height > 0x7FFF))
    throw ERVBitmapError("Picture too large for a window shape");
  EnsurePixels();
  const int w = Width, h = Height;
  const uint32_t key = TransparentColor;
  const bool indexed = IsIndexed();
  const uint32_t* px = pixels_.empty() ? nullptr : pixels_.data();
  if ((px || indexed) && w > 0) {
    // Runs go straight into the stream's bytes (its room is kept from the last call);
    // each row first makes room for its most runs, so a run is stored without checks.
    std::vector<uint8_t>* out = !firstOnly && stream ? &stream->Bytes() : nullptr;
    size_t used = 0;
    // A row has the most runs when every other pixel is opaque: w = 5 gives at most 3 runs of 6
    // bytes, so 18 bytes.
    const size_t rowMost = size_t(w + 1) / 2 * 6;
    std::vector<uint64_t> words(size_t(w + 63) / 64);
    std::vector<uint32_t> converted(indexed ? size_t(w) : 0);
    for (int y = 0; y < h; ++y) {
      const size_t base = size_t(y) * w;
      const uint32_t* row = px ? px + base : converted.data();
      if (!px)
        for (int x = 0; x < w; ++x) converted[size_t(x)] = ValueAt(base + x);
      OpaqueBits(row, w, key, words.data());
      int x = NextBit(words.data(), w, 0, false);
      if (x >= w) continue;
      if (firstPixel.x < 0) {
        firstPixel = {x, y};
        if (firstOnly) break;
        bounds = {x, y, x + 1, y + 1};
      }
      // Rows are visited downwards, so top was settled by the first row with an opaque pixel and
      // only the other three sides can still move.
      bounds.left = std::min(bounds.left, x);
      bounds.bottom = y + 1;
      // Doubling keeps repeated growth cheap. The array is then longer than what was written; used
      // marks the real end, and d is taken afresh for each row because resizing can move the
      // bytes.
      if (out && out->size() < used + rowMost) out->resize(std::max(used + rowMost, out->size() * 2));
      uint8_t* d = out ? out->data() + used : nullptr;
      int end = x;
      while (x < w) {
        end = NextBit(words.data(), w, x, true);
        if (d) {
          // Numbers are stored low byte first, so 300 becomes 2C 01. EndX is exclusive: opaque
          // pixels 2, 3 and 4 give a run from 2 to 5.
          const uint8_t run[6] = {uint8_t(x),   uint8_t(x >> 8),  uint8_t(y),
                                  uint8_t(y >> 8), uint8_t(end), uint8_t(end >> 8)};
          std::memcpy(d, run, 6);
          d += 6;
        }
        x = NextBit(words.data(), w, end, false);
      }
      // end belongs to the row's last run, so it is the row's rightmost edge.
      bounds.right = std::max(bounds.right, end);
      if (out) used = size_t(d - out->data());
    }
    if (out) {
      // Cuts off the room reserved but not used; the position is left after the last run.
      out->resize(used);
      stream->SetPosition(int64_t(used));
    }
  }
  // The packed copy is enough to bring the pixels back on the next read.
  if (PackedIsCurrent() && !pixels_.empty()) FreePixels();
}

}  // namespace tuvo
