/*
 * Builds stored projects byte by byte, loads them and checks what the player gets: the project
 * model, the media block its pictures and sounds point into, and the messages reported on the way.
 * Loader tests go through Load, which keeps project and block together, while Messages has to
 * exist before a load to catch its reports. Engine tests use the stream and executable entry
 * points of a RecordingPlayer and look at temporary files and window messages. The last group
 * draws pictures onto others, including one still lying in a media block.
 */
#include "player/project_loader.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <unistd.h>

#include "model/cursors.h"
#include "model/project_container.h"
#include "model/project_dump.h"
#include "project_fixtures.h"
#include "util/report.h"
#include "util/rv_bitmap.h"
#include "util/stream_io.h"

namespace tuvo {
namespace {

using fixtures::AnimationHead;
using fixtures::Bytes;
using fixtures::FileOf;
using fixtures::PictureFrame;
using fixtures::PictureRecord;

// The handler captures this, so an object must stay where it was made, and objects that overlap
// must end in reverse order for the right handler to come back.
struct Messages {
  std::vector<std::string> texts;
  ReportHandler previous;
  Messages() { previous = SetReportHandler([this](ReportKind, const std::string& t) { texts.push_back(t); }); }
  ~Messages() { SetReportHandler(previous); }
};

// A loaded project and the block its pictures and sounds live in.
struct Loaded {
  TKPF project;
  std::unique_ptr<TRVMemoryFile> media;
};

// The stream ends with this function, so what the project still reads afterwards has to lie in
// media. The result is on the heap, which keeps the project at one address for the tests that hold
// references into it.
std::unique_ptr<Loaded> Load(const std::vector<uint8_t>& file) {
  auto l = std::make_unique<Loaded>();
  TMemoryStream s(file);
  LoadPlayerProject(l->project, s, l->media);
  return l;
}

bool Inside(const Loaded& l, const void* p, int64_t n) {
  const auto* b = static_cast<const uint8_t*>(p);
  return l.media && b >= l.media->Memory() && b + n <= l.media->Memory() + l.media->Size();
}

// Runs the dump program on a saved copy of the bytes and returns its standard output. The
// temporary folder goes on return, so the program has to finish first. A timeout is recorded as a
// failure, yet the output so far is still returned.
std::string EditorView(const std::vector<uint8_t>& file) {
  QTemporaryDir dir;
  const QString path = dir.filePath("project.kpf");
  TMemoryStream(file).SaveToFile(path.toStdString());
  QProcess p;
  p.start(TUVO_KPFDUMP_BIN, {"--model", path});
  EXPECT_TRUE(p.waitForFinished(30000));
  return p.readAllStandardOutput().toStdString();
}

TEST(ProjectLoaderTest, PlayerAndEditorLoadTheSameProject) {
  Messages m;
  for (const auto& content : {fixtures::TinyContent(), fixtures::RichContent(),
                              fixtures::Reversed(fixtures::RichContent()), fixtures::IndexedContent()}) {
    const auto file = FileOf(content);
    auto l = Load(file);
    EXPECT_TRUE(m.texts.empty()) << m.texts.front();
    EXPECT_EQ(DescribeProject(l->project), EditorView(file));
  }
}

TEST(ProjectLoaderTest, RichProjectIsReadyToPlay) {
  Messages m;
  auto l = Load(FileOf(fixtures::RichContent()));
  const TKPF& p = l->project;
  // The dialog forms are read (the screen saver's configuration form is looked up by name).
  EXPECT_EQ(p.NextFormId, 4);
  ASSERT_NE(p.FormByName("MAIN"), nullptr);
  EXPECT_EQ(p.FormByName("MAIN")->Content().Objects.size(), 2u);
  ASSERT_EQ(p.Animations.size(), 2u);
  // The player keeps the file's order.
  const TTuvoEvent& walk = *p.Animations[0];
  EXPECT_EQ(walk.Name, "walk");
  EXPECT_EQ(walk.Cursor, 2);
  // The cursor section comes through the property stream, its cursor built.
  ASSERT_EQ(p.Cursors->Count(), 1);
  const TRVCursorItem& cursor = p.Cursors->Item(0);
  EXPECT_EQ(cursor.HotSpotX, 1);
  EXPECT_EQ(cursor.HotSpotY, 0);
  EXPECT_EQ(cursor.TransparentColor(), 0xFF00FF);
  EXPECT_EQ(cursor.CursorIndex(), 1);
  EXPECT_EQ(cursor.CursorImage().pixel(0, 1), 0u);
  EXPECT_EQ(cursor.CursorImage().pixel(1, 1), 0xFF708090u);
  ASSERT_EQ(walk.MovementParams.size(), 2u);
  EXPECT_EQ(VarToInt(walk.MovementParams[0]), 3);
  EXPECT_EQ(VarToInt(walk.MovementParams[1]), 7);
  ASSERT_EQ(walk.Frames.size(), 3u);
  // The reference to sound 5 of 2 is gone, the other stays.
  ASSERT_EQ(walk.Frames[0]->Sounds.size(), 1u);
  EXPECT_EQ(walk.Frames[0]->Sounds[0]->Index, 0);
  // Pictures and sounds are read where they lie in the media block.
  ASSERT_TRUE(l->media);
  for (const auto& pic : p.ImagePool) {
    EXPECT_TRUE(pic->NotOwned);
    EXPECT_TRUE(Inside(*l, pic->PackedData(), pic->PackedSize()));
  }
  EXPECT_EQ(p.Sounds[0]->FileName, "a.wav");
  EXPECT_TRUE(Inside(*l, p.Sounds[0]->MediaData, 3));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.Sounds[0]->MediaData), 3), "abc");
  EXPECT_TRUE(p.Sounds[0]->Data.empty());
  // The transparent frame got its shape and first opaque pixel.
  const TFrameSlot& slot = walk.Frames[0]->Slots[0];
  EXPECT_GT(slot.Mask.Bytes().size(), 0u);
  EXPECT_EQ(slot.FirstX, 1);
  EXPECT_EQ(slot.FirstY, 0);
  EXPECT_EQ(slot.Picture, walk.Frames[0]->Picture);
  // A stored mask is kept as it was.
  EXPECT_EQ(p.Animations[1]->Frames[0]->Slots[0].Mask.Bytes(), (std::vector<uint8_t>{0, 0, 0, 0, 1, 0}));
  // Variables and system variables, names in upper case: the player reads every
  // stored name so ("Count" and "Name" in the file).
  EXPECT_NE(p.VariableByName("COUNT"), nullptr);
  EXPECT_EQ(p.Variables[0]->Name, "COUNT");
  EXPECT_EQ(p.Variables[1]->Name, "NAME");
  EXPECT_EQ(p.Variables.size(), 2u + kSystemVariableCount);
  EXPECT_EQ(p.Variables[2]->Name, "SCREEN_WIDTH");
  EXPECT_EQ(p.MenuCaptions.size(), 8u);
  ASSERT_EQ(p.Menus.size(), 2u);
  EXPECT_EQ(p.Menus[0]->Picture.Bytes().size(), 3u);
  EXPECT_EQ(p.Menus[1]->Parent, "Hello");
  // Script lines are decoded once.
  ASSERT_EQ(p.Scripts[0]->Lines[0]->Kinds.size(), 1u);
  EXPECT_EQ(p.Scripts[0]->Lines[0]->Ints[0], 2);
}

// Until a picture is unpacked it is open whether it has half-transparent pixels, and AlphaPending
// says so. Unpack reads the packed bytes in the media block, so it has to run while l is alive.
TEST(ProjectLoaderTest, PicturesStayPackedUntilDrawn) {
  auto l = Load(FileOf(fixtures::RichContent()));
  TRVBitmap& opaque = *l->project.ImagePool[1];
  EXPECT_FALSE(opaque.HasPixels());
  EXPECT_TRUE(opaque.AlphaPending);
  // The half-transparent pixel of picture 0 is found when it is unpacked.
  TRVBitmap& pic = *l->project.ImagePool[0];
  pic.Unpack();
  EXPECT_TRUE(pic.HasAlpha);
  EXPECT_FALSE(pic.AlphaPending);
}

// An older header, three stray bytes and no bytes at all end alike: no message, no animations, no
// media block. The system variables are there all the same, so an empty project can still look
// them up.
TEST(ProjectLoaderTest, OldAndForeignStreamsGiveAnEmptyProjectSilently) {
  for (const auto& file : {FileOf(Bytes().z("KPF1").z("screentuvo.dll").section(255, Bytes()).b),
                           std::vector<uint8_t>{1, 2, 3}, std::vector<uint8_t>{}}) {
    Messages m;
    auto l = Load(file);
    EXPECT_TRUE(m.texts.empty());
    EXPECT_TRUE(l->project.Animations.empty());
    EXPECT_EQ(l->project.Variables.size(), size_t(kSystemVariableCount));
    EXPECT_FALSE(l->media);
  }
}

// Writes the animation section for one animation: the head, the number of frames, the frames and a
// closing zero. An id of -1 means no script, so by default none of the fifteen events runs one.
Bytes OneAnimation(const std::vector<Bytes>& frames, const std::vector<int32_t>& events = std::vector<int32_t>(15, -1)) {
  Bytes a;
  a.i8(1).raw(AnimationHead(1, "a", 2, 1, 0, 2, 255, "", "", {}, {}, events).b).i32(int32_t(frames.size()));
  for (const auto& f : frames) a.raw(f.b);
  return a.i32(0);
}

std::vector<uint8_t> Project(const Bytes& pool, const Bytes& animations, const Bytes& scripts = Bytes()) {
  Bytes c;
  c.z("KPF2");
  if (!scripts.b.empty()) c.section(140, scripts);
  c.section(651, pool).section(652, animations).section(255, Bytes());
  return FileOf(c.b);
}

// Three identical frames give one stored shape. The first keeps its mask with SameMask 0; the
// second and third get SameMask 1 and an empty mask, so an empty mask must be read together with
// the flag.
TEST(ProjectLoaderTest, RepeatedShapesAreDroppedAndFlagged) {
  const Bytes pool = Bytes().i8(1).raw(PictureRecord(2, 1, {0xFFFFFFFFu, 0xFF000000u}));
  const Bytes frame = PictureFrame(0, 0, 10, 0, 1, 0x00FFFFFF, {}, {}, -1);
  auto l = Load(Project(pool, OneAnimation({frame, frame, frame})));
  const auto& frames = l->project.Animations[0]->Frames;
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0]->Slots[0].SameMask, 0);
  EXPECT_FALSE(frames[0]->Slots[0].Mask.Bytes().empty());
  for (int i : {1, 2}) {
    EXPECT_EQ(frames[size_t(i)]->Slots[0].SameMask, 1) << i;
    EXPECT_TRUE(frames[size_t(i)]->Slots[0].Mask.Bytes().empty()) << i;
  }
  EXPECT_EQ(l->project.ImagePool[0]->RefCount, 3);
}

TEST(ProjectLoaderTest, MovementParametersOfOtherTypesAreEmptyEntries) {
  Bytes a;
  // The seven parameter bytes make three entries: type 0 has no value; type 1 is followed by the
  // four bytes 9, 0, 0, 0, the integer 9; type 7 again has none. Empty entries keep their place,
  // so the 9 stays at index 1.
  a.i8(1).raw(AnimationHead(1, "a", 1, 1, 0, 2, 255, "", "", {0, 1, 9, 0, 0, 0, 7}, {}, {}).b).i32(0).i32(0);
  auto l = Load(FileOf(Bytes().z("KPF2").section(652, a).section(255, Bytes()).b));
  const auto& params = l->project.Animations[0]->MovementParams;
  ASSERT_EQ(params.size(), 3u);
  EXPECT_TRUE(VarIsEmpty(params[0]));
  EXPECT_EQ(VarToInt(params[1]), 9);
  EXPECT_TRUE(VarIsEmpty(params[2]));
}

TEST(ProjectLoaderTest, MirrorsFromTheFirstFrameWhoseScriptMirrors) {
  // Script 1 mirrors left-right (action 12); frame 3 runs it.
  const Bytes scripts = Bytes().i32(2).i32(1).i32(1).z("m").z("").i32(1).i32(0).i32(0).i32(1).z("flip").i32(12).i32(1).i32(0);
  const Bytes pool = Bytes().i8(1).raw(PictureRecord(2, 1, {0xFF0000FFu, 0xFF00FF00u}));
  std::vector<Bytes> frames;
  // The frame at index 2 has script id 1 and the others have -1. Frames after the flip need the
  // mirrored picture too, so indexes 2 and 3 share one, added to the pool as its second picture,
  // and 0 and 1 go without.
  for (int i = 0; i < 4; ++i) frames.push_back(PictureFrame(0, 0, 10, 0, 0, 0, {}, {}, i == 2 ? 1 : -1));
  auto l = Load(Project(pool, OneAnimation(frames), scripts));
  const auto& f = l->project.Animations[0]->Frames;
  ASSERT_EQ(f.size(), 4u);
  EXPECT_FALSE(f[0]->Slots[1].Picture);
  EXPECT_FALSE(f[1]->Slots[1].Picture);
  ASSERT_TRUE(f[2]->Slots[1].Picture);
  EXPECT_EQ(f[2]->Slots[1].Picture, f[3]->Slots[1].Picture);  // one mirror, shared
  EXPECT_FALSE(f[2]->Slots[2].Picture);
  ASSERT_EQ(l->project.ImagePool.size(), 2u);
  TRVBitmap& mirror = *f[2]->Slots[1].Picture;
  EXPECT_EQ(mirror.RefCount, 2);
  EXPECT_EQ(mirror.Pixels()[0], 0xFF00FF00u);
  EXPECT_EQ(mirror.Pixels()[1], 0xFF0000FFu);
}

TEST(ProjectLoaderTest, AnEventScriptThatMirrorsGivesEveryFrameTheSlot) {
  const Bytes scripts = Bytes().i32(2).i32(1).i32(1).z("m").z("").i32(1).i32(0).i32(0).i32(1).z("flip").i32(11).i32(1).i32(0);
  const Bytes pool = Bytes().i8(1).raw(PictureRecord(1, 2, {0xFF0000FFu, 0xFF00FF00u}));
  // The script hangs on event 3, which is not tied to a frame, so the slot is needed from the
  // first frame on. Action 11 fills slot 2, the top-bottom mirror: of the two pixels, the lower
  // green one comes first.
  std::vector<int32_t> events = {-1, -1, -1, 1, -1};
  auto l = Load(Project(pool, OneAnimation({PictureFrame(0, 0, 10, 0, 0, 0, {}, {}, -1)}, events), scripts));
  const auto& f = l->project.Animations[0]->Frames;
  ASSERT_TRUE(f[0]->Slots[2].Picture);
  EXPECT_FALSE(f[0]->Slots[1].Picture);
  EXPECT_EQ(f[0]->Slots[2].Picture->Pixels()[0], 0xFF00FF00u);
  // Only five event-script ids were stored: the others are none.
  l->project.CurrentIndex = 0;
  // EventScript asks the current animation, so the test selects one by hand. Numbers 5 to 14 lie
  // beyond the five stored ids and must give null instead of reading past the list.
  l->project.Current = l->project.Animations[0].get();
  EXPECT_NE(l->project.EventScript(3), nullptr);
  for (int n = 5; n < 15; ++n) EXPECT_EQ(l->project.EventScript(n), nullptr) << n;
}

TEST(ProjectLoaderTest, APoolIndexOutsideThePoolLeavesTheFrameOutAndSaysSo) {
  Messages m;
  const Bytes pool = Bytes().i8(1).raw(PictureRecord(1, 1, {0xFF000000u}));
  // The pool has one picture, so index 5 is out of range. The bad frame is still read to its end,
  // which keeps the stream in step for the next one; that frame then takes index 0 in Frames.
  auto l = Load(Project(pool, OneAnimation({PictureFrame(0, 0, 10, 5, 0, 0, {}, {}, -1),
                                            PictureFrame(0, 0, 10, 0, 0, 0, {}, {}, -1)})));
  EXPECT_EQ(m.texts, (std::vector<std::string>{"List index out of bounds (5)"}));
  ASSERT_EQ(l->project.Animations[0]->Frames.size(), 1u);
  EXPECT_EQ(l->project.Animations[0]->Frames[0]->Picture, l->project.ImagePool[0]);
  EXPECT_FALSE(l->project.ImagePool[0]->Empty());
}

TEST(ProjectLoaderTest, TruncatedAndFlippedProjectsNeverLeaveHalfBuiltFrames) {
  Messages m;
  auto check = [](const Loaded& l) {
    for (const auto& a : l.project.Animations)
      for (const auto& f : a->Frames) {
        if (f->Kind == fkPicture) {
          EXPECT_TRUE(f->Picture);
        }
        for (const auto& r : f->Sounds) EXPECT_LT(r->Index, int32_t(l.project.Sounds.size()));
      }
    for (const auto& s : l.project.Sounds)
      if (s->Size > 0) {
        EXPECT_TRUE(Inside(l, s->MediaData, s->Size));
      }
  };
  for (const auto& content : {fixtures::TinyContent(), fixtures::RichContent()}) {
    // Content is cut before FileOf wraps it, so the damage is in the sections and not in the
    // wrapping. Cut 0 gives empty content; the whole content is not among the cuts.
    for (size_t cut = 0; cut < content.size(); ++cut)
      check(*Load(FileOf(std::vector<uint8_t>(content.begin(), content.begin() + std::ptrdiff_t(cut)))));
    for (size_t i = 0; i < content.size(); ++i)
      for (uint8_t x : {0x01, 0x80, 0xFF}) {
        auto c = content;
        // Each byte is changed three ways: its lowest bit, its highest bit, and all bits. In the
        // top byte of a little-endian count, 0x80 makes the count negative; 0xFF turns 0x02 into
        // 0xFD.
        c[i] ^= x;
        check(*Load(FileOf(c)));
      }
  }
}

TEST(ProjectLoaderTest, CopyStreamBlockMovesEveryByte) {
  std::vector<uint8_t> bytes(200000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7);
  for (int64_t n : {0, 1, 65535, 65536, 200000}) {
    TMemoryStream src(bytes), dst;
    CopyStreamBlock(src, dst, n);
    EXPECT_EQ(dst.Bytes(), std::vector<uint8_t>(bytes.begin(), bytes.begin() + n));
  }
}

}  // namespace
}  // namespace tuvo

#include "platform/window_messages.h"
#include "player/packed_program.h"
#include "player_test_support.h"
#include "util/temporary_file.h"

namespace tuvo {
namespace {

TEST(EngineLoadTest, AStreamCopyLoadsFromItsStartWithoutShuttingAnythingDown) {
  testing::App();
  testing::RecordingPlayer engine;
  std::vector<std::string> log;
  engine.log = &log;
  bool hostTold = false;
  engine.OnCloseHost = [&](TCustomKPFPlayer*) { hostTold = true; };
  engine.OnRemovePlayer = [&](TCustomKPFPlayer*) { hostTold = true; };
  TMemoryStream stream(FileOf(fixtures::RichContent()));
  // Starting half way proves that the copy is taken from the beginning: read from here, the header
  // would be missed.
  stream.SetPosition(stream.Size() / 2);
  engine.LoadFromStreamCopy(stream);
  EXPECT_EQ(engine.Animations.size(), 2u);
  ASSERT_TRUE(engine.MediaFile);
  // The media file existed only while loading; the block holds the media now.
  EXPECT_FALSE(engine.MediaFileName.empty());
  EXPECT_NE(::access(engine.MediaFileName.c_str(), F_OK), 0);
  EXPECT_EQ(engine.MediaFileName.substr(engine.MediaFileName.size() - 5), ".tuvo");
  EXPECT_FALSE(hostTold);
  EXPECT_TRUE(log.empty());
  // A second load replaces the first project.
  TMemoryStream tiny(FileOf(fixtures::TinyContent()));
  engine.LoadFromStream(tiny);
  EXPECT_EQ(engine.Animations.size(), 1u);
  EXPECT_EQ(engine.Variables.size(), 1u + kSystemVariableCount);
}

TEST(EngineLoadTest, LoadingTellsNoOtherPlayerToQuit) {
  testing::App();
  std::vector<std::unique_ptr<platform::WindowEndpoint>> others;
  int messages = 0;
  for (const char* title : {"ZEMI_GAGAH0", "ZEMI_GAGAH8"}) {
    others.push_back(std::make_unique<platform::WindowEndpoint>(title));
    ASSERT_TRUE(others.back()->IsListening()) << title;
    others.back()->SetHandler([&](uint32_t, int64_t, int64_t) { ++messages; });
  }
  {
    testing::RecordingPlayer engine;
    TMemoryStream stream(FileOf(fixtures::RichContent()));
    engine.LoadFromStream(stream);
    engine.LoadFromStreamCopy(stream);
    EXPECT_EQ(engine.Animations.size(), 2u);
    // Delivery needs turns of the event loop, so a stray message gets twenty of them to arrive
    // before zero is checked.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(messages, 0);
  }
  messages = 0;
  // The endpoints do hear a message that is sent.
  ASSERT_TRUE(platform::PostWindowMessage("ZEMI_GAGAH0", platform::kWmUser, 130, 0));
  for (int i = 0; i < 20 && messages == 0; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(messages, 1);
}

TEST(EngineLoadTest, LoadFromExecutableExtractsIntoTheUsersOwnFolder) {
  testing::App();
  QTemporaryDir dir;
  const std::string program = dir.filePath("built").toStdString();
  Bytes b;
  const auto project = FileOf(fixtures::TinyContent());
  b.i8('S').i8('T').i32(int32_t(project.size())).raw(project).z("v").z("d").z("Title").i32(0);
  b.i32(202).i32(2).i8('o').i8('k').z("engine-extract.txt").i32(255).i32(2).i32(130);
  TMemoryStream(b.b).SaveToFile(program);
  const std::string target = TTemporaryFile::PrivateFolder() + "engine-extract.txt";
  {
    // The inner block ends the engine's life before the last check: the extracted file is there
    // while the engine lives and is removed with it.
    testing::RecordingPlayer engine;
    engine.LoadFromExecutable(program);
    EXPECT_EQ(engine.Title, "Title");
    EXPECT_EQ(engine.Animations.size(), 1u);
    EXPECT_EQ(::access(target.c_str(), F_OK), 0);
  }
  EXPECT_NE(::access(target.c_str(), F_OK), 0);
}

TEST(EngineLoadTest, LoadFromExecutableMakesAMissingTemporaryFolder) {
  testing::App();
  QTemporaryDir dir;
  const std::string program = dir.filePath("built").toStdString();
  Bytes b;
  const auto project = FileOf(fixtures::TinyContent());
  b.i8('S').i8('T').i32(int32_t(project.size())).raw(project).z("v").z("d").z("Title").i32(0);
  b.i32(202).i32(2).i8('o').i8('k').z("missing-tmp.txt").i32(255).i32(2).i32(130);
  TMemoryStream(b.b).SaveToFile(program);
  const std::string missing = dir.filePath("gone/tmp").toStdString();
  const char* old = std::getenv("TMPDIR");
  // Copied at once, because setenv may invalidate the pointer from getenv. A TMPDIR that was unset
  // or empty becomes an empty string here and is unset at the end.
  const std::string saved = old ? old : "";
  setenv("TMPDIR", missing.c_str(), 1);
  bool extracted = false;
  {
    testing::RecordingPlayer engine;
    engine.LoadFromExecutable(program);
    // Looked at while the engine still holds the file, but judged after TMPDIR is back. rfind with
    // position 0 tests for a prefix: the file must lie under the folder that did not exist before.
    extracted = engine.ExtractedFiles.size() == 1 && ::access(engine.ExtractedFiles[0].c_str(), F_OK) == 0 &&
                engine.ExtractedFiles[0].rfind(missing + "/", 0) == 0;
  }
  if (saved.empty())
    unsetenv("TMPDIR");
  else
    setenv("TMPDIR", saved.c_str(), 1);
  EXPECT_TRUE(extracted);
}

}  // namespace
}  // namespace tuvo

namespace tuvo {
namespace {

std::shared_ptr<TRVBitmap> Pic(int w, int h, std::vector<uint32_t> px) {
  auto p = std::make_shared<TRVBitmap>();
  p->Width = uint16_t(w);
  p->Height = uint16_t(h);
  p->SetPixels(std::move(px));
  return p;
}

std::vector<uint32_t> PixelsOf(TRVBitmap& p) {
  const uint32_t* px = p.Pixels();
  // The cast comes before the product: two 16-bit sizes multiply as int, and 65535 * 65535 would
  // not fit.
  return std::vector<uint32_t>(px, px + size_t(p.Width) * p.Height);
}

constexpr uint32_t R = 0xFFFF0000u, G = 0xFF00FF00u, B = 0xFF0000FFu, W = 0xFFFFFFFFu, Half = 0x80FF0000u;

TEST(DrawPictureTest, SourceKeyStaysSeeThroughAndEdgesAreCut) {
  struct Case {
    int32_t x, y;
    bool keyed;
    std::vector<uint32_t> expected;
  };
  // At (1, 0) with the key, the two blue source pixels leave the target's red, and the green ones
  // land at (2, 0) and (1, 1). At (-1, -1) just the source pixel (1, 1) falls inside and lands at
  // (0, 0). In the last case x plus the width of 2 would overflow 32 bits, and still nothing may
  // be drawn.
  const std::vector<Case> cases = {
      {1, 0, true, {R, R, G, Half, G, R}},
      {1, 0, false, {R, B, G, Half, G, B}},
      {-1, -1, false, {B, R, R, Half, R, R}},
      {2, 1, false, {R, R, R, Half, R, B}},
      {3, 0, false, {R, R, R, Half, R, R}},
      {INT32_MAX, INT32_MIN, false, {R, R, R, Half, R, R}},
  };
  for (const auto& c : cases) {
    auto target = Pic(3, 2, {R, R, R, Half, R, R});
    target->RefCount = 4;
    auto source = Pic(2, 2, {B, G, G, B});
    source->Transparent = c.keyed;
    source->TransparentColor = B;
    DrawPicture(*target, c.x, c.y, *source);
    EXPECT_EQ(target->Width, 3);
    EXPECT_EQ(target->Height, 2);
    EXPECT_EQ(target->RefCount, 4);
    EXPECT_EQ(PixelsOf(*target), c.expected) << c.x << "," << c.y;
    EXPECT_EQ(PixelsOf(*source), (std::vector<uint32_t>{B, G, G, B}));
  }
}

TEST(DrawPictureTest, AKeyedTargetIsFlattenedAndKeepsItsKey) {
  auto target = Pic(2, 1, {W, Half});
  target->Transparent = true;
  target->TransparentColor = W;
  auto source = Pic(1, 1, {0x00123456u});  // alpha goes with the flattening
  DrawPicture(*target, 0, 0, *source);
  EXPECT_TRUE(target->Transparent);
  EXPECT_EQ(target->TransparentColor, W);
  // A keyed target loses its alpha: Half becomes 0xFFFF0000, its colour kept and not blended,
  // while the plain target above keeps Half as it was. The source's alpha of 0 does not hide it;
  // it is written as 0xFF123456.
  EXPECT_EQ(PixelsOf(*target), (std::vector<uint32_t>{0xFF123456u, 0xFFFF0000u}));
}

TEST(DrawPictureTest, InPlacePicturesAreDrawnOntoWithoutTouchingTheBlock) {
  Messages m;
  auto l = Load(FileOf(fixtures::TinyContent()));
  TRVBitmap& pic = *l->project.ImagePool[0];
  // A copy of the block from before the drawing. The picture's packed bytes lie in the block
  // itself, so drawing has to give the picture pixels of its own.
  const std::vector<uint8_t> block(l->media->Memory(), l->media->Memory() + l->media->Size());
  auto source = Pic(1, 1, {G});
  DrawPicture(pic, 0, 0, *source);
  EXPECT_EQ(PixelsOf(pic), (std::vector<uint32_t>{G}));
  EXPECT_EQ(std::vector<uint8_t>(l->media->Memory(), l->media->Memory() + l->media->Size()), block);
}

}  // namespace
}  // namespace tuvo
