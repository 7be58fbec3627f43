// Pictures set up and read back pixel by pixel, for the picture tests.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "util/rv_bitmap.h"

namespace tuvo {

// An unpacked picture of w x h holding px, row by row.
inline void Fill(TRVBitmap& pic, int w, int h, std::vector<uint32_t> px) {
  pic.Clear();
  pic.Width = uint16_t(w);
  pic.Height = uint16_t(h);
  pic.SetPixels(std::move(px));
  pic.Changed();
}

// Every pixel's value, unpacking the picture first.
inline std::vector<uint32_t> Values(TRVBitmap& pic) {
  std::vector<uint32_t> v;
  pic.Pixels();
  for (size_t i = 0; i < size_t(pic.Width) * pic.Height; ++i) v.push_back(pic.ValueAt(i));
  return v;
}

}  // namespace tuvo
