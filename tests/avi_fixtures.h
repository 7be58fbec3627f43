// AVI files built by hand from the RIFF layout, for the import tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "project_fixtures.h"

namespace tuvo::fixtures {

// An uncompressed AVI of 24 bits (rows bottom-up, padded to 4 bytes), or of 8 bits with
// RLE8 frames when rle is given. Layout: RIFF 'AVI ' { LIST hdrl { avih, LIST strl
// { strh, strf } }, LIST movi { 00db... } }.
inline std::vector<uint8_t> MakeAvi(int w, int h, uint32_t scale, uint32_t rate, const std::vector<std::vector<uint8_t>>& frames,
                             bool rle = false, const std::vector<uint32_t>& palette = {}) {
  auto chunk = [](const char* id, const std::vector<uint8_t>& body) {
    Bytes b;
    for (int i = 0; i < 4; ++i) b.i8(uint8_t(id[i]));
    b.i32(int32_t(body.size())).raw(body);
    if (body.size() & 1) b.i8(0);
    return b.b;
  };
  auto list = [&](const char* type, const std::vector<uint8_t>& body) {
    Bytes b;
    for (int i = 0; i < 4; ++i) b.i8(uint8_t(type[i]));
    b.raw(body);
    return chunk("LIST", b.b);
  };
  Bytes avih;
  avih.i32(int32_t(1000000 * scale / std::max(rate, 1u))).i32(0).i32(0).i32(0x10).i32(int32_t(frames.size()));
  avih.i32(0).i32(1).i32(0).i32(w).i32(h).i32(0).i32(0).i32(0).i32(0);
  Bytes strh;
  strh.raw({'v', 'i', 'd', 's'}).raw(rle ? std::vector<uint8_t>{'m', 'r', 'l', 'e'} : std::vector<uint8_t>{0, 0, 0, 0});
  strh.i32(0).i32(0).i32(0).i32(int32_t(scale)).i32(int32_t(rate)).i32(0).i32(int32_t(frames.size()));
  strh.i32(0).i32(-1).i32(0).i32(0).i32(0);
  Bytes strf;
  strf.i32(40).i32(w).i32(h).i16(1).i16(rle ? 8 : 24).i32(rle ? 1 : 0).i32(0).i32(0).i32(0);
  strf.i32(int32_t(palette.size())).i32(0);
  for (uint32_t c : palette) strf.i32(int32_t(c & 0xFFFFFF));
  std::vector<uint8_t> strl = chunk("strh", strh.b);
  const auto f = chunk("strf", strf.b);
  strl.insert(strl.end(), f.begin(), f.end());
  std::vector<uint8_t> hdrl = chunk("avih", avih.b);
  const auto s = list("strl", strl);
  hdrl.insert(hdrl.end(), s.begin(), s.end());
  std::vector<uint8_t> movi;
  for (const auto& fr : frames) {
    const auto c = chunk(rle ? "00dc" : "00db", fr);
    movi.insert(movi.end(), c.begin(), c.end());
  }
  Bytes body;
  body.raw({'A', 'V', 'I', ' '}).raw(list("hdrl", hdrl)).raw(list("movi", movi));
  return chunk("RIFF", body.b);
}

// A 24-bit frame of one colour (0xRRGGBB) with the top-left pixel in another.
inline std::vector<uint8_t> Rgb24Frame(int w, int h, uint32_t colour, uint32_t topLeft) {
  const int stride = (w * 3 + 3) / 4 * 4;
  std::vector<uint8_t> px(size_t(stride) * h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t c = (x == 0 && y == 0) ? topLeft : colour;
      uint8_t* p = px.data() + size_t(h - 1 - y) * stride + x * 3;  // bottom-up
      p[0] = uint8_t(c);
      p[1] = uint8_t(c >> 8);
      p[2] = uint8_t(c >> 16);
    }
  return px;
}

}  // namespace tuvo::fixtures
