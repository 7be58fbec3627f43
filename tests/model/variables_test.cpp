/*
 * Checks the variables of a project: their two record layouts, the conversions on assignment, the
 * system variables and the proxy settings they start with. Tests of the layouts write a variable
 * to a memory stream, compare or damage the bytes, and read them back. Those of the system
 * variables use a fixture with a fake desktop, a fixed clock and recording handlers. System values
 * and hooks are shared by the whole process, so tests that change them have to reset them, or
 * later tests would see what is left.
 */
#include "model/variables.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <memory>

#include "model/byte_builder.h"
#include "model/fake_desktop.h"
#include "model/kpf.h"
#include "model/records.h"
#include "platform/registry.h"

namespace tuvo {
namespace {

using test::Bytes;

// The type must be set before the value, because SetValue converts to it: the text "77" given to
// an integer variable is stored as the number 77.
std::unique_ptr<TTuvoVariable> UserVariable(int32_t id, const std::string& name, uint8_t type, TVariant value) {
  auto v = std::make_unique<TTuvoVariable>();
  v->Id = id;
  v->Name = name;
  v->ValueType = type;
  v->SetValue(value);
  return v;
}

TEST(VariableRecords, GoldenBytes) {
  struct Case {
    const char* what;
    int32_t id;
    std::string name;
    uint8_t type;
    TVariant value;
    bool compact;
    std::vector<uint8_t> bytes;
  };
  // Compact records hold the id, a name with a length byte, one byte of flags and the bare value.
  // Full records state the type and the size of the value before it; for a string the size counts
  // the closing zero, so "Bob" takes 4.
  const Case cases[] = {
      {"compact integer", 3, "Count", vtInteger, int32_t{42}, true, Bytes().I32(3).Short("Count").U8(0).I32(42)},
      {"compact string", 9, "Who", vtString, std::string("Bob"), true, Bytes().I32(9).Short("Who").U8(1).Z("Bob")},
      {"compact negative", 1, "N", vtInteger, int32_t{-1}, true, Bytes().I32(1).Short("N").U8(0).I32(-1)},
      {"full integer", 3, "Count", vtInteger, int32_t{42}, false,
       Bytes().I32(3).Z("Count").Z("").U8(0).I32(0).U8(0).I32(4).I32(42)},
      {"full string", 9, "Who", vtString, std::string("Bob"), false,
       Bytes().I32(9).Z("Who").Z("").U8(0).I32(0).U8(1).I32(4).Z("Bob")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto v = UserVariable(c.id, c.name, c.type, c.value);
    TMemoryStream s;
    v->SaveToStream(s, c.compact);
    EXPECT_EQ(s.Bytes(), c.bytes);
    s.SetPosition(0);
    TTuvoVariable back;
    // Set to true beforehand, so the check at the end proves that loading resets it.
    back.Persistent = true;
    back.LoadFromStream(s, c.compact);
    // Nothing may be left over, since the next record in a file starts right where this one ends.
    EXPECT_EQ(s.Remaining(), 0);
    EXPECT_EQ(back.Id, c.id);
    EXPECT_EQ(back.Name, c.name);
    EXPECT_EQ(back.ValueType, c.type);
    EXPECT_EQ(back.Value, v->Value);
    // The loaded value also becomes the initial value.
    EXPECT_EQ(back.InitialValue, v->Value);
    EXPECT_FALSE(back.Persistent);
  }
}

TEST(VariableRecords, CompactFlagsCarryTypeKindAndTwoBitsOfTheSystemIndex) {
  // bit 0 type 1, bits 1-2 kind 2, bits 3-7 0b11011: the reader keeps bits 3-4 only.
  TMemoryStream s(Bytes().I32(5).Short("x").U8(1 | (2 << 1) | (0x1B << 3)).Z("v"));
  // The flag byte is 1 + 4 + 216 = 221. Its top five bits hold 27, and 27 & 3 = 3 is the index
  // expected below, so this form can carry only the indexes 0 to 3.
  TTuvoVariable v;
  v.LoadFromStream(s, true);
  EXPECT_EQ(v.ValueType, vtString);
  EXPECT_EQ(v.Kind, 2);
  EXPECT_EQ(v.SystemIndex, 3);
}

// The length of the name is a single byte, so a longer name has to be cut before the length is
// written; otherwise the reader would lose its place in the record.
TEST(VariableRecords, LongNamesAreCutTo255InTheCompactForm) {
  auto v = UserVariable(1, std::string(300, 'n'), vtInteger, int32_t{1});
  TMemoryStream s;
  v->SaveToStream(s, true);
  s.SetPosition(0);
  TTuvoVariable back;
  back.LoadFromStream(s, true);
  EXPECT_EQ(back.Name, std::string(255, 'n'));
}

TEST(VariableRecords, FullFormSkipsAValueOfAnotherType) {
  TMemoryStream s(Bytes().I32(2).Z("odd").Z("x").U8(0).I32(0).U8(7).I32(3).U8(1).U8(2).U8(3).I32(0x55));
  TTuvoVariable v;
  v.LoadFromStream(s, false);
  EXPECT_EQ(v.ValueType, 7);
  // Type 7 is neither integer nor string, so its 3 bytes are passed over by their stated size. The
  // position must be exactly 4 bytes before the end, where the next number begins.
  EXPECT_EQ(s.Position(), s.Size() - 4);
  EXPECT_EQ(ReadInteger(s), 0x55);
  // A value size beyond the data is refused.
  TMemoryStream forged(Bytes().I32(2).Z("odd").Z("").U8(0).I32(0).U8(7).I32(1000).U8(1));
  // The record claims 1000 bytes of value and holds one. Skipping must check the size against what
  // remains.
  EXPECT_THROW(v.LoadFromStream(forged, false), EReadError);
}

TEST(VariableRecords, TruncationAtEveryOffsetRaisesReadErrorAndKeepsTheVariable) {
  for (bool compact : {true, false}) {
    for (uint8_t type : {vtInteger, vtString}) {
      auto v = UserVariable(3, "Name", type, std::string("77"));
      TMemoryStream s;
      v->SaveToStream(s, compact);
      const std::vector<uint8_t> full = s.Bytes();
      // Stops one short of the full size, so each cut loses at least the last byte and none of
      // them is a valid record.
      for (size_t keep = 0; keep < full.size(); ++keep) {
        SCOPED_TRACE(testing::Message() << compact << " " << int(type) << " " << keep);
        TMemoryStream cut(std::vector<uint8_t>(full.begin(), full.begin() + static_cast<long>(keep)));
        TTuvoVariable back;
        back.Id = 99;
        EXPECT_THROW(back.LoadFromStream(cut, compact), EReadError);
        // The id is the first thing in a record, yet it must still be 99 after a cut near the end.
        // Loading therefore may not store a field until the whole record has been read.
        EXPECT_EQ(back.Id, 99);
      }
    }
  }
}

// A text has to be a number as a whole: "12abc" gives 0 and not 12. A number too large for 32 bits
// gives 0 too.
TEST(VariableValues, AssignmentConvertsByValueType) {
  struct Case {
    uint8_t type;
    TVariant assigned;
    TVariant stored;
  };
  // A fraction assigned to an integer variable gives 0 and is not rounded, unlike VarToInt, which
  // makes 4 of 3.5. The whole number 4.0 is accepted.
  const Case cases[] = {
      {vtInteger, std::string("12abc"), int32_t{0}},
      {vtInteger, std::string("-15"), int32_t{-15}},
      {vtInteger, std::string(""), int32_t{0}},
      {vtInteger, std::string("99999999999"), int32_t{0}},
      {vtInteger, 3.5, int32_t{0}},
      {vtInteger, 4.0, int32_t{4}},
      {vtInteger, int32_t{8}, int32_t{8}},
      {vtString, int32_t{5}, std::string("5")},
      {vtString, std::string("hi"), std::string("hi")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(VarToText(c.assigned));
    TTuvoVariable v;
    v.ValueType = c.type;
    v.SetValue(c.assigned);
    EXPECT_EQ(v.Value, c.stored);
    EXPECT_EQ(v.GetValue(), c.stored);
  }
  TTuvoVariable s;
  s.ValueType = vtString;
  s.SetValue(std::string("42x"));
  // A string variable converts when read, by the same rule of all or nothing.
  EXPECT_EQ(s.AsInteger(), 0);
  s.SetValue(std::string("42"));
  EXPECT_EQ(s.AsInteger(), 42);
  EXPECT_EQ(s.AsText(), "42");
  TTuvoVariable other;
  // A type that is neither integer nor string reads as empty text and as 0, whatever was assigned.
  other.ValueType = 5;
  other.SetValue(int32_t{3});
  EXPECT_EQ(other.AsText(), "");
  EXPECT_EQ(other.AsInteger(), 0);
}

TEST(VariablesSection, WritesOnlyUserVariablesWithTheRightCount) {
  TTuvoVariableList list;
  list.push_back(UserVariable(1, "a", vtInteger, int32_t{1}));
  // System variables are put between the two user variables, so the writer has to skip them both
  // in the records and in the count, which must be 2.
  AddSystemVariables(list, {});
  list.push_back(UserVariable(2, "b", vtString, std::string("t")));
  TMemoryStream compact;
  WriteVariables(compact, 3, list, true);
  EXPECT_EQ(compact.Bytes(), Bytes().I32(3).U8(2).I32(1).Short("a").U8(0).I32(1).I32(2).Short("b").U8(1).Z("t").get());
  TMemoryStream full;
  // In the full form the count takes four bytes where the compact form needs one.
  WriteVariables(full, 3, list, false);
  EXPECT_EQ(full.Bytes(), Bytes()
                              .I32(3).I32(2)
                              .I32(1).Z("a").Z("").U8(0).I32(0).U8(0).I32(4).I32(1)
                              .I32(2).Z("b").Z("").U8(0).I32(0).U8(1).I32(2).Z("t")
                              .get());
}

TEST(VariablesSection, LargeCountsUseTheLongCompactForm) {
  // The values lie on both sides of the limit: 254 is the largest count that fits the single byte,
  // since 255 there announces a 32-bit count after it.
  for (int n : {254, 255, 300}) {
    TTuvoVariableList list;
    for (int i = 0; i < n; ++i) list.push_back(UserVariable(i + 1, "v", vtInteger, int32_t{0}));
    TMemoryStream s;
    WriteVariables(s, n + 1, list, true);
    // Steps over the next id, which takes the first four bytes.
    s.SetPosition(4);
    if (n <= 254) {
      EXPECT_EQ(ReadByte(s), n);
    } else {
      EXPECT_EQ(ReadByte(s), 255);
      EXPECT_EQ(ReadInteger(s), n);
    }
    s.SetPosition(4);
    // The second argument is the least that one of these integer records can take: id 4, name
    // length 1, flags 1, value 4, so 10 bytes.
    int32_t count = ReadCompactCount(s, 4 + 1 + 1 + 4);
    EXPECT_EQ(count, n);
  }
}

// Gives each test a project with its system variables on a fake desktop. The hooks and handlers
// record their calls in the vectors below, so a test can check what an assignment set off.
class SystemVariables : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clears what an earlier test may have left in the shared values before the hooks go in.
    SystemVariableCleanup();
    auto& hooks = SystemVariableHooks();
    hooks = {};
    hooks.Now = [] {
      // The clock stands at Thursday, 29 February 2024, 13:45:07. The tm fields count months and
      // weekdays from 0, while the variables count from 1, so a month of 1 must read as 2 and a
      // weekday of 4 as 5.
      std::tm t{};
      t.tm_year = 2024 - 1900;
      t.tm_mon = 1;  // February
      t.tm_mday = 29;
      t.tm_hour = 13;
      t.tm_min = 45;
      t.tm_sec = 7;
      t.tm_wday = 4;  // Thursday
      return t;
    };
    // Returns the highest number the bound allows, which makes random values predictable: a bound
    // of 1900 gives 1899. The bounds are kept so that a test can show that no number was drawn.
    hooks.Random = [this](int32_t n) {
      randomBounds.push_back(n);
      return n - 1;
    };
    hooks.IsConnected = [] { return true; };
    hooks.DocumentsFolder = [] { return std::string("/home/u/Documents"); };
    hooks.OnWindowState = [this](bool minimize) { windowStates.push_back(minimize); };
    TVariableHandlers h;
    h.OnSetPosition = [this](int32_t x, int32_t y) { positions.push_back({x, y}); };
    // The name comes by reference, so the change made here goes back to the caller.
    h.OnSetAnimationName = [this](std::string& name) {
      names.push_back(name);
      name = "Renamed";
    };
    h.OnSetAnimationIndex = [this](int32_t& index) { indexes.push_back(index); };
    h.OnSetFrame = [this](int32_t index) { frames.push_back(index); };
    // The handlers have to be in place before the variables are made, because each variable
    // carries its own.
    project.VariableHandlers = h;
    project.AddSystemVariables();
  }
  void TearDown() override {
    // The hooks capture this fixture, so they must be gone before it is destroyed.
    SystemVariableHooks() = {};
    SystemVariableCleanup();
  }
  TTuvoVariable& Var(const std::string& name) {
    TTuvoVariable* v = project.VariableByName(name);
    EXPECT_NE(v, nullptr) << name;
    return *v;
  }
  // The result of the last window walk is remembered. Without forgetting it, a test that changes
  // the windows between two reads could get the earlier answer.
  TVariant Read(const std::string& name) {
    ForgetWindowWalk();  // a new turn of the event loop
    return Var(name).GetValue();
  }

  // Declared before the project, so it exists when the project is made and is destroyed after it.
  test::FakeDesktop desktop;
  TKPF project;
  std::vector<int32_t> randomBounds;
  std::vector<bool> windowStates;
  std::vector<std::pair<int32_t, int32_t>> positions;
  std::vector<std::string> names;
  std::vector<int32_t> indexes;
  std::vector<int32_t> frames;
};

TEST_F(SystemVariables, FiftyFromId65535WithTheirInitialValues) {
  ASSERT_EQ(project.Variables.size(), 50u);
  for (size_t i = 0; i < 50; ++i) {
    const TTuvoVariable& v = *project.Variables[i];
    // Ids follow the position in the list, from 65535 to 65584, so putting in a variable anywhere
    // but at the end would shift the ids of those behind it.
    EXPECT_EQ(v.Id, 65535 + static_cast<int32_t>(i));
    EXPECT_TRUE(v.IsSystem());
    // A string variable starts as the text "0", not as empty text.
    EXPECT_EQ(v.Value, v.ValueType == vtString ? TVariant(std::string("0")) : TVariant(int32_t{0})) << v.Name;
    EXPECT_TRUE(v.OnSetPosition != nullptr);
  }
  EXPECT_EQ(project.Variables[0]->Kind, vkSystemFixed);
  EXPECT_EQ(project.Variables[2]->Kind, vkSystem);
  // Two variables share the name; the name finds the second (taskbar window top).
  EXPECT_EQ(project.VariableByName("TASKBAR_TOP")->SystemIndex, 47);
  // The id leads to position 65556 - 65535 = 21, yet the system index there is 22: position and
  // index are different numbers and must not be swapped.
  EXPECT_EQ(project.VariableById(65556)->SystemIndex, 22);
  EXPECT_EQ(project.VariableByName("mydocument_folder")->SystemIndex, 39);
  EXPECT_EQ(project.VariableByName("Taskbar_Right")->SystemIndex, 49);
  EXPECT_EQ(project.VariableByName("Taskbar_Bottom")->SystemIndex, 50);
  EXPECT_EQ(project.VariableById(65584)->Name, "Random_Screen_Height");
}

TEST_F(SystemVariables, ValuesReadAgainstTheDesktopAndTheProcessValues) {
  // The first window is active and visible, yet the values expected below are those of window 22:
  // a window with this title is passed over.
  desktop.windows = {{11, "$zemI_531204$", {5, 5, 50, 50}, true, false},
                     {22, "Editor", {100, 150, 900, 700}, true, false}};
  desktop.active = 11;
  auto& sv = SystemValues();
  sv.Proxy = "proxy";
  sv.ProxyPort = "8080";
  sv.CurrentTimer = 12;
  sv.CurrentLeft = 30;
  sv.CurrentTop = 40;
  sv.CurrentWidth = 20;
  sv.CurrentHeight = 80;
  sv.LastKeyboard = 65;
  sv.MouseButton = 2;
  sv.AnimationName = "Walk";
  sv.AnimationIndex = 3;
  sv.WindowState = 1;
  sv.FrameIndex = 4;
  sv.DrawCount = 17;
  sv.LastError = 404;
  sv.LastErrorText = "not found";
  sv.ProxyUsername = "user";
  sv.ProxyPassword = "secret";
  struct Case {
    const char* name;
    TVariant value;
  };
  // The last two rows come from the size of the animation: 1920 - 20 = 1900 positions across and
  // 1080 - 80 = 1000 down, and the random hook picks the last of each, 1899 and 999. The taskbar
  // rows describe the strip from 1040 to 1080 that the work area leaves free.
  const Case cases[] = {
      {"Screen_Width", 1920},
      {"Screen_Height", 1080},
      {"Connected", 1},
      {"Current_Hour", 13},
      {"Current_Minute", 45},
      {"Current_Second", 7},
      {"Current_Day", 29},
      {"Current_Month", 2},
      {"Current_Year", 2024},
      {"Current_Day_of_Week", 5},
      {"Random_Number", 65534},
      {"Proxy", std::string("proxy")},
      {"Proxy_Port", std::string("8080")},
      {"Current_Timer", 12},
      {"Current_Left", 30},
      {"Current_Top", 40},
      {"Current_Width", 20},
      {"Current_Height", 80},
      {"Last_Keyboard", 65},
      {"Current_Mouse_X", 100},
      {"Current_Mouse_Y", 200},
      {"Active_Window_Top", 150},
      {"Active_Window_Left", 100},
      {"Active_Window_Bottom", 700},
      {"Active_Window_Right", 900},
      {"Current_Mouse_Button", 2},
      {"Screen_Mouse_X", 100},
      {"Screen_Mouse_Y", 200},
      {"Current_Animation_Name", std::string("Walk")},
      {"Current_Animation_Index", 3},
      {"Current_Window_State", 1},
      {"Active_Window_ID", 22},
      {"Current_Frame_Index", 4},
      {"Current_Draw_Count", 17},
      {"Last_Error", 404},
      {"Last_Error_Text", std::string("not found")},
      {"MyDocument_Folder", std::string("/home/u/Documents")},
      {"Parent_Handle", 0},
      {"Proxy_Username", std::string("user")},
      {"Proxy_Password", std::string("secret")},
      {"Current_Instance", 0},
      {"Current_Folder", std::string("0")},
      {"Current_Animation_Count", 0},
      {"Taskbar_Top", 1040},
      {"Taskbar_Left", 0},
      {"Taskbar_Bottom", 1080},
      {"Taskbar_Right", 1920},
      {"Random_Screen_Width", 1899},
      {"Random_Screen_Height", 999},
  };
  for (const Case& c : cases) EXPECT_EQ(Read(c.name), c.value) << c.name;
  EXPECT_EQ(project.VariableById(65556)->GetValue(), TVariant(1040));  // work area bottom
}

// A maximized window offers no useful edge to stand on, so its place is taken by the strip from
// 1040 to 1080 over the full width.
TEST_F(SystemVariables, MaximizedWindowDescribesTheStripBelowTheWorkArea) {
  // The frame reaches 4 pixels past the work area on all four sides, as the borders of maximized
  // windows do.
  desktop.windows = {{5, "Big", {-4, -4, 1924, 1044}, true, false}};
  desktop.active = 5;
  EXPECT_EQ(Read("Active_Window_Top"), TVariant(1040));
  EXPECT_EQ(Read("Active_Window_Bottom"), TVariant(1080));
  EXPECT_EQ(Read("Active_Window_Left"), TVariant(0));
  EXPECT_EQ(Read("Active_Window_Right"), TVariant(1920));
  // Only the position is replaced; the id is still that of the window itself.
  EXPECT_EQ(Read("Active_Window_ID"), TVariant(5));
}

TEST_F(SystemVariables, NoQualifyingWindowGivesZeroes) {
  // The work area ends at 1860 across but keeps the full height. This matters: a panel over the
  // full width would stand in for the missing window and the values would not be 0.
  desktop.workArea = {0, 0, 1860, 1080};  // panel docked right
  // Each window fails for a reason of its own: not visible, minimized, the title that is passed
  // over, and an empty frame.
  desktop.windows = {{1, "hidden", {10, 10, 50, 50}, false, false},
                     {2, "minimized", {10, 10, 50, 50}, true, true},
                     {3, "$zemI_531204$", {10, 10, 50, 50}, true, false},
                     {4, "empty", {0, 0, 0, 0}, true, false}};
  for (const char* name : {"Active_Window_Top", "Active_Window_Left", "Active_Window_Bottom",
                           "Active_Window_Right", "Active_Window_ID"})
    EXPECT_EQ(Read(name), TVariant(0)) << name;
  // The taskbar values come from the work area and not from the windows, so they are still filled
  // in: the free strip starts at 1860 and runs from the top.
  EXPECT_EQ(Read("Taskbar_Left"), TVariant(1860));
  EXPECT_EQ(Read("Taskbar_Top"), TVariant(0));
  // A work area as large as the screen leaves no strip, which must read as 0.
  desktop.workArea = desktop.screen;  // no panel at all
  EXPECT_EQ(Read("Taskbar_Right"), TVariant(0));
}

TEST_F(SystemVariables, TheWalkStartsAtTheActiveWindow) {
  // Window 1 comes first in the list and would qualify too. It is left out only because the search
  // begins at the active window.
  desktop.windows = {{1, "above", {10, 10, 50, 50}, true, false}, {2, "active", {20, 30, 60, 70}, true, false}};
  desktop.active = 2;
  EXPECT_EQ(Read("Active_Window_ID"), TVariant(2));
  EXPECT_EQ(FindWindowBelow(), 2u);
}

TEST_F(SystemVariables, ReadingTheActiveWindowValuesWalksTheWindowsOncePerTurn) {
  desktop.windows = {{2, "w", {20, 30, 60, 70}, true, false}};
  ForgetWindowWalk();
  // Goes through Var and not Read, since Read forgets the walk each time and the count would be 4.
  for (const char* name : {"Active_Window_Top", "Active_Window_Left", "Active_Window_Bottom", "Active_Window_Right"})
    Var(name).GetValue();
  EXPECT_EQ(desktop.windowWalks, 1);
  desktop.windows[0].frame = {1, 2, 3, 4};
  // Moving the clock on by 16 makes the remembered walk out of date without a call to forget it,
  // so the new frame is seen: top is now 2.
  desktop.tick += 16;
  EXPECT_EQ(Var("Active_Window_Top").GetValue(), TVariant(2));
  EXPECT_EQ(desktop.windowWalks, 2);
  EXPECT_EQ(Var("Screen_Width").GetValue(), TVariant(1920));
  EXPECT_EQ(desktop.windowWalks, 2);  // other values never walk
}

// The room left is the size of the screen less that of the animation: 0 across and 1080 - 2000 =
// -920 down. Neither is a usable bound, so the answer must be 0 without drawing a number.
TEST_F(SystemVariables, RandomScreenPositionOfAnAnimationAsLargeAsTheScreenIsZero) {
  SystemValues().CurrentWidth = 1920;
  SystemValues().CurrentHeight = 2000;
  randomBounds.clear();
  EXPECT_EQ(Read("Random_Screen_Width"), TVariant(0));
  EXPECT_EQ(Read("Random_Screen_Height"), TVariant(0));
  EXPECT_TRUE(randomBounds.empty());
  // One pixel less leaves a bound of 1, the smallest for which a number can be drawn, and 0 is the
  // only result.
  SystemValues().CurrentWidth = 1919;
  EXPECT_EQ(Read("Random_Screen_Width"), TVariant(0));
}

// SetInteger and the integer reads of user variables take short ways; they must give
// what assigning the integer as a value and converting the value give.
TEST(VariableValues, IntegerShortWaysAgreeWithTheGeneralConversions) {
  // The smallest integer is written as a subtraction because 2147483648 does not fit a 32-bit int
  // before the sign is applied.
  const int32_t integers[] = {0, 1, -1, 42, -2147483647 - 1, 2147483647};
  const uint8_t types[] = {vtInteger, vtString, 5};
  for (uint8_t type : types) {
    for (int32_t n : integers) {
      SCOPED_TRACE(std::to_string(type) + " " + std::to_string(n));
      TTuvoVariable a, b;
      a.ValueType = b.ValueType = type;
      // Both start from a text that none of the assignments produces, so a short way that forgets
      // to store the value is noticed.
      a.Value = b.Value = TVariant(std::string("old"));
      a.SetInteger(n);
      b.SetValue(TVariant(n));
      EXPECT_EQ(a.Value, b.Value);
      EXPECT_EQ(a.AsInteger(), b.AsInteger());
    }
  }
  // Whatever a user integer variable holds, AsInteger reads it as VarToInt does.
  const TVariant held[] = {TVariant(), TVariant(int32_t{-9}), TVariant(2.5), TVariant(3.5), TVariant(1e12),
                           TVariant(std::string("17")), TVariant(std::string("x"))};
  // The value is put into the field directly, past the conversion in SetValue, so an integer
  // variable can hold a fraction, a text or nothing.
  for (const TVariant& value : held) {
    SCOPED_TRACE(VarToText(value));
    TTuvoVariable v;
    v.ValueType = vtInteger;
    v.Value = value;
    EXPECT_EQ(v.AsInteger(), VarToInt(value));
  }
}

TEST_F(SystemVariables, AssignmentsFireTheirHandlers) {
  auto& sv = SystemValues();
  sv.CurrentLeft = 5;
  sv.CurrentTop = 7;
  Var("Current_Left").SetValue(std::string("30"));
  Var("Current_Top").SetValue(int32_t{44});
  // Setting one coordinate reports it together with the current value of the other. The handler
  // only records and moves nothing, so left is still 5 in the second call.
  EXPECT_EQ(positions, (std::vector<std::pair<int32_t, int32_t>>{{30, 7}, {5, 44}}));

  Var("Current_Animation_Name").SetValue(std::string("Jump"));
  EXPECT_EQ(names, std::vector<std::string>{"Jump"});
  EXPECT_EQ(sv.AnimationName, "Renamed");  // the handler may change the name it was given

  Var("Current_Animation_Index").SetValue(std::string("2"));
  EXPECT_EQ(indexes, std::vector<int32_t>{2});
  EXPECT_EQ(sv.AnimationIndex, 2);

  Var("Current_Frame_Index").SetValue(std::string("x"));
  // A text that is no number still reaches the handler, as frame 0.
  EXPECT_EQ(frames, std::vector<int32_t>{0});

  Var("Current_Window_State").SetValue(int32_t{0x101});
  Var("Current_Window_State").SetValue(int32_t{0});
  // The hook is told whether to minimize: 0x101 gives true and 0 gives false.
  EXPECT_EQ(windowStates, (std::vector<bool>{true, false}));
  EXPECT_EQ(sv.WindowState, 0);

  // These values have no handler to call and go straight into the process values, each converted
  // to the type kept there: the number 3128 becomes a text and the text "9" a number.
  Var("Proxy").SetValue(std::string("host"));
  Var("Proxy_Port").SetValue(int32_t{3128});
  Var("Proxy_Username").SetValue(std::string("me"));
  Var("Proxy_Password").SetValue(std::string("pw"));
  Var("Current_Timer").SetValue(std::string("9"));
  Var("Current_Draw_Count").SetValue(int32_t{4});
  Var("Current_Top").SetInteger(45);  // a system value acts on SetInteger as on SetValue
  EXPECT_EQ(positions.back(), (std::pair<int32_t, int32_t>{5, 45}));
  EXPECT_EQ(sv.Proxy, "host");
  EXPECT_EQ(sv.ProxyPort, "3128");
  EXPECT_EQ(sv.ProxyUsername, "me");
  EXPECT_EQ(sv.ProxyPassword, "pw");
  EXPECT_EQ(sv.CurrentTimer, 9);
  EXPECT_EQ(sv.DrawCount, 4);
  // Reading the variable goes back to the process values, so the assignment is seen there.
  EXPECT_EQ(Read("Current_Draw_Count"), TVariant(4));
}

// Covers the variables whose assignment does not reach a process value: some compute their value
// at each read, others give back what was assigned.
TEST_F(SystemVariables, StoredOnlyAndStoredValueRows) {
  Var("Random_Number").SetValue(int32_t{5});
  EXPECT_EQ(Read("Random_Number"), TVariant(65534));  // still computed
  Var("Parent_Handle").SetValue(std::string("123"));
  // Converted to the variable's integer type, unlike Current_Instance below, which gives back the
  // text itself.
  EXPECT_EQ(Read("Parent_Handle"), TVariant(123));
  Var("Current_Folder").SetValue(std::string("/proj"));
  EXPECT_EQ(Read("Current_Folder"), TVariant(std::string("/proj")));
  Var("Current_Instance").SetValue(std::string("77"));  // kept as assigned
  EXPECT_EQ(Read("Current_Instance"), TVariant(std::string("77")));
  Var("Current_Width").SetValue(int32_t{500});
  // Assigning the width must not resize anything, so the process value keeps its 0.
  EXPECT_EQ(SystemValues().CurrentWidth, 0);
  // A handler that is not set is skipped.
  TTuvoVariableList bare;
  AddSystemVariables(bare, {});
  // Picked by position in the list, so a change in the order of the variables changes what is
  // tried here.
  EXPECT_NO_THROW(bare[14]->SetValue(int32_t{1}));
  EXPECT_NO_THROW(bare[29]->SetValue(std::string("a")));
}

// An index that no variable uses must still give a value of the right type. For a string this is
// empty text and not the "0" that variables start with.
TEST_F(SystemVariables, UnknownSystemIndexGivesZeroOrEmpty) {
  TTuvoVariable v;
  v.Kind = vkSystem;
  v.SystemIndex = 38;
  EXPECT_EQ(v.GetValue(), TVariant(0));
  v.ValueType = vtString;
  v.SystemIndex = 53;
  EXPECT_EQ(v.GetValue(), TVariant(std::string()));
}

TEST(ProxySettings, SplitsHostAndPort) {
  struct Case {
    const char* setting;
    const char* host;
    const char* port;
  };
  const Case cases[] = {
      {"proxy.local", "proxy.local", ""},
      {"proxy.local:8080", "proxy.local", "8080"},
      {"proxy.local:0", "proxy.local", ""},
      {"proxy.local:80x", "proxy.local", ""},
      {"http://proxy.local:3128", "http://proxy.local", "3128"},
      {"HTTP://proxy.local", "HTTP://proxy.local", ""},
      {"http://proxy.local:abc", "http://proxy.local", "abc"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    // Old values are put in first to show that reading the proxy settings starts all the process
    // values afresh, even one such as the timer that has nothing to do with a proxy.
    SystemValues().ProxyUsername = "old";
    SystemValues().CurrentTimer = 5;
    ReadProxySettings(c.setting);
    EXPECT_EQ(SystemValues().Proxy, c.host);
    EXPECT_EQ(SystemValues().ProxyPort, c.port);
    EXPECT_EQ(SystemValues().ProxyUsername, "");
    EXPECT_EQ(SystemValues().CurrentTimer, 0);
  }
  // The last host would otherwise stay in the shared values for the tests that follow.
  SystemVariableCleanup();
}

}  // namespace
}  // namespace tuvo

namespace tuvo {
namespace {

// Sets or (null) unsets an environment variable for a scope.
class ScopedEnv {
 public:
  // A null value unsets the variable, which is not the same as setting it to empty text.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    // Remembers whether the variable existed at all, so that one which was not set is unset again
    // and not left behind empty.
    had_ = old != nullptr;
    // The text is copied before the change below, because the pointer from getenv may no longer be
    // valid after it.
    if (had_) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  // Objects for the same variable must end in the reverse order of their making, as local objects
  // do, or an older value would be put back last.
  ~ScopedEnv() {
    if (had_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name has to outlive the object; the string literals used here
  // do.
  const char* name_;
  bool had_ = false;
  std::string old_;
};

TEST(ProxySettings, TheStartValuesCarryTheUsersProxy) {
  // Declared before the variable that points to it, so the folder is removed only after the
  // environment is restored.
  QTemporaryDir dir;
  // The temporary string lives until the end of this statement, which is enough because setenv
  // makes its own copy.
  ScopedEnv registry("TUVO_REGISTRY_DIR", dir.path().toStdString().c_str());
  // A proxy set on the machine that runs the tests would otherwise decide the results, since the
  // environment comes first. The vector keeps the variables unset until the test ends.
  std::vector<std::unique_ptr<ScopedEnv>> unset;
  for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY"})
    unset.push_back(std::make_unique<ScopedEnv>(name, nullptr));
  EXPECT_EQ(InitialSystemValues().Proxy, "");
  {
    // The block ends the life of this registry object before the values are read.
    platform::TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", true));
    // The setting lists one proxy per protocol, and the entry for http is the one to be used:
    // cache.local with port 3128.
    reg.WriteString("ProxyServer", "http=cache.local:3128;https=s.local:443");
    reg.WriteInteger("ProxyEnable", 1);
  }
  TSystemValues v = InitialSystemValues();
  EXPECT_EQ(v.Proxy, "cache.local");
  EXPECT_EQ(v.ProxyPort, "3128");
  EXPECT_EQ(v.CurrentTimer, 0);
  {
    // A setting the registry cannot answer for means no proxy, not a failed start.
    platform::TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", false));
    reg.DeleteValue("ProxyEnable");
  }
  // The server text is still stored; it is the missing switch that turns the proxy off.
  EXPECT_EQ(InitialSystemValues().Proxy, "");
  // The desktop's proxy, from the environment, comes before the stand-in key.
  ScopedEnv http("http_proxy", "http://me:pw@env.example:8080/");
  // The address carries a scheme, a user and a closing slash. Only the host and the port are taken
  // over, and the user name stays empty.
  v = InitialSystemValues();
  EXPECT_EQ(v.Proxy, "env.example");
  EXPECT_EQ(v.ProxyPort, "8080");
  EXPECT_EQ(v.ProxyUsername, "");
  // Without an argument it finds the proxy itself and puts it into the shared values, where
  // InitialSystemValues only returned a new set.
  ReadProxySettings();
  EXPECT_EQ(SystemValues().Proxy, "env.example");
  EXPECT_EQ(SystemValues().ProxyPort, "8080");
  SystemVariableCleanup();
}

TEST(VariablesSection, ReadBackGivesEveryVariableTheHandlers) {
  for (bool compact : {true, false}) {
    SCOPED_TRACE(compact);
    TTuvoVariableList list;
    list.push_back(UserVariable(1, "a", vtInteger, int32_t{1}));
    list.push_back(UserVariable(2, "b", vtString, std::string("t")));
    TMemoryStream s;
    WriteVariables(s, 3, list, compact);
    s.SetPosition(0);
    TVariableHandlers handlers;
    handlers.OnSetFrame = [](int32_t) {};
    TTuvoVariableList back;
    // Starts at another number than the 3 in the stream, so the check shows that it was read.
    int32_t next = 0;
    ReadVariables(s, next, back, compact, handlers);
    EXPECT_EQ(next, 3);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1]->Value, TVariant(std::string("t")));
    // Handlers are not part of the stream; the reader has to give them to each variable it makes.
    EXPECT_TRUE(back[0]->OnSetFrame != nullptr);

    const std::vector<uint8_t> full = s.Bytes();
    for (size_t keep = 0; keep < full.size(); ++keep) {
      TMemoryStream cut(std::vector<uint8_t>(full.begin(), full.begin() + static_cast<long>(keep)));
      TTuvoVariableList partial;
      EXPECT_THROW(ReadVariables(cut, next, partial, compact, handlers), EReadError) << keep;
      // A variable is added only once its record is complete. Any cut damages at least the second
      // record, so one variable at most can be there.
      EXPECT_LE(partial.size(), 1u);
    }
  }
  // A forged count is refused before anything is made.
  TMemoryStream forged(Bytes().I32(1).U8(255).I32(0x7FFFFFFF).I32(1).Short("a").U8(0).I32(1));
  TTuvoVariableList none;
  int32_t next = 0;
  EXPECT_THROW(ReadVariables(forged, next, none, true, {}), EReadError);
  EXPECT_TRUE(none.empty());
}

// The strip is given the coordinates of a window, 1040 to 1080 over the full width, but no window
// lies behind them, so the id stays 0.
TEST_F(SystemVariables, AFullWidthPanelStandsInForTheTaskbarWhenNoWindowQualifies) {
  desktop.windows = {};
  EXPECT_EQ(Read("Active_Window_Top"), TVariant(1040));
  EXPECT_EQ(Read("Active_Window_Bottom"), TVariant(1080));
  EXPECT_EQ(Read("Active_Window_Right"), TVariant(1920));
  EXPECT_EQ(Read("Active_Window_ID"), TVariant(0));
  // The work area now reaches down to 1080, the bottom of the screen, so the strip below it has no
  // height and both edges read 1080.
  desktop.workArea = {0, 30, 1920, 1080};  // panel along the top: the strip below the work area
  EXPECT_EQ(Read("Active_Window_Top"), TVariant(1080));
  EXPECT_EQ(Read("Active_Window_Bottom"), TVariant(1080));
}

// The exponent has a capital E, no plus sign and no padding zeros. A value that holds nothing
// gives empty text.
TEST(VariantText, NumbersAsScriptsSeeThem) {
  EXPECT_EQ(VarToText(TVariant(3.5)), "3.5");
  EXPECT_EQ(VarToText(TVariant(1e20)), "1E20");
  EXPECT_EQ(VarToText(TVariant(1.5e-7)), "1.5E-7");
  EXPECT_EQ(VarToText(TVariant(int32_t{-4})), "-4");
  EXPECT_EQ(VarToText(TVariant()), "");
  EXPECT_EQ(VarToInt(TVariant(2.5)), 2);  // half to even
  EXPECT_EQ(VarToInt(TVariant(3.5)), 4);
  // A number beyond 32 bits gives 0; it is neither wrapped nor held at the limit.
  EXPECT_EQ(VarToInt(TVariant(1e12)), 0);
  EXPECT_EQ(VarToDouble(TVariant(std::string("2.25"))), 2.25);
  EXPECT_EQ(VarToDouble(TVariant(std::string("x"))), 0);
}

}  // namespace
}  // namespace tuvo

namespace tuvo {
namespace {

// A changed byte may still load, only with another name or value, so nothing is asked of the
// content.
TEST(VariablesSection, FlippedBytesNeverCrash) {
  for (bool compact : {true, false}) {
    TTuvoVariableList list;
    list.push_back(UserVariable(1, "alpha", vtInteger, int32_t{7}));
    list.push_back(UserVariable(2, "beta", vtString, std::string("text")));
    TMemoryStream s;
    WriteVariables(s, 3, list, compact);
    const std::vector<uint8_t> full = s.Bytes();
    for (size_t i = 0; i < full.size(); ++i) {
      // The masks change the lowest bit, the highest bit and all bits of a byte, giving small
      // errors in counts and sizes as well as very large or negative ones.
      for (uint8_t mask : {0x01, 0x80, 0xFF}) {
        std::vector<uint8_t> bytes = full;
        bytes[i] ^= mask;
        TMemoryStream in(bytes);
        TTuvoVariableList back;
        int32_t next = 0;
        try {
          ReadVariables(in, next, back, compact, {});
        } catch (const EReadError&) {
        }
        // A record takes more than one byte, so more variables than bytes would mean that a
        // damaged count was believed.
        EXPECT_LE(back.size(), bytes.size());
      }
    }
  }
}

}  // namespace
}  // namespace tuvo
