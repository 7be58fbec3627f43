/*
 * Takes projects from the editor's objects to compressed bytes and back, and compares the bytes,
 * the objects or both. Most tests build a project with MakeTiny or MakeFull and pass it through
 * Write and Load, while the reader's edge cases are composed section by section with Bytes and
 * FileOf. Writing is not free of effects: it can fill animation caches, and a full write also
 * tidies the picture pool of the project being saved. The language file and TKPF::Translate are
 * shared by the whole process, so a test that sets them must reset them. Recorder collects
 * messages and warnings for checking.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <cstring>
#include <functional>
#include <set>
#include <QDir>
#include <string>
#include <vector>

#include "model/cursors.h"
#include "model/kpf_editor.h"
#include "model/project_container.h"
#include "model/project_dump.h"
#include "model/target_settings.h"
#include "message_recorder.h"
#include "project_fixtures.h"
#include "util/compression.h"
#include "util/report.h"
#include "util/rv_bitmap.h"
#include "util/stream_io.h"
#include "util/translation.h"

namespace tuvo {
namespace {

using fixtures::Bytes;
using fixtures::FileOf;
using fixtures::TinyContent;

// Records messages instead of showing them, and the numbered warnings.
using test::Recorder;

// Gives an empty vector for data that cannot be unpacked, so a failed write shows up as a mismatch
// with the expected content.
std::vector<uint8_t> Inflate(const std::vector<uint8_t>& packed) {
  return InflateProject(packed.data(), int64_t(packed.size()));
}

// The flags come in another order than in WriteProject: full is first here, cached is first there.
// The 255 leaves the colours unreduced. The project is not const because writing may change its
// pool and caches.
std::vector<uint8_t> Write(TKPFEditor& p, bool full = false, bool masks = false, bool cached = false) {
  TMemoryStream out;
  EXPECT_TRUE(p.WriteProject(out, cached, full, 255, masks, false));
  return out.Bytes();
}

void Load(TKPFEditor& p, const std::vector<uint8_t>& file) {
  TMemoryStream in(file);
  p.LoadFromStream(in);
}

// Makes a repeatable opaque picture: equal arguments give equal pixels, so a test can build the
// original again to compare with. The products wrap in 32 bits, which is harmless for unsigned
// numbers. RefCount is left alone, and a caller that uses the picture in a frame counts it.
std::shared_ptr<TRVBitmap> Picture(int w, int h, uint32_t seed) {
  auto pic = std::make_shared<TRVBitmap>();
  pic->Width = uint16_t(w);
  pic->Height = uint16_t(h);
  std::vector<uint32_t> px(size_t(w) * h);
  for (size_t i = 0; i < px.size(); ++i) px[i] = 0xFF000000u | (seed * 2654435761u + uint32_t(i) * 40503u);
  pic->SetPixels(std::move(px));
  return pic;
}

// ---- the tiny project of the golden and fuzz tests ----
void MakeTiny(TKPFEditor& p) {
  // A folder that need not exist is enough, as the three option captions are set by hand. Their
  // number decides how many default option bytes are written.
  p.Plugins = std::make_shared<TKPFPlugins>(std::string("/nowhere"));
  p.Plugins->SettingListData = {"a", "b", "c"};
  auto script = std::make_unique<TTuvoScript>();
  script->Id = 1;
  script->Name = "s";
  p.Scripts.push_back(std::move(script));
  // The counters stand one past the highest id given out, here and for the animations and
  // variables below.
  p.NextScriptId = 2;
  auto pic = std::make_shared<TRVBitmap>();
  pic->Width = 1;
  pic->Height = 1;
  pic->SetPixels({0xFF336699u});
  // Counted by hand because the frame below is linked directly, without the loader that would
  // count it.
  pic->RefCount = 1;
  p.ImagePool.push_back(pic);
  auto a = NewTuvoEvent();
  a->Id = 1;
  a->Name = "a";
  a->Height = 1;
  a->Width = 1;
  a->StartX = "x";
  a->StartY = "y";
  a->EventScripts[0] = 1;
  auto f = NewTuvoFrame();
  f->Picture = pic;
  f->TransparentColor = 0x00336699;
  // A frame's sound is a reference: Index points into p.Sounds, where the name and data are kept.
  auto ref = NewTuvoSound();
  ref->Index = 0;
  f->Sounds.push_back(std::move(ref));
  a->Frames.push_back(std::move(f));
  p.Animations.push_back(std::move(a));
  p.NextAnimationId = 2;
  auto sound = NewTuvoSound();
  sound->FileName = "s.wav";
  sound->Data = {'a', 'b'};
  sound->Size = 2;
  p.Sounds.push_back(std::move(sound));
  auto v = std::make_unique<TTuvoVariable>();
  v->Id = 1;
  v->Name = "v";
  v->Value = int32_t(5);
  p.Variables.push_back(std::move(v));
  p.NextVariableId = 2;
}

TEST(ProjectFileTest, TinyProjectHasTheGoldenBytes) {
  TKPFEditor p;
  MakeTiny(p);
  const auto file = Write(p);
  // The content is compared before the packed file, so a change in the sections can be told from a
  // change in the compression alone.
  EXPECT_EQ(Inflate(file), TinyContent());
  EXPECT_EQ(file, CompressBuffer(TinyContent()));
}

TEST(ProjectFileTest, EmptyPreviewHoldsOnlyMagicOptionsVariablesAndEnd) {
  TKPFEditor p;
  p.Plugins = std::make_shared<TKPFPlugins>(std::string("/nowhere"));
  p.Plugins->SettingListData = {"a", "b", "c", "d"};
  // Four captions give four default option bytes, of which the second and third are on. The
  // variables section is written even though the user has defined none.
  const auto expected = Bytes()
                            .z("KPF2")
                            .section(131, Bytes().i32(4).i8(0).i8(1).i8(1).i8(0))
                            .section(399, Bytes().i32(1).i8(0))
                            .section(255, Bytes())
                            .b;
  EXPECT_EQ(Inflate(Write(p)), expected);
  // Without option captions there is no options section; with a language, the captions.
  p.Plugins->SettingListData.clear();
  // A language file makes the writer add section 144 with the eight menu captions. No translation
  // is set, so they stay in English.
  SetCurrentLanguageFile("test.ini");
  Bytes captions;
  captions.i32(8);
  for (const char* c : {"About", "Close", "Mute", "Run On Startup", "Hide", "Stay On Top", "Uninstall", "Show"})
    captions.z(c);
  const auto withCaptions =
      Bytes().z("KPF2").section(399, Bytes().i32(1).i8(0)).section(144, captions).section(255, Bytes()).b;
  EXPECT_EQ(Inflate(Write(p)), withCaptions);
  // The setting outlives this test. Left in place, it would add a captions section to the files
  // other tests compare.
  SetCurrentLanguageFile("");
}

TEST(ProjectFileTest, StoredOptionBytesAreWrittenAllOfThem) {
  TKPFEditor p;
  p.Plugins = std::make_shared<TKPFPlugins>(std::string("/nowhere"));
  p.Plugins->SettingListData = {"a", "b"};
  // Five bytes against two captions: once option bytes are stored, their own number decides what
  // is written.
  for (uint8_t b : {1, 0, 0, 1, 1}) WriteByte(b, p.Options);
  TKPFEditor q;
  Load(q, Write(p));
  EXPECT_EQ(q.Options.Bytes(), (std::vector<uint8_t>{1, 0, 0, 1, 1}));
}

TEST(ProjectFileTest, FrameColourIsStoredLowestByteFirst) {
  TKPFEditor p;
  MakeTiny(p);
  const auto content = Inflate(Write(p));
  const uint8_t colour[] = {0x99, 0x66, 0x33};
  EXPECT_NE(std::search(content.begin(), content.end(), colour, colour + 3), content.end());
}

// ---- round trip of every section ----
void MakeFull(TKPFEditor& p) {
  // Fills the kinds of records a full save stores, with values unlike the defaults and unlike each
  // other where a mix-up could go unnoticed. References cross the lists on purpose: frames to
  // pictures, sounds and scripts, menus to scripts, and events to scripts.
  p.Plugins = std::make_shared<TKPFPlugins>(std::string("/nowhere"));
  p.Plugins->SettingListData = {"a", "b", "c"};
  for (uint8_t b : {1, 1, 0}) WriteByte(b, p.Options);
  for (int i = 0; i < 2; ++i) {
    auto s = std::make_unique<TTuvoScript>();
    s->Id = 3 + i;
    s->Name = "script" + std::to_string(i);
    s->Description = "does things";
    s->Trigger = stStartup;
    auto line = NewExeAction();
    line->Name = "Play";
    // Both lines have action id 20, and the second also carries the commented-out bit, which has
    // to survive in the same number.
    line->ActionId = 20 | (i ? kActionCommentedOut : 0);
    line->Flag = 1;
    line->Params = {0x0C, 0, 0, 0, 3, 0, 0, 0};
    s->Lines.push_back(std::move(line));
    p.Scripts.push_back(std::move(s));
  }
  p.NextScriptId = 5;
  auto pic0 = Picture(4, 3, 1), pic1 = Picture(2, 2, 2);
  p.ImagePool = {pic0, pic1};
  const char* names[] = {"idle", "walk"};
  for (int i = 0; i < 2; ++i) {
    auto a = NewTuvoEvent();
    a->Id = 10 + i;
    a->Name = names[i];
    a->Width = 4;
    a->Height = 3;
    a->Group = uint16_t(i + 1);
    a->LoopCount = int16_t(i);
    a->Alpha = uint8_t(200 + i);
    a->StartX = "<%SCREEN_WIDTH%>-10";
    a->MovementType = mtFree;
    // The second parameter is the id of the other animation, not its place in the list.
    a->MovementData = WriteMovementParams({{mpInteger, 3}, {mpAnimation, 11}});
    a->MovementSize = int32_t(a->MovementData.size());
    a->Cursor = uint8_t(i == 0 ? 2 : 0);
    // Events are slots in a fixed array. Slot 14 is the last one, so a table cut short or shifted
    // would show.
    a->EventScripts[3] = 3;
    a->EventScripts[14] = 4;
    for (int k = 0; k < 3; ++k) {
      auto f = NewTuvoFrame();
      // Of the three frames, the first shows pic0 with transparency, the second pic1 without it,
      // and the third has an address and no picture.
      f->Kind = k == 2 ? fkURL : fkPicture;
      if (f->Kind == fkPicture) {
        f->Picture = k == 0 ? pic0 : pic1;
        // Each animation uses each picture once, so both counts end at 2. The loader counts for
        // itself, and ExpectSameProject compares the two results.
        f->Picture->RefCount = int16_t(f->Picture->RefCount + 1);
        f->Transparent = uint8_t(k == 0);
        f->TransparentColor = 0x00102030 + k;
      } else {
        f->URL = "http://example.org/" + std::to_string(i);
      }
      f->X = int16_t(k - 1);
      f->Y = int16_t(2 * k);
      f->Delay = int16_t(10 + k);
      f->ScriptId = k == 1 ? 4 : -1;
      auto ref = NewTuvoSound();
      // Points at the second sound, since a lost index that fell back to 0 would pass unnoticed
      // with the first.
      ref->Index = 1;
      ref->Mode = smLoopSecond;
      f->Sounds.push_back(std::move(ref));
      a->Frames.push_back(std::move(f));
    }
    p.Animations.push_back(std::move(a));
  }
  p.NextAnimationId = 12;
  for (int i = 0; i < 2; ++i) {
    auto s = NewTuvoSound();
    s->FileName = i ? "C:\\sounds\\b.mid" : "a.wav";
    s->Kind = int16_t(i ? 100 : 101);
    s->Data.assign(size_t(100 + i), uint8_t(i + 7));
    s->Size = int32_t(s->Data.size());
    p.Sounds.push_back(std::move(s));
  }
  auto pl = NewPlayList();
  pl->Name = "list";
  pl->Description = "d";
  pl->PlayRandom = 1;
  pl->Reserved = 7;
  pl->Entries = {"idle", "walk"};
  p.Playlists.push_back(std::move(pl));
  for (int i = 0; i < 2; ++i) {
    auto m = NewTuvoMenu();
    m->Name = i ? "-" : "Hello";
    // A menu item names its parent by text, so the second item hangs below "Hello".
    m->Parent = i ? "Hello" : "";
    // Only the first item has picture bytes. They are compared as stored and need not form a whole
    // bitmap.
    if (i == 0) m->Picture.Bytes() = {'B', 'M', 1, 2, 3};
    m->Flags = 5;
    m->TransparentColor = 0x123456;
    m->ScriptId = i ? -1 : 3;
    p.Menus.push_back(std::move(m));
  }
  p.NextFormId = 6;
  auto form = std::make_unique<TTuvoForm>();
  form->Id = 5;
  form->Name = "Ask";
  {
    TMyObjectList objects;
    objects.push_back(std::make_unique<TMyForm>());
    form->SetRecords(WriteFormStream(objects));
  }
  p.Forms.push_back(std::move(form));
  {
    TRVCursorItem& c = p.Cursors->Add();
    c.SetBitmap(QImage(3, 2, QImage::Format_ARGB32));
    c.HotSpotX = 2;
    c.HotSpotY = 1;
    c.SetTransparentColor(0x00FF00);
  }
  for (int i = 0; i < 2; ++i) {
    auto v = std::make_unique<TTuvoVariable>();
    v->Id = i + 1;
    v->Name = i ? "Text" : "Count";
    v->ValueType = i ? vtString : vtInteger;
    // Both branches are made TVariant so that the conditional has one type. The value types match
    // the ValueType set above.
    v->Value = i ? TVariant(std::string("hello")) : TVariant(int32_t(-42));
    p.Variables.push_back(std::move(v));
  }
  p.NextVariableId = 3;
  p.BuildTitle = "My Deskling";
  p.BuildDescription = "desc";
  p.BuildIconKeyColour = 0xFF00FF;
  p.BuildIcon = std::make_unique<TMemoryStream>(std::vector<uint8_t>{'B', 'M', 9});
  p.BuildOptions = boHideAbout | boEmbedFiles;
  p.BuildVersion = 0x01020003;
  p.BuildFiles = {"/tmp/x.txt"};
  p.AppName = "App";
  p.Publisher = "Pub";
  p.PublisherWebSite = "http://pub";
  p.ProgramGroup = "Group";
  p.LicenseFile = "lic.txt";
  p.SetupFile = "/out/Setup.exe";
  p.InstallerLanguage = 3;
  p.AdditionalFiles = {"a", "b"};
  p.InstallerOptions = ioDesktopShortcut;
  p.ProjectGuid = "{GUID}";
  p.SecondId = "second";
  // Distinct marks that must not reach the file: with a language set, the writer stores the
  // translated built-in captions instead.
  p.MenuCaptions = {"1", "2", "3", "4", "5", "6", "7", "8"};
}

// Pictures are separate objects in the two projects, so they are compared by their place in the
// pool. A picture that is not in the pool gives -1.
int PoolIndex(const TKPF& p, const TRVBitmap* pic) {
  for (size_t i = 0; i < p.ImagePool.size(); ++i)
    if (p.ImagePool[i].get() == pic) return int(i);
  return -1;
}

// Compares list by list and record by record. A failed ASSERT leaves just this function, so the
// calling test goes on with its own checks. The sizes are asserted before the elements are
// indexed, to keep a short list from being read past its end.
void ExpectSameProject(const TKPFEditor& a, const TKPFEditor& b) {
  ASSERT_EQ(a.Scripts.size(), b.Scripts.size());
  for (size_t i = 0; i < a.Scripts.size(); ++i) {
    const auto &x = *a.Scripts[i], &y = *b.Scripts[i];
    EXPECT_EQ(x.Id, y.Id);
    EXPECT_EQ(x.Name, y.Name);
    EXPECT_EQ(x.Description, y.Description);
    EXPECT_EQ(x.Trigger, y.Trigger);
    ASSERT_EQ(x.Lines.size(), y.Lines.size());
    for (size_t k = 0; k < x.Lines.size(); ++k) {
      EXPECT_EQ(x.Lines[k]->Name, y.Lines[k]->Name);
      EXPECT_EQ(x.Lines[k]->ActionId, y.Lines[k]->ActionId);
      EXPECT_EQ(x.Lines[k]->Params, y.Lines[k]->Params);
    }
  }
  EXPECT_EQ(a.NextScriptId, b.NextScriptId);
  ASSERT_EQ(a.ImagePool.size(), b.ImagePool.size());
  for (size_t i = 0; i < a.ImagePool.size(); ++i) {
    auto &x = *a.ImagePool[i], &y = *b.ImagePool[i];
    EXPECT_EQ(x.Width, y.Width);
    EXPECT_EQ(x.Height, y.Height);
    // Pixels() is a bare pointer, so the number of pixels comes from the size, widened first to
    // keep the product from being computed in int.
    const size_t n = size_t(x.Width) * x.Height;
    EXPECT_EQ(std::vector<uint32_t>(x.Pixels(), x.Pixels() + n), std::vector<uint32_t>(y.Pixels(), y.Pixels() + n));
    EXPECT_EQ(x.RefCount, y.RefCount) << i;
  }
  ASSERT_EQ(a.Animations.size(), b.Animations.size());
  for (size_t i = 0; i < a.Animations.size(); ++i) {
    const auto &x = *a.Animations[i], &y = *b.Animations[i];
    EXPECT_EQ(x.Id, y.Id);
    EXPECT_EQ(x.Name, y.Name);
    EXPECT_EQ(x.Width, y.Width);
    EXPECT_EQ(x.Height, y.Height);
    EXPECT_EQ(x.Group, y.Group);
    EXPECT_EQ(x.LoopCount, y.LoopCount);
    EXPECT_EQ(x.Alpha, y.Alpha);
    EXPECT_EQ(x.StartX, y.StartX);
    EXPECT_EQ(x.StartY, y.StartY);
    EXPECT_EQ(x.MovementType, y.MovementType);
    EXPECT_EQ(x.MovementData, y.MovementData);
    EXPECT_EQ(x.Cursor, y.Cursor);
    EXPECT_EQ(x.EventScripts, y.EventScripts);
    ASSERT_EQ(x.Frames.size(), y.Frames.size());
    for (size_t k = 0; k < x.Frames.size(); ++k) {
      const auto &f = *x.Frames[k], &g = *y.Frames[k];
      EXPECT_EQ(f.Kind, g.Kind);
      EXPECT_EQ(f.URL, g.URL);
      EXPECT_EQ(f.ScriptId, g.ScriptId);
      if (f.Kind == fkPicture) {  // a URL frame stores only its address
        EXPECT_EQ(f.X, g.X);
        EXPECT_EQ(f.Y, g.Y);
        EXPECT_EQ(f.Delay, g.Delay);
        EXPECT_EQ(f.Transparent, g.Transparent);
        EXPECT_EQ(f.TransparentColor, g.TransparentColor);
        EXPECT_EQ(PoolIndex(a, f.Picture.get()), PoolIndex(b, g.Picture.get()));
      }
      ASSERT_EQ(f.Sounds.size(), g.Sounds.size());
      for (size_t r = 0; r < f.Sounds.size(); ++r) {
        EXPECT_EQ(f.Sounds[r]->Index, g.Sounds[r]->Index);
        EXPECT_EQ(f.Sounds[r]->Mode, g.Sounds[r]->Mode);
      }
    }
  }
  ASSERT_EQ(a.Sounds.size(), b.Sounds.size());
  for (size_t i = 0; i < a.Sounds.size(); ++i) {
    EXPECT_EQ(a.Sounds[i]->FileName, b.Sounds[i]->FileName);
    EXPECT_EQ(a.Sounds[i]->Kind, b.Sounds[i]->Kind);
    EXPECT_EQ(a.Sounds[i]->Data, b.Sounds[i]->Data);
    EXPECT_EQ(a.Sounds[i]->Size, b.Sounds[i]->Size);
  }
  ASSERT_EQ(a.Playlists.size(), b.Playlists.size());
  for (size_t i = 0; i < a.Playlists.size(); ++i) {
    EXPECT_EQ(a.Playlists[i]->Name, b.Playlists[i]->Name);
    EXPECT_EQ(a.Playlists[i]->Description, b.Playlists[i]->Description);
    EXPECT_EQ(a.Playlists[i]->PlayRandom, b.Playlists[i]->PlayRandom);
    EXPECT_EQ(a.Playlists[i]->Reserved, b.Playlists[i]->Reserved);
    EXPECT_EQ(a.Playlists[i]->Entries, b.Playlists[i]->Entries);
  }
  EXPECT_EQ(a.Options.Bytes(), b.Options.Bytes());
  ASSERT_EQ(a.Menus.size(), b.Menus.size());
  for (size_t i = 0; i < a.Menus.size(); ++i) {
    EXPECT_EQ(a.Menus[i]->Name, b.Menus[i]->Name);
    EXPECT_EQ(a.Menus[i]->Parent, b.Menus[i]->Parent);
    EXPECT_EQ(a.Menus[i]->Picture.Bytes(), b.Menus[i]->Picture.Bytes());
    EXPECT_EQ(a.Menus[i]->Flags, b.Menus[i]->Flags);
    EXPECT_EQ(a.Menus[i]->TransparentColor, b.Menus[i]->TransparentColor);
    EXPECT_EQ(a.Menus[i]->ScriptId, b.Menus[i]->ScriptId);
  }
  EXPECT_EQ(a.KeptSections, b.KeptSections);
  EXPECT_EQ(a.NextFormId, b.NextFormId);
  ASSERT_EQ(a.Forms.size(), b.Forms.size());
  for (size_t i = 0; i < a.Forms.size(); ++i) {
    EXPECT_EQ(a.Forms[i]->Id, b.Forms[i]->Id);
    EXPECT_EQ(a.Forms[i]->Name, b.Forms[i]->Name);
    EXPECT_EQ(a.Forms[i]->Records(), b.Forms[i]->Records());
  }
  ASSERT_EQ(a.Cursors->Count(), b.Cursors->Count());
  for (int i = 0; i < a.Cursors->Count(); ++i) {
    const TRVCursorItem &x = a.Cursors->Item(i), &y = b.Cursors->Item(i);
    EXPECT_EQ(x.HotSpotX, y.HotSpotX);
    EXPECT_EQ(x.HotSpotY, y.HotSpotY);
    EXPECT_EQ(x.TransparentColor(), y.TransparentColor());
    EXPECT_EQ(x.Bitmap(), y.Bitmap());
  }
  EXPECT_EQ(a.NextVariableId, b.NextVariableId);
  for (const auto& v : a.Variables) {
    // System variables are added by the loader and not stored, so they are left out. The others
    // are looked up by id, which makes the check independent of their order.
    if (v->IsSystem()) continue;
    const TTuvoVariable* w = b.VariableById(v->Id);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(v->Name, w->Name);
    EXPECT_EQ(v->ValueType, w->ValueType);
    // Compared as text because the values are variants. The type itself was checked separately
    // above.
    EXPECT_EQ(VarToText(v->Value), VarToText(w->Value));
  }
}

TEST(ProjectFileTest, EverySectionComesBackRecordByRecord) {
  Recorder rec;
  TKPFEditor p;
  MakeFull(p);
  SetCurrentLanguageFile("test.ini");
  // Changes one caption and returns the rest as they are, which shows that the file holds
  // translated texts and in which place.
  TKPF::Translate = [](const std::string& s) { return s == "Close" ? std::string("Schliessen") : s; };
  const auto file = Write(p, true, true);
  TKPF::Translate = nullptr;
  SetCurrentLanguageFile("");
  TKPFEditor q;
  // The target settings are not part of the file. Sharing them lets the second write below run
  // under the same conditions.
  q.Plugins = p.Plugins;
  Load(q, file);
  EXPECT_TRUE(rec.messages.empty()) << rec.messages.front();
  EXPECT_TRUE(rec.warnings.empty());
  ExpectSameProject(p, q);
  EXPECT_EQ(q.BuildTitle, "My Deskling");
  EXPECT_EQ(q.BuildDescription, "desc");
  EXPECT_EQ(q.BuildIconKeyColour, 0xFF00FF);
  ASSERT_TRUE(q.BuildIcon);
  EXPECT_EQ(q.BuildIcon->Bytes(), (std::vector<uint8_t>{'B', 'M', 9}));
  EXPECT_EQ(q.BuildOptions, boHideAbout | boEmbedFiles);
  EXPECT_EQ(q.BuildVersion, 0x01020003);
  EXPECT_EQ(q.BuildFiles, p.BuildFiles);
  EXPECT_EQ(q.AppName, "App");
  EXPECT_EQ(q.Publisher, "Pub");
  EXPECT_EQ(q.PublisherWebSite, "http://pub");
  EXPECT_EQ(q.ProgramGroup, "Group");
  EXPECT_EQ(q.LicenseFile, "lic.txt");
  EXPECT_EQ(q.SetupFile, "/out/Setup.exe");
  EXPECT_EQ(q.InstallerLanguage, 3);
  EXPECT_EQ(q.AdditionalFiles, p.AdditionalFiles);
  EXPECT_EQ(q.InstallerOptions, ioDesktopShortcut);
  EXPECT_EQ(q.ProjectGuid, "{GUID}");
  EXPECT_EQ(q.SecondId, "second");
  EXPECT_EQ(q.NextAnimationId, 12);
  // The eight captions come from the built-in list through Translate, not from the "1" to "8" that
  // MakeFull had set.
  EXPECT_EQ(q.MenuCaptions, (TStrings{"About", "Schliessen", "Mute", "Run On Startup", "Hide", "Stay On Top",
                                      "Uninstall", "Show"}));
  // The mask of the transparent frame was computed and stored; the others have none.
  EXPECT_GT(q.Animations[0]->Frames[0]->Mask.Size(), 0);
  EXPECT_EQ(q.Animations[0]->Frames[0]->Mask.Bytes(), p.Animations[0]->Frames[0]->Mask.Bytes());
  EXPECT_EQ(q.Animations[0]->Frames[1]->Mask.Size(), 0);
  EXPECT_FALSE(q.Modified);
  // Loading leaves no animation selected.
  EXPECT_EQ(q.CurrentIndex, -1);
  // The system variables follow the user variables.
  EXPECT_EQ(q.Variables.size(), 2u + kSystemVariableCount);
  // Writing the loaded project again gives the same bytes.
  q.MenuCaptions.clear();
  SetCurrentLanguageFile("test.ini");
  TKPF::Translate = [](const std::string& s) { return s == "Close" ? std::string("Schliessen") : s; };
  // The contents are compared unpacked, so a difference would lie in the records and not in the
  // compression.
  EXPECT_EQ(Inflate(Write(q, true, true)), Inflate(file));
  TKPF::Translate = nullptr;
  SetCurrentLanguageFile("");
}

TEST(ProjectFileTest, PreviewAndBuildFormsLeaveOutTheEditorOnlySections) {
  TKPFEditor p;
  MakeFull(p);
  std::string dump;
  const auto content = Inflate(Write(p, false));
  TReadOnlyMemoryStream s(content.data(), int64_t(content.size()));
  // Steps over the magic, which stands in front of the first section header.
  ReadString(s);
  std::vector<int> tags;
  for (;;) {
    const auto h = ReadSectionHeader(s);
    tags.push_back(h.Tag);
    if (h.Tag == psEnd) break;
    // Jumps by the stored length without reading the body, so the walk depends on the headers
    // alone.
    s.SetPosition(h.BodyEnd());
  }
  // The title, installer data and project id that MakeFull sets have no section here. Tag 144 is
  // missing for another reason: no language file is set.
  EXPECT_EQ(tags, (std::vector<int>{140, 651, 652, 129, 135, 131, 132, 133, 137, 139, 399, 655, 255}));
}

TEST(ProjectFileTest, CachedWriterReusesAndFillsTheAnimationCache) {
  TKPFEditor p;
  MakeFull(p);
  // This first cached write encodes the animations and keeps the result in their caches for the
  // next one.
  const auto first = Write(p, false, false, true);
  ASSERT_GT(p.Animations[0]->Cache.Size(), 0);
  // A filled cache is written as it stands, even when the record changed since.
  p.Animations[0]->Name = "changed";
  EXPECT_EQ(Write(p, false, false, true), first);
  // An uncached write encodes the record again and so picks up the new name. An edit must
  // therefore clear the cache to appear in a preview.
  EXPECT_NE(Write(p, false, false, false), first);
}

TEST(ProjectFileTest, CachedRecordsFollowThePoolWhenPicturesLeaveIt) {
  TKPFEditor p;
  MakeTiny(p);
  // An unused picture before the frame's one: the frame's record stores index 1.
  p.ImagePool.insert(p.ImagePool.begin(), Picture(2, 2, 7));
  const auto first = Write(p, false, false, true);
  ASSERT_GT(p.Animations[0]->Cache.Size(), 0);
  // A full save drops the unused picture; the frame's picture moves to index 0.
  Write(p, true);
  ASSERT_EQ(p.ImagePool.size(), 1u);
  Recorder rec;
  TKPFEditor q;
  Load(q, Write(p, false, false, true));
  EXPECT_TRUE(rec.messages.empty()) << rec.messages.front();
  ASSERT_EQ(q.Animations.size(), 1u);
  ASSERT_EQ(q.Animations[0]->Frames.size(), 1u);
  EXPECT_EQ(q.Animations[0]->Frames[0]->Picture->Pixels()[0], 0xFF336699u);
  // With the pool as it was, the cache is used again.
  p.Animations[0]->Name = "changed";
  TKPFEditor r;
  Load(r, Write(p, false, false, true));
  // The old name shows that the record came from the cache and was not encoded again.
  EXPECT_EQ(r.Animations[0]->Name, "a");
}

TEST(ProjectFileTest, AFramePictureOutsideThePoolIsAddedBack) {
  TKPFEditor p;
  MakeTiny(p);
  // A picture known to the frame alone, as if it had been assigned without being added to the
  // pool.
  auto stray = Picture(3, 1, 9);
  p.Animations[0]->Frames[0]->Picture = stray;
  const auto file = Write(p);
  // The stray picture is appended, which keeps existing indexes valid. The former one stays
  // although no frame uses it now, since this is not a full save.
  ASSERT_EQ(p.ImagePool.size(), 2u);
  EXPECT_EQ(p.ImagePool[1], stray);
  EXPECT_EQ(stray->RefCount, 1);
  TKPFEditor q;
  Load(q, file);
  EXPECT_EQ(q.Animations[0]->Frames[0]->Picture->Width, 3);
}

TEST(ProjectFileTest, UnknownFrameKindLeavesAnEmptyTarget) {
  Recorder rec;
  TKPFEditor p;
  MakeTiny(p);
  p.Animations[0]->Frames[0]->Kind = 77;
  TMemoryStream out;
  // A byte already in the target shows that a failed write empties the stream, including what
  // stood there before the call.
  WriteByte(1, out);
  EXPECT_FALSE(p.WriteProject(out, false, false, 255, false, false));
  EXPECT_EQ(out.Size(), 0);
  EXPECT_EQ(rec.messages, (std::vector<std::string>{"Unknown image format"}));
}

TEST(ProjectFileTest, ReducedColourBuildsKeepThePoolUnchanged) {
  TKPFEditor p;
  MakeFull(p);
  TMemoryStream out;
  // The 3 takes the place of the usual 255 and limits each picture to 8 colours, two to the third
  // power.
  ASSERT_TRUE(p.WriteProject(out, false, false, 3, false, false));
  TKPFEditor q;
  Load(q, out.Bytes());
  ASSERT_EQ(q.ImagePool.size(), 2u);
  std::set<uint32_t> colours;
  const uint32_t* px = q.ImagePool[0]->Pixels();
  // The picture is 4 by 3, hence 12 pixels. The mask drops the alpha byte so that colours alone
  // are counted.
  for (int i = 0; i < 12; ++i) colours.insert(px[i] & 0xFFFFFF);
  EXPECT_LE(colours.size(), 8u);
  // The project's own pictures keep their colours.
  const uint32_t* orig = p.ImagePool[0]->Pixels();
  // The picture is generated again from the same seed, because p itself has been through the write
  // being checked.
  EXPECT_EQ(orig[1], Picture(4, 3, 1)->Pixels()[1]);
}

// ---- reader edge cases ----

Bytes AnimationBody(std::initializer_list<int32_t> ids) {
  // Builds a section body with a count byte and one bare record for each id. The records have no
  // event scripts and no frames, and are named "n" and the id, so the order after loading can be
  // predicted. The count must fit in a byte.
  Bytes b;
  b.i8(uint8_t(ids.size()));
  for (int32_t id : ids) {
    b.i32(id).shortStr("n" + std::to_string(id)).i16(0).i16(0).i16(0).i16(2).i8(255).shortStr("").shortStr("");
    b.i8(0).i8(0).i32(0).i32(0);
  }
  return b.i32(0);
}

TEST(ProjectFileTest, StoredAnimationIdsAreKeptUnlessTaken) {
  TKPFEditor p;
  // The second 5 finds its id taken and gets a free one. Counting from 1, which is in use, gives 2
  // and leaves the counter at 3.
  Load(p, FileOf(Bytes().z("KPF2").section(652, AnimationBody({1, 5, 9, 5})).section(255, Bytes()).b));
  std::vector<int32_t> ids;
  for (const auto& a : p.Animations) ids.push_back(a->Id);
  // Loading sorts the animations by name, so the ids are put in order before they are compared.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 5, 9}));
  EXPECT_EQ(p.NextAnimationId, 3);
}

TEST(ProjectFileTest, EventScriptIdsFillFromTheFirstEvent) {
  // Fewer than, exactly and more than the fifteen slots. With 5 the remaining slots keep -1. With
  // 17 the last two ids must be read and dropped, or the frame count after them would be taken
  // from the wrong place.
  for (int count : {5, 15, 17}) {
    Bytes b;
    b.i8(1).i32(1).shortStr("a").i16(0).i16(0).i16(0).i16(2).i8(255).shortStr("").shortStr("").i8(0).i8(0);
    b.i32(count);
    for (int i = 0; i < count; ++i) b.i32(100 + i);
    b.i32(0).i32(0);
    TKPFEditor p;
    Load(p, FileOf(Bytes().z("KPF2").section(652, b).section(255, Bytes()).b));
    ASSERT_EQ(p.Animations.size(), 1u) << count;
    for (int i = 0; i < kEventScriptCount; ++i)
      EXPECT_EQ(p.Animations[0]->EventScripts[size_t(i)], i < count ? 100 + i : -1) << count;
  }
}

TEST(ProjectFileTest, CursorExtensionBlockIsReadAndItsRestSkipped) {
  Bytes b;
  b.i8(1).i32(1).shortStr("a").i16(0).i16(0).i16(0).i16(2).i8(255).shortStr("").shortStr("").i8(0);
  // A flag 1, a length of 3, the cursor 4 and two bytes unknown to the reader. The length covers
  // all three, so the reader can step over the rest and find the event count.
  b.i8(1).i32(3).i8(4).i8(0xEE).i8(0xEE);
  b.i32(0).i32(0).i32(0);
  TKPFEditor p;
  Load(p, FileOf(Bytes().z("KPF2").section(652, b).section(255, Bytes()).b));
  ASSERT_EQ(p.Animations.size(), 1u);
  EXPECT_EQ(p.Animations[0]->Cursor, 4);
  // A written cursor carries the block 1, Int32 1, cursor.
  TKPFEditor q;
  q.Animations.push_back(NewTuvoEvent());
  q.Animations[0]->Cursor = 2;
  const auto content = Inflate(Write(q));
  // In order: the movement type 0, the flag 1, the length 1, the cursor 2 and the event count 15.
  // The neighbours are included to make the match unambiguous.
  const uint8_t block[] = {0, 1, 1, 0, 0, 0, 2, 15, 0, 0, 0};
  EXPECT_NE(std::search(content.begin(), content.end(), block, block + sizeof block), content.end());
}

TEST(ProjectFileTest, MenuPicturesWithAnotherCountAreSkipped) {
  Recorder rec;
  // Two menu items, but pictures for one: the picture section is passed over as a whole. The
  // extras have the right count, three numbers an item, so the second item takes 4, 5 and 6, with
  // its flags first and its script last.
  const auto content = Bytes()
                           .z("KPF2")
                           .section(132, Bytes().i32(2).z("A").i32(0).z("B").i32(0))
                           .section(133, Bytes().i32(1).z("A").i32(2).i8(1).i8(2).i32(0))
                           .section(137, Bytes().i32(2).i32(1).i32(2).i32(3).i32(4).i32(5).i32(6))
                           .section(255, Bytes())
                           .b;
  TKPFEditor p;
  Load(p, FileOf(content));
  ASSERT_EQ(p.Menus.size(), 2u);
  EXPECT_EQ(p.Menus[0]->Parent, "");
  EXPECT_EQ(p.Menus[0]->Picture.Size(), 0);
  EXPECT_EQ(p.Menus[1]->Flags, 4);
  EXPECT_EQ(p.Menus[1]->ScriptId, 6);
  EXPECT_TRUE(rec.messages.empty());
}

TEST(ProjectFileTest, OldMenuActionsBecomeAScript) {
  // The one item carries an action line of its own, as old files do. Loading moves the line into a
  // new script and has the item refer to it by id.
  const auto content = Bytes()
                           .z("KPF2")
                           .section(132, Bytes().i32(1).z("Hi").i32(1).z("line").i32(5).i32(1).i32(0))
                           .section(255, Bytes())
                           .b;
  TKPFEditor p;
  Load(p, FileOf(content));
  ASSERT_EQ(p.Scripts.size(), 1u);
  EXPECT_EQ(p.Scripts[0]->Name, "Script_1");
  EXPECT_EQ(p.Scripts[0]->Description, "Script that executed when user click on popup menu `Hi`");
  EXPECT_EQ(p.Menus[0]->ScriptId, 1);
}

TEST(ProjectFileTest, UnknownTagLoadsCompletelyThenWarns) {
  Recorder rec;
  auto c = TinyContent();
  Bytes extra;
  extra.section(700, Bytes().i32(1).i32(2));
  // Inserted right behind the five bytes of the magic, so each known section is reached only if
  // the unknown one is skipped by its exact length.
  c.insert(c.begin() + 5, extra.b.begin(), extra.b.end());
  TKPFEditor p;
  Load(p, FileOf(c));
  EXPECT_EQ(p.Animations.size(), 1u);
  EXPECT_EQ(p.Sounds.size(), 1u);
  EXPECT_EQ(rec.warnings, (std::vector<int>{1}));
  EXPECT_TRUE(rec.messages.empty());
}

TEST(ProjectFileTest, SectionsMayComeInAnyOrder) {
  // Animations before the pool and the sounds they refer to.
  const auto tiny = TinyContent();
  TReadOnlyMemoryStream s(tiny.data(), int64_t(tiny.size()));
  ReadString(s);
  std::vector<std::vector<uint8_t>> sections;
  for (;;) {
    const auto h = ReadSectionHeader(s);
    if (h.Tag == psEnd) break;
    // BodyStart lies behind the 6-byte header, so going back 6 copies the tag and length along
    // with the body.
    sections.emplace_back(tiny.begin() + h.BodyStart - 6, tiny.begin() + h.BodyEnd());
    s.SetPosition(h.BodyEnd());
  }
  Bytes c;
  c.z("KPF2");
  // Reversed, with the end section left out of the list and added last, because reading stops
  // there.
  for (auto it = sections.rbegin(); it != sections.rend(); ++it) c.raw(*it);
  c.section(255, Bytes());
  Recorder rec;
  TKPFEditor p;
  Load(p, FileOf(c.b));
  EXPECT_TRUE(rec.messages.empty());
  ASSERT_EQ(p.Animations.size(), 1u);
  ASSERT_TRUE(p.Animations[0]->Frames[0]->Picture);
  // The frame must share the pool's object, not hold a copy. The link is made even though the pool
  // was read after the frame, and it is counted once.
  EXPECT_EQ(p.Animations[0]->Frames[0]->Picture, p.ImagePool[0]);
  EXPECT_EQ(p.ImagePool[0]->RefCount, 1);
  EXPECT_EQ(p.Animations[0]->Frames[0]->Sounds.size(), 1u);
}

TEST(ProjectFileTest, SoundReferencesOutsideTheSoundListAreDropped) {
  TKPFEditor p;
  MakeTiny(p);
  // The frame already refers to sound 0, and there is one sound in the list. Of the three added, 5
  // and -1 are dropped and 0 is kept, which leaves two.
  for (int32_t index : {5, 0, -1}) {
    auto ref = NewTuvoSound();
    ref->Index = index;
    p.Animations[0]->Frames[0]->Sounds.push_back(std::move(ref));
  }
  TKPFEditor q;
  Load(q, Write(p));
  const auto& refs = q.Animations[0]->Frames[0]->Sounds;
  ASSERT_EQ(refs.size(), 2u);
  EXPECT_EQ(refs[0]->Index, 0);
  EXPECT_EQ(refs[1]->Index, 0);
}

TEST(ProjectFileTest, OldStartPositionLinesBecomeExpressions) {
  TKPFEditor p;
  for (uint8_t value : {1, 0}) {
    auto s = std::make_unique<TTuvoScript>();
    // Value 1 gets id 2 and value 0 gets id 1, but the list keeps the order of insertion, so
    // Scripts[0] is the one with value 1.
    s->Id = value + 1;
    auto line = NewExeAction();
    line->ActionId = 109;
    line->Params = {7, 0, 0, 0, value};
    s->Lines.push_back(std::move(line));
    p.Scripts.push_back(std::move(s));
  }
  TKPFEditor q;
  Load(q, Write(p));
  ASSERT_EQ(q.Scripts.size(), 2u);
  auto expect = [](const TKPFExeAction& l, const std::string& x, const std::string& y) {
    EXPECT_EQ(l.ActionId, 222);
    // The new line stores two texts, x before y, each behind an integer 16.
    EXPECT_EQ(l.Params, Bytes().i32(16).z(x).i32(16).z(y).b);
  };
  // A last byte of 1 meant centred, and any free space is split in two. With 0 the position is
  // random.
  expect(*q.Scripts[0]->Lines[0], "(<%SCREEN_WIDTH%>-<%CURRENT_WIDTH%>) div 2",
         "(<%SCREEN_HEIGHT%>-<%CURRENT_HEIGHT%>) div 2");
  expect(*q.Scripts[1]->Lines[0], "<%RANDOM_SCREEN_WIDTH%>", "<%RANDOM_SCREEN_HEIGHT%>");
}

TEST(ProjectFileTest, NotAProjectGivesAnEmptyProjectWithoutMessage) {
  // Data that is not compressed, a well-packed file with an unknown magic, and an empty file.
  for (const std::vector<uint8_t>& file :
       {std::vector<uint8_t>{1, 2, 3}, FileOf(Bytes().z("KPF9").section(255, Bytes()).b), std::vector<uint8_t>{}}) {
    Recorder rec;
    TKPFEditor p;
    std::vector<int> codes;
    p.OnCommand = [&](const void*, uint8_t code, const CommandParam&, const CommandParam&) { codes.push_back(code); };
    Load(p, file);
    EXPECT_TRUE(p.Animations.empty());
    EXPECT_TRUE(rec.messages.empty());
    // Both closing commands are sent even when nothing was read, so a listener may rely on them
    // after a failed load too.
    EXPECT_EQ(codes, (std::vector<int>{ecEndUpdate, ecProjectLoaded}));
  }
}

TEST(ProjectFileTest, EveryLoadEndsSortedWithTheBrowserRefilledForAllGroups) {
  Recorder rec;
  const auto good = FileOf(Bytes().z("KPF2").section(652, AnimationBody({3, 1, 2})).section(255, Bytes()).b);
  auto cut = good;
  // The cut is made in the packed bytes, so this file fails while unpacking. The one without an
  // end section unpacks well and fails later, in the section reader.
  cut.resize(cut.size() - 6);
  for (const auto& file : {good, FileOf(Bytes().z("KPF2").section(652, AnimationBody({3, 1, 2})).b), cut,
                           std::vector<uint8_t>{1, 2, 3}}) {
    TKPFEditor p;
    std::vector<std::string> log;
    p.OnCommand = [&](const void*, uint8_t code, const CommandParam&, const CommandParam&) {
      log.push_back("command " + std::to_string(code));
    };
    p.FillAnimationBrowser = [&](int32_t group) { log.push_back("browser " + std::to_string(group)); };
    Load(p, file);
    EXPECT_EQ(log, (std::vector<std::string>{"command " + std::to_string(ecEndUpdate), "browser -1",
                                             "command " + std::to_string(ecProjectLoaded)}));
    // The ids are stored as 3, 1, 2, so a strict rise shows that sorting took place. For a file
    // that gave no animations the loop has nothing to compare.
    for (size_t i = 1; i < p.Animations.size(); ++i) EXPECT_LT(p.Animations[i - 1]->Name, p.Animations[i]->Name);
  }
}

TEST(ProjectFileTest, OldMagicSetsTheAnimationCounter) {
  TKPFEditor p;
  // The old magic is followed by a text that the reader has to take in before the first section.
  // The counter then starts at 512 instead of at the usual low number.
  Load(p, FileOf(Bytes().z("KPF1").z("screentuvo.dll").section(255, Bytes()).b));
  EXPECT_EQ(p.NextAnimationId, 512);
}

TEST(ProjectFileTest, PoolIndexOutOfRangeIsReportedAndNothingHalfBuiltStays) {
  Recorder rec;
  auto c = TinyContent();
  // The frame's pool index 0 -> 5.
  TKPFEditor tiny;
  MakeTiny(tiny);
  // A run of bytes from the frame's record that covers its pool index. The index begins at offset
  // 8, so changing that byte turns 0 into 5 while the pool holds one picture.
  const uint8_t pattern[] = {51, 0, 0, 0, 0, 0, 15, 0, 0, 0, 0, 0};
  auto it = std::search(c.begin(), c.end(), pattern, pattern + sizeof pattern);
  ASSERT_NE(it, c.end());
  it[8] = 5;
  TKPFEditor p;
  Load(p, FileOf(c));
  ASSERT_EQ(rec.messages.size(), 1u);
  EXPECT_EQ(rec.messages[0], "Error decoding file : List index out of bounds (5)");
  // Whatever animations were kept, a picture frame without its picture must not be among them,
  // since other code may use the pointer without a test.
  for (const auto& a : p.Animations)
    for (const auto& f : a->Frames) EXPECT_TRUE(f->Kind != fkPicture || f->Picture);
}

TEST(ProjectFileTest, TruncatedAndFlippedFilesNeverCrash) {
  Recorder rec;
  const auto content = TinyContent();
  const auto check = test::ExpectNothingHalfBuilt;
  // Tries each length from nothing up to one byte short of the whole.
  for (size_t cut = 0; cut < content.size(); ++cut) {
    TKPFEditor p;
    // The shortened content is packed again, so that the damage reaches the section reader instead
    // of being stopped by the decompression.
    Load(p, FileOf(std::vector<uint8_t>(content.begin(), content.begin() + std::ptrdiff_t(cut))));
    check(p);
  }
  for (size_t i = 0; i < content.size(); ++i)
    for (uint8_t x : {0x01, 0x80, 0xFF}) {
      auto c = content;
      c[i] ^= x;
      TKPFEditor p;
      Load(p, FileOf(c));
      check(p);
    }
  const auto file = FileOf(content);
  for (size_t i = 0; i < file.size(); ++i) {
    auto f = file;
    // Here the packed bytes themselves are damaged, which exercises the decompression.
    f[i] ^= 0x55;
    TKPFEditor p;
    Load(p, f);
    // Loads into the same project again, so a truncated file is also read over whatever the
    // damaged one left.
    Load(p, std::vector<uint8_t>(file.begin(), file.begin() + std::ptrdiff_t(i)));
  }
}

// ---- saving ----
class SaveTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  // Stands ready before each test body, so that a failing save records its message instead of
  // showing it.
  Recorder rec;
  std::string Path(const std::string& name) { return dir.path().toStdString() + "/" + name; }
  static std::vector<uint8_t> Read(const std::string& file) {
    TMemoryStream s;
    s.LoadFromFile(file);
    return s.Bytes();
  }
  static bool Exists(const std::string& file) { return ::access(file.c_str(), F_OK) == 0; }
};

TEST_F(SaveTest, SaveKeepsTheOldBytesAsBakAndReportsSaved) {
  const std::string file = Path("char.KPF");
  TMemoryStream old(std::vector<uint8_t>{'o', 'l', 'd'});
  old.SaveToFile(file);
  TKPFEditor p;
  MakeTiny(p);
  p.MarkModified();
  // The handler is set after MarkModified, so the list holds just what the save itself sends.
  std::vector<int> codes;
  p.OnCommand = [&](const void*, uint8_t code, const CommandParam& a, const CommandParam& b) {
    codes.push_back(code);
    EXPECT_EQ(a.value, -1);
    EXPECT_EQ(b.value, -1);
  };
  ASSERT_TRUE(p.SaveToFile(file));
  EXPECT_EQ(Read(Path("char.BAK")), (std::vector<uint8_t>{'o', 'l', 'd'}));
  EXPECT_FALSE(p.Modified);
  EXPECT_EQ(codes, (std::vector<int>{ecSaved}));
  TKPFEditor q;
  q.LoadFromFile(file);
  EXPECT_EQ(q.Animations.size(), 1u);
  // ".KPF" is written in full; nothing but the project file and its ".BAK" is left.
  EXPECT_EQ(q.ProjectGuid, p.ProjectGuid);
  EXPECT_FALSE(p.ProjectGuid.empty());
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

TEST_F(SaveTest, PreviewFilesAreCachedAndWithoutEditorSections) {
  TKPFEditor p;
  MakeTiny(p);
  // The file name decides the form: "preview.tmp" is written with caches and without the editor's
  // own sections, unlike ".KPF".
  ASSERT_TRUE(p.SaveToFile(Path("preview.tmp")));
  EXPECT_GT(p.Animations[0]->Cache.Size(), 0);
  TKPFEditor q;
  q.LoadFromFile(Path("preview.tmp"));
  EXPECT_TRUE(q.ProjectGuid.empty());
}

TEST_F(SaveTest, AFailedWriteLeavesTheProjectFileAndTheModifiedFlag) {
  const std::string file = Path("char.kpf");
  TMemoryStream old(std::vector<uint8_t>{'o', 'l', 'd'});
  old.SaveToFile(file);
  TKPFEditor p;
  MakeTiny(p);
  // An unknown frame kind makes the write fail after saving has begun, when the backup has already
  // been made.
  p.Animations[0]->Frames[0]->Kind = 99;
  p.MarkModified();
  std::vector<int> codes;
  p.OnCommand = [&](const void*, uint8_t code, const CommandParam&, const CommandParam&) { codes.push_back(code); };
  EXPECT_FALSE(p.SaveToFile(file));
  EXPECT_EQ(Read(file), (std::vector<uint8_t>{'o', 'l', 'd'}));
  // The backup exists in spite of the failure and equals the untouched project file. No
  // half-written file may remain beside the two.
  EXPECT_EQ(Read(Path("char.BAK")), (std::vector<uint8_t>{'o', 'l', 'd'}));
  EXPECT_TRUE(p.Modified);
  EXPECT_TRUE(codes.empty());
  EXPECT_EQ(rec.messages, (std::vector<std::string>{"Unknown image format"}));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

TEST_F(SaveTest, AMissingFolderFailsWithTheMessage) {
  TKPFEditor p;
  MakeTiny(p);
  p.MarkModified();
  EXPECT_FALSE(p.SaveToFile(Path("missing/char.KPF")));
  EXPECT_TRUE(p.Modified);
  ASSERT_EQ(rec.messages.size(), 1u);
  // rfind from position 0 is a test for a prefix. The rest of the message is left open because it
  // depends on the system.
  EXPECT_EQ(rec.messages[0].rfind("Error in saving file : ", 0), 0u) << rec.messages[0];
  // The missing folder must not be created as a side effect of the failed save.
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST_F(SaveTest, AFolderThatCannotBeWrittenFailsWithTheMessage) {
  // Permission bits do not hold back root, so the save would succeed and the test would mean
  // nothing.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
  const std::string sub = Path("locked");
  ASSERT_EQ(::mkdir(sub.c_str(), 0700), 0);
  const std::string file = sub + "/char.KPF";
  TMemoryStream old(std::vector<uint8_t>{'o', 'l', 'd'});
  old.SaveToFile(file);
  // An older backup is there as well, so saving would have to replace an existing file in a folder
  // that allows no changes.
  TMemoryStream(std::vector<uint8_t>{'b'}).SaveToFile(sub + "/char.BAK");
  ::chmod(sub.c_str(), 0500);
  TKPFEditor p;
  MakeTiny(p);
  p.MarkModified();
  // An EXPECT and not an ASSERT: leaving the test here would keep the folder locked, and the
  // temporary folder could not be removed.
  EXPECT_FALSE(p.SaveToFile(file));
  ::chmod(sub.c_str(), 0700);
  EXPECT_EQ(Read(file), (std::vector<uint8_t>{'o', 'l', 'd'}));
  EXPECT_TRUE(p.Modified);
  ASSERT_EQ(rec.messages.size(), 1u);
  EXPECT_EQ(rec.messages[0].rfind("Error in saving file : ", 0), 0u) << rec.messages[0];
}

}  // namespace
}  // namespace tuvo

namespace tuvo {
namespace {

TEST(ProjectFileTest, RichFixtureLoadsWithOnlyTheNewerDataWarning) {
  Recorder rec;
  TKPFEditor a, b;
  Load(a, fixtures::FileOf(fixtures::RichContent()));
  EXPECT_TRUE(rec.messages.empty());
  EXPECT_EQ(rec.warnings, (std::vector<int>{1}));
  // Menu pictures and extras count the items read before them; every other section
  // may come in any order.
  Load(b, fixtures::FileOf(fixtures::Reversed(fixtures::RichContent())));
  const std::string da = DescribeProject(a), db = DescribeProject(b);
  // Compares the descriptions up to the first menu, as the part that must not depend on the order
  // of sections.
  EXPECT_EQ(da.substr(0, da.find("menu ")), db.substr(0, db.find("menu ")));
  EXPECT_EQ(a.BuildTitle, "title");
  // Cursors are read.
  EXPECT_TRUE(a.KeptSections.empty());
  ASSERT_EQ(a.Cursors->Count(), 1);
  EXPECT_EQ(a.Cursors->Item(0).HotSpotX, 1);
  EXPECT_EQ(a.Cursors->Item(0).TransparentColor(), 0xFF00FF);
  EXPECT_EQ(a.CursorImages.size(), 1u);
}

}  // namespace
}  // namespace tuvo

namespace tuvo {
namespace {

TEST(ProjectFileTest, FullWritesMergeEqualPicturesAndDropUnusedOnes) {
  TKPFEditor p;
  MakeTiny(p);
  // Equal in size and pixels to the picture of MakeTiny but a separate object, so merging has to
  // go by content and not by pointer.
  auto twin = std::make_shared<TRVBitmap>();
  twin->Width = 1;
  twin->Height = 1;
  twin->SetPixels({0xFF336699u});
  twin->RefCount = 1;
  auto unused = Picture(2, 2, 5);
  p.ImagePool.push_back(twin);
  p.ImagePool.push_back(unused);
  auto f = NewTuvoFrame();
  f->Picture = twin;
  p.Animations[0]->Frames.push_back(std::move(f));
  TKPFEditor preview;
  Load(preview, Write(p, false));
  EXPECT_EQ(preview.ImagePool.size(), 3u);  // a preview keeps the pool as it is
  TKPFEditor full;
  // A full write tidies the pool of p itself before storing it, which is why the preview was
  // written first.
  Load(full, Write(p, true));
  ASSERT_EQ(full.ImagePool.size(), 1u);
  EXPECT_EQ(full.ImagePool[0]->RefCount, 2);
  EXPECT_EQ(p.ImagePool.size(), 1u);
  // The second frame pointed at the twin and has been moved to the picture that stays. The two
  // counts of 1 become 2.
  EXPECT_EQ(p.Animations[0]->Frames[1]->Picture, p.ImagePool[0]);
  EXPECT_EQ(p.ImagePool[0]->RefCount, 2);
}

}  // namespace
}  // namespace tuvo

namespace tuvo {
namespace {

// TinyContent with its scripts section replaced by the given body.
std::vector<uint8_t> TinyWithScripts(const Bytes& scripts) {
  const auto tiny = TinyContent();
  // The section header starts at 5: tag in bytes 5 and 6, length from byte 7, body from 11. Just
  // the two low bytes of the length are read, so the scripts must stay below 65536 bytes.
  const size_t first = 5, length = tiny[first + 2] | (tiny[first + 3] << 8);  // section 140 comes first
  Bytes c;
  c.z("KPF2").section(140, scripts);
  c.raw(std::vector<uint8_t>(tiny.begin() + std::ptrdiff_t(first + 6 + length), tiny.end()));
  return c.b;
}

TEST(ProjectFileTest, LinesOfUnknownActionIdsKeepTheProjectAndComeBackUnchanged) {
  Recorder rec;
  Bytes scripts;
  // The next id 3 and two scripts. The first is the plain one that the event of the tiny project
  // refers to, so that link stays valid.
  scripts.i32(3).i32(2);
  scripts.i32(1).z("s").z("").i32(1).i32(0).i32(0).i32(0);
  scripts.i32(2).z("newer").z("made by a newer editor").i32(1).i32(0).i32(2).i32(3);
  scripts.z("Say").i32(3).i32(1).i32(0);
  // The third number is the size of the parameters. It lets the reader step over the five bytes
  // without knowing what action 231 expects.
  scripts.z("Future").i32(231).i32(1).i32(5).i8(1).i8(2).i8(3).i8(4).i8(5);
  // The high bit is set on an unknown id as well: 32768 + 400 is the 33168 seen in the view below.
  scripts.z("Off").i32(0x8000 | 400).i32(1).i32(0);
  const auto content = TinyWithScripts(scripts);
  TKPFEditor p;
  p.Plugins = std::make_shared<TKPFPlugins>(std::string("/nowhere"));
  p.Plugins->SettingListData = {"a", "b", "c"};
  Load(p, FileOf(content));
  EXPECT_TRUE(rec.messages.empty()) << rec.messages.front();
  // Everything after the scripts section is there too.
  ASSERT_EQ(p.Scripts.size(), 2u);
  ASSERT_EQ(p.Scripts[1]->Count(), 3);
  EXPECT_EQ(p.Scripts[1]->Action(1)->ActionId, 231);
  EXPECT_FALSE(IsKnownActionId(p.Scripts[1]->Action(1)->ActionId));
  EXPECT_EQ(p.Animations.size(), 1u);
  EXPECT_EQ(p.Sounds.size(), 1u);
  EXPECT_EQ(p.Options.Bytes(), (std::vector<uint8_t>{0, 1, 1}));
  // The editor's view names them unknown; a save writes them back byte for byte.
  const std::string view = DescribeProject(p);
  // Each line is shown as its id and the size of its parameters, with "unknown" after the two that
  // have no known action.
  EXPECT_NE(view.find(" 3/0 231/5 unknown 33168/0 unknown\n"), std::string::npos) << view;
  EXPECT_EQ(Inflate(Write(p)), content);
}

TEST(ProjectFileTest, AProjectMadeWithoutTargetSettingsKeepsItsOptionBytes) {
  // The editor's project always has its target settings: eleven options.
  TKPFEditor fresh;
  ASSERT_TRUE(fresh.Plugins);
  EXPECT_EQ(fresh.Plugins->SettingListData.size(), 11u);
  const auto freshContent = Inflate(Write(fresh));
  // Eleven options with the same defaults as elsewhere: the second and third on, the others off.
  const auto defaults = Bytes().section(131, Bytes().i32(11).i8(0).i8(1).i8(1).i8(0).i8(0).i8(0).i8(0).i8(0).i8(0)
                                                 .i8(0).i8(0)).b;
  EXPECT_NE(std::search(freshContent.begin(), freshContent.end(), defaults.begin(), defaults.end()),
            freshContent.end());

  // Eleven stored bytes survive open and save, also with target settings that list no
  // options: a section that was read is never dropped.
  const std::vector<uint8_t> stored = {1, 0, 1, 1, 0, 1, 0, 1, 1, 0, 1};
  Bytes options;
  options.i32(11);
  for (uint8_t b : stored) options.i8(b);
  const auto content = Bytes().z("KPF2").section(131, options).section(399, Bytes().i32(1).i8(0)).section(255, Bytes()).b;
  for (bool captions : {true, false}) {
    SCOPED_TRACE(captions);
    TKPFEditor p;
    // With no captions a fresh project would have no options section at all, so here the bytes can
    // come only from the file.
    if (!captions) p.Plugins->SettingListData.clear();
    Load(p, FileOf(content));
    EXPECT_EQ(p.Options.Bytes(), stored);
    EXPECT_EQ(Inflate(Write(p)), content);
  }
}

TEST(ProjectFileTest, PicturesAddedBackToThePoolAreMergedOnAFullSave) {
  // Frames whose pictures are outside the pool, two of them equal to the pool's one
  // and to each other: a full save adds them, starts again and so merges them.
  TKPFEditor p;
  MakeTiny(p);
  for (int i = 0; i < 2; ++i) {
    auto copy = std::make_shared<TRVBitmap>();
    copy->Width = 1;
    copy->Height = 1;
    // The pixel equals the pool's picture, but neither copy is added to the pool or counted here.
    copy->SetPixels({0xFF336699u});
    auto f = NewTuvoFrame();
    f->Picture = copy;
    p.Animations[0]->Frames.push_back(std::move(f));
  }
  TKPFEditor full;
  Load(full, Write(p, true));
  ASSERT_EQ(full.ImagePool.size(), 1u);
  // One count for each frame: the one from MakeTiny and the two added here.
  EXPECT_EQ(full.ImagePool[0]->RefCount, 3);
  ASSERT_EQ(p.ImagePool.size(), 1u);
  // The frames of the saved project have been moved to the remaining picture too, so it matches
  // its own file.
  for (const auto& f : p.Animations[0]->Frames) EXPECT_EQ(f->Picture, p.ImagePool[0]);
  // A save of what was read stores the same pool.
  TKPFEditor again;
  Load(again, Write(full, true));
  EXPECT_EQ(again.ImagePool.size(), 1u);
}

}  // namespace
}  // namespace tuvo
