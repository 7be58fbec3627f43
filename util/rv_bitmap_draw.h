// Process-wide settings of picture drawing: the checkerboard behind see-through pixels.
#pragma once

#include "util/colors.h"

namespace tuvo {

// Squares of this many pixels; the top-left square has the first colour.
inline constexpr int kCheckerSquare = 6;

struct TCheckerboardColors {
  TColor first = clBtnFace;
  TColor second = clWhite;
};

TCheckerboardColors CheckerboardColors();
void SetCheckerboardColors(TColor first, TColor second);

// Resampling filters by index: nearest, linear, linear, spline.
enum TRVResizeFilter : int { rfNearest = 0, rfLinear = 1, rfLinear2 = 2, rfSpline = 3 };

}  // namespace tuvo
