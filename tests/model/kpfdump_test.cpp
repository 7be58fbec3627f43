// The kpfdump program run as a user runs it: on project files, stand-alone programs and
// files that are neither.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "model/kpf_editor.h"
#include "project_fixtures.h"
#include "util/stream.h"

namespace tuvo {
namespace {

using fixtures::Bytes;
using fixtures::FileOf;

struct TRun {
  int code = -1;
  std::string out, err;
};

class KpfdumpTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  std::string Save(const std::vector<uint8_t>& bytes) {
    const std::string path = dir.filePath("file").toStdString();
    TMemoryStream(bytes).SaveToFile(path);
    return path;
  }
  static TRun Dump(const QStringList& args) {
    QProcess p;
    p.start(TUVO_KPFDUMP_BIN, args);
    TRun r;
    if (!p.waitForFinished(30000)) return r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.out = p.readAllStandardOutput().toStdString();
    r.err = p.readAllStandardError().toStdString();
    return r;
  }
};

TEST_F(KpfdumpTest, ListsTheSectionsOfAProjectFile) {
  const TRun r = Dump({QString::fromStdString(Save(FileOf(fixtures::TinyContent())))});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out,
            "magic KPF2\n"
            "section 140 psScripts, 31 bytes: next id 2, 1 scripts\n"
            "section 651 psImagePool, 26 bytes: 1 pictures\n"
            "section 652 psAnimations, 126 bytes: 1 animations\n"
            "  animation 1 \"a\": 1 frames\n"
            "section 129 psSounds, 18 bytes: 1 sounds\n"
            "section 131 psOptions, 7 bytes: 3 option bytes: 0 1 1\n"
            "section 399 psVariables, 16 bytes: next id 2, 1 variables\n"
            "section 255 psEnd, 0 bytes\n");
}

TEST_F(KpfdumpTest, ListsThePayloadOfAStandAloneProgramThenItsProject) {
  const auto project = FileOf(fixtures::TinyContent());
  Bytes b;
  b.raw(std::vector<uint8_t>(32, 0xCC)).i32(int32_t(project.size())).raw(project);
  b.z("1.2").z("about").z("My Deskling").i32(1);
  b.i32(202).i32(2).raw({'h', 'i'}).z("note.txt").i32(203).i32(9).i32(1).i8(0).i32(7);
  b.i32(255).i32(32).i32(130);
  const std::string file = Save(b.b);
  const TRun r = Dump({QString::fromStdString(file)});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out.rfind("stand-alone program: version \"1.2\", title \"My Deskling\", description \"about\", "
                        "flags 1\n"
                        "record 202: 2 bytes note.txt\n"
                        "record 203: 9 bytes\n"
                        "magic KPF2\n",
                        0),
            0u)
      << r.out;
  // The editor's view of the packed project.
  const TRun model = Dump({"--model", QString::fromStdString(file)});
  EXPECT_EQ(model.code, 0);
  EXPECT_NE(model.out.find("animation 1 \"a\" 1x1"), std::string::npos) << model.out;
  EXPECT_NE(model.out.find("variable 1 \"V\" type 0 value \"5\""), std::string::npos) << model.out;
}

TEST_F(KpfdumpTest, DamagedAndForeignFilesFailWithTheReason) {
  auto cut = fixtures::TinyContent();
  cut.resize(cut.size() - 8);
  const TRun damaged = Dump({QString::fromStdString(Save(FileOf(cut)))});
  EXPECT_EQ(damaged.code, 1);
  EXPECT_NE(damaged.out.find("\nerror: "), std::string::npos) << damaged.out;

  const TRun foreign = Dump({QString::fromStdString(Save({'n', 'o', 't'}))});
  EXPECT_EQ(foreign.code, 1);
  EXPECT_EQ(foreign.err, "kpfdump: not a zlib stream\n");

  const TRun missing = Dump({dir.filePath("missing")});
  EXPECT_EQ(missing.code, 1);
  EXPECT_EQ(missing.err.rfind("kpfdump: ", 0), 0u);

  // The editor's view of a damaged file says so and ends with 1 too, after what was read.
  const TRun model = Dump({"--model", QString::fromStdString(Save(FileOf(cut)))});
  EXPECT_EQ(model.code, 1);
  EXPECT_NE(model.err.find("kpfdump: Error decoding file : "), std::string::npos) << model.err;
  EXPECT_NE(model.out.find("script 1 \"s\""), std::string::npos) << model.out;
  const TRun modelForeign = Dump({"--model", QString::fromStdString(Save({'n', 'o', 't'}))});
  EXPECT_EQ(modelForeign.code, 1);
  EXPECT_EQ(modelForeign.err, "kpfdump: not a zlib stream\n");
  const TRun modelNoProject = Dump({"--model", QString::fromStdString(Save(FileOf(Bytes().z("ZIP9").b)))});
  EXPECT_EQ(modelNoProject.code, 1);
  EXPECT_EQ(modelNoProject.err, "kpfdump: not a project file\n");

  // Counts no section can hold are damage, not numbers to print.
  const struct {
    const char* what;
    Bytes section;
  } counts[] = {
      {"script count -1", Bytes().section(140, Bytes().i32(1).i32(-1))},
      {"more scripts than bytes", Bytes().section(140, Bytes().i32(1).i32(1000))},
      {"sound count -1", Bytes().section(129, Bytes().i32(-1))},
      {"option count -1", Bytes().section(131, Bytes().i32(-1))},
      {"picture count -1", Bytes().section(651, Bytes().i8(255).i32(-1))},
  };
  for (const auto& c : counts) {
    SCOPED_TRACE(c.what);
    const auto content = Bytes().z("KPF2").raw(c.section.b).section(255, Bytes()).b;
    const TRun bad = Dump({QString::fromStdString(Save(FileOf(content)))});
    EXPECT_EQ(bad.code, 1);
    EXPECT_NE(bad.out.find("\nerror: "), std::string::npos) << bad.out;
  }

  EXPECT_EQ(Dump({}).code, 2);
  EXPECT_EQ(Dump({"a", "b"}).code, 2);
}

TEST_F(KpfdumpTest, TheBuiltDemoKeepsItsOptionsAndStoresEachPictureOnce) {
  const QString demo = TUVO_BINARY_DIR "/bin/demo.kpf";
  const TRun r = Dump({demo});
  ASSERT_EQ(r.code, 0) << r.err;
  // Stay on top, dragging, no tray icon, no task-bar entry, no desktop repaint.
  EXPECT_NE(r.out.find("section 131 psOptions, 15 bytes: 11 option bytes: 1 1 0 0 1 0 0 0 0 0 1\n"), std::string::npos)
      << r.out;
  // A save of what the editor reads from it stores as many pool pictures.
  TMemoryStream file;
  file.LoadFromFile(demo.toStdString());
  TKPFEditor project;
  project.LoadFromStream(file);
  const size_t pictures = project.ImagePool.size();
  ASSERT_GT(pictures, 0u);
  TMemoryStream again;
  ASSERT_TRUE(project.WriteProject(again, false, true, 255, true, false));
  EXPECT_EQ(project.ImagePool.size(), pictures);
  EXPECT_NE(r.out.find("psImagePool, "), std::string::npos);
  EXPECT_NE(r.out.find(" bytes: " + std::to_string(pictures) + " pictures\n"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace tuvo
