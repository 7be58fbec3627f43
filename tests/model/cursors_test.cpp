// Custom cursors: the item's built cursor, its stream form and the project's list.
#include "model/cursors.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "model/kpf_editor.h"
#include "model/project_container.h"
#include "project_fixtures.h"
#include "util/report.h"
#include "util/rv_bitmap.h"
#include "util/stream_io.h"

namespace tuvo {
namespace {

using fixtures::Bytes;

// As a QRgb this is the colour that the cursor items report as clFuchsia.
constexpr QRgb kMagenta = 0xFFFF00FFu;

// The bottom-left pixel has its own parameter because clColorDefault takes the key colour from
// there.
QImage Picture(int w, int h, QRgb fill, QRgb bottomLeft) {
  QImage img(w, h, QImage::Format_ARGB32);
  img.fill(fill);
  img.setPixel(0, h - 1, bottomLeft);
  return img;
}

// Collects report texts for as long as it lives and then puts the previous handler back. The
// handler holds this object's address, so an instance must stay where it was created.
struct Reports {
  std::vector<std::string> texts;
  ReportHandler saved;
  Reports() { saved = SetReportHandler([this](ReportKind, const std::string& t) { texts.push_back(t); }); }
  ~Reports() { SetReportHandler(saved); }
};

// Gives the bytes the property streamer writes for a list, which the tests use both as the
// expected form and as input for reading. The streamer works on the address of m, so m must
// outlive the writing.
std::vector<uint8_t> StreamOf(TRVCursorList& list) {
  TMemoryStream m;
  auto streamer = TKPF::CreateCursorStreamer();
  streamer->Stream = &m;
  streamer->WriteCollection(list);
  return m.Bytes();
}

TEST(CursorStream, AnItemWritesItsKeyedValuesAndItsBitmap) {
  TRVCursorList list;
  TRVCursorItem& item = list.Add();
  item.HotSpotX = 3;
  item.HotSpotY = 4;
  item.SetTransparentColor(0);
  const QImage pic = Picture(2, 2, 0xFF102030u, 0xFF405060u);
  item.SetBitmap(pic);
  const auto bmp = EncodeBmp(pic);
  // The pixels are listed from the top row down, so the bottom-left one of a 2 by 2 picture is the
  // third.
  EXPECT_EQ(bmp, fixtures::Bmp32(2, 2, {0xFF102030u, 0xFF102030u, 0xFF405060u, 0xFF102030u}));
  Bytes want;
  // The values set above appear as pairs: 0 with 3, 1 with 4 and 2 with 0. The picture follows as
  // two 2s, the length of the BMP and its bytes.
  want.i32(1).i32(0).i32(3).i32(1).i32(4).i32(2).i32(0).i32(2).i32(2).i32(int32_t(bmp.size())).raw(bmp);
  EXPECT_EQ(StreamOf(list), want.b);

  // Without a picture the same pairs are followed by a single 0, with no length and no BMP bytes.
  TRVCursorList bare;
  TRVCursorItem& none = bare.Add();
  none.HotSpotX = 3;
  none.HotSpotY = 4;
  none.SetTransparentColor(0);
  EXPECT_EQ(StreamOf(bare), Bytes().i32(1).i32(0).i32(3).i32(1).i32(4).i32(2).i32(0).i32(0).b);
}

TEST(CursorStream, ReadsBackEveryItemWithItsCursorBuilt) {
  TRVCursorList list;
  // Each item differs in width (4, 5, 6), fill colour and hot spot (0,3), (1,2), (2,1), so items
  // read back in the wrong order or mixed up would fail.
  for (int i = 0; i < 3; ++i) {
    TRVCursorItem& c = list.Add();
    c.SetBitmap(Picture(4 + i, 4, 0xFF000000u | uint32_t(i), kMagenta));
    c.SetHotSpot(i, 3 - i);
    c.SetTransparentColor(clFuchsia);
  }
  TMemoryStream m(StreamOf(list));
  TRVCursorList back;
  auto streamer = TKPF::CreateCursorStreamer();
  streamer->Stream = &m;
  streamer->ReadCollection(back);
  ASSERT_EQ(back.Count(), 3);
  for (int i = 0; i < 3; ++i) {
    const TRVCursorItem& c = back.Item(i);
    EXPECT_EQ(c.HotSpotX, i);
    EXPECT_EQ(c.HotSpotY, 3 - i);
    EXPECT_EQ(c.TransparentColor(), clFuchsia);
    EXPECT_EQ(c.Bitmap(), list.Item(i).Bitmap());
    // Cursor numbers start at 1, one above the position in the list.
    EXPECT_EQ(c.CursorIndex(), i + 1);
    EXPECT_EQ(c.CursorImage().pixel(0, 3), 0u) << "the key colour is see-through";
  }
}

TEST(CursorStream, DamagedStreamsNeverCrashAndKeepTheItemCount) {
  TRVCursorList list;
  TRVCursorItem& c = list.Add();
  c.SetBitmap(Picture(3, 3, 0xFF112233u, kMagenta));
  c.SetTransparentColor(clColorDefault);
  const auto good = StreamOf(list);
  Reports reports;
  // Cuts the stream at each length from empty to one byte short. Reading may throw EReadError, and
  // then the list must be empty; otherwise it holds at most the one item that was written.
  for (size_t cut = 0; cut < good.size(); ++cut) {
    TMemoryStream m(std::vector<uint8_t>(good.begin(), good.begin() + long(cut)));
    TRVCursorList back;
    auto streamer = TKPF::CreateCursorStreamer();
    streamer->Stream = &m;
    try {
      streamer->ReadCollection(back);
      EXPECT_LE(back.Count(), 1) << cut;
    } catch (const EReadError&) {
      EXPECT_EQ(back.Count(), 0) << cut;
    }
  }
  for (size_t i = 0; i < good.size(); ++i)
    for (uint8_t flip : {uint8_t(0x01), uint8_t(0x80), uint8_t(0xFF)}) {
      auto bad = good;
      bad[i] ^= flip;
      TMemoryStream m(bad);
      TRVCursorList back;
      auto streamer = TKPF::CreateCursorStreamer();
      streamer->Stream = &m;
      try {
        streamer->ReadCollection(back);
      } catch (const EReadError&) {
      }
      for (int k = 0; k < back.Count(); ++k) {
        const TRVCursorItem& item = back.Item(k);
        // Damage can leave an item without a cursor image, and then there is no width to hold the
        // hot spot against.
        if (item.CursorImage().isNull()) continue;
        EXPECT_GE(item.CursorHotSpotX(), 0);
        EXPECT_LT(item.CursorHotSpotX(), item.CursorImage().width());
      }
    }
}

TEST(CursorItem, DefaultColourIsTheBottomLeftPixel) {
  TRVCursorList list;
  TRVCursorItem& c = list.Add();
  c.SetBitmap(Picture(4, 4, 0xFF00FF00u, kMagenta));
  // The default is resolved to a real colour when it is set: the getter below returns the colour
  // found in the picture, not clColorDefault.
  c.SetTransparentColor(clColorDefault);
  EXPECT_EQ(c.TransparentColor(), clFuchsia);
  const QImage& img = c.CursorImage();
  EXPECT_EQ(img.pixel(0, 3), 0u);
  EXPECT_EQ(img.pixel(1, 1), 0xFF00FF00u);
}

TEST(CursorItem, WithoutKeyColourNoPixelIsSeeThrough) {
  TRVCursorList list;
  TRVCursorItem& c = list.Add();
  // The whole picture has the colour that the default would pick as key, so a key applied in spite
  // of clColorNone would clear all four pixels.
  c.SetBitmap(Picture(2, 2, kMagenta, kMagenta));
  c.SetTransparentColor(clColorNone);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) EXPECT_EQ(c.CursorImage().pixel(x, y), kMagenta);
}

TEST(CursorItem, HotSpotOutsideThePictureIsMovedToItsEdge) {
  struct Case {
    // In a 32 by 32 picture the valid range is 0 to 31 on each axis. 40 becomes 31, -5 becomes 0,
    // and 32 is the first value outside.
    int x, y, wantX, wantY;
  } cases[] = {{3, 4, 3, 4}, {40, 2, 31, 2}, {-5, 99, 0, 31}, {32, 32, 31, 31}};
  for (const auto& k : cases) {
    TRVCursorList list;
    TRVCursorItem& c = list.Add();
    c.SetBitmap(Picture(32, 32, 0xFF000000u, 0xFF000000u));
    c.SetHotSpot(k.x, k.y);
    // Only the hot spot of the built cursor is limited; the item keeps the value it was given.
    EXPECT_EQ(c.HotSpotX, k.x) << "the stored value stays";
    EXPECT_EQ(c.CursorHotSpotX(), k.wantX) << k.x;
    EXPECT_EQ(c.CursorHotSpotY(), k.wantY) << k.y;
  }
}

TEST(CursorItem, TheNumberFollowsThePosition) {
  TRVCursorList list;
  for (int i = 0; i < 3; ++i) list.Add().SetBitmap(Picture(2, 2, 0xFF000000u, 0xFF000000u));
  EXPECT_EQ(list.Item(2).CursorIndex(), 3) << "position 2 is cursor 3";
  // The pointer is used again after the deletion, so the list must not move its remaining items in
  // memory.
  const TRVCursorItem* third = &list.Item(2);
  list.Delete(0);
  // The item moved from position 2 to 1, so its number went from 3 to 2 without a call on the item
  // itself.
  EXPECT_EQ(third->CursorIndex(), 2);
  EXPECT_EQ(list.ByNumber(2), third);
  // Number 0 stands for no cursor, and 3 is past the two items that are left.
  EXPECT_EQ(list.ByNumber(0), nullptr);
  EXPECT_EQ(list.ByNumber(3), nullptr);
  TRVCursorItem& empty = list.Add();
  EXPECT_EQ(empty.CursorIndex(), 0) << "no picture, no cursor";
}

TEST(CursorImages, SixteenBySixteenWithTheKeyColourSeeThrough) {
  TRVCursorList list;
  TRVCursorItem& c = list.Add();
  QImage pic(32, 32, QImage::Format_ARGB32);
  pic.fill(0xFF0000FFu);
  // Makes the lower left quarter the key colour. At half size it covers x 0 to 7 and y 8 to 15, so
  // (2, 12) lies well inside it and (12, 2) well outside, away from edges that scaling could
  // blend.
  for (int y = 16; y < 32; ++y)
    for (int x = 0; x < 16; ++x) pic.setPixel(x, y, kMagenta);
  c.SetBitmap(pic);
  c.SetTransparentColor(clColorDefault);
  list.Add();  // an item without picture still has its place
  // The vector starts with one old image. Two images afterwards show that the call replaces the
  // contents and does not append to them.
  std::vector<QImage> images{QImage(1, 1, QImage::Format_ARGB32)};
  BuildCursorImages(list, images);
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(images[0].size(), QSize(16, 16));
  EXPECT_EQ(images[0].pixel(2, 12), 0u);
  EXPECT_EQ(images[0].pixel(12, 2), 0xFF0000FFu);
  EXPECT_EQ(images[1].size(), QSize(16, 16));
}

class ProjectCursors : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }
  std::string Path(const std::string& name) { return dir.filePath(QString::fromStdString(name)).toStdString(); }
  std::string SavePicture(const std::string& name, const QImage& img, const char* format) {
    const std::string path = Path(name);
    EXPECT_TRUE(img.save(QString::fromStdString(path), format));
    return path;
  }
  // Adds an animation that names the given cursor number, 0 for none, and returns its position for
  // later lookups.
  int AddAnimation(uint8_t cursor) {
    auto a = NewTuvoEvent();
    a->Name = "a" + std::to_string(p.Animations.size());
    a->Cursor = cursor;
    p.Animations.push_back(std::move(a));
    return int(p.Animations.size()) - 1;
  }
  QTemporaryDir dir;
  TKPFEditor p;
};

TEST_F(ProjectCursors, AddingFromAPictureFileStretchesItTo32AndKeysTheBottomLeft) {
  QImage img(8, 8, QImage::Format_RGB32);
  img.fill(0xFF00FF00u);
  img.setPixel(0, 7, 0xFF0000FFu);
  for (const char* format : {"BMP", "PNG"}) {
    const std::string file = SavePicture(std::string("c.") + format, img, format);
    const int32_t number = AddCursorFromFile(p, file);
    // The returned number counts from 1, so the new cursor equals the count and sits at number -
    // 1.
    EXPECT_EQ(number, p.Cursors->Count());
    const TRVCursorItem& c = p.Cursors->Item(number - 1);
    EXPECT_EQ(c.Bitmap().size(), QSize(32, 32)) << format;
    EXPECT_EQ(c.TransparentColor(), RGBColor(0, 0, 255)) << format;
    // The 8 by 8 source is stretched four times, which takes its bottom-left pixel from row 7 to
    // row 31.
    EXPECT_EQ(c.CursorImage().pixel(0, 31), 0u) << format;
  }
  EXPECT_EQ(p.CursorImages.size(), 2u);
}

TEST_F(ProjectCursors, AFileThatIsNoPictureAddsNothing) {
  TMemoryStream(std::vector<uint8_t>{'n', 'o', 'p', 'e'}).SaveToFile(Path("bad.bmp"));
  // A file with unusable content and a missing file both end in an exception, and the list must
  // stay empty after either.
  EXPECT_THROW(AddCursorFromFile(p, Path("bad.bmp")), std::runtime_error);
  EXPECT_THROW(AddCursorFromFile(p, Path("missing.png")), std::runtime_error);
  EXPECT_EQ(p.Cursors->Count(), 0);
}

TEST_F(ProjectCursors, DeletingRenumbersTheAnimationsThatNameLaterCursors) {
  QImage img(4, 4, QImage::Format_RGB32);
  img.fill(0xFF000000u);
  const std::string file = SavePicture("c.bmp", img, "BMP");
  for (int i = 0; i < 3; ++i) AddCursorFromFile(p, file);
  // One animation for each case: no cursor, a cursor before the deleted one, the deleted one and a
  // later one.
  const int none = AddAnimation(0), first = AddAnimation(1), second = AddAnimation(2), third = AddAnimation(3);
  // DeleteCursor takes a position, not a number. With three cursors, 3 is one past the end and is
  // refused.
  EXPECT_FALSE(DeleteCursor(p, 3));
  ASSERT_TRUE(DeleteCursor(p, 1));  // cursor number 2
  EXPECT_EQ(p.Cursors->Count(), 2);
  EXPECT_EQ(p.CursorImages.size(), 2u);
  EXPECT_EQ(p.Animations[size_t(none)]->Cursor, 0);
  EXPECT_EQ(p.Animations[size_t(first)]->Cursor, 1);
  EXPECT_EQ(p.Animations[size_t(second)]->Cursor, 0) << "its cursor is gone";
  EXPECT_EQ(p.Animations[size_t(third)]->Cursor, 2) << "follows its cursor down";
}

TEST_F(ProjectCursors, EditingReportsWhetherSomethingChanged) {
  QImage img(4, 4, QImage::Format_RGB32);
  img.fill(0xFF000000u);
  AddCursorFromFile(p, SavePicture("c.bmp", img, "BMP"));
  // Passing back the key colour found on loading, with the hot spot still at 0, 0, makes the first
  // edit a change of nothing.
  const TColor key = p.Cursors->Item(0).TransparentColor();
  EXPECT_FALSE(EditCursor(p, 0, 0, 0, key));
  EXPECT_TRUE(EditCursor(p, 0, 2, 1, clColorNone));
  EXPECT_EQ(p.Cursors->Item(0).HotSpotX, 2);
  // With the key colour removed the black pixel is opaque again, so the edit has rebuilt the
  // cursor image.
  EXPECT_EQ(p.Cursors->Item(0).CursorImage().pixel(0, 3), 0xFF000000u);
  EXPECT_FALSE(EditCursor(p, 5, 0, 0, 0));
}

TEST_F(ProjectCursors, EachProjectKeepsItsOwnCursors) {
  TKPFEditor other;
  QImage img(4, 4, QImage::Format_RGB32);
  img.fill(0xFF000000u);
  AddCursorFromFile(p, SavePicture("c.bmp", img, "BMP"));
  EXPECT_EQ(other.Cursors->Count(), 0);
  p.Clear();
  // Clear empties the list but keeps the list object, and it drops the derived images too.
  EXPECT_EQ(p.Cursors->Count(), 0);
  EXPECT_TRUE(p.CursorImages.empty());
}

TEST_F(ProjectCursors, RoundTripThroughAProjectFile) {
  QImage img(4, 4, QImage::Format_RGB32);
  img.fill(0xFF808080u);
  img.setPixel(0, 3, kMagenta);
  AddCursorFromFile(p, SavePicture("c.bmp", img, "BMP"));
  EditCursor(p, 0, 5, 6, clFuchsia);
  AddAnimation(1);
  TMemoryStream out;
  ASSERT_TRUE(p.WriteProject(out, false, true, 255, false, false));
  // The section holds exactly what the property stream writes for the list.
  const auto content = InflateProject(out.Memory(), out.Size());
  const auto stream = StreamOf(*p.Cursors);
  bool found = false;
  TReadOnlyMemoryStream scan(content.data(), int64_t(content.size()));
  ReadString(scan);  // the magic
  // Walks the sections of the inflated project and compares the body of the cursor section with
  // the streamer's output, byte for byte.
  while (scan.Remaining() > 0) {
    const TSectionHeader h = ReadSectionHeader(scan);
    if (h.Tag == psCursors)
      found = std::vector<uint8_t>(content.begin() + long(h.BodyStart), content.begin() + long(h.BodyEnd())) == stream;
    // Moves to the end of the body whether or not it was looked at, so the next header is read
    // from the right place.
    scan.SetPosition(h.BodyEnd());
  }
  EXPECT_TRUE(found);
  TKPFEditor back;
  // Writing left the position at the end, so the stream is rewound before it is loaded.
  out.SetPosition(0);
  back.LoadFromStream(out);
  ASSERT_EQ(back.Cursors->Count(), 1);
  const TRVCursorItem& c = back.Cursors->Item(0);
  EXPECT_EQ(c.HotSpotX, 5);
  EXPECT_EQ(c.HotSpotY, 6);
  EXPECT_EQ(c.TransparentColor(), clFuchsia);
  EXPECT_EQ(c.Bitmap(), p.Cursors->Item(0).Bitmap());
  // The images are built again on loading, one for each cursor.
  EXPECT_EQ(back.CursorImages.size(), 1u);
  EXPECT_EQ(back.Animations[0]->Cursor, 1);
}

}  // namespace
}  // namespace tuvo
