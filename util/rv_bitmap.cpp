/*
 * Holds a picture in up to three forms: 32-bit pixels, a deflated copy of them, or palette
 * indices. Pixels are unpacked on demand and packed again for saving; packedCurrent_ tells whether
 * the packed copy still matches them. The loaders read a record from a stream or from memory, and
 * HasAlpha is worked out at once or, through AlphaPending, at the first unpacking. The rest
 * converts to and from QImage and Windows BMP data, keeping the fourth byte as alpha where it can.
 */
#include "util/rv_bitmap.h"

#include <zlib.h>

#include <atomic>
#include <bit>
#include <cstring>

#include "util/compression.h"
#include "util/stream_io.h"

namespace tuvo {

// Pixels go to and from the packed stream as little-endian UInt32 straight from memory.
static_assert(std::endian::native == std::endian::little, "pixel arrays are stored little-endian");

namespace {

// Builds the value byte by byte, so p needs no alignment: 01 02 00 00 gives 513.
uint32_t LoadLE32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

[[noreturn]] void BadRecord(const char* what) { throw EReadError(std::string("Invalid picture record: ") + what); }

// Deflate cannot shrink data by more than about 1032:1, so a packed block this
// small can never hold the pixels its size claims.
bool PlausiblePacked(int64_t expectedBytes, int64_t packedBytes) {
  // A 1000 x 1000 picture needs 4,000,000 bytes: 3875 packed bytes pass (4,000,024) and 3874 do
  // not (3,998,992). This is tested before the output is allocated, so a tiny record cannot demand
  // a huge buffer.
  return expectedBytes <= packedBytes * 1032 + 1024;
}

// Converts any failure of a record read into the reader's error; the picture is emptied.
template <class F>
void ReadGuarded(TRVBitmap& pic, F&& body) {
  try {
    body();
  } catch (const EReadError&) {
    // Already the reader's error, so it is rethrown as it is; BadRecord has put the prefix in
    // front.
    pic.Clear();
    throw;
  } catch (const std::exception& e) {
    pic.Clear();
    throw EReadError(std::string("Invalid picture record: ") + e.what());
  }
}

}  // namespace

// Starts at 1, so 0 is never an early stamp. Relaxed order suffices because only uniqueness
// matters, not the order relative to other memory.
uint64_t TRVBlock::NewStamp() {
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

// With the default colour the bottom-left pixel decides, and a null image gives black.
TColor TBitmapImage::EffectiveTransparentColor() const {
  if (TransparentColor != clColorDefault) return TransparentColor;
  if (Image.isNull()) return clBlack;
  return QColorToColor(Image.pixelColor(0, Image.height() - 1));
}

// ---------------------------------------------------------------- storage

void TRVBitmap::Changed() { HasAlpha = HasPartialAlpha(); }

// TransparentColor and RefCount are left as they are; code that needs other values must set them
// after this call.
void TRVBitmap::Clear() {
  FreePixels();
  packed_.Clear();
  indices_.Clear();
  palette_.Clear();
  packedCurrent_ = false;
  Width = Height = 0;
  Delay = 0;
  Transparent = false;
  HasAlpha = false;
  AlphaPending = false;
}

uint32_t TRVBitmap::PaletteEntry(int i) const {
  if (i < 0 || i >= PaletteCount()) return 0;
  return LoadLE32(palette_.Data() + size_t(i) * 4);
}

// Pixels take precedence over indices, and a position outside the data gives 0. It does not
// unpack, so callers run EnsurePixels first.
uint32_t TRVBitmap::ValueAt(size_t i) const {
  if (!pixels_.empty()) return i < pixels_.size() ? pixels_[i] : 0;
  if (i < size_t(indices_.Size())) return PaletteEntry(indices_.Data()[i]);
  return 0;
}

// Once this has passed, every index has a palette entry. A palette is at most 256 entries of 4
// bytes, hence 1024.
void TRVBitmap::CheckIndexed() const {
  if (int64_t(indices_.Size()) != int64_t(Width) * Height) BadRecord("index array does not match the size");
  if (palette_.Size() % 4 != 0 || palette_.Size() > 1024) BadRecord("bad palette size");
  const int count = PaletteCount();
  const uint8_t* p = indices_.Data();
  for (int32_t i = 0, n = indices_.Size(); i < n; ++i)
    if (p[i] >= count) BadRecord("palette index out of range");
}

// Expects pixels_ to be empty, as ValueAt would otherwise read that instead of the indices. The
// result is built aside and moved in last for the same reason.
void TRVBitmap::ConvertIndexedToPixels() {
  const size_t n = size_t(indices_.Size());
  std::vector<uint32_t> px(n);
  for (size_t i = 0; i < n; ++i) px[i] = ValueAt(i);
  indices_.Clear();
  palette_.Clear();
  pixels_ = std::move(px);
  packedCurrent_ = false;
}

// Indexed pictures are not converted here, so pixels_ can still be empty afterwards and Pixels
// then returns nullptr.
void TRVBitmap::EnsurePixels() {
  if (pixels_.empty() && !packed_.Empty()) Unpack();
}

const uint32_t* TRVBitmap::Pixels() {
  EnsurePixels();
  return pixels_.empty() ? nullptr : pixels_.data();
}

// Turns an indexed picture into pixels first, since writing needs one value per pixel. The caller
// writes after the return, so a change to alpha values has to be followed by Changed.
uint32_t* TRVBitmap::MutablePixels() {
  EnsurePixels();
  if (pixels_.empty() && !indices_.Empty()) ConvertIndexedToPixels();
  TouchPixels();
  return pixels_.empty() ? nullptr : pixels_.data();
}

// Width and Height must be set beforehand, as the count is checked against them. The other two
// forms are dropped because they describe the old picture.
void TRVBitmap::SetPixels(std::vector<uint32_t> pixels) {
  if (pixels.size() != size_t(Width) * Height) throw ERVBitmapError("pixel count does not match the picture size");
  packed_.Clear();
  indices_.Clear();
  palette_.Clear();
  pixels_ = std::move(pixels);
  packedCurrent_ = false;
}

// Copies just one form, the first present of pixels, indices and packed data. Delay stays at the 0
// set by Clear and HasAlpha at false, so a caller has to run Changed as Assign does.
void CopyRVBitmap(const TRVBitmap& source, TRVBitmap& dest) {
  if (&source == &dest) return;
  dest.Clear();
  dest.Width = source.Width;
  dest.Height = source.Height;
  dest.Transparent = source.Transparent;
  dest.TransparentColor = source.TransparentColor;
  dest.RefCount = source.RefCount;
  if (!source.pixels_.empty()) {
    dest.pixels_ = source.pixels_;
  } else if (!source.indices_.Empty()) {
    dest.indices_.Assign(source.indices_.Data(), source.indices_.Size());
    if (!source.palette_.Empty()) dest.palette_.Assign(source.palette_.Data(), source.palette_.Size());
  } else if (!source.packed_.Empty()) {
    dest.packed_.Assign(source.packed_.Data(), source.packed_.Size());
    dest.packedCurrent_ = true;
  }
}

void TRVBitmap::Assign(const TRVBitmap& source) {
  if (&source != this) {
    try {
      CopyRVBitmap(source, *this);
    } catch (...) {
      Clear();
    }
  }
  // Works out HasAlpha, which the copy does not carry; a picture copied in packed form is unpacked
  // by this.
  Changed();
}

// A null image, a side above 65535 or too many bytes leaves the picture empty without an
// exception, as does a failure while copying.
void TRVBitmap::Assign(const QImage& source) {
  Clear();
  try {
    if (!source.isNull() && source.width() <= 0xFFFF && source.height() <= 0xFFFF &&
        int64_t(source.width()) * source.height() * 4 <= kMaxPixelBytes) {
      QImage img;
      bool forceOpaque = false;
      if (source.format() == QImage::Format_ARGB32 || source.format() == QImage::Format_RGB32) {
        // Both layouts already match the pixel array, so the fourth byte is taken over unchanged.
        img = source;
      } else if (source.depth() == 32 && source.hasAlphaChannel()) {
        img = source.convertToFormat(QImage::Format_ARGB32);
      } else {
        img = source.convertToFormat(QImage::Format_RGB32);
        // Formats that are not 32 bits deep with an alpha channel end up fully opaque.
        forceOpaque = true;
      }
      const int w = img.width(), h = img.height();
      std::vector<uint32_t> px(size_t(w) * h);
      for (int y = 0; y < h; ++y) {
        // Copied row by row, because an image may have a line stride larger than its width.
        std::memcpy(px.data() + size_t(y) * w, img.constScanLine(y), size_t(w) * 4);
        if (forceOpaque)
          for (int x = 0; x < w; ++x) px[size_t(y) * w + x] |= 0xFF000000u;
      }
      Width = uint16_t(w);
      Height = uint16_t(h);
      pixels_ = std::move(px);
    }
  } catch (...) {
    Clear();
  }
  Changed();
}

void TRVBitmap::Assign(const TBitmapImage& source) {
  Assign(source.Image);
  if (!Empty()) {
    // Set after the image, since the Assign above clears the transparency fields.
    Transparent = source.Transparent;
    TransparentColor = ColorToPixel(source.EffectiveTransparentColor());
  }
}

// For an indexed picture the palette is scanned instead of the pixels, so an entry counts even if
// no pixel uses it.
bool TRVBitmap::HasPartialAlpha() {
  if (IsIndexed()) {
    for (int i = 0, n = PaletteCount(); i < n; ++i) {
      const uint32_t v = PaletteEntry(i);
      if (v > 0x00FFFFFFu && v < 0xFF000000u) return true;
    }
    return false;
  }
  EnsurePixels();
  return PartialAlphaIn(pixels_.data(), pixels_.size());
}

// The two comparisons pick alpha 1 to 254: 0x80123456 counts, 0x00123456 and 0xFF123456 do not. A
// picture whose alpha bytes are only 0 or 255 therefore reports false.
bool TRVBitmap::PartialAlphaIn(const uint32_t* pixels, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (pixels[i] > 0x00FFFFFFu && pixels[i] < 0xFF000000u) return true;
  return false;
}

std::vector<uint32_t> TRVBitmap::UnpackPixels(const uint8_t* packed, int32_t packedSize, int width, int height) {
  const int64_t expected = int64_t(width) * height * 4;
  if (expected > kMaxPixelBytes || !PlausiblePacked(expected, packedSize))
    throw EZDecompressionError("picture data does not match its size");
  // One spare element tells a stream that is too long from one that fits exactly.
  std::vector<uint32_t> out(size_t(expected / 4) + 1);
  // A 2 x 2 picture expects 16 bytes and gets room for 20. A stream of 18 bytes ends normally and
  // fails the length check below; one longer than 20 fills the room and is reported as a size
  // mismatch.
  const size_t room = size_t(expected) + 4;
  const TInflateResult r = InflateIntoRoom(packed, packedSize, out.data(), room);
  if (r.code != Z_STREAM_END) {
    if (r.code == Z_BUF_ERROR && r.produced == room) throw EZDecompressionError("picture data does not match its size");
    // The room was not used up, so the input ran out before the stream ended: the data is cut
    // short.
    if (r.code == Z_BUF_ERROR || r.code == Z_OK) throw EZDecompressionError(ZLibMessage(Z_BUF_ERROR));
    DecompressCheck(r.code);
    // Reached for codes that DecompressCheck lets through, since anything but a finished stream is
    // a failure here.
    throw EZDecompressionError(ZLibMessage(r.code));
  }
  if (int64_t(r.produced) != expected) throw EZDecompressionError("picture data does not match its size");
  out.pop_back();
  return out;
}

void TRVBitmap::Unpack() {
  if (packed_.Empty()) return;
  // Changed pixels are never thrown away for an older packed copy.
  if (!pixels_.empty() && !packedCurrent_) return;
  FreePixels();
  pixels_ = UnpackPixels(packed_.Data(), packed_.Size(), Width, Height);
  packedCurrent_ = true;
  if (AlphaPending) {
    // Cleared before Changed, so the postponed alpha check is settled exactly once. Changed finds
    // the pixels already in place and does not unpack again.
    AlphaPending = false;
    Changed();
  }
}

// Takes over pixels that were unpacked outside this object. The stamp proves that they came from
// the packed block held now and not from one replaced meanwhile. On false the caller's vector is
// untouched; on true it has been moved from.
bool TRVBitmap::AdoptPixels(std::vector<uint32_t>& pixels, uint64_t stamp, bool hasPartialAlpha) {
  if (!pixels_.empty() || packed_.Empty() || packed_.Stamp() != stamp || pixels.size() != size_t(Width) * Height)
    return false;
  pixels_ = std::move(pixels);
  packedCurrent_ = true;
  if (AlphaPending) {
    AlphaPending = false;
    HasAlpha = hasPartialAlpha;
  }
  return true;
}

// Gives up the pixels only if the packed copy can restore them. False means they hold changes that
// exist nowhere else.
bool TRVBitmap::DropPixels() {
  if (pixels_.empty()) return true;
  if (!PackedIsCurrent()) return false;
  FreePixels();
  return true;
}

// Leaves the packed form as the only one and compresses only when the packed copy is out of date.
// Pointers obtained from Pixels or MutablePixels must not be used afterwards.
void TRVBitmap::Pack() {
  if (pixels_.empty() && !indices_.Empty()) ConvertIndexedToPixels();  // else saving would lose it
  if (pixels_.empty()) return;
  if (!(packedCurrent_ && !packed_.Empty())) {
    std::vector<uint8_t> out;
    CompressBuffer(pixels_.data(), int32_t(pixels_.size() * 4), out, clDefault);
    out.shrink_to_fit();  // the packer's room for the worst case is not kept
    packed_.Assign(std::move(out));
  }
  FreePixels();
  indices_.Clear();
  palette_.Clear();
  packedCurrent_ = true;
}

// ---------------------------------------------------------------- record

void TRVBitmap::SaveToStream(TStream& stream) {
  WriteInteger(Width, stream);
  WriteInteger(Height, stream);
  // Has to run before the size is written, because packed_ may be missing or outdated until then.
  // The format byte is always 0, so a picture loaded with a palette is saved as packed pixels.
  Pack();
  WriteByte(0, stream);
  WriteInteger(packed_.Size(), stream);
  if (!packed_.Empty()) stream.WriteBuffer(packed_.Data(), packed_.Size());
}

// Reads width, height, a format byte and then either packed pixels (0) or indices with a palette
// (1). Sizes are checked against the rest of the stream before memory is allocated for them.
void TRVBitmap::LoadFromStream(TStream& stream) {
  Clear();
  ReadGuarded(*this, [&] {
    Width = uint16_t(ReadInteger(stream) & 0xFFFF);
    Height = uint16_t(ReadInteger(stream) & 0xFFFF);
    format_ = ReadByte(stream);
    const int64_t count = int64_t(Width) * Height;
    if (count * 4 > kMaxPixelBytes) BadRecord("picture too large");
    if (format_ == 0) {
      const int32_t size = ReadInteger(stream);
      if (size < 0 || size > stream.Remaining()) BadRecord("packed size beyond the data");
      if (size > 0) {
        std::vector<uint8_t> bytes(static_cast<size_t>(size));
        stream.ReadBuffer(bytes.data(), size);
        packed_.Assign(std::move(bytes));
        packedCurrent_ = true;
      }
    } else if (format_ == 1) {
      const int32_t indexSize = ReadInteger(stream);
      if (indexSize < 0 || indexSize > stream.Remaining()) BadRecord("index size beyond the data");
      if (indexSize != count) BadRecord("index array does not match the size");
      std::vector<uint8_t> idx(size_t(indexSize), 0);
      stream.ReadBuffer(idx.data(), indexSize);
      const int32_t paletteSize = ReadInteger(stream);
      if (paletteSize < 0 || paletteSize > 1024 || paletteSize % 4 != 0) BadRecord("bad palette size");
      if (paletteSize > stream.Remaining()) BadRecord("palette size beyond the data");
      std::vector<uint8_t> pal(size_t(paletteSize), 0);
      stream.ReadBuffer(pal.data(), paletteSize);
      indices_.Assign(std::move(idx));
      palette_.Assign(std::move(pal));
      CheckIndexed();
      // Held as a plain 32-bit picture from here on; the temporary bitmap it went
      // through was keyed on its bottom-left pixel.
      ConvertIndexedToPixels();
      // The first pixel of the last row: in a 4 x 3 picture that is index 2 * 4 = 8. The alpha
      // byte is set to 255.
      if (!pixels_.empty()) TransparentColor = 0xFF000000u | (pixels_[size_t(Height - 1) * Width] & 0xFFFFFFu);
    }
    // Unpacks a format 0 picture right away, so damaged data shows up during loading and within
    // the guard.
    HasAlpha = HasPartialAlpha();
  });
}

// Reads the same record as LoadFromStream, but passes the bytes of data to SetView instead of
// reading them into vectors, so treat data as still in use after the return. An indexed picture
// stays indexed here. The result points just past the record, where the next one can be read.
const uint8_t* TRVBitmap::LoadFromMemory(const uint8_t* data, size_t available, bool scanAlpha) {
  Clear();
  size_t pos = 0;
  auto need = [&](size_t n) {
    // pos never passes available, so the subtraction cannot wrap; comparing pos + n instead could
    // overflow.
    if (available - pos < n) throw EReadError();
  };
  auto int32 = [&] {
    need(4);
    const int32_t v = int32_t(LoadLE32(data + pos));
    pos += 4;
    return v;
  };
  ReadGuarded(*this, [&] {
    Width = uint16_t(int32() & 0xFFFF);
    Height = uint16_t(int32() & 0xFFFF);
    need(1);
    format_ = data[pos++];
    const int64_t count = int64_t(Width) * Height;
    if (count * 4 > kMaxPixelBytes) BadRecord("picture too large");
    if (format_ == 0) {
      const int32_t size = int32();
      if (size < 0) BadRecord("bad packed size");
      need(size_t(size));
      packed_.SetView(data + pos, size);
      pos += size_t(size);
      packedCurrent_ = true;
    } else if (format_ == 1) {
      const int32_t indexSize = int32();
      if (indexSize < 0) BadRecord("bad index size");
      need(size_t(indexSize));
      indices_.SetView(data + pos, indexSize);
      pos += size_t(indexSize);
      const int32_t paletteSize = int32();
      if (paletteSize < 0) BadRecord("bad palette size");
      need(size_t(paletteSize));
      palette_.SetView(data + pos, paletteSize);
      pos += size_t(paletteSize);
      CheckIndexed();
    }
    NotOwned = true;
    // Checking a packed picture for alpha means unpacking it. Without scanAlpha this waits until
    // Unpack or AdoptPixels provides the pixels, and HasAlpha stays false until then.
    if (scanAlpha || IsIndexed())
      Changed();
    else
      AlphaPending = true;
  });
  return data + pos;
}

// ---------------------------------------------------------------- class-library bitmaps

QImage TRVBitmap::ToImage() {
  EnsurePixels();
  if (Width == 0 || Height == 0) return {};
  QImage img(Width, Height, QImage::Format_ARGB32);
  if (img.isNull()) return {};
  const int w = Width;
  for (int y = 0; y < Height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(img.scanLine(y));
    if (!pixels_.empty()) {
      std::memcpy(row, pixels_.data() + size_t(y) * w, size_t(w) * 4);
    } else {
      // Indexed pictures are translated pixel by pixel without giving up their compact form.
      for (int x = 0; x < w; ++x) row[x] = ValueAt(size_t(y) * w + x);
    }
  }
  return img;
}

// Searches row by row from the top and compares the whole 32-bit value, alpha included. With Width
// 10, position 23 is x 3, y 2.
bool TRVBitmap::FindTransparentPixel(TRVPoint& pos) {
  pos = {};
  if (!Transparent) return false;
  EnsurePixels();
  const size_t n = size_t(Width) * Height;
  for (size_t i = 0; i < n; ++i) {
    if (ValueAt(i) == TransparentColor) {
      pos = {int(i % Width), int(i / Width)};
      return true;
    }
  }
  return false;
}

void TRVBitmap::CopyToBitmap(TBitmapImage& target) {
  target.Transparent = Transparent;
  target.Image = ToImage();
  TRVPoint pos;
  if (Transparent && FindTransparentPixel(pos)) {
    // A picture that really uses its key colour becomes 24-bit. The colour is read back from the
    // converted image at the found position, so it equals the pixels there. If no pixel matches,
    // the 32-bit image is kept.
    target.Image = target.Image.convertToFormat(QImage::Format_RGB888);
    target.Transparent = true;
    target.TransparentColor = QColorToColor(target.Image.pixelColor(pos.x, pos.y));
  }
}

namespace {

void PutLE16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void PutLE32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

}  // namespace

// A Windows BMP with a 40-byte info header: 32 bits keep the fourth byte, 24 bits pad
// rows to 4 bytes; rows bottom-up.
std::vector<uint8_t> EncodeBmp(const QImage& image) {
  const bool is32 = image.format() != QImage::Format_RGB888;
  const int w = image.width(), h = image.height();
  // At 24 bits rows are rounded up to 4 bytes: 5 pixels take 15 bytes, and (120 + 31) / 32 * 4
  // gives 16. Any format other than RGB888 is taken to have 4 bytes per pixel.
  const uint32_t rowSize = is32 ? uint32_t(w) * 4 : ((uint32_t(w) * 24 + 31) / 32) * 4;
  const uint32_t imageSize = rowSize * uint32_t(h);
  std::vector<uint8_t> b;
  b.reserve(54 + imageSize);
  b.push_back('B');
  b.push_back('M');
  PutLE32(b, 54 + imageSize);
  PutLE32(b, 0);
  PutLE32(b, 54);
  PutLE32(b, 40);
  PutLE32(b, uint32_t(w));
  // A positive height declares bottom-up rows, which is why the loop below runs from the last row
  // to the first.
  PutLE32(b, uint32_t(h));
  PutLE16(b, 1);
  PutLE16(b, is32 ? 32 : 24);
  PutLE32(b, 0);  // BI_RGB
  PutLE32(b, imageSize);
  PutLE32(b, 0);
  PutLE32(b, 0);
  PutLE32(b, 0);
  PutLE32(b, 0);
  for (int y = h - 1; y >= 0; --y) {
    const uint8_t* row = image.constScanLine(y);
    if (is32) {
      const auto* px = reinterpret_cast<const uint32_t*>(row);
      for (int x = 0; x < w; ++x) PutLE32(b, px[x]);
    } else {
      b.insert(b.end(), row, row + size_t(w) * 3);  // RGB888 -> swap to BGR below
      for (size_t i = b.size() - size_t(w) * 3; i < b.size(); i += 3) std::swap(b[i], b[i + 2]);
      for (uint32_t p = uint32_t(w) * 3; p < rowSize; ++p) b.push_back(0);
    }
  }
  return b;
}

// 32-bit BMPs are read here so that the fourth byte survives as alpha; everything
// else goes to Qt's reader. A null image means the file could not be read.
QImage DecodeBmp(const std::vector<uint8_t>& b) {
  // 54 bytes are the file header (14) and the info header (40), so the fixed offsets read below
  // are all within the data.
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return {};
  const uint32_t offBits = LoadLE32(&b[10]);
  const uint32_t infoSize = LoadLE32(&b[14]);
  const int32_t w = int32_t(LoadLE32(&b[18]));
  const int32_t hRaw = int32_t(LoadLE32(&b[22]));
  const uint16_t bpp = uint16_t(b[28] | (b[29] << 8));
  const uint32_t compression = LoadLE32(&b[30]);
  if (infoSize >= 40 && bpp == 32) {
    bool plain = compression == 0;
    // The three masks follow the info header at bytes 54 to 65, hence the 66 bytes. Any other
    // order of colours goes to Qt.
    if (compression == 3 && b.size() >= 66)  // bit fields in the usual order
      plain = LoadLE32(&b[54]) == 0x00FF0000u && LoadLE32(&b[58]) == 0x0000FF00u && LoadLE32(&b[62]) == 0x000000FFu;
    if (!plain) {
      // fall through to Qt
    } else {
      if (w <= 0 || hRaw == 0 || hRaw == INT32_MIN) return {};
      const int64_t h = hRaw < 0 ? -int64_t(hRaw) : hRaw;
      if (w > 0xFFFF || h > 0xFFFF) return {};
      const uint64_t need = uint64_t(w) * uint64_t(h) * 4;
      // offBits is compared first so that the subtraction cannot wrap, and need is computed in 64
      // bits from sides of at most 65535.
      if (offBits > b.size() || need > b.size() - offBits) return {};
      QImage img(w, int(h), QImage::Format_ARGB32);
      if (img.isNull()) return {};
      for (int64_t y = 0; y < h; ++y) {
        // A positive height stores the bottom row first: with 3 rows, image row 0 comes from file
        // row 2. A negative height is top-down and needs no reversal.
        const int64_t fileRow = hRaw > 0 ? h - 1 - y : y;
        const uint8_t* src = b.data() + offBits + size_t(fileRow) * size_t(w) * 4;
        auto* dst = reinterpret_cast<uint32_t*>(img.scanLine(int(y)));
        for (int32_t x = 0; x < w; ++x) dst[x] = LoadLE32(src + size_t(x) * 4);
      }
      return img;
    }
  }
  // Sides that would not fit the 16-bit Width and Height are refused before Qt decodes anything.
  if (std::abs(int64_t(w)) > 0xFFFF || std::abs(int64_t(hRaw)) > 0xFFFF) return {};
  QImage img;
  if (!img.loadFromData(b.data(), int(b.size()), "BMP")) return {};
  return img;
}

// Reads one BMP file image and leaves what follows it in the stream. Short or unreadable data
// gives an empty picture instead of an exception.
void TRVBitmap::LoadFromBitmapStream(TStream& stream) {
  Clear();
  std::vector<uint8_t> bytes;
  try {
    const int64_t left = stream.Remaining();
    if (left < 14) {
      Changed();
      return;
    }
    bytes.resize(14);
    stream.ReadBuffer(bytes.data(), 14);
    int64_t total = LoadLE32(&bytes[2]);
    // The size field of the file header is used only if it is plausible; otherwise everything left
    // in the stream is taken as the BMP.
    if (total < 54 || total > left) total = left;
    bytes.resize(size_t(total));
    stream.ReadBuffer(bytes.data() + 14, total - 14);
  } catch (const EStreamError&) {
    Changed();
    return;
  }
  TBitmapImage bmp;
  bmp.Image = DecodeBmp(bytes);
  Assign(bmp);
}

// An empty picture still writes the 54 header bytes with size 0 x 0, which LoadFromBitmapStream
// reads back as an empty picture.
void TRVBitmap::SaveToBitmapStream(TStream& stream) {
  TBitmapImage bmp;
  CopyToBitmap(bmp);
  if (bmp.Image.isNull()) bmp.Image = QImage(0, 0, QImage::Format_ARGB32);
  const auto bytes = EncodeBmp(bmp.Image);
  stream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
}

void TRVBitmap::SaveToBitmapFile(const std::string& fileName) {
  TFileStream file(fileName, TFileStream::Mode::Create);
  SaveToBitmapStream(file);
}

}  // namespace tuvo
