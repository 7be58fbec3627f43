// Picture import of the editor: GIF (every frame), BMP, JPEG and PNG files into
// frames. Kept apart from the other file helpers so that player programs, which
// never import pictures, carry no GIF reader.
#include <gif_lib.h>

#include <QImage>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>

#include "util/file_helpers.h"
#include "util/progress.h"
#include "util/rv_bitmap.h"

namespace tuvo {

// Gives a frame with TImportFrame's defaults; ImportGif and ImportPictureFrames then fill in the
// fields they know before the frame joins the list.
std::unique_ptr<TImportFrame> NewImportFrame() { return std::make_unique<TImportFrame>(); }

void ClearImportFrames(TImportFrames& frames) { frames.clear(); }

namespace {

// Pictures beyond these are refused instead of exhausting memory.
constexpr int64_t kMaxCanvasPixels = int64_t{8192} * 8192;
// Total canvas pixels over the frames of one GIF, since each imported frame holds a full canvas
// copy. A 1000 x 1000 animation passes with 268 frames (268,000,000 of 268,435,456) and fails at
// the 269th.
constexpr int64_t kMaxImportPixels = int64_t{256} * 1024 * 1024;
constexpr int64_t kMaxPictureFile = int64_t{512} * 1024 * 1024;

// File names are bytes; they are never passed through QString.
bool ReadFileBytes(const std::string& fileName, QByteArray& out) {
  std::ifstream f(fileName, std::ios::binary);
  if (!f) return false;
  // The size comes from seeking to the end; tellg gives -1 on failure, which the next check
  // catches together with files over the limit. An empty file reads successfully as zero bytes and
  // is left for the decoders to reject.
  f.seekg(0, std::ios::end);
  std::streamoff size = f.tellg();
  if (size < 0 || size > kMaxPictureFile) return false;
  f.seekg(0);
  out.resize(static_cast<qsizetype>(size));
  return static_cast<bool>(f.read(out.data(), size));
}

// Also frees the images DGifSlurp stored, so SavedImages and the colour maps may be used only
// while the owning pointer lives.
struct GifCloser {
  void operator()(GifFileType* g) const {
    int err = 0;
    DGifCloseFile(g, &err);
  }
};

struct MemoryReader {
  const QByteArray* data;
  qsizetype pos = 0;
};

// Input callback of giflib. Near the end it hands out what is left: with 10 bytes, pos 8 and count
// 4 it copies 2, and the next call returns 0. giflib takes a short count as a read error.
int ReadFromMemory(GifFileType* gif, GifByteType* buf, int count) {
  auto* r = static_cast<MemoryReader*>(gif->UserData);
  qsizetype n = std::min<qsizetype>(count, r->data->size() - r->pos);
  if (n <= 0) return 0;
  std::memcpy(buf, r->data->constData() + r->pos, static_cast<size_t>(n));
  r->pos += n;
  return static_cast<int>(n);
}

// Plays the animation on one canvas and stores a copy of it after each drawn frame, so a frame
// that updates only a small area still becomes a complete picture. On false, frames may already
// hold the first pictures; the caller clears them.
bool ImportGif(int16_t defaultDelay, const QByteArray& bytes, TImportFrames& frames) {
  // Declared before gif so that it is destroyed after it; giflib keeps the pointer as UserData.
  MemoryReader reader{&bytes};
  int err = 0;
  std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&reader, ReadFromMemory, &err));
  if (!gif || DGifSlurp(gif.get()) != GIF_OK) return false;
  const int sw = gif->SWidth, sh = gif->SHeight;
  if (sw <= 0 || sh <= 0 || int64_t{sw} * sh > kMaxCanvasPixels) return false;

  int32_t key = 0;
  if (const ColorMapObject* map = gif->SColorMap) {
    if (gif->SBackGroundColor >= 0 && gif->SBackGroundColor < map->ColorCount) {
      const GifColorType& c = map->Colors[gif->SBackGroundColor];
      // One above the background colour, so pixels drawn in the background colour itself do not
      // equal the key. Background (10, 20, 30) gives 1971210 and the key 1971211, that is red 11.
      // Without a usable background entry the key stays 0.
      key = (c.Red | (c.Green << 8) | (c.Blue << 16)) + 1;
    }
  }
  const QRgb keyPixel = ColorToPixel(key);
  QImage canvas(sw, sh, QImage::Format_RGB32);
  if (canvas.isNull()) return false;
  // Whatever no frame has drawn yet shows the key colour and so counts as transparent.
  canvas.fill(keyPixel);

  // Start takes a 16-bit maximum, so the count is capped rather than wrapped. The scope closes the
  // window on the early returns too.
  ProgressScope progress(static_cast<uint16_t>(std::min(gif->ImageCount, 65535)));
  int64_t imported = 0;
  for (int i = 0; i < gif->ImageCount; ++i) {
    progress.Step("Importing frame " + std::to_string(i + 1));
    const SavedImage& image = gif->SavedImages[i];
    const GifImageDesc& d = image.ImageDesc;
    if (!image.RasterBits || d.Width <= 0 || d.Height <= 0) continue;
    // A frame's own colour map takes precedence over the global one; with neither, the indices
    // have no meaning and the import fails.
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
    if (!map) return false;
    GraphicsControlBlock gcb{};
    bool hasGcb = DGifSavedExtensionToGCB(gif.get(), i, &gcb) == GIF_OK;
    const int transparentIndex = hasGcb ? gcb.TransparentColor : NO_TRANSPARENT_COLOR;
    const int disposal = hasGcb ? gcb.DisposalMode : DISPOSAL_UNSPECIFIED;

    QImage saved;
    // Must be taken before drawing: this disposal mode brings back the canvas as it was before
    // this frame.
    if (disposal == DISPOSE_PREVIOUS) saved = canvas.copy();
    for (int y = 0; y < d.Height; ++y) {
      const int cy = d.Top + y;
      // Frames may reach beyond the canvas. Rows and columns outside are skipped, while src still
      // advances by the frame's own width so the remaining pixels keep their places.
      if (cy < 0 || cy >= sh) continue;
      auto* line = reinterpret_cast<QRgb*>(canvas.scanLine(cy));
      const GifByteType* src = image.RasterBits + static_cast<size_t>(y) * d.Width;
      for (int x = 0; x < d.Width; ++x) {
        const int cx = d.Left + x;
        const int index = src[x];
        // A transparent pixel leaves the canvas as it is, so the picture of earlier frames shows
        // through. Indexes beyond the colour map are treated the same way.
        if (cx < 0 || cx >= sw || index == transparentIndex || index >= map->ColorCount) continue;
        const GifColorType& c = map->Colors[index];
        line[cx] = qRgb(c.Red, c.Green, c.Blue);
      }
    }
    // Counted before the copy below, so the frame that would exceed the limit is never allocated.
    imported += int64_t{sw} * sh;
    if (imported > kMaxImportPixels) return false;

    auto frame = NewImportFrame();
    // A deep copy, because the canvas is drawn on again for the next frame.
    frame->Picture = canvas.copy();
    // Only a frame that spans the whole canvas and has no transparent index is marked opaque. On a
    // canvas 100 wide, Left 10 and Width 80 end at 90, so the key colour may still show at the
    // sides.
    const bool covers = d.Left <= 0 && d.Top <= 0 && d.Left + d.Width >= sw && d.Top + d.Height >= sh;
    frame->Transparent = !covers || transparentIndex != NO_TRANSPARENT_COLOR;
    frame->TransparentColor = key;
    // A missing or zero delay takes the caller's default; GIF delays reach 65535, so larger values
    // are capped at 32767.
    frame->Delay = hasGcb && gcb.DelayTime > 0
                       ? static_cast<int16_t>(std::min(gcb.DelayTime, int{INT16_MAX}))
                       : defaultDelay;
    // Disposal runs after the snapshot, so it changes what the next frame is drawn on and not the
    // frame just stored. The area is clipped to the canvas.
    if (disposal == DISPOSE_BACKGROUND) {
      for (int y = std::max(0, d.Top); y < std::min(sh, d.Top + d.Height); ++y) {
        auto* line = reinterpret_cast<QRgb*>(canvas.scanLine(y));
        for (int x = std::max(0, d.Left); x < std::min(sw, d.Left + d.Width); ++x) line[x] = keyPixel;
      }
    } else if (disposal == DISPOSE_PREVIOUS) {
      canvas = saved;
    }
    frame->Kind = mkBMP;
    frame->Width = static_cast<int16_t>(std::min(sw, int{INT16_MAX}));
    frame->Height = static_cast<int16_t>(std::min(sh, int{INT16_MAX}));
    frames.push_back(std::move(frame));
  }
  return true;
}

// What a PNG says about its transparency, read from its chunks.
struct PngTransparency {
  bool alpha = false;     // partial transparency: a 32-bit picture
  bool oneColor = false;  // a single transparent colour
  int32_t color = 0;      // that colour (screen colour)
};

// PNG numbers are big-endian: the bytes 00 00 01 02 give 258. The unsigned cast keeps bytes above
// 127 from being sign-extended.
uint32_t Be32(const char* p) {
  auto b = reinterpret_cast<const unsigned char*>(p);
  return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
}

// False means that this is no PNG starting with IHDR. Otherwise true, with t holding what was
// found; the pixel data itself is left to Qt. The 33 bytes asked for are the signature (8) plus
// the whole IHDR chunk (25), which puts bit depth at 24 and colour type at 25.
bool InspectPng(const QByteArray& png, PngTransparency& t) {
  static const char sig[8] = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n'};
  if (png.size() < 33 || std::memcmp(png.constData(), sig, 8) != 0) return false;
  const char* d = png.constData();
  if (std::memcmp(d + 12, "IHDR", 4) != 0) return false;
  const int depth = static_cast<unsigned char>(d[24]);
  const int type = static_cast<unsigned char>(d[25]);
  // Grey with alpha and RGB with alpha carry an alpha channel, so the chunks need not be searched.
  if (type == 4 || type == 6) {
    t.alpha = true;
    return true;
  }
  // Brings a sample of any bit depth to 0..255. At 16 bits the high byte is kept (0x1234 gives
  // 0x12); at 4 bits a value of 10 gives 10 * 255 / 15 = 170.
  auto scale = [depth](uint32_t v) -> int {
    if (depth == 16) return static_cast<int>(v >> 8);
    if (depth == 8) return static_cast<int>(v & 0xff);
    const uint32_t max = (1u << depth) - 1;
    return max ? static_cast<int>((v & max) * 255 / max) : 0;
  };
  QByteArray palette;
  qsizetype pos = 8;
  // Each chunk is a 4-byte length, 4-byte type, body and 4-byte checksum, hence 12 bytes besides
  // the body.
  while (pos + 12 <= png.size()) {
    const uint32_t len = Be32(d + pos);
    // A chunk that claims more than the file holds ends the search with what is known so far.
    if (len > static_cast<uint32_t>(png.size() - pos - 12)) return true;
    const char* type4 = d + pos + 4;
    const char* body = d + pos + 8;
    if (std::memcmp(type4, "PLTE", 4) == 0) palette = QByteArray(body, len);
    // tRNS has to come before the image data, so reaching IDAT means there is none.
    if (std::memcmp(type4, "IDAT", 4) == 0 || std::memcmp(type4, "IEND", 4) == 0) return true;
    if (std::memcmp(type4, "tRNS", 4) == 0) {
      if (type == 0 && len >= 2) {
        int g = scale((uint32_t{static_cast<unsigned char>(body[0])} << 8) | static_cast<unsigned char>(body[1]));
        t.oneColor = true;
        t.color = g | (g << 8) | (g << 16);
      } else if (type == 2 && len >= 6) {
        int c[3];
        for (int i = 0; i < 3; ++i)
          c[i] = scale((uint32_t{static_cast<unsigned char>(body[2 * i])} << 8) |
                       static_cast<unsigned char>(body[2 * i + 1]));
        t.oneColor = true;
        t.color = c[0] | (c[1] << 8) | (c[2] << 16);
      } else if (type == 3) {
        // For palette pictures tRNS holds one alpha byte per entry. The bytes 255, 0, 255 mean one
        // fully transparent entry, number 1, whose colour is at palette bytes 3 to 5. Two
        // transparent entries, or a value between 0 and 255, cannot be expressed by one key colour
        // and need real alpha.
        int zeros = 0, first = -1;
        bool partial = false;
        for (uint32_t i = 0; i < len; ++i) {
          const int a = static_cast<unsigned char>(body[i]);
          if (a == 0) {
            if (first < 0) first = static_cast<int>(i);
            ++zeros;
          } else if (a != 255) {
            partial = true;
          }
        }
        if (partial || zeros > 1) {
          t.alpha = true;
        } else if (zeros == 1 && (first + 1) * 3 <= palette.size()) {
          const auto* p = reinterpret_cast<const unsigned char*>(palette.constData()) + first * 3;
          t.oneColor = true;
          t.color = p[0] | (p[1] << 8) | (p[2] << 16);
        }
      }
      return true;
    }
    pos += 12 + len;
  }
  return true;
}

// Decodes a BMP, JPEG or PNG file to RGB32 (ARGB32 for a PNG with partial
// transparency); png receives what its chunks say.
std::optional<QImage> DecodePicture(const QByteArray& bytes, int16_t kind, PngTransparency* png) {
  const char* format = kind == mkBMP ? "BMP" : kind == mkJPG ? "JPEG" : "PNG";
  PngTransparency t;
  if (kind == mkPNG && !InspectPng(bytes, t)) return std::nullopt;
  QImage image;
  if (kind == mkBMP) {
    // Read as the BMP stream reader reads it, so a 32-bit file keeps its alpha byte;
    // a file whose alpha bytes are all 0 carries none and stays opaque.
    image = DecodeBmp(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    if (image.format() == QImage::Format_ARGB32) {
      bool anyAlpha = false;
      for (int y = 0; !anyAlpha && y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; !anyAlpha && x < image.width(); ++x) anyAlpha = qAlpha(row[x]) != 0;
      }
      t.alpha = anyAlpha;
    }
  } else {
    image = QImage::fromData(bytes, format);
  }
  // Checked in 64 bits, so the product of two large sides cannot overflow.
  if (image.isNull() || int64_t{image.width()} * image.height() > kMaxCanvasPixels) return std::nullopt;
  image = image.convertToFormat(t.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (image.isNull()) return std::nullopt;
  if (png) *png = t;
  return image;
}

}  // namespace

// Appends the file's frames to the list. Other media kinds leave the list untouched, but a failed
// import empties it, including frames that were there before the call.
void ImportPictureFrames(int16_t defaultDelay, const std::string& fileName, TImportFrames& frames) {
  const int16_t kind = GetMediaKind(fileName);
  if (kind != mkGIF && kind != mkBMP && kind != mkJPG && kind != mkPNG) return;
  QByteArray bytes;
  bool ok = ReadFileBytes(fileName, bytes);
  if (ok && kind == mkGIF) {
    ok = ImportGif(defaultDelay, bytes, frames);
  } else if (ok) {
    PngTransparency png;
    std::optional<QImage> image = DecodePicture(bytes, kind, &png);
    // The frame stores its size in 16-bit signed fields, so a side above 32767 fails instead of
    // wrapping.
    ok = image.has_value() && image->width() <= INT16_MAX && image->height() <= INT16_MAX;
    if (ok) {
      auto frame = NewImportFrame();
      // PNG pictures are kept as mkBMP; only JPEG keeps its own kind.
      frame->Kind = kind == mkJPG ? mkJPG : mkBMP;
      frame->Picture = std::move(*image);
      frame->Delay = defaultDelay;
      if (kind == mkPNG && png.oneColor) frame->TransparentColor = png.color;
      frame->Width = static_cast<int16_t>(frame->Picture.width());
      frame->Height = static_cast<int16_t>(frame->Picture.height());
      frames.push_back(std::move(frame));
    }
  }
  if (!ok) ClearImportFrames(frames);
}

// Three outcomes: a null QImage for kinds not handled here (GIF among them), nullopt when reading
// or decoding fails, otherwise the picture.
std::optional<QImage> LoadPictureFile(const std::string& fileName) {
  const int16_t kind = GetMediaKind(fileName);
  if (kind != mkBMP && kind != mkJPG && kind != mkPNG) return QImage();
  QByteArray bytes;
  if (!ReadFileBytes(fileName, bytes)) return std::nullopt;
  return DecodePicture(bytes, kind, nullptr);
}

}  // namespace tuvo
