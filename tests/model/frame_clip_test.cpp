/*
 * Checks that a frame written as a byte record reads back with the same properties, that a damaged
 * record gives null, and that a copied frame gets its own picture. The tests build on one sample
 * frame whose picture is held by a shared pointer with a separate use count, so they compare both
 * pointers and counts.
 */
#include "model/frame_clip.h"

#include <gtest/gtest.h>

#include "util/rv_bitmap.h"

namespace tuvo {
namespace {

std::unique_ptr<TTuvoFrame> SampleFrame() {
  auto f = NewTuvoFrame();
  f->Kind = fkPicture;
  f->X = -3;
  f->Y = 7;
  f->Transparent = 1;
  f->TransparentColor = 0x00FF00FF;
  f->Delay = 42;
  f->URL = "https://example.org/";
  f->ScriptId = 5;
  auto p = std::make_shared<TRVBitmap>();
  p->Width = 2;
  p->Height = 2;
  p->SetPixels({0xFF010203u, 0xFF040506u, 0xFF070809u, 0xFF0A0B0Cu});
  // Any count other than 1 will do: a picture that was read or copied must start again at 1 and
  // not inherit this.
  p->RefCount = 4;
  f->Picture = p;
  return f;
}

TEST(FrameClip, AFrameComesBackWithItsPropertiesAndOwnPicture) {
  auto f = SampleFrame();
  const std::vector<uint8_t> bytes = WriteFrameClip(*f);
  ASSERT_GE(bytes.size(), 8u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "TUVOFRM1");
  auto back = ReadFrameClip(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Kind, f->Kind);
  EXPECT_EQ(back->X, -3);
  EXPECT_EQ(back->Y, 7);
  EXPECT_EQ(back->Transparent, 1);
  EXPECT_EQ(back->TransparentColor, 0x00FF00FF);
  EXPECT_EQ(back->Delay, 42);
  EXPECT_EQ(back->URL, f->URL);
  EXPECT_EQ(back->ScriptId, 5);
  ASSERT_TRUE(back->Picture);
  EXPECT_NE(back->Picture, f->Picture);
  EXPECT_EQ(back->Picture->RefCount, 1);
  EXPECT_EQ(back->Picture->ToImage(), f->Picture->ToImage());
}

TEST(FrameClip, DamagedRecordsGiveNothing) {
  const std::vector<uint8_t> good = WriteFrameClip(*SampleFrame());
  EXPECT_FALSE(ReadFrameClip({}));
  // Cuts the record at each length short of the whole, so an end inside any field must be noticed.
  for (size_t n = 0; n < good.size(); ++n)
    EXPECT_FALSE(ReadFrameClip(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(n)))) << n;
  std::vector<uint8_t> longer = good;
  longer.push_back(0);
  EXPECT_FALSE(ReadFrameClip(longer));
  for (size_t i = 0; i < good.size(); ++i) {
    std::vector<uint8_t> flipped = good;
    flipped[i] ^= 0xFF;
    (void)ReadFrameClip(flipped);  // no crash, no hang; a result is either null or whole
  }
  std::vector<uint8_t> hugeUrl = good;
  // The sum is offset 28. With 0x7F as the top byte the length is about two thousand million, far
  // more than the record holds.
  hugeUrl[8 + 2 + 2 + 2 + 1 + 4 + 2 + 4 + 3] = 0x7F;  // URL length's top byte
  EXPECT_FALSE(ReadFrameClip(hugeUrl));
}

TEST(FrameClip, ACopyHasItsOwnPictureAndOptionallyTheSounds) {
  auto f = SampleFrame();
  auto ref = NewTuvoSound();
  ref->FileName = "a.wav";
  ref->Index = 2;
  f->Sounds.push_back(std::move(ref));
  auto plain = CopyFrameWithPicture(*f, false);
  EXPECT_TRUE(plain->Sounds.empty());
  EXPECT_NE(plain->Picture, f->Picture);
  EXPECT_EQ(plain->Picture->RefCount, 1);
  auto withSounds = CopyFrameWithPicture(*f, true);
  ASSERT_EQ(withSounds->Sounds.size(), 1u);
  EXPECT_EQ(withSounds->Sounds[0]->Index, 2);
  EXPECT_NE(withSounds->Sounds[0].get(), f->Sounds[0].get());
}

}  // namespace
}  // namespace tuvo
