// Stored scripts: the script object, its action lines with their packed parameter
// tokens, the action-list stream and the walk that finds whether a script can
// reach a given action.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "util/stream.h"

namespace tuvo {

// Bit 15 of a line's action id: the line stays in the script but is not run.
constexpr int32_t kActionCommentedOut = 0x8000;
constexpr int32_t kActionIdMask = 0x7FFF;
// Highest action id the interpreter dispatches.
constexpr int32_t kMaxActionId = 230;
// The action that calls another script (its first token's value is the script id).
constexpr int32_t scRunScript = 20;

// One script line. Records are made with NewExeAction and owned by their list.
struct TKPFExeAction {
  std::string Name = "[none]";
  std::string Text;  // catalogue hint at the time the line was made; never stored
  int32_t ActionId = -1;
  uint16_t Flag = 0;
  std::vector<uint8_t> Params;  // packed parameter tokens; size = the parameter size
  std::vector<std::string> Strings;
  std::vector<int32_t> Ints;
  std::vector<int32_t> Kinds;
#if TUVO_DESIGN_TIME
  int32_t ImageIndex = -1;  // cached line check, -1 = not yet computed
  std::string DisplayText;  // cached display text, empty = not yet computed
#else
  uint8_t ForStarted = 0;  // belongs to the player's runner
#endif

  int32_t ParamSize() const { return static_cast<int32_t>(Params.size()); }
  bool CommentedOut() const { return ActionId >= 0 && (ActionId & kActionCommentedOut) != 0; }
};
using TKPFExeActionList = std::vector<std::unique_ptr<TKPFExeAction>>;

// -1 (no action) or, bit 15 aside, an id the interpreter dispatches; any other line
// shows as unknown and does nothing.
bool IsKnownActionId(int32_t id);

std::unique_ptr<TKPFExeAction> NewExeAction();
void ClearActionList(TKPFExeActionList& list);
// Deep copy of name, flag, action id and parameter bytes; no text, arrays or caches.
void CopyActionList(const TKPFExeActionList& source, TKPFExeActionList& dest);
void WriteActionList(const TKPFExeActionList& list, TStream& stream);
// Replaces list's lines. On a truncated or forged stream raises EReadError with the
// lines read so far left in the list. Lines of action ids it does not know are kept
// as read.
void ReadActionList(TKPFExeActionList& list, TStream& stream);
// One line of an action list: name, action id, flag, parameter size and bytes.
std::unique_ptr<TKPFExeAction> ReadActionLine(TStream& stream);

enum TScriptTrigger : int32_t {
  stNone = 0,
  stCloseApplication,
  stStartup,
  stEveryFrame,
  stIdle,
  stKeypress,
  stLeftClick,
  stMinimize,
  stRestore,
  stGetMessage,
};
constexpr int32_t kTriggerCount = 10;
// The script editor's captions of the triggers, by trigger index.
extern const char* const kTriggerCaptions[kTriggerCount];

class TTuvoScript {
 public:
  TTuvoScript() = default;
  TTuvoScript(const TTuvoScript&) = delete;
  TTuvoScript& operator=(const TTuvoScript&) = delete;

  int32_t Id = -1;
  std::string Name;
  std::string Description;
  TKPFExeActionList Lines;
  int32_t Reserved1 = 1;
  int32_t Reserved2 = 0;
  int32_t Trigger = stNone;

  void SaveToStream(TStream& stream) const;
  // Reads a script record; raises EReadError on truncated or forged data.
  void LoadFromStream(TStream& stream);
  void ClearActions() { ClearActionList(Lines); }
  // The line at index (std::out_of_range past the end).
  TKPFExeAction* Action(int index) const { return Lines.at(static_cast<size_t>(index)).get(); }
  int Count() const { return static_cast<int>(Lines.size()); }
};
using TTuvoScriptList = std::vector<std::unique_ptr<TTuvoScript>>;

// Whether running script can reach a line of actionId, following calls into scripts.
bool ScriptUsesAction(const TTuvoScript& script, int32_t actionId, const TTuvoScriptList& scripts);

}  // namespace tuvo
