// Project files built by hand from the documented layout, shared by the model's and
// the player's tests so both readers are checked against the same bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/forms/form_objects.h"
#include "util/compression.h"
#include "util/rv_bitmap.h"

namespace tuvo::fixtures {

// A picture of one colour, counted as used once.
inline std::shared_ptr<TRVBitmap> Picture(uint16_t w, uint16_t h, uint32_t colour) {
  auto p = std::make_shared<TRVBitmap>();
  p->Width = w;
  p->Height = h;
  p->SetPixels(std::vector<uint32_t>(size_t(w) * h, colour));
  p->RefCount = 1;
  return p;
}

// Little-endian byte builder.
struct Bytes {
  std::vector<uint8_t> b;
  Bytes& i8(uint8_t v) {
    b.push_back(v);
    return *this;
  }
  Bytes& i16(int v) {
    i8(uint8_t(v));
    return i8(uint8_t(v >> 8));
  }
  Bytes& i32(int32_t v) {
    for (int i = 0; i < 4; ++i) i8(uint8_t(uint32_t(v) >> (8 * i)));
    return *this;
  }
  Bytes& z(const std::string& s) {
    b.insert(b.end(), s.begin(), s.end());
    return i8(0);
  }
  Bytes& shortStr(const std::string& s) {
    i8(uint8_t(s.size()));
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
  Bytes& raw(const std::vector<uint8_t>& v) {
    b.insert(b.end(), v.begin(), v.end());
    return *this;
  }
  Bytes& section(int tag, const Bytes& body) {
    i16(tag).i32(int32_t(body.b.size()));
    return raw(body.b);
  }
};

// A TRVBitmap record of format 0 holding the given pixels.
inline std::vector<uint8_t> PictureRecord(int w, int h, const std::vector<uint32_t>& pixels) {
  std::vector<uint8_t> px;
  for (uint32_t p : pixels)
    for (int i = 0; i < 4; ++i) px.push_back(uint8_t(p >> (8 * i)));
  const auto packed = CompressBuffer(px);
  return Bytes().i32(w).i32(h).i8(0).i32(int32_t(packed.size())).raw(packed).b;
}

// A Windows BMP of 32 bits per pixel (40-byte header, rows bottom-up), pixels row by
// row from the top as 0xAARRGGBB.
inline std::vector<uint8_t> Bmp32(int w, int h, const std::vector<uint32_t>& pixels) {
  Bytes b;
  const int32_t image = w * h * 4;
  b.i8('B').i8('M').i32(54 + image).i32(0).i32(54);
  b.i32(40).i32(w).i32(h).i16(1).i16(32).i32(0).i32(image).i32(0).i32(0).i32(0).i32(0);
  for (int y = h - 1; y >= 0; --y)
    for (int x = 0; x < w; ++x) b.i32(int32_t(pixels[size_t(y * w + x)]));
  return b.b;
}

// The cursor section: one item, hot spot (1, 0), key colour magenta, a 2x2 picture
// whose bottom-left pixel is magenta.
inline Bytes CursorSectionBody() {
  const auto bmp = Bmp32(2, 2, {0xFF102030u, 0xFF405060u, 0xFFFF00FFu, 0xFF708090u});
  return Bytes().i32(1).i32(0).i32(1).i32(1).i32(0).i32(2).i32(0xFF00FF).i32(2).i32(2).i32(int32_t(bmp.size())).raw(bmp);
}

// The animation head up to the frame count: id, name, sizes, group, loop, alpha, start
// texts, movement, extension block and event-script ids.
inline Bytes AnimationHead(int32_t id, const std::string& name, int w, int h, int group, int loop, uint8_t alpha,
                           const std::string& x, const std::string& y, const std::vector<uint8_t>& movement,
                           const std::vector<uint8_t>& extension, const std::vector<int32_t>& events) {
  Bytes a;
  a.i32(id).shortStr(name).i16(h).i16(w).i16(group).i16(loop).i8(alpha).shortStr(x).shortStr(y);
  if (movement.empty()) {
    a.i8(0);
  } else {
    a.i8(5).i32(int32_t(movement.size())).raw(movement);
  }
  if (extension.empty()) {
    a.i8(0);
  } else {
    a.i8(1).i32(int32_t(extension.size())).raw(extension);
  }
  a.i32(int32_t(events.size()));
  for (int32_t e : events) a.i32(e);
  return a;
}

// A picture frame: offsets, delay, pool index, key, mask bytes, sound references, script.
inline Bytes PictureFrame(int x, int y, int delay, int32_t pool, uint8_t transparent, int32_t colour,
                          const std::vector<uint8_t>& mask, const std::vector<std::pair<int32_t, uint8_t>>& sounds,
                          int32_t script) {
  Bytes f;
  f.i16(51).i16(x).i16(y).i16(delay).i32(pool).i8(transparent);
  f.i8(uint8_t(colour)).i8(uint8_t(colour >> 8)).i8(uint8_t(colour >> 16)).i16(delay);
  f.i32(int32_t(mask.size())).raw(mask);
  f.i8(uint8_t(sounds.size()));
  for (const auto& [index, mode] : sounds) f.i32(index).i8(mode);
  return f.i32(script);
}

// The smallest project that still has one of most sections. Its frame's sound is not
// real audio, so a player stops at the first frame; without the sound it plays for ever.
inline std::vector<uint8_t> TinyContent(bool frameSound = true) {
  Bytes c;
  c.z("KPF2");
  c.section(140, Bytes().i32(2).i32(1).i32(1).z("s").z("").i32(1).i32(0).i32(0).i32(0));
  c.section(651, Bytes().i8(1).raw(PictureRecord(1, 1, {0xFF336699u})));
  std::vector<int32_t> events(15, -1);
  events[0] = 1;
  Bytes anim;
  anim.i8(1).raw(AnimationHead(1, "a", 1, 1, 0, 2, 255, "x", "y", {}, {}, events).b).i32(1);
  std::vector<std::pair<int32_t, uint8_t>> sounds;
  if (frameSound) sounds.push_back({0, 1});
  anim.raw(PictureFrame(0, 0, 15, 0, 0, 0x00336699, {}, sounds, -1).b).i32(0);
  c.section(652, anim);
  c.section(129, Bytes().i32(1).i16(101).z("s.wav").i32(2).i8('a').i8('b'));
  c.section(131, Bytes().i32(3).i8(0).i8(1).i8(1));
  c.section(399, Bytes().i32(2).i8(1).i32(1).shortStr("v").i8(0).i32(5));
  c.section(255, Bytes());
  return c.b;
}

// Every section both readers know, and some they skip, in the writer's order.
inline std::vector<uint8_t> RichContent() {
  Bytes c;
  c.z("KPF2");
  Bytes scripts;
  scripts.i32(4).i32(2);
  scripts.i32(1).z("one").z("first").i32(1).i32(0).i32(2).i32(1).z("Run").i32(20).i32(1).i32(8).i32(12).i32(2);
  scripts.i32(2).z("two").z("").i32(1).i32(0).i32(0).i32(0);
  c.section(140, scripts);
  c.section(651, Bytes()
                     .i8(2)
                     .raw(PictureRecord(2, 2, {0xFF112233u, 0xFF445566u, 0xFF112233u, 0x80FFFFFFu}))
                     .raw(PictureRecord(1, 1, {0xFF000000u})));
  Bytes anim;
  anim.i8(2);
  anim.raw(AnimationHead(7, "walk", 2, 2, 0, 0, 200, "1", "2", {1, 3, 0, 0, 0, 2, 7, 0, 0, 0}, {2, 0xEE, 0xEE},
                         {1, -1, 2, -1, -1})
               .b);
  anim.i32(3);
  anim.raw(PictureFrame(1, 2, 12, 0, 1, 0x00332211, {}, {{0, 1}, {5, 2}}, 1).b);
  anim.i16(200).z("http://a").i8(0).i32(-1);
  anim.i16(77).i32(3).i8(1).i8(2).i8(3).i8(0).i32(-1);
  anim.raw(AnimationHead(3, "idle", 1, 1, 1, 2, 255, "x", "y", {}, {}, std::vector<int32_t>(15, -1)).b);
  anim.i32(1).raw(PictureFrame(0, 0, 15, 1, 0, 0, {0, 0, 0, 0, 1, 0}, {{1, 3}}, 2).b);
  anim.i32(0);
  c.section(652, anim);
  c.section(129, Bytes().i32(2).i16(101).z("C:\\dir\\a.wav").i32(3).i8('a').i8('b').i8('c').i16(100).z("b.mid").i32(0));
  c.section(135, Bytes().i32(1).z("pl").z("desc").i8(1).i16(5).i32(2).z("walk").z("idle").i32(0));
  c.section(131, Bytes().i32(4).i8(1).i8(0).i8(1).i8(1));
  c.section(132, Bytes().i32(2).z("Hello").i32(0).z("-").i32(0));
  c.section(133, Bytes().i32(2).z("").i32(3).i8('B').i8('M').i8('x').i32(0).z("Hello").i32(0).i32(2).i8(9).i8(9));
  c.section(137, Bytes().i32(2).i32(5).i32(0x123).i32(2).i32(3).i32(0).i32(-1));
  {
    TMyObjectList objects;
    objects.push_back(std::make_unique<TMyForm>());
    objects.back()->Name = "Main";
    objects.push_back(std::make_unique<TMyButton>());
    objects.back()->Name = "Ok";
    const std::vector<uint8_t> records = WriteFormStream(objects);
    c.section(139, Bytes().i32(4).i32(1).i32(3).z("Main").i32(int32_t(records.size())).raw(records));
  }
  c.section(399, Bytes().i32(3).i8(2).i32(1).shortStr("Count").i8(0).i32(-4).i32(2).shortStr("Name").i8(1).z("bob"));
  c.section(655, CursorSectionBody());
  c.section(700, Bytes().i8(1).i8(2));
  c.section(136, Bytes().z("title").z("").i32(-1).i32(0));
  Bytes captions;
  captions.i32(8);
  for (const char* s : {"A", "B", "C", "D", "E", "F", "G", "H"}) captions.z(s);
  c.section(144, captions);
  c.section(255, Bytes());
  return c.b;
}

// A pool picture stored indexed (format 1): palette entries in pixel form, one index a pixel.
inline std::vector<uint8_t> IndexedPictureRecord(int w, int h, const std::vector<uint8_t>& indices,
                                                 const std::vector<uint32_t>& palette) {
  Bytes b;
  b.i32(w).i32(h).i8(1).i32(int32_t(indices.size())).raw(indices).i32(int32_t(palette.size() * 4));
  for (uint32_t p : palette) b.i32(int32_t(p));
  return b.b;
}

// One animation whose frames use an indexed and a packed pool picture.
inline std::vector<uint8_t> IndexedContent() {
  Bytes c;
  c.z("KPF2");
  c.section(651, Bytes()
                     .i8(2)
                     .raw(IndexedPictureRecord(3, 1, {2, 0, 1}, {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u}))
                     .raw(PictureRecord(1, 2, {0xFF010203u, 0x00000000u})));
  Bytes anim;
  anim.i8(1).raw(AnimationHead(1, "a", 3, 2, 0, 0, 255, "", "", {}, {}, std::vector<int32_t>(15, -1)).b).i32(2);
  anim.raw(PictureFrame(0, 0, 10, 0, 1, 0x00FF0000, {}, {}, -1).b);
  anim.raw(PictureFrame(0, 0, 10, 1, 0, 0, {}, {}, -1).b).i32(0);
  c.section(652, anim);
  c.section(255, Bytes());
  return c.b;
}

inline std::vector<uint8_t> FileOf(const std::vector<uint8_t>& content) { return CompressBuffer(content); }

// The same content with its sections in the reverse order.
inline std::vector<uint8_t> Reversed(const std::vector<uint8_t>& content) {
  size_t pos = 5;  // "KPF2" and its 0
  std::vector<std::vector<uint8_t>> sections;
  while (pos + 6 <= content.size()) {
    const int tag = content[pos] | (content[pos + 1] << 8);
    const uint32_t len = content[pos + 2] | (content[pos + 3] << 8) | (content[pos + 4] << 16) |
                         (uint32_t(content[pos + 5]) << 24);
    if (tag == 255) break;
    sections.emplace_back(content.begin() + std::ptrdiff_t(pos), content.begin() + std::ptrdiff_t(pos + 6 + len));
    pos += 6 + len;
  }
  Bytes c;
  c.raw(std::vector<uint8_t>(content.begin(), content.begin() + 5));
  for (auto it = sections.rbegin(); it != sections.rend(); ++it) c.raw(*it);
  c.section(255, Bytes());
  return c.b;
}

}  // namespace tuvo::fixtures
