/*
 * Decodes a menu item's picture bytes to 32-bit ARGB and can clear one colour to transparent.
 */
#include "player/menu_pictures.h"

namespace tuvo {

QImage MenuPicture(const TMemoryStream& PictureStream, bool UseKeyColour, int32_t KeyColour) {
  const auto& bytes = PictureStream.Bytes();
  if (bytes.empty()) return {};
  QImage image;
  if (!image.loadFromData(bytes.data(), static_cast<int>(bytes.size()))) return {};
  image = image.convertToFormat(QImage::Format_ARGB32);
  if (UseKeyColour) {
    // Red and blue swap places: 0x000000FF becomes 0xFFFF0000. With full alpha in the key, only
    // opaque pixels can match.
    const uint32_t key = 0xFF000000u | ((KeyColour & 0xFF) << 16) | (KeyColour & 0xFF00) | ((KeyColour >> 16) & 0xFF);
    for (int y = 0; y < image.height(); ++y) {
      auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
      for (int x = 0; x < image.width(); ++x)
        if (row[x] == key) row[x] = 0;
    }
  }
  return image;
}

}  // namespace tuvo
