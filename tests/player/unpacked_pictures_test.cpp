// The bounded set of pictures a character keeps unpacked after showing them.
#include "player/unpacked_pictures.h"

#include <gtest/gtest.h>

#include <vector>

namespace tuvo {
namespace {

// A packed 8 x 8 picture (256 bytes unpacked) of one colour.
std::shared_ptr<TRVBitmap> Packed(uint32_t colour) {
  auto p = std::make_shared<TRVBitmap>();
  p->Width = 8;
  p->Height = 8;
  p->SetPixels(std::vector<uint32_t>(64, colour));
  p->Pack();
  p->Pixels();  // shown: unpacked as the window draws it
  return p;
}

TEST(UnpackedPictures, TheLeastRecentlyShownGoFirstAndComeBackWhenShownAgain) {
  TUnpackedPictures set(3 * 256);
  std::vector<std::shared_ptr<TRVBitmap>> p;
  for (uint32_t i = 0; i < 5; ++i) p.push_back(Packed(0xFF000000u | i));
  for (int i : {0, 1, 2}) set.Shown(p[size_t(i)]);
  EXPECT_EQ(set.HeldBytes(), 3 * 256);
  set.Shown(p[0]);  // shown again: now the most recent
  set.Shown(p[3]);  // over the budget: 1 was the least recently shown
  EXPECT_TRUE(p[0]->HasPixels());
  EXPECT_FALSE(p[1]->HasPixels());
  EXPECT_TRUE(p[2]->HasPixels());
  EXPECT_TRUE(p[3]->HasPixels());
  EXPECT_EQ(set.HeldBytes(), 3 * 256);
  // A dropped picture keeps its packed copy and unpacks to the same pixels.
  ASSERT_NE(p[1]->Pixels(), nullptr);
  EXPECT_EQ(p[1]->Pixels()[63], 0xFF000001u);
}

TEST(UnpackedPictures, ChangedPixelsAndPicturesThatWentAreNeverLost) {
  TUnpackedPictures set(256);
  auto changed = Packed(0xFF112233u);
  set.Shown(changed);
  changed->MutablePixels()[0] = 0xFF445566u;  // the packed copy is out of date now
  auto gone = Packed(0xFF000000u);
  set.Shown(gone);
  // Over the budget, but the changed pixels exist nowhere else: kept.
  EXPECT_TRUE(changed->HasPixels());
  EXPECT_EQ(changed->Pixels()[0], 0xFF445566u);
  gone.reset();  // its project went
  auto next = Packed(0xFF000001u);
  set.Shown(next);
  EXPECT_TRUE(next->HasPixels());
  EXPECT_LE(set.HeldBytes(), 256);
}

TEST(UnpackedPictures, TheOneJustShownStaysEvenAboveTheBudget) {
  TUnpackedPictures set(10);
  auto big = Packed(0xFF000000u);
  set.Shown(big);
  EXPECT_TRUE(big->HasPixels());
  set.SetBudget(0);
  EXPECT_TRUE(big->HasPixels());
  set.Shown(nullptr);
  EXPECT_EQ(set.HeldBytes(), 256);
}

}  // namespace
}  // namespace tuvo
