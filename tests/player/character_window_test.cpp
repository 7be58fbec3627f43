// The character window's two ways of showing a frame, on the offscreen platform.
#include <gtest/gtest.h>

#include "model/cursors.h"
#include "player/character_window.h"
#include "player_test_support.h"
#include "util/rv_bitmap.h"

namespace tuvo {
namespace {

// Pixels here are 32-bit values with alpha in the top byte, then red, green and blue. K is fully
// opaque magenta, so a pixel that shares its colour but has another alpha is not the key.
constexpr uint32_t K = 0xFFFF00FF;  // key colour

// Builds a frame whose single picture is shared between the frame itself and slot 0. px holds w x
// h pixels, top row first. The mask is written just for a transparent frame, so an untransparent
// one keeps an empty mask stream, which must then mean the whole window and not an empty shape.
std::unique_ptr<TTuvoFrame> Frame(int w, int h, std::vector<uint32_t> px, bool transparent = true) {
  auto f = NewTuvoFrame();
  f->Transparent = transparent ? 1 : 0;
  auto pic = std::make_shared<TRVBitmap>();
  pic->Width = uint16_t(w);
  pic->Height = uint16_t(h);
  pic->SetPixels(std::move(px));
  pic->Transparent = transparent;
  pic->TransparentColor = K;
  pic->Changed();
  f->Picture = pic;
  f->Slots[0].Picture = pic;
  if (transparent) {
    TRVRect b;
    TRVPoint first;
    pic->WriteOpaqueRuns(&f->Slots[0].Mask, b, first, false);
  }
  return f;
}

class WindowTest : public ::testing::Test {
 protected:
  // composited is 0 or 1 to force the answer, or -1 to let CompositorProbe decide. It is set
  // before the player exists, so construction and window creation already see it. The application
  // object comes first because Qt widgets cannot be made without one.
  void Make(int composited) {
    testing::App();
    TFormKPFPlayer::ForceComposited = composited;
    e = std::make_unique<TFormKPFPlayer>();
    e->AfterConstruction();
    e->CreateRunTimeObjects();
  }
  void TearDown() override {
    // The player goes while the forced value still holds. The value is static, so without the
    // reset it would carry over into later tests.
    e.reset();
    TFormKPFPlayer::ForceComposited = -1;
  }
  // Fetches the window anew on each call, since the player can replace it when the compositor
  // state changes. A reference kept across PaintFrame may be to the old window.
  QWidget& W() { return *e->CharacterWindow(); }
  std::unique_ptr<TFormKPFPlayer> e;
};

TEST(CharacterWindowShape, PremultiplyTable) {
  // The index is colour x 256 + alpha, and the entry is colour x alpha / 255 rounded to the
  // nearest whole number.
  const auto& t = PremultiplyTable();
  EXPECT_EQ(t[255 * 256 + 255], 255);
  EXPECT_EQ(t[255 * 256 + 0], 0);
  EXPECT_EQ(t[200 * 256 + 128], 100);  // 200 x 128 / 255 = 100.39
  EXPECT_EQ(t[1 * 256 + 128], 1);      // 0.502 rounds up
  EXPECT_EQ(t[1 * 256 + 127], 0);      // 0.498 rounds down
}

// The vector codes against the table, for every colour and alpha value, and on rows
// whose ends fall anywhere in a block of pixels.
TEST(CharacterWindowShape, PremultipliedRowsAreTheSameInEveryCode) {
  const TRowCode codes[] = {TRowCode::Plain, TRowCode::Sse2, TRowCode::Fastest};
  const auto& t = PremultiplyTable();
  // The reference result for one pixel: 0 for the key colour when keyed and for alpha 0, whatever
  // the colour bits hold, else each channel scaled by the table. For example 0x80C86432 gives
  // 0x80643219.
  auto expected = [&](uint32_t v, bool keyed) -> uint32_t {
    const uint32_t a = v >> 24;
    if ((keyed && v == K) || a == 0) return 0;
    return a << 24 | uint32_t(t[((v >> 16) & 0xFF) * 256 + a]) << 16 | uint32_t(t[((v >> 8) & 0xFF) * 256 + a]) << 8 |
           t[(v & 0xFF) * 256 + a];
  };
  std::vector<uint32_t> every(65536);
  // The low byte of i is alpha and the high byte is red, with green as 255 minus red, so both
  // channels meet each alpha value. For i = 0x1234 the pixel is 0x3412ED6C.
  for (uint32_t i = 0; i < 65536; ++i) every[i] = (i & 0xFF) << 24 | (i >> 8) << 16 | (255 - (i >> 8)) << 8 | ((i * 7) & 0xFF);
  uint32_t seed = 7;
  // A fixed seed and wrapping 32-bit arithmetic give the same rows in each run, so a failure can
  // be repeated.
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  struct Case {
    int w;
    bool keyed;
  };
  std::vector<Case> cases = {{65536, false}, {65536, true}};
  // Widths sit just below, at and just above 8, 16, 64 and 128, where a block loop hands over to
  // its remainder. Width 0 checks that an empty row writes nothing.
  for (int w : {0, 1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 63, 64, 65, 71, 127, 128, 129, 200, 256, 300})
    for (bool keyed : {false, true}) cases.push_back({w, keyed});
  // Taken before the last cases are added, so that the loop can recognise them by index. That
  // index comes from the address of c, which works because c refers to the vector's own element
  // and the vector no longer grows.
  const size_t firstOpaqueCase = cases.size();
  for (int w : {8, 64, 100, 257}) cases.push_back({w, true});  // long opaque runs
  for (const Case& c : cases) {
    std::vector<uint32_t> row(size_t(c.w));
    if (c.w == 65536) {
      row = every;
      // The full row has no key pixel of its own: where red and alpha are both FF, blue comes out
      // as F9. One is planted so that keying has something to find.
      if (c.keyed) row[1000] = K;
    } else if (size_t(&c - cases.data()) >= firstOpaqueCase) {
      // Breaks the opaque row with key pixels at 5, 34, 63 and so on, and half-transparent ones at
      // 20, 57, 94. Pixels 64 to 91, for instance, stay opaque in one stretch.
      for (int x = 0; x < c.w; ++x)
        row[size_t(x)] = x % 29 == 5 ? K : x % 37 == 20 ? 0x7F804020 : 0xFF000000u | (next() & 0xFFFFFF);
    } else {
      for (auto& v : row) {
        // The two low bits choose the kind: 0 is the key colour, 1 a colour with alpha 0 that must
        // still come out as 0, and 2 or 3 a visible candidate, made opaque when bit 4 or 5 is set.
        const uint32_t r = next();
        v = (r & 3) == 0 ? K : (r & 3) == 1 ? (r & 0x00FFFFFF) : (r & 0x30) ? (r | 0xFF000000) : r;
      }
    }
    for (TRowCode code : codes)
      for (bool diff : {false, true}) {
        // What the row held before: every third pixel already the new one.
        std::vector<uint32_t> out(size_t(c.w) + 9, 0xDEADBEEF);
        // The other pixels differ from the new value in a single bit, x % 32, so a comparison that
        // skips any part of the pixel is caught. Pixel 4, for example, has bit 4 flipped. The nine
        // words after the row keep their filler as a guard.
        for (int x = 0; x < c.w; ++x) out[size_t(x)] = expected(row[size_t(x)], c.keyed) ^ (x % 3 ? 1u << (x % 32) : 0u);
        // One bit per pixel: pixel x is bit x % 64 of word x / 64. The extra word at the end is
        // there to catch bits set beyond the row.
        std::vector<uint64_t> shown(size_t(c.w + 63) / 64 + 1, 0), changed(shown.size(), 0);
        PremultiplyRow(row.data(), out.data(), c.w, c.keyed, K, shown.data(), diff ? changed.data() : nullptr, code);
        for (int x = 0; x < c.w; ++x) {
          const uint32_t want = expected(row[size_t(x)], c.keyed);
          ASSERT_EQ(out[size_t(x)], want) << "w " << c.w << " x " << x << " code " << int(code) << std::hex << " of "
                                          << row[size_t(x)];
          ASSERT_EQ((shown[size_t(x) / 64] >> (x % 64)) & 1, want >> 24 != 0 ? 1u : 0u) << "w " << c.w << " x " << x;
          ASSERT_EQ((changed[size_t(x) / 64] >> (x % 64)) & 1, diff && x % 3 ? 1u : 0u)
              << "w " << c.w << " x " << x << " code " << int(code);
        }
        for (size_t x = size_t(c.w); x < out.size(); ++x) ASSERT_EQ(out[x], 0xDEADBEEFu) << "written past the row";
        // For width 65 there are three words, so bits 65 to 191 must still be 0. Stray bits here
        // would turn into shape or repaint area outside the picture.
        for (int x = c.w; x < int(shown.size()) * 64; ++x) {
          ASSERT_EQ((shown[size_t(x) / 64] >> (x % 64)) & 1, 0u);
          ASSERT_EQ((changed[size_t(x) / 64] >> (x % 64)) & 1, 0u);
        }
      }
  }
}

TEST(CharacterWindowShape, RegionOfManyRunsIsExact) {
  // 4500 runs: every other pixel of 90 rows of 100.
  const int w = 100, h = 90;
  std::vector<uint32_t> px(size_t(w) * h, K);
  // Odd rows start one pixel later, which makes a checkerboard. No two opaque pixels share an
  // edge, so none of the 50 runs in a row can be merged with a neighbour.
  for (int y = 0; y < h; ++y)
    for (int x = (y % 2); x < w; x += 2) px[size_t(y) * w + x] = 0xFF000000;
  TRVBitmap pic;
  pic.Width = w;
  pic.Height = h;
  pic.SetPixels(px);
  pic.TransparentColor = K;
  TMemoryStream runs;
  TRVRect b;
  TRVPoint f;
  pic.WriteOpaqueRuns(&runs, b, f, false);
  ASSERT_EQ(runs.Size(), 4500 * 6);
  std::vector<int32_t> data;
  const QRegion r = RegionFromRuns(runs.Memory(), size_t(runs.Size()), &data);
  // The stream takes 6 bytes a run, while the cached form takes four integers a run. The cached
  // form must rebuild an equal region by itself, since it stands in for the stream on later
  // paints.
  EXPECT_EQ(data.size(), 4500u * 4);
  const QRegion again = RegionFromRectData(data);
  EXPECT_EQ(r, again);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) ASSERT_EQ(r.contains(QPoint(x, y)), px[size_t(y) * w + x] != K) << x << "," << y;
}

TEST_F(WindowTest, RegionPathCutsTheWindowToTheRuns) {
  Make(0);
  auto f = Frame(3, 2, {K, 0xFF112233, K, 0xFF445566, 0xFF445566, K});
  e->PaintFrame(10, 20, f.get(), 0);
  EXPECT_FALSE(e->PerPixelMode);
  EXPECT_EQ(W().size(), QSize(3, 2));
  // The mask is in window coordinates, so painting at 10, 20 does not shift it. Row 0 shows x = 1
  // and row 1 shows x = 0 and 1.
  EXPECT_EQ(W().mask(), QRegion(1, 0, 1, 1) + QRegion(0, 1, 2, 1));
  // The fast bitmap holds the frame bottom-up.
  uint32_t v;
  // The frame's top left pixel is K, so reading 0xFF445566 here shows that row 0 of the bitmap is
  // the frame's bottom row.
  std::memcpy(&v, e->FastBitmap.Pixel(0, 0), 4);
  EXPECT_EQ(v, 0xFF445566u);
  // The shape is cached on the slot and gives the same region again.
  EXPECT_FALSE(f->Slots[0].RegionData.empty());
  e->PaintFrame(10, 20, f.get(), 0);
  EXPECT_EQ(W().mask(), QRegion(1, 0, 1, 1) + QRegion(0, 1, 2, 1));
}

TEST_F(WindowTest, FullySeeThroughFrameShowsNothing) {
  Make(0);
  auto f = Frame(2, 2, {K, K, K, K});
  // An untransparent frame has a mask of size 0 as well, so the size alone cannot tell "show
  // nothing" from "show all".
  ASSERT_EQ(f->Slots[0].Mask.Size(), 0);
  e->PaintFrame(0, 0, f.get(), 0);
  EXPECT_TRUE(e->FrameHidden);
  EXPECT_FALSE(W().mask().isEmpty()) << "an empty mask would show the whole window";
  EXPECT_FALSE(W().mask().intersects(QRect(0, 0, 2, 2)));
  // An untransparent frame takes the whole window back.
  auto g = Frame(2, 2, {1, 2, 3, 4}, false);
  // The four pixels have alpha 0, yet the window is uncut: for an untransparent frame neither
  // alpha nor the key colour shapes it.
  e->PaintFrame(0, 0, g.get(), 0);
  EXPECT_FALSE(e->FrameHidden);
  EXPECT_TRUE(W().mask().isEmpty());
}

TEST_F(WindowTest, SameMaskKeepsTheShape) {
  Make(0);
  auto a = Frame(2, 1, {0xFF000000, K});
  auto b = Frame(2, 1, {0xFF00FF00, K});
  // An empty mask with SameMask set stands for the shape of the frame before. Reading it as a mask
  // without runs would hide the character.
  b->Slots[0].Mask.Clear();
  b->Slots[0].SameMask = 1;
  e->PaintFrame(0, 0, a.get(), 0);
  const int changes = e->ShapeChanges;
  e->PaintFrame(0, 0, b.get(), 0);
  EXPECT_EQ(e->ShapeChanges, changes);
  EXPECT_EQ(W().mask(), QRegion(0, 0, 1, 1));
}

TEST_F(WindowTest, AlphaFramesGoPerPixelWithACompositor) {
  Make(1);
  ASSERT_TRUE(e->Composited());
  auto alpha = Frame(2, 1, {0x80C86432, K});
  ASSERT_TRUE(alpha->Picture->HasAlpha);
  auto solid = Frame(2, 1, {0xFF000000, K});
  // A compositor alone does not bring per-pixel mode. This frame has just opaque and key pixels,
  // so it is still cut by a region.
  e->PaintFrame(5, 6, solid.get(), 0);
  EXPECT_FALSE(e->PerPixelMode);
  EXPECT_EQ(W().mask(), QRegion(0, 0, 1, 1));
  e->PaintFrame(5, 6, alpha.get(), 0);
  EXPECT_TRUE(e->PerPixelMode);
  EXPECT_TRUE(W().mask().isEmpty()) << "the alpha channel shapes the window";
  // Premultiplied: 0xC8 x 0x80 / 255 = 100, 0x64 -> 50, 0x32 -> 25; key pixels clear.
  EXPECT_EQ(e->FrameBitmap.format(), QImage::Format_ARGB32_Premultiplied);
  EXPECT_EQ(reinterpret_cast<const uint32_t*>(e->FrameBitmap.constScanLine(0))[0], 0x80643219u);
  EXPECT_EQ(reinterpret_cast<const uint32_t*>(e->FrameBitmap.constScanLine(0))[1], 0u);
  EXPECT_EQ(e->LayeredX, 5);
  // And back to the region path.
  e->PaintFrame(5, 6, solid.get(), 0);
  EXPECT_FALSE(e->PerPixelMode);
  EXPECT_EQ(W().mask(), QRegion(0, 0, 1, 1));
}

TEST_F(WindowTest, AKeyColourFrameWithTheMaskOfTheAlphaFrameBeforeItIsShaped) {
  Make(1);
  auto alpha = Frame(2, 1, {0x80C86432, K});
  auto keyed = Frame(2, 1, {0xFF000000, K});
  // The half-transparent pixel counts as opaque in the runs, so both masks are equal and the
  // SameMask flag set below is true.
  ASSERT_EQ(alpha->Slots[0].Mask.Bytes(), keyed->Slots[0].Mask.Bytes());
  keyed->Slots[0].Mask.Clear();  // as loaded: the same mask as the frame before
  keyed->Slots[0].SameMask = 1;
  // Per-pixel mode leaves the window without a mask. The next frame therefore cannot take "same
  // mask" as "leave the window's mask alone"; the region has to be set again.
  e->PaintFrame(0, 0, alpha.get(), 0);
  ASSERT_TRUE(e->PerPixelMode);
  e->PaintFrame(0, 0, keyed.get(), 0);
  EXPECT_FALSE(e->PerPixelMode);
  EXPECT_EQ(W().mask(), QRegion(0, 0, 1, 1)) << "the key colour must not show";
  // Inside an update bracket too.
  e->PaintFrame(0, 0, alpha.get(), 0);
  e->BeginUpdate();
  e->PaintFrame(0, 0, keyed.get(), 0);
  e->EndUpdate();
  EXPECT_EQ(W().mask(), QRegion(0, 0, 1, 1));
}

// Clicks are taken where alpha is above 0, in runs that cross blocks of 64 pixels.
TEST_F(WindowTest, PerPixelInputShapeIsTheRunsOfVisiblePixels) {
  Make(1);
  const int w = 150, h = 3;
  std::vector<uint32_t> px(size_t(w) * h, K);
  // Fills row y from x0 up to but not including x1.
  auto fill = [&](int y, int x0, int x1, uint32_t v) {
    for (int x = x0; x < x1; ++x) px[size_t(y) * w + x] = v;
  };
  fill(0, 0, 150, 0x80102030);
  // Alpha 1 is the lowest value that takes clicks, and this run crosses the block edge at 64. The
  // run from 72 to 129 ends one pixel into the third block.
  fill(1, 60, 70, 0x01FFFFFF);
  fill(1, 70, 72, 0x00FFFFFF);  // alpha 0: not taken
  fill(1, 72, 129, 0xFF000000);
  fill(2, 149, 150, 0x40FFFFFF);
  auto f = Frame(w, h, px);
  ASSERT_TRUE(f->Picture->HasAlpha);
  e->PaintFrame(0, 0, f.get(), 0);
  ASSERT_TRUE(e->PerPixelMode);
  // Each rectangle is left, top, right, bottom, with right and bottom exclusive. The gap at 70 and
  // 71 is the pair with alpha 0.
  const std::vector<platform::Rect> want = {{0, 0, 150, 1}, {60, 1, 70, 2}, {72, 1, 129, 2}, {149, 2, 150, 3}};
  EXPECT_EQ(e->InputShapeRects(), want);
  EXPECT_EQ(reinterpret_cast<const uint32_t*>(e->FrameBitmap.constScanLine(1))[71], 0u);
  EXPECT_EQ(reinterpret_cast<const uint32_t*>(e->FrameBitmap.constScanLine(2))[149], 0x40404040u);
}

// After a per-pixel frame of the same size only the part that differs is painted again,
// and the frame image still holds all of the new frame.
TEST_F(WindowTest, PerPixelFramesRepaintOnlyWhatChanged) {
  Make(1);
  const int w = 70, h = 5;
  // Pictures from this differ just in a patch 3 wide and 2 high at 65, 2, past the first 64 pixels
  // of the row, so a change lying wholly in a second block is covered.
  auto pixels = [&](uint32_t tint) {
    std::vector<uint32_t> px(size_t(w) * h, 0x80404040);
    for (int x = 0; x < w; ++x) px[size_t(x)] = K;
    for (int y = 2; y < 4; ++y)
      for (int x = 65; x < 68; ++x) px[size_t(y) * w + x] = tint;
    return px;
  };
  auto a = Frame(w, h, pixels(0xFF102030));
  auto b = Frame(w, h, pixels(0x40FFFFFF));
  auto wide = Frame(w + 1, h, std::vector<uint32_t>(size_t(w + 1) * h, 0x80404040));
  auto solid = Frame(w, h, std::vector<uint32_t>(size_t(w) * h, 0xFF000000), false);
  e->PaintFrame(0, 0, a.get(), 0);
  EXPECT_EQ(e->PerPixelChange(), QRect(0, 0, w, h)) << "the first frame is painted in full";
  e->PaintFrame(0, 0, b.get(), 0);
  EXPECT_EQ(e->PerPixelChange(), QRect(65, 2, 3, 2));
  // A second player paints b with nothing before it, as the reference. Equal images show that the
  // partial update left no pixels of a behind.
  TFormKPFPlayer fresh;
  fresh.AfterConstruction();
  fresh.CreateRunTimeObjects();
  fresh.PaintFrame(0, 0, b.get(), 0);
  EXPECT_EQ(e->FrameBitmap, fresh.FrameBitmap);
  e->PaintFrame(0, 0, b.get(), 0);
  EXPECT_TRUE(e->PerPixelChange().isEmpty()) << "the same frame again changes nothing";
  // After a frame of another size, or one drawn another way, all of it is painted.
  e->PaintFrame(0, 0, wide.get(), 0);
  EXPECT_EQ(e->PerPixelChange(), QRect(0, 0, w + 1, h));
  e->PaintFrame(0, 0, a.get(), 0);
  EXPECT_EQ(e->PerPixelChange(), QRect(0, 0, w, h));
  e->PaintFrame(0, 0, solid.get(), 0);
  ASSERT_FALSE(e->PerPixelMode);
  // The last per-pixel frame was also a, so a comparison with it would find no change. The window
  // has shown the solid frame since, hence the full repaint.
  e->PaintFrame(0, 0, a.get(), 0);
  EXPECT_EQ(e->PerPixelChange(), QRect(0, 0, w, h));
}

TEST_F(WindowTest, WithoutACompositorAlphaIsIgnored) {
  Make(0);
  auto alpha = Frame(2, 1, {0x80C86432, K});
  e->PaintFrame(0, 0, alpha.get(), 0);
  EXPECT_FALSE(e->PerPixelMode);
  EXPECT_EQ(W().mask(), QRegion(0, 0, 1, 1));
}

TEST_F(WindowTest, UpdateBracketAppliesTheLastShapeAtTheLastPlace) {
  Make(0);
  auto a = Frame(3, 1, {0xFF000000, K, K});
  auto b = Frame(3, 1, {K, K, 0xFF000000});
  e->PaintFrame(0, 0, a.get(), 0);
  e->BeginUpdate();
  e->PaintFrame(0, 0, b.get(), 0);
  e->SetPosition(40, 50);
  e->PaintFrame(0, 0, a.get(), 0);
  e->PaintFrame(0, 0, b.get(), 0);
  e->SetPosition(60, 70);
  EXPECT_EQ(W().mask(), QRegion(0, 0, 1, 1)) << "nothing shows during the bracket";
  EXPECT_EQ(W().pos(), QPoint(0, 0));
  // PosX keeps the applied position during the bracket, so it agrees with where the window really
  // is until EndUpdate.
  EXPECT_EQ(e->PosX, 0);
  e->EndUpdate();
  EXPECT_EQ(W().mask(), QRegion(2, 0, 1, 1));
  EXPECT_EQ(W().pos(), QPoint(60, 70));
  EXPECT_EQ(e->PosX, 60);
  // A later bracket that sets nothing applies nothing stale.
  e->SetPosition(80, 90);
  const int changes = e->ShapeChanges;
  e->BeginUpdate();
  e->EndUpdate();
  EXPECT_EQ(W().pos(), QPoint(80, 90));
  EXPECT_EQ(e->ShapeChanges, changes);
}

TEST_F(WindowTest, MissingPictureAndEmptyFramesKeepRunning) {
  Make(0);
  auto f = NewTuvoFrame();
  e->PaintFrame(0, 0, f.get(), 0);  // no picture at all
  e->PaintFrame(0, 0, nullptr, 0);
  auto empty = Frame(0, 0, {});
  e->PaintFrame(0, 0, empty.get(), 2);  // an unused slot falls back to the picture
  EXPECT_GE(W().width(), 1);
  EXPECT_TRUE(e->FrameHidden) << "a frame without pixels shows nothing";
  auto solid = Frame(0, 0, {}, false);
  // Without a transparent flag the shape would be the whole window, but there are no pixels to
  // fill it, so the frame must count as hidden.
  e->PaintFrame(0, 0, solid.get(), 0);
  EXPECT_TRUE(e->FrameHidden);
}

TEST_F(WindowTest, EqualShapesInARowAreSentOnce) {
  Make(0);
  auto a = Frame(3, 1, {0xFF000000, K, 0xFF000000});
  auto b = Frame(3, 1, {0xFF00FF00, K, 0xFF0000FF});  // other colours, the same mask
  auto c = Frame(3, 1, {K, 0xFF000000, K});
  e->PaintFrame(0, 0, a.get(), 0);
  const int changes = e->ShapeChanges;
  // b has its own mask stream with equal content, so the repeat has to be recognised by the shape
  // and not by the frame it came from.
  e->PaintFrame(0, 0, b.get(), 0);
  e->PaintFrame(0, 0, a.get(), 0);
  EXPECT_EQ(e->ShapeChanges, changes);
  e->PaintFrame(0, 0, c.get(), 0);
  EXPECT_EQ(e->ShapeChanges, changes + 1);
  EXPECT_EQ(W().mask(), QRegion(1, 0, 1, 1));
}

TEST_F(WindowTest, FollowsACompositorThatStartsOrQuits) {
  bool running = false;
  auto savedProbe = TFormKPFPlayer::CompositorProbe;
  const int savedMs = TFormKPFPlayer::CompositorCheckMs;
  // The probe reads a local variable by reference, which lets the test switch the compositor on
  // and off. The saved probe must be back in place before that variable goes out of scope.
  TFormKPFPlayer::CompositorProbe = [&] { return running; };
  // With an interval of 0 the next PaintFrame asks the probe again, so the test needs no waiting.
  TFormKPFPlayer::CompositorCheckMs = 0;
  Make(-1);
  ASSERT_FALSE(e->Composited());
  auto alpha = Frame(2, 1, {0x80C86432, K});
  auto solid = Frame(2, 1, {0xFF000000, K});
  e->SetPosition(30, 40);
  e->SetFormStyle(TFormStyle::fsStayOnTop);
  e->PaintFrame(30, 40, solid.get(), 0);
  e->SetCharacterVisible(true);
  QWidget* first = &W();
  EXPECT_FALSE(first->testAttribute(Qt::WA_TranslucentBackground));

  running = true;
  e->PaintFrame(30, 40, alpha.get(), 0);
  EXPECT_TRUE(e->Composited());
  EXPECT_TRUE(e->PerPixelMode);
  // Qt wants the translucent attribute set before the native window is created, so a new widget
  // takes over. Visibility, position and the stay-on-top flag must be carried across. The old
  // pointer is compared here but not followed.
  EXPECT_NE(&W(), first) << "a translucent window is made";
  EXPECT_TRUE(W().testAttribute(Qt::WA_TranslucentBackground));
  EXPECT_TRUE(W().isVisible());
  EXPECT_EQ(W().pos(), QPoint(30, 40));
  EXPECT_TRUE(W().windowFlags().testFlag(Qt::WindowStaysOnTopHint));

  // The compositor quits: an opaque window again, cut to the frame's shape.
  running = false;
  e->PaintFrame(30, 40, alpha.get(), 0);
  EXPECT_FALSE(e->Composited());
  EXPECT_FALSE(e->PerPixelMode);
  EXPECT_FALSE(W().testAttribute(Qt::WA_TranslucentBackground));
  EXPECT_EQ(W().mask(), QRegion(0, 0, 1, 1));
  // No event loop runs in the test, so windows left for deferred deletion are freed by hand here.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  TFormKPFPlayer::CompositorProbe = savedProbe;
  TFormKPFPlayer::CompositorCheckMs = savedMs;
}

TEST_F(WindowTest, TaskbarEntryOnlyWithoutTheOption) {
  Make(0);
  e->SetCharacterVisible(true);
  EXPECT_EQ(W().windowType(), Qt::Window);
  EXPECT_TRUE(W().windowFlags().testFlag(Qt::FramelessWindowHint));
  e->SetCharacterVisible(false);
  // The fifth byte is the option: at 1 the window becomes a Qt::Tool, a type that normally gets no
  // taskbar entry.
  const uint8_t options[] = {0, 0, 0, 0, 1};
  e->Options.Clear();
  e->Options.WriteBuffer(options, sizeof options);
  e->SetFormStyle(TFormStyle::fsStayOnTop);
  e->SetCharacterVisible(true);
  EXPECT_EQ(W().windowType(), Qt::Tool);
  EXPECT_TRUE(W().windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_TRUE(W().windowFlags().testFlag(Qt::WindowStaysOnTopHint)) << "the style survives";
  EXPECT_TRUE(W().isVisible());
}

TEST_F(WindowTest, CharacterCursorFromTheCustomCursors) {
  Make(0);
  std::vector<int32_t> asked;
  const auto saved = TFormKPFPlayer::CustomCursor;
  // Stands in for the project's cursors: it notes each number asked for and has a cursor for item
  // 2 alone. Returning false must lead to the default arrow, not to the cursor set before.
  TFormKPFPlayer::CustomCursor = [&](TKPF&, int32_t item, QCursor& c) {
    asked.push_back(item);
    if (item != 2) return false;
    c = QCursor(Qt::PointingHandCursor);
    return true;
  };
  e->SetCharacterCursor(2);
  EXPECT_TRUE(W().testAttribute(Qt::WA_SetCursor));
  EXPECT_EQ(W().cursor().shape(), Qt::PointingHandCursor);
  e->SetCharacterCursor(5);  // an item without a cursor: the default one
  EXPECT_EQ(W().cursor().shape(), Qt::ArrowCursor);
  e->SetCharacterCursor(2);
  e->SetCharacterCursor(0);
  EXPECT_EQ(W().cursor().shape(), Qt::ArrowCursor);
  TFormKPFPlayer::CustomCursor = saved;
  // Number 0 is missing from the list because it means the default cursor and is settled without
  // asking.
  EXPECT_EQ(asked, (std::vector<int32_t>{2, 5, 2}));
}

TEST_F(WindowTest, ACustomCursorOfTheProjectShowsWithItsHotSpot) {
  Make(0);
  QImage pic(8, 8, QImage::Format_ARGB32);
  pic.fill(0xFF00FF00u);
  pic.setPixel(0, 7, K);
  TRVCursorItem& item = e->Cursors->Add();
  item.SetBitmap(pic);
  item.SetHotSpot(5, 2);
  // No key colour is named here, so it comes from the picture itself: the K pixel in the bottom
  // left corner must turn clear while the green stays.
  item.SetTransparentColor(clColorDefault);
  // Cursor numbers start at 1 for the first item, as 0 is the default cursor. With one item added,
  // 2 is already past the end.
  e->SetCharacterCursor(1);
  ASSERT_TRUE(W().testAttribute(Qt::WA_SetCursor));
  EXPECT_EQ(W().cursor().shape(), Qt::BitmapCursor);
  EXPECT_EQ(W().cursor().hotSpot(), QPoint(5, 2));
  // Converting to plain ARGB32 makes the pixel values comparable whatever format the pixmap uses
  // inside.
  const QImage shown = W().cursor().pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
  EXPECT_EQ(shown.size(), QSize(8, 8));
  EXPECT_EQ(qAlpha(shown.pixel(0, 7)), 0) << "the key colour shows nothing";
  EXPECT_EQ(shown.pixel(3, 3), 0xFF00FF00u);
  // A number the project does not have gives the default cursor.
  e->SetCharacterCursor(2);
  EXPECT_EQ(W().cursor().shape(), Qt::ArrowCursor);
}

}  // namespace
}  // namespace tuvo
