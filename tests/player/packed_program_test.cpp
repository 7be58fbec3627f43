/*
 * Builds program files with a payload appended, loads them with LoadPackedProgram and checks the
 * project, the variables and the files extracted to a folder. The payload is found from the end of
 * the file: the last eight bytes hold its offset and a mark. The loader gives the project part to
 * a callback, and the texts and records around it are applied to the project. Files that a run
 * extracted are listed in its project and deleted with it, so the tests also check who owns them
 * when two runs share a folder.
 */
#include "player/packed_program.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "model/packed_payload.h"
#include "player/project_loader.h"
#include "project_fixtures.h"
#include "util/report.h"

namespace tuvo {
namespace {

using fixtures::Bytes;

// One entry after the project part. It is written as type, length and bytes, so a reader can step
// over a type it does not know.
struct Record {
  int32_t type;
  std::vector<uint8_t> bytes;
  std::string name;  // 202 only
};

// A payload as the build writes it, after the given stub bytes.
std::vector<uint8_t> Program(const std::vector<uint8_t>& stub, const std::vector<uint8_t>& project,
                             const std::string& title, int32_t flags, const std::vector<Record>& records) {
  Bytes b;
  // The payload starts right after the stub with the length of the project and the project itself,
  // then version, description, title and flags.
  b.raw(stub).i32(int32_t(project.size())).raw(project).z("1.0.3").z("About text").z(title).i32(flags);
  for (const auto& r : records) {
    b.i32(r.type).i32(int32_t(r.bytes.size())).raw(r.bytes);
    if (r.type == xrEmbeddedFile) b.z(r.name);
  }
  // The 255 stands where the next record type would be and ends the list. The offset is the stub's
  // length, so a stub of 100 bytes gives 100, and the mark comes last.
  b.i32(255).i32(int32_t(stub.size())).i32(130);
  return b.b;
}

std::vector<uint8_t> ReadAll(const std::string& file) {
  TMemoryStream s;
  s.LoadFromFile(file);
  return s.Bytes();
}

class PackedProgramTest : public ::testing::Test {
 protected:
  // Members are destroyed in reverse order, so the project deletes its extracted files while the
  // temporary folder still exists.
  QTemporaryDir root;
  std::string folder;  // the extraction folder, inside root
  std::string program;
  TKPF project;
  std::unique_ptr<TRVMemoryFile> media;
  int loads = 0;
  ReportHandler previous;

  // The report handler is shared by the process, so the old one is kept for TearDown. Silencing it
  // lets the tests with bad payloads run without reports. The root will hold just two entries, the
  // folder and the program, which later tests count.
  void SetUp() override {
    folder = root.path().toStdString() + "/tmp/";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    program = root.path().toStdString() + "/program";
    previous = SetReportHandler([](ReportKind, const std::string&) {});
  }
  void TearDown() override { SetReportHandler(previous); }

  void Write(const std::vector<uint8_t>& bytes) { TMemoryStream(bytes).SaveToFile(program); }
  // The callback counts its calls, so a test can tell a payload refused before the project was
  // read from one that failed later.
  bool Run() {
    return LoadPackedProgram(project, program, folder, [this](TStream& s) {
      ++loads;
      LoadPlayerProject(project, s, media);
    });
  }
  QStringList Extracted() const { return QDir(QString::fromStdString(folder)).entryList(QDir::Files); }
};

// The value is an id, a type byte and the data. Type 0 carries a 32-bit number, as here; type 1,
// used further down, carries text.
Record Variable(int32_t id, uint8_t type, int32_t value) {
  return {xrVariableValue, Bytes().i32(id).i8(type).i32(value).b, ""};
}

TEST_F(PackedProgramTest, LoadsTheProjectTextsFilesAndVariableValues) {
  const auto project = fixtures::FileOf(fixtures::TinyContent());
  // The records mix good and useless ones on purpose. The build path is cut down to note.txt, type
  // 77 is stepped over by its length, id 99 belongs to no variable, and the last record has value
  // type 5, so its 9 must not replace the 42 set just before.
  Write(Program(std::vector<uint8_t>(100, 0xCC), project, "My Deskling", 1,
                {{xrEmbeddedFile, {'h', 'i'}, "C:\\build\\note.txt"},
                 {xrModPlugDll, {'m', 'o', 'd'}, ""},
                 {xrElampDll, {'e'}, ""},
                 {77, {1, 2, 3}, ""},
                 Variable(99, 0, 7),
                 Variable(1, 0, 42),
                 {xrVariableValue, Bytes().i32(1).i8(5).i32(9).b, ""}}));
  ASSERT_TRUE(Run());
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(this->project.Animations.size(), 1u);
  EXPECT_EQ(this->project.Title, "My Deskling");
  EXPECT_EQ(this->project.Description, "About text");
  EXPECT_EQ(this->project.EditorVersion, "1.0.3");
  EXPECT_EQ(this->project.TrailerFlags, 1);
  EXPECT_EQ(ReadAll(folder + "note.txt"), (std::vector<uint8_t>{'h', 'i'}));
  EXPECT_EQ(ReadAll(folder + "npmod32.dll"), (std::vector<uint8_t>{'m', 'o', 'd'}));
  EXPECT_EQ(ReadAll(folder + "elamp.dll"), (std::vector<uint8_t>{'e'}));
  EXPECT_EQ(Extracted().size(), 3);
  EXPECT_EQ(this->project.ExtractedFiles.size(), 3u);
  // Unknown ids and value types change nothing; the known one takes its value.
  EXPECT_EQ(VarToInt(this->project.VariableById(1)->Value), 42);
}

TEST_F(PackedProgramTest, ACopyOfThePlayerWithAPayloadLoads) {
  // With a real program as the stub, the offset is the size of that program and the loader must
  // not be confused by the program's own bytes.
  const auto player = ReadAll(TUVO_PLAYER_BIN);
  Write(Program(player, fixtures::FileOf(fixtures::RichContent()), "Built", 0,
                {{xrEmbeddedFile, {'x'}, "data.bin"}, {xrVariableValue, Bytes().i32(2).i8(1).z("alice").b, ""}}));
  ASSERT_TRUE(Run());
  EXPECT_EQ(this->project.Animations.size(), 2u);
  EXPECT_EQ(this->project.Title, "Built");
  EXPECT_EQ(ReadAll(folder + "data.bin"), (std::vector<uint8_t>{'x'}));
  EXPECT_EQ(VarToText(this->project.VariableById(2)->Value), "alice");
}

TEST_F(PackedProgramTest, APlayerWithoutMarkLoadsNothingSilently) {
  Write(ReadAll(TUVO_PLAYER_BIN));
  EXPECT_FALSE(Run());
  EXPECT_EQ(loads, 0);
  EXPECT_EQ(this->project.Title, "Screen Tuvo Viewer");
  // A program file that does not exist gives the same plain false as one without a payload.
  EXPECT_FALSE(LoadPackedProgram(this->project, folder + "missing", folder, [](TStream&) {}));
}

TEST_F(PackedProgramTest, AnOffsetIntoThePlayerItselfIsRefused) {
  auto bytes = Program(ReadAll(TUVO_PLAYER_BIN), fixtures::FileOf(fixtures::TinyContent()), "t", 0, {});
  // The offset is the first half of the last eight bytes. The loop writes 64 with the low byte
  // first, so 64, 0, 0, 0, and leaves the mark intact; only the place it points to, inside the
  // program, is wrong.
  const size_t at = bytes.size() - 8;
  for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(64u >> (8 * i));
  Write(bytes);
  EXPECT_FALSE(Run());
  EXPECT_EQ(loads, 0);
}

TEST_F(PackedProgramTest, ABlankTitleBecomesScreenTuvo) {
  Write(Program({}, fixtures::FileOf(fixtures::TinyContent()), "   ", 0, {}));
  ASSERT_TRUE(Run());
  EXPECT_EQ(this->project.Title, "Screen Tuvo");
}

TEST_F(PackedProgramTest, NamesStayInsideTheFolderAndTheFirstOfANameWins) {
  // Only the last part of a name is used, so the first two records both mean escape.txt and the
  // first keeps it. The names ".." and "dir/" give no file, yet the load as a whole still
  // succeeds.
  Write(Program({}, fixtures::FileOf(fixtures::TinyContent()), "t", 0,
                {{xrEmbeddedFile, {'1'}, "../../escape.txt"},
                 {xrEmbeddedFile, {'2'}, "escape.txt"},
                 {xrEmbeddedFile, {'3'}, ".."},
                 {xrEmbeddedFile, {'4'}, "dir/"}}));
  ASSERT_TRUE(Run());
  EXPECT_EQ(Extracted(), QStringList{"escape.txt"});
  EXPECT_EQ(ReadAll(folder + "escape.txt"), (std::vector<uint8_t>{'1'}));
  EXPECT_FALSE(QFile::exists(root.path() + "/escape.txt"));
  // The two entries are the extraction folder and the program, so nothing was written beside them.
  EXPECT_EQ(QDir(root.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).size(), 2);
}

TEST_F(PackedProgramTest, PlantedFilesAndLinksAreReplacedNotFollowed) {
  const std::string outside = root.path().toStdString() + "/victim";
  TMemoryStream(std::vector<uint8_t>{'v'}).SaveToFile(outside);
  // Writing through this link would change the file outside the folder. The test needs that file
  // untouched and the name in the folder to hold the payload's own byte.
  ASSERT_EQ(::symlink(outside.c_str(), (folder + "npmod32.dll").c_str()), 0);
  TMemoryStream(std::vector<uint8_t>{'p', 'l', 'a', 'n', 't'}).SaveToFile(folder + "note.txt");
  Write(Program({}, fixtures::FileOf(fixtures::TinyContent()), "t", 0,
                {{xrModPlugDll, {'m'}, ""}, {xrEmbeddedFile, {'o', 'k'}, "note.txt"}}));
  ASSERT_TRUE(Run());
  EXPECT_EQ(ReadAll(outside), (std::vector<uint8_t>{'v'}));
  EXPECT_EQ(ReadAll(folder + "npmod32.dll"), (std::vector<uint8_t>{'m'}));
  // The planted file was longer than the new one, so comparing all bytes also shows that none of
  // the old content is left behind.
  EXPECT_EQ(ReadAll(folder + "note.txt"), (std::vector<uint8_t>{'o', 'k'}));
}

TEST_F(PackedProgramTest, ExtractedFilesGoWithTheProject) {
  Write(Program({}, fixtures::FileOf(fixtures::TinyContent()), "t", 0, {{xrEmbeddedFile, {'x'}, "gone.txt"}}));
  {
    TKPF other;
    // The callback ignores the project, which shows that extracting and deleting files does not
    // depend on loading it.
    ASSERT_TRUE(LoadPackedProgram(other, program, folder, [](TStream&) {}));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(folder + "gone.txt")));
  }
  EXPECT_FALSE(QFile::exists(QString::fromStdString(folder + "gone.txt")));
}

// A process the character starts runs the same program and finds its files already
// there: when it ends, the first process must still have them.
TEST_F(PackedProgramTest, ASecondRunOfTheSameProgramLeavesTheFirstRunsFiles) {
  Write(Program({}, fixtures::FileOf(fixtures::TinyContent()), "t", 0,
                {{xrEmbeddedFile, {'x'}, "shared.txt"}, {xrModPlugDll, {'m'}, ""}}));
  TKPF first;
  ASSERT_TRUE(LoadPackedProgram(first, program, folder, [](TStream&) {}));
  ASSERT_EQ(first.ExtractedFiles.size(), 2u);
  {
    TKPF second;
    TStrings own;
    // The files found already hold the payload's bytes, so the second project does not take them
    // over and its end deletes nothing. The extra list still names them, in the order of the
    // records.
    ASSERT_TRUE(LoadPackedProgram(second, program, folder, [](TStream&) {}, &own));
    EXPECT_TRUE(second.ExtractedFiles.empty());
    // Still its own files: scripts of this run may start them.
    EXPECT_EQ(own, (TStrings{folder + "shared.txt", folder + "npmod32.dll"}));
  }
  EXPECT_EQ(ReadAll(folder + "shared.txt"), (std::vector<uint8_t>{'x'}));
  EXPECT_EQ(ReadAll(folder + "npmod32.dll"), (std::vector<uint8_t>{'m'}));
}

TEST_F(PackedProgramTest, DamagedPayloadsEndSilentlyAndStayInTheFolder) {
  const auto good = Program(std::vector<uint8_t>(16, 0xCC), fixtures::FileOf(fixtures::TinyContent()), "t", 0,
                            {{xrEmbeddedFile, {'a', 'b'}, "f.txt"}, Variable(1, 0, 3)});
  // Starts past the 16 stub bytes and changes one byte at a time in three ways: lowest bit,
  // highest bit, all bits.
  for (size_t i = 16; i < good.size(); ++i)
    for (uint8_t x : {0x01, 0x80, 0xFF}) {
      auto bad = good;
      bad[i] ^= x;
      Write(bad);
      TKPF p;
      std::unique_ptr<TRVMemoryFile> m;
      // The result is not checked because some changes, such as one in a text, still leave a
      // payload that loads. What counts is that each run ends normally and lists no file outside
      // the folder.
      LoadPackedProgram(p, program, folder, [&](TStream& s) { LoadPlayerProject(p, s, m); });
      for (const auto& f : p.ExtractedFiles) EXPECT_EQ(f.rfind(folder, 0), 0u) << f;
    }
  // Cut anywhere: the mark is gone, nothing is read.
  for (size_t cut = 0; cut < good.size(); cut += 7) {
    Write(std::vector<uint8_t>(good.begin(), good.begin() + std::ptrdiff_t(cut)));
    TKPF p;
    // The shortest file is empty and the longest lacks at least one byte, so the end never matches
    // and the callback must not run.
    EXPECT_FALSE(LoadPackedProgram(p, program, folder, [](TStream&) { FAIL(); }));
  }
  EXPECT_EQ(QDir(root.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).size(), 2);
}

}  // namespace
}  // namespace tuvo
