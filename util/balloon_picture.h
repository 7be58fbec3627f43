// The picture of a speech balloon that the player's and the editor's balloon windows
// share: a rounded box with a tail below it, on a key colour that the window's mask
// leaves out.
#pragma once

#include <QImage>

#include "util/colors.h"

namespace tuvo {

// A box of W x H (its outline black, filled with the tooltip colour) and an 8-row tail
// at a sixteenth of its width, on key. W is clamped to 1..maxSide and H to
// 1..maxSide - 8, so the picture is at most maxSide high.
QImage DrawBalloonPicture(int W, int H, TColor key, int maxSide);

}  // namespace tuvo
