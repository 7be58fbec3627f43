// The older project layouts: reading "KPF1" files and the old animation sections, the
// conversions they need, and writing the "KPF1" form for older players.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QTemporaryDir>
#include <string>
#include <vector>

#include "model/kpf_editor.h"
#include "model/project_container.h"
#include "model/target_settings.h"
#include "message_recorder.h"
#include "project_fixtures.h"
#include "util/compression.h"
#include "util/report.h"
#include "util/rv_bitmap.h"
#include "util/stream_io.h"

namespace tuvo {
namespace {

using fixtures::Bytes;
using fixtures::FileOf;
using fixtures::PictureRecord;

using test::Recorder;

// Nothing is returned, so callers judge the outcome from the editor's contents and from what a
// Recorder, created beforehand, has collected.
void Load(TKPFEditor& p, const std::vector<uint8_t>& content) {
  TMemoryStream in(FileOf(content));
  p.LoadFromStream(in);
}

// The two zero-terminated texts that open a KPF1 file. The writer test also compares the start of
// its output with these bytes, so a change here affects both directions.
Bytes OldHead() { return Bytes().z("KPF1").z("screentuvo.dll"); }

// The old animation head up to the event entries: sizes, group, legacy fields, loop
// count and the old start position.
Bytes OldAnimationHead(int tag, int32_t id, const std::string& name, int32_t positionType,
                       const std::vector<uint8_t>& position) {
  // Only section 650 stores an id in the record; for the other tags the id argument is ignored and
  // the reader has to hand one out.
  Bytes a;
  if (tag == 650) a.i32(id);
  // Height comes before width: 20 and 30 here are read back as Height 20 and Width 30. The 3
  // becomes the group, the 1 the legacy flag and the final 4 the loop count.
  a.z(name).i16(20).i16(30).i16(80).i16(80).i16(3).i8(1).z("legacy").i16(4);
  a.i32(positionType).i32(int32_t(position.size())).raw(position);
  return a;
}

// Builds a zeroed block and writes each value at its byte offset as a little-endian Int32. For
// size 9 and {5, 40} the number fills bytes 5 to 8, the end of the block. The offset plus four
// must not exceed the size, as nothing checks it.
std::vector<uint8_t> PositionBytes(size_t size, std::vector<std::pair<int, int32_t>> values) {
  std::vector<uint8_t> b(size, 0);
  for (auto [offset, v] : values)
    for (int i = 0; i < 4; ++i) b[size_t(offset + i)] = uint8_t(uint32_t(v) >> (8 * i));
  return b;
}

// A picture frame of sections 394/650 whose picture is given inline (or, with
// reference >= 0, as the number of an earlier picture).
Bytes OldPictureFrame(int tag, const std::vector<uint8_t>& record, int reference, uint8_t transparent,
                      int32_t colour, const std::vector<std::pair<std::string, uint8_t>>& sounds, int32_t script) {
  Bytes f;
  // Kind 51, then X 1, Y 2 and a first delay of 7. The frame carries a second delay further down,
  // and that one ends up in Delay.
  f.i16(51).i16(1).i16(2).i16(7);
  if (reference >= 0) {
    // A length of 2 stands where the record's size would be, and the two bytes it covers are the
    // picture number as an Int16.
    f.i32(2).i16(reference);
  } else {
    f.i32(int32_t(record.size())).raw(record);
  }
  // The colour goes out low byte first and its top byte is dropped: 0x00332211 becomes 11 22 33.
  f.i8(transparent).i8(uint8_t(colour)).i8(uint8_t(colour >> 8)).i8(uint8_t(colour >> 16));
  // The 9 is the delay the reader keeps. It differs from the earlier 7 so that a test can tell
  // which of the two was used.
  f.i32(-1).i32(-1).i16(9);
  if (tag == 394 || tag == 650) f.i32(0);
  f.i32(int32_t(sounds.size()));
  // A sound is referred to by name here, with -1 in the place of its index, so the reader must
  // find it in the sound list itself.
  for (const auto& [name, mode] : sounds) f.i16(101).z(name).i32(-1).i8(mode);
  // Section 128 has no script number at this point; it lists action lines instead, as
  // Section128File shows.
  if (tag != 128) f.i32(script);
  return f;
}

// ---- start positions -------------------------------------------------------------

struct PositionCase {
  // Type and data are the input of the conversion, the remaining members its expected result. A
  // case that leaves out the last two expects no movement and no movement data.
  int32_t type;
  std::vector<uint8_t> data;
  std::string x, y;
  uint8_t movement = mtNone;
  std::vector<uint8_t> movementData = {};
};

const char* kRandomX = "<%RANDOM_SCREEN_WIDTH%>";
const char* kRandomY = "<%RANDOM_SCREEN_HEIGHT%>";
// Has no brackets around it, so an offset is simply appended: type 20 with -7 gives this text
// followed by "+-7".
const char* kTaskbar = "<%TASKBAR_TOP%>-<%CURRENT_HEIGHT%>";

TEST(OldPositionTest, NumberedTypesBecomeStartExpressions) {
  // The offsets matter: a nine-byte block holds one number at byte 5, an eighteen-byte block a
  // second one at byte 14. With type 14 these become X 12 and Y -7.
  const auto nine40 = PositionBytes(9, {{5, 40}});
  const auto eighteen = PositionBytes(18, {{5, 12}, {14, -7}});
  // Some types appear twice because the block's size decides too. Type 3 with twelve bytes yields
  // +0 although 40 is stored at byte 5, type 14 with twelve bytes yields 0 and 0, and type 20 with
  // nine falls back to a random X on the taskbar. Types 7 and 8 turn 40 into movement data: a byte
  // 1, then 40 as a little-endian Int32. The numbers 40 and -3 get the random position of type 0.
  const std::vector<PositionCase> cases = {
      {0, {}, kRandomX, kRandomY},
      {1, {}, "(<%SCREEN_WIDTH%>-<%CURRENT_WIDTH%>) div 2", "(<%SCREEN_HEIGHT%>-<%CURRENT_HEIGHT%>) div 2"},
      {2, nine40, "40", "0"},
      {3, nine40, "<%SCREEN_WIDTH%>-<%CURRENT_WIDTH%>+40", "0"},
      {3, PositionBytes(12, {{5, 40}}), "<%SCREEN_WIDTH%>-<%CURRENT_WIDTH%>+0", "0"},
      {4, {}, kRandomX, kTaskbar},
      {5, nine40, "40", kTaskbar},
      {6, nine40, "<%SCREEN_WIDTH%>-<%CURRENT_WIDTH%>+40", kTaskbar},
      {7, nine40, "<%CURRENT_LEFT%>", "<%CURRENT_TOP%>", mtLeft, {1, 40, 0, 0, 0}},
      {8, nine40, "<%CURRENT_LEFT%>", "<%CURRENT_TOP%>", mtRight, {1, 40, 0, 0, 0}},
      {9, nine40, "40", "<%SCREEN_HEIGHT%>-<%CURRENT_HEIGHT%>"},
      {10, nine40, "<%SCREEN_WIDTH%>-<%CURRENT_WIDTH%>+40", "<%SCREEN_HEIGHT%>-<%CURRENT_HEIGHT%>"},
      {11, {}, kRandomX, "<%SCREEN_HEIGHT%>-<%CURRENT_HEIGHT%>"},
      {12, {}, kRandomX, "0"},
      {13, {}, "<%CURRENT_LEFT%>", "<%CURRENT_TOP%>"},
      {14, eighteen, "12", "-7"},
      {14, PositionBytes(12, {{5, 3}}), "0", "0"},
      {15, {}, "0", kRandomY},
      {16, {}, "<%SCREEN_WIDTH%>-<%CURRENT_WIDTH%>", kRandomY},
      {17, {}, "<%CURRENT_MOUSE_X%>", "<%CURRENT_MOUSE_Y%>", mtFollowMouse},
      {19, {}, kRandomX, kTaskbar},
      {20, eighteen, "12", std::string(kTaskbar) + "+-7"},
      {20, nine40, kRandomX, kTaskbar},
      {26, {}, "<%CURRENT_LEFT%>", "<%CURRENT_TOP%>"},
      {27, {}, "-<%CURRENT_LEFT%>", kRandomY},
      {28, {}, "<%SCREEN_WIDTH%>+<%CURRENT_WIDTH%>", kRandomY},
      {29, {}, "-<%CURRENT_WIDTH%>", kTaskbar},
      {30, {}, "<%SCREEN_WIDTH%>", kTaskbar},
      {34, {}, "<%CURRENT_LEFT%>", "<%CURRENT_TOP%>"},
      {35, {}, kRandomX, "-<%CURRENT_HEIGHT%>"},
      {36, {}, kRandomX, "<%SCREEN_HEIGHT%>"},
      {40, nine40, kRandomX, kRandomY},
      {-3, {}, kRandomX, kRandomY},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type) + ", " + std::to_string(c.data.size()) + " bytes");
    // A fresh editor and event for each case, so no expression or movement is left over from the
    // one before.
    TKPFEditor p;
    auto a = NewTuvoEvent();
    a->OldPositionType = c.type;
    a->OldPositionData = c.data;
    // The size is a field of its own beside the data and has to be set to match, as a file would
    // supply both.
    a->OldPositionSize = int32_t(c.data.size());
    p.ConvertOldPosition(*a);
    EXPECT_EQ(a->StartX, c.x);
    EXPECT_EQ(a->StartY, c.y);
    EXPECT_EQ(a->MovementType, c.movement);
    EXPECT_EQ(a->MovementData, c.movementData);
    EXPECT_EQ(a->MovementSize, int32_t(c.movementData.size()));
  }
}

// ---- reading -----------------------------------------------------------------------

std::vector<uint8_t> Section650File() {
  const auto record = PictureRecord(2, 1, {0xFF112233u, 0xFF445566u});
  Bytes anim;
  anim.i32(2);
  // All fifteen event places are filled with -1, meaning no script, and only place 1 is given
  // script 4.
  std::vector<int32_t> events(15, -1);
  events[1] = 4;
  anim.raw(OldAnimationHead(650, 7, "Walk", 3, PositionBytes(9, {{5, 40}})).b).i32(15);
  for (int32_t e : events) anim.i32(e);
  anim.i32(3);
  anim.raw(OldPictureFrame(650, record, -1, 1, 0x00332211, {{"Step.WAV", 2}}, 4).b);
  // Has no record of its own but names picture 0, the one the frame before brought along.
  anim.raw(OldPictureFrame(650, {}, 0, 0, 0, {}, -1).b);
  anim.i16(200).z("http://example.com/").i32(0).i32(-1);
  // A second animation carrying the same id, and a frame of a kind no one knows.
  anim.raw(OldAnimationHead(650, 7, "Jump", 0, {}).b).i32(0);
  // The three bytes after the unknown kind 77 are preceded by their length, which lets a reader
  // step over them and still find the sound count and script that follow.
  anim.i32(1).i16(77).i32(3).i8(1).i8(2).i8(3).i32(0).i32(-1);
  // The animation sections built in these tests close with an Int32 0 after the last record.
  anim.i32(0);
  Bytes c = OldHead();
  // Defines script 4, which event place 1 and the first picture frame of "Walk" refer to.
  c.section(140, Bytes().i32(5).i32(1).i32(4).z("evt").z("").i32(1).i32(0).i32(0).i32(0));
  c.section(650, anim);
  // The sounds come after the animations that name them. "step.wav" is put second and in lower
  // case, so finding index 1 proves a match by name and not a default of 0.
  c.section(129, Bytes().i32(2).i16(101).z("other.wav").i32(1).i8('x').i16(101).z("step.wav").i32(1).i8('y'));
  // Old variables: next id, Int32 count, the full form of one variable.
  TTuvoVariable v;
  v.Id = 3;
  v.Name = "Lives";
  v.Value = TVariant(int32_t(9));
  v.InitialValue = TVariant(int32_t(9));
  TMemoryStream vs;
  v.SaveToStream(vs, false);
  c.section(143, Bytes().i32(4).i32(1).raw(vs.Bytes()));
  c.section(255, Bytes());
  return c.b;
}

TEST(OldReaderTest, Section650KeepsIdsSharesPicturesAndResolvesSoundsByName) {
  Recorder rec;
  TKPFEditor p;
  Load(p, Section650File());
  // The text after << is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(rec.messages.empty()) << rec.messages.front();
  EXPECT_TRUE(rec.warnings.empty());
  ASSERT_EQ(p.Animations.size(), 2u);
  // Sorted by name: "Jump" first; it repeated id 7 and took the first free one from 512.
  TTuvoEvent& jump = *p.Animations[0];
  TTuvoEvent& walk = *p.Animations[1];
  EXPECT_EQ(walk.Name, "Walk");
  EXPECT_EQ(walk.Id, 7);
  EXPECT_EQ(jump.Id, 512);
  EXPECT_EQ(p.NextAnimationId, 513);
  EXPECT_EQ(walk.Width, 30);
  EXPECT_EQ(walk.Height, 20);
  EXPECT_EQ(walk.Group, 3);
  EXPECT_EQ(walk.LegacyFlag, 1);
  EXPECT_EQ(walk.LegacyText, "legacy");
  EXPECT_EQ(walk.LoopCount, 4);
  EXPECT_EQ(walk.StartX, "<%SCREEN_WIDTH%>-<%CURRENT_WIDTH%>+40");
  EXPECT_EQ(walk.StartY, "0");
  EXPECT_EQ(walk.EventScripts[1], 4);
  ASSERT_EQ(walk.Frames.size(), 3u);
  const TTuvoFrame& first = *walk.Frames[0];
  const TTuvoFrame& second = *walk.Frames[1];
  EXPECT_EQ(first.X, 1);
  EXPECT_EQ(first.Y, 2);
  EXPECT_EQ(first.Delay, 9);
  EXPECT_EQ(first.TransparentColor, 0x00332211);
  EXPECT_EQ(first.ScriptId, 4);
  ASSERT_TRUE(first.Picture);
  // Compares pointers, not pixels: both frames must hold the very same picture object. RefCount
  // then counts the two frames using it.
  EXPECT_EQ(first.Picture, second.Picture);
  EXPECT_EQ(first.Picture->RefCount, 2);
  EXPECT_EQ(first.Picture->Width, 2);
  // The mask removes the alpha byte, so only red, green and blue are compared.
  EXPECT_EQ(first.Picture->GetPixel(1, 0) & 0xFFFFFFu, 0x445566u);
  ASSERT_EQ(first.Sounds.size(), 1u);
  EXPECT_EQ(first.Sounds[0]->Index, 1);  // "Step.WAV" by name, whatever the letter case
  EXPECT_EQ(first.Sounds[0]->Mode, 2);
  EXPECT_EQ(walk.Frames[2]->Kind, fkURL);
  EXPECT_EQ(walk.Frames[2]->URL, "http://example.com/");
  // A URL frame gets a picture although the file stores none for it. The pool still has a single
  // entry, so that picture is not kept there.
  EXPECT_TRUE(walk.Frames[2]->Picture);
  ASSERT_EQ(jump.Frames.size(), 1u);
  EXPECT_EQ(jump.Frames[0]->Kind, 77);
  ASSERT_EQ(p.ImagePool.size(), 1u);
  EXPECT_EQ(p.ImagePool[0], first.Picture);
  const TTuvoVariable* lives = p.VariableByName("Lives");
  ASSERT_NE(lives, nullptr);
  EXPECT_EQ(lives->Id, 3);
  EXPECT_EQ(p.NextVariableId, 4);
}

// Section 128 keeps its pictures as zlib-packed Windows bitmaps and its event and frame
// actions as action lines, which become scripts.
std::vector<uint8_t> Section128File(int32_t nextScriptId) {
  TRVBitmap pic;
  pic.Width = 2;
  pic.Height = 2;
  pic.SetPixels({0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu});
  TMemoryStream bmp;
  pic.SaveToBitmapStream(bmp);
  const auto packed = CompressBuffer(bmp.Bytes());
  // One action line: its name, its id, an Int32 1, then the length of the parameters and the
  // parameters.
  auto line = [](Bytes& b, const std::string& name, int32_t id, std::vector<uint8_t> params) {
    b.z(name).i32(id).i32(1).i32(int32_t(params.size())).raw(params);
  };
  Bytes anim;
  anim.i32(1);
  anim.raw(OldAnimationHead(128, 0, "Old", 17, {}).b);
  anim.i32(17);  // three real event actions, then fourteen more: only fifteen places
  line(anim, "Play", 5, {1, 2});
  // An action with id -1 takes up an event place but must not produce a script.
  line(anim, "[none]", -1, {});
  line(anim, "Say", 7, {});
  for (int i = 0; i < 14; ++i) line(anim, "More", 9, {});
  anim.i32(1);
  Bytes frame;
  frame.i16(51).i16(0).i16(0).i16(5).i32(int32_t(packed.size())).raw(packed);
  frame.i8(0).i8(0).i8(0).i8(0).i32(-1).i32(-1).i16(5);
  // This is the sound count; the extra Int32 0 that sections 394 and 650 have before it does not
  // exist in section 128.
  frame.i32(0);
  frame.i32(2);
  line(frame, "A", 11, {});
  line(frame, "B", 12, {3});
  anim.raw(frame.b).i32(0);
  Bytes c = OldHead();
  // No scripts are stored, only the next free id, from which the converted scripts are numbered.
  c.section(140, Bytes().i32(nextScriptId).i32(0));
  c.section(128, anim);
  c.section(255, Bytes());
  return c.b;
}

TEST(OldReaderTest, Section128ActionsBecomeScriptsAndBitmapsBecomePictures) {
  Recorder rec;
  TKPFEditor p;
  Load(p, Section128File(1));
  EXPECT_TRUE(rec.messages.empty()) << rec.messages.front();
  ASSERT_EQ(p.Animations.size(), 1u);
  const TTuvoEvent& a = *p.Animations[0];
  EXPECT_EQ(a.Id, 512);
  EXPECT_EQ(a.MovementType, mtFollowMouse);
  // Ids 5, -1 and 7: scripts 1 and 2, a hole between; events past the fifteenth place go.
  EXPECT_EQ(a.EventScripts[0], 1);
  EXPECT_EQ(a.EventScripts[1], -1);
  EXPECT_EQ(a.EventScripts[2], 2);
  EXPECT_EQ(a.EventScripts[14], 14);
  // Of fifteen event places one is empty, which makes scripts 1 to 14. The two actions beyond the
  // last place must not use up numbers, so the frame's script is 15 and the next free id 16.
  ASSERT_EQ(p.Scripts.size(), 15u);
  const TTuvoScript* first = p.ScriptById(1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Name, "Script_1");
  EXPECT_EQ(first->Description, "Script for animation Old");
  ASSERT_EQ(first->Lines.size(), 1u);
  EXPECT_EQ(first->Lines[0]->ActionId, 5);
  EXPECT_EQ(first->Lines[0]->Params, (std::vector<uint8_t>{1, 2}));
  EXPECT_EQ(p.ScriptById(2)->Name, "Script_2");
  ASSERT_EQ(a.Frames.size(), 1u);
  const TTuvoFrame& f = *a.Frames[0];
  EXPECT_EQ(f.ScriptId, 15);
  const TTuvoScript* frameScript = p.ScriptById(15);
  ASSERT_NE(frameScript, nullptr);
  // The actions of a frame share one script with a line for each, whereas each event action gets a
  // script to itself.
  ASSERT_EQ(frameScript->Lines.size(), 2u);
  EXPECT_EQ(frameScript->Lines[1]->ActionId, 12);
  EXPECT_EQ(p.NextScriptId, 16);
  ASSERT_TRUE(f.Picture);
  ASSERT_EQ(f.Picture->Width, 2);
  ASSERT_EQ(f.Picture->Height, 2);
  // Blue at the top left and white at the bottom right also prove the row order and byte order:
  // upside down, the top left would be red.
  EXPECT_EQ(f.Picture->GetPixel(0, 0) & 0xFFFFFFu, 0x0000FFu);
  EXPECT_EQ(f.Picture->GetPixel(1, 1) & 0xFFFFFFu, 0xFFFFFFu);
}

TEST(OldReaderTest, RecordsWithoutIdsTakeTheNextFreeOne) {
  for (int tag : {138, 394}) {
    SCOPED_TRACE(tag);
    const auto record = PictureRecord(1, 1, {0xFF010203u});
    Bytes anim;
    anim.i32(2);
    for (const char* name : {"A", "B"}) {
      // The id argument is not written for these tags. Both records have no events and no frames.
      anim.raw(OldAnimationHead(tag, 0, name, 0, {}).b).i32(0).i32(0);
    }
    anim.i32(0);
    Bytes c = OldHead();
    c.section(tag, anim);
    c.section(255, Bytes());
    Recorder rec;
    TKPFEditor p;
    Load(p, c.b);
    EXPECT_TRUE(rec.messages.empty());
    ASSERT_EQ(p.Animations.size(), 2u);
    EXPECT_EQ(p.Animations[0]->Id, 512);
    EXPECT_EQ(p.Animations[1]->Id, 513);
  }
}

TEST(OldReaderTest, BackReferencesOutsideThePicturesReadSoFarAreRefused) {
  struct Case {
    bool pictureBefore;
    int reference;
    int shown;
  };
  // With no picture read, even number 0 is out of range; with one read, only 0 is valid. 0x8000 is
  // stored in an Int16 and must be taken as signed, hence -32768 in the message.
  for (const Case& c : {Case{false, 0, 0}, Case{true, 1, 1}, Case{true, 0x8000, -32768}}) {
    SCOPED_TRACE(c.reference);
    Bytes anim;
    anim.i32(1).raw(OldAnimationHead(650, 1, "A", 0, {}).b).i32(0).i32(c.pictureBefore ? 2 : 1);
    if (c.pictureBefore) anim.raw(OldPictureFrame(650, PictureRecord(1, 1, {0xFF000000u}), -1, 0, 0, {}, -1).b);
    anim.raw(OldPictureFrame(650, {}, c.reference, 0, 0, {}, -1).b).i32(0);
    Bytes file = OldHead();
    file.section(650, anim);
    file.section(255, Bytes());
    Recorder rec;
    TKPFEditor p;
    Load(p, file.b);
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_EQ(rec.messages[0], "Error decoding file : List index out of bounds (" + std::to_string(c.shown) + ")");
    // One bad reference discards the whole load, including an animation whose earlier frame was
    // fine.
    EXPECT_TRUE(p.Animations.empty());
  }
}

TEST(OldReaderTest, TruncatedAndFlippedOldFilesNeverCrash) {
  Recorder rec;
  for (const auto& content : {Section650File(), Section128File(1)}) {
    const auto check = test::ExpectNothingHalfBuilt;
    // Tries each shorter length from zero up to one byte less than the whole file.
    for (size_t cut = 0; cut < content.size(); ++cut) {
      TKPFEditor p;
      Load(p, std::vector<uint8_t>(content.begin(), content.begin() + std::ptrdiff_t(cut)));
      check(p);
    }
    for (size_t i = 0; i < content.size(); ++i)
      for (uint8_t x : {0x01, 0x80, 0xFF}) {
        auto c = content;
        c[i] ^= x;
        TKPFEditor p;
        Load(p, c);
        check(p);
      }
  }
}

// ---- writing -----------------------------------------------------------------------

std::shared_ptr<TRVBitmap> Picture(uint32_t colour) {
  auto pic = std::make_shared<TRVBitmap>();
  pic->Width = 2;
  pic->Height = 1;
  pic->SetPixels({colour, 0xFF000000u});
  return pic;
}

// One animation of two frames showing equal pictures, a sound and a variable.
void MakeProject(TKPFEditor& p) {
  p.Plugins = std::make_shared<TKPFPlugins>(std::string("/nowhere"));
  // Three settings without stored values; the writer test expects them as a count of 3 and three
  // zero bytes.
  p.Plugins->SettingListData = {"a", "b", "c"};
  auto a = NewTuvoEvent();
  a->Id = 3;
  a->Name = "Walk";
  a->Width = 2;
  a->Height = 1;
  // The writer puts these old position fields into the file as they stand. Type 14 with X 1 and Y
  // 2 comes back as the expressions "1" and "2".
  a->OldPositionType = 14;
  a->OldPositionData = PositionBytes(18, {{5, 1}, {14, 2}});
  a->OldPositionSize = 18;
  a->EventScripts[0] = 1;
  for (int i = 0; i < 2; ++i) {
    auto pic = Picture(0xFF336699u);
    // Set by hand because the frame is attached directly below. The writer drops unused pictures
    // from the pool, so the count has to match the one frame using each.
    pic->RefCount = 1;
    p.ImagePool.push_back(pic);
    auto f = NewTuvoFrame();
    f->Picture = pic;
    f->Delay = 12;
    f->Transparent = 1;
    f->TransparentColor = 0;
    if (i == 0) {
      auto ref = NewTuvoSound();
      // Points at the first entry of the project's sound list, added further down; the file will
      // carry its name "step.wav" as well.
      ref->Index = 0;
      ref->Mode = smLoop;
      f->Sounds.push_back(std::move(ref));
    }
    a->Frames.push_back(std::move(f));
  }
  p.Animations.push_back(std::move(a));
  auto sound = NewTuvoSound();
  sound->FileName = "step.wav";
  sound->Data = {'r', 'i'};
  sound->Size = 2;
  p.Sounds.push_back(std::move(sound));
  auto script = std::make_unique<TTuvoScript>();
  script->Id = 1;
  script->Name = "start";
  p.Scripts.push_back(std::move(script));
  p.NextScriptId = 2;
  auto v = std::make_unique<TTuvoVariable>();
  v->Id = 1;
  v->Name = "n";
  v->Value = TVariant(int32_t(2));
  p.Variables.push_back(std::move(v));
  p.NextVariableId = 2;
}

std::vector<uint8_t> WriteV1(TKPFEditor& p, bool cached = false, bool full = false) {
  TMemoryStream out;
  // EXPECT and not ASSERT, since gtest's fatal checks can only be used in functions returning
  // void. The stream holds packed content, so it is unpacked before it is returned.
  EXPECT_TRUE(p.WriteProjectV1(out, cached, full, 255, false, false));
  return InflateProject(out.Memory(), out.Size());
}

// The sections of plain content, by tag, in the order written.
std::vector<std::pair<int, std::vector<uint8_t>>> Sections(const std::vector<uint8_t>& content, size_t start) {
  std::vector<std::pair<int, std::vector<uint8_t>>> out;
  size_t pos = start;
  while (pos + 6 <= content.size()) {
    // A section starts with six bytes, a two-byte tag and a four-byte length, low byte first. Tag
    // 650 is stored as 8A 02: 138 + 2 * 256.
    const int tag = content[pos] | (content[pos + 1] << 8);
    // The top byte is widened to unsigned before the shift, because a value of 128 or more would
    // not fit a signed int.
    const uint32_t len = content[pos + 2] | (content[pos + 3] << 8) | (content[pos + 4] << 16) |
                         (uint32_t(content[pos + 5]) << 24);
    out.emplace_back(tag, std::vector<uint8_t>(content.begin() + std::ptrdiff_t(pos + 6),
                                               content.begin() + std::ptrdiff_t(pos + 6 + len)));
    pos += 6 + len;
    // Tag 255 closes the file; it is included in the result, and anything behind it is left alone.
    if (tag == 255) break;
  }
  return out;
}

TEST(OldWriterTest, SectionsInTheOldOrderWithPicturesInlineAndRepeatsByNumber) {
  Recorder rec;
  TKPFEditor p;
  MakeProject(p);
  const auto content = WriteV1(p);
  const Bytes head = OldHead();
  // Must be fatal: the next check builds a range of that length from the content.
  ASSERT_GE(content.size(), head.b.size());
  EXPECT_EQ(std::vector<uint8_t>(content.begin(), content.begin() + std::ptrdiff_t(head.b.size())), head.b);
  const auto sections = Sections(content, head.b.size());
  std::vector<int> tags;
  for (const auto& s : sections) tags.push_back(s.first);
  EXPECT_EQ(tags, (std::vector<int>{140, 650, 129, 131, 143, 255}));

  // The animation section, byte for byte; legacy sizes and texts are the record's defaults.
  TMemoryStream record;
  Picture(0xFF336699u)->SaveToStream(record);
  Bytes anim;
  // One animation with id 3; height 1 is written before width 2.
  anim.i32(1).i32(3).z("Walk").i16(1).i16(2).i16(80).i16(80).i16(0).i8(0).z("").i16(2);
  anim.i32(14).i32(18).raw(PositionBytes(18, {{5, 1}, {14, 2}}));
  // All fifteen event places are written, the unused ones as -1.
  anim.i32(15).i32(1);
  for (int i = 1; i < 15; ++i) anim.i32(-1);
  anim.i32(2);
  anim.i16(51).i16(0).i16(0).i16(12).i32(int32_t(record.Size())).raw(record.Bytes());
  // The delay 12 is written a second time here, after the two -1 values, in the place the reader
  // takes it from.
  anim.i8(1).i8(0).i8(0).i8(0).i32(-1).i32(-1).i16(12).i32(0);
  anim.i32(1).i16(101).z("step.wav").i32(0).i8(smLoop).i32(-1);
  // The second picture equals the first written in this section: Int32 2, Int16 0.
  anim.i16(51).i16(0).i16(0).i16(12).i32(2).i16(0);
  anim.i8(1).i8(0).i8(0).i8(0).i32(-1).i32(-1).i16(12).i32(0);
  anim.i32(0).i32(-1);
  anim.i32(0);
  EXPECT_EQ(sections[1].second, anim.b);
  // Options with no stored bytes and no check list: all off for older players.
  EXPECT_EQ(sections[3].second, Bytes().i32(3).i8(0).i8(0).i8(0).b);
  // Variables in the full form with an Int32 count.
  TMemoryStream full;
  // The expected bytes come from the editor's own method, so this proves which form is used and
  // where, not the layout itself.
  p.WriteVariables(full, false);
  EXPECT_EQ(sections[4].second, full.Bytes());
}

TEST(OldWriterTest, CachedWritesRepeatPicturesInFull) {
  Recorder rec;
  TKPFEditor p;
  MakeProject(p);
  const auto content = WriteV1(p, true);
  TKPFEditor back;
  Load(back, content);
  ASSERT_EQ(back.Animations.size(), 1u);
  ASSERT_EQ(back.Animations[0]->Frames.size(), 2u);
  // Without caching the equal pictures would come back as one shared object, as the next test
  // shows. Here both were stored in full and stay apart.
  EXPECT_NE(back.Animations[0]->Frames[0]->Picture, back.Animations[0]->Frames[1]->Picture);
  EXPECT_EQ(back.ImagePool.size(), 2u);
}

TEST(OldWriterTest, OldFileReadsBackAndTheNextNewSaveIsCompactAgain) {
  Recorder rec;
  QTemporaryDir dir;
  const std::string oldFile = dir.path().toStdString() + "/old.KPF";
  TKPFEditor p;
  MakeProject(p);
  p.MarkModified();
  std::vector<int> codes;
  // Hooked up after MarkModified, so the list holds only commands sent during the save, of which
  // there must be none.
  p.OnCommand = [&](const void*, uint8_t code, const CommandParam&, const CommandParam&) { codes.push_back(code); };
  ASSERT_TRUE(p.SaveToFileV1(oldFile));
  // Saving in the old form is an export: it does not count as saving the project, so the modified
  // mark stays.
  EXPECT_TRUE(p.Modified);
  EXPECT_TRUE(codes.empty());

  TKPFEditor back;
  back.LoadFromFile(oldFile);
  EXPECT_TRUE(rec.messages.empty()) << rec.messages.front();
  ASSERT_EQ(back.Animations.size(), 1u);
  const TTuvoEvent& a = *back.Animations[0];
  EXPECT_EQ(a.Id, 3);
  EXPECT_EQ(a.StartX, "1");  // type 14 is converted again on reading
  EXPECT_EQ(a.StartY, "2");
  ASSERT_EQ(a.Frames.size(), 2u);
  EXPECT_EQ(a.Frames[0]->Picture, a.Frames[1]->Picture);
  ASSERT_EQ(a.Frames[0]->Sounds.size(), 1u);
  EXPECT_EQ(a.Frames[0]->Sounds[0]->Index, 0);
  EXPECT_EQ(a.Frames[0]->Sounds[0]->Mode, smLoop);
  EXPECT_EQ(back.Sounds.size(), 1u);
  ASSERT_NE(back.VariableByName("n"), nullptr);
  EXPECT_EQ(back.Scripts.size(), 1u);
  EXPECT_EQ(back.Options.Bytes(), (std::vector<uint8_t>{0, 0, 0}));

  const std::string newFile = dir.path().toStdString() + "/new.KPF";
  ASSERT_TRUE(p.SaveToFile(newFile));
  TMemoryStream saved;
  saved.LoadFromFile(newFile);
  const auto content = InflateProject(saved.Memory(), saved.Size());
  std::vector<int> tags;
  // The head of the new format is 5 bytes long, so the sections start there and not after OldHead.
  for (const auto& s : Sections(content, 5)) tags.push_back(s.first);
  EXPECT_NE(std::find(tags.begin(), tags.end(), 399), tags.end());
  // The same editor that just wrote the old form must no longer produce section 143.
  EXPECT_EQ(std::find(tags.begin(), tags.end(), 143), tags.end());
}

TEST(OldWriterTest, PicturesNoFrameUsesLeaveThePoolFirst) {
  Recorder rec;
  TKPFEditor p;
  MakeProject(p);
  // No frame holds this third picture, so writing must bring the pool back to the two that are in
  // use.
  p.ImagePool.push_back(Picture(0xFF00FF00u));
  WriteV1(p);
  EXPECT_EQ(p.ImagePool.size(), 2u);
}

TEST(OldWriterTest, ReducedColoursCarryTheKeyColourTheKeyBecame) {
  Recorder rec;
  TKPFEditor p;
  MakeProject(p);
  TTuvoFrame& f = *p.Animations[0]->Frames[0];
  // Screen colours have red in the low byte, pixels have blue there: 0xFF336699 corresponds to
  // 0x00996633. The key therefore matches the picture's first pixel exactly.
  f.TransparentColor = 0x00996633;
  p.Animations[0]->Frames[1]->Transparent = 0;
  p.Animations[0]->Frames[1]->Picture = Picture(0xFF123456u);  // the first pixel, 0xFF336699, as a screen colour
  TMemoryStream out;
  ASSERT_TRUE(p.WriteProjectV1(out, false, false, 3, false, false));
  TKPFEditor back;
  Load(back, InflateProject(out.Memory(), out.Size()));
  ASSERT_EQ(back.Animations.size(), 1u);
  const TTuvoFrame& read = *back.Animations[0]->Frames[0];
  ASSERT_TRUE(read.Picture);
  const uint32_t reduced = read.Picture->GetPixel(0, 0);
  // The key must follow the pixel through the colour reduction, or the area would no longer be
  // transparent. The next check makes sure the reduction changed it at all.
  EXPECT_EQ(read.TransparentColor, PixelToColor(reduced));
  EXPECT_NE(read.TransparentColor, 0x00996633);
  // Not transparent: the key colour is 0.
  EXPECT_EQ(back.Animations[0]->Frames[1]->TransparentColor, 0);
}

TEST(OldWriterTest, AnUnknownFrameKindLeavesAnEmptyTarget) {
  Recorder rec;
  TKPFEditor p;
  MakeProject(p);
  // Reading keeps a frame of an unknown kind, but writing refuses it and fails as a whole.
  p.Animations[0]->Frames[1]->Kind = 77;
  TMemoryStream out;
  // Puts three bytes in first, so a size of 0 afterwards proves that the target was emptied and
  // not merely left untouched.
  out.WriteBuffer("old", 3);
  EXPECT_FALSE(p.WriteProjectV1(out, false, false, 255, false, false));
  EXPECT_EQ(out.Size(), 0);
  EXPECT_EQ(rec.messages, (std::vector<std::string>{"Unknown image format"}));
}

}  // namespace
}  // namespace tuvo
