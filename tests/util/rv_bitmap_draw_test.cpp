/*
 * Compares bitmap operations with results worked out by hand or by a slow reference: opaque runs,
 * pixel and palette edits, flips, resizing, copying and drawing onto a QImage. For runs, ReadRuns
 * decodes what WriteOpaqueRuns put in the stream, and ReferenceRuns scans the same pixels one at a
 * time for the expected runs, bounds and first point. Pixel values are 0xAARRGGBB, while functions
 * that take a screen colour have red in the low byte. Checkerboard colours are shared between
 * tests, so a test that changes them sets button face and white again afterwards.
 */
#include "util/rv_bitmap_draw.h"

#include <gtest/gtest.h>

#include <random>

#include "util/rv_bitmap.h"
#include "util/stream_io.h"
#include "util/picture_test_support.h"

namespace tuvo {
namespace {

// An in-place indexed picture built from a hand-written format 1 record.
struct Indexed {
  // The picture goes on using these bytes after loading, so they must not move or be freed while
  // it is in use. Being declared before pic, they are destroyed after it.
  std::vector<uint8_t> rec;
  TRVBitmap pic;
  // Writes width, height, the format byte, the index count, the indices, the palette size in bytes
  // and the palette. The indices therefore start at byte 4 + 4 + 1 + 4 = 13, the position that
  // tests look at in rec.
  Indexed(int w, int h, std::vector<uint8_t> idx, std::vector<uint32_t> pal) {
    auto i32 = [&](uint32_t v) {
      for (int k = 0; k < 4; ++k) rec.push_back(uint8_t(v >> (8 * k)));
    };
    i32(w);
    i32(h);
    rec.push_back(1);
    i32(uint32_t(idx.size()));
    rec.insert(rec.end(), idx.begin(), idx.end());
    i32(uint32_t(pal.size() * 4));
    for (auto p : pal) i32(p);
    pic.LoadFromMemory(rec.data(), rec.size());
  }
};

// One run on row y, from x0 up to but not including x1: a single pixel at x = 1 has x0 = 1 and x1
// = 2.
struct RunRec {
  int16_t x0, y, x1;
  bool operator==(const RunRec&) const = default;
};

std::vector<RunRec> ReadRuns(const TMemoryStream& s) {
  std::vector<RunRec> runs;
  const auto& b = s.Bytes();
  EXPECT_EQ(b.size() % 6, 0u);
  // Stops before an incomplete record, so a stream of the wrong length fails the check above
  // without being read past its end.
  for (size_t i = 0; i + 6 <= b.size(); i += 6) {
    // Joins two bytes, low byte first, and narrows to int16_t so that the top bit is taken as the
    // sign.
    auto v = [&](size_t o) { return int16_t(b[i + o] | (b[i + o + 1] << 8)); };
    runs.push_back({v(0), v(2), v(4)});
  }
  return runs;
}

// The plain per-pixel reference: a run starts where a non-key pixel follows a key
// pixel or the row start, and ends at the next key pixel or the row end.
std::vector<RunRec> ReferenceRuns(const std::vector<uint32_t>& px, int w, int h, uint32_t key, TRVRect& bounds,
                               TRVPoint& first) {
  std::vector<RunRec> runs;
  bounds = {};
  // A fresh point has a negative x, which serves below as the mark that no opaque pixel has been
  // found yet.
  first = {};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool opaque = px[size_t(y) * w + x] != key;
      // The first pixel of a row has no predecessor, so a run that reaches the right edge is never
      // joined to one on the next row.
      const bool prevOpaque = x > 0 && px[size_t(y) * w + x - 1] != key;
      // The end is set to 0 only for a moment: the next block moves it to x + 1 for this pixel and
      // for each one that continues the run.
      if (opaque && !prevOpaque) runs.push_back({int16_t(x), int16_t(y), 0});
      if (opaque) {
        runs.back().x1 = int16_t(x + 1);
        if (first.x < 0) {
          first = {x, y};
          bounds = {x, y, x + 1, y + 1};
        }
        // A later row may start further left, so left can still shrink. The top cannot change,
        // because rows are visited downwards. For the case with later rows further left, the first
        // point is (2, 0) and the bounds are 0, 0, 3, 2.
        bounds.left = std::min(bounds.left, x);
        bounds.right = std::max(bounds.right, x + 1);
        bounds.bottom = y + 1;
      }
    }
  }
  return runs;
}

// ---------------------------------------------------------------- opaque run list

TEST(RVBitmapRuns, MatchesAPlainPerPixelScan) {
  const uint32_t K = 0xFFFF00FF, A = 0xFF000000, B = 0x80123456;
  struct Case {
    const char* name;
    int w, h;
    std::vector<uint32_t> px;
  };
  // A fixed seed gives the same pixels on each run, so a failure can be repeated.
  std::mt19937 rng(7);
  std::vector<uint32_t> random(13 * 9);
  for (auto& p : random) p = (rng() % 3 == 0) ? K : (rng() % 2 ? A : B);
  const std::vector<Case> cases = {
      {"all key", 3, 2, {K, K, K, K, K, K}},
      {"none key", 3, 2, {A, A, B, B, A, A}},
      {"single pixel", 3, 3, {K, K, K, K, A, K, K, K, K}},
      {"runs touch both edges", 5, 2, {A, K, K, K, B, A, A, K, A, A}},
      {"alpha pixels and the key with other alpha", 4, 1, {0x00FF00FF, K, 0x01FF00FF, K}},
      {"part example", 4, 1, {A, K, B, B}},
      {"later rows further left", 4, 3, {K, K, A, K, A, K, K, K, K, K, K, K}},
      {"random", 13, 9, random},
  };
  for (const auto& c : cases) {
    TRVBitmap pic;
    Fill(pic, c.w, c.h, c.px);
    pic.TransparentColor = K;
    pic.Transparent = false;  // runs are cut against the key whatever Transparent says
    TMemoryStream s;
    // Four bytes are not a whole run record, so if they were left in the stream the length check
    // in ReadRuns would fail.
    s.WriteBuffer("junk", 4);
    // Starts with wrong values so that the picture made of nothing but the key shows whether
    // bounds and first point are reset.
    TRVRect bounds{9, 9, 9, 9};
    TRVPoint first{9, 9};
    pic.WriteOpaqueRuns(&s, bounds, first, false);
    TRVRect wantBounds;
    TRVPoint wantFirst;
    EXPECT_EQ(ReadRuns(s), ReferenceRuns(c.px, c.w, c.h, K, wantBounds, wantFirst)) << c.name;
    EXPECT_EQ(bounds, wantBounds) << c.name;
    EXPECT_EQ(first, wantFirst) << c.name;

    TRVPoint firstOnly;
    TRVRect noBounds;
    // With the last argument true the search ends at the first opaque pixel. No stream is needed
    // and the bounds are not worked out.
    pic.WriteOpaqueRuns(nullptr, noBounds, firstOnly, true);
    EXPECT_EQ(firstOnly, wantFirst) << c.name;
    EXPECT_EQ(noBounds, (TRVRect{-1, -1, -1, -1})) << c.name;
  }
}

// The row scanner works on blocks of pixels: every width around a block edge, runs that
// touch a block edge or the row end, and pixels one bit away from the key.
TEST(RVBitmapRuns, MatchesAPlainScanForEveryWidthAndDensity) {
  const uint32_t K = 0xFFFF00FF;
  // The first four differ from the key in one bit of blue, green, red and alpha in turn, so a
  // comparison that skips a channel would treat them as the key.
  const uint32_t nearKey[] = {K ^ 1u, K ^ 0x100u, K ^ 0x10000u, K ^ 0x80000000u, 0};
  std::mt19937 rng(11);
  TMemoryStream s;  // used again for every picture, as the loader does
  for (int w : {1, 2, 3, 15, 16, 17, 31, 33, 63, 64, 65, 127, 128, 129, 200, 513}) {
    // Density is the percentage of opaque pixels: 0 gives the key alone and 100 no key pixel,
    // while the values between mix the two.
    for (int density : {0, 5, 50, 95, 100}) {
      for (bool longRuns : {false, true}) {
        const int h = 1 + int(rng() % 5);
        std::vector<uint32_t> px(size_t(w) * h);
        bool opaque = rng() % 100 < unsigned(density);
        for (auto& p : px) {
          // Long runs switch rarely, so their ends fall anywhere in a block.
          if (!longRuns || rng() % 23 == 0) opaque = rng() % 100 < unsigned(density);
          p = opaque ? nearKey[rng() % 5] : K;
        }
        TRVBitmap pic;
        Fill(pic, w, h, px);
        pic.TransparentColor = K;
        TRVRect bounds, wantBounds;
        TRVPoint first, wantFirst;
        pic.WriteOpaqueRuns(&s, bounds, first, false);
        const std::string name = std::to_string(w) + "x" + std::to_string(h) + " density " + std::to_string(density);
        // This call also fills wantBounds and wantFirst, so it has to come before the checks that
        // use them. ASSERT ends the test at the first picture that differs.
        ASSERT_EQ(ReadRuns(s), ReferenceRuns(px, w, h, K, wantBounds, wantFirst)) << name;
        EXPECT_EQ(s.Position(), s.Size()) << name;
        EXPECT_EQ(bounds, wantBounds) << name;
        EXPECT_EQ(first, wantFirst) << name;
        TRVPoint firstOnly;
        pic.WriteOpaqueRuns(nullptr, bounds, firstOnly, true);
        EXPECT_EQ(firstOnly, wantFirst) << name;
      }
    }
  }
}

TEST(RVBitmapRuns, AStreamUsedAgainHoldsOnlyTheNewRuns) {
  const uint32_t K = 0xFF00FF00, A = 0xFF000001;
  TRVBitmap many, one;
  std::vector<uint32_t> stripes(64 * 8);
  // The width is even, so each row starts with an opaque pixel and holds 32 runs of one pixel.
  // Eight rows of 32 runs at 6 bytes make 1536 bytes.
  for (size_t i = 0; i < stripes.size(); ++i) stripes[i] = i % 2 ? K : A;
  Fill(many, 64, 8, stripes);
  many.TransparentColor = K;
  Fill(one, 3, 2, {K, K, K, K, A, K});
  one.TransparentColor = K;
  TMemoryStream s;
  TRVRect b;
  TRVPoint f;
  many.WriteOpaqueRuns(&s, b, f, false);
  EXPECT_EQ(s.Size(), 32 * 8 * 6);
  one.WriteOpaqueRuns(&s, b, f, false);
  // One record for the pixel at (1, 1): x0 = 1, y = 1, x1 = 2. Anything left from the longer list
  // would make the stream longer.
  EXPECT_EQ(s.Bytes(), (std::vector<uint8_t>{1, 0, 1, 0, 2, 0}));
  EXPECT_EQ(s.Position(), 6);
  // Finding the first pixel leaves the stream alone.
  many.WriteOpaqueRuns(&s, b, f, true);
  EXPECT_EQ(s.Size(), 6);
}

TEST(RVBitmapRuns, PartExampleBytes) {
  const uint32_t K = 0xFF00FF00;
  TRVBitmap pic;
  Fill(pic, 4, 1, {0xFF000001, K, 0xFF000002, 0xFF000002});
  pic.TransparentColor = K;
  TMemoryStream s;
  TRVRect b;
  TRVPoint f;
  pic.WriteOpaqueRuns(&s, b, f, false);
  // Two records: 0, 0, 1 for the first pixel and 2, 0, 4 for the last two, which the key at x = 1
  // separates from it.
  EXPECT_EQ(s.Bytes(), (std::vector<uint8_t>{0, 0, 0, 0, 1, 0, 2, 0, 0, 0, 4, 0}));
  EXPECT_EQ(b, (TRVRect{0, 0, 4, 1}));
  EXPECT_EQ(f, (TRVPoint{0, 0}));
}

TEST(RVBitmapRuns, IndexedPictureRunsThroughItsPalette) {
  // The key is compared with palette colours and not with indices. Only the middle pixel has a
  // colour other than the key, which gives the run from 1 to 2.
  Indexed ix(3, 1, {0, 1, 0}, {0xFF000000, 0xFFFFFFFF});
  ix.pic.TransparentColor = 0xFF000000;
  TMemoryStream s;
  TRVRect b;
  TRVPoint f;
  ix.pic.WriteOpaqueRuns(&s, b, f, false);
  EXPECT_EQ(ReadRuns(s), (std::vector<RunRec>{{1, 0, 2}}));
}

TEST(RVBitmapRuns, DropsPixelsOnlyWhenThePackedCopyIsCurrent) {
  TRVBitmap pic;
  Fill(pic, 2, 1, {1, 2});
  TRVRect b;
  TRVPoint f;
  pic.WriteOpaqueRuns(nullptr, b, f, false);
  EXPECT_TRUE(pic.HasPixels()) << "no packed copy to fall back on";
  pic.Pack();
  // Packing drops the pixels, so unpacking again leaves both forms in memory. This is the state in
  // which the pixels may be given up, as they can be restored.
  pic.Unpack();
  pic.WriteOpaqueRuns(nullptr, b, f, true);
  EXPECT_FALSE(pic.HasPixels());
  pic.SetPixel(0, 0, 5);  // unpacks again and makes the packed copy stale
  pic.WriteOpaqueRuns(nullptr, b, f, false);
  EXPECT_TRUE(pic.HasPixels());
  // The new value exists only in the pixels, so dropping them here would bring back the old one.
  EXPECT_EQ(pic.GetPixel(0, 0), 5u);
}

TEST(RVBitmapRuns, RefusesPicturesWiderThanTheRunFormat) {
  TRVBitmap pic;
  // A full row would end at x1 = 32768, one more than an Int16 can hold. A width of 32767 is the
  // largest that fits, as the last check shows.
  Fill(pic, 32768, 1, std::vector<uint32_t>(32768, 0xFF000000));
  TMemoryStream s;
  TRVRect b;
  TRVPoint f;
  EXPECT_THROW(pic.WriteOpaqueRuns(&s, b, f, false), ERVBitmapError);
  EXPECT_EQ(s.Size(), 0);
  // Only finding the first pixel needs no Int16 coordinates.
  pic.WriteOpaqueRuns(nullptr, b, f, true);
  EXPECT_EQ(f, (TRVPoint{0, 0}));
  Fill(pic, 32767, 1, std::vector<uint32_t>(32767, 0xFF000000));
  pic.WriteOpaqueRuns(&s, b, f, false);
  EXPECT_EQ(ReadRuns(s), (std::vector<RunRec>{{0, 0, 32767}}));
}

// ---------------------------------------------------------------- pixels and editing

TEST(RVBitmapEdit, GetAndSetPixel) {
  TRVBitmap pic;
  Fill(pic, 2, 2, {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFF000000});
  EXPECT_EQ(pic.GetPixel(0, 0), 0xFF0000FFu);
  EXPECT_EQ(pic.GetPixelColor(0, 0), 0xFF0000);  // blue as a screen colour
  EXPECT_EQ(pic.GetPixel(2, 0), 0u);
  EXPECT_EQ(pic.GetPixel(-1, 0), 0u);
  // Outside the picture the colour is -1, since 0 is a valid screen colour, black.
  EXPECT_EQ(pic.GetPixelColor(0, 5), -1);
  pic.SetPixel(5, 5, 1);  // ignored
  EXPECT_FALSE(pic.HasAlpha);
  pic.SetPixel(1, 1, 0x80000000);
  // The flag follows the pixels both ways: one pixel that is not opaque sets it, and it is cleared
  // again when the last such pixel is gone.
  EXPECT_TRUE(pic.HasAlpha);
  pic.SetPixel(1, 1, 0xFF000000);
  EXPECT_FALSE(pic.HasAlpha);
}

TEST(RVBitmapEdit, PaletteIndexAppendsThenReplacesNearest) {
  std::vector<uint32_t> pal;
  // 255 entries leave room for exactly one more colour, so the first new colour is appended and
  // the second has to replace an entry.
  for (int i = 0; i < 255; ++i) pal.push_back(0xFF000000u | uint32_t(i) << 16);  // reds 0..254
  Indexed ix(2, 1, {0, 1}, pal);
  TRVBitmap& pic = ix.pic;
  pic.SetPixel(0, 0, 0xFF00FF00);  // 256th colour is appended
  EXPECT_EQ(pic.PaletteCount(), 256);
  EXPECT_EQ(pic.GetPixel(0, 0), 0xFF00FF00u);
  EXPECT_EQ(pic.PaletteIndex(0xFF050000), 5);
  // The 257th: nearest by 2|dr| + 4|dg| + |db| is red 200 (index 200).
  pic.SetPixel(1, 0, 0xFFC80003);
  EXPECT_EQ(pic.PaletteCount(), 256);
  // The new colour has red 200 and blue 3. Entry 200 is at distance 3 and entry 199 at 2 + 3 = 5,
  // so entry 200 is overwritten with the exact colour.
  EXPECT_EQ(pic.PaletteEntry(200), 0xFFC80003u);
  EXPECT_EQ(pic.GetPixel(1, 0), 0xFFC80003u);
  // The caller's memory stays as it was.
  EXPECT_EQ(ix.rec[13], 0);
}

TEST(RVBitmapEdit, FloodFill) {
  const uint32_t O = 0xFF000000, X = 0xFFFFFFFF, F = 0xFF00FF00;
  struct Case {
    const char* name;
    int w, h, x, y;
    std::vector<uint32_t> in, out;
  };
  // The diagonal line is filled whole, so the fill also steps to the four diagonal neighbours. A
  // wall therefore has to be closed at its corners too, as in the walled area, where only the two
  // pixels at the left are reached.
  const std::vector<Case> cases = {
      {"one colour, any point", 3, 2, 2, 1, {O, O, O, O, O, O}, {F, F, F, F, F, F}},
      {"diagonal line", 3, 3, 0, 0, {X, O, O, O, X, O, O, O, X}, {F, O, O, O, F, O, O, O, F}},
      {"walled area", 4, 3, 0, 0, {O, X, O, O, O, X, O, O, X, X, O, O}, {F, X, O, O, F, X, O, O, X, X, O, O}},
      {"outside", 2, 1, 5, 0, {O, O}, {O, O}},
      {"seed already has the colour", 2, 1, 0, 0, {F, O}, {F, O}},
  };
  for (const auto& c : cases) {
    TRVBitmap pic;
    Fill(pic, c.w, c.h, c.in);
    pic.FloodFill(c.x, c.y, F);
    EXPECT_EQ(Values(pic), c.out) << c.name;
  }
}

TEST(RVBitmapEdit, FloodFillOfALargePictureDoesNotRecurse) {
  TRVBitmap pic;
  // The open rows make one path of about two million pixels, far too deep for a fill that calls
  // itself for each pixel.
  const int w = 2000, h = 2000;
  std::vector<uint32_t> px(size_t(w) * h, 0xFF000000);
  // A serpentine wall forces a long winding path.
  for (int y = 1; y < h; y += 2)
    for (int x = 0; x < w - 1; ++x) px[size_t(y) * w + ((y / 2) % 2 ? x + 1 : x)] = 0xFFFFFFFF;
  Fill(pic, w, h, px);
  // Each wall row has a single gap, on the right at row 1, on the left at row 3 and so on, so the
  // fill must cross a whole open row before it can go down.
  pic.FloodFill(0, 0, 0xFF00FF00);
  size_t left = 0;
  for (size_t i = 0; i < px.size(); ++i) left += pic.ValueAt(i) == 0xFF000000u;
  EXPECT_EQ(left, 0u) << "every open pixel is reached";
  EXPECT_EQ(pic.GetPixel(w - 1, h - 2), 0xFF00FF00u);
}

TEST(RVBitmapEdit, ReplaceColorExactAndSimilar) {
  // Pixel values hold red in the high colour byte, while the colours passed to ReplaceColor hold
  // it in the low byte. That is why 0x0000FF below means red.
  const uint32_t nearRed = 0xFFC8281E;     // red 200, green 40, blue 30
  const uint32_t notNearRed = 0xFFC8BE1E;  // red 200, green 190, blue 30
  TRVBitmap pic;
  Fill(pic, 3, 1, {0xFFFF0000, nearRed, notNearRed});
  pic.ReplaceColor(0x0000FF, 0x00FF00, false);
  EXPECT_EQ(Values(pic), (std::vector<uint32_t>{0xFF00FF00, nearRed, notNearRed}));
  Fill(pic, 3, 1, {0xFFFF0000, nearRed, notNearRed});
  // With similar colours included, the first two pixels count as red. In the third, green 190 is
  // almost as strong as red 200, so red does not stand out and the pixel stays.
  pic.ReplaceColor(0x0000FF, 0x00FF00, true);
  EXPECT_EQ(Values(pic), (std::vector<uint32_t>{0xFF00FF00, 0xFF00FF00, notNearRed}));
  // No dominant channel: only exact matches.
  Fill(pic, 2, 1, {0xFF808080, 0xFF818080});
  pic.ReplaceColor(0x808080, 0x000000, true);
  EXPECT_EQ(Values(pic), (std::vector<uint32_t>{0xFF000000, 0xFF818080}));
  // Matching ignores alpha, the replacement is opaque.
  Fill(pic, 1, 1, {0x40FF0000});
  pic.ReplaceColor(0x0000FF, 0x123456, false);
  // The screen colour 0x123456 has blue 12, green 34 and red 56 in hexadecimal, so the stored
  // pixel reads 563412 behind a full alpha.
  EXPECT_EQ(Values(pic), (std::vector<uint32_t>{0xFF563412}));
  EXPECT_FALSE(pic.HasAlpha);
}

TEST(RVBitmapEdit, Flips) {
  TRVBitmap pic;
  Fill(pic, 3, 2, {1, 2, 3, 4, 5, 6});
  pic.FlipHorizontal();
  EXPECT_EQ(Values(pic), (std::vector<uint32_t>{3, 2, 1, 6, 5, 4}));
  pic.FlipVertical();
  EXPECT_EQ(Values(pic), (std::vector<uint32_t>{6, 5, 4, 3, 2, 1}));
  // With an odd number of rows the middle one keeps its place.
  Fill(pic, 1, 3, {1, 2, 3});
  pic.FlipVertical();
  EXPECT_EQ(Values(pic), (std::vector<uint32_t>{3, 2, 1}));

  Indexed ix(3, 2, {0, 1, 2, 2, 1, 0}, {0xFF000000, 0xFF111111, 0xFF222222});
  ix.pic.FlipHorizontal();
  // A flip moves the indices and leaves the palette alone, so the picture does not have to become
  // a full-colour one.
  EXPECT_TRUE(ix.pic.IsIndexed());
  EXPECT_EQ(Values(ix.pic), (std::vector<uint32_t>{0xFF222222, 0xFF111111, 0xFF000000, 0xFF000000, 0xFF111111, 0xFF222222}));
  ix.pic.FlipVertical();
  EXPECT_EQ(Values(ix.pic), (std::vector<uint32_t>{0xFF000000, 0xFF111111, 0xFF222222, 0xFF222222, 0xFF111111, 0xFF000000}));
  EXPECT_EQ(ix.rec[13], 0) << "the shared indices are never written";
}

TEST(RVBitmapEdit, FlipOfAPackedPictureMakesThePackedCopyStale) {
  TRVBitmap pic;
  Fill(pic, 2, 1, {1, 2});
  pic.Pack();
  pic.FlipHorizontal();
  TMemoryStream s;
  // Saving uses the packed form, which has to be made anew after the flip. If the old one were
  // saved, the pixels would come back as 1, 2.
  pic.SaveToStream(s);
  s.SetPosition(0);
  TRVBitmap back;
  back.LoadFromStream(s);
  EXPECT_EQ(Values(back), (std::vector<uint32_t>{2, 1}));
}

TEST(RVBitmapEdit, ResizeNearest) {
  TRVBitmap pic;
  Fill(pic, 2, 2, {1, 2, 3, 4});
  pic.Transparent = true;
  pic.TransparentColor = 4;
  pic.Resize(4, 3, rfNearest);
  EXPECT_EQ(pic.Width, 4);
  EXPECT_EQ(pic.Height, 3);
  // Source positions are rounded down: target rows 0, 1 and 2 times 2/3 give source rows 0, 0 and
  // 1, and target columns 0 to 3 give source columns 0, 0, 1 and 1.
  EXPECT_EQ(Values(pic), (std::vector<uint32_t>{1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4}));
  EXPECT_TRUE(pic.Transparent);
  EXPECT_EQ(pic.TransparentColor, 4u);
  pic.Resize(2, 1, rfNearest);
  EXPECT_EQ(Values(pic), (std::vector<uint32_t>{1, 2}));
}

TEST(RVBitmapEdit, ResizeLinearBlendsEveryChannel) {
  TRVBitmap pic;
  Fill(pic, 2, 1, {0x00000000, 0xFFFFFFFF});
  pic.Resize(4, 1, rfLinear);
  // Centres at -0.25, 0.25, 0.75, 1.25 of the source: edges clamp.
  EXPECT_EQ(Values(pic), (std::vector<uint32_t>{0x00000000, 0x40404040, 0xBFBFBFBF, 0xFFFFFFFF}));
  EXPECT_TRUE(pic.HasAlpha);
  // Shrinking averages.
  Fill(pic, 2, 1, {0xFF000000, 0xFF0000FE});
  pic.Resize(1, 1, rfLinear);
  EXPECT_EQ(Values(pic), (std::vector<uint32_t>{0xFF00007F}));
  // A one-colour picture stays that colour under every filter.
  for (int filter : {0, 1, 2, 3}) {
    Fill(pic, 3, 2, std::vector<uint32_t>(6, 0x80336699));
    pic.Resize(7, 5, filter);
    // This holds only if the weights for each target pixel add up to one, also at the edges, where
    // part of a filter lies outside the picture.
    EXPECT_EQ(Values(pic), std::vector<uint32_t>(35, 0x80336699)) << filter;
  }
}

TEST(RVBitmapEdit, ResizeToTheSameSizeChangesNothing) {
  TRVBitmap pic;
  Fill(pic, 2, 1, {1, 2});
  pic.Pack();
  // The same size returns early, before the filter matters, so the picture stays packed.
  pic.Resize(2, 1, rfSpline);
  EXPECT_FALSE(pic.HasPixels()) << "not even unpacked";
}

TEST(RVBitmapEdit, CopyRectReadsOutsideAsZero) {
  TRVBitmap pic;
  Fill(pic, 2, 2, {1, 2, 3, 4});
  pic.RefCount = 2;
  pic.Transparent = true;
  pic.TransparentColor = 9;
  TRVBitmap part;
  // Right and bottom are not included, so the part is 3 wide and 2 high. Columns 2 and 3 lie
  // outside the source and become 0.
  pic.CopyRect({1, 0, 4, 2}, part);
  EXPECT_EQ(part.Width, 3);
  EXPECT_EQ(part.Height, 2);
  EXPECT_EQ(Values(part), (std::vector<uint32_t>{2, 0, 0, 4, 0, 0}));
  EXPECT_EQ(part.RefCount, 2);
  EXPECT_TRUE(part.Transparent);
  EXPECT_EQ(part.TransparentColor, 9u);
  // Source and target are one object here, so the source pixels must be read before the size and
  // pixels of the target are replaced.
  pic.CopyRect({0, 0, 1, 1}, pic);  // into itself
  EXPECT_EQ(Values(pic), (std::vector<uint32_t>{1}));
}

// ---------------------------------------------------------------- drawing

TEST(RVBitmapDraw, CheckerboardSquaresAndPartialEdges) {
  SetCheckerboardColors(0x0000FF, 0xFF0000);
  // Squares are 6 pixels wide and high, so 13 by 7 leaves one more column and row of cut squares.
  // Pixel (12, 6) is in square column 2 and row 1, an odd sum, and gets the second colour.
  QImage img(13, 7, QImage::Format_ARGB32);
  TRVBitmap::DrawCheckerboard(img);
  const uint32_t red = 0xFFFF0000, blue = 0xFF0000FF;
  EXPECT_EQ(img.pixel(0, 0), red);
  EXPECT_EQ(img.pixel(5, 5), red);
  EXPECT_EQ(img.pixel(6, 0), blue);
  EXPECT_EQ(img.pixel(0, 6), blue);
  EXPECT_EQ(img.pixel(6, 6), red);
  EXPECT_EQ(img.pixel(12, 6), blue);
  SetCheckerboardColors(clBtnFace, clWhite);
}

TEST(RVBitmapDraw, DrawTo32) {
  const uint32_t K = 0xFF00FF00;
  TRVBitmap pic;
  Fill(pic, 2, 1, {0x80FF0000, K});
  pic.TransparentColor = K;
  QImage out;
  // The image starts out null, so DrawTo32 gives it the size of the picture. Without transparency
  // the key is copied like any other colour.
  pic.DrawTo32(out, false, false);
  EXPECT_EQ(out.pixel(0, 0), 0x80FF0000u);
  EXPECT_EQ(out.pixel(1, 0), K);
  pic.Transparent = true;
  pic.DrawTo32(out, true, false);
  EXPECT_EQ(out.pixel(0, 0), 0x80FF0000u) << "copied, not blended";
  EXPECT_EQ(out.pixel(1, 0), 0u);
  // With both colours white the expected value does not depend on which square the pixel falls in.
  SetCheckerboardColors(clWhite, clWhite);
  pic.DrawTo32(out, true, true);
  EXPECT_EQ(out.pixel(1, 0), 0xFFFFFFFFu);
  SetCheckerboardColors(clBtnFace, clWhite);
  TRVBitmap empty;
  // An empty picture clears the image that is left from the call before.
  empty.DrawTo32(out, true, true);
  EXPECT_TRUE(out.isNull());
}

TEST(RVBitmapDraw, BlendAndTransparentDraw) {
  const uint32_t K = 0xFF00FF00;
  TRVBitmap pic;
  Fill(pic, 2, 1, {0x80FF0000, K});
  pic.TransparentColor = K;
  QImage target(3, 1, QImage::Format_ARGB32);
  target.fill(0xFF0000FF);
  pic.BlendTo(1, 0, target);
  EXPECT_EQ(target.pixel(0, 0), 0xFF0000FFu);
  // Alpha 0x80 is 128 of 255: red becomes 128 and the blue underneath keeps 127, which gives 80
  // and 7F. The target stays opaque.
  EXPECT_EQ(target.pixel(1, 0), 0xFF80007Fu);
  // Transparent is still off at this point, so the key is drawn as plain opaque green.
  EXPECT_EQ(target.pixel(2, 0), K);
  target.fill(0xFF0000FF);
  pic.Transparent = true;
  pic.DrawTransparentTo(1, 0, target);
  EXPECT_EQ(target.pixel(2, 0), 0xFF0000FFu) << "key colour left out";
  // Drawing past the edges clips.
  pic.DrawTransparentTo(-1, 0, target);
  // Shifted by -1, the half-transparent pixel falls outside and the key lands on x = 0, where it
  // is left out and the blue remains.
  EXPECT_EQ(target.pixel(0, 0), 0xFF0000FFu);
}

}  // namespace
}  // namespace tuvo
