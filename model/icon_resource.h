// The program icon inside a player program: after the resource name "MAINICON" in
// UTF-16 come 46 header bytes, then the 32 x 32 colour image (24 bits, rows from
// the bottom, blue-green-red) and its transparency mask (1 bit per pixel, rows from
// the bottom, leftmost pixel in the highest bit). The build patches it; the player
// shows it as its window, tray and About icon.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tuvo {

constexpr int kIconSide = 32;
constexpr size_t kIconMarkerSize = 16;        // "MAINICON" in UTF-16
constexpr size_t kIconImageOffset = 62;       // from the start of the marker
constexpr size_t kIconColourSize = 32 * 32 * 3;
constexpr size_t kIconMaskSize = 32 * 4;
constexpr size_t kIconImageSize = kIconColourSize + kIconMaskSize;
constexpr size_t kIconResourceSize = kIconImageOffset + kIconImageSize;  // 3262

// A 32 x 32 program icon: pixels 0xAARRGGBB, row 0 at the top. With Transparent
// set, pixels equal to TransparentColor are see-through.
struct TIconPicture {
  std::array<uint32_t, kIconSide * kIconSide> Pixels{};
  bool Transparent = false;
  uint32_t TransparentColor = 0;
  constexpr uint32_t& At(int x, int y) { return Pixels[static_cast<size_t>(y * kIconSide + x)]; }
  constexpr uint32_t At(int x, int y) const { return Pixels[static_cast<size_t>(y * kIconSide + x)]; }
  // The whole pixel value counts, alpha too: the zero padding around a small picture
  // is no black key pixel.
  constexpr bool IsKey(int x, int y) const { return Transparent && At(x, y) == TransparentColor; }
};

// The UTF-16 marker bytes (M, 0, A, 0, ... N, 0).
constexpr std::array<uint8_t, kIconMarkerSize> IconMarker() {
  constexpr char kName[] = "MAINICON";
  std::array<uint8_t, kIconMarkerSize> m{};
  for (size_t i = 0; i < 8; ++i) m[i * 2] = static_cast<uint8_t>(kName[i]);
  return m;
}

// Writes the colour image and the mask (kIconImageSize bytes) at dest.
template <typename Out>
constexpr void EncodeIconImage(const TIconPicture& icon, Out dest) {
  size_t o = 0;
  for (int y = kIconSide - 1; y >= 0; --y)
    for (int x = 0; x < kIconSide; ++x) {
      uint32_t p = icon.IsKey(x, y) ? 0 : icon.At(x, y);
      dest[o++] = static_cast<uint8_t>(p & 0xFF);
      dest[o++] = static_cast<uint8_t>((p >> 8) & 0xFF);
      dest[o++] = static_cast<uint8_t>((p >> 16) & 0xFF);
    }
  for (int y = kIconSide - 1; y >= 0; --y)
    for (int b = 0; b < 4; ++b) {
      uint8_t bits = 0;
      for (int k = 0; k < 8; ++k)
        if (icon.IsKey(b * 8 + k, y)) bits |= static_cast<uint8_t>(0x80 >> k);
      dest[o++] = bits;
    }
}

// Reads an image written by EncodeIconImage: opaque pixels get alpha 255, masked
// pixels are 0 (fully transparent).
template <typename In>
constexpr std::array<uint32_t, kIconSide * kIconSide> DecodeIconImage(In src) {
  std::array<uint32_t, kIconSide * kIconSide> px{};
  size_t o = 0;
  for (int y = kIconSide - 1; y >= 0; --y)
    for (int x = 0; x < kIconSide; ++x) {
      uint32_t b = src[o], g = src[o + 1], r = src[o + 2];
      o += 3;
      px[static_cast<size_t>(y * kIconSide + x)] = 0xFF000000u | (r << 16) | (g << 8) | b;
    }
  for (int y = kIconSide - 1; y >= 0; --y)
    for (int b = 0; b < 4; ++b) {
      uint8_t bits = src[o++];
      for (int k = 0; k < 8; ++k)
        if (bits & (0x80 >> k)) px[static_cast<size_t>(y * kIconSide + b * 8 + k)] = 0;
    }
  return px;
}

}  // namespace tuvo
