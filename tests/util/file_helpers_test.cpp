/*
 * Writes small picture files byte by byte, has the import code read them back, and compares
 * pixels, delays and transparency with values worked out by hand. MakeGif, MakePng and Bmp32 build
 * the bytes in memory, WriteBytes puts them in the temporary folder of PictureTest, and
 * ImportPictureFrames appends the decoded frames to a list or, on failure, empties it. The later
 * tests cover bitmap helpers, thumbnails, program launching, memory trimming and two string
 * parsers. Progress, folder chooser and report handler are shared by the whole process, so a test
 * that replaces one keeps the old value and puts it back before its local recorder goes away.
 */
#include "util/file_helpers.h"

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <fstream>

#include "util/progress.h"
#include "util/report.h"

namespace tuvo {
namespace {

// Binary mode keeps bytes such as 0x0A unchanged on every platform. The stream is a temporary, so
// the file is flushed and closed when the statement ends and can be read on the next line. An
// existing file is replaced, which lets a test reuse one name in a loop.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// One image of a GIF written for a test.
struct GifImage {
  // Position and size lie inside the logical screen. The tests fill this struct by position in
  // braces, so the order of the members matters.
  int left, top, width, height;
  // Must hold width * height entries, because MakeGif reads that many without checking.
  std::vector<uint8_t> pixels;  // colour indexes, row by row
  bool gce = false;             // write a graphic control extension
  // These three reach the file only when gce is true. The delay counts hundredths of a second, and
  // -1 is giflib's value for no transparent index.
  int disposal = 0, delay = 0, transparent = -1;
};

// A GIF with a global colour table of four colours: 0 red, 1 green, 2 blue, 3 white.
std::string MakeGif(int width, int height, int background, const std::vector<GifImage>& images) {
  // giflib gets the address of this string as its user data, so the string must stay in place
  // until EGifCloseFile has written the last byte.
  std::string out;
  auto writer = [](GifFileType* g, const GifByteType* b, int n) {
    static_cast<std::string*>(g->UserData)->append(reinterpret_cast<const char*>(b), static_cast<size_t>(n));
    // giflib takes a count other than n as a failed write.
    return n;
  };
  int err = 0;
  GifFileType* gif = EGifOpen(&out, writer, &err);
  GifColorType colors[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  ColorMapObject* map = GifMakeMapObject(4, colors);
  // Selects GIF89a, the version that has graphic control extensions. It must come before the
  // screen descriptor, because the version is written together with it.
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, width, height, 2, background, map);
  for (const auto& im : images) {
    // A graphic control extension applies to the image that follows it, so it has to be written
    // before that image's descriptor.
    if (im.gce) {
      GraphicsControlBlock gcb{};
      gcb.DisposalMode = im.disposal;
      gcb.DelayTime = im.delay;
      gcb.TransparentColor = im.transparent;
      GifByteType ext[4];
      EGifGCBToExtension(&gcb, ext);
      EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext);
    }
    // Not interlaced and without a local colour table, so rows go out from top to bottom and the
    // indexes refer to the global table.
    EGifPutImageDesc(gif, im.left, im.top, im.width, im.height, false, nullptr);
    // EGifPutLine wants a writable pointer while the image is const here, hence the copy. Row y
    // starts at y * width.
    std::vector<GifPixelType> line(im.pixels.begin(), im.pixels.end());
    for (int y = 0; y < im.height; ++y) EGifPutLine(gif, line.data() + y * im.width, im.width);
  }
  // Closing writes the GIF trailer, so the string is complete only after this call. The colour map
  // made above still belongs to this function and is freed separately.
  EGifCloseFile(gif, &err);
  GifFreeMapObject(map);
  return out;
}

// Covers the screen from its top left corner with one colour index and, as gce stays false, gives
// the frame no delay, disposal or transparency of its own.
GifImage Full(int w, int h, uint8_t index) { return {0, 0, w, h, std::vector<uint8_t>(w * h, index)}; }

// A PNG chunk: length, type, data, CRC.
std::string Chunk(const char* type, const std::string& data) {
  // The CRC covers type and data but not the length. A chunk therefore takes 12 bytes more than
  // its data, and the empty IEND chunk is exactly 12 bytes long.
  std::string c;
  uint32_t len = static_cast<uint32_t>(data.size());
  // PNG numbers are big-endian: the highest byte goes first, so the IHDR length 13 becomes 00 00
  // 00 0D.
  for (int i = 3; i >= 0; --i) c += static_cast<char>((len >> (8 * i)) & 0xff);
  std::string body = std::string(type, 4) + data;
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
  c += body;
  for (int i = 3; i >= 0; --i) c += static_cast<char>((crc >> (8 * i)) & 0xff);
  return c;
}

// An 8-bit PNG of the given colour type and raw rows (filter byte 0 added here).
std::string MakePng(int w, int h, int colorType, const std::string& rows, const std::string& extra) {
  // The rows must divide evenly by h, and h must not be 0, since the row length is derived from
  // them: 6 bytes with h = 1 make one row of two RGB pixels.
  std::string ihdr;
  for (uint32_t v : {uint32_t(w), uint32_t(h)})
    for (int i = 3; i >= 0; --i) ihdr += static_cast<char>((v >> (8 * i)) & 0xff);
  // Bit depth 8 and the colour type, followed by zeros for compression, filter and interlace
  // method, which completes the 13 bytes of IHDR.
  ihdr += std::string{8, static_cast<char>(colorType), 0, 0, 0};
  const size_t rowBytes = rows.size() / h;
  std::string raw;
  for (int y = 0; y < h; ++y) raw += '\0' + rows.substr(y * rowBytes, rowBytes);
  // compressBound gives the largest size the result can need. compress then overwrites size with
  // the real length, and the buffer is cut to it so that no padding ends up in IDAT.
  uLongf size = compressBound(raw.size());
  std::string z(size, '\0');
  compress(reinterpret_cast<Bytef*>(z.data()), &size, reinterpret_cast<const Bytef*>(raw.data()), raw.size());
  z.resize(size);
  // The length 8 is given explicitly for the signature. The extra chunks go between IHDR and IDAT
  // because PLTE and tRNS have to come before the image data.
  return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", ihdr) + extra + Chunk("IDAT", z) +
         Chunk("IEND", "");
}

// Gives each test a temporary folder of its own, deleted with its contents when the fixture is
// destroyed, so equal file names in different tests cannot clash.
class PictureTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running without a folder.
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  std::string Path(const std::string& name) { return dir_.path().toStdString() + "/" + name; }
  QTemporaryDir dir_;
};

// QRgb is 0xAARRGGBB. The screen colours used further down have red in the lowest byte instead, so
// the same blue is 0xff0000ff here and 0xFF0000 there.
constexpr QRgb kRed = 0xffff0000, kGreen = 0xff00ff00, kBlue = 0xff0000ff;

TEST_F(PictureTest, GifOfThreeOpaqueFramesWithoutExtensions) {
  // No image has a graphic control extension, so the delay of 25 below can come only from the
  // argument of the import.
  WriteBytes(Path("a.gif"), MakeGif(4, 3, 0, {Full(4, 3, 0), Full(4, 3, 1), Full(4, 3, 2)}));
  TImportFrames frames;
  ImportPictureFrames(25, Path("a.gif"), frames);
  ASSERT_EQ(frames.size(), 3u);
  const QRgb expected[] = {kRed, kGreen, kBlue};
  for (int i = 0; i < 3; ++i) {
    // GIF frames carry 51, the value GetMediaKind gives for .BMP, and not the 50 it gives for
    // .gif.
    EXPECT_EQ(frames[i]->Kind, 51);
    EXPECT_FALSE(frames[i]->Transparent);
    EXPECT_EQ(frames[i]->Delay, 25);
    EXPECT_EQ(frames[i]->Width, 4);
    EXPECT_EQ(frames[i]->Height, 3);
    // The bottom right pixel of the 4 x 3 picture, which shows that the frame is filled to its
    // last row and column.
    EXPECT_EQ(frames[i]->Picture.pixel(3, 2), expected[i]);
  }
}

// Follows one canvas through four images: a full red one, a blue 2 x 2 square, a white one with a
// hole, and a single blue pixel. The key works out as 0xFF00 + 1 = 0xFF01, that is red 1, green
// 255, blue 0, so it differs from the plain green of the colour table.
TEST_F(PictureTest, GifDelaysTransparencyAndDisposal) {
  // Background index 1 (green): key colour = green as a screen colour, plus 1.
  const int32_t key = (0 | (255 << 8) | (0 << 16)) + 1;
  GifImage first = Full(4, 4, 0);
  first.gce = true;
  first.delay = 0;  // 0 gives the default delay
  // Covers x and y from 1 to 2, so pixel (1, 1) belongs to it while (0, 0) and (3, 3) keep the red
  // of the first image.
  GifImage small{1, 1, 2, 2, {2, 2, 2, 2}};
  small.gce = true;
  small.delay = 7;
  small.disposal = DISPOSE_BACKGROUND;
  GifImage holey{0, 0, 4, 4, std::vector<uint8_t>(16, 3)};
  holey.pixels[0] = 0;  // its transparent index shows the canvas through
  holey.gce = true;
  holey.transparent = 0;
  holey.disposal = DISPOSE_PREVIOUS;
  GifImage last{0, 0, 1, 1, {2}};
  // The extension is in upper case on purpose of the check: the import must find the GIF reader
  // for .GIF as well.
  WriteBytes(Path("b.GIF"), MakeGif(4, 4, 1, {first, small, holey, last}));
  TImportFrames frames;
  ImportPictureFrames(10, Path("b.GIF"), frames);
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(frames[0]->Delay, 10);
  EXPECT_FALSE(frames[0]->Transparent);
  // The small frame: drawn over the first, transparent with the key colour.
  EXPECT_EQ(frames[1]->Delay, 7);
  EXPECT_TRUE(frames[1]->Transparent);
  EXPECT_EQ(frames[1]->TransparentColor, key);
  EXPECT_EQ(frames[1]->Picture.pixel(1, 1), kBlue);
  EXPECT_EQ(frames[1]->Picture.pixel(0, 0), kRed);
  // After disposal 2 its rectangle is in the key colour; the transparent pixel of
  // the next frame shows what is below.
  const QRgb keyPixel = ColorToPixel(key);
  EXPECT_TRUE(frames[2]->Transparent);
  EXPECT_EQ(frames[2]->Picture.pixel(0, 0), kRed);
  // White was drawn over the rectangle that disposal had set to the key colour.
  EXPECT_EQ(frames[2]->Picture.pixel(1, 1), 0xffffffffu);
  // Disposal 3 brought back the canvas from before the white frame.
  EXPECT_EQ(frames[3]->Picture.pixel(1, 1), keyPixel);
  EXPECT_EQ(frames[3]->Picture.pixel(3, 3), kRed);
  // The last image is one blue pixel in the corner, and it changes nothing else on the restored
  // canvas.
  EXPECT_EQ(frames[3]->Picture.pixel(0, 0), kBlue);
  EXPECT_TRUE(frames[3]->Transparent);  // smaller than the screen
}

// Writes the calls into one string, so that a single comparison checks their order, number and
// texts. Titles are not recorded.
class RecordingProgress : public IProgress {
 public:
  void Start(uint16_t max) override { log += "start " + std::to_string(max) + ";"; }
  void Step(const std::string& text) override { log += text + ";"; }
  void SetTitle(const std::string&) override {}
  void Close() override { log += "close;"; }
  std::string log;
};

TEST_F(PictureTest, GifImportStepsTheProgressWindow) {
  WriteBytes(Path("p.gif"), MakeGif(2, 2, 0, {Full(2, 2, 0), Full(2, 2, 1)}));
  RecordingProgress progress;
  // The recorder lives on the stack, so the old progress object must be back in place before this
  // test returns.
  IProgress* old = SetProgress(&progress);
  TImportFrames frames;
  ImportPictureFrames(10, Path("p.gif"), frames);
  SetProgress(old);
  // Start receives the number of frames, the steps count from 1, and the window is closed once at
  // the end.
  EXPECT_EQ(progress.log, "start 2;Importing frame 1;Importing frame 2;close;");
}

// Feeds the import each proper prefix of a valid GIF, then the full GIF with one byte inverted at
// a time. The main demand is that it returns. An empty list is required only for the cut file and
// the oversized screen at the end.
TEST_F(PictureTest, BrokenGifsGiveNoFramesNeverACrash) {
  const std::string good = MakeGif(3, 3, 0, {Full(3, 3, 0), GifImage{1, 1, 2, 2, {1, 2, 3, 0}}});
  TImportFrames frames;
  auto probe = [&](const std::string& bytes) {
    WriteBytes(Path("x.gif"), bytes);
    frames.push_back(NewImportFrame());  // what was there before a failure goes too
    ImportPictureFrames(10, Path("x.gif"), frames);
    // A damaged file may still give frames, for instance when only a colour value was inverted, so
    // the loop limits their width but does not ask for an empty list.
    if (!frames.empty()) {
      for (auto& f : frames) EXPECT_LE(f->Picture.width(), 65535);
    }
    frames.clear();
  };
  for (size_t n = 0; n < good.size(); ++n) probe(good.substr(0, n));
  for (size_t i = 0; i < good.size(); ++i) {
    std::string t = good;
    t[i] = static_cast<char>(t[i] ^ 0xff);
    probe(t);
  }
  // Header and screen descriptor take 13 bytes and the four colours 12 more, so a cut at 20 falls
  // inside the colour table, before any image.
  WriteBytes(Path("x.gif"), good.substr(0, 20));
  frames.push_back(NewImportFrame());
  ImportPictureFrames(10, Path("x.gif"), frames);
  EXPECT_TRUE(frames.empty());
  // A logical screen too large to hold is refused, not allocated.
  std::string huge = good;
  // Bytes 6 to 9 hold the screen width and height, low byte first. This makes it 65535 x 65535,
  // about 17 GB at four bytes per pixel.
  huge[6] = huge[7] = huge[8] = huge[9] = '\xff';
  WriteBytes(Path("x.gif"), huge);
  ImportPictureFrames(10, Path("x.gif"), frames);
  EXPECT_TRUE(frames.empty());
}

TEST_F(PictureTest, BmpJpegAndMissingFiles) {
  QImage img(5, 4, QImage::Format_RGB32);
  img.fill(qRgb(10, 200, 30));
  ASSERT_TRUE(img.save(QString::fromStdString(Path("a.bmp")), "BMP"));
  ASSERT_TRUE(img.save(QString::fromStdString(Path("a.jpg")), "JPEG", 100));
  TImportFrames frames;
  ImportPictureFrames(33, Path("a.bmp"), frames);
  ImportPictureFrames(34, Path("a.jpg"), frames);
  // The second import added its frame to the first one: a successful import appends and does not
  // clear the list.
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0]->Kind, 51);
  EXPECT_EQ(frames[0]->Delay, 33);
  EXPECT_EQ(frames[0]->Picture.pixel(4, 3), qRgb(10, 200, 30));
  EXPECT_FALSE(frames[0]->Transparent);
  // JPEG frames have a kind of their own. JPEG is lossy, so size and delay are compared here but
  // no exact pixel.
  EXPECT_EQ(frames[1]->Kind, 52);
  EXPECT_EQ(frames[1]->Delay, 34);
  EXPECT_EQ(frames[1]->Width, 5);
  // A file that cannot be opened also removes the two frames imported before.
  ImportPictureFrames(10, Path("none.bmp"), frames);
  EXPECT_TRUE(frames.empty());
  ImportPictureFrames(10, Path("a.wav"), frames);  // other kinds add nothing
  EXPECT_TRUE(frames.empty());
  WriteBytes(Path("bad.jpg"), "not a jpeg");
  ImportPictureFrames(10, Path("bad.jpg"), frames);
  EXPECT_TRUE(frames.empty());
}

// A 32-bit BMP by hand: 54-byte headers, BI_RGB, rows bottom-up, pixels B G R A.
std::string Bmp32(int w, int h, const std::vector<uint32_t>& topDownPixels) {
  std::string b = "BM";
  // BMP numbers are little-endian. The pixel 0x80102030 is written as 30 20 10 80, which is the
  // order blue, green, red, alpha.
  auto le32 = [&b](uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>(v >> (8 * i)));
  };
  auto le16 = [&b](uint16_t v) {
    b.push_back(static_cast<char>(v));
    b.push_back(static_cast<char>(v >> 8));
  };
  // Rows of 32-bit pixels are always a multiple of four bytes long, so no row padding is needed.
  // For 2 x 2 pixels this is 16, and the file is 70 bytes long.
  const uint32_t size = uint32_t(w) * uint32_t(h) * 4;
  le32(54 + size);
  le32(0);
  le32(54);
  le32(40);
  le32(uint32_t(w));
  le32(uint32_t(h));
  le16(1);
  le16(32);
  le32(0);
  le32(size);
  for (int i = 0; i < 4; ++i) le32(0);
  // The last row goes first, because a positive height means bottom-up. For 2 x 2 pixels the
  // indexes are written in the order 2, 3, 0, 1.
  for (int y = h - 1; y >= 0; --y)
    for (int x = 0; x < w; ++x) le32(topDownPixels[size_t(y * w + x)]);
  return b;
}

// The alpha bytes 80, FF, 00 and 01 must come back unchanged, including the colour under alpha 0.
// A file whose alpha bytes are all 0 must come back opaque.
TEST_F(PictureTest, A32BitBmpKeepsItsAlphaByte) {
  WriteBytes(Path("alpha.bmp"), Bmp32(2, 2, {0x80102030u, 0xFF405060u, 0x00708090u, 0x01A0B0C0u}));
  // All alpha bytes 0: the file carries no alpha and the picture is opaque.
  WriteBytes(Path("noalpha.bmp"), Bmp32(2, 1, {0x00102030u, 0x00405060u}));
  TImportFrames frames;
  ImportPictureFrames(10, Path("alpha.bmp"), frames);
  ImportPictureFrames(10, Path("noalpha.bmp"), frames);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0]->Kind, 51);
  // Alpha is carried by the ARGB32 picture itself, while this flag stays off.
  EXPECT_FALSE(frames[0]->Transparent);
  ASSERT_EQ(frames[0]->Picture.format(), QImage::Format_ARGB32);
  EXPECT_EQ(frames[0]->Picture.pixel(0, 0), 0x80102030u);
  EXPECT_EQ(frames[0]->Picture.pixel(1, 0), 0xFF405060u);
  EXPECT_EQ(frames[0]->Picture.pixel(0, 1), 0x00708090u);
  EXPECT_EQ(frames[0]->Picture.pixel(1, 1), 0x01A0B0C0u);
  // In RGB32 the alpha byte is read as FF, so 0x00102030 in the file comes back as 0xFF102030.
  EXPECT_EQ(frames[1]->Picture.format(), QImage::Format_RGB32);
  EXPECT_EQ(frames[1]->Picture.pixel(0, 0), 0xFF102030u);
  EXPECT_EQ(frames[1]->Picture.pixel(1, 0), 0xFF405060u);
  // Loading the picture alone reads it the same way.
  const auto loaded = LoadPictureFile(Path("alpha.bmp"));
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->pixel(0, 0), 0x80102030u);
  // Cut short, it is no picture at all.
  const std::string whole = Bmp32(2, 2, {1, 2, 3, 4});
  // Tries the 70 lengths from 0 to 69. The list is new in each round, so a frame left over from
  // one length cannot hide the result of another.
  for (size_t n = 0; n < whole.size(); ++n) {
    WriteBytes(Path("cut.bmp"), whole.substr(0, n));
    TImportFrames none;
    ImportPictureFrames(10, Path("cut.bmp"), none);
    EXPECT_TRUE(none.empty()) << n;
  }
}

TEST_F(PictureTest, PngTransparency) {
  // RGB with one transparent colour (tRNS): the colour is kept, Transparent off.
  std::string rgb("\x01\x02\x03\xff\x00\x00", 6);
  // For RGB pictures tRNS holds three 16-bit samples, here 1, 2 and 3, which is the colour of the
  // first pixel.
  WriteBytes(Path("key.png"), MakePng(2, 1, 2, rgb, Chunk("tRNS", std::string("\x00\x01\x00\x02\x00\x03", 6))));
  // Colour with alpha.
  WriteBytes(Path("alpha.png"), MakePng(2, 1, 6, std::string("\x10\x20\x30\x80\x40\x50\x60\xff", 8), ""));
  // Grey with alpha.
  WriteBytes(Path("grey.png"), MakePng(1, 1, 4, std::string("\x64\x22", 2), ""));
  // Palette with one fully transparent entry.
  WriteBytes(Path("pal.png"), MakePng(2, 1, 3, std::string("\x00\x01", 2),
                                      Chunk("PLTE", std::string("\x09\x08\x07\x01\x02\x03", 6)) +
                                          Chunk("tRNS", std::string("\x00", 1))));
  TImportFrames frames;
  // Each import appends one frame, so the order of the names fixes the indexes 0 to 3 used below.
  for (const char* n : {"key.png", "alpha.png", "grey.png", "pal.png"}) ImportPictureFrames(10, Path(n), frames);
  ASSERT_EQ(frames.size(), 4u);
  for (auto& f : frames) {
    EXPECT_EQ(f->Kind, 51);
    EXPECT_FALSE(f->Transparent);
  }
  // RGB 1, 2, 3 as a screen colour: blue 3 in the high byte, red 1 in the low byte.
  EXPECT_EQ(frames[0]->TransparentColor, 0x030201);
  EXPECT_EQ(frames[0]->Picture.format(), QImage::Format_RGB32);
  EXPECT_EQ(frames[0]->Picture.pixel(0, 0), qRgb(1, 2, 3));
  EXPECT_EQ(frames[0]->Picture.pixel(1, 0), qRgb(255, 0, 0));
  EXPECT_EQ(frames[1]->Picture.format(), QImage::Format_ARGB32);
  EXPECT_EQ(frames[1]->Picture.pixel(0, 0), qRgba(0x10, 0x20, 0x30, 0x80));
  EXPECT_EQ(frames[1]->Picture.pixel(1, 0), qRgba(0x40, 0x50, 0x60, 0xff));
  // The one grey sample 0x64 is spread to red, green and blue, and the alpha 0x22 is kept.
  EXPECT_EQ(frames[2]->Picture.pixel(0, 0), qRgba(0x64, 0x64, 0x64, 0x22));
  // The tRNS chunk has a single byte, which belongs to palette entry 0. That entry is RGB 9, 8, 7,
  // hence 0x070809.
  EXPECT_EQ(frames[3]->TransparentColor, 0x070809);
  EXPECT_EQ(frames[3]->Picture.pixel(0, 0), qRgb(9, 8, 7));
}

// Tells two results apart: no value when a picture of a known kind is missing or damaged, and a
// value holding a null image when the kind is not loaded at all. Callers have to check both.
TEST_F(PictureTest, LoadPictureFileByKind) {
  QImage img(3, 2, QImage::Format_RGB32);
  img.fill(qRgb(1, 2, 3));
  ASSERT_TRUE(img.save(QString::fromStdString(Path("a.png")), "PNG"));
  auto png = LoadPictureFile(Path("a.png"));
  ASSERT_TRUE(png.has_value());
  EXPECT_EQ(png->size(), QSize(3, 2));
  auto other = LoadPictureFile(Path("a.gif"));  // not a kind it loads: an empty picture
  ASSERT_TRUE(other.has_value());
  EXPECT_TRUE(other->isNull());
  EXPECT_FALSE(LoadPictureFile(Path("missing.png")).has_value());
  WriteBytes(Path("bad.png"), "\x89PNG garbage");
  EXPECT_FALSE(LoadPictureFile(Path("bad.png")).has_value());
}

TEST(CreateRegionFromBitmap, RunsOfNonKeyPixels) {
  QImage img(5, 2, QImage::Format_RGB32);
  const int32_t key = 0x00ff00;  // screen colour: green
  img.fill(ColorToPixel(key));
  img.setPixel(1, 0, kRed);
  img.setPixel(2, 0, kRed);
  img.setPixel(4, 0, kBlue);
  img.setPixel(0, 1, kRed);
  // Row 0 reads key, red, red, key, blue and gives the runs x = 1 with width 2 and x = 4 with
  // width 1. Row 1 gives one run at x = 0.
  QRegion r = CreateRegionFromBitmap(img, key);
  QRegion expected;
  // setRects requires rectangles sorted by y and then x without overlap. The temporary vector
  // lives until the call has ended, which is long enough because the region copies them.
  expected.setRects(std::vector<QRect>{{1, 0, 2, 1}, {4, 0, 1, 1}, {0, 1, 1, 1}}.data(), 3);
  EXPECT_EQ(r, expected);
  EXPECT_TRUE(r.contains(QPoint(2, 0)));
  EXPECT_FALSE(r.contains(QPoint(3, 0)));
  QImage allKey(4, 4, QImage::Format_RGB32);
  allKey.fill(ColorToPixel(key));
  EXPECT_TRUE(CreateRegionFromBitmap(allKey, key).isEmpty());
  EXPECT_TRUE(CreateRegionFromBitmap(QImage(), key).isEmpty());
}

TEST(BitmapToBitmap32, KeyColourBecomesFullyTransparent) {
  QImage img(2, 1, QImage::Format_RGB32);
  img.setPixel(0, 0, 0xff0000ff);  // blue = screen colour 0xFF0000
  img.setPixel(1, 0, kRed);
  QImage out;
  BitmapToBitmap32(img, out, true, 0xFF0000);
  // The colour bytes are cleared together with the alpha, not just the alpha.
  EXPECT_EQ(out.pixel(0, 0), 0u);
  EXPECT_EQ(out.pixel(1, 0), kRed);
  // With the flag off the same key colour is ignored and blue stays opaque.
  BitmapToBitmap32(img, out, false, 0xFF0000);
  EXPECT_EQ(out.pixel(0, 0), 0xff0000ffu);
}

TEST(IsTrueColor, OpaqueTrueColourFormats) {
  EXPECT_TRUE(IsTrueColor(QImage(1, 1, QImage::Format_RGB888)));
  EXPECT_TRUE(IsTrueColor(QImage(1, 1, QImage::Format_RGB32)));
  // This format has 32 bits too, but its alpha channel rules it out.
  EXPECT_FALSE(IsTrueColor(QImage(1, 1, QImage::Format_ARGB32)));
  EXPECT_FALSE(IsTrueColor(QImage(1, 1, QImage::Format_Indexed8)));
}

TEST(GetShrinkFactor, FitsOrShrinksBySteps) {
  EXPECT_EQ(GetShrinkFactor(100, 50, 100, 50), 1.0);
  EXPECT_EQ(GetShrinkFactor(10, 10, 100, 100), 1.0);
  double f = 1.0;
  // Halving 200 takes 14 steps: 0.95^13 is about 0.513 and leaves 102.7, still too wide, while
  // 0.95^14 is about 0.488 and leaves 97.5.
  for (int i = 0; i < 14; ++i) f *= 0.95;
  EXPECT_DOUBLE_EQ(GetShrinkFactor(200, 100, 100, 100), f);
  EXPECT_DOUBLE_EQ(GetShrinkFactor(200, 100, 100, 100), std::pow(0.95, 14));
  // A maximum of 0 cannot be met: 0, and no endless loop.
  EXPECT_EQ(GetShrinkFactor(10, 10, 0, 100), 0.0);
  EXPECT_EQ(GetShrinkFactor(10, 10, 100, 0), 0.0);
  // A size of 0 already fits into a maximum of 0, so the factor stays 1.
  EXPECT_EQ(GetShrinkFactor(0, 0, 0, 0), 1.0);
  // A factor near 1/65535 takes more than 200 steps and must still end above 0.
  EXPECT_GT(GetShrinkFactor(65535, 65535, 1, 1), 0.0);
}

TEST(MakeThumbnailBitmap, ShrunkTo24Bits) {
  QImage src(200, 100, QImage::Format_RGB32);
  src.fill(kRed);
  QImage dest;
  MakeThumbnailBitmap(100, 100, src, dest);
  EXPECT_EQ(dest.size(), QSize(98, 49));  // 200 x 0.95^14 = 97.5 -> 98; 48.8 -> 49
  EXPECT_EQ(dest.format(), QImage::Format_RGB888);
  EXPECT_EQ(dest.pixel(50, 20), kRed);
  // With a factor of 0 nothing is left to draw, and the thumbnail from the call before must not
  // remain in dest.
  MakeThumbnailBitmap(0, 0, src, dest);
  EXPECT_TRUE(dest.isNull());
}

TEST(BrowseForFolder, ChooserOrDefault) {
  // Without a chooser the start folder comes straight back, so this line relies on none being set
  // before.
  EXPECT_EQ(BrowseForFolder("/start"), "/start");
  std::string seenTitle;
  // The lambda refers to the local seenTitle, so it must be replaced before the test ends.
  // Returning no value stands for a cancelled choice, which gives the start folder.
  auto old = SetFolderChooser([&](const std::string& title, const std::string& start) -> std::optional<std::string> {
    seenTitle = title;
    if (start == "/cancel") return std::nullopt;
    return std::string("/chosen");
  });
  EXPECT_EQ(BrowseForFolder("/start"), "/chosen");
  EXPECT_EQ(seenTitle, "Select A Folder:");
  EXPECT_EQ(BrowseForFolder("/cancel"), "/cancel");
  SetFolderChooser(old);
}

TEST(ExecuteAndWait, ArgumentsArePassedAsTheyAreAndTheEndIsAwaited) {
  QTemporaryDir dir;
  std::string out = dir.path().toStdString() + "/out";
  // After -c and the script, sh takes the next argument as $0, here the output path, and the rest
  // as "$@". printf repeats its format for each of them. If the arguments passed through another
  // shell, $(x) would be run and the quotes would vanish. The 3 is the exit code of the script.
  EXPECT_EQ(ExecuteAndWait("/bin/sh", {"-c", "printf '%s|' \"$@\" > \"$0\"; exit 3", out, "a b", "$(x)", "\"q\""}), 3);
  std::ifstream f(out);
  std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "a b|$(x)|\"q\"|");
}

TEST(ExecuteAndWait, EventsAreProcessedWhileWaiting) {
  int argc = 1;
  char name[] = "util_tests";
  char* argv[] = {name, nullptr};
  std::unique_ptr<QCoreApplication> app;
  // Qt allows one application object per process, so one is made only if none exists. Qt keeps
  // references to argc and argv, which are declared earlier and therefore outlive it.
  if (!QCoreApplication::instance()) app = std::make_unique<QCoreApplication>(argc, argv);
  QTemporaryDir dir;
  const std::string flag = dir.path().toStdString() + "/flag";
  // The program ends only once the timer, which needs the event loop, made the flag.
  QTimer::singleShot(0, [&] { std::ofstream(flag) << "x"; });
  // The script gets the flag path as $0 and loops until that file exists. The counter ends it with
  // 9 after 5000000 rounds, so a wait that blocks the event loop shows up as a wrong result and
  // not as a hang.
  EXPECT_EQ(ExecuteAndWait("/bin/sh", {"-c",
                                       "i=0; while [ ! -e \"$0\" ]; do i=$((i+1)); "
                                       "[ $i -gt 5000000 ] && exit 9; done; exit 0",
                                       flag}),
            0);
}

TEST(ExecuteAndWait, ProgramThatCannotStartIsReported) {
  std::vector<std::string> reports;
  auto old = SetReportHandler([&](ReportKind, const std::string& t) { reports.push_back(t); });
  EXPECT_EQ(ExecuteAndWait("/no/such/program", {}), -1);
  // Put back before the assertion below, which can leave the test early while the handler still
  // refers to the local vector.
  SetReportHandler(old);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_FALSE(reports[0].empty());
}

// Resident memory of this process, in bytes.
long ResidentBytes() {
  // The first two numbers in statm are the total and the resident size in pages, hence the
  // multiplication by the page size. If the file cannot be read, the result is 0.
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

// Heap memory the program has freed goes back to the system, also when it lies below
// blocks still in use.
TEST(TrimWorkingSet, GivesFreedHeapMemoryBack) {
  constexpr size_t kBlock = 32 * 1024, kCount = 2048;  // 64 MB in blocks of the heap
  std::vector<std::unique_ptr<char[]>> blocks;
  for (size_t i = 0; i < kCount; ++i) {
    blocks.emplace_back(new char[kBlock]);
    // Writing to the blocks makes their pages resident. Memory that was only reserved would not
    // show up in the measurement.
    std::memset(blocks.back().get(), 1, kBlock);
  }
  auto above = std::make_unique<char[]>(64);  // keeps the heap from simply shrinking
  // The blocks are freed while the later allocation above is still held, so the free space lies
  // below a block in use.
  blocks.clear();
  const long before = ResidentBytes();
  TrimWorkingSet();
  const long after = ResidentBytes();
  // Half of the 64 MB must be gone, which leaves room for other changes in the resident size.
  EXPECT_LT(after, before - 32L * 1024 * 1024) << before << " -> " << after;
}

TEST(GetMediaKind, ByExtensionIgnoringCase) {
  struct Case {
    const char* name;
    int16_t kind;
  } cases[] = {
      {"a.gif", 50},   {"a.BMP", 51},  {"x/y.Jpg", 52}, {"a.swf", 53},  {"a.png", 54},
      {"a.mid", 100},  {"a.WAV", 101}, {"a.mp3", 102}, {"a.mod", 104}, {"a.itz", 105},
      {"a.s3m", 106},  {"a.xm", 107},  {"a.mpp", 108}, {"a.gyp", 111}, {"a.jpeg", 0},
      {"noext", 0},    {"dir.gif/file", 0}, {"dir.gif\\file", 0}, {"C:\\p\\f.Gif", 50},
      {"", 0},         {"a.gif.txt", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(GetMediaKind(c.name), c.kind) << c.name;
}

// Bad text gives 0, which a caller cannot tell from a real "0". The limit is the value and not the
// length: 00000000007 has eleven digits and gives 7, while 2147483648 is one too large and gives
// 0.
TEST(SafeStrToInt, SignAndDigitsOnly) {
  struct Case {
    const char* text;
    int32_t value;
  } cases[] = {
      {"-12", -12},      {"0", 0},           {"42", 42},
      {"-", 0},          {"1-2", 0},         {"12a", 0},
      {"", 0},           {"12345678901", 0}, {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN}, {"2147483648", 0}, {"+5", 0},
      {" 5", 0},         {"5 ", 0},          {"00000000007", 7},
      {"$FF", 0},        {"--1", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(SafeStrToInt(c.text), c.value) << c.text;
}

}  // namespace
}  // namespace tuvo
