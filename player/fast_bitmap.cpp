#include "player/fast_bitmap.h"

#include <QFile>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <unordered_map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "util/rv_bitmap.h"

namespace tuvo {
namespace {

constexpr int64_t kMaxFastBytes = int64_t{1} << 30;

// Rounds halves to even, as the frame code's rounding does.
int RoundEven(float v) { return int(std::nearbyint(v)); }

// Memory row r of a bitmap drawn at (x, y) with height h lands at screen row y + h - 1 - r.
void DrawFlipped(QPainter& dc, const QImage& img, const QRect& target, const QRect& source) {
  if (img.isNull() || target.isEmpty() || source.isEmpty()) return;
  dc.save();
  dc.setRenderHint(QPainter::SmoothPixmapTransform, false);
  dc.translate(target.x(), target.y() + target.height());
  dc.scale(1, -1);
  dc.drawImage(QRect(0, 0, target.width(), target.height()), img, source);
  dc.restore();
}

}  // namespace

// ---------------------------------------------------------------- base

void TRVFastRGB::Rebuild(int w, int h, int rowSize) {
  if (w < 0 || h < 0) w = h = 0;
  if (int64_t(rowSize) * h > kMaxFastBytes) throw std::length_error("bitmap too large");
  Width = w;
  Height = h;
  RowSize = rowSize;
  Gap = rowSize - w * BytesPerPixel();
  Size = rowSize * h;
  buffer_.assign(size_t(Size), 0);
  Bits = buffer_.empty() ? nullptr : buffer_.data();
  Rows.resize(size_t(h));
  for (int i = 0; i < h; ++i) Rows[size_t(i)] = Bits + size_t(i) * rowSize;
}

void TRVFastRGB::CheckSameKind(const TRVFastRGB& dest) const {
  if (dest.BytesPerPixel() != BytesPerPixel()) throw std::invalid_argument("bitmaps of different pixel sizes");
}

void TRVFastRGB::Draw(QPainter& dc, int x, int y) {
  DrawFlipped(dc, MemoryImage(), QRect(x, y, Width, Height), QRect(0, 0, Width, Height));
}

void TRVFastRGB::StretchDraw(QPainter& dc, int x, int y, int w, int h) {
  DrawFlipped(dc, MemoryImage(), QRect(x, y, w, h), QRect(0, 0, Width, Height));
}

void TRVFastRGB::DrawRect(QPainter& dc, int x, int y, int w, int h, int srcX, int srcY) {
  DrawFlipped(dc, MemoryImage(), QRect(x, y, w, h), QRect(srcX, srcY, w, h));
}

void TRVFastRGB::StretchDrawRect(QPainter& dc, int x, int y, int w, int h, int srcX, int srcY, int srcW,
                                 int srcH) {
  DrawFlipped(dc, MemoryImage(), QRect(x, y, w, h), QRect(srcX, srcY, srcW, srcH));
}

void TRVFastRGB::TileDraw(QPainter& dc, int x, int y, int w, int h) {
  if (Width == 0 || Height == 0 || w <= 0 || h <= 0) return;
  // The picture the right way up, then doubled across and down until it covers w x h.
  const QImage src = MemoryImage().convertToFormat(QImage::Format_RGB32).mirrored(false, true);
  QImage tile(w, h, QImage::Format_RGB32);
  const int firstW = std::min(w, Width), firstH = std::min(h, Height);
  for (int row = 0; row < firstH; ++row) {
    auto* out = reinterpret_cast<uint32_t*>(tile.scanLine(row));
    std::memcpy(out, src.constScanLine(row), size_t(firstW) * 4);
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
    if (&dest != this) std::memcpy(dest.Bits, Bits, size_t(Size));
    return;
  }
  const float sx = float(dest.Width) / float(Width), sy = float(dest.Height) / float(Height);
  if (sx >= 1 && sy >= 1) {
    const int nx = RoundEven(sx + 0.5f), ny = RoundEven(sy + 0.5f);
    std::vector<uint8_t> line(size_t(dest.Width) * bpp);
    for (int i = 0; i < Height; ++i) {
      const uint8_t* src = Rows[size_t(i)];
      for (int j = 0; j < Width; ++j) {
        const int start = int(sx * float(j));
        for (int k = 0; k < nx && start + k < dest.Width; ++k)
          std::memcpy(&line[size_t(start + k) * bpp], src + size_t(j) * bpp, size_t(bpp));
      }
      const int row = int(sy * float(i));
      for (int k = 0; k < ny && row + k < dest.Height; ++k) std::memcpy(dest.Rows[size_t(row + k)], line.data(), line.size());
    }
    return;
  }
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
  w = std::min({w, Width - srcX, dest.Width - destX});
  h = std::min({h, Height - srcRow, dest.Height - destRow});
  if (w <= 0 || h <= 0) return;
  const int bpp = BytesPerPixel();
  for (int i = 0; i < h; ++i)
    std::memmove(dest.Rows[size_t(destRow + i)] + size_t(destX) * bpp, Rows[size_t(srcRow + i)] + size_t(srcX) * bpp,
                 size_t(w) * bpp);
}

void TRVFastRGB::Tile(TRVFastRGB& dest) {
  CheckSameKind(dest);
  CopyRect(dest, 0, 0, Width, Height, 0, 0);
  if (Width == 0 || Height == 0) return;
  const int fillH = std::min(Height, dest.Height);
  for (int filled = std::min(Width, dest.Width); filled < dest.Width; filled *= 2)
    dest.CopyRect(dest, filled, 0, filled, fillH, 0, 0);
  for (int filled = fillH; filled < dest.Height; filled *= 2) dest.CopyRect(dest, 0, filled, dest.Width, filled, 0, 0);
}

// ---------------------------------------------------------------- 32 bits

void TRVFastBMP::ResizeBitmap(int w, int h) {
  if (w == Width && h == Height && (Bits || w == 0 || h == 0)) return;
  if (w < 0 || h < 0) w = h = 0;
  Rebuild(w, h, w * 4);
}

QImage TRVFastBMP::MemoryImage() const {
  if (!Bits) return {};
  return QImage(Bits, Width, Height, RowSize, QImage::Format_RGB32);
}

QImage TRVFastBMP::MemoryImageWithAlpha() const {
  if (!Bits) return {};
  return QImage(Bits, Width, Height, RowSize, QImage::Format_ARGB32);
}

void TRVFastBMP::SmoothResize(TRVFastRGB& dest) {
  CheckSameKind(dest);
  if (dest.Width == 0 || dest.Height == 0 || Width == 0 || Height == 0) return;
  if (Width == 1 || (dest.Width == Width && dest.Height == Height)) {
    Resize(dest);
    return;
  }
  const uint32_t stepX = uint32_t(((int64_t(Width) - 1) << 15) / dest.Width);
  const uint32_t stepY = uint32_t(((int64_t(Height) - 1) << 15) / dest.Height);
  // Per column: source offset and horizontal fraction; per row only fy changes.
  std::vector<uint32_t> offs(size_t(dest.Width)), fxs(size_t(dest.Width));
  for (int c = 0; c < dest.Width; ++c) {
    const uint32_t x = uint32_t(c) * stepX;
    offs[size_t(c)] = (x >> 15) * 4;
    fxs[size_t(c)] = x & 0x7FFF;
  }
  uint32_t y = 0;
  for (int r = 0; r < dest.Height; ++r, y += stepY) {
    const uint32_t fy = y & 0x7FFF;
    const int py = int(y >> 15);
    const uint8_t* __restrict p = Rows[size_t(py)];
    const uint8_t* __restrict q = Height > 1 ? Rows[size_t(py + 1)] : p;
    uint8_t* __restrict out = dest.Rows[size_t(r)];
    const uint32_t* __restrict op = offs.data();
    const uint32_t* __restrict fp = fxs.data();
    const uint32_t iy = 0x8000 - fy;
    for (int c = 0, n = dest.Width; c < n; ++c) {
      const uint32_t fx = fp[c];
      const uint32_t o = op[c];
      const uint32_t g = (fx * iy) >> 15;
      const uint32_t h = iy - g;
      const uint32_t l = (fy * fx) >> 15;
      const uint32_t k = fy - l;
      const uint8_t* __restrict a = p + o;
      const uint8_t* __restrict b = q + o;
#if defined(__SSE2__)
      // The same sums, all four channels at once: each 32-bit lane adds the two
      // neighbours of one channel times their weights. Only h can reach 0x8000 (at
      // fx = fy = 0), which a signed 16-bit weight cannot hold; that pixel is a copy.
      if (h < 0x8000) [[likely]] {
        const __m128i zero = _mm_setzero_si128();
        const __m128i pa = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a));
        const __m128i qb = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b));
        // Bytes x0 x4 x1 x5 x2 x6 x3 x7 widened to 16 bits: channel c beside channel c of the next pixel.
        const __m128i pw = _mm_unpacklo_epi8(_mm_unpacklo_epi8(pa, _mm_srli_epi64(pa, 32)), zero);
        const __m128i qw = _mm_unpacklo_epi8(_mm_unpacklo_epi8(qb, _mm_srli_epi64(qb, 32)), zero);
        const __m128i sum = _mm_add_epi32(_mm_madd_epi16(pw, _mm_set1_epi32(int(h | (g << 16)))),
                                          _mm_madd_epi16(qw, _mm_set1_epi32(int(k | (l << 16)))));
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(_mm_srli_epi32(sum, 15), zero), zero);
        uint8_t* __restrict d = out + size_t(c) * 4;
        uint32_t old;
        std::memcpy(&old, d, 4);
        const uint32_t v = (uint32_t(_mm_cvtsi128_si32(bytes)) & 0x00FFFFFFu) | (old & 0xFF000000u);
        std::memcpy(d, &v, 4);
        continue;
      }
#endif
      const uint32_t c0 = (a[0] * h + a[4] * g + b[0] * k + b[4] * l) >> 15;
      const uint32_t c1 = (a[1] * h + a[5] * g + b[1] * k + b[5] * l) >> 15;
      const uint32_t c2 = (a[2] * h + a[6] * g + b[2] * k + b[6] * l) >> 15;
      uint8_t* __restrict d = out + size_t(c) * 4;
      d[0] = uint8_t(c0);
      d[1] = uint8_t(c1);
      d[2] = uint8_t(c2);
    }
  }
}

// ---------------------------------------------------------------- 8 bits

void TRVFast256::SetSize(int w, int h) {
  if (w == Width && h == Height && (Bits || w == 0 || h == 0)) return;
  if (w < 0 || h < 0) w = h = 0;
  Rebuild(w, h, (w + 3) / 4 * 4);
}

QImage TRVFast256::MemoryImage() const {
  if (!Bits) return {};
  QImage img(Bits, Width, Height, RowSize, QImage::Format_Indexed8);
  img.setColorTable(QList<QRgb>(Palette.begin(), Palette.end()));
  return img;
}

void TRVFast256::SmoothResize(TRVFastRGB& dest) {
  CheckSameKind(dest);
  if (dest.Width == 0 || dest.Height == 0 || Width == 0 || Height == 0) return;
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
inline int Cell(int r, int g, int b) { return ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3); }

}  // namespace

bool HasFewColors(const TRVFastBMP& source) {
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
  dest.SetSize(source.Width, source.Height);
  std::unordered_map<uint32_t, uint8_t> index;
  int next = 0;
  for (int row = 0; row < source.Height; ++row) {
    uint8_t* out = dest.Rows[size_t(row)];
    for (int x = 0; x < source.Width; ++x) {
      const uint8_t* px = source.Pixel(x, row);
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
      out[x] = uint8_t((px[0] + px[1] + px[2]) / 3);
    }
  }
}

void ShrinkColorBox(TColorBox& box, const std::vector<uint8_t>& histogram) {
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
  ShrinkColorBox(boxes[0], presence);
  while (boxes.size() < 256) {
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
    const int mid = (upper.lo[bestAxis] + upper.hi[bestAxis]) / 2;
    boxes[size_t(best)].hi[bestAxis] = mid;
    upper.lo[bestAxis] = mid + 1;
    ShrinkColorBox(boxes[size_t(best)], presence);
    ShrinkColorBox(upper, presence);
    boxes.push_back(upper);
  }
  constexpr uint16_t kNone = 0xFFFF;
  std::vector<uint16_t> map(32 * 32 * 32, kNone);
  for (size_t k = 0; k < boxes.size(); ++k) {
    const auto& bx = boxes[k];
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
        out[x] = uint8_t(map[size_t(Cell(r, g, b))]);
      }
    }
    return;
  }

  // Error diffusion, serpentine; the buffers hold channel values x 16.
  const int count = int(boxes.size());
  const int w = source.Width;
  std::vector<int> cur(size_t(w + 2) * 3, 0), nxt(size_t(w + 2) * 3, 0);
  auto nearest = [&](int r, int g, int b) {
    int best = 0, bestD = INT32_MAX;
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
      const int x = ltr ? n : w - 1 - n;
      const int dir = ltr ? 1 : -1;
      const uint8_t* px = source.Pixel(x, row);
      const int src[3] = {px[2], px[1], px[0]};
      int v[3];
      for (int c = 0; c < 3; ++c) v[c] = std::clamp((cur[size_t(x + 1) * 3 + c] + src[c] * 16) / 16, 0, 255);
      uint16_t& cell = map[size_t(Cell(v[0], v[1], v[2]))];
      if (cell == kNone) cell = uint16_t(nearest(v[0], v[1], v[2]));
      out[x] = uint8_t(cell);
      const uint32_t e = dest.Palette[cell];
      const int pal[3] = {int((e >> 16) & 0xFF), int((e >> 8) & 0xFF), int(e & 0xFF)};
      for (int c = 0; c < 3; ++c) {
        const int err = v[c] - pal[c];
        cur[size_t(x + 1 + dir) * 3 + c] += err * 7;
        nxt[size_t(x + 1 - dir) * 3 + c] += err * 3;
        nxt[size_t(x + 1) * 3 + c] += err * 5;
        nxt[size_t(x + 1 + dir) * 3 + c] += err * 1;
      }
    }
    std::swap(cur, nxt);
  }
}

// ---------------------------------------------------------------- files

namespace {

QImage ReadBmp(const std::string& fileName, int* bitsPerPixel) {
  QFile f(QString::fromLocal8Bit(fileName.c_str()));
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = f.readAll();
  if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') return {};
  if (bitsPerPixel) *bitsPerPixel = uint8_t(bytes[28]) | (uint8_t(bytes[29]) << 8);
  QImage img;
  if (!img.loadFromData(bytes, "BMP")) return {};
  if (img.width() > 0xFFFF || img.height() > 0xFFFF) return {};
  return img;
}

void ImageToFast(const QImage& source, TRVFastBMP& fast) {
  const QImage img = source.convertToFormat(QImage::Format_RGB32);
  fast.ResizeBitmap(img.width(), img.height());
  for (int y = 0; y < img.height(); ++y)
    std::memcpy(fast.Rows[size_t(img.height() - 1 - y)], img.constScanLine(y), size_t(img.width()) * 4);
}

}  // namespace

bool LoadFastBitmapFile(TRVFastBMP& fast, const std::string& fileName) {
  const QImage img = ReadBmp(fileName, nullptr);
  if (img.isNull()) return false;
  ImageToFast(img, fast);
  return true;
}

bool LoadFast256File(TRVFast256& fast256, const std::string& fileName, TConversionMode mode) {
  int bpp = 0;
  const QImage img = ReadBmp(fileName, &bpp);
  if (img.isNull()) return false;
  if (bpp <= 8) {
    const QImage ix = img.format() == QImage::Format_Indexed8 ? img : img.convertToFormat(QImage::Format_Indexed8);
    fast256.SetSize(ix.width(), ix.height());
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
  if (autoSize_ && bitmap_) resize(bitmap_->Width, bitmap_->Height);
}

void TRVFastIMG::SetBitmap(TRVFastRGB* bitmap) {
  bitmap_ = bitmap;
  if (bitmap && bitmap != own_.get()) own_.reset();
  if (bitmap) dataType_ = bitmap->BytesPerPixel() == 1 ? dtFast256 : dtFastBMP;
  ApplyAutoSize();
  update();
}

void TRVFastIMG::LoadFromFile(const std::string& fileName) {
  if (!QFile::exists(QString::fromLocal8Bit(fileName.c_str()))) return;
  if (!bitmap_) {
    if (dataType_ == dtFast256)
      own_ = std::make_unique<TRVFast256>();
    else
      own_ = std::make_unique<TRVFastBMP>();
    bitmap_ = own_.get();
  }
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
  const QBrush brush = palette().brush(backgroundRole());
  const QRect all = rect();
  if (!bitmap_ || bitmap_->Width == 0 || bitmap_->Height == 0) {
    p.fillRect(all, brush);
    return;
  }
  TRVFastRGB& b = *bitmap_;
  auto fillAround = [&](const QRect& r) {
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
      const float scale = std::min(float(width()) / float(b.Width), float(height()) / float(b.Height));
      const int w = RoundEven(float(b.Width) * scale), h = RoundEven(float(b.Height) * scale);
      const int x = RoundEven(float(width() - w) / 2), y = RoundEven(float(height() - h) / 2);
      fillAround(QRect(x, y, w, h));
      if (w <= 0 || h <= 0) break;
      if (bilinear_)
        SmoothCopy(b, w, h)->Draw(p, x, y);
      else
        b.StretchDraw(p, x, y, w, h);
      break;
    }
    case dsTile:
      b.TileDraw(p, 0, 0, width(), height());
      break;
    case dsCenter: {
      const int x = (width() - b.Width) / 2, y = (height() - b.Height) / 2;
      b.Draw(p, x, y);
      fillAround(QRect(x, y, b.Width, b.Height));
      break;
    }
  }
}

}  // namespace tuvo

#include "moc_fast_bitmap.cpp"
