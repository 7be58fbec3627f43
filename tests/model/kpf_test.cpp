#include "model/kpf.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "model/byte_builder.h"
#include "model/fake_desktop.h"
#include "util/report.h"
#include "util/rv_bitmap.h"

namespace tuvo {
namespace {

using test::Bytes;

std::unique_ptr<TTuvoEvent> Animation(int32_t id, const std::string& name, int frames = 0) {
  auto e = NewTuvoEvent();
  e->Id = id;
  e->Name = name;
  for (int i = 0; i < frames; ++i) e->Frames.push_back(NewTuvoFrame());
  return e;
}

std::unique_ptr<TTuvoSound> SoundRef(int32_t index, const std::string& file = {}) {
  auto s = NewTuvoSound();
  s->Index = index;
  s->FileName = file;
  return s;
}

class ReportRecorder {
 public:
  ReportRecorder() {
    previous_ = SetReportHandler([this](ReportKind, const std::string& text) { texts.push_back(text); });
  }
  ~ReportRecorder() { SetReportHandler(previous_); }
  std::vector<std::string> texts;

 private:
  ReportHandler previous_;
};

TEST(Project, ClearRestoresTheDefaults) {
  TKPF::EditorFolder = [] { return std::string("/opt/tuvo"); };
  TKPF p;
  int cleared = 0;
  p.OnCleared = [&](int32_t dummy) {
    EXPECT_EQ(dummy, 0);
    ++cleared;
  };
  p.NextAnimationId = p.NextFormId = p.NextScriptId = p.NextVariableId = 9;
  p.ProjectGuid = "{G}";
  p.SecondId = "S";
  p.AddAnimation(Animation(1, "a", 2));
  p.SelectAnimation(0);
  p.ImagePool.push_back(nullptr);
  p.Sounds.push_back(NewTuvoSound());
  p.Playlists.push_back(NewPlayList());
  p.Menus.push_back(NewTuvoMenu());
  p.Scripts.push_back(std::make_unique<TTuvoScript>());
  p.Forms.push_back(std::make_unique<TTuvoForm>());
  p.AddSystemVariables();
  p.BuildTitle = "T";
  p.BuildDescription = "D";
  p.BuildIcon = std::make_unique<TMemoryStream>();
  p.BuildIconKeyColour = 5;
  p.BuildOptions = 15;
  p.BuildVersion = 0x2030004;
  p.BuildFiles = {"f"};
  p.AppName = p.Publisher = p.PublisherWebSite = p.ProgramGroup = p.LicenseFile = p.SetupFile = "x";
  p.InstallerLanguage = 3;
  p.InstallerOptions = 3;
  p.AdditionalFiles = {"g"};
  p.MenuCaptions = {"About"};
  p.LoopCounter = 4;

  p.Clear();
  EXPECT_EQ(cleared, 1);
  EXPECT_EQ(p.NextAnimationId, 1);
  EXPECT_EQ(p.NextFormId, 1);
  EXPECT_EQ(p.NextScriptId, 1);
  EXPECT_EQ(p.NextVariableId, 1);
  EXPECT_EQ(p.ProjectGuid, "");
  EXPECT_EQ(p.SecondId, "");
  EXPECT_TRUE(p.Animations.empty());
  EXPECT_TRUE(p.ImagePool.empty());
  EXPECT_TRUE(p.Sounds.empty());
  EXPECT_TRUE(p.Playlists.empty());
  EXPECT_TRUE(p.Menus.empty());
  EXPECT_TRUE(p.Scripts.empty());
  EXPECT_TRUE(p.Forms.empty());
  EXPECT_TRUE(p.Variables.empty());
  EXPECT_EQ(p.CurrentIndex, -1);
  EXPECT_EQ(p.Current, nullptr);
  EXPECT_EQ(p.BuildTitle, "Screen Tuvo");
  EXPECT_EQ(p.BuildDescription, "");
  EXPECT_EQ(p.BuildIcon, nullptr);
  EXPECT_EQ(p.BuildIconKeyColour, -1);
  EXPECT_EQ(p.BuildOptions, 0);
  EXPECT_EQ(p.BuildVersion, 0x1000000);
  EXPECT_TRUE(p.BuildFiles.empty());
  EXPECT_EQ(p.AppName, "Deskling Title");
  EXPECT_EQ(p.Publisher, "Your company name");
  EXPECT_FALSE(p.PublisherWebSite.empty());
  EXPECT_EQ(p.ProgramGroup, "Deskling");
  EXPECT_EQ(p.InstallerLanguage, 0);
  EXPECT_EQ(p.LicenseFile, "");
  EXPECT_EQ(p.SetupFile, "/opt/tuvo/Installer/Setup.exe");
  EXPECT_EQ(p.InstallerOptions, 0);
  EXPECT_TRUE(p.AdditionalFiles.empty());
  EXPECT_TRUE(p.MenuCaptions.empty());
  EXPECT_EQ(p.LoopCounter, 0);
  TKPF::EditorFolder = nullptr;
  p.Clear();
  EXPECT_TRUE(p.SetupFile.ends_with("/Installer/Setup.exe"));
  EXPECT_EQ(p.SetupFile.find("//"), std::string::npos);
}

TEST(Project, AddURLFrameAppendsToTheCurrentAnimation) {
  TKPF p;
  p.AddURLFrame("http://none");  // no current animation: nothing
  p.AddAnimation(Animation(1, "a", 1));
  p.SelectAnimation(0);
  p.AddURLFrame("http://example.org");
  ASSERT_EQ(p.Current->Frames.size(), 2u);
  const TTuvoFrame& f = *p.Current->Frames[1];
  EXPECT_EQ(f.Kind, fkURL);
  EXPECT_EQ(f.URL, "http://example.org");
  ASSERT_NE(f.Picture, nullptr);
  EXPECT_GT(f.Picture->Width, 0);
  EXPECT_TRUE(p.ImagePool.empty());
  EXPECT_TRUE(p.Modified);
  p.AddURLFrame("http://second");
  EXPECT_NE(p.Current->Frames[2]->Picture, f.Picture);  // each frame its own picture
}

TEST(Project, ClearSwallowsErrorsOfItsHooks) {
  TKPF p;
  p.OnCleared = [](int32_t) { throw std::runtime_error("boom"); };
  EXPECT_NO_THROW(p.Clear());
}

TEST(Project, SelectAnimation) {
  TKPF p;
  std::vector<int32_t> selected;
  p.OnSelect = [&](int32_t i) { selected.push_back(i); };
  p.SelectAnimation(5);
  EXPECT_EQ(p.CurrentIndex, -1);
  EXPECT_EQ(p.Current, nullptr);
  p.AddAnimation(Animation(1, "a"));
  p.AddAnimation(Animation(2, "b"));
  p.SelectAnimation(1);
  EXPECT_EQ(p.Current, p.Animation(1));
  p.SelectAnimation(5);
  EXPECT_EQ(p.CurrentIndex, 0);
  EXPECT_EQ(p.Current, p.Animation(0));
  p.SelectAnimation(-3);
  EXPECT_EQ(p.CurrentIndex, 0);
  EXPECT_EQ(selected, (std::vector<int32_t>{5, 1, 5, -3}));
}

TEST(Project, OptionEnabled) {
  TKPF p;
  // No stored bytes: dragging, tray icon and no-desktop-repaint count as on.
  for (int i = 0; i <= 11; ++i)
    EXPECT_EQ(p.OptionEnabled(i), i == poDragging || i == poTrayIcon || i == poNoDesktopRepaint) << i;
  p.Options.Bytes().assign(10, 0);
  EXPECT_TRUE(p.OptionEnabled(poNoDesktopRepaint));
  EXPECT_FALSE(p.OptionEnabled(poDragging));
  p.Options.Bytes().assign(11, 0);
  EXPECT_FALSE(p.OptionEnabled(poNoDesktopRepaint));
  p.Options.Bytes()[poStayOnTop] = 1;
  p.Options.Bytes()[poTrayIcon] = 2;  // only 1 means on
  EXPECT_TRUE(p.OptionEnabled(poStayOnTop));
  EXPECT_FALSE(p.OptionEnabled(poTrayIcon));
  EXPECT_FALSE(p.OptionEnabled(-1));
}

TEST(Project, LookupsFollowTheirMatchRules) {
  TKPF p;
  p.AddAnimation(Animation(1, "Walk"));
  p.AddAnimation(Animation(2, "WALK"));
  EXPECT_EQ(p.AnimationIndexByName("walk"), 1);
  EXPECT_EQ(p.AnimationIndexByName("run"), -1);
  for (int32_t id : {-3, 4, 4}) {
    p.Scripts.push_back(std::make_unique<TTuvoScript>());
    p.Scripts.back()->Id = id;
  }
  EXPECT_EQ(p.ScriptById(-3), nullptr);
  EXPECT_EQ(p.ScriptById(4), p.Script(1));
  for (auto [id, name] : {std::pair{-1, "A"}, std::pair{6, "Cfg"}, std::pair{6, "cfg"}}) {
    p.Forms.push_back(std::make_unique<TTuvoForm>());
    p.Forms.back()->Id = id;
    p.Forms.back()->Name = name;
  }
  EXPECT_EQ(p.FormById(-1), nullptr);
  EXPECT_EQ(p.FormById(6), p.Form(2));
  EXPECT_EQ(p.FormByName("CFG"), p.Form(2));
  EXPECT_EQ(p.FormByName("none"), nullptr);
  for (auto [id, name] : {std::pair{3, "x"}, std::pair{3, "X"}}) {
    p.Variables.push_back(std::make_unique<TTuvoVariable>());
    p.Variables.back()->Id = id;
    p.Variables.back()->Name = name;
  }
  EXPECT_EQ(p.VariableById(3), p.Variable(0));
  EXPECT_EQ(p.VariableIndexById(3), 0);
  EXPECT_EQ(p.VariableIndexById(8), -1);
  EXPECT_EQ(p.VariableByName("x"), p.Variable(1));
  p.Menus.push_back(NewTuvoMenu());
  EXPECT_EQ(p.Menu(0), p.Menus[0].get());
  EXPECT_EQ(p.Menu(1), nullptr);
  EXPECT_EQ(p.Menu(-1), nullptr);
  EXPECT_THROW(p.Animation(7), std::out_of_range);
}

TEST(Project, CurrentFrameStartsAtTheFirstFrame) {
  TKPF p;
  EXPECT_EQ(p.CurrentFrame(), nullptr);
  p.AddAnimation(Animation(1, "empty"));
  p.AddAnimation(Animation(2, "two", 2));
  p.SelectAnimation(0);
  EXPECT_EQ(p.CurrentFrame(), nullptr);
  p.SelectAnimation(1);
  p.Current->FrameIndex = -1;
  EXPECT_EQ(p.CurrentFrame(), p.Current->Frames[0].get());
  EXPECT_EQ(p.Current->FrameIndex, 0);
  p.Current->FrameIndex = 1;
  EXPECT_EQ(p.CurrentFrame(), p.Current->Frames[1].get());
  p.Current->FrameIndex = 9;
  EXPECT_EQ(p.CurrentFrame(), nullptr);
}

TEST(Project, AddAnimationReportsAndReturnsTheIndex) {
  TKPF p;
  std::vector<std::string> added;
  p.OnAnimationAdded = [&](TTuvoEvent* e) { added.push_back(e->Name); };
  EXPECT_EQ(p.AddAnimation(Animation(1, "a")), 0);
  EXPECT_EQ(p.AddAnimation(Animation(2, "b")), 1);
  EXPECT_EQ(added, (std::vector<std::string>{"a", "b"}));
}

TEST(Project, RebuildMenusReportsInOrder) {
  TKPF p;
  std::vector<std::string> calls;
  p.OnMenuRebuildBegin = [&](int32_t d) { calls.push_back("begin" + std::to_string(d)); };
  p.OnMenuRemoved = [&](int32_t i) { calls.push_back("removed" + std::to_string(i)); };
  p.OnMenuAdded = [&](TTuvoMenu* m) { calls.push_back("added " + m->Name); };
  p.OnMenuRebuildEnd = [&](int32_t d) { calls.push_back("end" + std::to_string(d)); };
  for (const char* name : {"One", "Two"}) {
    p.Menus.push_back(NewTuvoMenu());
    p.Menus.back()->Name = name;
  }
  p.MenusChanged();
  EXPECT_EQ(calls, (std::vector<std::string>{"begin0", "removed0", "removed0", "added One", "added Two", "end0"}));
}

TEST(Project, SetModifiedReports) {
  TKPF p;
  int changes = 0;
  p.OnChange = [&](TKPF* sender) {
    EXPECT_EQ(sender, &p);
    ++changes;
  };
  p.SetModified(true);
  EXPECT_TRUE(p.Modified);
  p.SetModified(false);
  EXPECT_FALSE(p.Modified);
  EXPECT_EQ(changes, 2);
}

TEST(Project, AbstractSlotsRaise) {
  TKPF p;
  TMemoryStream s;
  EXPECT_THROW(p.Reserved(), EAbstractError);
  EXPECT_THROW(p.PlayFrameSounds(nullptr), EAbstractError);
  EXPECT_THROW(p.ShowFrame(0, 0, nullptr, 0), EAbstractError);
  EXPECT_THROW(p.StartAnimation(), EAbstractError);
  EXPECT_THROW(p.LoadFromStream(s), EAbstractError);
  EXPECT_THROW(p.StopAnimation(), EAbstractError);
  EXPECT_THROW(p.BeginUpdate(), EAbstractError);
  EXPECT_THROW(p.EndUpdate(), EAbstractError);
}

TEST(Project, MutedWithoutASoundDevice) {
  TKPF::SoundDeviceAvailable = [] { return false; };
  {
    TKPF p;
    EXPECT_TRUE(p.Muted);
  }
  TKPF::SoundDeviceAvailable = [] { return true; };
  TKPF p;
  EXPECT_FALSE(p.Muted);
  EXPECT_FALSE(p.CheckSoundDevice());
  p.Mute();
  EXPECT_TRUE(p.Muted);
  TKPF::SoundDeviceAvailable = nullptr;
}

class LoadingProject : public TKPF {
 public:
  void LoadFromStream(TStream& stream) override {
    loaded.resize(static_cast<size_t>(stream.Size() - stream.Position()));
    stream.ReadBuffer(loaded.data(), static_cast<int64_t>(loaded.size()));
    if (fail) throw EReadError();
  }
  std::vector<uint8_t> loaded;
  bool fail = false;
};

TEST(Project, LoadFromFileHandsTheBytesToLoadFromStream) {
  auto dir = std::filesystem::temp_directory_path() / "kpf_load_test";
  std::filesystem::create_directories(dir);
  auto file = (dir / "p.kpf").string();
  {
    std::ofstream out(file, std::ios::binary);
    out << "abc";
  }
  ReportRecorder reports;
  LoadingProject p;
  p.LoadFromFile(file);
  EXPECT_EQ(p.loaded, (std::vector<uint8_t>{'a', 'b', 'c'}));
  EXPECT_TRUE(reports.texts.empty());

  p.fail = true;
  EXPECT_THROW(p.LoadFromFile(file), EReadError);
  EXPECT_THROW(p.LoadFromFile((dir / "missing.kpf").string()), EFOpenError);
  EXPECT_EQ(reports.texts, (std::vector<std::string>{"Error decoding file", "Error decoding file"}));
  std::filesystem::remove_all(dir);
}

TEST(Project, ExtractedFilesAreDeletedWithTheProject) {
  auto file = (std::filesystem::temp_directory_path() / "kpf_extracted.bin").string();
  std::ofstream(file) << "x";
  {
    TKPF p;
    p.ExtractedFiles.push_back(file);
  }
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(Project, NextPositionByMovementKind) {
  test::FakeDesktop desktop;
  desktop.mouse = {500, 600};
  struct Case {
    uint8_t kind;
    std::vector<TVariant> params;
    int32_t x, y;
    bool mouse, window;
  };
  const Case cases[] = {
      {0, {int32_t{5}}, 100, 100, false, false},
      {1, {int32_t{5}}, 95, 100, false, false},
      {2, {int32_t{5}}, 105, 100, false, false},
      {3, {int32_t{5}}, 100, 105, false, false},
      {4, {int32_t{5}}, 100, 95, false, false},
      {5, {int32_t{5}, int32_t{-7}}, 105, 93, false, false},
      {5, {2.5, std::string("3")}, 102, 103, false, false},  // sums on variants, then rounded
      {6, {int32_t{-10}, int32_t{20}}, 490, 620, true, false},
      {7, {}, 100, 100, false, true},
      {9, {int32_t{5}}, 100, 100, false, false},
      {3, {}, 100, 100, false, false},  // no parameters: no step
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.kind));
    TKPF p;
    p.PosX = 100;
    p.PosY = 100;
    p.FollowingMouse = p.FollowingWindow = true;
    TTuvoEvent e;
    e.MovementType = c.kind;
    e.MovementParams = c.params;
    int32_t x = 0, y = 0;
    p.GetNextPosition(&e, x, y);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(p.FollowingMouse, c.mouse);
    EXPECT_EQ(p.FollowingWindow, c.window);
  }
}

class DeleteSoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"/snd/a.wav", "/snd/b.wav", "c:\\snd\\c.mid"}) {
      auto s = NewTuvoSound();
      s->FileName = name;
      p.Sounds.push_back(std::move(s));
    }
    auto e = Animation(1, "Walk", 3);
    e->Frames[0]->Sounds.push_back(SoundRef(2, "c:\\snd\\c.mid"));
    e->Frames[1]->Sounds.push_back(SoundRef(1, "/snd/b.wav"));
    e->Frames[1]->Sounds.push_back(SoundRef(1, "/snd/b.wav"));
    e->Frames[2]->Sounds.push_back(SoundRef(0, "/snd/a.wav"));
    p.AddAnimation(std::move(e));
    p.OnSoundDeleted = [this](int32_t i) { deleted.push_back(i); };
    TKPF::ConfirmDeleteSound = [this](const std::string& q) {
      questions.push_back(q);
      return answer;
    };
    TKPF::Translate = [](const std::string& t) { return "[" + t + "]"; };
  }
  void TearDown() override {
    TKPF::ConfirmDeleteSound = nullptr;
    TKPF::Translate = nullptr;
  }
  TKPF p;
  std::vector<int32_t> deleted;
  std::vector<std::string> questions;
  bool answer = true;
};

TEST_F(DeleteSoundTest, RenumbersTheReferencesAfterTheDeletedSound) {
  p.DeleteSound(1);
  ASSERT_EQ(p.Sounds.size(), 2u);
  const auto& frames = p.Animation(0)->Frames;
  ASSERT_EQ(frames[0]->Sounds.size(), 1u);
  EXPECT_EQ(frames[0]->Sounds[0]->Index, 1);
  EXPECT_EQ(frames[0]->Sounds[0]->FileName, "c:\\snd\\c.mid");
  EXPECT_TRUE(frames[1]->Sounds.empty());  // both references to the sound go
  EXPECT_EQ(frames[2]->Sounds[0]->Index, 0);
  EXPECT_EQ(deleted, std::vector<int32_t>{1});
  EXPECT_TRUE(p.Modified);
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0], "[The sound file are used by]\n\n - Animation title:Walk frame 1\n\n"
                          "[Are you sure want to delete this sound]");
}

TEST_F(DeleteSoundTest, AScriptThatPlaysTheSoundCountsAsAUser) {
  p.Scripts.push_back(std::make_unique<TTuvoScript>());
  p.Scripts[0]->Name = "Ding";
  auto line = NewExeAction();
  line->ActionId = 19;
  line->Params = Bytes().I32(6).Z("C.MID").I32(7).U8(0);
  p.Scripts[0]->Lines.push_back(std::move(line));
  answer = false;
  p.DeleteSound(2);
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_NE(questions[0].find(" - Animation title:Walk frame 0\n - Script:Ding"), std::string::npos);
  EXPECT_EQ(p.Sounds.size(), 3u);  // refused: nothing changed
  EXPECT_EQ(p.Animation(0)->Frames[0]->Sounds.size(), 1u);
  EXPECT_TRUE(deleted.empty());
  EXPECT_FALSE(p.Modified);
}

TEST_F(DeleteSoundTest, UnusedSoundGoesWithoutAQuestion) {
  p.Animation(0)->Frames[2]->Sounds.clear();
  p.DeleteSound(0);
  EXPECT_TRUE(questions.empty());
  EXPECT_EQ(p.Sounds.size(), 2u);
  EXPECT_EQ(p.Animation(0)->Frames[1]->Sounds[0]->Index, 0);
  EXPECT_EQ(p.Animation(0)->Frames[1]->Sounds[0]->FileName, "/snd/b.wav");
  p.DeleteSound(7);  // no such sound
  EXPECT_EQ(p.Sounds.size(), 2u);
}

}  // namespace
}  // namespace tuvo
