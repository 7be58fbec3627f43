/*
 * Holds script variables and works out the built-in ones when they are read. GetValue returns a
 * user variable's stored value but sends a system variable's index to SystemValue, which asks the
 * desktop, the clock, a hook or the shared TSystemValues. SetValue converts to the variable's type
 * and then, for some system indexes, updates those shared values or calls a handler. The shared
 * values, hooks, random generator and window cache are function-level statics made at first use,
 * so all variables see the same state. WriteVariables stores only variables with system index 0;
 * AddSystemVariables supplies the built-in ones.
 */
#include "model/variables.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <random>

#include "model/records.h"
#include "platform/desktop.h"
#include "util/file_helpers.h"
#include "util/settings.h"
#include "util/stream_io.h"

namespace tuvo {

namespace {

// One built-in variable. The systemIndex, not the row's position, selects the case in SystemValue
// and SetValue: the indexes skip 38 and 40, and 50 stands before 49. The position sets only the
// id, so a row inserted in the middle shifts the ids of the rows after it.
struct SystemVariableRow {
  const char* name;
  int32_t systemIndex;
  uint8_t kind;
  uint8_t valueType;
};

// In registration order: position p gets the id 65534 + p.
constexpr SystemVariableRow kSystemVariables[kSystemVariableCount] = {
    {"Screen_Width", 1, 1, 0},
    {"Screen_Height", 2, 1, 0},
    {"Connected", 3, 2, 0},
    {"Current_Hour", 4, 2, 0},
    {"Current_Minute", 5, 2, 0},
    {"Current_Second", 6, 2, 0},
    {"Current_Day", 7, 2, 0},
    {"Current_Month", 8, 2, 0},
    {"Current_Year", 9, 2, 0},
    {"Current_Day_of_Week", 10, 2, 0},
    {"Random_Number", 11, 2, 0},
    {"Proxy", 12, 2, 1},
    {"Proxy_Port", 13, 2, 1},
    {"Current_Timer", 14, 2, 0},
    {"Current_Left", 15, 2, 0},
    {"Current_Top", 16, 2, 0},
    {"Current_Width", 17, 2, 0},
    {"Current_Height", 18, 2, 0},
    {"Last_Keyboard", 19, 2, 0},
    {"Current_Mouse_X", 20, 2, 0},
    {"Current_Mouse_Y", 21, 2, 0},
    {"Taskbar_Top", 22, 2, 0},
    {"Active_Window_Top", 23, 2, 0},
    {"Active_Window_Left", 24, 2, 0},
    {"Active_Window_Bottom", 25, 2, 0},
    {"Active_Window_Right", 26, 2, 0},
    {"Current_Mouse_Button", 27, 2, 0},
    {"Screen_Mouse_X", 28, 2, 0},
    {"Screen_Mouse_Y", 29, 2, 0},
    {"Current_Animation_Name", 30, 2, 1},
    {"Current_Animation_Index", 31, 2, 0},
    {"Current_Window_State", 32, 2, 0},
    {"Active_Window_ID", 33, 2, 0},
    {"Current_Frame_Index", 34, 2, 0},
    {"Current_Draw_Count", 35, 2, 0},
    {"Last_Error", 36, 2, 0},
    {"Last_Error_Text", 37, 2, 1},
    {"MyDocument_Folder", 39, 2, 1},
    {"Parent_Handle", 41, 2, 0},
    {"Proxy_Username", 42, 2, 1},
    {"Proxy_Password", 43, 2, 1},
    {"Current_Instance", 44, 2, 0},
    {"Current_Folder", 45, 2, 1},
    {"Current_Animation_Count", 46, 2, 0},
    {"Taskbar_Top", 47, 2, 0},
    {"Taskbar_Left", 48, 2, 0},
    {"Taskbar_Bottom", 50, 2, 0},
    {"Taskbar_Right", 49, 2, 0},
    {"Random_Screen_Width", 51, 2, 0},
    {"Random_Screen_Height", 52, 2, 0},
};

// The caption every character window carries; such windows are never "below".
constexpr const char* kCharacterCaption = "$zemI_531204$";

// Seeded from the steady clock at first use and again by ReadProxySettings.
std::mt19937& Generator() {
  static std::mt19937 generator(
      static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  return generator;
}

// Gives 0 to n - 1. An n of 1 or less gives 0 without drawing, since the distribution needs a
// lower bound no higher than its upper one. A hook's answer is clamped: for n = 10 a returned 12
// becomes 9.
int32_t RandomBelow(int32_t n) {
  if (n <= 1) return 0;
  auto& hooks = SystemVariableHooks();
  if (hooks.Random) return std::clamp(hooks.Random(n), 0, n - 1);
  return std::uniform_int_distribution<int32_t>(0, n - 1)(Generator());
}

std::tm Now() {
  auto& hooks = SystemVariableHooks();
  if (hooks.Now) return hooks.Now();
  std::time_t t = std::time(nullptr);
  std::tm result{};
  localtime_r(&t, &result);
  return result;
}

// Text that is no whole number gives 0, and so does the empty value. A double goes through its
// text, so 2.5 becomes "2.5" and gives 0, where VarToInt would round it to 2.
int32_t Number(const TVariant& value) {
  // An integer's text reads back as the same integer: no need to write it out.
  if (const int32_t* i = std::get_if<int32_t>(&value)) return *i;
  return TextToIntSafe(VarToText(value));
}

// The strip a panel takes from the screen, as the taskbar window's rectangle;
// false when the work area covers the whole screen.
bool TaskbarRect(platform::Rect& rect) {
  // Compares the work area with the full screen and reports the first edge that differs, in the
  // order bottom, top, left, right. On a 1920 by 1080 screen with a work area ending at 1040, the
  // strip is left 0, top 1040, right 1920, bottom 1080.
  auto& desktop = platform::Desktop();
  platform::Rect screen = desktop.ScreenRect();
  platform::Rect work = desktop.WorkArea();
  if (work.bottom < screen.bottom) {
    rect = {screen.left, work.bottom, screen.right, screen.bottom};
  } else if (work.top > screen.top) {
    rect = {screen.left, screen.top, screen.right, work.top};
  } else if (work.left > screen.left) {
    rect = {screen.left, screen.top, work.left, screen.bottom};
  } else if (work.right < screen.right) {
    rect = {work.right, screen.top, screen.right, screen.bottom};
  } else {
    // The rectangle stays as the caller passed it, so the result has to be checked before using
    // it.
    return false;
  }
  return true;
}


// The window list is walked at most once per tick of the desktop's clock, so a
// script reading the four active-window values in a row walks it once.
struct ActiveWindowCache {
  // Part of the cache key: a walk made on another desktop object is not reused, even at the same
  // tick.
  platform::IDesktop* desktop = nullptr;
  int64_t tick = -1;
  bool valid = false;
  // Stays 0 when no window was found, and also when a panel stands in for one.
  uint64_t id = 0;
  platform::Rect rect;
};
ActiveWindowCache& Cache() {
  static ActiveWindowCache cache;
  return cache;
}

// Finds the window whose edges and id the active-window variables report. The search starts at the
// active window and runs to the end of the list, without returning to earlier entries; when the
// active id is not listed it starts at the first entry. The first window IsCandidateWindow accepts
// is taken.
void ActiveWindow(uint64_t& id, platform::Rect& rect) {
  auto& desktop = platform::Desktop();
  auto& cache = Cache();
  int64_t tick = desktop.TickCount();
  if (cache.valid && cache.desktop == &desktop && cache.tick == tick) {
    id = cache.id;
    rect = cache.rect;
    return;
  }
  id = 0;
  rect = {};
  bool found = false;
  std::vector<platform::DesktopWindow> windows = desktop.TopLevelWindows();
  uint64_t active = desktop.ActiveWindow();
  size_t start = 0;
  for (size_t i = 0; i < windows.size(); ++i)
    if (windows[i].id == active) start = i;
  for (size_t i = start; i < windows.size() && !found; ++i) {
    if (IsCandidateWindow(windows[i])) {
      found = true;
      id = windows[i].id;
      rect = windows[i].frame;
    }
  }
  if (!found) {
    // No window qualifies: a panel along the whole screen width stands in for the
    // taskbar, so a character can still sit on it. It has no window id to give.
    platform::Rect panel;
    if (TaskbarRect(panel) && panel.left == 0 && panel.right == desktop.ScreenRect().Width()) {
      found = true;
      rect = panel;
    }
  }
  // This comes before the next test so that a rectangle with this left edge is dropped, and
  // cleared below, instead of being replaced by the strip under the work area.
  if (found && rect.left == -32000) found = false;
  // A frame that starts at or above the top edge, as a maximized window's can, is replaced by the
  // strip under the work area: with a work area ending at 1040 on a 1080 high screen, top is 1040
  // and bottom 1080. The id stays the window's. A panel along the top edge is replaced in the same
  // way.
  if (found && rect.top <= 0) {
    platform::Rect work = desktop.WorkArea();
    rect = {work.left, work.bottom, work.right, desktop.ScreenRect().Height()};
  }
  if (!found) {
    id = 0;
    rect = {};
  }
  // A walk that found nothing is cached too, so it is not repeated within the tick.
  cache = {&desktop, tick, true, id, rect};
}

// The read side of a system variable. The stored argument is the variable's own Value, handed back
// for 41, 44, 45 and 46, which nothing here computes. The valueType matters only for an index
// without a case; the other results are not converted to it.
TVariant SystemValue(int32_t index, uint8_t valueType, const TVariant& stored) {
  auto& sv = SystemValues();
  auto& desktop = platform::Desktop();
  auto& hooks = SystemVariableHooks();
  switch (index) {
    case 1: return desktop.ScreenRect().Width();
    case 2: return desktop.ScreenRect().Height();
    case 3: return (hooks.IsConnected ? hooks.IsConnected() : IsInternetConnected()) ? 1 : 0;
    case 4: return Now().tm_hour;
    case 5: return Now().tm_min;
    case 6: return Now().tm_sec;
    case 7: return Now().tm_mday;
    // The tm fields count months from 0, years from 1900 and weekdays from Sunday as 0. Scripts
    // see January as 1, the full year, and Sunday to Saturday as 1 to 7.
    case 8: return Now().tm_mon + 1;
    case 9: return Now().tm_year + 1900;
    case 10: return Now().tm_wday + 1;
    // The bound is exclusive, so the largest result is 65534.
    case 11: return RandomBelow(65535);
    case 12: return sv.Proxy;
    case 13: return sv.ProxyPort;
    case 14: return sv.CurrentTimer;
    case 15: return sv.CurrentLeft;
    case 16: return sv.CurrentTop;
    case 17: return sv.CurrentWidth;
    case 18: return sv.CurrentHeight;
    case 19: return sv.LastKeyboard;
    case 20:
    case 28: return desktop.MousePos().x;
    case 21:
    case 29: return desktop.MousePos().y;
    // This is the work area's bottom wherever a panel lies, while 47 is the top of the panel's
    // strip. The two agree for a panel at the bottom; with no panel this is the bottom of the
    // screen and 47 is 0.
    case 22: return desktop.WorkArea().bottom;
    case 23:
    case 24:
    case 25:
    case 26:
    case 33: {
      uint64_t id;
      platform::Rect r;
      ActiveWindow(id, r);
      if (index == 23) return r.top;
      if (index == 24) return r.left;
      if (index == 25) return r.bottom;
      if (index == 26) return r.right;
      return static_cast<int32_t>(id);
    }
    case 27: return static_cast<int32_t>(sv.MouseButton);
    case 30: return sv.AnimationName;
    case 31: return sv.AnimationIndex;
    case 32: return static_cast<int32_t>(sv.WindowState);
    case 34: return sv.FrameIndex;
    case 35: return sv.DrawCount;
    case 36: return sv.LastError;
    case 37: return sv.LastErrorText;
    case 39: {
      return hooks.DocumentsFolder ? hooks.DocumentsFolder() : GetMyDocumentsFolder();
    }
    case 41:
    case 44:
    case 45:
    case 46: return stored;
    case 42: return sv.ProxyUsername;
    case 43: return sv.ProxyPassword;
    case 47:
    case 48:
    case 49:
    case 50: {
      platform::Rect r;
      // Without a panel all four taskbar values are 0.
      if (!TaskbarRect(r)) return 0;
      if (index == 47) return r.top;
      if (index == 48) return r.left;
      if (index == 49) return r.right;
      return r.bottom;
    }
    // An animation as large as the screen has no room to start at random: 0.
    case 51: return RandomBelow(desktop.ScreenRect().Width() - sv.CurrentWidth);
    // On a 1080 high screen a character 200 high gets 0 to 879, so it fits below the chosen top.
    case 52: return RandomBelow(desktop.ScreenRect().Height() - sv.CurrentHeight);
    // Reached by an index that no case names, such as 38; the answer still has the variable's
    // type.
    default:
      if (valueType == vtString) return std::string();
      return 0;
  }
}

#if !TUVO_DESIGN_TIME
// The player keeps every variable name in upper case.
std::string Upper(std::string s) {
  // The cast is needed because toupper is undefined for negative values other than EOF, and a char
  // above 127 can be negative.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}
#endif

}  // namespace

// The size test adds width and height, so a frame of 100 by 0 passes and one of 0 by 0 does not.
// Casting the first term makes the whole sum 64-bit, so extreme coordinates cannot overflow it.
bool IsCandidateWindow(const platform::DesktopWindow& w) {
  if (!w.visible || w.minimized) return false;
  if (w.title.substr(0, 255) == kCharacterCaption) return false;
  const platform::Rect& r = w.frame;
  return static_cast<int64_t>(r.right) + r.bottom - r.left - r.top > 0;
}

TSystemValues& SystemValues() {
  // Made at first use with what the unit's start gives them: the user's proxy.
  static TSystemValues values = InitialSystemValues();
  return values;
}

TSystemVariableHooks& SystemVariableHooks() {
  static TSystemVariableHooks hooks;
  return hooks;
}

// Copies the callbacks, so a later change to the caller's handlers does not reach this variable
// until they are set again.
void TTuvoVariable::SetHandlers(const TVariableHandlers& handlers) {
  OnSetPosition = handlers.OnSetPosition;
  OnSetAnimationName = handlers.OnSetAnimationName;
  OnSetAnimationIndex = handlers.OnSetAnimationIndex;
  OnSetFrame = handlers.OnSetFrame;
}

// Writes the stored Value, not what GetValue computes. LoadFromStream reads the fields in this
// order, so a field added or moved in either form has to change there as well.
void TTuvoVariable::SaveToStream(TStream& stream, bool compact) const {
  WriteInteger(Id, stream);
  if (compact) {
    WriteShortString(Name, stream);
    // Bit 0 is the value type and bits 1 and 2 are the kind. A user variable has kind 0 and index
    // 0, so the byte is 0 for an integer and 1 for a text.
    uint8_t flags = static_cast<uint8_t>((ValueType & 1) | ((Kind & 3) << 1) | ((SystemIndex & 0x1F) << 3));
    WriteByte(flags, stream);
    if ((ValueType & 1) == vtInteger)
      WriteInteger(VarToInt(Value), stream);
    else
      WriteString(VarToText(Value), stream);
    return;
  }
  WriteString(Name, stream);
  // LoadFromStream reads and drops this text, so it has to stay for the fields after it to line
  // up.
  WriteString(std::string(), stream);
  WriteByte(Kind, stream);
  WriteInteger(SystemIndex, stream);
  WriteByte(ValueType, stream);
  // The full form puts a size before the value. An integer records 4, and "abc" also records 4,
  // its length plus one. Another type records 0 and no value.
  if (ValueType == vtInteger) {
    WriteInteger(4, stream);
    WriteInteger(VarToInt(Value), stream);
  } else if (ValueType == vtString) {
    std::string text = VarToText(Value);
    WriteInteger(static_cast<int32_t>(text.size() + 1), stream);
    WriteString(text, stream);
  } else {
    WriteInteger(0, stream);
  }
}

// Reads into locals and assigns the members only at the end, so a read that throws midway leaves
// the variable as it was. Handlers are not part of the record and stay set.
void TTuvoVariable::LoadFromStream(TStream& stream, bool compact) {
  int32_t id = ReadInteger(stream);
  std::string name;
  int32_t systemIndex;
  uint8_t kind, valueType;
  TVariant value;
  if (compact) {
    name = ReadShortString(stream);
    uint8_t flags = ReadByte(stream);
    valueType = flags & 1;
    kind = (flags >> 1) & 3;
    systemIndex = (flags >> 3) & 3;
    if (valueType == vtInteger)
      value = ReadInteger(stream);
    else
      value = ReadZString(stream);
  } else {
    name = ReadZString(stream);
    ReadZString(stream);  // reserved
    kind = ReadByte(stream);
    systemIndex = ReadInteger(stream);
    valueType = ReadByte(stream);
    int32_t size = ReadInteger(stream);
    // Checked before use: a negative size would make the Seek below go backwards, and one that is
    // too large would go past the data.
    if (size < 0 || size > stream.Remaining()) throw EReadError("Invalid variable value size");
    if (valueType == vtInteger) {
      value = ReadInteger(stream);
    } else if (valueType == vtString) {
      value = ReadZString(stream);
    } else {
      // The value of an unknown type is passed over by its recorded size, so the next record
      // starts at the right place. Value then stays empty.
      stream.Seek(size, SeekOrigin::Current);
    }
  }
#if !TUVO_DESIGN_TIME
  // AddSystemVariable stores upper case in the player too, so names from both sources have the
  // same form.
  name = Upper(name);
#endif
  Id = id;
  Name = std::move(name);
  SystemIndex = systemIndex;
  Kind = kind;
  ValueType = valueType;
  Value = value;
  // The loaded value is also the starting value. Moving it is right only here, after Value has
  // taken its copy.
  InitialValue = std::move(value);
  Persistent = false;
}

TVariant TTuvoVariable::GetValue() const {
  if (!IsSystem()) return Value;
  return SystemValue(SystemIndex, ValueType, Value);
}

// Converts to the declared type first, then lets a system variable act. A text variable given 5
// stores "5", and an integer variable given "abc" stores 0. An index without a case, such as
// Current_Hour's, takes the value, but later reads still compute their own.
void TTuvoVariable::SetValue(const TVariant& value) {
  if (ValueType == vtInteger)
    Value = Number(value);
  else if (ValueType == vtString)
    Value = VarToText(value);
  if (!IsSystem()) return;
  auto& sv = SystemValues();
  switch (SystemIndex) {
    case 12: sv.Proxy = VarToText(Value); break;
    case 13: sv.ProxyPort = VarToText(Value); break;
    case 14: sv.CurrentTimer = Number(value); break;
    case 15:
      // One coordinate is new and the other comes from the shared values. CurrentLeft is not
      // changed here, so a read gives the old position until it is updated elsewhere.
      if (OnSetPosition) OnSetPosition(Number(value), sv.CurrentTop);
      break;
    case 16:
      if (OnSetPosition) OnSetPosition(sv.CurrentLeft, Number(value));
      break;
    case 30:
      // Stored before the call, because the handler takes the name by reference and can change the
      // copy kept here. Index 31 works the same way.
      sv.AnimationName = VarToText(value);
      if (OnSetAnimationName) OnSetAnimationName(sv.AnimationName);
      break;
    case 31:
      sv.AnimationIndex = Number(value);
      if (OnSetAnimationIndex) OnSetAnimationIndex(sv.AnimationIndex);
      break;
    case 32: {
      // Only the low byte is kept, so 1 minimizes while 0 and 256 both restore.
      sv.WindowState = static_cast<uint8_t>(Number(value) & 0xFF);
      auto& hooks = SystemVariableHooks();
      if (hooks.OnWindowState) hooks.OnWindowState(sv.WindowState != 0);
      break;
    }
    case 34:
      if (OnSetFrame) OnSetFrame(Number(value));
      break;
    case 35: sv.DrawCount = Number(value); break;
    case 42: sv.ProxyUsername = VarToText(value); break;
    case 43: sv.ProxyPassword = VarToText(value); break;
    // These keep the value as given, replacing the converted one from above; SystemValue returns
    // it as stored.
    case 44:
    case 45:
    case 46: Value = value; break;
    default: break;
  }
}

void TTuvoVariable::SetInteger(int32_t value) {
  // Both conditions matter: a text variable has to store "5" rather than 5, and a system variable
  // has to act on the assignment.
  if (ValueType == vtInteger && !IsSystem()) {
    // A user's number: nothing to convert and no one to tell.
    Value = value;
    return;
  }
  SetValue(TVariant(value));
}

std::string TTuvoVariable::AsText() const {
  if (ValueType == vtInteger) return std::to_string(VarToInt(GetValue()));
  if (ValueType == vtString) return VarToText(GetValue());
  return {};
}

// AsInteger comes here for system variables, for text, and for an integer variable whose Value is
// still empty, which gives 0.
int32_t TTuvoVariable::ConvertedInteger() const {
  if (ValueType == vtInteger) {
    // A user variable's value is its own: read it without copying.
    if (!IsSystem()) return VarToInt(Value);
    return VarToInt(GetValue());
  }
  if (ValueType == vtString) return TextToIntSafe(VarToText(GetValue()));
  return 0;
}

// The returned pointer stays good while the list grows, because the list holds pointers and the
// variable itself does not move.
TTuvoVariable* AddSystemVariable(TTuvoVariableList& variables, int32_t id, const std::string& name,
                                 int32_t systemIndex, uint8_t kind, uint8_t valueType,
                                 const TVariableHandlers& handlers) {
  auto v = std::make_unique<TTuvoVariable>();
  v->Id = id;
#if TUVO_DESIGN_TIME
  v->Name = name;
#else
  v->Name = Upper(name);
#endif
  v->Kind = kind;
  v->ValueType = valueType;
  // For Proxy this stores "0" in Value. With the index already set it would write "0" over the
  // shared proxy, and for index 32 it would call the window state hook. ValueType has to be set
  // before, as it decides the conversion.
  v->SetValue(TVariant(int32_t{0}));  // system index still 0: only the conversion applies
  v->SystemIndex = systemIndex;
  v->SetHandlers(handlers);
  variables.push_back(std::move(v));
  return variables.back().get();
}

void AddSystemVariables(TTuvoVariableList& variables, const TVariableHandlers& handlers) {
  int32_t id = kFirstSystemVariableId;
  for (const auto& row : kSystemVariables)
    AddSystemVariable(variables, id++, row.name, row.systemIndex, row.kind, row.valueType, handlers);
}

void WriteVariables(TStream& stream, int32_t nextVariableId, const TTuvoVariableList& variables,
                    bool compact) {
  WriteInteger(nextVariableId, stream);
  int32_t count = 0;
  // The loop that writes the records must use the same test, or the count would not match them.
  for (const auto& v : variables)
    if (v->SystemIndex == 0) ++count;
  if (compact)
    WriteCompactInt(count, stream);
  else
    WriteInteger(count, stream);
  for (const auto& v : variables)
    if (v->SystemIndex == 0) v->SaveToStream(stream, compact);
}

void ReadVariables(TStream& stream, int32_t& nextVariableId, TTuvoVariableList& variables, bool compact,
                   const TVariableHandlers& handlers) {
  nextVariableId = ReadInteger(stream);
  // Smallest records: compact id, empty name, flags, empty text; full id, two empty
  // texts, kind, index, type, size.
  int32_t count = compact ? ReadCompactCount(stream, 4 + 1 + 1 + 1) : ReadCheckedCount(stream, 4 + 1 + 1 + 1 + 4 + 1 + 4);
  for (int32_t i = 0; i < count; ++i) {
    // Appended only after it has loaded, so a damaged record leaves no half-read variable in the
    // list.
    auto v = std::make_unique<TTuvoVariable>();
    v->SetHandlers(handlers);
    v->LoadFromStream(stream, compact);
    variables.push_back(std::move(v));
  }
}

namespace {

// Hosts and ports as ReadProxySettings splits them into system values 12 and 13.
void ApplyProxySettings(TSystemValues& sv, const std::string& p) {
  // Apart from the proxy fields, only the mouse button, window state and timer are reset;
  // position, size, animation and error values keep what they had.
  sv.MouseButton = 0;
  sv.WindowState = 0;
  sv.ProxyUsername.clear();
  sv.ProxyPassword.clear();
  std::string lower = p.substr(0, 7);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower != "http://") {
    size_t colon = p.find(':');
    // "host:3128" gives the host "host" and the port "3128". The port goes through a number, so
    // "03128" becomes "3128" and a port that is no number is left empty.
    if (colon != std::string::npos) {
      int32_t port = TextToIntSafe(p.substr(colon + 1, 255));
      sv.ProxyPort = port == 0 ? std::string() : std::to_string(port);
      sv.Proxy = p.substr(0, colon);
    } else {
      sv.ProxyPort.clear();
      sv.Proxy = p;
    }
  } else {
    size_t colon = p.find(':', 6);
    if (colon != std::string::npos) {
      sv.ProxyPort = p.substr(colon + 1);
      sv.Proxy = p.substr(0, colon);
    } else {
      sv.ProxyPort.clear();
      sv.Proxy = p;
    }
  }
  sv.CurrentTimer = 0;
}

// Runs while the shared values are first being made, where an exception would otherwise escape
// from whatever call happened to need them first.
std::string UserProxyServer() {
  try {
    return GetProxyServer();
  } catch (const std::exception&) {
    return {};  // a damaged proxy setting means no proxy
  }
}

}  // namespace

// Fills a local instead of calling SystemValues, whose static is made from this result; entering
// that initialization again would be undefined.
TSystemValues InitialSystemValues() {
  TSystemValues values;
  ApplyProxySettings(values, UserProxyServer());
  return values;
}

void ReadProxySettings(const std::string& proxyServer) {
  Generator().seed(
      static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  ApplyProxySettings(SystemValues(), proxyServer);
}

void ReadProxySettings() { ReadProxySettings(UserProxyServer()); }

// The static behind SystemValues is not made anew afterwards, so the proxy stays empty until
// ReadProxySettings or an assignment fills it.
void SystemVariableCleanup() {
  SystemValues() = TSystemValues();
  Cache() = ActiveWindowCache();
}

void ForgetWindowWalk() { Cache() = ActiveWindowCache(); }

// Shares the cached walk with the active-window variables, so within one tick they describe the
// same window.
uint64_t FindWindowBelow() {
  uint64_t id;
  platform::Rect r;
  ActiveWindow(id, r);
  return id;
}

}  // namespace tuvo
