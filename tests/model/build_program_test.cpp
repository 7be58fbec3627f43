// Stand-alone programs built from the real stub library of this build.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QProcess>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "model/build_payload.h"
#include "model/kpf_editor.h"
#include "model/packed_payload.h"
#include "platform/window_messages.h"
#include "util/report.h"
#include "util/rv_bitmap.h"
#include "model/stub_library.h"
#include "model/target_settings.h"
#include "util/settings.h"
#include "tiny_project.h"

namespace tuvo {
namespace {

namespace fs = std::filesystem;

// Read in one piece: the programs of a sanitizer build are tens of megabytes.
std::vector<uint8_t> ReadFile(const fs::path& p, int64_t start = 0, int64_t size = -1) {
  std::ifstream in(p, std::ios::binary);
  // A negative size means from start to the end of the file. An explicit size is taken as given,
  // without a check against the file's length.
  if (size < 0) size = static_cast<int64_t>(fs::file_size(p)) - start;
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  in.seekg(start);
  in.read(reinterpret_cast<char*>(bytes.data()), size);
  // A read that ends early leaves a shorter vector instead of zero padding, so the callers' size
  // checks notice it.
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

// Reads four bytes, lowest first: 82 00 00 00 gives 130. The top byte is widened to unsigned
// before its shift, since a value of 0x80 or more would not fit a signed int. There is no bounds
// check, so at + 4 must not exceed the vector's size.
int32_t Int32At(const std::vector<uint8_t>& v, size_t at) {
  return static_cast<int32_t>(v[at] | v[at + 1] << 8 | v[at + 2] << 16 | static_cast<uint32_t>(v[at + 3]) << 24);
}

// The icon image the running process has mapped from its program file.
bool ReadIconFromProcess(pid_t pid, const std::string& program, std::array<uint32_t, 1024>& pixels) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::ifstream mem("/proc/" + std::to_string(pid) + "/mem", std::ios::binary);
  if (!maps || !mem) return false;
  // The kernel lists mapped files by their resolved path, so a temp folder reached through a
  // symbolic link would not match without this.
  const std::string real = fs::canonical(program).string();
  std::string line;
  bool found = false;
  while (std::getline(maps, line)) {
    std::istringstream fields(line);
    std::string range, perms, offset, dev, inode, path;
    // Ranges without a file have no sixth field. Their path stays empty and the comparison below
    // skips them.
    fields >> range >> perms >> offset >> dev >> inode >> path;
    if (path != real || perms[0] != 'r') continue;
    const size_t dash = range.find('-');
    const uint64_t begin = std::stoull(range.substr(0, dash), nullptr, 16);
    const uint64_t end = std::stoull(range.substr(dash + 1), nullptr, 16);
    std::vector<uint8_t> bytes(end - begin);
    // A failed read of an earlier range leaves the stream in an error state, in which each later
    // seek and read would fail too.
    mem.clear();
    mem.seekg(static_cast<std::streamoff>(begin));
    if (!mem.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) continue;
    // The last marker of the range, as the build finds it in the file.
    const int64_t at = FindLastIconMarker(bytes.data(), bytes.size(), bytes.size());
    // A marker close to the end of the range is passed over unless the whole icon resource fits
    // behind it. The sign test comes first because a negative position must not reach the unsigned
    // subtraction.
    if (at < 0 || bytes.size() - static_cast<size_t>(at) < kIconResourceSize) continue;
    // The loop goes on after a match, so with several matching ranges the last one decides the
    // pixels.
    pixels = DecodeIconImage(bytes.data() + at + kIconImageOffset);
    found = true;
  }
  return found;
}

class BuildProgramTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folders.
    dir_ = fs::path(testing::TempDir()) / ("tuvo_program_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    settings_ = std::make_unique<TKPFPlugins>(TUVO_STUB_LIBRARY_DIR);
    // A fatal failure in SetUp makes the framework skip the test body, so no test runs without the
    // stub library and its index.
    ASSERT_TRUE(fs::exists(settings_->GetLibraryName())) << settings_->GetLibraryName();
    ASSERT_TRUE(fs::exists(settings_->GetLibraryXML()));
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Wraps the four project bytes in a payload. They are no loadable project, which is enough for a
  // test that only compares the layout of the file.
  void Payload(const std::string& title, TMemoryStream& payload) {
    TBuildPayloadParts parts;
    parts.Project = &project_;
    parts.Version = "1.0.3";
    parts.Title = title;
    EXPECT_TRUE(WriteBuildPayloadParts(parts, payload));
  }

  fs::path dir_;
  std::unique_ptr<TKPFPlugins> settings_;
  std::vector<uint8_t> project_{1, 2, 3, 4};
};

TEST_F(BuildProgramTest, EveryFeatureByteGetsAStubOfTheLibraryThatCoversIt) {
  std::ifstream index(settings_->GetLibraryXML());
  const std::string xml{std::istreambuf_iterator<char>(index), {}};
  // Both ends of the seven-bit range and three values between them, where 96 is 32 + 64.
  for (int features : {0, 1, 8, 96, 127}) {
    const TStubChoice choice = ChooseStub(xml, static_cast<uint8_t>(features));
    ASSERT_GT(choice.Size, 0) << features;
    TMemoryStream payload;
    Payload("T", payload);
    settings_->Features = static_cast<uint8_t>(features);
    const fs::path program = dir_ / ("p" + std::to_string(features));
    ASSERT_TRUE(settings_->BuildExecutable(payload, program.string(), nullptr));
    const auto bytes = ReadFile(program);
    // This must be fatal: the memcmp and the reads from the end below rely on the length. The last
    // eight bytes lie within the payload's own length, so the sum has no further term.
    ASSERT_EQ(bytes.size(), static_cast<size_t>(choice.Size) + payload.Bytes().size());
    const auto stub = ReadFile(settings_->GetLibraryName(), choice.Start, choice.Size);
    EXPECT_TRUE(std::memcmp(bytes.data(), stub.data(), stub.size()) == 0);
    // The file ends in two integers: the size of the stub, which tells where the payload begins,
    // and then 130.
    EXPECT_EQ(Int32At(bytes, bytes.size() - 8), choice.Size);
    EXPECT_EQ(Int32At(bytes, bytes.size() - 4), 130);
    // The stub is a whole player program with its icon in place.
    const auto marker = IconMarker();
    EXPECT_NE(::memmem(bytes.data(), static_cast<size_t>(choice.Size), marker.data(), marker.size()), nullptr);
  }
}

using test::MakeTinyProject;

TEST_F(BuildProgramTest, PatchedIconIsInTheFileAndInTheRunningProgram) {
  TIconPicture icon;
  // Red grows with x and green with y, so pixel (1, 2) is 0xFF081040 and a swapped axis, channel
  // or row order would show. The largest value, 31 * 8 = 248, still fits its byte.
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) icon.At(x, y) = 0xFF000000u | static_cast<uint32_t>((x * 8) << 16 | (y * 8) << 8 | 0x40);
  // The key colour occurs at this one pixel, as the others have 0x40 in blue. It must decode to 0,
  // fully transparent.
  icon.At(0, 0) = 0xFF00FF00;
  icon.Transparent = true;
  icon.TransparentColor = 0xFF00FF00;
  auto expected = icon.Pixels;
  expected[0] = 0;

  // A character that keeps playing, so the program runs until it is stopped.
  TKPFEditor project;
  MakeTinyProject(project, TUVO_STUB_LIBRARY_DIR);
  TMemoryStream payload;
  ASSERT_TRUE(project.WriteBuildPayload("", "Icon test " + std::to_string(::getpid()), payload, 255, 0));
  const fs::path program = dir_ / "iconic";
  ASSERT_TRUE(project.Plugins->BuildExecutable(payload, program.string(), icon));
  const auto bytes = ReadFile(program);
  // The search is limited to the stub, whose size is read from the end of the file.
  const int64_t at = FindLastIconMarker(bytes.data(), bytes.size(), static_cast<size_t>(Int32At(bytes, bytes.size() - 8)));
  ASSERT_GE(at, 0);
  EXPECT_EQ(DecodeIconImage(bytes.data() + at + kIconImageOffset), expected);

  // The running program draws its window, tray and About icon from the bytes it
  // has mapped from its file: read them once the character is up.
  const std::string title = "Icon test " + std::to_string(::getpid());
  QProcess process;
  process.setProcessChannelMode(QProcess::ForwardedChannels);
  process.start(QString::fromStdString(program.string()), {});
  ASSERT_TRUE(process.waitForStarted(10000));
  bool up = false;
  // waitForFinished is both the 50 ms pause between two looks and the early exit: when the program
  // has already ended, there is no use in waiting out the 30 seconds.
  for (QDeadlineTimer deadline(30000); !up && !deadline.hasExpired();) {
    up = platform::FindWindowByTitle(title);
    if (!up && process.waitForFinished(50)) break;
  }
  std::array<uint32_t, 1024> running{};
  const bool read = up && ReadIconFromProcess(static_cast<pid_t>(process.processId()), program.string(), running);
  // The program is stopped before the assertions, because a failed ASSERT leaves the test at once.
  // Both results are already held in up and read.
  process.kill();
  process.waitForFinished(10000);
  ASSERT_TRUE(up) << "the built program did not start its character";
  ASSERT_TRUE(read) << "no icon in the running program's memory";
  EXPECT_EQ(running, expected);
}

TEST_F(BuildProgramTest, ProjectPayloadReadsBackAsTheProjectWithItsTexts) {
  TKPFEditor project;
  MakeTinyProject(project, TUVO_STUB_LIBRARY_DIR);
  auto mp3 = NewTuvoSound();
  mp3->FileName = "song.mp3";
  mp3->Kind = 102;
  mp3->Data = {1, 2, 3};
  mp3->Size = 3;
  project.Sounds.push_back(std::move(mp3));
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // payload is written.
  std::ofstream(dir_ / "notes.txt") << "embedded";
  project.BuildFiles = {(dir_ / "notes.txt").string()};

  TMemoryStream payload;
  ASSERT_TRUE(project.WriteBuildPayload("A tiny one", "Tiny", payload, 255, kBuildFlagHideAbout));
  // WriteBuildPayload has set the features from the project: with a sound of kind 102 the expected
  // value is 127 without the kFeatureMp3 bit. BuildExecutable therefore has to come after it.
  EXPECT_EQ(project.Plugins->Features, 127 & ~kFeatureMp3);
  const fs::path program = dir_ / "tiny";
  ASSERT_TRUE(project.Plugins->BuildExecutable(payload, program.string(), nullptr));

  const auto bytes = ReadFile(program);
  TPackedPayload view;
  ASSERT_TRUE(ReadPackedPayload(bytes.data(), static_cast<int64_t>(bytes.size()), view));
  ASSERT_TRUE(view.HasProject && view.HasTexts);
  std::string build;
  EXPECT_EQ(view.EditorVersion, GetFileVersionText(build));
  EXPECT_EQ(view.Description, "A tiny one");
  EXPECT_EQ(view.Title, "Tiny");
  EXPECT_EQ(view.Flags, kBuildFlagHideAbout);
  ASSERT_EQ(view.Records.size(), 1u);  // no library records, one embedded file
  EXPECT_EQ(view.Records[0].Type, 202);
  // The record carries the bare file name, although BuildFiles listed the full path.
  EXPECT_EQ(view.Records[0].Name, "notes.txt");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(view.Records[0].Data), view.Records[0].Size), "embedded");

  TKPFEditor back;
  TReadOnlyMemoryStream in(view.Project, view.ProjectSize);
  back.LoadFromStream(in);
  ASSERT_EQ(back.Animations.size(), 1u);
  EXPECT_EQ(back.Animations[0]->Name, "Stand");
  ASSERT_EQ(back.Sounds.size(), 1u);
  EXPECT_EQ(back.Sounds[0]->Kind, 102);
}

TEST_F(BuildProgramTest, UnreadableBuildFileLeavesNoProgram) {
  TKPFEditor project;
  MakeTinyProject(project, TUVO_STUB_LIBRARY_DIR);
  fs::create_directories(dir_ / "gone.txt");  // a folder where a file was listed
  project.BuildFiles = {(dir_ / "gone.txt").string()};
  std::vector<std::string> reports;
  // The handler refers to the local vector, so the old one must be back before the test ends. The
  // check of WriteBuildPayload is an EXPECT for that reason: an ASSERT could return before the
  // restoring line.
  ReportHandler old = SetReportHandler([&](ReportKind, const std::string& t) { reports.push_back(t); });
  TMemoryStream payload;
  EXPECT_FALSE(project.WriteBuildPayload("", "T", payload, 255, 0));
  SetReportHandler(old);
  // A failed build leaves no partial bytes in the payload.
  EXPECT_EQ(payload.Size(), 0);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("gone.txt"), std::string::npos);
}

}  // namespace
}  // namespace tuvo
