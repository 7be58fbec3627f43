// Script variables: the user's variables stored in the project and the built-in
// system variables that compute their value when read and act when assigned,
// plus the process-wide system values the player's engine feeds.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/variant.h"
#include "platform/desktop.h"
#include "util/stream.h"

namespace tuvo {

// Variable kinds: 0 user; 1 system value fixed during a run; 2 other system value.
constexpr uint8_t vkUser = 0;
constexpr uint8_t vkSystemFixed = 1;
constexpr uint8_t vkSystem = 2;
// Value types.
constexpr uint8_t vtInteger = 0;
constexpr uint8_t vtString = 1;
// Id of the first system variable; the 50 of them take 65535 to 65584.
constexpr int32_t kFirstSystemVariableId = 65535;
constexpr int kSystemVariableCount = 50;

// The four change callbacks a system variable calls when assigned.
struct TVariableHandlers {
  std::function<void(int32_t X, int32_t Y)> OnSetPosition;
  std::function<void(std::string& Name)> OnSetAnimationName;
  std::function<void(int32_t& Index)> OnSetAnimationIndex;
  std::function<void(int32_t Index)> OnSetFrame;
};

class TTuvoVariable {
 public:
  TTuvoVariable() = default;
  TTuvoVariable(const TTuvoVariable&) = delete;
  TTuvoVariable& operator=(const TTuvoVariable&) = delete;

  int32_t Id = 0;
  std::string Name;
  int32_t SystemIndex = 0;  // 0 user; 1..52 the computation of a system variable
  uint8_t Kind = vkUser;
  uint8_t ValueType = vtInteger;
  TVariant Value;
  TVariant InitialValue;
  std::function<void(int32_t X, int32_t Y)> OnSetPosition;
  std::function<void(std::string& Name)> OnSetAnimationName;
  std::function<void(int32_t& Index)> OnSetAnimationIndex;
  std::function<void(int32_t Index)> OnSetFrame;
  bool Persistent = false;

  void SetHandlers(const TVariableHandlers& handlers);
  bool IsSystem() const { return Kind == vkSystemFixed || Kind == vkSystem; }

  // Compact record (project variables section, script files) or the full record of
  // the older project form.
  void SaveToStream(TStream& stream, bool compact) const;
  // Raises EReadError on truncated data, an over-long value or an unknown value type
  // in the compact form.
  void LoadFromStream(TStream& stream, bool compact);

  TVariant GetValue() const;
  void SetValue(const TVariant& value);
  // SetValue of an integer.
  void SetInteger(int32_t value);
  std::string AsText() const;
  int32_t AsInteger() const {
    // A user's integer is read where it lies; anything else is converted.
    if (const int32_t* i = std::get_if<int32_t>(&Value); i && ValueType == vtInteger && !IsSystem()) return *i;
    return ConvertedInteger();
  }
  int32_t ConvertedInteger() const;  // AsInteger the long way
};
using TTuvoVariableList = std::vector<std::unique_ptr<TTuvoVariable>>;

// Appends the 50 system variables, ids from 65535 upward, each given the handlers.
void AddSystemVariables(TTuvoVariableList& variables, const TVariableHandlers& handlers);
// One system variable with the given running id.
TTuvoVariable* AddSystemVariable(TTuvoVariableList& variables, int32_t id, const std::string& name,
                                 int32_t systemIndex, uint8_t kind, uint8_t valueType,
                                 const TVariableHandlers& handlers);

// Variables section body: Int32 NextVariableId, the number of user variables
// (compact count or Int32) and their records. System variables are never written.
void WriteVariables(TStream& stream, int32_t nextVariableId, const TTuvoVariableList& variables,
                    bool compact);

// Reads a variables section body: NextVariableId and the records, each variable
// given the handlers and appended to variables. A count the data cannot hold, or a
// damaged record, raises EReadError with the variables read so far kept.
void ReadVariables(TStream& stream, int32_t& nextVariableId, TTuvoVariableList& variables, bool compact,
                   const TVariableHandlers& handlers);

// The process-wide system values (shared by every character of a player process).
struct TSystemValues {
  std::string Proxy;          // 12
  std::string ProxyPort;      // 13
  int32_t CurrentTimer = 0;   // 14
  int32_t CurrentLeft = 0;    // 15
  int32_t CurrentTop = 0;     // 16
  int32_t CurrentWidth = 0;   // 17
  int32_t CurrentHeight = 0;  // 18
  int32_t LastKeyboard = 0;   // 19
  uint8_t MouseButton = 0;    // 27: bit 0 left, bit 1 right
  std::string AnimationName;  // 30
  int32_t AnimationIndex = 0; // 31
  uint8_t WindowState = 0;    // 32: 1 while minimized
  int32_t FrameIndex = 0;     // 34
  int32_t DrawCount = 0;      // 35
  int32_t LastError = 0;      // 36
  std::string LastErrorText;  // 37
  std::string ProxyUsername;  // 42
  std::string ProxyPassword;  // 43
};
// Made at first use as InitialSystemValues gives them.
TSystemValues& SystemValues();
// The values at program start: everything 0 or empty but the user's proxy host and
// port (system values 12 and 13, split as ReadProxySettings splits them).
TSystemValues InitialSystemValues();

// Unit start: seeds the random numbers, resets the values and splits the proxy
// setting (host and port) into system values 12 and 13.
void ReadProxySettings(const std::string& proxyServer);
// The same with the user's proxy setting.
void ReadProxySettings();
// Unit end: releases the values' strings and forgets the cached window walk.
void SystemVariableCleanup();

// What the system variables need from the rest of the program; the player and
// tests install their own.
struct TSystemVariableHooks {
  // Assigning Current_Window_State: false restores the application, true minimizes it.
  std::function<void(bool minimize)> OnWindowState;
  // Internet connection state (Connected); the network state when not set.
  std::function<bool()> IsConnected;
  // The user's documents folder (MyDocument_Folder); the XDG one when not set.
  std::function<std::string()> DocumentsFolder;
  // Random numbers below n (n >= 1); tests install a fixed sequence.
  std::function<int32_t(int32_t n)> Random;
  // The current local date and time (tests install a fixed one).
  std::function<std::tm()> Now;
};
TSystemVariableHooks& SystemVariableHooks();

// The active-window values come from one walk of the desktop's windows per tick of
// its clock; this forgets that walk at once (the desktop changed within a tick).
void ForgetWindowWalk();

// Whether a window may be the one below: visible, not minimized, not a character
// window, and not empty.
bool IsCandidateWindow(const platform::DesktopWindow& window);

// The window below the character that the active-window values describe, 0 for none.
uint64_t FindWindowBelow();

}  // namespace tuvo
