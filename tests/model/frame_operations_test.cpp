// Frame and animation operations: import, flips, resize, trim, the image pool kept
// lean, the frame undo record and where a script is used.
#include "model/frame_operations.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <fstream>
#include <string>
#include <vector>

#include "model/kpf_editor.h"
#include "model/script_tokens.h"
#include "avi_fixtures.h"
#include "project_fixtures.h"
#include "util/avi_reader.h"
#include "util/stream_io.h"

namespace tuvo {
namespace {

using fixtures::Bytes;

// Red and blue are equal, so the low three bytes read the same in pixel order and in colour order.
constexpr uint32_t K = 0xFFFF00FFu;  // key colour (magenta) as a pixel

// Builds a picture that is in no pool and has a use count of zero; FrameOf does the counting. The
// key colour is set even when the picture is not transparent.
TRVBitmapPtr Picture(int w, int h, std::vector<uint32_t> px, bool transparent = false) {
  auto pic = std::make_shared<TRVBitmap>();
  pic->Width = uint16_t(w);
  pic->Height = uint16_t(h);
  pic->SetPixels(std::move(px));
  pic->Transparent = transparent;
  pic->TransparentColor = K;
  pic->Changed();
  return pic;
}

// Returns a copy of the raw pixel values, row by row. The parameter is not const because reading
// may first have to unpack the picture.
std::vector<uint32_t> Values(TRVBitmap& pic) {
  std::vector<uint32_t> v;
  pic.Pixels();  // unpacks
  for (size_t i = 0; i < size_t(pic.Width) * pic.Height; ++i) v.push_back(pic.ValueAt(i));
  return v;
}

// A frame using pic, counted in the pool.
std::unique_ptr<TTuvoFrame> FrameOf(TRVBitmapPtr pic, TImagePool& pool, bool transparent = false) {
  auto f = NewTuvoFrame();
  f->Transparent = transparent ? 1 : 0;
  // A picture shared by several frames goes into the pool once, while its use count below rises
  // with each frame.
  if (std::find(pool.begin(), pool.end(), pic) == pool.end()) pool.push_back(pic);
  // Must come before the move in the next line, which leaves pic empty.
  pic->RefCount = int16_t(pic->RefCount + 1);
  f->Picture = std::move(pic);
  return f;
}

// A record as a file reader would deliver it, of a kind that counts as a picture. Tests change
// single fields afterwards.
std::unique_ptr<TImportFrame> Record(const QImage& img, int16_t delay = 7) {
  auto r = NewImportFrame();
  r->Kind = mkBMP;
  r->Picture = img;
  r->Delay = delay;
  r->Width = int16_t(img.width());
  r->Height = int16_t(img.height());
  return r;
}

// ---------------------------------------------------------------- fixtures on disk

class Files : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }
  // The names live in a temporary directory that QTemporaryDir deletes along with its contents
  // when the fixture goes.
  std::string Path(const std::string& name) { return dir.filePath(QString::fromStdString(name)).toStdString(); }
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    // The unnamed stream closes at the end of this statement, so the file is complete before
    // anyone opens its path.
    std::ofstream(Path(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    return Path(name);
  }
  QTemporaryDir dir;
};

struct GifImage {
  int left, top, width, height;
  // Colour table indices, row by row, width times height of them.
  std::vector<uint8_t> pixels;
  // The delay counts hundredths of a second, as GIF does, and -1 means that no index is
  // transparent.
  int disposal = 0, delay = 0, transparent = -1;
};

// A GIF with a global table of four colours: 0 red, 1 green, 2 blue, 3 white.
std::vector<uint8_t> MakeGif(int width, int height, const std::vector<GifImage>& images) {
  std::vector<uint8_t> out;
  // giflib calls this with each block of output. UserData is the pointer given to EGifOpen, here
  // the result vector, and returning n reports that the whole block was taken. The lambda captures
  // nothing because giflib needs a plain function pointer.
  auto writer = [](GifFileType* g, const GifByteType* b, int n) {
    auto* v = static_cast<std::vector<uint8_t>*>(g->UserData);
    v->insert(v->end(), b, b + n);
    return n;
  };
  int err = 0;
  GifFileType* gif = EGifOpen(&out, writer, &err);
  GifColorType colors[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  // giflib makes colour maps only for a power of two; four colours need two bits.
  ColorMapObject* map = GifMakeMapObject(4, colors);
  // Selects GIF89a, the version that has the graphics control extension used for delay, disposal
  // and transparency.
  EGifSetGifVersion(gif, true);
  // The 2 is the colour resolution in bits, and the 3 makes white the background index, which the
  // import test relies on.
  EGifPutScreenDesc(gif, width, height, 2, 3, map);
  for (const auto& im : images) {
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = im.disposal;
    gcb.DelayTime = im.delay;
    gcb.TransparentColor = im.transparent;
    GifByteType ext[4];
    EGifGCBToExtension(&gcb, ext);
    // A graphics control block applies to the image that follows it, so it has to be written
    // before the image description.
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext);
    // No interlacing and no table of its own, so the indices refer to the global table.
    EGifPutImageDesc(gif, im.left, im.top, im.width, im.height, false, nullptr);
    // EGifPutLine wants pixels it may change, so it gets a copy, one row at a time.
    std::vector<GifPixelType> line(im.pixels.begin(), im.pixels.end());
    for (int y = 0; y < im.height; ++y) EGifPutLine(gif, line.data() + y * im.width, im.width);
  }
  // Closing writes the end of the file into out, so it must happen before out is returned. The map
  // is still ours to free, because giflib keeps its own copy.
  EGifCloseFile(gif, &err);
  GifFreeMapObject(map);
  return out;
}

// ---------------------------------------------------------------- import

TEST_F(Files, AGifImportedAtIndexOneGoesBetweenTheFirstAndSecondFrames) {
  TKPFEditor p;
  auto a = NewTuvoEvent();
  a->Width = 2;
  a->Height = 2;
  TImagePool& pool = p.ImagePool;
  for (uint32_t c : {0xFF000001u, 0xFF000002u, 0xFF000003u})
    a->Frames.push_back(FrameOf(Picture(2, 2, std::vector<uint32_t>(4, c)), pool));
  // Plain pointers identify the old frames later: moving the owning pointers within the list does
  // not change where the frames are.
  std::vector<TTuvoFrame*> old;
  for (auto& f : a->Frames) old.push_back(f.get());
  // The second image has no delay, and the third is a single blue pixel that covers just the
  // corner of the canvas.
  const std::string gif = Write("three.gif", MakeGif(2, 2, {{0, 0, 2, 2, {0, 0, 0, 0}, 0, 4},
                                                            {0, 0, 2, 2, {1, 1, 1, 1}, 0, 0},
                                                            {0, 0, 1, 1, {2}, 2, 9}}));
  // The result is the index after the last new frame, not the number of frames: 1 + 3 = 4.
  EXPECT_EQ(ImportFileFrames(p, *a, 1, 12, gif, fmTopLeft, bgColour, 0), 4);
  ASSERT_EQ(a->Frames.size(), 6u);
  EXPECT_EQ(a->Frames[0].get(), old[0]);
  EXPECT_EQ(a->Frames[4].get(), old[1]);
  EXPECT_EQ(a->Frames[5].get(), old[2]);
  // The missing delay becomes the default of 12. The third frame shows blue at the corner and, at
  // the bottom right, the green left from the second image, because frames are built up on the
  // canvas.
  struct Want {
    int16_t delay;
    uint8_t transparent;
    uint32_t topLeft, bottomRight;
  } want[] = {{4, 0, 0xFFFF0000u, 0xFFFF0000u}, {12, 0, 0xFF00FF00u, 0xFF00FF00u}, {9, 1, 0xFF0000FFu, 0xFF00FF00u}};
  for (int i = 0; i < 3; ++i) {
    TTuvoFrame& f = *a->Frames[size_t(1 + i)];
    EXPECT_EQ(f.Delay, want[i].delay) << i;
    EXPECT_EQ(f.Transparent, want[i].transparent) << i;
    ASSERT_TRUE(f.Picture);
    EXPECT_EQ(f.Picture->RefCount, 1);
    EXPECT_EQ(f.Picture->GetPixel(0, 0), want[i].topLeft) << i;
    EXPECT_EQ(f.Picture->GetPixel(1, 1), want[i].bottomRight) << i;
    EXPECT_NE(std::find(pool.begin(), pool.end(), f.Picture), pool.end());
  }
  // The small last frame is transparent with the canvas key: white (background 3) + 1.
  EXPECT_EQ(a->Frames[3]->TransparentColor, 0xFFFFFF + 1);
}

TEST_F(Files, PngJpegAndBmpFilesBecomeOneFrameEach) {
  QImage img(4, 3, QImage::Format_RGB32);
  img.fill(0xFF204080u);
  // The upper-case extension checks that file names are matched without case.
  struct Case {
    const char* name;
    const char* format;
  } cases[] = {{"a.png", "PNG"}, {"a.JPG", "JPEG"}, {"a.bmp", "BMP"}};
  for (const auto& c : cases) {
    const std::string path = Path(c.name);
    ASSERT_TRUE(img.save(QString::fromStdString(path), c.format));
    // A new editor for each file, so that the pool holds exactly the one picture just imported.
    TKPFEditor p;
    auto a = NewTuvoEvent();
    a->Width = 4;
    a->Height = 3;
    EXPECT_EQ(ImportFileFrames(p, *a, 0, 33, path, fmTopLeft, bgColour, 0), 1) << c.name;
    ASSERT_EQ(a->Frames.size(), 1u) << c.name;
    EXPECT_EQ(a->Frames[0]->Delay, 33) << c.name;
    EXPECT_EQ(a->Frames[0]->Kind, fkPicture);
    const uint32_t px = a->Frames[0]->Picture->GetPixel(2, 1);
    // The tolerance of 3 is for JPEG, which is lossy. Red and blue are far apart, 0x20 and 0x80,
    // so swapped channels would still be noticed.
    EXPECT_NEAR(int(PixelRed(px)), 0x20, 3) << c.name;
    EXPECT_NEAR(int(PixelBlue(px)), 0x80, 3) << c.name;
    EXPECT_EQ(p.ImagePool.size(), 1u);
  }
}

TEST_F(Files, FilesThatCannotBeReadAddNothing) {
  TKPFEditor p;
  auto a = NewTuvoEvent();
  a->Width = 2;
  a->Height = 2;
  // Has the right signature but ends long before a complete screen description.
  Write("bad.gif", {'G', 'I', 'F', '8', '9', 'a', 1});
  // A canvas of 60,000 x 60,000 is refused as a whole.
  Write("huge.gif", MakeGif(60000, 60000, {{0, 0, 1, 1, {0}}}));
  // The last two names are never written. In all four cases the index comes back unchanged as 0,
  // no error is thrown, and neither the animation nor the pool gains anything.
  for (const char* name : {"bad.gif", "huge.gif", "missing.png", "a.txt"}) {
    EXPECT_EQ(ImportFileFrames(p, *a, 0, 10, Path(name), fmTopLeft, bgColour, 0), 0) << name;
    EXPECT_TRUE(a->Frames.empty());
    EXPECT_TRUE(p.ImagePool.empty());
  }
}

TEST_F(Files, AGifOfTenThousandFramesComesInWhole) {
  std::vector<GifImage> images;
  // Colour and delay follow from the index, so a lost or repeated frame shows up at the end. Frame
  // 9999 has colour 9999 % 4 = 3, white, and delay 1 + 9999 % 3 = 1.
  for (int i = 0; i < 10000; ++i) images.push_back({0, 0, 1, 1, {uint8_t(i % 4)}, 0, 1 + i % 3});
  const std::string gif = Write("many.gif", MakeGif(1, 1, images));
  TKPFEditor p;
  auto a = NewTuvoEvent();
  a->Width = 1;
  a->Height = 1;
  EXPECT_EQ(ImportFileFrames(p, *a, 0, 10, gif, fmTopLeft, bgColour, 0), 10000);
  ASSERT_EQ(a->Frames.size(), 10000u);
  EXPECT_EQ(a->Frames[9999]->Delay, 1 + 9999 % 3);
  EXPECT_EQ(a->Frames[9999]->Picture->GetPixel(0, 0), 0xFFFFFFFFu);
}

TEST_F(Files, AnAviBecomesFramesWithItsFrameTime) {
  // The 1 and 25 give a frame time of 1/25 second, or 4 hundredths, which replaces the default
  // delay of 10. Each frame has a different colour in its top-left pixel.
  const std::string avi = Write("v.avi", fixtures::MakeAvi(3, 2, 1, 25, {fixtures::Rgb24Frame(3, 2, 0x102030, 0xFF0000),
                                                                     fixtures::Rgb24Frame(3, 2, 0x405060, 0x00FF00)}));
  TKPFEditor p;
  auto a = NewTuvoEvent();
  a->Width = 3;
  a->Height = 2;
  EXPECT_EQ(ImportFileFrames(p, *a, 0, 10, avi, fmTopLeft, bgColour, 0), 2);
  ASSERT_EQ(a->Frames.size(), 2u);
  EXPECT_EQ(a->Frames[0]->Delay, 4);
  // Two opposite corners are checked, so a picture read upside down or mirrored would put the
  // marked pixel in the wrong place.
  EXPECT_EQ(a->Frames[1]->Picture->GetPixel(0, 0), 0xFF00FF00u);
  EXPECT_EQ(a->Frames[1]->Picture->GetPixel(2, 1), 0xFF405060u);
  EXPECT_EQ(p.ImagePool.size(), 2u);
}

TEST(InsertPictureFrames, FitModesAndBackgrounds) {
  // A 4x2 picture: red with a key-coloured (magenta) left column, into a 6x6 animation.
  QImage img(4, 2, QImage::Format_RGB32);
  img.fill(0xFFFF0000u);
  img.setPixel(0, 0, K);
  img.setPixel(0, 1, K);
  constexpr uint32_t W = 0xFFFFFFFFu, R = 0xFFFF0000u, B = 0xFF000000u, M = K;
  // Each case imports the same picture with one combination of fit, background and transparency,
  // then looks at one pixel where the outcome differs. Centring gives (6 - 4) / 2 = 1 and (6 - 2)
  // / 2 = 2, so pixel (4, 3) of the frame is pixel (3, 1) of the picture, which is red.
  struct Case {
    int32_t fit, background;
    bool transparent;
    int x, y;
    uint32_t want;
  } cases[] = {
      {fmCentre, bgColour, false, 1, 2, M},    // drawn at (1, 2), its key pixels too
      {fmCentre, bgColour, false, 4, 3, R},
      {fmCentre, bgColour, false, 0, 2, W},    // white background around it
      {fmCentre, bgColour, true, 1, 2, W},     // a transparent record leaves its key pixels out
      {fmTopLeft, bgColour, false, 3, 1, R},
      {fmTopLeft, bgColour, false, 4, 0, W},
      {fmStretch, bgColour, false, 5, 5, R},   // stretched over all 6 x 6
      {fmStretch, bgColour, false, 0, 5, M},
      {0, bgColour, false, 2, 2, W},           // any other fit mode: the background only
      {fmTopLeft, bgKeyColour, true, 5, 5, M},  // the key colour as background
      {fmTopLeft, 0, false, 5, 5, B},          // the default fill
  };
  for (const auto& c : cases) {
    TImportFrames recs;
    recs.push_back(Record(img));
    recs[0]->Transparent = c.transparent;
    // The record stores a colour, not a pixel, so the key has to be converted.
    recs[0]->TransparentColor = PixelToColor(K);
    TTuvoEvent a;
    a.Width = 6;
    a.Height = 6;
    TImagePool pool;
    ASSERT_EQ(InsertPictureFrames(0, 10, c.fit, c.background, clWhite, a, recs, pool), 1);
    TRVBitmap& pic = *a.Frames[0]->Picture;
    ASSERT_EQ(pic.Width, 6);
    EXPECT_EQ(pic.GetPixel(c.x, c.y), c.want) << "fit " << c.fit << " bg " << c.background << " at " << c.x << ","
                                               << c.y;
    // The transparency of the record must arrive in both places, the frame and its picture.
    EXPECT_EQ(a.Frames[0]->Transparent, c.transparent ? 1 : 0);
    EXPECT_EQ(pic.Transparent, c.transparent);
  }
}

TEST(InsertPictureFrames, AWidePictureCentredOverWhiteStartsLeftOfTheFrame) {
  // 100x50 into 80x80, centred: drawn at (-10, 15).
  QImage img(100, 50, QImage::Format_RGB32);
  // Each pixel holds its own column in red and row in green, so a result pixel tells which source
  // pixel it came from.
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 100; ++x) img.setPixel(x, y, qRgb(x, y, 7));
  TImportFrames recs;
  recs.push_back(Record(img));
  TTuvoEvent a;
  a.Width = 80;
  a.Height = 80;
  TImagePool pool;
  InsertPictureFrames(0, 10, fmCentre, bgColour, clWhite, a, recs, pool);
  TRVBitmap& pic = *a.Frames[0]->Picture;
  // With the picture starting at column -10, frame column 0 shows source column 10, and column 79
  // shows 89.
  EXPECT_EQ(pic.GetPixel(0, 15), 0xFF000000u | qRgb(10, 0, 7));
  EXPECT_EQ(pic.GetPixel(79, 64), 0xFF000000u | qRgb(89, 49, 7));
  // The picture fills rows 15 to 64, so rows 14 and 65 are the nearest ones that must still be
  // white.
  EXPECT_EQ(pic.GetPixel(40, 14), 0xFFFFFFFFu);
  EXPECT_EQ(pic.GetPixel(40, 65), 0xFFFFFFFFu);
}

// The record of another kind is passed over, and an animation with no size takes it from the
// picture instead of producing empty frames.
TEST(InsertPictureFrames, OnlyPictureRecordsCountAndAnUnsizedAnimationTakesTheFirstSize) {
  QImage img(3, 2, QImage::Format_RGB32);
  img.fill(0xFF010203u);
  TImportFrames recs;
  recs.push_back(Record(img, 0));
  recs.push_back(Record(img, 5));
  recs[1]->Kind = 200;  // not a picture record
  recs.push_back(Record(img, 6));
  recs[2]->Kind = mkJPG;
  TTuvoEvent a;  // 0 x 0
  TImagePool pool;
  // Index 99 is far past the end of the empty list and is treated as the end, so the result is 0 +
  // 2 = 2.
  EXPECT_EQ(InsertPictureFrames(99, 21, fmTopLeft, bgColour, 0, a, recs, pool), 2);
  EXPECT_EQ(a.Width, 3);
  EXPECT_EQ(a.Height, 2);
  ASSERT_EQ(a.Frames.size(), 2u);
  EXPECT_EQ(a.Frames[0]->Delay, 21) << "a record without delay takes the default";
  EXPECT_EQ(a.Frames[1]->Delay, 6);
  EXPECT_EQ(pool.size(), 2u);
}

TEST_F(Files, ImportAnimationFileSizesTheCurrentAnimationAndNotifiesOnce) {
  TKPFEditor p;
  auto a = NewTuvoEvent();
  a->Width = 9;
  a->Height = 9;
  a->Frames.push_back(FrameOf(Picture(9, 9, std::vector<uint32_t>(81, 0xFF000000u)), p.ImagePool));
  p.Animations.push_back(std::move(a));
  p.SelectAnimation(0);
  std::vector<uint8_t> codes;
  // Records the codes of all commands sent, so that surplus notifications are caught as well as a
  // missing one.
  p.OnCommand = [&](const void*, uint8_t code, const CommandParam&, const CommandParam&) { codes.push_back(code); };
  int refills = 0;
  p.FillAnimationBrowser = [&](int32_t) { ++refills; };
  QImage img(5, 4, QImage::Format_RGB32);
  img.fill(0xFF112233u);
  ASSERT_TRUE(img.save(QString::fromStdString(Path("p.png")), "PNG"));
  // Unlike ImportFileFrames, this works on the selected animation, resizes it to the picture and
  // handles the update batch and the browser itself.
  p.ImportAnimationFile(25, Path("p.png"));
  TTuvoEvent& cur = *p.Animations[0];
  EXPECT_EQ(cur.Width, 5);
  EXPECT_EQ(cur.Height, 4);
  ASSERT_EQ(cur.Frames.size(), 2u);
  EXPECT_EQ(cur.Frames[0]->Picture->Width, 5) << "inserted at the front";
  EXPECT_EQ(cur.Frames[0]->Delay, 25);
  EXPECT_TRUE(p.Modified);
  // The import makes several changes, but listeners hear just the one end of the batch.
  EXPECT_EQ(codes, std::vector<uint8_t>{ecEndUpdate});
  EXPECT_EQ(refills, 1);

  // A damaged AVI: the batch still ends and the browser is refilled before the error.
  Write("bad.avi", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '});
  // The codes start afresh for the failing import, while refills goes on counting and so should
  // reach 2.
  codes.clear();
  EXPECT_THROW(p.ImportAnimationFile(25, Path("bad.avi")), EAviError);
  EXPECT_EQ(codes, std::vector<uint8_t>{ecEndUpdate});
  EXPECT_EQ(refills, 2);
  // The error must not leave the batch open: the lock is back at zero and the two earlier frames
  // are still there.
  EXPECT_EQ(p.UpdateLock, 0);
  EXPECT_EQ(cur.Frames.size(), 2u);
}

// ---------------------------------------------------------------- flips and resize

TEST(FrameEdits, FlippingASharedPictureCopiesItForThisFrameOnly) {
  TImagePool pool;
  // Two rows, 1 2 over 3 4. A left-right flip gives 2 1 4 3, and a top-bottom flip gives 3 4 1 2.
  auto shared = Picture(2, 2, {1, 2, 3, 4});
  auto f = FrameOf(shared, pool);
  auto g = FrameOf(shared, pool);
  // Two frames use the picture, so f must get a changed copy. The copy joins the pool, and the
  // count of the shared picture drops from 2 to 1.
  ASSERT_TRUE(FlipFrame(*f, pool, true));
  EXPECT_EQ(Values(*f->Picture), (std::vector<uint32_t>{2, 1, 4, 3}));
  EXPECT_EQ(Values(*g->Picture), (std::vector<uint32_t>{1, 2, 3, 4}));
  EXPECT_EQ(shared->RefCount, 1);
  EXPECT_EQ(f->Picture->RefCount, 1);
  EXPECT_EQ(pool.size(), 2u);
  // By now g is the last user of the shared picture, so no copy is needed.
  ASSERT_TRUE(FlipFrame(*g, pool, false));
  EXPECT_EQ(g->Picture, shared) << "a picture of one frame is changed in place";
  EXPECT_EQ(Values(*g->Picture), (std::vector<uint32_t>{3, 4, 1, 2}));
}

TEST(FrameEdits, FlippingAnAnimationFlipsEveryFrame) {
  TImagePool pool;
  TTuvoEvent a;
  // With no frames there is nothing to flip, and false says so.
  EXPECT_FALSE(FlipAnimation(a, pool, true));
  a.Frames.push_back(FrameOf(Picture(3, 1, {1, 2, 3}), pool));
  a.Frames.push_back(FrameOf(Picture(3, 1, {4, 5, 6}), pool));
  ASSERT_TRUE(FlipAnimation(a, pool, true));
  EXPECT_EQ(Values(*a.Frames[0]->Picture), (std::vector<uint32_t>{3, 2, 1}));
  EXPECT_EQ(Values(*a.Frames[1]->Picture), (std::vector<uint32_t>{6, 5, 4}));
}

// Mode 0 resamples the picture to the new size, while mode 1 cuts out the given rectangle. Both
// must leave a picture that is shared with another frame untouched.
TEST(FrameEdits, ResizeResamplesOrCutsAndLeavesOtherFramesAlone) {
  TImagePool pool;
  auto shared = Picture(2, 2, {1, 2, 3, 4});
  auto f = FrameOf(shared, pool);
  auto g = FrameOf(shared, pool);
  // A size equal to the present one is no change, so the answer is false.
  EXPECT_FALSE(ResizeFrame(*f, pool, 2, 2, 0, 0, {}));
  EXPECT_FALSE(ResizeFrame(*f, pool, 4, 4, 7, 0, {})) << "an unknown mode";
  ASSERT_TRUE(ResizeFrame(*f, pool, 4, 2, 0, 0, {}));  // nearest neighbour
  EXPECT_EQ(Values(*f->Picture), (std::vector<uint32_t>{1, 1, 2, 2, 3, 3, 4, 4}));
  // The rectangle runs from column 1 up to but not including 2, over both rows, which leaves the
  // right-hand column: 2 and 4.
  ASSERT_TRUE(ResizeFrame(*g, pool, 1, 2, 1, 0, TRVRect{1, 0, 2, 2}));
  EXPECT_EQ(Values(*g->Picture), (std::vector<uint32_t>{2, 4}));
  // This frame does have a picture, so the refusal must come from its kind.
  auto url = NewTuvoFrame();
  url->Kind = fkURL;
  url->Picture = Picture(1, 1, {9});
  EXPECT_FALSE(ResizeFrame(*url, pool, 5, 5, 0, 0, {})) << "only picture frames";
}

// ---------------------------------------------------------------- trim

TEST(TrimAnimation, CropsToTheUnionOfTheOpaqueAreas) {
  // One transparent frame whose opaque pixels span columns 10..29 and rows 5..24.
  TImagePool pool;
  TTuvoEvent a;
  a.Width = 80;
  a.Height = 80;
  // Starts fully covered with the key colour; the block written next is the only part that counts
  // as opaque.
  std::vector<uint32_t> px(80 * 80, K);
  for (int y = 5; y < 25; ++y)
    for (int x = 10; x < 30; ++x) px[size_t(y) * 80 + x] = 0xFF000000u | uint32_t(x * 256 + y);
  a.Frames.push_back(FrameOf(Picture(80, 80, px, true), pool, true));
  a.Frames[0]->X = 3;
  ASSERT_TRUE(TrimAnimation(a, pool));
  // Columns 10 to 29 and rows 5 to 24 are 20 each, and the old pixel (10, 5) becomes (0, 0).
  EXPECT_EQ(a.Width, 20);
  EXPECT_EQ(a.Height, 20);
  TRVBitmap& pic = *a.Frames[0]->Picture;
  EXPECT_EQ(pic.Width, 20);
  EXPECT_EQ(pic.GetPixel(0, 0), 0xFF000000u | uint32_t(10 * 256 + 5));
  EXPECT_EQ(pic.GetPixel(19, 19), 0xFF000000u | uint32_t(29 * 256 + 24));
  EXPECT_EQ(pic.RefCount, 1);
  EXPECT_EQ(a.Frames[0]->X, 3) << "offsets stay";
}

// Without a key colour, a pixel counts from alpha 9 upwards. The two that count, at (1, 1) and (2,
// 2), span a 2x2 area that also includes two pixels of alpha 8.
TEST(TrimAnimation, AlphaAboveEightCountsAndSharedPicturesGetCopies) {
  TImagePool pool;
  TTuvoEvent a;
  a.Width = 4;
  a.Height = 4;
  std::vector<uint32_t> px(16, 0x08FFFFFFu);  // alpha 8: not counted
  px[1 * 4 + 1] = 0x80FF0000u;
  px[2 * 4 + 2] = 0x09000000u;
  auto shared = Picture(4, 4, px);
  a.Frames.push_back(FrameOf(shared, pool));
  a.Frames.push_back(FrameOf(shared, pool));
  ASSERT_TRUE(TrimAnimation(a, pool));
  EXPECT_EQ(a.Width, 2);
  EXPECT_EQ(a.Height, 2);
  EXPECT_NE(a.Frames[0]->Picture, a.Frames[1]->Picture);
  EXPECT_EQ(Values(*a.Frames[1]->Picture), (std::vector<uint32_t>{0x80FF0000u, 0x08FFFFFFu, 0x08FFFFFFu, 0x09000000u}));
  // Both frames have moved to copies of their own, so no frame uses the old picture; the local
  // pointer alone keeps it alive here.
  EXPECT_EQ(shared->RefCount, 0);
}

// False means that size and pictures are untouched. In the last case the pixels have the key
// colour, but the frame is not transparent, so the key is ignored and they cover the whole area.
TEST(TrimAnimation, NothingChangesForAWholeOrAFullyTransparentAnimation) {
  struct Case {
    const char* what;
    std::vector<uint32_t> px;
    bool transparent;
  } cases[] = {
      {"no opaque pixel", std::vector<uint32_t>(9, K), true},
      {"fully see-through alpha", std::vector<uint32_t>(9, 0x01000000u), false},
      {"an untransparent frame covers everything", std::vector<uint32_t>(9, K), false},
  };
  for (const auto& c : cases) {
    TImagePool pool;
    TTuvoEvent a;
    a.Width = 3;
    a.Height = 3;
    std::vector<uint32_t> px = c.px;
    // Mixes alpha 1 and 2, so the alpha values are not all the same and still none is high enough
    // to count.
    if (std::string(c.what) == "fully see-through alpha") px[0] = 0x02000000u;  // partial alpha, all at most 8
    a.Frames.push_back(FrameOf(Picture(3, 3, px, c.transparent), pool, c.transparent));
    // Comparing the address afterwards shows that the picture was neither copied nor replaced.
    TRVBitmap* before = a.Frames[0]->Picture.get();
    EXPECT_FALSE(TrimAnimation(a, pool)) << c.what;
    EXPECT_EQ(a.Width, 3) << c.what;
    EXPECT_EQ(a.Height, 3) << c.what;
    EXPECT_EQ(a.Frames[0]->Picture.get(), before) << c.what;
  }
}

// ---------------------------------------------------------------- the pool

TEST(ImagePool, EqualPicturesAreMergedAndEveryFrameKeepsItsPixels) {
  TKPFEditor p;
  auto a = NewTuvoEvent();
  const std::vector<uint32_t> one = {0xFF000001u, 0xFF000002u}, two = {0xFF000003u, 0xFF000004u};
  // p4 has the same pixel values as p1 but is 1x2 and not 2x1, so comparing the pixels alone would
  // merge it wrongly.
  auto p1 = Picture(2, 1, one), p2 = Picture(2, 1, two), p3 = Picture(2, 1, one), p4 = Picture(1, 2, one);
  auto p5 = Picture(2, 1, one);
  p5->Pack();  // stored packed: the same pixels still
  auto unused = Picture(2, 1, two);
  p.ImagePool = {p1, p2, p3, p4, p5, unused};
  // These frames are made without FrameOf, so no use is counted. The merge has to work out the
  // counts itself for the checks at the end to hold.
  for (auto& pic : {p1, p2, p3, p4, p5, p3}) {
    auto f = NewTuvoFrame();
    f->Picture = pic;
    a->Frames.push_back(std::move(f));
  }
  const std::vector<std::vector<uint32_t>> before = {one, two, one, one, one, one};
  p.Animations.push_back(std::move(a));
  MergeDuplicateImages(p);
  EXPECT_FALSE(p5->HasPixels()) << "a packed picture stays packed";
  TTuvoEvent& merged = *p.Animations[0];
  for (size_t i = 0; i < merged.Frames.size(); ++i) EXPECT_EQ(Values(*merged.Frames[i]->Picture), before[i]) << i;
  EXPECT_EQ(merged.Frames[0]->Picture, p1);
  EXPECT_EQ(merged.Frames[2]->Picture, p1);
  EXPECT_EQ(merged.Frames[4]->Picture, p1) << "packed or not, equal pixels merge";
  EXPECT_EQ(merged.Frames[3]->Picture, p4) << "another size is another picture";
  // The first of several equal pictures stays and the order is kept. The unused one goes, although
  // its pixels equal those of p2.
  EXPECT_EQ(p.ImagePool, (std::vector<TRVBitmapPtr>{p1, p2, p4}));
  // Frames 0, 2, 4 and 5 end up on p1.
  EXPECT_EQ(p1->RefCount, 4);
  EXPECT_EQ(p2->RefCount, 1);
}

TEST(ImagePool, APictureThatCannotBeUnpackedStaysUnmerged) {
  TKPFEditor p;
  auto a = NewTuvoEvent();
  // A record whose packed bytes are no zlib stream, read in place without unpacking:
  // it fails on first use.
  const std::vector<uint8_t> record = Bytes().i32(2).i32(1).i8(0).i32(12).raw(std::vector<uint8_t>(12, 0x5A)).b;
  auto broken = std::make_shared<TRVBitmap>();
  broken->LoadFromMemory(record.data(), record.size(), false);
  // An equal pair behind the broken picture, to show that the merge carries on after the failure.
  auto good = Picture(2, 1, {1, 2}), same = Picture(2, 1, {1, 2});
  p.ImagePool = {broken, good, same};
  for (auto& pic : {broken, good, same}) {
    auto f = NewTuvoFrame();
    f->Picture = pic;
    a->Frames.push_back(std::move(f));
  }
  p.Animations.push_back(std::move(a));
  EXPECT_NO_THROW(MergeDuplicateImages(p));
  // The broken picture stays because a frame still uses it.
  EXPECT_EQ(p.ImagePool, (std::vector<TRVBitmapPtr>{broken, good}));
  EXPECT_EQ(p.Animations[0]->Frames[0]->Picture, broken);
  EXPECT_EQ(p.Animations[0]->Frames[2]->Picture, good);
}

TEST(ImagePool, TwoEqualFramesShareOnePictureAfterAFullSave) {
  TKPFEditor p;
  auto a = NewTuvoEvent();
  a->Name = "a";
  a->Width = 2;
  a->Height = 1;
  // Two separate pictures with equal pixels, so the pool holds two entries before the save.
  for (int i = 0; i < 2; ++i) a->Frames.push_back(FrameOf(Picture(2, 1, {0xFF123456u, 0xFF654321u}), p.ImagePool));
  p.Animations.push_back(std::move(a));
  TMemoryStream out;
  ASSERT_TRUE(p.WriteProject(out, false, true, 255, false, false));
  // The merge changes the open project itself and not just the bytes written.
  EXPECT_EQ(p.ImagePool.size(), 1u);
  TKPFEditor back;
  // Reading must start at the beginning, since writing left the position at the end.
  out.SetPosition(0);
  back.LoadFromStream(out);
  ASSERT_EQ(back.ImagePool.size(), 1u);
  EXPECT_EQ(back.Animations[0]->Frames[0]->Picture, back.Animations[0]->Frames[1]->Picture);
}

TEST(ImagePool, ReleaseAndFreeFramesDropPicturesNoFrameUses) {
  TKPFEditor p;
  auto a = NewTuvoEvent();
  auto keep = Picture(1, 1, {1}), gone = Picture(1, 1, {2});
  a->Frames.push_back(FrameOf(keep, p.ImagePool));
  a->Frames.push_back(FrameOf(gone, p.ImagePool));
  p.Animations.push_back(std::move(a));
  // Keeps the picture reachable once its frame is gone, as ReleaseImage takes the pointer and
  // clears it.
  TRVBitmapPtr ref = p.Animations[0]->Frames[1]->Picture;
  p.Animations[0]->Frames.pop_back();
  ReleaseImage(p, ref);
  EXPECT_FALSE(ref);
  EXPECT_EQ(p.ImagePool, std::vector<TRVBitmapPtr>{keep});
  FreeAnimationFrames(p, 0);
  // There is no animation 5; the call must do nothing.
  FreeAnimationFrames(p, 5);
  EXPECT_TRUE(p.Animations[0]->Frames.empty());
  EXPECT_EQ(keep->RefCount, 0);
  // The count is already zero here; after this call the pool may no longer hold the picture.
  RemoveUnusedImages(p);
  EXPECT_TRUE(p.ImagePool.empty());
}

// ---------------------------------------------------------------- undo record, script use

TEST(FrameUndo, TheRecordHoldsTheFieldsPictureAndSounds) {
  // The values differ from field to field, so two fields written in the wrong order would change
  // the bytes.
  TTuvoFrame f;
  f.Kind = fkPicture;
  f.X = -2;
  f.Y = 3;
  f.Transparent = 1;
  f.TransparentColor = 0x00FF00FF;
  f.Delay = 12;
  f.URL = "u";
  f.ScriptId = 7;
  f.Picture = Picture(1, 1, {0xFF000000u});
  auto s = NewTuvoSound();
  s->Kind = 101;
  s->FileName = "a.wav";
  s->Index = 2;
  s->Mode = 3;
  f.Sounds.push_back(std::move(s));
  TMemoryStream m;
  WriteFrameUndo(f, m);
  TMemoryStream pic;
  // The picture is saved separately to get the bytes expected in the middle of the record.
  f.Picture->SaveToStream(pic);
  Bytes want;
  // Spells out the order and width of the fields. The picture follows the script number, and after
  // it come the number of sounds and then the sounds.
  want.i16(fkPicture).i16(-2).i16(3).i8(1).i32(0x00FF00FF).i16(12).z("u").i32(7).raw(pic.Bytes());
  want.i32(1).i16(101).z("a.wav").i32(2).i8(3);
  EXPECT_EQ(m.Bytes(), want.b);
}

// Script 4 is used in three ways: by a frame, by an animation event and by a line in another
// script. The answer lists them in that order.
TEST(DescribeScriptUse, FramesEventsAndCallingScripts) {
  TKPFEditor p;
  auto a = NewTuvoEvent();
  a->Name = "walk";
  a->Frames.push_back(NewTuvoFrame());
  a->Frames[0]->ScriptId = 4;
  auto b = NewTuvoEvent();
  b->Name = "idle";
  b->EventScripts[5] = 4;  // OnLoop
  p.Animations.push_back(std::move(a));
  p.Animations.push_back(std::move(b));
  auto caller = std::make_unique<TTuvoScript>();
  caller->Id = 9;
  caller->Name = "caller";
  auto line = NewExeAction();
  line->ActionId = scRunScript;
  // The parameters say that the target is a script and which one; the number 4 here is what makes
  // "caller" a user.
  line->Params = Bytes().i32(pkScript).i32(4).b;
  caller->Lines.push_back(std::move(line));
  p.Scripts.push_back(std::move(caller));
  // Uses are separated by "\r" with none at the end, and frames are numbered from 0. A script
  // nobody uses gives an empty text.
  EXPECT_EQ(DescribeScriptUse(p, 4), "walk frame number 0\ridle in event OnLoop\rScript:caller");
  EXPECT_EQ(DescribeScriptUse(p, 5), "");
}

}  // namespace
}  // namespace tuvo
