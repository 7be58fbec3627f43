// Plug-in containers: the "KPFEXE" records, the program written beside a container,
// and damaged or foreign files in the plug-ins folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "model/kpf.h"
#include "model/kpf_editor.h"
#include "model/plugin_container.h"
#include "project_fixtures.h"
#include "util/compression.h"
#include "util/report.h"
#include "util/rv_bitmap.h"
#include "util/settings.h"
#include "util/stream_io.h"

namespace tuvo {
namespace {

using fixtures::Bytes;

// A record is a 16-bit tag, the 32-bit size of its body and the body. The size lets a reader step
// over a tag it does not know.
Bytes Record(int tag, const Bytes& body) {
  Bytes r;
  r.i16(tag).i32(int32_t(body.b.size()));
  return r.raw(body.b);
}

// Empty data still writes its length of 0, so the next field stays in place.
Bytes Sized(const std::vector<uint8_t>& data) { return Bytes().i32(int32_t(data.size())).raw(data); }

std::vector<uint8_t> BitmapFile() {
  TRVBitmap pic;
  pic.Width = 2;
  pic.Height = 1;
  pic.SetPixels({0xFFFF0000u, 0xFF00FF00u});
  TMemoryStream bmp;
  pic.SaveToBitmapStream(bmp);
  return bmp.Bytes();
}

// A container of every known record, the program being "MZprog" at version "1.2".
Bytes ContainerContent(const std::string& version, const std::vector<uint8_t>& program, bool extraTag = false) {
  Bytes c;
  c.z("KPFEXE");
  Bytes head;
  // The order of these fields is the format: text, program, picture, settings key, title, version,
  // text, flag, description. Moving one shifts all that follow it.
  head.z("spare").raw(Sized(program).b).raw(Sized(BitmapFile()).b).z("PluginVersion\\Weather").z("Weather");
  head.z(version).z("spare2").i8(3).z("Shows the weather.\r\nSecond line");
  c.raw(Record(136, head).b);
  c.raw(Record(137, Bytes().i16(2).z("one").z("two")).b);
  c.raw(Record(138, Bytes().i16(1).z("three")).b);
  // One event: two names, then two length-prefixed blocks, the second of them empty.
  c.raw(Record(139, Bytes().i16(1).z("Rain").z("Drops").raw(Sized({1, 2}).b).raw(Sized({}).b)).b);
  // One action: name, text, flag 7, then a parameter length of 3 with its three bytes.
  c.raw(Record(140, Bytes().i16(1).z("Forecast").z("Says the forecast").i16(7).i32(3).i8(9).i8(8).i8(7)).b);
  if (extraTag) c.raw(Record(141, Bytes().i32(42)).b);
  // A zero tag with zero size closes the container and takes six bytes, which the damage test
  // counts on.
  c.i16(0).i32(0);
  return c;
}

// Six bytes long; the "kept!!" marker has the same length on purpose, so that size alone cannot
// tell them apart.
const std::vector<uint8_t> kProgram = {'M', 'Z', 'p', 'r', 'o', 'g'};

class PluginTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  std::vector<std::string> messages;
  std::vector<int> warnings;
  ReportHandler previous;
  QByteArray oldRegistry;

  void SetUp() override {
    // The handlers set here capture this fixture, so TearDown must replace them before it is
    // destroyed.
    previous = SetReportHandler([this](ReportKind, const std::string& t) { messages.push_back(t); });
    EditorServices().ShowWarning = [this](int32_t n) { warnings.push_back(n); };
    oldRegistry = qgetenv("TUVO_REGISTRY_DIR");
    // Stored plug-in versions go into the temporary folder, so runs neither touch the user's
    // settings nor see each other's.
    qputenv("TUVO_REGISTRY_DIR", dir.filePath("registry").toLocal8Bit());
    const std::string folder = dir.path().toStdString() + "/";
    // The folder is captured by value, since the local string is gone when the hook is called.
    TKPF::EditorFolder = [folder] { return folder; };
    QDir(dir.path()).mkdir("plug-ins");
  }
  void TearDown() override {
    TKPF::EditorFolder = nullptr;
    qputenv("TUVO_REGISTRY_DIR", oldRegistry);
    SetReportHandler(previous);
    EditorServices() = TEditorServices{};
  }
  std::string Path(const std::string& name) { return dir.path().toStdString() + "/plug-ins/" + name; }
  void Put(const std::string& name, const std::vector<uint8_t>& bytes) {
    TMemoryStream s(bytes);
    s.SaveToFile(Path(name));
  }
  static std::vector<uint8_t> Read(const std::string& file) {
    TMemoryStream s;
    s.LoadFromFile(file);
    return s.Bytes();
  }
  // True for a folder as well as a file.
  static bool Exists(const std::string& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0;
  }
};

TEST_F(PluginTest, EveryRecordIsReadAndTheProgramWrittenBesideTheContainer) {
  Put("weather.dll", CompressBuffer(ContainerContent("1.2", kProgram).b));
  Put("VS_weather.dll", {'n', 'o', 't', ' ', 'c', 'o', 'd', 'e'});
  TPluginList list;
  ScanPlugins(list);
  // The streamed part is evaluated only on failure, so front() is not called on an empty list.
  EXPECT_TRUE(messages.empty()) << messages.front();
  EXPECT_TRUE(warnings.empty());
  ASSERT_EQ(list.size(), 2u);  // the companion file is searched as a container too
  const TReaded_Plugins* weather = nullptr;
  // Searched by title, so the test does not depend on the order in which the folder is listed.
  for (const auto& p : list)
    if (p && p->Title == "Weather") weather = p.get();
  ASSERT_NE(weather, nullptr);
  EXPECT_EQ(weather->File, Path("weather.dll"));
  EXPECT_EQ(weather->SettingsKey, "PluginVersion\\Weather");
  EXPECT_EQ(weather->Flag, 3);
  // Line ends are reduced to a single newline, and the last line gains one.
  EXPECT_EQ(weather->Description, "Shows the weather.\nSecond line\n");
  EXPECT_EQ(weather->FirstList, (TStrings{"one", "two"}));
  EXPECT_EQ(weather->SecondList, (TStrings{"three"}));
  ASSERT_EQ(weather->Events.size(), 1u);
  EXPECT_EQ(weather->Events[0].Name, "Rain");
  EXPECT_EQ(weather->Events[0].SecondName, "Drops");
  EXPECT_EQ(weather->Events[0].FirstData, (std::vector<uint8_t>{1, 2}));
  ASSERT_EQ(weather->Actions.size(), 1u);
  EXPECT_EQ(weather->Actions[0]->Name, "Forecast");
  EXPECT_EQ(weather->Actions[0]->Text, "Says the forecast");
  EXPECT_EQ(weather->Actions[0]->Flag, 7);
  EXPECT_EQ(weather->Actions[0]->Params, (std::vector<uint8_t>{9, 8, 7}));
  EXPECT_EQ(weather->Picture.width(), 2);
  EXPECT_EQ(weather->Program, kProgram);
  EXPECT_EQ(weather->CompanionLibrary, Path("VS_weather.dll"));
  EXPECT_EQ(Read(Path("weather.exe")), kProgram);
  EXPECT_EQ(ReadRegString("PluginVersion\\Weather", ""), "1.2");
  // The list owns the plug-in that weather points to, so the checks through that pointer have to
  // come before this call.
  FreePluginList(list);
  EXPECT_TRUE(list.empty());
}

// The stored version and the size on disk are compared, not the content. The first read writes the
// program and stores 1.2; each later step then changes one condition at a time.
TEST_F(PluginTest, TheProgramIsRewrittenOnlyWhenVersionOrSizeDiffer) {
  Put("weather.dll", CompressBuffer(ContainerContent("1.2", kProgram).b));
  ASSERT_TRUE(ReadPlugin(Path("weather.dll")));
  // Same version, same size: the file is left alone (a marker of the same size stays).
  Put("weather.exe", {'k', 'e', 'p', 't', '!', '!'});
  ASSERT_TRUE(ReadPlugin(Path("weather.dll")));
  EXPECT_EQ(Read(Path("weather.exe")), (std::vector<uint8_t>{'k', 'e', 'p', 't', '!', '!'}));
  // Another size: rewritten.
  Put("weather.exe", {'x'});
  ASSERT_TRUE(ReadPlugin(Path("weather.dll")));
  EXPECT_EQ(Read(Path("weather.exe")), kProgram);
  // Another stored version: rewritten, and the container's version stored.
  Put("weather.exe", {'k', 'e', 'p', 't', '!', '!'});
  WriteRegString("PluginVersion\\Weather", "1.1");
  ASSERT_TRUE(ReadPlugin(Path("weather.dll")));
  EXPECT_EQ(Read(Path("weather.exe")), kProgram);
  EXPECT_EQ(ReadRegString("PluginVersion\\Weather", ""), "1.2");
  EXPECT_TRUE(messages.empty());
}

// The extra record, tag 141, is passed over and reported by warning 1, while the action read
// before it is kept.
TEST_F(PluginTest, AnUnknownRecordLoadsFullyAndWarnsOnce) {
  Put("weather.dll", CompressBuffer(ContainerContent("1.2", kProgram, true).b));
  auto plugin = ReadPlugin(Path("weather.dll"));
  ASSERT_TRUE(plugin);
  EXPECT_EQ(plugin->Actions.size(), 1u);
  EXPECT_EQ(warnings, (std::vector<int>{1}));
  EXPECT_TRUE(messages.empty());
}

TEST_F(PluginTest, ForeignFilesLoadNothingAndSayNothing) {
  Put("text.dll", {'h', 'e', 'l', 'l', 'o'});
  // A sound compressed stream whose signature differs, so it is the signature that rules it out.
  Put("other.dll", CompressBuffer(Bytes().z("KPF2").i16(0).i32(0).b));
  Put("empty.dll", {});
  QDir(QString::fromStdString(Path(""))).mkdir("folder.dll");
  TPluginList list;
  ScanPlugins(list);
  EXPECT_TRUE(messages.empty());
  EXPECT_TRUE(warnings.empty());
  // The folder is left out; the three foreign files each keep an entry, with an empty title.
  EXPECT_EQ(list.size(), 3u);
  for (const auto& p : list) {
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->Title.empty());
  }
  EXPECT_FALSE(Exists(Path("text.exe")));
  EXPECT_FALSE(Exists(Path("other.exe")));
}

TEST_F(PluginTest, AnEmptyFolderGivesAnEmptyListAndAMissingFileSaysSo) {
  TPluginList list;
  ScanPlugins(list);
  EXPECT_TRUE(list.empty());
  EXPECT_TRUE(messages.empty());
  // A missing file gives null and a message, unlike a foreign file, which gives an empty plug-in
  // silently.
  EXPECT_EQ(ReadPlugin(Path("gone.dll")), nullptr);
  EXPECT_EQ(messages, (std::vector<std::string>{"Plug-ins not found"}));
}

TEST_F(PluginTest, DamagedContainersReportAndWriteNothing) {
  const auto content = ContainerContent("1.2", kProgram).b;
  // Cut inside the records (the zlib stream itself stays whole), and sizes that lie.
  for (size_t cut = 7; cut < content.size() - 6; ++cut) {
    SCOPED_TRACE(cut);
    messages.clear();
    Put("weather.dll", CompressBuffer(std::vector<uint8_t>(content.begin(), content.begin() + std::ptrdiff_t(cut))));
    ASSERT_TRUE(ReadPlugin(Path("weather.dll")));
    EXPECT_EQ(messages, (std::vector<std::string>{"Error decoding file"}));
    // Holds even for cuts behind the program's bytes, so the program may be written only once the
    // records have been read to the end.
    EXPECT_FALSE(Exists(Path("weather.exe")));
  }
  Bytes huge;
  // A record size of -1 and a program length near 2 GB, with no data behind them: neither may be
  // trusted for an allocation or a read.
  huge.z("KPFEXE").i16(136).i32(-1).z("spare").i32(0x7FFFFFF0);
  messages.clear();
  Put("weather.dll", CompressBuffer(huge.b));
  ASSERT_TRUE(ReadPlugin(Path("weather.dll")));
  EXPECT_EQ(messages, (std::vector<std::string>{"Error decoding file"}));
  EXPECT_FALSE(Exists(Path("weather.exe")));
  // A cut zlib stream is no container at all.
  const auto packed = CompressBuffer(content);
  messages.clear();
  Put("weather.dll", std::vector<uint8_t>(packed.begin(), packed.begin() + std::ptrdiff_t(packed.size() / 2)));
  ASSERT_TRUE(ReadPlugin(Path("weather.dll")));
  EXPECT_TRUE(messages.empty());
  EXPECT_FALSE(Exists(Path("weather.exe")));
}

TEST_F(PluginTest, FlippedBytesNeverCrash) {
  const auto content = ContainerContent("1.2", kProgram, true).b;
  for (size_t i = 0; i < content.size(); ++i)
    for (uint8_t x : {0x01, 0x80, 0xFF}) {
      auto c = content;
      // Flipped before compressing; in the compressed stream the checksum would reject the change
      // before the record reader saw it.
      c[i] ^= x;
      Put("weather.dll", CompressBuffer(c));
      ReadPlugin(Path("weather.dll"));
    }
}

TEST_F(PluginTest, AProgramThatCannotBeWrittenSaysSo) {
  Put("weather.dll", CompressBuffer(ContainerContent("1.2", kProgram).b));
  QDir(QString::fromStdString(Path(""))).mkdir("weather.exe");  // a folder where the program goes
  // Failing to write the program is reported, but the plug-in itself still loads.
  ASSERT_TRUE(ReadPlugin(Path("weather.dll")));
  EXPECT_EQ(messages,
            (std::vector<std::string>{"Cannot upgrade plug-ins " + Path("weather.dll") + " You must manually delete it"}));
}

}  // namespace
}  // namespace tuvo
