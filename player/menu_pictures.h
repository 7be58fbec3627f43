// Pictures of the project's menu items.
#pragma once

#include <QImage>
#include <cstdint>

#include "util/stream.h"

namespace tuvo {

// The item's picture stream read as a bitmap; with UseKeyColour the pixels of KeyColour
// (0x00BBGGRR) are see-through. A null image for an empty stream or one that is not a
// picture, so one bad picture costs only that item its image.
QImage MenuPicture(const TMemoryStream& PictureStream, bool UseKeyColour, int32_t KeyColour);

}  // namespace tuvo
