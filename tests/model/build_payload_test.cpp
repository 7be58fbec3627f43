/*
 * The tests pin down the byte layout of a build payload and how it is joined to a program stub.
 * WriteBuildPayloadParts writes the project, texts, flags and embedded files, ending in a trailer
 * whose offset is still 0; BuildExecutable then picks a stub by the Features bits, appends the
 * payload and fills in that offset. TKPFEditor::WriteBuildPayload sits above both: it produces the
 * payload from a real project and sets Features as it does so, which is why it has to run before
 * the stub is chosen. Expected bytes are put together by hand with Int and Z, and
 * ReadPackedPayload serves as the reader's side of the check.
 */
#include "model/build_payload.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "model/action_list.h"
#include "model/kpf_editor.h"
#include "model/packed_payload.h"
#include "model/target_settings.h"
#include "util/report.h"
#include "util/rv_bitmap.h"

namespace tuvo {
namespace {

namespace fs = std::filesystem;

// Appends x as four bytes, lowest first, whatever the byte order of the machine: 202 becomes CA 00
// 00 00. The cast to unsigned keeps the shift well defined for negative values.
void Int(std::vector<uint8_t>& v, int32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(static_cast<uint32_t>(x) >> (8 * i)));
}
// Appends the text and a closing zero byte, so an empty text still takes one byte.
void Z(std::vector<uint8_t>& v, const std::string& s) {
  v.insert(v.end(), s.begin(), s.end());
  v.push_back(0);
}

// Collects report texts for as long as it lives, then puts the previous handler back. The handler
// holds this object's address, so the recorder has to stay where it was created.
class ReportRecorder {
 public:
  ReportRecorder() {
    old_ = SetReportHandler([this](ReportKind, const std::string& t) { texts.push_back(t); });
  }
  ~ReportRecorder() { SetReportHandler(old_); }
  std::vector<std::string> texts;

 private:
  ReportHandler old_;
};

// Gives each test an empty folder with the process id in its name, so test processes running side
// by side do not share files. SetUp clears the folder first, which also lets a test call it again
// to start over.
class BuildPayloadTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(testing::TempDir()) / ("tuvo_payload_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Writes in binary mode so that the byte counts expected in the records match the content
  // exactly. A subfolder in the name must exist already.
  std::string File(const std::string& name, const std::string& content) {
    std::ofstream(dir_ / name, std::ios::binary) << content;
    return (dir_ / name).string();
  }
  fs::path dir_;
  // The payload writer copies these bytes as they are behind their length, so they need not form a
  // loadable project.
  std::vector<uint8_t> project_{0x78, 0x9C, 1, 2, 3};
};

// Without files the layout is the project length, project, version, description, title, flags,
// 255, offset and mark. Here that is 4 + 5 + 6 + 5 + 5 + 4 + 4 + 4 + 4 = 41 bytes.
TEST_F(BuildPayloadTest, WithoutFilesThePayloadEndsWith255OffsetAndMark) {
  TBuildPayloadParts parts;
  parts.Project = &project_;
  parts.Version = "1.0.3";
  parts.Description = "desc";
  parts.Title = "Tiny";
  parts.Flags = kBuildFlagHideAbout;
  TMemoryStream out;
  ASSERT_TRUE(WriteBuildPayloadParts(parts, out));
  std::vector<uint8_t> expected;
  Int(expected, 5);
  expected.insert(expected.end(), project_.begin(), project_.end());
  Z(expected, "1.0.3");
  Z(expected, "desc");
  Z(expected, "Tiny");
  Int(expected, 1);
  Int(expected, 255);
  // The offset is only a placeholder at this stage; BuildExecutable replaces it with the size of
  // the stub that ends up in front.
  Int(expected, 0);
  Int(expected, 130);
  EXPECT_EQ(out.Bytes(), expected);
}

TEST_F(BuildPayloadTest, EmbeddedFilesAreRecordsInListOrderNamedWithoutFolder) {
  const std::string a = File("a.txt", "hello");
  fs::create_directories(dir_ / "sub");
  const std::string b = File("sub/a.txt", "");
  TBuildPayloadParts parts;
  parts.Project = &project_;
  // The same name twice gets two records; a Windows path separator counts too.
  std::string bWin = b;
  // Only the last slash is turned, so the path ends in "sub\a.txt". A file that is not found gets
  // no record, so the second record below also shows that the writer opened the file through this
  // spelling.
  bWin.replace(bWin.rfind('/'), 1, "\\");
  parts.BuildFiles = {a, bWin};
  TMemoryStream out;
  ASSERT_TRUE(WriteBuildPayloadParts(parts, out));
  std::vector<uint8_t> expected;
  Int(expected, 5);
  expected.insert(expected.end(), project_.begin(), project_.end());
  Z(expected, "");
  Z(expected, "");
  Z(expected, "");
  Int(expected, 0);
  // Each embedded file is one record: 202, the content size, the content, then the name with its
  // zero byte. An empty file keeps its record, with size 0 and no content bytes.
  Int(expected, 202);
  Int(expected, 5);
  for (char c : std::string("hello")) expected.push_back(static_cast<uint8_t>(c));
  Z(expected, "a.txt");
  Int(expected, 202);
  Int(expected, 0);
  Z(expected, "a.txt");
  Int(expected, 255);
  Int(expected, 0);
  Int(expected, 130);
  EXPECT_EQ(out.Bytes(), expected);
}

TEST_F(BuildPayloadTest, ABuildFileThatNoLongerExistsIsLeftOutAndNamed) {
  ReportRecorder reports;
  TBuildPayloadParts parts;
  parts.Project = &project_;
  const std::string gone = (dir_ / "gone.txt").string();
  // The missing file comes first, so the record for "ok.txt" shows that the writer carries on
  // after leaving one out.
  parts.BuildFiles = {gone, File("ok.txt", "x")};
  TMemoryStream out;
  std::vector<std::string> leftOut;
  ASSERT_TRUE(WriteBuildPayloadParts(parts, out, &leftOut));
  EXPECT_EQ(leftOut, std::vector<std::string>{gone});
  // With a leftOut list the writer hands back the missing paths and reports nothing itself;
  // telling the user is up to the caller.
  EXPECT_TRUE(reports.texts.empty());
  std::vector<uint8_t> expected;
  Int(expected, 5);
  expected.insert(expected.end(), project_.begin(), project_.end());
  Z(expected, "");
  Z(expected, "");
  Z(expected, "");
  Int(expected, 0);
  Int(expected, 202);
  Int(expected, 1);
  expected.push_back('x');
  Z(expected, "ok.txt");
  Int(expected, 255);
  Int(expected, 0);
  Int(expected, 130);
  EXPECT_EQ(out.Bytes(), expected);
}

// A path that exists but cannot be read is treated differently from a missing one: the whole
// payload fails, because the build would otherwise lack a file that is still there.
TEST_F(BuildPayloadTest, ABuildFileThatCannotBeReadFailsTheBuildAndSaysWhich) {
  ReportRecorder reports;
  TBuildPayloadParts parts;
  parts.Project = &project_;
  fs::create_directories(dir_ / "folder.txt");  // there, but no file to read
  parts.BuildFiles = {File("ok.txt", "x"), (dir_ / "folder.txt").string()};
  TMemoryStream out;
  // Bytes already in the stream show that a failure adds nothing to it. "ok.txt" is readable and
  // precedes the folder in the list, yet the size stays 4.
  out.WriteBuffer("keep", 4);
  EXPECT_FALSE(WriteBuildPayloadParts(parts, out));
  EXPECT_EQ(out.Size(), 4);
  ASSERT_EQ(reports.texts.size(), 1u);
  EXPECT_EQ(reports.texts[0].rfind("Error in saving file", 0), 0u);
  EXPECT_NE(reports.texts[0].find("folder.txt"), std::string::npos);
}

TEST_F(BuildPayloadTest, EmptyProjectWritesNothing) {
  std::vector<uint8_t> empty;
  TBuildPayloadParts parts;
  parts.Project = &empty;
  TMemoryStream out;
  EXPECT_FALSE(WriteBuildPayloadParts(parts, out));
  EXPECT_EQ(out.Size(), 0);
}

// The byte starts at 127, all seven bits set, and each feature in use clears its own bit. A set
// bit therefore means the stub may leave that feature out. An mp3 sound clears 8 and gives 119;
// the units case clears 2, 32 and 64 and gives 29.
TEST(BuildFeaturesTest, FeatureByteClearsTheBitsOfWhatTheProjectUses) {
  using A = TBuildFeatureFacts::CatalogueAction;
  struct Case {
    const char* name;
    TBuildFeatureFacts facts;
    uint8_t expected;
  } cases[] = {
      {"nothing used", {}, 127},
      {"mp3 sound", {{102}, false, false, nullptr, {}}, 127 & ~8},
      {"module sounds", {{104, 108, 107}, false, false, nullptr, {}}, 127 & ~16},
      {"wav and midi", {{101, 100}, false, false, nullptr, {}}, 127},
      {"gif form", {{}, true, false, nullptr, {}}, 127 & ~1},
      {"browser form", {{}, false, true, nullptr, {}}, 127 & ~4},
      {"action 156", {{}, false, false, [](int32_t id) { return id == 156; }, {}}, 127 & ~4},
      {"library units of used actions",
       {{}, false, false, [](int32_t id) { return id == 1 || id == 2 || id == 4; },
        {A{1, "uXMLActions"}, A{2, "NetHttp"}, A{3, "Encrypt"}, A{4, "uMyEncrypt"}}},
       127 & ~2 & ~32 & ~64},
      {"unused catalogue actions change nothing",
       {{}, false, false, [](int32_t) { return false; }, {A{1, "xml"}, A{2, "net"}}}, 127},
  };
  for (const auto& c : cases) EXPECT_EQ(ComputeBuildFeatures(c.facts), c.expected) << c.name;
}

// The features of a build follow the actions its scripts use, as the shipped
// catalogue names their player modules.
TEST(ProjectBuildPayloadTest, ScriptActionsDecideTheXmlNetworkAndCipherFeatures) {
  auto catalogue = std::make_shared<TActionScripts>();
  catalogue->LoadFromFile(std::string(TUVO_STUB_LIBRARY_DIR) + "/lib/actionscript.xml");
  ASSERT_FALSE(catalogue->KPFActionList.empty());
  // The hooks are shared by the whole process, so they are saved here and put back at the end;
  // otherwise later tests would build with this catalogue.
  const TBuildHooks saved = BuildHooks();
  InstallCatalogueBuildHook(catalogue);
  struct Case {
    const char* name;
    std::vector<int32_t> actions;  // the lines of the one script
    uint8_t expected;
  };
  const Case cases[] = {
      {"no script", {}, 127},
      {"only character actions", {2, 4, 1}, 127},
      {"an XML value", {4, 36}, 127 & ~kFeatureXml},
      {"a download", {103}, 127 & ~kFeatureNet},
      {"XML from a web address", {34}, 127 & ~kFeatureXml & ~kFeatureNet},
      {"an encrypted variable", {175}, 127 & ~kFeatureCry},
      {"a memory stream is no XML", {190}, 127},
  };
  for (const Case& c : cases) {
    TKPFEditor p;
    // No stub library is needed in this folder, because the test stops at the payload and builds
    // no program.
    p.Plugins = std::make_shared<TKPFPlugins>(testing::TempDir());
    auto a = NewTuvoEvent();
    a->Id = 1;
    a->Name = "Stand";
    p.Animations.push_back(std::move(a));
    p.NextAnimationId = 2;
    // The first case adds no script at all, rather than a script without lines.
    if (!c.actions.empty()) {
      auto script = std::make_unique<TTuvoScript>();
      script->Id = 1;
      script->Name = "Start";
      for (int32_t id : c.actions) {
        auto line = std::make_unique<TKPFExeAction>();
        line->ActionId = id;
        script->Lines.push_back(std::move(line));
      }
      p.Scripts.push_back(std::move(script));
    }
    TMemoryStream payload;
    ASSERT_TRUE(p.WriteBuildPayload("d", "t", payload, 255, 0)) << c.name;
    // Features is set as a side effect of writing the payload, so it can only be checked after the
    // call.
    EXPECT_EQ(p.Plugins->Features, c.expected) << c.name;
  }
  BuildHooks() = saved;
}

// The sound kinds decide the features: 104 and 107 clear the module bit and 102 the mp3 bit. The
// project is then loaded back from the payload to show that merging the pictures lost no frame and
// no sound.
TEST(ProjectBuildPayloadTest, ModuleSoundsWriteNoLibraryRecordAndEqualPicturesAreMerged) {
  TKPFEditor p;
  p.Plugins = std::make_shared<TKPFPlugins>(testing::TempDir());
  auto a = NewTuvoEvent();
  a->Id = 1;
  a->Name = "Walk";
  a->Width = 2;
  a->Height = 2;
  for (int i = 0; i < 2; ++i) {
    // Two pool pictures with the same pixels.
    auto pic = std::make_shared<TRVBitmap>();
    pic->Width = 2;
    pic->Height = 2;
    // The two pictures are separate objects with equal pixels, so only a comparison of content can
    // merge them.
    pic->SetPixels(std::vector<uint32_t>(4, 0xFF102030u));
    pic->RefCount = 1;
    p.ImagePool.push_back(pic);
    auto f = NewTuvoFrame();
    f->Picture = pic;
    f->Delay = 5;
    a->Frames.push_back(std::move(f));
  }
  p.Animations.push_back(std::move(a));
  p.NextAnimationId = 2;
  for (int16_t kind : {104, 107, 102}) {
    auto sound = NewTuvoSound();
    sound->FileName = "s" + std::to_string(kind);
    sound->Kind = kind;
    sound->Data = {1, 2};
    sound->Size = 2;
    p.Sounds.push_back(std::move(sound));
  }
  TMemoryStream payload;
  ASSERT_TRUE(p.WriteBuildPayload("d", "t", payload, 255, 0));
  EXPECT_EQ(p.Plugins->Features, 127 & ~kFeatureMod & ~kFeatureMp3);
  EXPECT_TRUE(p.BuildWarnings.empty());

  TPackedPayload view;
  // The view points into the payload's own memory instead of copying it, so the payload must
  // outlive the view.
  ASSERT_TRUE(ReadPackedPayload(payload.Memory(), payload.Size(), view));
  ASSERT_TRUE(view.HasProject && view.HasTexts);
  EXPECT_TRUE(view.Records.empty()) << "no library of another platform travels with the program";
  // The end of the payload: the flags, then 255, the offset placeholder and the mark.
  std::vector<uint8_t> tail;
  Int(tail, 0);
  Int(tail, 255);
  Int(tail, 0);
  Int(tail, 130);
  // Four integers of four bytes make up the last 16 bytes. With flags directly before 255, there
  // is no room for a file record between them.
  EXPECT_TRUE(std::equal(tail.begin(), tail.end(), payload.Bytes().end() - 16));

  TKPFEditor back;
  TReadOnlyMemoryStream in(view.Project, view.ProjectSize);
  back.LoadFromStream(in);
  ASSERT_EQ(back.Animations.size(), 1u);
  ASSERT_EQ(back.Animations[0]->Frames.size(), 2u);
  EXPECT_EQ(back.ImagePool.size(), 1u);
  // This compares the pointers, not the pixels: both frames must share the one picture left in the
  // pool.
  EXPECT_EQ(back.Animations[0]->Frames[0]->Picture, back.Animations[0]->Frames[1]->Picture);
  EXPECT_EQ(back.Sounds.size(), 3u);
}

// --- the joined program

class BuildExecutableTest : public BuildPayloadTest {
 protected:
  void SetUp() override {
    BuildPayloadTest::SetUp();
    // A stub library of two stubs: 10 bytes (leaves out everything) and one with
    // an icon image (every feature).
    stubSmall_.assign(10, 0x11);
    stubFull_.assign(40, 0x22);
    const auto m = IconMarker();
    stubFull_.insert(stubFull_.end(), m.begin(), m.end());
    // The full stub is 40 filler bytes, the icon marker, then room for the icon image. The small
    // stub has no marker, which the icon test relies on.
    stubFull_.resize(stubFull_.size() + kIconResourceSize, 0x33);
    std::ofstream lib(dir_ / "tuvos.dll", std::ios::binary);
    lib.write(reinterpret_cast<const char*>(stubSmall_.data()), static_cast<long>(stubSmall_.size()));
    lib.write(reinterpret_cast<const char*>(stubFull_.data()), static_cast<long>(stubFull_.size()));
    lib.close();
    // The index gives each stub's flag, size and start within the library file. The small stub
    // fills bytes 0 to 9, so the full one starts at 10. Flag 127 leaves out all seven features and
    // flag 0 none.
    std::ofstream(dir_ / "dataxml.xml") << "<r><flagstr>gif,xml,ocx,mp3,mod,net,cry</flagstr>"
                                           "<unit><flag>127</flag><size>10</size><startingposition>0</startingposition></unit>"
                                           "<unit><flag>0</flag><size>"
                                        << stubFull_.size() << "</size><startingposition>10</startingposition></unit></r>";
    settings_ = std::make_unique<TKPFPlugins>(dir_.string());
    TBuildPayloadParts parts;
    parts.Project = &project_;
    parts.Title = "T";
    ASSERT_TRUE(WriteBuildPayloadParts(parts, payload_));
  }
  std::vector<uint8_t> Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::vector<uint8_t> stubSmall_, stubFull_;
  std::unique_ptr<TKPFPlugins> settings_;
  TMemoryStream payload_;
};

// Features 127 must pick the small stub and 0 the full one. With the small stub the program is 10
// + 29 = 39 bytes, and its trailer holds the offset 10.
TEST_F(BuildExecutableTest, StubThenPayloadWithItsOffsetInTheTrailer) {
  for (uint8_t features : {uint8_t{127}, uint8_t{0}}) {
    settings_->Features = features;
    const fs::path target = dir_ / "out";
    ASSERT_TRUE(settings_->BuildExecutable(payload_, target.string(), nullptr));
    const auto& stub = features ? stubSmall_ : stubFull_;
    std::vector<uint8_t> expected = stub;
    // The payload's last 8 bytes, placeholder and mark, are cut off here because the offset
    // differs in the finished program.
    expected.insert(expected.end(), payload_.Bytes().begin(), payload_.Bytes().end() - 8);
    Int(expected, static_cast<int32_t>(stub.size()));
    Int(expected, 130);
    EXPECT_EQ(Read(target), expected);
    // The same payload_ serves both rounds, so the offset must be filled in on the way to the file
    // and not in the caller's stream.
    EXPECT_EQ(payload_.Bytes()[payload_.Bytes().size() - 8], 0) << "the caller's payload is not changed";
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR);

    const auto bytes = Read(target);
    TPackedPayload view;
    ASSERT_TRUE(ReadPackedPayload(bytes.data(), static_cast<int64_t>(bytes.size()), view));
    ASSERT_TRUE(view.HasProject);
    // The project starts right after the stub and the four bytes of its length, at byte 14 for the
    // small stub.
    EXPECT_EQ(view.Project, bytes.data() + stub.size() + 4);
    EXPECT_EQ(std::vector<uint8_t>(view.Project, view.Project + view.ProjectSize), project_);
    EXPECT_EQ(view.Title, "T");
    EXPECT_TRUE(view.Records.empty());
  }
}

TEST_F(BuildExecutableTest, IconIsPatchedInTheStubOnly) {
  settings_->Features = 0;
  TIconPicture icon;
  for (auto& p : icon.Pixels) p = 0xFF102030;
  const fs::path target = dir_ / "icon";
  ASSERT_TRUE(settings_->BuildExecutable(payload_, target.string(), icon));
  const auto bytes = Read(target);
  // The marker begins after the 40 filler bytes, and the pixels are decoded from 62 bytes past its
  // start.
  EXPECT_EQ(DecodeIconImage(bytes.data() + 40 + 62), icon.Pixels);
  // Without an icon name in the stub the build still succeeds, unpatched.
  settings_->Features = 127;
  ASSERT_TRUE(settings_->BuildExecutable(payload_, target.string(), icon));
  const auto small = Read(target);
  EXPECT_EQ(std::vector<uint8_t>(small.begin(), small.begin() + 10), stubSmall_);
}

// Each case damages the library or its index and expects no program and no leftover temporary
// file. The settings object exists before the damage is done, so the build itself has to read and
// check these files.
TEST_F(BuildExecutableTest, FailuresLeaveNoProgramAtTheTarget) {
  const fs::path target = dir_ / "never";
  struct Case {
    const char* name;
    std::function<void()> spoil;
  } cases[] = {
      {"no fitting stub", [&] {
         // The only stub offered leaves out feature 1, while Features 0 asks for all of them.
         std::ofstream(dir_ / "dataxml.xml") << "<r><flagstr>gif</flagstr><unit><flag>1</flag><size>10</size>"
                                                "<startingposition>0</startingposition></unit></r>";
       }},
      {"index numbers are not numbers", [&] {
         std::ofstream(dir_ / "dataxml.xml") << "<r><flagstr>gif</flagstr><unit><flag>0</flag><size>ten</size></unit></r>";
       }},
      {"stub range outside the library", [&] {
         std::ofstream(dir_ / "dataxml.xml") << "<r><flagstr>gif</flagstr><unit><flag>0</flag><size>100000</size>"
                                                "<startingposition>0</startingposition></unit></r>";
       }},
      {"missing library", [&] { fs::remove(dir_ / "tuvos.dll"); }},
      {"missing index", [&] { fs::remove(dir_ / "dataxml.xml"); }},
      {"damaged index", [&] { std::ofstream(dir_ / "dataxml.xml") << "<r><unit"; }},
  };
  for (const auto& c : cases) {
    // Running SetUp again replaces the files the previous case spoiled, so every case starts from
    // an intact library.
    SetUp();
    c.spoil();
    // This has to follow SetUp, which creates a new settings object.
    settings_->Features = 0;
    EXPECT_FALSE(settings_->BuildExecutable(payload_, target.string(), nullptr)) << c.name;
    EXPECT_FALSE(fs::exists(target)) << c.name;
    // The temporary file stands in the target's folder with ".never" in its name, so this scan
    // would find one left behind.
    for (const auto& e : fs::directory_iterator(dir_))
      EXPECT_EQ(e.path().filename().string().find(".never"), std::string::npos) << c.name;
  }
}

TEST_F(BuildExecutableTest, UnwritableTargetFailsAndAnOldProgramStays) {
  settings_->Features = 0;
  EXPECT_FALSE(settings_->BuildExecutable(payload_, (dir_ / "no/such/folder/x").string(), nullptr));
  // A folder in the way: the rename fails and the temporary file goes.
  fs::create_directories(dir_ / "taken");
  EXPECT_FALSE(settings_->BuildExecutable(payload_, (dir_ / "taken").string(), nullptr));
  EXPECT_TRUE(fs::is_directory(dir_ / "taken"));
  for (const auto& e : fs::directory_iterator(dir_))
    EXPECT_EQ(e.path().filename().string().find(".taken"), std::string::npos);
  // A failed build keeps the program that was there.
  const std::string old = File("old", "previous program");
  // An index without any unit makes the build fail before a stub is found, and the old file must
  // keep its content.
  std::ofstream(dir_ / "dataxml.xml") << "<r/>";
  EXPECT_FALSE(settings_->BuildExecutable(payload_, old, nullptr));
  const std::string text = "previous program";
  EXPECT_EQ(Read(old), std::vector<uint8_t>(text.begin(), text.end()));
}

TEST_F(BuildExecutableTest, PayloadWithoutTrailerIsRefused) {
  settings_->Features = 0;
  TMemoryStream bad;
  // The text is 13 bytes long and ends in "load" where a payload carries the mark 130.
  bad.WriteBuffer("not a payload", 13);
  EXPECT_FALSE(settings_->BuildExecutable(bad, (dir_ / "x").string(), nullptr));
  EXPECT_FALSE(fs::exists(dir_ / "x"));
}

// At project level a missing file is both kept in BuildWarnings and reported once with the same
// text, unlike the lower-level writer, which only hands back the path.
TEST(ProjectBuildPayloadTest, AMissingBuildFileIsAWarningOfTheBuildNotAFailure) {
  const fs::path dir = fs::path(testing::TempDir()) / ("tuvo_payload_warn_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "kept.txt") << "k";
  ReportRecorder reports;
  TKPFEditor p;
  p.Plugins = std::make_shared<TKPFPlugins>(testing::TempDir());
  p.BuildFiles = {(dir / "deleted.txt").string(), (dir / "kept.txt").string()};
  TMemoryStream payload;
  ASSERT_TRUE(p.WriteBuildPayload("d", "t", payload, 255, 0));
  const std::string warning = "The file \"" + (dir / "deleted.txt").string() +
                              "\" no longer exists and was left out of the build";
  EXPECT_EQ(p.BuildWarnings, std::vector<std::string>{warning});
  EXPECT_EQ(reports.texts, std::vector<std::string>{warning});
  TPackedPayload view;
  ASSERT_TRUE(ReadPackedPayload(payload.Memory(), payload.Size(), view));
  ASSERT_EQ(view.Records.size(), 1u);
  EXPECT_EQ(view.Records[0].Name, "kept.txt");
  // The next build starts without the old warnings.
  p.BuildFiles.clear();
  reports.texts.clear();
  TMemoryStream again;
  // The same editor builds twice, so this fails if warnings pile up from one build to the next.
  ASSERT_TRUE(p.WriteBuildPayload("d", "t", again, 255, 0));
  EXPECT_TRUE(p.BuildWarnings.empty());
  EXPECT_TRUE(reports.texts.empty());
  fs::remove_all(dir);
}

}  // namespace
}  // namespace tuvo
