/*
 * Checks the default icon, the icon bytes inside the built player program, and the process-wide
 * set of left-out features. The program is read from disk as raw bytes and searched for its last
 * marker, where the icon resource must stand whole. The feature test changes shared state, so it
 * expects 0 at its start and sets 0 again at its end.
 */
#include "player/app_icon.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <cstring>
#include <fstream>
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
  // The application object keeps references to argc and argv, so they are declared before it and
  // outlive it.
  char name[] = "app_icon_test";
  char* argv[] = {name, nullptr};
  QGuiApplication app(argc, argv);
  EXPECT_FALSE(AppIcon().isNull());
}

TEST(AppIconTest, PlayerProgramCarriesTheIconBehindItsLastMarker) {
  // Read in one piece and searched with the C library: the program of a sanitizer
  // build is tens of megabytes.
  std::ifstream in(TUVO_PLAYER_BIN, std::ios::binary | std::ios::ate);
  std::vector<uint8_t> program(static_cast<size_t>(in.tellg()));
  in.seekg(0);
  ASSERT_TRUE(in.read(reinterpret_cast<char*>(program.data()), static_cast<std::streamsize>(program.size())));
  const auto marker = IconMarker();
  const uint8_t* last = nullptr;
  // Going on one byte after each hit also finds overlapping markers. The loop ends when no bytes
  // are left or nothing more is found.
  for (const uint8_t* p = program.data(); const size_t left = program.size() - static_cast<size_t>(p - program.data());) {
    const void* hit = ::memmem(p, left, marker.data(), marker.size());
    if (!hit) break;
    last = static_cast<const uint8_t*>(hit);
    p = last + 1;
  }
  ASSERT_NE(last, nullptr);
  // Without this many bytes after the marker the comparison below would run past the buffer.
  ASSERT_GE(program.data() + program.size() - last, static_cast<long>(kIconResourceSize));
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
