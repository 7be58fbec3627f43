// The program icon of the player: a 32 x 32 image compiled into every player
// program behind the UTF-16 name "MAINICON". A build writes the character's own
// icon over it inside the stand-alone program, so the running program shows that
// one as its window, tray and About icon.
#pragma once

#include <array>
#include <cstdint>

#include <QIcon>
#include <QImage>

#include "model/icon_resource.h"

namespace tuvo {

// The icon bytes as the program file holds them (marker, header, image, mask).
extern const std::array<uint8_t, kIconResourceSize> kAppIconResource;

// The icon as it is in the running program (read from memory, so a patched file
// gives the patched picture): 32 x 32 ARGB32, masked pixels fully transparent.
QImage AppIconImage();
QIcon AppIcon();

// The same icon under the names the windows use.
inline QIcon ApplicationIcon() { return AppIcon(); }
// Premultiplied, for painting.
inline QImage ApplicationIconImage() { return AppIconImage().convertToFormat(QImage::Format_ARGB32_Premultiplied); }

}  // namespace tuvo
