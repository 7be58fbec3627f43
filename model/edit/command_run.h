// What one run of an edit command carries between the dispatcher and the command
// families: the code it ends as, the notification's parameters, the result and the
// undo stream that lives until the notification has returned.
#pragma once

#if TUVO_DESIGN_TIME

#include <memory>
#include <stdexcept>
#include <string>

#include "model/edit_commands.h"
#include "model/kpf_editor.h"

namespace tuvo::edit {

// A refusal of the command table ("Variable Not Found", ...) or an argument the
// command cannot use. Caught by the dispatcher like every other error.
class ECommandRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TCommandRun {
  explicit TCommandRun(uint8_t code) : Code(code) {}

  uint8_t Code;  // becomes ecNothing when nothing changed
  CommandParam Param1, Param2;
  int32_t Result = 0;
  std::unique_ptr<TMemoryStream> Undo;

  TMemoryStream& NewUndo() {
    Undo = std::make_unique<TMemoryStream>();
    return *Undo;
  }
  void Nothing() { Code = ecNothing; }
};

// The command families, each in its own unit.
void RunSoundCommand(TKPFEditor& editor, TCommandRun& run, TEditArgs& args);
void RunVariableCommand(TKPFEditor& editor, TCommandRun& run, TEditArgs& args);
void RunScriptCommand(TKPFEditor& editor, TCommandRun& run, TEditArgs& args);
void RunSelectFrame(TKPFEditor& editor, TCommandRun& run, TEditArgs& args);
void RunDeleteFrame(TKPFEditor& editor, TCommandRun& run, TEditArgs& args);
void RunFrameProperty(TKPFEditor& editor, TCommandRun& run, TEditArgs& args);
void RunSelectAnimation(TKPFEditor& editor, TCommandRun& run, TEditArgs& args);
void RunAnimationProperty(TKPFEditor& editor, TCommandRun& run, TEditArgs& args);
void RunDeleteAnimation(TKPFEditor& editor, TCommandRun& run, TEditArgs& args);
void RunAddAnimation(TKPFEditor& editor, TCommandRun& run, TEditArgs& args);

// The letter of a sub-operation and the argument text after it ("" when none).
inline char SubOperation(const std::string& text) { return text.empty() ? '\0' : text[0]; }
inline std::string SubArgument(const std::string& text) { return text.size() > 1 ? text.substr(1) : std::string(); }
// The argument as a number: an optional sign and digits, else the command is refused.
int32_t NumberArgument(const std::string& text);

// Frames of an animation by index; refused outside the list.
TTuvoFrame& FrameAt(TTuvoEvent& animation, int32_t index);

}  // namespace tuvo::edit

#endif
