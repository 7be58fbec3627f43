/*
 * Keeps 32-bit and 8-bit palette pictures in plain memory, resizes, tiles, reduces and loads them,
 * and paints them in a widget. Memory rows run bottom-up: Rows[0] is the lowest line of the
 * picture, so code that meets a top-down image or the screen has to flip. Rebuild allocates the
 * pixels and sets Bits and Rows together, which means a bitmap must be sized before its pixels are
 * touched, and pointers or images taken from it go stale at the next size change. A file is
 * decoded by ReadBmp, flipped by ImageToFast and, for an 8-bit target, reduced by ConvertTo256.
 * The widget holds one current bitmap, its own or a caller's, and PaintImage chooses the drawing
 * route from the style and the smoothing flag.
 */
#include "player/fast_bitmap.h"

#include <QFile>
#include <QPaintEvent>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <unordered_map>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "util/rv_bitmap.h"

namespace tuvo {
namespace {

// One gibibyte at most per bitmap. The limit also keeps the byte count within the int that Size is
// stored in.
constexpr int64_t kMaxFastBytes = int64_t{1} << 30;

// Rounds halves to even, as the frame code's rounding does.
int RoundEven(float v) { return int(std::nearbyint(v)); }

// Memory row r of a bitmap drawn at (x, y) with height h lands at screen row y + h - 1 - r.
void DrawFlipped(QPainter& dc, const QImage& img, const QRect& target, const QRect& source) {
  // Rebuild leaves Bits null for an empty bitmap, which gives a null image here, so drawing one is
  // a no-op.
  if (img.isNull() || target.isEmpty() || source.isEmpty()) return;
  dc.save();
  dc.setRenderHint(QPainter::SmoothPixmapTransform, false);
  // The origin moves to the bottom edge and the y axis is turned round. With y = 10 and h = 5 the
  // origin is at 15 and image row 0 covers screen row 14.
  dc.translate(target.x(), target.y() + target.height());
  dc.scale(1, -1);
  dc.drawImage(QRect(0, 0, target.width(), target.height()), img, source);
  dc.restore();
}

// The picture the right way up straight into the 32-bit image the painter draws on,
// inside the painter's clip; false when the painter does more than move, blends, or
// draws on something else. A flipped drawImage on a clip that is not one rectangle (a
// shaped window's paint) takes Qt's span path, which wakes Qt's thread pool for the rows.
bool BlitUpright(QPainter& dc, const TRVFastBMP& b, int x, int y) {
  QPaintEngine* engine = dc.paintEngine();
  // The pixels are written directly only on the raster engine, where the paint device can be a
  // QImage in memory; the device type is tested before the cast below.
  if (!engine || engine->type() != QPaintEngine::Raster || !b.Bits) return false;
  QPaintDevice* device = engine->paintDevice();
  if (!device || device->devType() != QInternal::Image) return false;
  auto* target = static_cast<QImage*>(device);
  const QImage::Format format = target->format();
  // These three formats keep blue, green, red and a fourth byte in the order of the bitmap's own
  // pixels. With the fourth byte at 255, premultiplied and straight colours are the same, so one
  // copy loop serves all three.
  if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
      format != QImage::Format_ARGB32_Premultiplied)
    return false;
  if (target->devicePixelRatio() != 1 || dc.opacity() != 1) return false;
  const QPainter::CompositionMode mode = dc.compositionMode();
  // For an opaque picture at full opacity, Source and SourceOver both mean plain replacement,
  // which is what the copy does.
  if (mode != QPainter::CompositionMode_Source && mode != QPainter::CompositionMode_SourceOver) return false;
  const QTransform& t = dc.deviceTransform();
  // Only a move by whole pixels maps each source pixel onto exactly one target pixel; scaling,
  // rotation or a fractional offset goes to the painter.
  if (t.type() > QTransform::TxTranslate || t.dx() != std::floor(t.dx()) || t.dy() != std::floor(t.dy())) return false;
  const int left = x + int(t.dx()), top = y + int(t.dy());
  // Cutting to the target's own bounds keeps the row and column arithmetic below inside both
  // buffers, also when x or y is negative.
  QRegion clip = QRegion(QRect(left, top, b.Width, b.Height)) & QRect(0, 0, target->width(), target->height());
  const QRegion system = engine->systemClip();
  // An empty system clip means that no clip is set, not that nothing may be drawn, so it must not
  // be intersected.
  if (!system.isEmpty()) clip &= system;
  // The painter's clip is in logical coordinates and has to be moved to device coordinates first.
  if (dc.hasClipping()) clip &= t.map(dc.clipRegion());
  uint8_t* bits = target->bits();
  const qsizetype stride = target->bytesPerLine();
  for (const QRect& r : clip) {
    const int w = r.width();
    for (int row = r.top(); row <= r.bottom(); ++row) {
      // Screen row top takes the last memory row. With top = 10 and Height = 5, screen row 12
      // reads Rows[2].
      const auto* from = reinterpret_cast<const uint32_t*>(b.Rows[size_t(b.Height - 1 - (row - top))]) + (r.left() - left);
      auto* to = reinterpret_cast<uint32_t*>(bits + row * stride) + r.left();
      // The fourth byte is not alpha here: the picture is opaque.
      int i = 0;
#if defined(__SSE2__)
      const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
      for (; i + 4 <= w; i += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i),
                         _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)), opaque));
#endif
      for (; i < w; ++i) to[i] = from[i] | 0xFF000000u;
    }
  }
  // True also when the clip left nothing to copy, since there is then nothing for the slower route
  // to draw either.
  return true;
}

}  // namespace

// ---------------------------------------------------------------- base

void TRVFastRGB::Rebuild(int w, int h, int rowSize) {
  if (w < 0 || h < 0) w = h = 0;
  // The product is taken in 64 bits and tested before a member changes, so a bitmap that is
  // refused keeps its old size and pixels.
  if (int64_t(rowSize) * h > kMaxFastBytes) throw std::length_error("bitmap too large");
  Width = w;
  Height = h;
  RowSize = rowSize;
  Gap = rowSize - w * BytesPerPixel();
  Size = rowSize * h;
  // Every rebuild clears the pixels to zero; old contents are not carried over to the new size.
  buffer_.assign(size_t(Size), 0);
  Bits = buffer_.empty() ? nullptr : buffer_.data();
  Rows.resize(size_t(h));
  // The row pointers point into buffer_, so they must be set again after each allocation.
  for (int i = 0; i < h; ++i) Rows[size_t(i)] = Bits + size_t(i) * rowSize;
}

void TRVFastRGB::CheckSameKind(const TRVFastRGB& dest) const {
  // The copy loops move BytesPerPixel() bytes per pixel on both sides; mixing 8-bit and 32-bit
  // bitmaps would run over the end of a row.
  if (dest.BytesPerPixel() != BytesPerPixel()) throw std::invalid_argument("bitmaps of different pixel sizes");
}

void TRVFastRGB::Draw(QPainter& dc, int x, int y) {
  DrawFlipped(dc, MemoryImage(), QRect(x, y, Width, Height), QRect(0, 0, Width, Height));
}

void TRVFastRGB::StretchDraw(QPainter& dc, int x, int y, int w, int h) {
  DrawFlipped(dc, MemoryImage(), QRect(x, y, w, h), QRect(0, 0, Width, Height));
}

void TRVFastRGB::DrawRect(QPainter& dc, int x, int y, int w, int h, int srcX, int srcY) {
  // srcY counts memory rows, so it is measured from the bottom of the picture, and row srcY lands
  // on the lowest line of the target.
  DrawFlipped(dc, MemoryImage(), QRect(x, y, w, h), QRect(srcX, srcY, w, h));
}

void TRVFastRGB::StretchDrawRect(QPainter& dc, int x, int y, int w, int h, int srcX, int srcY, int srcW,
                                 int srcH) {
  DrawFlipped(dc, MemoryImage(), QRect(x, y, w, h), QRect(srcX, srcY, srcW, srcH));
}

void TRVFastRGB::TileDraw(QPainter& dc, int x, int y, int w, int h) {
  // An empty bitmap would make the doubling loops below start from 0 and never end.
  if (Width == 0 || Height == 0 || w <= 0 || h <= 0) return;
  // The picture the right way up, then doubled across and down until it covers w x h.
  const QImage src = MemoryImage().convertToFormat(QImage::Format_RGB32).mirrored(false, true);
  QImage tile(w, h, QImage::Format_RGB32);
  const int firstW = std::min(w, Width), firstH = std::min(h, Height);
  for (int row = 0; row < firstH; ++row) {
    auto* out = reinterpret_cast<uint32_t*>(tile.scanLine(row));
    std::memcpy(out, src.constScanLine(row), size_t(firstW) * 4);
    // Each pass copies what is already there, so the pattern stays in step. For Width = 3 and w =
    // 10 the filled part grows 3, 6, 10; the last pass copies only 4 pixels. Source and target
    // never overlap.
    for (int filled = firstW; filled < w; filled *= 2)
      std::memcpy(out + filled, out, size_t(std::min(filled, w - filled)) * 4);
  }
  for (int filled = firstH; filled < h; filled *= 2)
    for (int row = 0; row < std::min(filled, h - filled); ++row)
      std::memcpy(tile.scanLine(filled + row), tile.constScanLine(row), size_t(w) * 4);
  dc.drawImage(x, y, tile);
}

void TRVFastRGB::Resize(TRVFastRGB& dest) {
  CheckSameKind(dest);
  if (dest.Width == 0 || dest.Height == 0 || Width == 0 || Height == 0) return;
  const int bpp = BytesPerPixel();
  if (dest.Width == Width && dest.Height == Height) {
    // Equal kind and size mean equal row sizes, so the whole block can go at once, padding
    // included.
    if (&dest != this) std::memcpy(dest.Bits, Bits, size_t(Size));
    return;
  }
  const float sx = float(dest.Width) / float(Width), sy = float(dest.Height) / float(Height);
  // Enlarging on both axes paints each source pixel as a block; if either axis shrinks, the
  // nearest-pixel loop further down does the work.
  if (sx >= 1 && sy >= 1) {
    // Adding a half before rounding to even gives at least the ceiling of the scale: 2 stays 2 and
    // 2.5 becomes 3. At 2.5 the blocks start at 0, 2, 5 and 7, so a width of 3 leaves no gaps.
    // Where blocks overlap, the later pixel overwrites the earlier one.
    const int nx = RoundEven(sx + 0.5f), ny = RoundEven(sy + 0.5f);
    std::vector<uint8_t> line(size_t(dest.Width) * bpp);
    for (int i = 0; i < Height; ++i) {
      const uint8_t* src = Rows[size_t(i)];
      for (int j = 0; j < Width; ++j) {
        const int start = int(sx * float(j));
        // The last block can reach past the right edge, so it is cut at dest.Width.
        for (int k = 0; k < nx && start + k < dest.Width; ++k)
          std::memcpy(&line[size_t(start + k) * bpp], src + size_t(j) * bpp, size_t(bpp));
      }
      const int row = int(sy * float(i));
      // The finished line is repeated downwards in the same way, and the next source row
      // overwrites any surplus copy.
      for (int k = 0; k < ny && row + k < dest.Height; ++k) std::memcpy(dest.Rows[size_t(row + k)], line.data(), line.size());
    }
    return;
  }
  // Steps in 1/65536 of a source pixel, rounded down, so the last index stays below the source
  // size. Going from 100 to 50 columns the step is 131072, and column 10 reads source column 20.
  const int64_t stepX = int64_t(Width) * 65536 / dest.Width, stepY = int64_t(Height) * 65536 / dest.Height;
  for (int r = 0; r < dest.Height; ++r) {
    const uint8_t* src = Rows[size_t((r * stepY) >> 16)];
    uint8_t* out = dest.Rows[size_t(r)];
    if (bpp == 4) {
      for (int c = 0; c < dest.Width; ++c) std::memcpy(out + size_t(c) * 4, src + size_t((c * stepX) >> 16) * 4, 4);
    } else {
      for (int c = 0; c < dest.Width; ++c) out[c] = src[(c * stepX) >> 16];
    }
  }
}

void TRVFastRGB::CopyRect(TRVFastRGB& dest, int destX, int destRow, int w, int h, int srcX, int srcRow) {
  CheckSameKind(dest);
  // Each negative start is cut off and the other side is moved by the same amount, so pixels keep
  // their pairing. destX = -3 with w = 10 becomes destX = 0, srcX + 3 and w = 7.
  if (destX < 0) {
    srcX -= destX;
    w += destX;
    destX = 0;
  }
  if (destRow < 0) {
    srcRow -= destRow;
    h += destRow;
    destRow = 0;
  }
  // This has to follow the destination cuts, because those move srcX and srcRow and may already
  // have brought them up to zero or more.
  if (srcX < 0) {
    destX -= srcX;
    w += srcX;
    srcX = 0;
  }
  if (srcRow < 0) {
    destRow -= srcRow;
    h += srcRow;
    srcRow = 0;
  }
  if (srcX >= Width || srcRow >= Height) return;
  // The limits use the shifted starts. A start beyond the destination's edge makes the result
  // negative, and the next test returns.
  w = std::min({w, Width - srcX, dest.Width - destX});
  h = std::min({h, Height - srcRow, dest.Height - destRow});
  if (w <= 0 || h <= 0) return;
  const int bpp = BytesPerPixel();
  // memmove allows source and destination to share a row, as when Tile copies within one bitmap.
  for (int i = 0; i < h; ++i)
    std::memmove(dest.Rows[size_t(destRow + i)] + size_t(destX) * bpp, Rows[size_t(srcRow + i)] + size_t(srcX) * bpp,
                 size_t(w) * bpp);
}

void TRVFastRGB::Tile(TRVFastRGB& dest) {
  CheckSameKind(dest);
  // The first copy goes to column 0 of memory row 0, so the pattern is anchored at the lower left
  // corner, whereas TileDraw anchors it at the upper left.
  CopyRect(dest, 0, 0, Width, Height, 0, 0);
  // Without this test the filled width or height would stay 0 and the doubling would not end.
  if (Width == 0 || Height == 0) return;
  const int fillH = std::min(Height, dest.Height);
  // First one band of the picture's height is filled to the full width, then the band is doubled
  // upwards. CopyRect cuts the last, partial copy at the edge of dest.
  for (int filled = std::min(Width, dest.Width); filled < dest.Width; filled *= 2)
    dest.CopyRect(dest, filled, 0, filled, fillH, 0, 0);
  for (int filled = fillH; filled < dest.Height; filled *= 2) dest.CopyRect(dest, 0, filled, dest.Width, filled, 0, 0);
}

// ---------------------------------------------------------------- 32 bits

void TRVFastBMP::Draw(QPainter& dc, int x, int y) {
  if (!BlitUpright(dc, *this, x, y)) TRVFastRGB::Draw(dc, x, y);
}

void TRVFastBMP::ResizeBitmap(int w, int h) {
  // Asking for the current size keeps the pixels. The test of Bits lets a bitmap that has
  // dimensions but no buffer through to Rebuild.
  if (w == Width && h == Height && (Bits || w == 0 || h == 0)) return;
  if (w < 0 || h < 0) w = h = 0;
  Rebuild(w, h, w * 4);
}

QImage TRVFastBMP::MemoryImage() const {
  if (!Bits) return {};
  // The image uses the bitmap's own memory without copying, so it must not outlive the next size
  // change or the bitmap itself. Its row 0 is the bottom line.
  return QImage(Bits, Width, Height, RowSize, QImage::Format_RGB32);
}

QImage TRVFastBMP::MemoryImageWithAlpha() const {
  if (!Bits) return {};
  // The same memory, but the fourth byte is read as straight alpha instead of being ignored.
  return QImage(Bits, Width, Height, RowSize, QImage::Format_ARGB32);
}

namespace {

#if defined(__SSE2__)
// One row of the smooth resize. The bytes of the two source rows go side by side, so
// that one 16-bit multiply-add weighs a source pixel of both rows at once: near holds
// h | k << 16 per column (weights of pixel x), far g | l << 16 (pixel x + 1). Columns
// from c on; returns the first column not done.
inline __m128i SmoothMix(const uint8_t* p, const uint8_t* q, uint32_t off, uint32_t near, uint32_t far) {
  // Eight bytes are read from each row, pixel x and pixel x + 1, so a pixel must exist to the
  // right of off. The weights are signed 16-bit factors and have to stay below 32768.
  const __m128i zero = _mm_setzero_si128();
  const __m128i ab = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + off)),
                                       _mm_loadl_epi64(reinterpret_cast<const __m128i*>(q + off)));
  const __m128i s = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(ab, zero), _mm_set1_epi32(int(near))),
                                  _mm_madd_epi16(_mm_unpackhi_epi8(ab, zero), _mm_set1_epi32(int(far))));
  return _mm_srli_epi32(s, 15);
}

int SmoothRowSse2(const uint8_t* p, const uint8_t* q, const uint32_t* offs, const uint32_t* near,
                  const uint32_t* far, uint8_t* out, int c, int dw) {
  const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
  for (; c + 4 <= dw; c += 4) {
    auto mix = [&](int i) { return SmoothMix(p, q, offs[c + i], near[c + i], far[c + i]); };
    // The mixed channels are at most 255, so the saturating packs only narrow them and never
    // change a value.
    const __m128i m = _mm_packus_epi16(_mm_packs_epi32(mix(0), mix(1)), _mm_packs_epi32(mix(2), mix(3)));
    auto* d = reinterpret_cast<__m128i*>(out + size_t(c) * 4);
    // Only the three colour bytes are replaced; the destination's fourth byte is read back and
    // kept.
    _mm_storeu_si128(d, _mm_or_si128(_mm_and_si128(m, colour), _mm_andnot_si128(colour, _mm_loadu_si128(d))));
  }
  // The last one to three pixels go singly, so no store reaches past the end of the row and the
  // returned column is dw.
  for (; c < dw; ++c) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i m = _mm_packus_epi16(_mm_packs_epi32(SmoothMix(p, q, offs[c], near[c], far[c]), zero), zero);
    uint8_t* d = out + size_t(c) * 4;
    uint32_t old;
    std::memcpy(&old, d, 4);
    const uint32_t v = (uint32_t(_mm_cvtsi128_si32(m)) & 0x00FFFFFFu) | (old & 0xFF000000u);
    std::memcpy(d, &v, 4);
  }
  return c;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TUVO_SMOOTH_AVX2 1
// The same sums, two pixels (columns i, i + 1) to each 256-bit multiply-add.
__attribute__((target("avx2"))) inline __m128i SmoothBytes(const uint8_t* p, const uint8_t* q, uint32_t off) {
  return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + off)),
                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(q + off)));
}

__attribute__((target("avx2"))) inline __m256i SmoothPair(const uint8_t* p, const uint8_t* q, const uint32_t* offs,
                                                          const uint32_t* near, const uint32_t* far, int i) {
  const __m256i spread = _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i ab =
      _mm256_inserti128_si256(_mm256_castsi128_si256(SmoothBytes(p, q, offs[i])), SmoothBytes(p, q, offs[i + 1]), 1);
  // The two weights are spread so that the low lane holds four copies of column i's and the high
  // lane four of column i + 1's, matching the lanes of ab.
  const __m256i wn = _mm256_permutevar8x32_epi32(
      _mm256_castsi128_si256(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(near + i))), spread);
  const __m256i wf = _mm256_permutevar8x32_epi32(
      _mm256_castsi128_si256(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(far + i))), spread);
  const __m256i s = _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi8(ab, zero), wn),
                                     _mm256_madd_epi16(_mm256_unpackhi_epi8(ab, zero), wf));
  return _mm256_srli_epi32(s, 15);
}

// Eight pixels a step.
__attribute__((target("avx2"))) int SmoothRowAvx2(const uint8_t* p, const uint8_t* q, const uint32_t* offs,
                                                  const uint32_t* near, const uint32_t* far, uint8_t* out, int c,
                                                  int dw) {
  const __m256i colour = _mm256_set1_epi32(0x00FFFFFF);
  // The packs work within each lane, which leaves even and odd columns in separate halves. Taking
  // elements 0, 4, 1, 5 and so on puts them back in the order c, c + 1, c + 2.
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  for (; c + 8 <= dw; c += 8) {
    // Lanes hold pixels c, c+2, c+4, c+6 and c+1, c+3, c+5, c+7 after the packs.
    const __m256i m = _mm256_packus_epi16(
        _mm256_packs_epi32(SmoothPair(p, q, offs, near, far, c), SmoothPair(p, q, offs, near, far, c + 2)),
        _mm256_packs_epi32(SmoothPair(p, q, offs, near, far, c + 4), SmoothPair(p, q, offs, near, far, c + 6)));
    auto* d = reinterpret_cast<__m256i*>(out + size_t(c) * 4);
    const __m256i v = _mm256_permutevar8x32_epi32(m, order);
    // The blend looks at the top bit of each mask byte: colour bytes come from v, the fourth byte
    // from what was there.
    _mm256_storeu_si256(d, _mm256_blendv_epi8(_mm256_loadu_si256(d), v, colour));
  }
  return c;
}

bool HasAvx2() {
  // The processor is asked once and the answer kept, since this is called for every row.
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif
#endif

}  // namespace

void TRVFastBMP::SmoothResize(TRVFastRGB& dest) {
  CheckSameKind(dest);
  if (dest.Width == 0 || dest.Height == 0 || Width == 0 || Height == 0) return;
  // A single column has no right-hand neighbour to mix with, and an equal size needs no mixing.
  // The equal-size case also catches dest being this bitmap, so source and destination rows are
  // distinct below, as __restrict promises.
  if (Width == 1 || (dest.Width == Width && dest.Height == Height)) {
    Resize(dest);
    return;
  }
  // Pixel (c, r) mixes source pixels x, x + 1 of rows y, y + 1 (in 1/32768 steps):
  //   g = fx (1 - fy), h = (1 - fy) - g, l = fx fy, k = fy - l   (products rounded down)
  //   channel = (a0 h + a1 g + b0 k + b1 l) >> 15; the fourth byte stays.
  const int dw = dest.Width;
  // The span is Width - 1, rounded down, so x is at most Width - 2 and x + 1 is always a valid
  // pixel. From 3 to 4 columns the step is 16384, and the columns sit at 0, 0.5, 1 and 1.5.
  const uint32_t stepX = uint32_t(((int64_t(Width) - 1) << 15) / dw);
  const uint32_t stepY = uint32_t(((int64_t(Height) - 1) << 15) / dest.Height);
  std::vector<uint32_t> offs(static_cast<size_t>(dw));
  for (int c = 0; c < dw; ++c) offs[size_t(c)] = ((uint32_t(c) * stepX) >> 15) * 4;
#if defined(__SSE2__)
  // 2 fx per column, so that a 16-bit high product gives (fx w) >> 15 exactly.
  const size_t padded = (size_t(dw) + 7) / 8 * 8;
  std::vector<uint16_t> fx2(padded, 0);
  std::vector<int> onColumn;  // fx = 0
  for (int c = 0; c < dw; ++c) {
    const uint32_t fx = (uint32_t(c) * stepX) & 0x7FFF;
    // fx is at most 32767, so its double still fits 16 unsigned bits.
    fx2[size_t(c)] = uint16_t(fx << 1);
    if (fx == 0) onColumn.push_back(c);
  }
  std::vector<uint32_t> near(padded), far(padded);
#endif
  uint32_t y = 0;
  for (int r = 0; r < dest.Height; ++r, y += stepY) {
    const uint32_t fy = y & 0x7FFF;
    const int py = int(y >> 15);
    const uint8_t* __restrict p = Rows[size_t(py)];
    // With one source row stepY is 0 and both rows are the same one, so the mix is horizontal
    // only.
    const uint8_t* __restrict q = Height > 1 ? Rows[size_t(py + 1)] : p;
    uint8_t* __restrict out = dest.Rows[size_t(r)];
    const uint32_t iy = 0x8000 - fy;
    int c = 0;
#if defined(__SSE2__)
    // iy can be 32768, which turns negative in the cast, but the bits are kept and the multiply
    // below is unsigned.
    const __m128i vy = _mm_set1_epi16(int16_t(iy)), vf = _mm_set1_epi16(int16_t(fy));
    for (size_t i = 0; i < padded; i += 8) {
      const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(fx2.data() + i));
      const __m128i g = _mm_mulhi_epu16(f, vy), l = _mm_mulhi_epu16(f, vf);
      // Subtracting instead of multiplying again makes the four weights add up to exactly 32768,
      // so a flat area keeps its colour. With fx = 16384 and fy = 8192, g and h are 12288 each and
      // k and l 4096 each.
      const __m128i h = _mm_sub_epi16(vy, g), k = _mm_sub_epi16(vf, l);
      auto* n = reinterpret_cast<__m128i*>(near.data() + i);
      auto* fa = reinterpret_cast<__m128i*>(far.data() + i);
      _mm_storeu_si128(n, _mm_unpacklo_epi16(h, k));
      _mm_storeu_si128(n + 1, _mm_unpackhi_epi16(h, k));
      _mm_storeu_si128(fa, _mm_unpacklo_epi16(g, l));
      _mm_storeu_si128(fa + 1, _mm_unpackhi_epi16(g, l));
    }
#if defined(TUVO_SMOOTH_AVX2)
    // The wide loop stops at a multiple of eight and hands its column on to the SSE2 loop, which
    // completes the row.
    if (HasAvx2()) c = SmoothRowAvx2(p, q, offs.data(), near.data(), far.data(), out, c, dw);
#endif
    c = SmoothRowSse2(p, q, offs.data(), near.data(), far.data(), out, c, dw);
    // A weight of 32768 (fx = fy = 0) does not fit the signed multiply: those pixels
    // are copies of their source pixel.
    if (fy == 0)
      for (int col : onColumn) std::memcpy(out + size_t(col) * 4, p + offs[size_t(col)], 3);
#endif
    // In SSE2 builds c has already reached dw here. Elsewhere this loop does the whole row; its
    // 32-bit products have room for a weight of 32768, so it needs no correction.
    for (; c < dw; ++c) {
      const uint32_t fx = (uint32_t(c) * stepX) & 0x7FFF;
      const uint32_t g = (fx * iy) >> 15;
      const uint32_t h = iy - g;
      const uint32_t l = (fy * fx) >> 15;
      const uint32_t k = fy - l;
      const uint8_t* a = p + offs[size_t(c)];
      const uint8_t* b = q + offs[size_t(c)];
      uint8_t* d = out + size_t(c) * 4;
      d[0] = uint8_t((a[0] * h + a[4] * g + b[0] * k + b[4] * l) >> 15);
      d[1] = uint8_t((a[1] * h + a[5] * g + b[1] * k + b[5] * l) >> 15);
      d[2] = uint8_t((a[2] * h + a[6] * g + b[2] * k + b[6] * l) >> 15);
    }
  }
}

// ---------------------------------------------------------------- 8 bits

void TRVFast256::SetSize(int w, int h) {
  if (w == Width && h == Height && (Bits || w == 0 || h == 0)) return;
  if (w < 0 || h < 0) w = h = 0;
  // Rows are padded to a multiple of four bytes: a width of 5 takes 8 bytes and leaves a Gap of 3.
  Rebuild(w, h, (w + 3) / 4 * 4);
}

QImage TRVFast256::MemoryImage() const {
  if (!Bits) return {};
  QImage img(Bits, Width, Height, RowSize, QImage::Format_Indexed8);
  // The pixels are shared with the bitmap, while the colour table is built from Palette at each
  // call, so a palette change shows at the next draw.
  img.setColorTable(QList<QRgb>(Palette.begin(), Palette.end()));
  return img;
}

void TRVFast256::SmoothResize(TRVFastRGB& dest) {
  CheckSameKind(dest);
  if (dest.Width == 0 || dest.Height == 0 || Width == 0 || Height == 0) return;
  // As with 32-bit pixels, one column has no neighbour to mix with and an equal size is a plain
  // copy.
  if (Width == 1 || (dest.Width == Width && dest.Height == Height)) {
    Resize(dest);
    return;
  }
  const uint32_t stepX = uint32_t(((int64_t(Width) - 1) << 15) / dest.Width);
  const uint32_t stepY = uint32_t(((int64_t(Height) - 1) << 15) / dest.Height);
  uint32_t y = 0;
  for (int r = 0; r < dest.Height; ++r, y += stepY) {
    const uint32_t fy = y & 0x7FFF;
    const int py = int(y >> 15);
    const uint8_t* p = Rows[size_t(py)];
    const uint8_t* q = Height > 1 ? Rows[size_t(py + 1)] : p;
    uint8_t* out = dest.Rows[size_t(r)];
    uint32_t x = 0;
    for (int c = 0; c < dest.Width; ++c, x += stepX) {
      const uint32_t fx = x & 0x7FFF;
      const size_t o = x >> 15;
      const uint32_t g = (fx * (0x8000 - fy)) >> 15;
      const uint32_t h = 0x8000 - fy - g;
      const uint32_t l = (fy * fx) >> 15;
      // The index bytes themselves are mixed and the palette is not consulted. On the ramp made by
      // ConvertToGray, halfway between 100 and 200 gives 150.
      out[c] = uint8_t((p[o] * h + p[o + 1] * g + q[o] * (fy - l) + q[o + 1] * l) >> 15);
    }
  }
}

// ---------------------------------------------------------------- 256-colour reduction

namespace {

inline void BGR(const uint8_t* px, int& r, int& g, int& b) {
  b = px[0];
  g = px[1];
  r = px[2];
}
// Five bits per channel, red highest, giving 0 to 32767. The colour (255, 128, 8) falls in cell
// 31744 + 512 + 1 = 32257.
inline int Cell(int r, int g, int b) { return ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3); }

}  // namespace

bool HasFewColors(const TRVFastBMP& source) {
  // Each cell keeps a byte of flags for the low three bits of the colours seen in it. Only a new
  // colour can change a byte, so false proves more than 256 colours. True is just a hint: (1, 2,
  // 3) and (3, 2, 1) set the same flags in the same cell and count once.
  std::vector<uint8_t> table(32 * 32 * 32, 0);
  int grown = 0;
  for (int row = 0; row < source.Height; ++row) {
    for (int x = 0; x < source.Width; ++x) {
      int r, g, b;
      BGR(source.Pixel(x, row), r, g, b);
      uint8_t& cell = table[size_t(Cell(r, g, b))];
      const uint8_t now = uint8_t(cell | (1 << (r & 7)) | (1 << (g & 7)) | (1 << (b & 7)));
      if (now != cell) {
        cell = now;
        if (++grown > 256) return false;
      }
    }
  }
  return true;
}

bool ConvertExactColors(TRVFast256& dest, const TRVFastBMP& source) {
  // Palette entries are given out in order of first appearance. On failure dest is left partly
  // written, and ConvertTo256 then overwrites both palette and pixels.
  dest.SetSize(source.Width, source.Height);
  std::unordered_map<uint32_t, uint8_t> index;
  int next = 0;
  for (int row = 0; row < source.Height; ++row) {
    uint8_t* out = dest.Rows[size_t(row)];
    for (int x = 0; x < source.Width; ++x) {
      const uint8_t* px = source.Pixel(x, row);
      // The key leaves out the fourth byte, so pixels that differ only there share an entry.
      const uint32_t key = uint32_t(px[0]) << 16 | uint32_t(px[1]) << 8 | px[2];
      auto it = index.find(key);
      if (it == index.end()) {
        // The quick colour count can miss colours; more than 256 cannot be exact.
        if (next == 256) return false;
        it = index.emplace(key, uint8_t(next)).first;
        dest.Palette[size_t(next)] = 0xFF000000u | uint32_t(px[2]) << 16 | uint32_t(px[1]) << 8 | px[0];
        ++next;
      }
      out[x] = it->second;
    }
  }
  return true;
}

void ConvertToGray(TRVFast256& dest, const TRVFastBMP& source) {
  dest.SetSize(source.Width, source.Height);
  for (int i = 0; i < 256; ++i) dest.Palette[size_t(i)] = 0xFF000000u | uint32_t(i) * 0x010101u;
  for (int row = 0; row < source.Height; ++row) {
    uint8_t* out = dest.Rows[size_t(row)];
    for (int x = 0; x < source.Width; ++x) {
      const uint8_t* px = source.Pixel(x, row);
      // A plain mean of the channels, without weighting: 30, 60 and 90 give 60, which is also the
      // palette index.
      out[x] = uint8_t((px[0] + px[1] + px[2]) / 3);
    }
  }
}

void ShrinkColorBox(TColorBox& box, const std::vector<uint8_t>& histogram) {
  // The bounds start inside out, so the first occupied cell sets both ends. Both ends are
  // inclusive.
  TColorBox found{{32, 32, 32}, {-1, -1, -1}};
  for (int r = box.lo[0]; r <= box.hi[0]; ++r)
    for (int g = box.lo[1]; g <= box.hi[1]; ++g)
      for (int b = box.lo[2]; b <= box.hi[2]; ++b) {
        if (!histogram[size_t((r << 10) | (g << 5) | b)]) continue;
        const int v[3] = {r, g, b};
        for (int a = 0; a < 3; ++a) {
          found.lo[a] = std::min(found.lo[a], v[a]);
          found.hi[a] = std::max(found.hi[a], v[a]);
        }
      }
  if (found.hi[0] >= 0) box = found;  // an empty box stays as it was
}

void ConvertTo256(TRVFast256& dest, const TRVFastBMP& source, TConversionMode mode) {
  if (mode == cmGray) {
    ConvertToGray(dest, source);
    return;
  }
  // The quick test comes first because it is cheap and stops early. A picture that passes both
  // keeps its colours exactly, whatever the mode, grey excepted.
  if (HasFewColors(source) && ConvertExactColors(dest, source)) return;
  dest.SetSize(source.Width, source.Height);
  dest.Palette.fill(0xFF000000u);

  std::vector<uint8_t> presence(32 * 32 * 32, 0);
  for (int row = 0; row < source.Height; ++row)
    for (int x = 0; x < source.Width; ++x) {
      int r, g, b;
      BGR(source.Pixel(x, row), r, g, b);
      presence[size_t(Cell(r, g, b))] = 1;
    }
  std::vector<TColorBox> boxes(1);
  // Shrinking puts an occupied cell at both ends of each axis, so a later cut along any axis
  // leaves colours in both halves.
  ShrinkColorBox(boxes[0], presence);
  while (boxes.size() < 256) {
    // A side must be longer than one cell to be cut, so best stays -1 once all boxes are single
    // cells. Among equal sides the first box wins, and within a box red comes before green and
    // blue.
    int best = -1, bestAxis = 0, bestLen = 1;
    for (size_t i = 0; i < boxes.size(); ++i)
      for (int a = 0; a < 3; ++a) {
        const int len = boxes[i].hi[a] - boxes[i].lo[a] + 1;
        if (len > bestLen) {
          bestLen = len;
          best = int(i);
          bestAxis = a;
        }
      }
    if (best < 0) break;
    TColorBox upper = boxes[size_t(best)];
    // A side from 4 to 9 is cut into 4 to 6 and 7 to 9.
    const int mid = (upper.lo[bestAxis] + upper.hi[bestAxis]) / 2;
    boxes[size_t(best)].hi[bestAxis] = mid;
    upper.lo[bestAxis] = mid + 1;
    ShrinkColorBox(boxes[size_t(best)], presence);
    ShrinkColorBox(upper, presence);
    // upper is a separate copy and the boxes are reached by index, so the vector may move its
    // storage here.
    boxes.push_back(upper);
  }
  constexpr uint16_t kNone = 0xFFFF;
  std::vector<uint16_t> map(32 * 32 * 32, kNone);
  for (size_t k = 0; k < boxes.size(); ++k) {
    const auto& bx = boxes[k];
    // The middle of the box in 8-bit terms, (lo + hi) / 2 * 8. Cells 4 to 6 give 40, and the
    // highest possible value is 62 * 4 = 248, so a channel cannot spill into the next.
    dest.Palette[k] = 0xFF000000u | uint32_t((bx.lo[0] + bx.hi[0]) * 4) << 16 | uint32_t((bx.lo[1] + bx.hi[1]) * 4) << 8 |
                      uint32_t((bx.lo[2] + bx.hi[2]) * 4);
    for (int r = bx.lo[0]; r <= bx.hi[0]; ++r)
      for (int g = bx.lo[1]; g <= bx.hi[1]; ++g)
        for (int b = bx.lo[2]; b <= bx.hi[2]; ++b) map[size_t((r << 10) | (g << 5) | b)] = uint16_t(k);
  }

  if (mode == cmCut) {
    for (int row = 0; row < source.Height; ++row) {
      uint8_t* out = dest.Rows[size_t(row)];
      for (int x = 0; x < source.Width; ++x) {
        int r, g, b;
        BGR(source.Pixel(x, row), r, g, b);
        // Each cell that occurs in the source lies in some box, so kNone cannot turn up here.
        out[x] = uint8_t(map[size_t(Cell(r, g, b))]);
      }
    }
    return;
  }

  // Error diffusion, serpentine; the buffers hold channel values x 16.
  const int count = int(boxes.size());
  const int w = source.Width;
  // One spare pixel at each end takes the error pushed past the edges, so column x is stored at x
  // + 1 and no edge test is needed.
  std::vector<int> cur(size_t(w + 2) * 3, 0), nxt(size_t(w + 2) * 3, 0);
  auto nearest = [&](int r, int g, int b) {
    int best = 0, bestD = INT32_MAX;
    // Running downwards with a strict comparison gives ties to the highest index.
    for (int i = count - 1; i >= 0; --i) {
      const uint32_t e = dest.Palette[size_t(i)];
      const int dr = r - int((e >> 16) & 0xFF), dg = g - int((e >> 8) & 0xFF), db = b - int(e & 0xFF);
      const int d = dr * dr + dg * dg + db * db;
      if (d < bestD) {
        bestD = d;
        best = i;
      }
    }
    return best;
  };
  for (int row = 0; row < source.Height; ++row) {
    const bool ltr = (row % 2) == 0;
    std::fill(nxt.begin(), nxt.end(), 0);
    uint8_t* out = dest.Rows[size_t(row)];
    for (int n = 0; n < w; ++n) {
      // Alternate rows run the other way, and dir turns the spread of the error with them.
      const int x = ltr ? n : w - 1 - n;
      const int dir = ltr ? 1 : -1;
      const uint8_t* px = source.Pixel(x, row);
      const int src[3] = {px[2], px[1], px[0]};
      int v[3];
      // The carried error is added in sixteenths before dividing: a source value of 100 with 35
      // carried gives 1635 / 16 = 102. Clamping keeps Cell within the table.
      for (int c = 0; c < 3; ++c) v[c] = std::clamp((cur[size_t(x + 1) * 3 + c] + src[c] * 16) / 16, 0, 255);
      uint16_t& cell = map[size_t(Cell(v[0], v[1], v[2]))];
      // Diffused colours can fall in cells outside the boxes. The first such colour is searched
      // for, and its answer is stored for later colours in the same cell.
      if (cell == kNone) cell = uint16_t(nearest(v[0], v[1], v[2]));
      out[x] = uint8_t(cell);
      const uint32_t e = dest.Palette[cell];
      const int pal[3] = {int((e >> 16) & 0xFF), int((e >> 8) & 0xFF), int(e & 0xFF)};
      for (int c = 0; c < 3; ++c) {
        // The shares 7, 3, 5 and 1 add up to 16, so none of this error is lost. For 102 against a
        // palette value of 96 the error is 6: 42 goes to the next pixel and 18, 30 and 6 to the
        // next memory row.
        const int err = v[c] - pal[c];
        cur[size_t(x + 1 + dir) * 3 + c] += err * 7;
        nxt[size_t(x + 1 - dir) * 3 + c] += err * 3;
        nxt[size_t(x + 1) * 3 + c] += err * 5;
        nxt[size_t(x + 1 + dir) * 3 + c] += err * 1;
      }
    }
    // The next row's errors become current; the old buffer is cleared at the start of the
    // following row.
    std::swap(cur, nxt);
  }
}

// ---------------------------------------------------------------- files

namespace {

QImage ReadBmp(const std::string& fileName, int* bitsPerPixel) {
  QFile f(QString::fromLocal8Bit(fileName.c_str()));
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = f.readAll();
  // 54 bytes are the 14-byte file header and the 40-byte info header of a BMP, so the depth field
  // at offset 28 can be read.
  if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') return {};
  // Taken from the file because the decoded image may have another depth. It is stored before
  // decoding, so it can be set even if a null image is returned.
  if (bitsPerPixel) *bitsPerPixel = uint8_t(bytes[28]) | (uint8_t(bytes[29]) << 8);
  QImage img;
  if (!img.loadFromData(bytes, "BMP")) return {};
  if (img.width() > 0xFFFF || img.height() > 0xFFFF) return {};
  return img;
}

void ImageToFast(const QImage& source, TRVFastBMP& fast) {
  const QImage img = source.convertToFormat(QImage::Format_RGB32);
  // Sizing comes first, since it is what makes the Rows used by the flipped copy valid.
  fast.ResizeBitmap(img.width(), img.height());
  for (int y = 0; y < img.height(); ++y)
    std::memcpy(fast.Rows[size_t(img.height() - 1 - y)], img.constScanLine(y), size_t(img.width()) * 4);
}

}  // namespace

bool LoadFastBitmapFile(TRVFastBMP& fast, const std::string& fileName) {
  const QImage img = ReadBmp(fileName, nullptr);
  // fast is touched only after a successful decode, so a failed load keeps its picture.
  if (img.isNull()) return false;
  ImageToFast(img, fast);
  return true;
}

bool LoadFast256File(TRVFast256& fast256, const std::string& fileName, TConversionMode mode) {
  int bpp = 0;
  const QImage img = ReadBmp(fileName, &bpp);
  if (img.isNull()) return false;
  // Files of up to 8 bits keep their own palette and indices; mode matters only for deeper ones.
  if (bpp <= 8) {
    const QImage ix = img.format() == QImage::Format_Indexed8 ? img : img.convertToFormat(QImage::Format_Indexed8);
    fast256.SetSize(ix.width(), ix.height());
    // Files can have fewer than 256 colours, so the remaining entries are set to opaque black
    // instead of keeping the previous picture's.
    fast256.Palette.fill(0xFF000000u);
    const auto table = ix.colorTable();
    for (int i = 0; i < std::min<int>(256, int(table.size())); ++i) fast256.Palette[size_t(i)] = table[i] | 0xFF000000u;
    for (int y = 0; y < ix.height(); ++y)
      std::memcpy(fast256.Rows[size_t(ix.height() - 1 - y)], ix.constScanLine(y), size_t(ix.width()));
    return true;
  }
  TRVFastBMP tmp;
  ImageToFast(img, tmp);
  ConvertTo256(fast256, tmp, mode);
  return true;
}

void CopyToFastBitmap(TRVBitmap& picture, TRVFastBMP& fast) {
  fast.ResizeBitmap(picture.Width, picture.Height);
  const int w = picture.Width, h = picture.Height;
  if (w == 0 || h == 0) return;
  const uint32_t* px = picture.Pixels();
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(fast.Rows[size_t(h - 1 - y)]);
    // Pixels() may give null, in which case the values are fetched one by one.
    if (px) {
      std::memcpy(row, px + size_t(y) * w, size_t(w) * 4);
    } else {
      for (int x = 0; x < w; ++x) row[x] = picture.ValueAt(size_t(y) * w + x);
    }
  }
}

// ---------------------------------------------------------------- control

TRVFastIMG::TRVFastIMG(QWidget* parent) : QWidget(parent) {
  resize(100, 100);
  setAttribute(Qt::WA_OpaquePaintEvent);  // every pixel is painted: no erase, no flicker
}

TRVFastIMG::~TRVFastIMG() = default;

void TRVFastIMG::ApplyAutoSize() {
  // Called after each change of the bitmap or the flag, so the widget follows the picture's size
  // only while auto-size is on.
  if (autoSize_ && bitmap_) resize(bitmap_->Width, bitmap_->Height);
}

void TRVFastIMG::SetBitmap(TRVFastRGB* bitmap) {
  // The pointer is only borrowed: the caller keeps ownership and must keep the bitmap alive while
  // it is shown. own_ is released only when a different bitmap takes its place.
  bitmap_ = bitmap;
  if (bitmap && bitmap != own_.get()) own_.reset();
  // The kind is remembered when the bitmap is taken away, so a later LoadFromFile creates the same
  // kind.
  if (bitmap) dataType_ = bitmap->BytesPerPixel() == 1 ? dtFast256 : dtFastBMP;
  ApplyAutoSize();
  update();
}

void TRVFastIMG::LoadFromFile(const std::string& fileName) {
  if (!QFile::exists(QString::fromLocal8Bit(fileName.c_str()))) return;
  // An existing bitmap is loaded in place, even one the caller supplied; a new one is made only
  // when there is none.
  if (!bitmap_) {
    if (dataType_ == dtFast256)
      own_ = std::make_unique<TRVFast256>();
    else
      own_ = std::make_unique<TRVFastBMP>();
    bitmap_ = own_.get();
  }
  // The loaders leave the bitmap as it was on failure, so an unreadable file keeps the old
  // picture, or a new empty bitmap that is painted as background.
  if (auto* b256 = dynamic_cast<TRVFast256*>(bitmap_))
    LoadFast256File(*b256, fileName, convert256_);
  else if (auto* bmp = dynamic_cast<TRVFastBMP*>(bitmap_))
    LoadFastBitmapFile(*bmp, fileName);
  ApplyAutoSize();
  update();
}

void TRVFastIMG::SetAutoSize(bool on) {
  autoSize_ = on;
  ApplyAutoSize();
}
void TRVFastIMG::SetBilinearResize(bool on) {
  bilinear_ = on;
  update();
}
void TRVFastIMG::SetDrawStyle(TDrawStyle style) {
  drawStyle_ = style;
  update();
}
void TRVFastIMG::SetFileName(const std::string& fileName) {
  fileName_ = fileName;
  if (fileName.empty()) {
    // A caller's bitmap is merely forgotten, while an owned one is freed after the pointer to it
    // has been cleared.
    bitmap_ = nullptr;
    own_.reset();
  } else {
    LoadFromFile(fileName);
  }
  update();
}

void TRVFastIMG::paintEvent(QPaintEvent*) {
  QPainter p(this);
  PaintImage(p);
}

namespace {

// A bitmap of the same kind and size w x h (palette copied), smoothed from source.
std::unique_ptr<TRVFastRGB> SmoothCopy(TRVFastRGB& source, int w, int h) {
  std::unique_ptr<TRVFastRGB> tmp;
  if (auto* b256 = dynamic_cast<TRVFast256*>(&source)) {
    auto t = std::make_unique<TRVFast256>();
    // SmoothResize writes indices only, so without the palette the copy would show the wrong
    // colours.
    t->Palette = b256->Palette;
    tmp = std::move(t);
  } else {
    tmp = std::make_unique<TRVFastBMP>();
  }
  tmp->SetSize(w, h);
  source.SmoothResize(*tmp);
  return tmp;
}

}  // namespace

void TRVFastIMG::PaintImage(QPainter& p) {
  // The widget promises opaque painting, so each branch below has to cover the whole rectangle
  // with picture or background.
  const QBrush brush = palette().brush(backgroundRole());
  const QRect all = rect();
  if (!bitmap_ || bitmap_->Width == 0 || bitmap_->Height == 0) {
    p.fillRect(all, brush);
    return;
  }
  TRVFastRGB& b = *bitmap_;
  auto fillAround = [&](const QRect& r) {
    // Only the area outside the picture is filled, so no pixel is painted first as background and
    // then again as picture.
    const QRegion rest = QRegion(all).subtracted(QRegion(r));
    for (const QRect& piece : rest) p.fillRect(piece, brush);
  };
  switch (drawStyle_) {
    case dsDraw:
      b.Draw(p, 0, 0);
      fillAround(QRect(0, 0, b.Width, b.Height));
      break;
    case dsStretch:
      if (bilinear_ && width() > 0 && height() > 0)
        SmoothCopy(b, width(), height())->Draw(p, 0, 0);
      else
        b.StretchDraw(p, 0, 0, width(), height());
      break;
    case dsResize: {
      // The smaller ratio keeps the whole picture visible. A 50 x 50 bitmap in a 200 x 100 widget
      // gets scale 2, size 100 x 100 and position (50, 0).
      const float scale = std::min(float(width()) / float(b.Width), float(height()) / float(b.Height));
      const int w = RoundEven(float(b.Width) * scale), h = RoundEven(float(b.Height) * scale);
      const int x = RoundEven(float(width() - w) / 2), y = RoundEven(float(height() - h) / 2);
      fillAround(QRect(x, y, w, h));
      // A very flat picture can round to nothing: 1000 x 1 in a 100 x 100 widget has height 0.1,
      // and only the background is drawn.
      if (w <= 0 || h <= 0) break;
      if (bilinear_)
        SmoothCopy(b, w, h)->Draw(p, x, y);
      else
        b.StretchDraw(p, x, y, w, h);
      break;
    }
    case dsTile:
      // The tiles cover the whole widget, so no background is needed.
      b.TileDraw(p, 0, 0, width(), height());
      break;
    case dsCenter: {
      // Negative for a picture larger than the widget: 100 wide in 60 gives x = -20, which cuts 20
      // pixels from each side.
      const int x = (width() - b.Width) / 2, y = (height() - b.Height) / 2;
      b.Draw(p, x, y);
      fillAround(QRect(x, y, b.Width, b.Height));
      break;
    }
  }
}

}  // namespace tuvo

#include "moc_fast_bitmap.cpp"
