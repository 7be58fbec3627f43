#include "player/app_icon.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <fstream>
#include <iterator>
#include <vector>

#include "player/features.h"

namespace tuvo {
namespace {

TEST(AppIconTest, DefaultIconIsRoundOnATransparentBackground) {
  const QImage icon = AppIconImage();
  ASSERT_EQ(icon.size(), QSize(32, 32));
  EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(icon.pixel(31, 31)), 0);
  EXPECT_EQ(qAlpha(icon.pixel(16, 16)), 255);
  int argc = 1;
  char name[] = "app_icon_test";
  char* argv[] = {name, nullptr};
  QGuiApplication app(argc, argv);
  EXPECT_FALSE(AppIcon().isNull());
}

TEST(AppIconTest, PlayerProgramCarriesTheIconBehindItsLastMarker) {
  std::ifstream in(TUVO_PLAYER_BIN, std::ios::binary);
  const std::vector<uint8_t> program{std::istreambuf_iterator<char>(in), {}};
  const auto marker = IconMarker();
  auto last = std::find_end(program.begin(), program.end(), marker.begin(), marker.end());
  ASSERT_NE(last, program.end());
  ASSERT_GE(program.end() - last, static_cast<long>(kIconResourceSize));
  EXPECT_TRUE(std::equal(kAppIconResource.begin(), kAppIconResource.end(), last));
}

TEST(AppIconTest, EngineBuiltOnceReportsEveryFeatureUnlessAVariantSaysOtherwise) {
  // The test program links no variant unit: it counts as the full player.
  EXPECT_EQ(PlayerLeftOutFeatures(), 0);
  EXPECT_TRUE(PlayerHasFeature(kPlayerFeatureXml));
  SetPlayerLeftOutFeatures(kPlayerFeatureXml | kPlayerFeatureNet);
  EXPECT_FALSE(PlayerHasFeature(kPlayerFeatureXml));
  EXPECT_TRUE(PlayerHasFeature(kPlayerFeatureGif));
  SetPlayerLeftOutFeatures(0);
  static_assert(kLeftOutFeatures == 0, "built without TUVO_NO_FEATURE_* definitions");
}

}  // namespace
}  // namespace tuvo
