/*
 * Checks bitmaps with 32-bit and 8-bit pixels: their memory layout, drawing through QPainter,
 * tiling, resizing, copying, conversion to 256 colours and loading from BMP files. Small pictures
 * with telling colours go through one operation, and the result is compared with values worked out
 * by hand, by Qt or by the same formula in plain code. SetImagePixel counts rows from the top of
 * the picture, while MemPixel counts them from the start of memory, so the same pixel has two row
 * numbers. The last tests paint a control and need a QApplication, which their fixture makes.
 */
#include "player/fast_bitmap.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QTemporaryDir>

#include <functional>
#include <random>
#include <set>

#include "util/rv_bitmap.h"

namespace tuvo {
namespace {

// Memory rows are bottom-up: image row y lives in memory row Height - 1 - y.
void SetImagePixel(TRVFastBMP& b, int x, int y, uint32_t rgb) {
  // Copied as four bytes because Pixel gives a byte address. Neither this helper nor MemPixel
  // checks its coordinates, so callers size the bitmap first.
  std::memcpy(b.Pixel(x, b.Height - 1 - y), &rgb, 4);
}
uint32_t MemPixel(const TRVFastBMP& b, int x, int row) {
  uint32_t v;
  std::memcpy(&v, b.Pixel(x, row), 4);
  return v;
}

// A 4 x 4 picture whose pixel (x, y) is 0xFF0000xy in image coordinates.
void Sample(TRVFastBMP& b) {
  // The colour tells where a pixel came from: image (2, 3) is 0xFF000023. In memory order the
  // first pixel of row 0 is image (0, 3), so it holds 0xFF000003.
  b.ResizeBitmap(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) SetImagePixel(b, x, y, 0xFF000000u | uint32_t(x << 4 | y));
}

// Runs a paint function on a grey image. The grey is not a colour of the sample pictures, so a
// pixel that was not painted can be told apart.
QImage Render(int w, int h, const std::function<void(QPainter&)>& paint) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(0xFF777777);
  QPainter p(&img);
  paint(p);
  // Painting is ended before the image is returned, since a QImage must not be handed on with a
  // painter still active.
  p.end();
  return img;
}

TEST(FastBitmap, RowTableAndSizes) {
  TRVFastBMP b;
  b.ResizeBitmap(3, 2);
  // 3 pixels of 4 bytes fill the row exactly, so there is no gap. The 8-bit bitmap below rounds 5
  // bytes up to a multiple of 4: row size 8, gap 3, and 3 rows make 24.
  EXPECT_EQ(b.RowSize, 12);
  EXPECT_EQ(b.Size, 24);
  EXPECT_EQ(b.Gap, 0);
  ASSERT_EQ(b.Rows.size(), 2u);
  EXPECT_EQ(b.Rows[1], b.Bits + 12);
  TRVFast256 c;
  c.SetSize(5, 3);
  EXPECT_EQ(c.RowSize, 8);
  EXPECT_EQ(c.Gap, 3);
  EXPECT_EQ(c.Size, 24);
  // The same size keeps the pixels; the image view shares the memory.
  SetImagePixel(b, 0, 0, 0xFF123456);
  uint8_t* bits = b.Bits;
  b.ResizeBitmap(3, 2);
  // An unchanged size must not allocate again, or pointers into the memory would go stale.
  EXPECT_EQ(b.Bits, bits);
  EXPECT_EQ(MemPixel(b, 0, 1), 0xFF123456u);
  EXPECT_EQ(b.MemoryImage().constBits(), b.Bits);
  // A negative size counts as empty: no memory and a width of 0, not an error.
  b.ResizeBitmap(-4, 2);
  EXPECT_EQ(b.Width, 0);
  EXPECT_EQ(b.Bits, nullptr);
}

TEST(FastBitmap, DrawPutsTheBottomMemoryRowAtTheBottom) {
  TRVFastBMP b;
  Sample(b);
  // Drawn at (1, 2), so an exchange of x and y or a missing flip would both show.
  const QImage out = Render(6, 6, [&](QPainter& p) { b.Draw(p, 1, 2); });
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(out.pixel(1 + x, 2 + y), 0xFF000000u | uint32_t(x << 4 | y)) << x << "," << y;
  EXPECT_EQ(out.pixel(0, 0), 0xFF777777u);
}

// Draw copies the rows itself where it can; every pixel must be what the flipped
// drawImage gives, under any clip, move, scale, opacity and target format.
TEST(FastBitmap, DrawGivesWhatTheFlippedImageGives) {
  TRVFastBMP b;
  // An odd size with different colours across and down, so a shifted or mirrored row cannot pass
  // by chance.
  b.ResizeBitmap(7, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) SetImagePixel(b, x, y, 0xFF000000u | uint32_t(x * 30) << 16 | uint32_t(y * 50) << 8 | 0x5A);
  // Each setup changes the painter in its own way. Plain moves and clips can be met by copying
  // rows, while scaling, half pixels, opacity and blending need real painting.
  struct Setup {
    const char* name;
    std::function<void(QPainter&)> set;
  };
  const Setup setups[] = {
      {"plain", [](QPainter&) {}},
      {"moved", [](QPainter& p) { p.translate(2, 1); }},
      {"moved by half a pixel", [](QPainter& p) { p.translate(0.5, 0.5); }},
      {"scaled", [](QPainter& p) { p.scale(2, 2); }},
      {"clipped to two pieces",
       [](QPainter& p) { p.setClipRegion(QRegion(1, 1, 3, 2) + QRegion(5, 3, 4, 4)); }},
      {"moved and clipped",
       [](QPainter& p) {
         // The clip is set after the move and so moves along: its corner lies at (-2, 3) on the
         // image, partly outside the left edge.
         p.translate(-2, 3);
         p.setClipRect(0, 0, 4, 9);
       }},
      {"source", [](QPainter& p) { p.setCompositionMode(QPainter::CompositionMode_Source); }},
      {"half opaque", [](QPainter& p) { p.setOpacity(0.5); }},
      {"multiplied", [](QPainter& p) { p.setCompositionMode(QPainter::CompositionMode_Multiply); }},
  };
  for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied,
                                QImage::Format_RGB16}) {
    for (const Setup& setup : setups) {
      QImage want(12, 10, format), got(12, 10, format);
      // Half transparent at the start, so a difference in how the target's own colour and alpha
      // are treated shows up as well.
      want.fill(QColor(0x30, 0x60, 0x90, 0x80));
      got.fill(QColor(0x30, 0x60, 0x90, 0x80));
      {
        QPainter p(&want);
        setup.set(p);
        // The qualified name calls the base class version even though b has its own Draw. That
        // gives the reference picture.
        b.TRVFastRGB::Draw(p, 1, 2);
      }
      {
        QPainter p(&got);
        setup.set(p);
        b.Draw(p, 1, 2);
      }
      for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x)
          ASSERT_EQ(got.pixel(x, y), want.pixel(x, y)) << setup.name << ", format " << int(format) << " at " << x << ","
                                                       << y;
    }
  }
}

// The fourth byte is not alpha: what it holds, the picture shows opaque.
TEST(FastBitmap, DrawShowsThePictureOpaqueWhateverItsFourthByte) {
  TRVFastBMP b;
  b.ResizeBitmap(3, 1);
  SetImagePixel(b, 0, 0, 0x00102030);
  SetImagePixel(b, 1, 0, 0x80405060);
  SetImagePixel(b, 2, 0, 0xFF708090);
  for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
    QImage out(3, 1, format);
    out.fill(Qt::transparent);
    {
      QPainter p(&out);
      // In this mode the source's alpha replaces the target's. A fourth byte passed on as alpha
      // would then appear in the result and not be lost in blending.
      p.setCompositionMode(QPainter::CompositionMode_Source);
      b.Draw(p, 0, 0);
    }
    EXPECT_EQ(out.pixel(0, 0), 0xFF102030u);
    EXPECT_EQ(out.pixel(1, 0), 0xFF405060u);
    EXPECT_EQ(out.pixel(2, 0), 0xFF708090u);
  }
}

TEST(FastBitmap, StretchDrawIsNearestNeighbour) {
  TRVFastBMP b;
  Sample(b);
  const QImage out = Render(8, 8, [&](QPainter& p) { b.StretchDraw(p, 0, 0, 8, 8); });
  // Each source pixel covers a 2 x 2 block, so the source position is the target's halved;
  // smoothing would give in-between colours.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(out.pixel(x, y), 0xFF000000u | uint32_t((x / 2) << 4 | (y / 2)));
  // A part counted in memory rows: rows 0-1 are the bottom two image rows.
  const QImage part = Render(2, 2, [&](QPainter& p) { b.DrawRect(p, 0, 0, 2, 2, 1, 0); });
  // The part starts at column 1 and memory row 0. Those two memory rows are image rows 3 and 2,
  // with row 2 on top, so the corners show image (1, 2) and (2, 3).
  EXPECT_EQ(part.pixel(0, 0), 0xFF000012u);
  EXPECT_EQ(part.pixel(1, 1), 0xFF000023u);
}

TEST(FastBitmap, TileDrawRepeatsThePicture) {
  TRVFastBMP b;
  Sample(b);
  // 11 and 9 are not multiples of 4, so the last column and the last row of tiles are cut off.
  const QImage out = Render(11, 9, [&](QPainter& p) { b.TileDraw(p, 0, 0, 11, 9); });
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 11; ++x) EXPECT_EQ(out.pixel(x, y), 0xFF000000u | uint32_t((x % 4) << 4 | (y % 4)));
  // An empty bitmap has no tile width to step by. The call has to return without drawing.
  TRVFastBMP empty;
  const QImage none = Render(3, 3, [&](QPainter& p) { empty.TileDraw(p, 0, 0, 3, 3); });
  EXPECT_EQ(none.pixel(1, 1), 0xFF777777u);
}

TEST(FastBitmap, TileCopiesInMemoryOrder) {
  TRVFastBMP b, d;
  Sample(b);
  d.ResizeBitmap(9, 7);
  b.Tile(d);
  // Tiling starts at memory row 0, which is the picture's bottom. With 7 rows the cut tile is
  // therefore at the top of the picture, unlike with TileDraw, which starts at the top.
  for (int row = 0; row < 7; ++row)
    for (int x = 0; x < 9; ++x) EXPECT_EQ(MemPixel(d, x, row), MemPixel(b, x % 4, row % 4));
}

TEST(FastBitmap, ResizeEnlargesByReplication) {
  TRVFastBMP b, d;
  b.ResizeBitmap(2, 2);
  const uint32_t v[2][2] = {{1, 2}, {3, 4}};  // [row][x] in memory order
  for (int r = 0; r < 2; ++r)
    for (int x = 0; x < 2; ++x) std::memcpy(b.Pixel(x, r), &v[r][x], 4);
  d.ResizeBitmap(5, 3);
  b.Resize(d);
  // sx 2.5: n = 3 pixels from columns 0 and 2; sy 1.5: 2 rows from rows 0 and 1.
  const uint32_t want[3][5] = {{1, 1, 2, 2, 2}, {3, 3, 4, 4, 4}, {3, 3, 4, 4, 4}};
  for (int r = 0; r < 3; ++r)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(MemPixel(d, x, r), want[r][x]) << x << "," << r;
  TRVFastBMP one;
  one.ResizeBitmap(1, 1);
  b.Resize(one);
  EXPECT_EQ(MemPixel(one, 0, 0), 1u) << "first pixel of memory row 0";
}

TEST(FastBitmap, ResizeShrinksWithFixedPointSteps) {
  TRVFast256 b, d;
  b.SetSize(4, 4);
  for (int r = 0; r < 4; ++r)
    for (int x = 0; x < 4; ++x) *b.Pixel(x, r) = uint8_t(r * 4 + x);
  d.SetSize(2, 3);
  b.Resize(d);
  // step x = 2.0, step y = 1.333: rows 0, 1, 2; columns 0, 2.
  const uint8_t want[3][2] = {{0, 2}, {4, 6}, {8, 10}};
  for (int r = 0; r < 3; ++r)
    for (int x = 0; x < 2; ++x) EXPECT_EQ(*d.Pixel(x, r), want[r][x]);
}

TEST(FastBitmap, SmoothResizeInterpolatesColourBytesOnly) {
  TRVFastBMP b, d;
  b.ResizeBitmap(2, 1);
  const uint32_t a = 0x11000000, c = 0x22FF8040;
  std::memcpy(b.Pixel(0, 0), &a, 4);
  std::memcpy(b.Pixel(1, 0), &c, 4);
  d.ResizeBitmap(4, 1);
  // Put in the target's fourth byte to show that it survives, whatever the fourth bytes of the
  // source hold.
  const uint32_t marker = 0xAB000000;
  for (int x = 0; x < 4; ++x) std::memcpy(d.Pixel(x, 0), &marker, 4);
  b.SmoothResize(d);
  // step (1 << 15) / 4: fractions 0, 1/4, 1/2, 3/4 of the way.
  const uint32_t want[4] = {0xAB000000, 0xAB3F2010, 0xAB7F4020, 0xABBF6030};
  for (int x = 0; x < 4; ++x) EXPECT_EQ(MemPixel(d, x, 0), want[x]) << x;
}

TEST(FastBitmap, SmoothResizeFollowsTheFixedPointFormulaEverywhere) {
  // A fixed seed gives the same pixels in each run, so a failure can be repeated.
  std::mt19937 rng(3);
  const struct {
    int sw, sh, dw, dh;
  } sizes[] = {{5, 4, 13, 9}, {9, 7, 4, 3}, {2, 2, 7, 1}, {17, 1, 6, 5}, {8, 8, 8, 3}, {3, 6, 1, 11},
               // Rows are done in steps of 8 and 4 pixels, then one by one: every remainder.
               {40, 6, 8, 3}, {40, 6, 9, 3}, {40, 6, 12, 3}, {40, 6, 15, 3}, {7, 5, 31, 4},
               // Whole steps: many pixels sit exactly on a source pixel (fx = fy = 0).
               {5, 5, 16, 16}, {33, 17, 64, 32}, {2, 2, 24, 2},
               {100, 80, 37, 29}, {512, 512, 300, 700}};
  for (const auto& z : sizes) {
    TRVFastBMP src, dst;
    src.ResizeBitmap(z.sw, z.sh);
    for (int i = 0; i < src.Size; ++i) src.Bits[i] = uint8_t(rng());
    dst.ResizeBitmap(z.dw, z.dh);
    for (int i = 0; i < dst.Size; ++i) dst.Bits[i] = uint8_t(rng());
    // Keeps the random bytes the target had, to compare the fourth ones with after the resize.
    std::vector<uint8_t> before(dst.Bits, dst.Bits + dst.Size);
    src.SmoothResize(dst);
    // Positions have 15 bits of fraction. Going from 5 to 13 pixels the step is (4 << 15) / 13 =
    // 10082. The division cuts down, so the last position stays below the last source pixel and
    // there is still a neighbour to its right.
    const uint32_t stepX = uint32_t(((z.sw - 1) << 15) / z.dw), stepY = uint32_t(((z.sh - 1) << 15) / z.dh);
    for (int r = 0; r < z.dh; ++r) {
      const uint32_t y = uint32_t(r) * stepY, fy = y & 0x7FFF;
      const uint8_t* p = src.Rows[size_t(y >> 15)];
      // With a single source row there is no row above it in memory, so it is blended with itself.
      const uint8_t* q = z.sh > 1 ? src.Rows[size_t((y >> 15) + 1)] : p;
      for (int c = 0; c < z.dw; ++c) {
        const uint32_t x = uint32_t(c) * stepX, fx = x & 0x7FFF, o = (x >> 15) * 4;
        // Weights of the four neighbours, which add up to 0x8000: h and g for this row, fy - l and
        // l for the next. Halfway both ways, fx = fy = 0x4000, each is 0x2000, a quarter.
        const uint32_t g = (fx * (0x8000 - fy)) >> 15, h = 0x8000 - fy - g, l = (fy * fx) >> 15;
        const uint8_t* got = dst.Pixel(c, r);
        for (int ch = 0; ch < 3; ++ch) {
          const uint32_t want = (p[o + ch] * h + p[o + 4 + ch] * g + q[o + ch] * (fy - l) + q[o + 4 + ch] * l) >> 15;
          ASSERT_EQ(got[ch], want) << z.sw << "x" << z.sh << " -> " << z.dw << "x" << z.dh << " at " << c << "," << r;
        }
        EXPECT_EQ(got[3], before[size_t(r) * dst.RowSize + size_t(c) * 4 + 3]);  // the fourth byte stays
      }
    }
  }
}

TEST(FastBitmap, CopyRectClipsBothSides) {
  TRVFastBMP b, d;
  Sample(b);
  d.ResizeBitmap(4, 4);
  // The column that falls outside is dropped from the source as well: target column 0 gets source
  // column 1 and column 2 gets column 3. Column 3 gets nothing and stays at the 0 of a new bitmap.
  b.CopyRect(d, -1, 0, 4, 1, 0, 0);  // negative destination: the right part of the row
  EXPECT_EQ(MemPixel(d, 0, 0), MemPixel(b, 1, 0));
  EXPECT_EQ(MemPixel(d, 2, 0), MemPixel(b, 3, 0));
  EXPECT_EQ(MemPixel(d, 3, 0), 0u);
  TRVFastBMP d2;
  d2.ResizeBitmap(4, 4);
  // From (2, 2) only 2 x 2 pixels fit, so target (3, 3) gets source (1, 1).
  b.CopyRect(d2, 2, 2, 10, 10, 0, 0);  // clipped to the destination
  EXPECT_EQ(MemPixel(d2, 3, 3), MemPixel(b, 1, 1));
  b.CopyRect(d2, 0, 0, 2, 2, 4, 0);  // source start outside: nothing
  EXPECT_EQ(MemPixel(d2, 0, 0), 0u);
  TRVFast256 wrongKind;
  // The size fits, so it is the different pixel kind alone that makes the copy throw.
  wrongKind.SetSize(4, 4);
  EXPECT_THROW(b.CopyRect(wrongKind, 0, 0, 1, 1, 0, 0), std::invalid_argument);
}

TEST(FastBitmap, ConvertToGray) {
  TRVFastBMP b;
  b.ResizeBitmap(2, 1);
  const uint32_t px[2] = {0xFF030609, 0xFFFFFFFF};
  std::memcpy(b.Pixel(0, 0), &px[0], 4);
  std::memcpy(b.Pixel(1, 0), &px[1], 4);
  TRVFast256 g;
  ConvertTo256(g, b, cmGray);
  // 3, 6 and 9 average 6; the fourth byte does not count. Palette entry n is grey n, so the index
  // is also the brightness.
  EXPECT_EQ(*g.Pixel(0, 0), 6);
  EXPECT_EQ(*g.Pixel(1, 0), 255);
  EXPECT_EQ(g.Palette[6], 0xFF060606u);
}

// Fills the bitmap with a repeating series of colours. 37 is odd, so c * 37 % 256 differs for each
// c below 256, which makes the red byte alone enough to tell up to 256 colours apart.
void FillDistinct(TRVFastBMP& b, int w, int h, int colours) {
  b.ResizeBitmap(w, h);
  for (int i = 0; i < w * h; ++i) {
    const int c = i % colours;
    const uint32_t v = 0xFF000000u | uint32_t(c * 37 % 256) << 16 | uint32_t(c * 11 % 256) << 8 | uint32_t(c / 2);
    std::memcpy(b.Pixel(i % w, i / w), &v, 4);
  }
}

TEST(FastBitmap, ExactlyTwoHundredFiftySixColoursConvertExactly) {
  TRVFastBMP b;
  FillDistinct(b, 16, 16, 256);
  // Proves the fill first: the conversion is tested at the exact limit only if all 256 colours
  // really differ.
  std::set<uint32_t> distinct;
  for (int i = 0; i < 256; ++i) distinct.insert(MemPixel(b, i % 16, i / 16));
  ASSERT_EQ(distinct.size(), 256u);
  EXPECT_TRUE(HasFewColors(b));
  // When each colour has its own palette entry there is no error to spread, so dithering has to be
  // exact too.
  for (auto mode : {cmCut, cmDither}) {
    TRVFast256 d;
    ConvertTo256(d, b, mode);
    for (int i = 0; i < 256; ++i)
      EXPECT_EQ(d.Palette[*d.Pixel(i % 16, i / 16)], MemPixel(b, i % 16, i / 16) | 0xFF000000u);
  }
}

TEST(FastBitmap, ManyColoursGoThroughTheMedianCut) {
  TRVFastBMP b;
  b.ResizeBitmap(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      // Red follows x and green follows y, so all 4096 pixels have different colours, far more
      // than a palette holds.
      const uint32_t v = 0xFF000000u | uint32_t(x * 4) << 16 | uint32_t(y * 4) << 8 | uint32_t((x + y) * 2);
      std::memcpy(b.Pixel(x, y), &v, 4);
    }
  EXPECT_FALSE(HasFewColors(b));
  for (auto mode : {cmCut, cmDither}) {
    TRVFast256 d;
    ConvertTo256(d, b, mode);
    ASSERT_EQ(d.Width, 64);
    // Each pixel's palette colour lies near its own colour.
    for (int y = 0; y < 64; y += 7)
      for (int x = 0; x < 64; x += 5) {
        const uint32_t e = d.Palette[*d.Pixel(x, y)];
        const uint32_t s = MemPixel(b, x, y);
        // Dithering passes the error of a pixel on to its neighbours, so a single pixel may stray
        // further than with the plain cut and gets a wider limit.
        for (int sh : {0, 8, 16}) EXPECT_NEAR(int((e >> sh) & 0xFF), int((s >> sh) & 0xFF), mode == cmCut ? 40 : 90);
      }
  }
}

TEST(FastBitmap, ShrinkColorBoxFindsTheMarkedCells) {
  std::vector<uint8_t> h(32 * 32 * 32, 0);
  // A cell's index packs three 5-bit parts. The box is taken for each part separately: the second
  // parts are 5 and 2, so they give 2 to 5. Both ends are included.
  h[(3 << 10) | (5 << 5) | 7] = 1;
  h[(9 << 10) | (2 << 5) | 8] = 1;
  TColorBox box;
  ShrinkColorBox(box, h);
  EXPECT_EQ(box.lo[0], 3);
  EXPECT_EQ(box.hi[0], 9);
  EXPECT_EQ(box.lo[1], 2);
  EXPECT_EQ(box.hi[1], 5);
  EXPECT_EQ(box.lo[2], 7);
  EXPECT_EQ(box.hi[2], 8);
}

TEST(FastBitmap, CopyToFastBitmapStoresRowsBottomUp) {
  TRVBitmap pic;
  pic.Width = 2;
  pic.Height = 2;
  pic.SetPixels({1, 2, 3, 4});
  // Packed on purpose, so the copy has to cope with a picture that is no longer held as plain
  // pixels.
  pic.Pack();
  TRVFastBMP f;
  CopyToFastBitmap(pic, f);
  // The picture's top row, 1 and 2, ends up in memory row 1, and its bottom row starts memory row
  // 0.
  EXPECT_EQ(MemPixel(f, 0, 1), 1u);
  EXPECT_EQ(MemPixel(f, 1, 1), 2u);
  EXPECT_EQ(MemPixel(f, 0, 0), 3u);
}

TEST(FastBitmap, LoadBmpFiles) {
  QTemporaryDir dir;
  TRVBitmap pic;
  pic.Width = 3;
  pic.Height = 2;
  pic.SetPixels({0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0, 0xFFD0E0F0, 0xFF000000});
  const std::string path = (dir.path() + "/a.bmp").toStdString();
  pic.SaveToBitmapFile(path);
  TRVFastBMP f;
  ASSERT_TRUE(LoadFastBitmapFile(f, path));
  EXPECT_EQ(f.Width, 3);
  // The top byte is masked off, as only the colour is expected to survive the file.
  EXPECT_EQ(MemPixel(f, 0, 1) & 0xFFFFFF, 0x102030u);
  EXPECT_EQ(MemPixel(f, 2, 0) & 0xFFFFFF, 0x000000u);
  TRVFast256 g;
  ASSERT_TRUE(LoadFast256File(g, path, cmCut));
  EXPECT_EQ(g.Palette[*g.Pixel(0, 1)] & 0xFFFFFF, 0x102030u);
  // An 8-bit file keeps its palette.
  QImage ix(2, 1, QImage::Format_Indexed8);
  ix.setColorTable({0xFF112233, 0xFF445566});
  // The indexes run against the order of the pixels, so a loader that built a new palette in order
  // of appearance must still give the right colours through it.
  ix.setPixel(0, 0, 1);
  ix.setPixel(1, 0, 0);
  const std::string p8 = (dir.path() + "/i.bmp").toStdString();
  ASSERT_TRUE(ix.save(QString::fromStdString(p8), "BMP"));
  ASSERT_TRUE(LoadFast256File(g, p8, cmCut));
  EXPECT_EQ(g.Palette[*g.Pixel(0, 0)], 0xFF445566u);
  EXPECT_EQ(g.Palette[*g.Pixel(1, 0)], 0xFF112233u);
  // Missing or broken files leave the bitmap alone.
  EXPECT_FALSE(LoadFastBitmapFile(f, (dir.path() + "/none.bmp").toStdString()));
  QFile junk(dir.path() + "/junk.bmp");
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  // Begins with the letters of a bitmap file, so a look at the first two bytes is not enough to
  // reject it.
  junk.write("BM this is not a bitmap at all, just some bytes that go on for a while........");
  junk.close();
  EXPECT_FALSE(LoadFastBitmapFile(f, junk.fileName().toStdString()));
  // Still the width from the first file: neither failed load has touched f.
  EXPECT_EQ(f.Width, 3);
}

class FastImgTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A process may have one application object only, and another test may have made it already.
    if (!QApplication::instance()) {
      // QApplication keeps a reference to argc and uses argv for as long as it lives, so both are
      // static like the application itself.
      static int argc = 1;
      static char name[] = "player_tests";
      static char* argv[] = {name, nullptr};
      static QApplication app(argc, argv);
    }
  }
};

TEST_F(FastImgTest, CenterFillsAroundASmallBitmap) {
  TRVFastBMP b;
  Sample(b);
  TRVFastIMG img;
  img.resize(8, 6);
  QPalette pal = img.palette();
  // The colour is set under the role the control paints its background with, so the test does not
  // depend on the desktop's theme.
  pal.setColor(img.backgroundRole(), QColor(0, 0, 0xFF));
  img.setPalette(pal);
  img.SetBitmap(&b);
  img.SetDrawStyle(dsCenter);
  const QImage out = Render(8, 6, [&](QPainter& p) { img.PaintImage(p); });
  // The offsets are (8 - 4) / 2 = 2 and (6 - 4) / 2 = 1, so the corners lie outside the bitmap and
  // take the background.
  EXPECT_EQ(out.pixel(0, 0), 0xFF0000FFu);
  EXPECT_EQ(out.pixel(2, 1), 0xFF000000u);  // image (0, 0) at offset (2, 1)
  EXPECT_EQ(out.pixel(5, 4), 0xFF000033u);
  EXPECT_EQ(out.pixel(7, 5), 0xFF0000FFu);
  // Larger than the control: negative offsets, nothing filled.
  img.resize(2, 2);
  const QImage big = Render(2, 2, [&](QPainter& p) { img.PaintImage(p); });
  // The offset is (2 - 4) / 2 = -1 both ways, so the middle of the bitmap shows, starting with
  // image (1, 1).
  EXPECT_EQ(big.pixel(0, 0), 0xFF000011u);
}

// A control painted through its widget's own paint: only the region asked for changes.
TEST_F(FastImgTest, APaintOfPartOfTheControlDrawsOnlyThatPart) {
  TRVFastBMP b;
  Sample(b);
  TRVFastIMG img;
  img.resize(4, 4);
  img.SetBitmap(&b);
  QImage out(4, 4, QImage::Format_ARGB32_Premultiplied);
  out.fill(0xFF777777);
  // Two separate pieces, so painting their common bounding rectangle would be noticed.
  const QRegion part = QRegion(0, 0, 1, 4) + QRegion(2, 1, 2, 2);
  // Empty flags keep render from filling the background first, which would alter the grey outside
  // the picture.
  img.render(&out, QPoint(), part, QWidget::RenderFlags());
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(out.pixel(x, y), part.contains(QPoint(x, y)) ? 0xFF000000u | uint32_t(x << 4 | y) : 0xFF777777u)
          << x << "," << y;
}

TEST_F(FastImgTest, AutoSizeAndResizeStyle) {
  TRVFastBMP b;
  Sample(b);
  TRVFastIMG img;
  EXPECT_EQ(img.width(), 100);
  // Switched on before there is a bitmap; the control takes the size of 4 x 4 when SetBitmap
  // brings one.
  img.SetAutoSize(true);
  img.SetBitmap(&b);
  EXPECT_EQ(img.size(), QSize(4, 4));
  EXPECT_EQ(img.DataType(), dtFastBMP);
  // Switched off again so that the size set by hand on the next line holds.
  img.SetAutoSize(false);
  img.resize(8, 4);
  img.SetDrawStyle(dsResize);
  const QImage out = Render(8, 4, [&](QPainter& p) { img.PaintImage(p); });
  // The height allows a scale of 1 and the width 2. The smaller is used, which keeps the
  // proportions and leaves 2 free columns on each side.
  EXPECT_EQ(out.pixel(2, 0), 0xFF000000u);  // 4 x 4 centred at x 2
  EXPECT_EQ(out.pixel(5, 3), 0xFF000033u);
}

}  // namespace
}  // namespace tuvo
