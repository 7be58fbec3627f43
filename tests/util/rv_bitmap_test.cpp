#include "util/rv_bitmap.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>

#include "util/compression.h"
#include "util/stream_io.h"
#include "util/picture_test_support.h"

namespace tuvo {
namespace {

// Little-endian byte builder for hand-made records.
struct Bytes {
  std::vector<uint8_t> b;
  Bytes& i32(int32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(uint32_t(v) >> (8 * i)));
    return *this;
  }
  Bytes& u8(uint8_t v) {
    b.push_back(v);
    return *this;
  }
  Bytes& raw(const std::vector<uint8_t>& v) {
    b.insert(b.end(), v.begin(), v.end());
    return *this;
  }
};

std::vector<uint8_t> PixelBytes(const std::vector<uint32_t>& px) {
  Bytes b;
  for (uint32_t p : px) b.i32(int32_t(p));
  return b.b;
}

std::vector<uint8_t> Zlib(const std::vector<uint8_t>& in) {
  uLongf n = compressBound(in.size());
  std::vector<uint8_t> out(n);
  EXPECT_EQ(compress2(out.data(), &n, in.data(), in.size(), Z_DEFAULT_COMPRESSION), Z_OK);
  out.resize(n);
  return out;
}

std::vector<uint8_t> Format0(int32_t w, int32_t h, const std::vector<uint32_t>& px) {
  const auto z = Zlib(PixelBytes(px));
  return Bytes().i32(w).i32(h).u8(0).i32(int32_t(z.size())).raw(z).b;
}

std::vector<uint8_t> Format1(int32_t w, int32_t h, const std::vector<uint8_t>& idx, const std::vector<uint32_t>& pal) {
  return Bytes().i32(w).i32(h).u8(1).i32(int32_t(idx.size())).raw(idx).i32(int32_t(pal.size() * 4)).raw(PixelBytes(pal)).b;
}

void Load(TRVBitmap& pic, const std::vector<uint8_t>& bytes) {
  TReadOnlyMemoryStream s(bytes.data(), int64_t(bytes.size()));
  pic.LoadFromStream(s);
}

const std::vector<uint32_t> k2x3 = {0xFF000000, 0xFFFFFFFF, 0x80112233, 0x00000000, 0xFF0000FF, 0x12345678};

// ---------------------------------------------------------------- record format

TEST(RVBitmapRecord, SavesFormat0WithPackedPixels) {
  TRVBitmap pic;
  Fill(pic, 2, 3, k2x3);
  TMemoryStream s;
  pic.SaveToStream(s);
  const auto& b = s.Bytes();
  ASSERT_GE(b.size(), 13u);
  const auto z = CompressBuffer(PixelBytes(k2x3));
  EXPECT_EQ(b, Bytes().i32(2).i32(3).u8(0).i32(int32_t(z.size())).raw(z).b);
  EXPECT_EQ(DecompressBuffer(std::vector<uint8_t>(b.begin() + 13, b.end())).size(), 24u);
  // Saving leaves the picture packed.
  EXPECT_FALSE(pic.HasPixels());
  EXPECT_TRUE(pic.HasPacked());
  EXPECT_EQ(Values(pic), k2x3);
}

TEST(RVBitmapRecord, EmptyPictureWritesNoData) {
  TRVBitmap pic;
  TMemoryStream s;
  pic.SaveToStream(s);
  EXPECT_EQ(s.Bytes(), Bytes().i32(0).i32(0).u8(0).i32(0).b);
  TRVBitmap back;
  Load(back, s.Bytes());
  EXPECT_TRUE(back.Empty());
  EXPECT_EQ(back.Width, 0);
}

TEST(RVBitmapRecord, ReadsFormat0AndHoldsBothForms) {
  TRVBitmap pic;
  Load(pic, Format0(2, 3, k2x3));
  EXPECT_EQ(pic.Width, 2);
  EXPECT_EQ(pic.Height, 3);
  EXPECT_EQ(pic.Format(), 0);
  EXPECT_TRUE(pic.HasPixels());
  EXPECT_TRUE(pic.PackedIsCurrent());
  EXPECT_TRUE(pic.HasAlpha);  // 0x80 and 0x12 alpha
  EXPECT_EQ(Values(pic), k2x3);
}

TEST(RVBitmapRecord, KeepsLow16BitsOfSizes) {
  TRVBitmap pic;
  Load(pic, Format0(0x10002, 0x70003, k2x3));
  EXPECT_EQ(pic.Width, 2);
  EXPECT_EQ(pic.Height, 3);
}

TEST(RVBitmapRecord, ReadsFormat1AsOpaqueKeyed32Bit) {
  const std::vector<uint32_t> pal = {0xFF102030, 0xFF405060, 0x80708090, 0x00000000};
  const std::vector<uint8_t> idx = {3, 2, 1, 0, 0, 1};
  TRVBitmap pic;
  pic.Transparent = true;
  Load(pic, Format1(3, 2, idx, pal));
  EXPECT_EQ(pic.Format(), 1);
  EXPECT_FALSE(pic.Transparent);
  EXPECT_FALSE(pic.IsIndexed());
  EXPECT_TRUE(pic.HasPixels());
  EXPECT_TRUE(pic.HasAlpha);
  std::vector<uint32_t> want;
  for (auto i : idx) want.push_back(pal[i]);
  EXPECT_EQ(Values(pic), want);
  // Keyed on the bottom-left pixel, opaque.
  EXPECT_EQ(pic.TransparentColor, 0xFF000000u | (pal[0] & 0xFFFFFF));
}

TEST(RVBitmapRecord, UnknownFormatKeepsSizeOnly) {
  TRVBitmap pic;
  Load(pic, Bytes().i32(5).i32(4).u8(2).i32(99).b);
  EXPECT_EQ(pic.Width, 5);
  EXPECT_EQ(pic.Height, 4);
  EXPECT_TRUE(pic.Empty());
}

TEST(RVBitmapRecord, HasAlphaOnlyForPartialAlpha) {
  TRVBitmap a, b;
  Load(a, Format0(2, 1, {0xFF000000, 0x80FFFFFF}));
  EXPECT_TRUE(a.HasAlpha);
  Load(b, Format0(3, 1, {0xFF000000, 0x00FFFFFF, 0x00000001}));
  EXPECT_FALSE(b.HasAlpha);
}

struct BadCase {
  const char* name;
  std::vector<uint8_t> bytes;
};

TEST(RVBitmapRecord, RejectsRecordsThatDoNotMatchTheirSize) {
  const auto px = PixelBytes(k2x3);
  std::vector<uint8_t> longer = px;
  longer.push_back(1);
  const auto zShort = Zlib(std::vector<uint8_t>(px.begin(), px.end() - 4));
  const auto zLong = Zlib(longer);
  const auto zTiny = Zlib({1, 2, 3, 4});
  const std::vector<BadCase> cases = {
      {"packed shorter", Bytes().i32(2).i32(3).u8(0).i32(int32_t(zShort.size())).raw(zShort).b},
      {"packed longer", Bytes().i32(2).i32(3).u8(0).i32(int32_t(zLong.size())).raw(zLong).b},
      {"packed not zlib", Bytes().i32(2).i32(3).u8(0).i32(4).raw({1, 2, 3, 4}).b},
      {"packed size beyond data", Bytes().i32(2).i32(3).u8(0).i32(1000).raw(zTiny).b},
      {"negative packed size", Bytes().i32(2).i32(3).u8(0).i32(-5).b},
      {"65535 x 65535 forged", Bytes().i32(65535).i32(65535).u8(0).i32(int32_t(zTiny.size())).raw(zTiny).b},
      {"zero width with data", Bytes().i32(0).i32(7).u8(0).i32(int32_t(zTiny.size())).raw(zTiny).b},
      {"index array too short", Format1(2, 2, {0, 0, 0}, {0xFF000000})},
      {"index array too long", Format1(2, 2, {0, 0, 0, 0, 0}, {0xFF000000})},
      {"index outside palette", Format1(2, 1, {0, 2}, {0xFF000000, 0xFFFFFFFF})},
      {"indices without palette", Format1(1, 1, {0}, {})},
      {"palette over 256", Format1(1, 1, {0}, std::vector<uint32_t>(257, 0xFF000000))},
      {"palette not whole entries", Bytes().i32(1).i32(1).u8(1).i32(1).u8(0).i32(3).raw({1, 2, 3}).b},
      {"index size beyond data", Bytes().i32(1000).i32(1000).u8(1).i32(1000000).b},
  };
  for (const auto& c : cases) {
    TRVBitmap pic;
    EXPECT_THROW(Load(pic, c.bytes), EReadError) << c.name;
    EXPECT_TRUE(pic.Empty()) << c.name;
    EXPECT_EQ(pic.Width, 0) << c.name;
    EXPECT_EQ(pic.Height, 0) << c.name;
  }
}

TEST(RVBitmapRecord, TruncatedAndFlippedRecordsNeverCrash) {
  const std::vector<std::vector<uint8_t>> samples = {
      Format0(2, 3, k2x3), Format1(3, 2, {3, 2, 1, 0, 0, 1}, {0xFF102030, 0xFF405060, 0x80708090, 0})};
  for (const auto& sample : samples) {
    for (size_t n = 0; n < sample.size(); ++n) {
      std::vector<uint8_t> cut(sample.begin(), sample.begin() + n);
      TRVBitmap pic;
      EXPECT_THROW(Load(pic, cut), EReadError) << n;
      EXPECT_TRUE(pic.Empty());
    }
    for (size_t i = 0; i < sample.size(); ++i) {
      for (uint8_t mask : {uint8_t(0x01), uint8_t(0x80), uint8_t(0xFF)}) {
        auto bad = sample;
        bad[i] ^= mask;
        TRVBitmap pic;
        try {
          Load(pic, bad);
          // Whatever was accepted is consistent with its size.
          if (pic.HasPixels()) {
            EXPECT_EQ(pic.PixelSize(), pic.Width * pic.Height * 4);
          }
        } catch (const EReadError&) {
          EXPECT_TRUE(pic.Empty());
        }
        // The same bytes through the in-place reader.
        TRVBitmap inPlace;
        try {
          const uint8_t* end = inPlace.LoadFromMemory(bad.data(), bad.size());
          EXPECT_LE(end, bad.data() + bad.size());
          Values(inPlace);
        } catch (const EReadError&) {
          EXPECT_TRUE(inPlace.Empty());
        }
      }
    }
  }
}

// ---------------------------------------------------------------- storage states

TEST(RVBitmapStorage, PackUnpackRoundTrip) {
  TRVBitmap pic;
  Fill(pic, 2, 3, k2x3);
  EXPECT_TRUE(pic.HasPixels());
  EXPECT_FALSE(pic.HasPacked());
  pic.Pack();
  EXPECT_FALSE(pic.HasPixels());
  EXPECT_TRUE(pic.HasPacked());
  EXPECT_EQ(pic.PixelSize(), 0);
  pic.Unpack();
  EXPECT_TRUE(pic.HasPixels());
  EXPECT_TRUE(pic.HasPacked());
  EXPECT_EQ(pic.PixelSize(), 24);
  EXPECT_EQ(Values(pic), k2x3);
}

// Whatever lets the unpacked pixels go gives their memory back, not only their count:
// a character holding thousands of frames depends on it.
TEST(RVBitmapStorage, LettingThePixelsGoFreesTheirMemory) {
  const struct {
    const char* name;
    void (*let)(TRVBitmap&);
  } kCases[] = {
      {"pack", [](TRVBitmap& p) { p.Pack(); }},
      {"drop", [](TRVBitmap& p) { EXPECT_TRUE(p.DropPixels()); }},
      {"first opaque pixel",
       [](TRVBitmap& p) {
         TRVRect bounds;
         TRVPoint first;
         p.Transparent = true;
         p.TransparentColor = k2x3[0];
         p.WriteOpaqueRuns(nullptr, bounds, first, true);
         EXPECT_EQ(first.x, 1);
       }},
      {"clear", [](TRVBitmap& p) { p.Clear(); }},
  };
  for (const auto& c : kCases) {
    TRVBitmap pic;
    Fill(pic, 2, 3, k2x3);
    pic.Pack();
    ASSERT_NE(pic.Pixels(), nullptr) << c.name;
    EXPECT_GE(pic.PixelMemory(), 24) << c.name;
    c.let(pic);
    EXPECT_FALSE(pic.HasPixels()) << c.name;
    EXPECT_EQ(pic.PixelMemory(), 0) << c.name;
  }
}

TEST(RVBitmapStorage, ReadingAPackedPictureUnpacksIt) {
  TRVBitmap pic;
  Fill(pic, 2, 3, k2x3);
  pic.Pack();
  ASSERT_NE(pic.Pixels(), nullptr);
  EXPECT_TRUE(pic.HasPixels());
  EXPECT_EQ(pic.Pixels()[2], k2x3[2]);
}

TEST(RVBitmapStorage, ChangedPixelsAreNotLostToAnOlderPackedCopy) {
  TRVBitmap pic;
  Load(pic, Format0(2, 3, k2x3));
  pic.MutablePixels()[0] = 0xFF00FF00;
  EXPECT_FALSE(pic.PackedIsCurrent());
  pic.Unpack();  // must not bring back the old pixels
  EXPECT_EQ(pic.Pixels()[0], 0xFF00FF00u);
  TMemoryStream s;
  pic.SaveToStream(s);
  TRVBitmap back;
  Load(back, s.Bytes());
  EXPECT_EQ(back.Pixels()[0], 0xFF00FF00u);
}

TEST(RVBitmapStorage, PackWithoutPixelsKeepsPackedData) {
  TRVBitmap pic;
  Fill(pic, 2, 3, k2x3);
  pic.Pack();
  const std::vector<uint8_t> before(pic.PackedData(), pic.PackedData() + pic.PackedSize());
  pic.Pack();
  EXPECT_EQ(std::vector<uint8_t>(pic.PackedData(), pic.PackedData() + pic.PackedSize()), before);
}

TEST(RVBitmapStorage, DamagedPackedDataRaisesOnUse) {
  // Bytes that pass the record's size checks but break inside the stream.
  auto rec = Format0(2, 3, k2x3);
  TRVBitmap pic;
  ASSERT_NO_THROW(pic.LoadFromMemory(rec.data(), rec.size()));
  TRVBitmap copy;
  copy.Assign(pic);
  copy.Pack();
  std::vector<uint8_t> z(copy.PackedData(), copy.PackedData() + copy.PackedSize());
  z[z.size() / 2] ^= 0xFF;
  z.back() ^= 0xFF;  // the checksum too
  auto bad = Bytes().i32(2).i32(3).u8(0).i32(int32_t(z.size())).raw(z).b;
  TRVBitmap p2;
  EXPECT_THROW(Load(p2, bad), EReadError);
}

// Unpacking apart from the picture gives what the picture's own unpack gives: the same
// pixels, or the same error.
TEST(RVBitmapStorage, UnpackingApartGivesThePicturesOwnPixelsAndErrors) {
  const auto good = Zlib(PixelBytes(k2x3));
  auto damaged = good;
  damaged[damaged.size() / 2] ^= 0xFF;
  const struct {
    const char* name;
    std::vector<uint8_t> packed;
    int w, h;
  } kCases[] = {
      {"sound", good, 2, 3},
      {"more pixels than the size", good, 1, 3},
      {"fewer pixels than the size", good, 3, 3},
      {"damaged", damaged, 2, 3},
      {"cut", std::vector<uint8_t>(good.begin(), good.end() - 5), 2, 3},
      {"implausibly large", good, 4000, 4000},
  };
  auto outcome = [](auto&& unpack) {
    try {
      const std::vector<uint32_t> px = unpack();
      return std::string("pixels ") + std::to_string(px.size()) + " " + std::to_string(px.empty() ? 0 : px.back());
    } catch (const EZDecompressionError& e) {
      return std::string("error ") + e.what();
    }
  };
  for (const auto& c : kCases) {
    const auto rec = Bytes().i32(c.w).i32(c.h).u8(0).i32(int32_t(c.packed.size())).raw(c.packed).b;
    TRVBitmap pic;
    pic.LoadFromMemory(rec.data(), rec.size(), false);
    const std::string own = outcome([&] {
      pic.Unpack();
      return std::vector<uint32_t>(pic.Pixels(), pic.Pixels() + pic.PixelSize() / 4);
    });
    const std::string apart = outcome([&] {
      return TRVBitmap::UnpackPixels(c.packed.data(), int32_t(c.packed.size()), c.w, c.h);
    });
    EXPECT_EQ(apart, own) << c.name;
  }
  EXPECT_EQ(TRVBitmap::UnpackPixels(good.data(), int32_t(good.size()), 2, 3), k2x3);
}

// Pixels made apart are taken only by a picture that still holds, unpacked nowhere, the
// very packed copy they were made from.
TEST(RVBitmapStorage, PixelsMadeApartAreTakenOnlyForTheSamePackedCopy) {
  const auto rec = Format0(2, 3, k2x3);
  const struct {
    const char* name;
    void (*meanwhile)(TRVBitmap&);
    bool taken;
  } kCases[] = {
      {"nothing happened", [](TRVBitmap&) {}, true},
      {"unpacked itself", [](TRVBitmap& p) { p.Unpack(); }, false},
      {"changed and packed again",
       [](TRVBitmap& p) {
         p.MutablePixels()[0] = 0xFF00FF00;
         p.Pack();
       },
       false},
      {"given other pixels", [](TRVBitmap& p) { p.SetPixels(std::vector<uint32_t>(6, 0xFF0000FFu)); }, false},
      {"cleared", [](TRVBitmap& p) { p.Clear(); }, false},
      {"read again from the same bytes",
       [](TRVBitmap& p) {
         static const auto again = Format0(2, 3, k2x3);
         p.LoadFromMemory(again.data(), again.size(), false);
       },
       false},
      {"another size", [](TRVBitmap& p) { p.Width = 3; }, false},
  };
  for (const auto& c : kCases) {
    TRVBitmap pic;
    pic.LoadFromMemory(rec.data(), rec.size(), false);
    ASSERT_TRUE(pic.AlphaPending);
    const uint64_t stamp = pic.PackedStamp();
    std::vector<uint32_t> px = TRVBitmap::UnpackPixels(pic.PackedData(), pic.PackedSize(), 2, 3);
    const bool alpha = TRVBitmap::PartialAlphaIn(px.data(), px.size());
    c.meanwhile(pic);
    const std::vector<uint32_t> before = pic.HasPixels() ? Values(pic) : std::vector<uint32_t>{};
    EXPECT_EQ(pic.AdoptPixels(px, stamp, alpha), c.taken) << c.name;
    if (c.taken) {
      EXPECT_EQ(Values(pic), k2x3);
      EXPECT_TRUE(pic.PackedIsCurrent());
      // As its first unpack would: the alpha of 0x80112233 and 0x12345678 is found.
      EXPECT_FALSE(pic.AlphaPending);
      EXPECT_TRUE(pic.HasAlpha);
      EXPECT_TRUE(pic.DropPixels());
    } else if (!before.empty()) {
      EXPECT_EQ(Values(pic), before) << c.name;
    }
  }
}

TEST(RVBitmapStorage, ClearKeepsKeyColourRefCountAndNotOwned) {
  TRVBitmap pic;
  Fill(pic, 2, 3, k2x3);
  pic.Transparent = true;
  pic.TransparentColor = 0xFF00FF00;
  pic.RefCount = 3;
  pic.NotOwned = true;
  pic.Delay = 7;
  pic.Clear();
  EXPECT_TRUE(pic.Empty());
  EXPECT_EQ(pic.Width, 0);
  EXPECT_EQ(pic.Delay, 0);
  EXPECT_FALSE(pic.Transparent);
  EXPECT_FALSE(pic.HasAlpha);
  EXPECT_EQ(pic.TransparentColor, 0xFF00FF00u);
  EXPECT_EQ(pic.RefCount, 3);
  EXPECT_TRUE(pic.NotOwned);
}

TEST(RVBitmapStorage, CopyTakesExactlyOneStorage) {
  TRVBitmap packed;
  Fill(packed, 2, 3, k2x3);
  packed.Pack();
  packed.RefCount = 4;
  packed.Transparent = true;
  packed.TransparentColor = 0xFF123456;
  TRVBitmap d1;
  CopyRVBitmap(packed, d1);
  EXPECT_FALSE(d1.HasPixels());
  EXPECT_TRUE(d1.HasPacked());
  EXPECT_EQ(d1.RefCount, 4);
  EXPECT_TRUE(d1.Transparent);
  EXPECT_EQ(d1.TransparentColor, 0xFF123456u);
  EXPECT_EQ(Values(d1), k2x3);

  TRVBitmap unpacked;
  Load(unpacked, Format0(2, 3, k2x3));  // pixels and packed both
  TRVBitmap d2;
  CopyRVBitmap(unpacked, d2);
  EXPECT_TRUE(d2.HasPixels());
  EXPECT_FALSE(d2.HasPacked());
  EXPECT_EQ(Values(d2), k2x3);
}

TEST(RVBitmapStorage, AssignFromItselfKeepsThePicture) {
  TRVBitmap pic;
  Fill(pic, 2, 3, k2x3);
  pic.Assign(pic);
  EXPECT_EQ(Values(pic), k2x3);
}

// ---------------------------------------------------------------- in-place (not owned) pictures

TEST(RVBitmapInPlace, PackedRecordStaysInTheCallersMemory) {
  const auto rec = Format0(2, 3, k2x3);
  std::vector<uint8_t> buf = rec;
  buf.push_back(0xAB);  // whatever follows
  TRVBitmap pic;
  const uint8_t* end = pic.LoadFromMemory(buf.data(), buf.size());
  EXPECT_EQ(end, buf.data() + rec.size());
  EXPECT_TRUE(pic.NotOwned);
  EXPECT_EQ(pic.PackedData(), buf.data() + 13);
  EXPECT_TRUE(pic.HasAlpha);
  EXPECT_EQ(Values(pic), k2x3);
  // Clearing forgets the view; the memory is untouched.
  pic.Clear();
  EXPECT_TRUE(pic.Empty());
  EXPECT_EQ(std::vector<uint8_t>(buf.begin(), buf.end() - 1), rec);
}

TEST(RVBitmapInPlace, IndexedRecordStaysIndexed) {
  const std::vector<uint32_t> pal = {0xFF102030, 0x80405060};
  const auto rec = Format1(2, 2, {0, 1, 1, 0}, pal);
  TRVBitmap pic;
  pic.LoadFromMemory(rec.data(), rec.size());
  EXPECT_TRUE(pic.IsIndexed());
  EXPECT_TRUE(pic.HasAlpha);
  EXPECT_EQ(pic.IndexData(), rec.data() + 13);
  EXPECT_EQ(Values(pic), (std::vector<uint32_t>{pal[0], pal[1], pal[1], pal[0]}));
  // Copies own their memory.
  TRVBitmap copy;
  copy.Assign(pic);
  EXPECT_TRUE(copy.IsIndexed());
  EXPECT_NE(copy.IndexData(), pic.IndexData());
  // Packing a copy keeps its pixels instead of dropping them.
  copy.Pack();
  EXPECT_EQ(Values(copy), Values(pic));
}

TEST(RVBitmapInPlace, WritingNeverTouchesTheSharedMemory) {
  const auto rec = Format1(2, 1, {0, 1}, {0xFF000000, 0xFFFFFFFF});
  const auto original = rec;
  TRVBitmap pic;
  pic.LoadFromMemory(rec.data(), rec.size());
  pic.MutablePixels()[0] = 0xFF00FF00;
  EXPECT_EQ(rec, original);
  EXPECT_EQ(pic.ValueAt(0), 0xFF00FF00u);
}

TEST(RVBitmapInPlace, CutRecordIsRejected) {
  const auto rec = Format0(2, 3, k2x3);
  TRVBitmap pic;
  EXPECT_THROW(pic.LoadFromMemory(rec.data(), rec.size() - 1), EReadError);
  EXPECT_TRUE(pic.Empty());
}

// ---------------------------------------------------------------- class-library bitmaps and BMP

TEST(RVBitmapImage, Assign32BitImageCopiesAlphaAsItStands) {
  QImage img(2, 1, QImage::Format_ARGB32);
  img.setPixel(0, 0, 0x80102030);
  img.setPixel(1, 0, 0x00000000);
  TRVBitmap pic;
  pic.Assign(img);
  EXPECT_EQ(Values(pic), (std::vector<uint32_t>{0x80102030, 0x00000000}));
  EXPECT_TRUE(pic.HasAlpha);
}

TEST(RVBitmapImage, AssignOtherFormatsBecomesOpaque) {
  QImage img(2, 1, QImage::Format_RGB888);
  img.setPixel(0, 0, 0x102030);
  img.setPixel(1, 0, 0xFFFFFF);
  TBitmapImage bmp{img, true, RGBColor(0xFF, 0xFF, 0xFF)};
  TRVBitmap pic;
  pic.Assign(bmp);
  EXPECT_EQ(Values(pic), (std::vector<uint32_t>{0xFF102030, 0xFFFFFFFF}));
  EXPECT_TRUE(pic.Transparent);
  EXPECT_EQ(pic.TransparentColor, 0xFFFFFFFFu);
  EXPECT_FALSE(pic.HasAlpha);
}

TEST(RVBitmapImage, CopyToBitmapSwitchesToKeyed24BitWhenKeyFound) {
  TRVBitmap pic;
  Fill(pic, 2, 1, {0x80FF0000, 0xFF00FF00});
  pic.Transparent = true;
  pic.TransparentColor = 0xFF00FF00;
  TBitmapImage bmp;
  pic.CopyToBitmap(bmp);
  EXPECT_EQ(bmp.Image.format(), QImage::Format_RGB888);
  EXPECT_TRUE(bmp.Transparent);
  EXPECT_EQ(bmp.TransparentColor, RGBColor(0, 0xFF, 0));
  pic.Transparent = false;
  pic.CopyToBitmap(bmp);
  EXPECT_EQ(bmp.Image.format(), QImage::Format_ARGB32);
  EXPECT_FALSE(bmp.Transparent);
  EXPECT_EQ(bmp.Image.pixel(0, 0), 0x80FF0000u);
}

TEST(RVBitmapImage, BmpRoundTripKeepsAlpha) {
  TRVBitmap pic;
  Fill(pic, 2, 3, k2x3);
  TMemoryStream s;
  pic.SaveToBitmapStream(s);
  const auto& b = s.Bytes();
  ASSERT_EQ(b.size(), 54u + 24u);
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[28], 32);
  // Bottom-up: the file's first row is the picture's last row.
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 54, b.begin() + 62), PixelBytes({k2x3[4], k2x3[5]}));
  s.SetPosition(0);
  TRVBitmap back;
  back.LoadFromBitmapStream(s);
  EXPECT_EQ(Values(back), k2x3);
}

TEST(RVBitmapImage, Keyed24BitBmpRoundTrip) {
  TRVBitmap pic;
  Fill(pic, 3, 1, {0xFF102030, 0xFF00FF00, 0xFFABCDEF});
  pic.Transparent = true;
  pic.TransparentColor = 0xFF00FF00;
  TMemoryStream s;
  pic.SaveToBitmapStream(s);
  EXPECT_EQ(s.Bytes()[28], 24);
  EXPECT_EQ(s.Bytes().size(), 54u + 12u);  // one row of 9 bytes padded to 12
  s.SetPosition(0);
  TRVBitmap back;
  back.LoadFromBitmapStream(s);
  EXPECT_EQ(Values(back), (std::vector<uint32_t>{0xFF102030, 0xFF00FF00, 0xFFABCDEF}));
}

TEST(RVBitmapImage, UnreadableBmpLeavesPictureEmpty) {
  const std::vector<std::vector<uint8_t>> inputs = {
      {}, {'B', 'M'}, std::vector<uint8_t>(100, 0x41),
  };
  for (const auto& in : inputs) {
    TRVBitmap pic;
    Fill(pic, 2, 3, k2x3);
    TReadOnlyMemoryStream s(in.data(), int64_t(in.size()));
    pic.LoadFromBitmapStream(s);
    EXPECT_TRUE(pic.Empty());
  }
  // Every cut and flip of a valid file.
  TRVBitmap src;
  Fill(src, 2, 3, k2x3);
  TMemoryStream s;
  src.SaveToBitmapStream(s);
  const auto bmp = s.Bytes();
  for (size_t n = 0; n < bmp.size(); n += 3) {
    TRVBitmap pic;
    TReadOnlyMemoryStream cut(bmp.data(), int64_t(n));
    pic.LoadFromBitmapStream(cut);
    if (!pic.Empty()) {
      EXPECT_EQ(pic.PixelSize(), pic.Width * pic.Height * 4);
    }
  }
  for (size_t i = 0; i < 54; ++i) {
    auto bad = bmp;
    bad[i] ^= 0xFF;
    TRVBitmap pic;
    TReadOnlyMemoryStream in(bad.data(), int64_t(bad.size()));
    pic.LoadFromBitmapStream(in);
    if (!pic.Empty()) {
      EXPECT_EQ(pic.PixelSize(), pic.Width * pic.Height * 4);
    }
  }
}

TEST(RVBitmapImage, FindTransparentPixel) {
  TRVBitmap pic;
  Fill(pic, 3, 2, {1, 2, 3, 4, 5, 5});
  pic.TransparentColor = 5;
  TRVPoint p;
  EXPECT_FALSE(pic.FindTransparentPixel(p));
  EXPECT_EQ(p, (TRVPoint{-1, -1}));
  pic.Transparent = true;
  EXPECT_TRUE(pic.FindTransparentPixel(p));
  EXPECT_EQ(p, (TRVPoint{1, 1}));
}

}  // namespace
}  // namespace tuvo
