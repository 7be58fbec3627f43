#include "player/app_icon.h"

#include <QPixmap>

namespace tuvo {

namespace {

constexpr uint32_t kOutside = 0xFFFF00FFu;

// The default picture: a round, smiling face on a see-through background.
constexpr TIconPicture DefaultIconPicture() {
  TIconPicture icon;
  icon.Transparent = true;
  icon.TransparentColor = kOutside;
  for (int y = 0; y < kIconSide; ++y)
    for (int x = 0; x < kIconSide; ++x) {
      const int dx = 2 * x - 31, dy = 2 * y - 31;  // twice the distance from the centre
      const int d2 = dx * dx + dy * dy;
      uint32_t c = kOutside;
      if (d2 <= 30 * 30) c = 0xFF1F6F66u;                                  // outline
      if (d2 <= 27 * 27) c = 0xFF36B5A2u;                                  // face
      const int ex = dx < 0 ? dx + 11 : dx - 11, ey = dy + 7;              // eyes
      if (ex * ex + ey * ey <= 6 * 6) c = 0xFFFFFFFFu;
      if (ex * ex + (ey - 1) * (ey - 1) <= 3 * 3) c = 0xFF101010u;
      const int m2 = dx * dx + (dy - 2) * (dy - 2);                        // smile
      if (dy > 6 && m2 <= 17 * 17 && m2 >= 13 * 13) c = 0xFF101010u;
      icon.At(x, y) = c;
    }
  return icon;
}

constexpr std::array<uint8_t, kIconResourceSize> BuildIconResource() {
  std::array<uint8_t, kIconResourceSize> r{};
  const auto marker = IconMarker();
  for (size_t i = 0; i < kIconMarkerSize; ++i) r[i] = marker[i];
  // A bitmap info header in front of the image, as an icon resource carries it:
  // size 40, width 32, height 64 (image + mask), 1 plane, 24 bits.
  constexpr size_t h = kIconImageOffset - 40;
  r[h] = 40;
  r[h + 4] = 32;
  r[h + 8] = 64;
  r[h + 12] = 1;
  r[h + 14] = 24;
  r[h + 20] = static_cast<uint8_t>(kIconImageSize & 0xFF);
  r[h + 21] = static_cast<uint8_t>(kIconImageSize >> 8);
  EncodeIconImage(DefaultIconPicture(), r.data() + kIconImageOffset);
  return r;
}

}  // namespace

// Kept in the program file even though nothing reads it at compile time: the build
// finds it there by its name.
[[gnu::used]] constinit const std::array<uint8_t, kIconResourceSize> kAppIconResource = BuildIconResource();

QImage AppIconImage() {
  // Read through volatile: the compiler must not fold the constant, since the
  // program file may hold a patched icon.
  std::array<uint8_t, kIconImageSize> bytes{};
  const volatile uint8_t* src = kAppIconResource.data() + kIconImageOffset;
  for (size_t i = 0; i < kIconImageSize; ++i) bytes[i] = src[i];
  const auto pixels = DecodeIconImage(bytes.data());
  QImage image(kIconSide, kIconSide, QImage::Format_ARGB32);
  for (int y = 0; y < kIconSide; ++y)
    for (int x = 0; x < kIconSide; ++x) image.setPixel(x, y, pixels[static_cast<size_t>(y * kIconSide + x)]);
  return image;
}

QIcon AppIcon() { return QIcon(QPixmap::fromImage(AppIconImage())); }

}  // namespace tuvo
