/*
 * Turns the first video stream of an AVI file into import frames. The whole file is read into
 * memory and split into nested chunks that point into that buffer; the stream's header and format
 * are checked against the size limits before any picture is allocated. Each matching data chunk is
 * then decoded onto one running picture, which is copied into a new frame, so RLE8 data can build
 * on the frame before it. Frames collect in a local list and reach the caller only when the
 * stream's full length has been decoded.
 */
#include "util/avi_reader.h"

#include <QImage>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <optional>
#include <vector>

namespace tuvo {

namespace {

// A video this large would exhaust memory long before it became an animation.
constexpr int64_t kMaxFramePixels = int64_t{8192} * 8192;
// Limits all frames together, at 4 bytes a pixel 1 GiB of pictures. At 640 x 480, 307,200 pixels a
// frame, 873 frames pass and 874 are refused.
constexpr int64_t kMaxTotalPixels = int64_t{256} * 1024 * 1024;
constexpr int64_t kMaxAviFile = int64_t{1} << 31;

// Reading byte by byte works at any alignment and on any host byte order. Each byte is widened
// before its shift, as a top byte of 0x80 or more would not fit a signed int.
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
bool Is(const uint8_t* p, const char* fourcc) { return std::memcmp(p, fourcc, 4) == 0; }

// The pointers lead into the file buffer and own nothing, so a Chunk is valid only while that
// buffer lives unchanged.
struct Chunk {
  const uint8_t* id;
  const uint8_t* data;
  uint32_t size;
};

// The chunks of a RIFF list body; false when one runs past the end.
bool Chunks(const uint8_t* begin, const uint8_t* end, std::vector<Chunk>& out) {
  const uint8_t* p = begin;
  while (end - p >= 8) {
    const uint32_t size = Le32(p + 4);
    // The loop condition guarantees 8 bytes, so the subtraction cannot go below zero. Fewer than 8
    // bytes left over at the end are ignored.
    if (size > uint64_t(end - p) - 8) return false;
    out.push_back(Chunk{p, p + 8, size});
    // Chunks start at even offsets: a size of 5 advances 8 + 5 + 1 = 14 bytes.
    p += 8 + size + (size & 1);
    if (p > end) p = end;  // a pad byte missing at the very end is harmless
  }
  return true;
}

struct VideoFormat {
  int32_t width = 0;
  int32_t height = 0;  // negative: rows top-down
  uint16_t bits = 0;
  uint32_t compression = 0;
  std::vector<QRgb> palette;
};

[[noreturn]] void Fail(const char* text) { throw EAviError(text); }

// One uncompressed frame into image.
void DecodeRgb(const VideoFormat& f, const uint8_t* data, uint32_t size, QImage& image) {
  const int w = f.width, h = std::abs(f.height);
  // Rows are padded to whole 4-byte units: 5 pixels of 24 bits need 15 bytes, and (120 + 31) / 32
  // * 4 gives 16.
  const uint64_t stride = ((uint64_t(w) * f.bits + 31) / 32) * 4;
  if (uint64_t(size) < stride * uint64_t(h)) Fail("Failed to decompress AVI frame");
  for (int y = 0; y < h; ++y) {
    // With a positive height the last stored row is the top of the picture: for 3 rows, y = 0
    // reads row 2.
    const uint8_t* row = data + stride * uint64_t(f.height > 0 ? h - 1 - y : y);
    auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < w; ++x) {
      switch (f.bits) {
        case 8: {
          const uint8_t i = row[x];
          // The palette may be shorter than 256 entries; an index beyond it becomes opaque black.
          dst[x] = i < f.palette.size() ? f.palette[i] : 0xFF000000u;
          break;
        }
        case 16: {
          const uint16_t v = Le16(row + 2 * x);
          // Five bits a channel, the top bit unused. Repeating the high bits in the low ones
          // stretches the range fully: 31 becomes 248 | 7 = 255.
          const int r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
          dst[x] = qRgb(r << 3 | r >> 2, g << 3 | g >> 2, b << 3 | b >> 2);
          break;
        }
        case 24: dst[x] = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]); break;
        default: dst[x] = qRgb(row[4 * x + 2], row[4 * x + 1], row[4 * x]); break;
      }
    }
  }
}

// One RLE8 frame drawn over the previous one (runs, literals, end of line, delta).
void DecodeRle8(const VideoFormat& f, const uint8_t* data, uint32_t size, QImage& image) {
  const int w = f.width, h = std::abs(f.height);
  int x = 0, y = 0;  // y counts rows from the bottom
  auto put = [&](uint8_t index) {
    // Pixels outside the picture are dropped but x still advances, so an overlong run neither
    // wraps to the next row nor writes out of bounds.
    if (x < w && y < h) {
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(h - 1 - y));
      line[x] = index < f.palette.size() ? f.palette[index] : 0xFF000000u;
    }
    ++x;
  };
  uint32_t i = 0;
  while (i + 1 < size) {
    // The pair 3, 7 draws index 7 three times. A count of 0 makes the second byte a command: 0
    // ends the line, 1 ends the frame, 2 moves the position, and 3 or more is the number of
    // literal indices that follow.
    const uint8_t count = data[i], value = data[i + 1];
    i += 2;
    if (count > 0) {
      for (int k = 0; k < count; ++k) put(value);
    } else if (value == 0) {
      x = 0;
      ++y;
    } else if (value == 1) {
      return;
    } else if (value == 2) {
      if (i + 1 >= size) Fail("Failed to decompress AVI frame");
      x += data[i];
      y += data[i + 1];
      i += 2;
    } else {
      if (i + value > size) Fail("Failed to decompress AVI frame");
      for (int k = 0; k < value; ++k) put(data[i + k]);
      // Literals are padded to an even length: 3 of them take up 4 bytes.
      i += value + (value & 1);
    }
    // y equal to h is allowed, because an end of line after the top row leaves it there.
    if (y > h) Fail("Failed to decompress AVI frame");
  }
}

}  // namespace

int16_t AviFrameDelay(uint32_t scale, uint32_t rate) {
  // Adding half the rate rounds to nearest: scale 1 at rate 25 gives (100 + 12) / 25 = 4. The
  // 64-bit product cannot overflow, and the clamp keeps the result within int16_t.
  int64_t delay = rate != 0 ? (int64_t(scale) * 100 + rate / 2) / rate : int64_t(scale / 100);
  return int16_t(std::clamp<int64_t>(delay, 1, INT16_MAX));
}

void ImportAviFrames(const std::string& fileName, TImportFrames& frames) {
  std::vector<uint8_t> file;
  {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) Fail("Failed to open AVI file");
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // Twelve bytes hold "RIFF", the size and "AVI ", which are read below without further checks.
    // A failed tellg returns -1 and is caught here too.
    if (size < 12 || size > kMaxAviFile) Fail("Failed to open AVI file");
    in.seekg(0);
    file.resize(size_t(size));
    if (!in.read(reinterpret_cast<char*>(file.data()), size)) Fail("Failed to open AVI file");
  }
  if (!Is(file.data(), "RIFF") || !Is(file.data() + 8, "AVI ")) Fail("Failed to open AVI file");
  // Data after the RIFF body is ignored, and a stated size beyond the file's end is cut to what
  // was read.
  const uint8_t* end = file.data() + std::min<uint64_t>(file.size(), uint64_t(Le32(file.data() + 4)) + 8);
  std::vector<Chunk> top;
  if (!Chunks(file.data() + 12, end, top)) Fail("Failed to open AVI file");

  // The header list: the first stream whose type is video.
  std::optional<Chunk> strh, strf;
  int streamNumber = -1;
  std::optional<Chunk> movi;
  for (const Chunk& c : top) {
    if (!Is(c.id, "LIST") || c.size < 4) continue;
    if (Is(c.data, "hdrl")) {
      std::vector<Chunk> hdrl;
      if (!Chunks(c.data + 4, c.data + c.size, hdrl)) Fail("Failed to open AVI file");
      int n = 0;
      for (const Chunk& s : hdrl) {
        if (!Is(s.id, "LIST") || s.size < 4 || !Is(s.data, "strl")) continue;
        std::vector<Chunk> strl;
        if (!Chunks(s.data + 4, s.data + s.size, strl)) Fail("Failed to open AVI stream");
        const Chunk* h = nullptr;
        const Chunk* fmt = nullptr;
        for (const Chunk& k : strl) {
          if (Is(k.id, "strh")) h = &k;
          if (Is(k.id, "strf")) fmt = &k;
        }
        // h and fmt point into strl, which dies with this pass of the loop, so the chunks
        // themselves are copied out.
        if (h && h->size >= 4 && Is(h->data, "vids") && streamNumber < 0) {
          strh = *h;
          if (fmt) strf = *fmt;
          streamNumber = n;
        }
        // Streams of every type count, since the data chunk ids number them all: video listed
        // after one audio stream is number 1.
        ++n;
      }
    } else if (Is(c.data, "movi")) {
      movi = c;
    }
  }
  if (streamNumber < 0) Fail("Failed to open AVI stream");
  // The length field, the last one read, occupies bytes 32 to 35.
  if (strh->size < 36) Fail("Failed to get AVI stream info");
  const uint32_t scale = Le32(strh->data + 20), rate = Le32(strh->data + 24);
  const uint32_t length = Le32(strh->data + 32);
  if (!strf || strf->size == 0) Fail("Failed to get AVI stream format size");
  if (strf->size < 40) Fail("Failed to get AVI stream format");
  VideoFormat f;
  const uint8_t* bi = strf->data;
  f.width = int32_t(Le32(bi + 4));
  f.height = int32_t(Le32(bi + 8));
  f.bits = Le16(bi + 14);
  f.compression = Le32(bi + 16);
  const uint32_t headerSize = std::min(Le32(bi), strf->size);
  uint32_t colours = Le32(bi + 32);
  // Zero stands for a full table, 256 colours at 8 bits. The loop below still stops where the
  // format chunk ends.
  if (f.bits <= 8 && colours == 0) colours = 1u << f.bits;
  for (uint32_t i = 0; f.bits <= 8 && i < colours && headerSize + 4 * i + 4 <= strf->size && i < 256; ++i) {
    const uint8_t* q = bi + headerSize + 4 * i;
    f.palette.push_back(qRgb(q[2], q[1], q[0]));
  }
  if (!movi) Fail("Failed to start AVI stream");
  const bool rgb = f.compression == 0 && (f.bits == 8 || f.bits == 16 || f.bits == 24 || f.bits == 32);
  const bool rle8 = f.compression == 1 && f.bits == 8;
  if (!rgb && !rle8) Fail("Failed to start AVI decompression");
  // INT32_MIN has no positive counterpart, so it must be refused before std::abs sees it. The
  // INT16_MAX limits let width and height fit the frame's 16-bit fields.
  if (f.width <= 0 || f.height == 0 || f.height == INT32_MIN || f.width > INT16_MAX || std::abs(f.height) > INT16_MAX ||
      int64_t(f.width) * std::abs(f.height) > kMaxFramePixels)
    Fail("Failed to start AVI decompression");
  // DecodeRle8 places its rows from the bottom up only.
  if (rle8 && f.height < 0) Fail("Failed to start AVI decompression");
  const int64_t framePixels = int64_t(f.width) * std::abs(f.height);
  if (int64_t(length) * framePixels > kMaxTotalPixels) Fail("Failed to start AVI decompression");

  // The stream's frames in file order ("00db", "00dc"; also inside "rec " lists).
  char id[2] = {char('0' + streamNumber / 10), char('0' + streamNumber % 10)};
  std::vector<Chunk> movieChunks, data;
  if (!Chunks(movi->data + 4, movi->data + movi->size, movieChunks)) Fail("Failed to decompress AVI frame");
  for (const Chunk& c : movieChunks) {
    if (Is(c.id, "LIST") && c.size >= 4 && Is(c.data, "rec ")) {
      std::vector<Chunk> rec;
      if (!Chunks(c.data + 4, c.data + c.size, rec)) Fail("Failed to decompress AVI frame");
      for (const Chunk& r : rec) data.push_back(r);
    } else {
      data.push_back(c);
    }
  }
  const int16_t delay = AviFrameDelay(scale, rate);
  TImportFrames made;
  QImage current(f.width, std::abs(f.height), QImage::Format_RGB32);
  if (current.isNull()) Fail("Failed to start AVI decompression");
  // RLE8 may skip pixels and a first chunk may be empty; both then show black instead of
  // uninitialised memory.
  current.fill(0xFF000000u);
  for (const Chunk& c : data) {
    if (made.size() >= length) break;
    // For stream 1 only "01db" and "01dc" pass; sound, index and other streams' chunks are
    // skipped.
    if (c.id[0] != id[0] || c.id[1] != id[1] || !(c.id[2] == 'd' && (c.id[3] == 'b' || c.id[3] == 'c'))) continue;
    // An empty chunk repeats the previous frame.
    if (c.size > 0) {
      if (rle8)
        DecodeRle8(f, c.data, c.size, current);
      else
        DecodeRgb(f, c.data, c.size, current);
    }
    auto frame = NewImportFrame();
    frame->Kind = mkBMP;
    frame->Picture = current.copy();
    frame->Delay = delay;
    frame->Width = int16_t(f.width);
    frame->Height = int16_t(std::abs(f.height));
    made.push_back(std::move(frame));
  }
  // A stream of length 0 fails here as well, through the empty list.
  if (made.size() < length || made.empty()) Fail("Failed to decompress AVI frame");
  for (auto& m : made) frames.push_back(std::move(m));
}

}  // namespace tuvo
