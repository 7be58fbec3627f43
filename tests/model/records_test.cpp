/*
 * Pins down the stored form and default values of the model's small records. Byte tests compare
 * what the writers produce with sequences built by Bytes, then read the same bytes back, so writer
 * and reader are held to one layout. Cut or forged input has to end in EReadError, not in a short
 * or made-up value. The remaining tests check fresh records from the New functions and how
 * AssignFrame moves picture counts between frames.
 */
#include "model/records.h"

#include <gtest/gtest.h>

#include "model/byte_builder.h"
#include "util/rv_bitmap.h"

namespace tuvo {
namespace {

using test::Bytes;

// Values 0 to 254 take one byte. A first byte of 255 announces an Int32, so 255 itself needs the
// long form, five bytes in all, and so does -1.
TEST(CompactCount, GoldenBytes) {
  struct Case {
    int32_t value;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {0, Bytes().U8(0)},
      {1, Bytes().U8(1)},
      {254, Bytes().U8(254)},
      {255, Bytes().U8(255).I32(255)},
      {256, Bytes().U8(255).I32(256)},
      {100000, Bytes().U8(255).I32(100000)},
      {0x7FFFFFFF, Bytes().U8(255).I32(0x7FFFFFFF)},
      {-1, Bytes().U8(255).I32(-1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    TMemoryStream s;
    WriteCompactInt(c.value, s);
    EXPECT_EQ(s.Bytes(), c.bytes);
    // Writing left the position at the end, so the read has to start again from 0.
    s.SetPosition(0);
    EXPECT_EQ(ReadCompactInt(s), c.value);
    // Nothing may be left over: a reader that took too few bytes would shift every field after it.
    EXPECT_EQ(s.Remaining(), 0);
  }
}

TEST(CompactCount, TruncatedLongFormRaisesReadError) {
  // The whole long form is 5 bytes: keep 0 lacks even the marker, 1 has only the marker, and 2 to
  // 4 cut into the Int32.
  for (size_t keep = 0; keep < 5; ++keep) {
    std::vector<uint8_t> bytes = Bytes().U8(255).I32(1000);
    bytes.resize(keep);
    TMemoryStream s(bytes);
    EXPECT_THROW(ReadCompactInt(s), EReadError) << keep;
  }
}

TEST(CompactCount, CountLargerThanTheBytesLeftIsRefused) {
  // 1000 records of at least 4 bytes cannot fit in 8 bytes.
  TMemoryStream forged(Bytes().U8(255).I32(1000).I32(0).I32(0));
  EXPECT_THROW(ReadCompactCount(forged, 4), EReadError);
  TMemoryStream negative(Bytes().U8(255).I32(-5));
  EXPECT_THROW(ReadCompactCount(negative, 1), EReadError);
  // The limit itself is allowed: 2 records of 4 bytes need exactly the 8 bytes left.
  TMemoryStream fits(Bytes().U8(2).I32(0).I32(0));
  EXPECT_EQ(ReadCompactCount(fits, 4), 2);
  // ReadCheckedCount takes a plain Int32 without the marker byte. No bytes follow it here, so not
  // even one record could fit.
  TMemoryStream plain(Bytes().I32(0x7FFFFFFF));
  EXPECT_THROW(ReadCheckedCount(plain, 1), EReadError);
}

TEST(Records, NewAnimationDefaults) {
  auto e = NewTuvoEvent();
  EXPECT_EQ(e->Id, -1);
  EXPECT_EQ(e->LoopCount, 2);  // plays twice per start
  EXPECT_EQ(e->Alpha, 255);    // at full opacity
  EXPECT_EQ(e->StartX, "<%RANDOM_SCREEN_WIDTH%>");
  EXPECT_EQ(e->StartY, "<%RANDOM_SCREEN_HEIGHT%>");
  EXPECT_EQ(e->LegacySize1, 80);
  EXPECT_EQ(e->LegacySize2, 80);
  EXPECT_EQ(e->Group, 0);
  EXPECT_EQ(e->MovementType, 0);
  EXPECT_EQ(e->Cursor, 0);
  EXPECT_EQ(e->FrameIndex, 0);
  ASSERT_EQ(e->OldActions.size(), 11u);
  for (const auto& a : e->OldActions) {
    EXPECT_EQ(a->Name, "[none]");
    EXPECT_EQ(a->ActionId, -1);
  }
  for (int32_t id : e->EventScripts) EXPECT_EQ(id, -1);
  EXPECT_EQ(e->Cache.Size(), 0);
  EXPECT_TRUE(e->Frames.empty());
}

TEST(Records, NewFrameSoundAndMenuDefaults) {
  auto f = NewTuvoFrame();
  EXPECT_EQ(f->Kind, fkPicture);
  EXPECT_EQ(f->Delay, 15);
  EXPECT_EQ(f->ScriptId, -1);
  EXPECT_EQ(f->Transparent, 0);
  EXPECT_EQ(f->Picture, nullptr);
  auto s = NewTuvoSound();
  EXPECT_EQ(s->Kind, 101);
  EXPECT_EQ(s->Mode, 1);
  EXPECT_EQ(s->Index, -1);
  EXPECT_EQ(s->Size, 0);
  auto m = NewTuvoMenu();
  EXPECT_EQ(m->Flags, 3);  // visible and enabled
  EXPECT_EQ(m->ScriptId, -1);
  EXPECT_EQ(m->TransparentColor, 0);
  auto p = NewPlayList();
  EXPECT_EQ(p->Reserved, 0);
  EXPECT_EQ(p->PlayRandom, 0);
}

TEST(Records, EventNamesInSlotOrder) {
  EXPECT_STREQ(kAnimationEventNames[aeAnimationStart], "OnAnimationStart");
  EXPECT_STREQ(kAnimationEventNames[aeHitTaskBar], "OnHitTaskBar");
  EXPECT_STREQ(kAnimationEventNames[aeDoubleClick], "OnDoubleClick");
  EXPECT_EQ(kEventScriptCount, 15);
}

TEST(MovementParams, GoldenBytesAndRoundTrip) {
  // Kind 9 is stored as its kind byte alone, while mpInteger and mpAnimation add an Int32. The
  // four entries take 5 + 5 + 1 + 5 = 16 bytes.
  std::vector<TMovementParam> params = {{mpInteger, 5}, {mpAnimation, 0}, {9, 0}, {mpInteger, -3}};
  std::vector<uint8_t> expected = Bytes().U8(1).I32(5).U8(2).I32(0).U8(9).U8(1).I32(-3);
  EXPECT_EQ(WriteMovementParams(params), expected);
  EXPECT_EQ(ReadMovementParams(expected), params);
  EXPECT_TRUE(ReadMovementParams({}).empty());
}

TEST(MovementParams, TruncatedValueRaisesReadError) {
  std::vector<uint8_t> bytes = Bytes().U8(1).I32(5).U8(2).I32(7);
  // Starts at 1 because zero bytes are a valid empty list.
  for (size_t keep = 1; keep < bytes.size(); ++keep) {
    if (keep == 5) continue;  // a whole first entry
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(keep));
    EXPECT_THROW(ReadMovementParams(cut), EReadError) << keep;
  }
}

TEST(Records, AssignFrameMovesThePictureCount) {
  auto p = std::make_shared<TRVBitmap>();
  auto q = std::make_shared<TRVBitmap>();
  // RefCount is a field of the bitmap, separate from the shared_ptr's own count. Setting Picture
  // directly does not change it, so the test enters one holder for each bitmap by hand.
  p->RefCount = 1;
  q->RefCount = 1;
  TTuvoFrame source, dest;
  source.Picture = p;
  source.Delay = 40;
  source.X = 3;
  source.URL = "http://x";
  source.ScriptId = 7;
  source.TransparentColor = 0x336699;
  source.Sounds.push_back(NewTuvoSound());
  dest.Picture = q;
  AssignFrame(source, dest);
  // The copy adds dest as a holder of p, from 1 to 2, and takes it off q, from 1 to 0.
  EXPECT_EQ(p->RefCount, 2);
  EXPECT_EQ(q->RefCount, 0);
  EXPECT_EQ(dest.Picture, p);
  EXPECT_EQ(dest.Delay, 40);
  EXPECT_EQ(dest.X, 3);
  EXPECT_EQ(dest.URL, "http://x");
  EXPECT_EQ(dest.ScriptId, 7);
  EXPECT_EQ(dest.TransparentColor, 0x336699);
  EXPECT_TRUE(dest.Sounds.empty());  // sounds stay

  AssignFrame(dest, dest);  // onto itself: unchanged
  EXPECT_EQ(p->RefCount, 2);

  TTuvoFrame empty;
  AssignFrame(empty, dest);  // no source picture: dest lets go of its own
  // From 2 back to 1: source still holds p.
  EXPECT_EQ(p->RefCount, 1);
  EXPECT_EQ(dest.Picture, nullptr);
}

}  // namespace
}  // namespace tuvo

namespace tuvo {
namespace {

TEST(ZStringReader, NeedsItsEndByte) {
  std::string longText(700, 'q');
  // The last string is a lone "c", so the fourth read runs out of bytes before it meets a 0.
  TMemoryStream s(test::Bytes().Z(longText).Z("").Z("b").U8('c').get());
  EXPECT_EQ(ReadZString(s), longText);
  EXPECT_EQ(ReadZString(s), "");
  EXPECT_EQ(ReadZString(s), "b");
  EXPECT_THROW(ReadZString(s), EReadError);  // "c" without its 0 byte
  // Even an empty string takes one byte, its 0, so an empty stream holds no string at all.
  TMemoryStream empty;
  EXPECT_THROW(ReadZString(empty), EReadError);
}

}  // namespace
}  // namespace tuvo
