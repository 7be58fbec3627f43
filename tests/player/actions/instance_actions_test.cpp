// Script actions beyond the one character: further characters and processes, sent
// variables, closing, the tray icon and its animation, and the saved program.
#include "player/actions/instance_actions.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "action_test_support.h"
#include "model/variables.h"
#include "player/actions/saved_program.h"
#include "player/actions/stream_actions.h"
#include "player/packed_program.h"
#include "player/player_test_support.h"
#include "util/rv_bitmap.h"

namespace tuvo {
namespace {

using testing::E;
using testing::Num;
using testing::P;
using testing::S;

// ---- the packed program, written byte by byte ----

void Put32(std::vector<uint8_t>& b, int32_t v) {
  // Lowest byte first, so 1000 becomes E8 03 00 00. The cast to unsigned keeps the shift well
  // defined for negative values: -7 becomes F9 FF FF FF.
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}
void PutZ(std::vector<uint8_t>& b, const std::string& s) {
  b.insert(b.end(), s.begin(), s.end());
  b.push_back(0);
}
// A record is its type, the length of its data and the data. The length covers the data alone, so
// anything written behind it is not counted.
void PutRecord(std::vector<uint8_t>& b, int32_t type, const std::string& data) {
  Put32(b, type);
  Put32(b, static_cast<int32_t>(data.size()));
  b.insert(b.end(), data.begin(), data.end());
}

// Stands for the player's own executable bytes, which come before the payload and have to be
// copied unchanged.
const std::string kStub = "#!stub-of-the-player";

// Everything up to the records, then the records of tail, the end record and trailer.
std::vector<uint8_t> Program(const std::vector<uint8_t>& records) {
  // Lays out a whole program: the stub, then the header with a length-prefixed mark, three
  // zero-ended texts and the flags, then the given records, the end record and the trailer. The
  // tests build both input and expected output with it, so the two can be compared byte for byte.
  std::vector<uint8_t> b(kStub.begin(), kStub.end());
  const int32_t offset = static_cast<int32_t>(b.size());
  Put32(b, 3);
  b.insert(b.end(), {'P', 'R', 'J'});
  PutZ(b, "4.0");
  PutZ(b, "A friend");
  PutZ(b, "Buddy");
  Put32(b, 9);
  b.insert(b.end(), records.begin(), records.end());
  // The end record is a type alone, without a length.
  Put32(b, 255);
  // The payload's start, 20 for this stub. Together with the number after it, it fills the last
  // eight bytes, so the payload can be found from the end of the file.
  Put32(b, offset);
  Put32(b, 130);
  return b;
}

// Three records in a row: an embedded file, an old variable value and one more that is not a
// variable. A save must drop the middle one and keep the two around it.
std::vector<uint8_t> EmbeddedAndOldValue() {
  std::vector<uint8_t> r;
  PutRecord(r, 202, "abc");
  // The file's name follows its record and is not part of the length, so code that steps over a
  // 202 by its length alone would land on the name.
  PutZ(r, "notes.txt");
  std::string old;
  {
    // An old value for variable 1000: the id, a byte 0 for an integer, then 111. A save must not
    // let this number through.
    std::vector<uint8_t> v;
    Put32(v, 1000);
    v.push_back(0);
    Put32(v, 111);
    old.assign(v.begin(), v.end());
  }
  PutRecord(r, 203, old);
  PutRecord(r, 109, "dl");
  return r;
}

// The value record expected for an integer. Its length is 9: four bytes of id, one of type and
// four of value.
std::vector<uint8_t> IntRecord(int32_t id, int32_t value) {
  std::vector<uint8_t> r;
  Put32(r, 203);
  Put32(r, 9);
  Put32(r, id);
  r.push_back(0);
  Put32(r, value);
  return r;
}

// The value record expected for a text, with type byte 1. The closing zero counts towards the
// length, so "Ann" gives 5 + 3 + 1 = 9.
std::vector<uint8_t> TextRecord(int32_t id, const std::string& text) {
  std::vector<uint8_t> r;
  Put32(r, 203);
  Put32(r, static_cast<int32_t>(5 + text.size() + 1));
  Put32(r, id);
  r.push_back(1);
  PutZ(r, text);
  return r;
}

// A file that can't be opened gives an empty result, not an error.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
// The stream is a temporary, so the file is written and closed before its mode is set. The mode is
// set explicitly because the one given at creation depends on the process's umask.
void WriteFile(const std::string& path, const std::vector<uint8_t>& b, mode_t mode = 0755) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  ::chmod(path.c_str(), mode);
}

// Four variables that differ in what a save does with them; the tests reach them by their position
// in the project. Saving works on InitialValue and Persistent, not on the current Value, which
// stays at 0 or empty here.
class SavedProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    Add(1000, "COUNT", vtInteger, vkUser);  // id 1000 is the one the old record held
    Add(1001, "NAME", vtString, vkUser);
    Add(1002, "LOOSE", vtInteger, vkUser);
    Add(1003, "CURRENT_LEFT", vtInteger, vkSystem);
  }
  TTuvoVariable& Add(int32_t id, const std::string& name, uint8_t type, uint8_t kind) {
    auto v = std::make_unique<TTuvoVariable>();
    v->Id = id;
    v->Name = name;
    v->ValueType = type;
    v->Kind = kind;
    v->Value = type == vtInteger ? TVariant(int32_t{0}) : TVariant(std::string());
    project.Variables.push_back(std::move(v));
    return *project.Variables.back();
  }
  TTuvoVariable& Var(int i) { return *project.Variables[static_cast<size_t>(i)]; }
  // Marks COUNT, NAME and CURRENT_LEFT to be kept and leaves LOOSE out, so a save should write two
  // records, 1000 and 1001.
  void KeepValues() {
    Var(0).InitialValue = int32_t{42};
    Var(0).Persistent = true;
    Var(1).InitialValue = std::string("Ann");
    Var(1).Persistent = true;
    Var(3).InitialValue = int32_t{5};
    Var(3).Persistent = true;  // a system variable is never written
  }
  TKPF project;
};

// Saves a program, then saves the result again, as happens when a saved program saves itself.
TEST_F(SavedProgram, EmbeddedFilesAreKeptAndVariableRecordsReplaced) {
  KeepValues();
  std::vector<uint8_t> out;
  TSavedProgramTexts texts;
  ASSERT_TRUE(BuildSavedProgram(Program(EmbeddedAndOldValue()), project, out, &texts));
  std::vector<uint8_t> records;
  PutRecord(records, 202, "abc");
  PutZ(records, "notes.txt");
  // The 109 record came after the old value in the input. The new values go behind the kept
  // records and not into the old one's place.
  PutRecord(records, 109, "dl");
  for (uint8_t b : IntRecord(1000, 42)) records.push_back(b);
  for (uint8_t b : TextRecord(1001, "Ann")) records.push_back(b);
  EXPECT_EQ(out, Program(records));
  EXPECT_EQ(texts.EditorVersion, "4.0");
  EXPECT_EQ(texts.Description, "A friend");
  EXPECT_EQ(texts.Title, "Buddy");
  EXPECT_EQ(texts.Flags, 9);

  // Saved again with other values: only the last save's records are there.
  Var(0).InitialValue = int32_t{-7};
  // NAME is no longer kept, so its record from the first save must vanish and not be carried over.
  Var(1).Persistent = false;
  std::vector<uint8_t> again;
  // The input is the output of the first save, so its value records are now the old ones to be
  // dropped.
  ASSERT_TRUE(BuildSavedProgram(out, project, again));
  std::vector<uint8_t> last;
  PutRecord(last, 202, "abc");
  PutZ(last, "notes.txt");
  PutRecord(last, 109, "dl");
  for (uint8_t b : IntRecord(1000, -7)) last.push_back(b);
  EXPECT_EQ(again, Program(last));
}

// With nothing to add or drop, the output equals the input, including the end record and the
// trailer.
TEST_F(SavedProgram, WithNoPersistentVariableTheListStillEnds) {
  std::vector<uint8_t> out;
  ASSERT_TRUE(BuildSavedProgram(Program({}), project, out));
  EXPECT_EQ(out, Program({}));
}

// Feeds the builder damaged programs. It must return false or give a result with a proper trailer.
TEST_F(SavedProgram, AProgramWithoutPayloadOrWithABadLengthGivesNothing) {
  std::vector<uint8_t> plain(kStub.begin(), kStub.end());
  // Starts with a byte in it, to show that a failure empties the output and doesn't leave earlier
  // content.
  std::vector<uint8_t> out{1};
  EXPECT_FALSE(BuildSavedProgram(plain, project, out));
  EXPECT_TRUE(out.empty());
  // Every cut of the trailer-less tail and every flipped byte either builds a
  // program that ends properly or nothing; none reads past the buffer.
  const std::vector<uint8_t> good = Program(EmbeddedAndOldValue());
  for (size_t cut = 0; cut < good.size(); ++cut) {
    std::vector<uint8_t> b(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
    if (BuildSavedProgram(b, project, out)) {
      // The trailer's last number is stored lowest byte first, so its 130 is the fourth byte from
      // the end.
      EXPECT_EQ(out.end()[-4], 130);
    }
  }
  // Starts behind the stub, because the stub's bytes are plain content to be copied and hold no
  // lengths or offsets.
  for (size_t i = kStub.size(); i < good.size(); ++i) {
    std::vector<uint8_t> b = good;
    b[i] ^= 0x80;
    if (BuildSavedProgram(b, project, out)) {
      EXPECT_EQ(out.end()[-4], 130);
    }
  }
  // A record length past the trailer.
  std::vector<uint8_t> records;
  Put32(records, 202);
  // Claims 1048576 bytes of data where the end record and the trailer are all that follow.
  Put32(records, 1 << 20);
  EXPECT_FALSE(BuildSavedProgram(Program(records), project, out));
  std::vector<uint8_t> negative;
  Put32(negative, 7);
  // Taken as it is, a length of -4 would move the reading position backwards.
  Put32(negative, -4);
  EXPECT_FALSE(BuildSavedProgram(Program(negative), project, out));
}

// Covers the file side of a save: when it can't be completed, the target must keep its earlier
// content or stay absent.
TEST_F(SavedProgram, TheFileIsReplacedWholeOrNotAtAll) {
  QTemporaryDir dir;
  const std::string folder = dir.path().toStdString();
  const std::string own = folder + "/own", target = folder + "/saved";
  // 0751 differs from the default mode of WriteFile, so the check on the target can't pass by
  // accident.
  WriteFile(own, Program(EmbeddedAndOldValue()), 0751);
  KeepValues();
  // A new file takes the running program's execute bits.
  ASSERT_TRUE(SaveProgramWithVariables(own, target, project));
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0751u);
  const std::vector<uint8_t> first = ReadFile(target);

  // A corrupt length in the running program leaves the saved one as it was.
  std::vector<uint8_t> bad;
  Put32(bad, 202);
  Put32(bad, 1 << 20);
  WriteFile(own, Program(bad));
  EXPECT_FALSE(SaveProgramWithVariables(own, target, project));
  EXPECT_EQ(ReadFile(target), first);
  // No payload: nothing is written, not even a new file.
  WriteFile(own, std::vector<uint8_t>(kStub.begin(), kStub.end()));
  EXPECT_FALSE(SaveProgramWithVariables(own, folder + "/none", project));
  EXPECT_FALSE(std::filesystem::exists(folder + "/none"));
  // A read-only program is not replaced.
  WriteFile(own, Program({}));
  ::chmod(target.c_str(), 0555);
  // A user such as root may write in spite of the mode bits, and the refusal can't be tested then.
  if (::access(target.c_str(), W_OK) != 0) {
    EXPECT_FALSE(SaveProgramWithVariables(own, target, project));
    EXPECT_EQ(ReadFile(target), first);
  }
  // A folder that cannot be written to.
  EXPECT_FALSE(SaveProgramWithVariables(own, folder + "/no/such/folder/x", project));
  // No temporary file is ever left behind.
  int entries = 0;
  // The folder should hold just own and saved, although several saves into it failed.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    EXPECT_EQ(entry.path().filename().string().rfind(".tuvo-save", 0), std::string::npos);
    ++entries;
  }
  EXPECT_EQ(entries, 2);
}

// Goes the full way round: values are saved into a program, and the program is then loaded into a
// second project.
TEST_F(SavedProgram, TheSavedProgramStartsWithTheSavedValues) {
  QTemporaryDir dir;
  const std::string own = dir.path().toStdString() + "/own", target = dir.path().toStdString() + "/saved";
  WriteFile(own, Program(EmbeddedAndOldValue()));
  KeepValues();
  ASSERT_TRUE(SaveProgramWithVariables(own, target, project));
  TKPF fresh;
  // The copies have the same ids but begin at 0 or empty, and InitialValue and Persistent are not
  // taken over. A 42 found later must therefore come from the file.
  for (const auto& v : project.Variables) {
    auto copy = std::make_unique<TTuvoVariable>();
    copy->Id = v->Id;
    copy->Name = v->Name;
    copy->Kind = v->Kind;
    copy->ValueType = v->ValueType;
    copy->Value = v->ValueType == vtInteger ? TVariant(int32_t{0}) : TVariant(std::string());
    fresh.Variables.push_back(std::move(copy));
  }
  const std::string folder = dir.path().toStdString() + "/files/";
  QDir().mkpath(QString::fromStdString(folder));
  // The callback ignores the stream it is given, because fresh already has its variables.
  ASSERT_TRUE(LoadPackedProgram(fresh, target, folder, [](TStream&) {}));
  EXPECT_EQ(fresh.Variables[0]->AsInteger(), 42);
  EXPECT_EQ(fresh.Variables[1]->AsText(), "Ann");
  // CURRENT_LEFT was marked with 5, but as a system variable it was not written, so it still has
  // its starting value.
  EXPECT_EQ(fresh.Variables[3]->AsInteger(), 0);
  EXPECT_EQ(ReadFile(folder + "notes.txt"), (std::vector<uint8_t>{'a', 'b', 'c'}));
}

// ---- the actions on a character ----

class InstanceActions : public ::testing::Test {
 protected:
  // Builds a player whose links to the outside are replaced by callbacks that write to the lists
  // below. The folder is given to the player and the runner separately, as each holds its own.
  // Handle 1 is what shows up as the parent in the logs.
  void SetUp() override {
    testing::ResetPlayerProcess();
    e = std::make_unique<testing::RecordingPlayer>();
    e->AfterConstruction();
    e->Handle = 1;
    e->ProjectFolder = dir.path().toStdString() + "/";
    e->Runner().ProjectFolder = e->ProjectFolder;
    WriteFile(dir.path().toStdString() + "/other.kpf", {1, 2, 3});
    TInstanceActionHost host;
    host.RunInstance = [this](const std::string& file) {
      started.push_back(file);
      return true;
    };
    host.AddInstance = [this](const std::string& file) { return e->AddInstance(file); };
    // Read at the time of the call, so a test can set own after the actions are installed.
    host.OwnFile = [this] { return own; };
    host.PostTerminate = [this] { ++terminates; };
    host.CurrentSurface = [this](QImage& picture, int32_t& colour, bool& transparent) {
      if (surface.isNull()) return false;
      picture = surface;
      // The top byte is set on purpose, to show that the tray action clears it.
      colour = static_cast<int32_t>(0xAB00FF00);
      transparent = true;
      return true;
    };
    InstallInstanceActions(e->Runner(), *e, std::move(host));
    e->OnTrayIcon = [this](TCustomKPFPlayer*, const QImage* b, int32_t colour, bool use) {
      // The alpha byte is masked off. A missing picture is noted as 0xFFFFFFFF, which no masked
      // pixel can equal.
      icons.push_back(b ? b->pixel(0, 0) & 0xFFFFFF : 0xFFFFFFFFu);
      colours.push_back(colour);
      (void)use;
    };
    make = std::make_unique<testing::ScriptMaker>(*e, e->Runner());
    SystemValues().LastError = 0;
  }
  void TearDown() override {
    make.reset();
    e.reset();
  }
  // Adds an animation with one plain 2 by 2 frame for each colour, so a single pixel tells which
  // frame reached the tray.
  TTuvoEvent& Animation(const std::string& name, const std::vector<QRgb>& colours) {
    auto a = NewTuvoEvent();
    a->Id = int32_t(e->Animations.size() + 1);
    a->Name = name;
    for (QRgb c : colours) {
      auto f = NewTuvoFrame();
      QImage img(2, 2, QImage::Format_ARGB32);
      img.fill(QColor::fromRgb(c));
      f->Picture = std::make_shared<TRVBitmap>();
      f->Picture->Assign(img);
      f->Delay = 3;
      a->Frames.push_back(std::move(f));
    }
    e->Animations.push_back(std::move(a));
    return *e->Animations.back();
  }

  QTemporaryDir dir;
  std::string own;
  std::unique_ptr<testing::RecordingPlayer> e;
  std::unique_ptr<testing::ScriptMaker> make;
  std::vector<std::string> started;
  std::vector<uint32_t> icons;
  std::vector<int32_t> colours;
  // Null until a test fills it, and CurrentSurface reports failure as long as it is.
  QImage surface;
  int terminates = 0;
};

// Relative names are looked up in the project folder and passed on as full paths. Asking twice for
// the same file starts it twice.
TEST_F(InstanceActions, RunInstanceStartsOnlyFilesThatAreThere) {
  make->Run(scRunInstance, {S("other.kpf")});
  make->Run(scRunInstance, {S("missing.kpf")});  // not found: not started
  make->Run(scRunInstance, {S("other.kpf")});
  const std::string file = dir.path().toStdString() + "/other.kpf";
  EXPECT_EQ(started, (std::vector<std::string>{file, file}));
}

// The child has handle 7, and the callbacks stand for the program that manages the characters.
// What is checked is how the actions turn script values into handles, and handles into the right
// callback arguments.
TEST_F(InstanceActions, AddedCharactersGetHandlesThatSendAndCloseReach) {
  testing::RecordingPlayer child;
  child.AfterConstruction();
  child.Handle = 7;
  e->OnFindPlayer = [&](TEngineHandle h) -> TCustomKPFPlayer* { return h == 7 ? &child : nullptr; };
  std::vector<std::string> added;
  e->OnAddPlayer = [&](TEngineHandle parent, const std::string& file, TStream* stream) -> TCustomKPFPlayer* {
    // Notes the parent's handle, the file and whether a stream was given, as in
    // "1:/folder/other.kpf".
    added.push_back(std::to_string(parent) + ":" + file + (stream ? ":stream" : ""));
    return &child;
  };
  std::vector<std::pair<TCustomKPFPlayer*, std::string>> sent;
  e->OnBroadcastVariable = [&](TCustomKPFPlayer* source, TCustomKPFPlayer* target, TTuvoVariable* v) {
    EXPECT_EQ(source, e.get());
    sent.emplace_back(target, v->Name);
  };
  std::vector<std::pair<TEngineHandle, TCustomKPFPlayer*>> closed;
  e->OnCloseInstances = [&](TEngineHandle parent, TCustomKPFPlayer* c) { closed.emplace_back(parent, c); };

  make->Run(scAddInstance, {S("other.kpf"), make->V("CHILD")});
  // An empty name skips the search for a file and is passed on as it is.
  make->Run(scAddInstance, {S("")});  // the program's own character again; no result asked
  make->Run(scAddInstance, {S("missing.kpf"), make->V("NONE")});
  // missing.kpf left no entry, so a file that isn't there doesn't reach the callback. SpawnCounter
  // likewise counts two.
  EXPECT_EQ(added, (std::vector<std::string>{"1:" + dir.path().toStdString() + "/other.kpf", "1:"}));
  EXPECT_EQ(e->SpawnCounter, 2);
  EXPECT_EQ(make->Value("CHILD"), 7);

  make->Variable("MSG");
  make->Run(scSendVariable, {make->V("CHILD"), make->V("MSG")});
  // -1 stands for everybody: the callback gets a null target in place of one character.
  make->Variable("ALL").SetValue(TVariant(int32_t{-1}));
  make->Run(scSendVariable, {make->V("ALL"), make->V("MSG")});
  EXPECT_EQ(sent, (std::vector<std::pair<TCustomKPFPlayer*, std::string>>{{&child, "MSG"}, {nullptr, "MSG"}}));
  make->Run(scCloseInstance, {make->V("CHILD")});
  make->Run(scCloseChildInstances);
  // Closing one character passes parent 0 and that character; closing the children passes this
  // player's own handle and null.
  EXPECT_EQ(closed, (std::vector<std::pair<TEngineHandle, TCustomKPFPlayer*>>{{0, &child}, {1, nullptr}}));

  // Handles that name nothing reach nobody.
  make->Variable("BOGUS").SetValue(TVariant(int32_t{0x12345}));
  make->Run(scCloseInstance, {make->V("BOGUS")});
  EXPECT_EQ(SystemValues().LastError, 1);
  SystemValues().LastError = 0;
  make->Run(scSendVariable, {make->V("BOGUS"), make->V("MSG")});
  EXPECT_EQ(SystemValues().LastError, 1);
  // The failed calls set LastError and stopped before the callbacks.
  EXPECT_EQ(closed.size(), 2u);
  EXPECT_EQ(sent.size(), 2u);

  // From a stream of the scripts' own; a handle that names no stream starts nothing.
  make->Variable("STREAM").SetValue(TVariant(e->Runner().Streams().New()));
  make->Run(scAddInstanceFromStream, {make->V("STREAM"), make->V("FROM")});
  // Without a file name the text between the colons is empty.
  EXPECT_EQ(added.back(), "1::stream");
  EXPECT_EQ(make->Value("FROM"), 7);
  make->Run(scAddInstanceFromStream, {make->V("BOGUS"), make->V("FROM")});
  EXPECT_EQ(added.size(), 3u);
}

// The player's callbacks for finding, adding, sending and closing are not set in this test. The
// lines must get by without them, and CHILD stays 0.
TEST_F(InstanceActions, WithoutHostCallbacksTheActionsDoNothing) {
  make->Run(scAddInstance, {S("other.kpf"), make->V("CHILD")});
  make->Run(scSendVariable, {make->V("CHILD"), make->V("CHILD")});
  make->Run(scCloseChildInstances);
  make->Run(scShowTrayBalloon, {S("t"), S("x"), E("1"), E("5")});
  make->Run(scResetTrayIcon);
  EXPECT_EQ(make->Value("CHILD"), 0);
}

// Ending the program is asked for through the host's callback, and not again once the player is
// closing.
TEST_F(InstanceActions, TerminatePostsUnlessClosing) {
  make->Run(scTerminate);
  EXPECT_EQ(terminates, 1);
  e->Closing = true;
  // There are two closing marks. With the runner's one detached the line is not skipped, so it is
  // the action's own look at the player that stops the second call.
  e->Runner().Closing = nullptr;  // the line still runs; the engine is closing
  make->Run(scTerminate);
  EXPECT_EQ(terminates, 1);
}

// The timer's routine is called directly, so the test doesn't depend on real time.
TEST_F(InstanceActions, TrayAnimationShowsItsFramesInOrder) {
  make->Run(scStopTrayAnimation);  // before any animation: nothing
  // The timer is made by the first play, so stopping before that must cope with there being none.
  EXPECT_EQ(e->TrayTimer, nullptr);
  Animation("Blink", {0xFF0000, 0x00FF00, 0x0000FF});
  make->Run(scPlayTrayIconAnimation, {P("blink")});
  ASSERT_NE(e->TrayTimer, nullptr);
  EXPECT_TRUE(e->TrayTimer->isActive());
  // A frame's delay counts hundredths of a second and the timer takes milliseconds: 3 becomes 30.
  EXPECT_EQ(e->TrayTimer->interval(), 30);
  e->TrayAnimationTimer();
  e->TrayAnimationTimer();
  e->TrayAnimationTimer();  // round again
  // Play has already shown the first frame, so three ticks give the second, the third and the
  // first again: four icons in all.
  EXPECT_EQ(icons, (std::vector<uint32_t>{0xFF0000, 0x00FF00, 0x0000FF, 0xFF0000}));
  make->Run(scStopTrayAnimation);
  EXPECT_FALSE(e->TrayTimer->isActive());
  EXPECT_EQ(e->TrayFrameCounter, 0);
  EXPECT_EQ(icons.size(), 4u);  // the icon keeps its picture
  // An unknown name neither starts the stopped timer nor touches the icon.
  make->Run(scPlayTrayIconAnimation, {P("NoSuch")});
  EXPECT_FALSE(e->TrayTimer->isActive());
  EXPECT_EQ(icons.size(), 4u);
}

TEST_F(InstanceActions, TrayIconFromAFrameASurfaceOrTheApplication) {
  Animation("Face", {0x112233, 0x445566});
  // Frames count from 0, so 1 picks the second colour, 0x445566. The numbers 2 and -1 below lie
  // outside the two frames and leave the icon as it was.
  make->Run(scSetTrayIconFromAnimation, {P("FACE"), E("1")});
  make->Run(scSetTrayIconFromAnimation, {P("Face"), E("2")});   // past the frames
  make->Run(scSetTrayIconFromAnimation, {P("Face"), E("-1")});
  EXPECT_EQ(icons, (std::vector<uint32_t>{0x445566}));
  make->Run(scSetTrayIconFromSurface);  // no surface
  EXPECT_EQ(SystemValues().LastError, 1);
  surface = QImage(1, 1, QImage::Format_ARGB32);
  surface.fill(QColor::fromRgb(0x010203));
  make->Run(scSetTrayIconFromSurface);
  make->Run(scResetTrayIcon);
  // Going back to the application's own icon is done with a null picture, noted as 0xFFFFFFFF.
  EXPECT_EQ(icons, (std::vector<uint32_t>{0x445566, 0x010203, 0xFFFFFFFFu}));
  EXPECT_EQ(colours[1], 0x0000FF00);  // the top byte cleared
}

// Setting a saved value changes what the program will start with next time, and scSaveExecutable
// then writes it to a file. In a preview neither has an effect.
TEST_F(InstanceActions, SavedValuesAreKeptOutsideAPreviewAndSaved) {
  own = dir.path().toStdString() + "/own";
  WriteFile(own, Program({}));
  TTuvoVariable& count = make->Variable("COUNT");
  TTuvoVariable& name = make->Variable("NAME", vtString);
  const std::string target = dir.path().toStdString() + "/saved";

  e->Runner().IsPreview = true;
  make->Run(scSetSavedText, {make->TV("NAME"), S("Ann")});
  make->Run(scSaveExecutable, {S(target)});
  EXPECT_FALSE(name.Persistent);
  EXPECT_FALSE(std::filesystem::exists(target));

  e->Runner().IsPreview = false;
  // The expression is worked out when the line runs, so 42 is kept and not the text "40+2".
  make->Run(scSetSavedNumber, {make->V("COUNT"), E("40+2")});
  make->Run(scSetSavedText, {make->TV("NAME"), S("Ann")});
  EXPECT_TRUE(count.Persistent);
  EXPECT_EQ(VarToInt(count.InitialValue), 42);
  EXPECT_EQ(count.AsInteger(), 0);  // the current value stays
  make->Run(scSaveExecutable, {S(target)});
  // The ids are taken from the variables, because the script maker chose them. The two records
  // follow the order in which the variables were made.
  std::vector<uint8_t> records = IntRecord(count.Id, 42);
  for (uint8_t b : TextRecord(name.Id, "Ann")) records.push_back(b);
  EXPECT_EQ(ReadFile(target), Program(records));
  // The title comes from the header of the program just saved and is taken over into the player.
  EXPECT_EQ(e->Title, "Buddy");
  EXPECT_EQ(SystemValues().LastError, 0);

  // A running program that carries no payload: nothing written, LAST_ERROR.
  WriteFile(own, std::vector<uint8_t>(kStub.begin(), kStub.end()));
  make->Run(scSaveExecutable, {S(dir.path().toStdString() + "/other")});
  EXPECT_FALSE(std::filesystem::exists(dir.path().toStdString() + "/other"));
  EXPECT_EQ(SystemValues().LastError, 1);
}

}  // namespace
}  // namespace tuvo
