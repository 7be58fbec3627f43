// The edit-command dispatcher: runs one command, sends its notification, contains its
// errors; the batch lock; the wrappers the windows call.
#include "model/edit/command_run.h"

#if TUVO_DESIGN_TIME

#include <QDebug>
#include <exception>

#include "util/rv_bitmap.h"

namespace tuvo {

using edit::TCommandRun;

namespace edit {

// Checks the form first, converts in 64 bits, then checks the 32-bit range, so every bad text ends
// in the same refusal.
int32_t NumberArgument(const std::string& text) {
  size_t i = text.size() > 0 && (text[0] == '-' || text[0] == '+') ? 1 : 0;
  // Refuses an empty text or a lone sign. Ten digits are enough for any 32-bit number and keep
  // stoll from overflowing; leading zeros count towards them.
  if (i == text.size() || text.size() - i > 10) throw ECommandRefused("'" + text + "' is not a valid integer value");
  // stoll alone would skip leading spaces and read "12px" as 12.
  for (size_t k = i; k < text.size(); ++k)
    if (text[k] < '0' || text[k] > '9') throw ECommandRefused("'" + text + "' is not a valid integer value");
  const long long v = std::stoll(text);
  // Ten digits can still be too large: 4294967295 is refused here.
  if (v < INT32_MIN || v > INT32_MAX) throw ECommandRefused("'" + text + "' is not a valid integer value");
  return static_cast<int32_t>(v);
}

TTuvoFrame& FrameAt(TTuvoEvent& animation, int32_t index) {
  // The negative test comes first, as the cast would turn such an index into a huge number.
  if (index < 0 || static_cast<size_t>(index) >= animation.Frames.size())
    throw ECommandRefused("Frame index out of bounds (" + std::to_string(index) + ")");
  return *animation.Frames[static_cast<size_t>(index)];
}

namespace {

// Hands the command to its family by run.Code. Errors are not caught here but pass up to
// ExecuteCommand.
void Perform(TKPFEditor& editor, TCommandRun& run, TEditArgs& args) {
  switch (run.Code) {
    case ecNothing: return;
    case ecAddSound: RunSoundCommand(editor, run, args); return;
    case ecAddVariable:
    case ecModifyVariable:
    case ecDeleteVariable:
    case ecSortVariables: RunVariableCommand(editor, run, args); return;
    case ecAddScript:
    case ecModifyScript:
    case ecDeleteScript: RunScriptCommand(editor, run, args); return;
    case ecSelectFrame: RunSelectFrame(editor, run, args); return;
    case ecDeleteFrame: RunDeleteFrame(editor, run, args); return;
    case ecFrameProperty: RunFrameProperty(editor, run, args); return;
    case ecSelectAnimation: RunSelectAnimation(editor, run, args); return;
    case ecAnimationProperty: RunAnimationProperty(editor, run, args); return;
    case ecDeleteAnimation: RunDeleteAnimation(editor, run, args); return;
    case ecAddAnimation: RunAddAnimation(editor, run, args); return;
    // Returning with run.Code unchanged is what makes ExecuteCommand send the notification.
    default: return;  // ecRefresh, ecProjectLoaded, ecEndUpdate, ecProjectClosed, ecSaved and above: notify only
  }
}

}  // namespace
}  // namespace edit

// Runs one command from start to end and turns every exception into a result, so callers test the
// result instead of catching. Args is taken by value because handlers move frames and animations
// out of it. Handlers may call it again; each call has its own run.
TCommandResult TKPFEditor::ExecuteCommand(uint8_t Code, TEditArgs Args) {
  TCommandRun run(Code);
  TCommandResult result;
  try {
    edit::Perform(*this, run, Args);
    // Read after the handler, which may have set the code to ecNothing.
    result.Code = run.Code;
    // Inside a batch the result still carries the command's code, but no notification goes out.
    if (run.Code != ecNothing && UpdateLock == 0) {
      // Still within the try: an exception from a listener makes the command report failure
      // although the model has already changed.
      Notify(run.Code, run.Param1, run.Param2);
      // A variable command makes the cached variable stream stale. It is written again once the
      // listeners have run.
      if (run.Code >= ecAddVariable && run.Code <= ecSortVariables) {
        VariablesCache.Clear();
        WriteVariables(VariablesCache, true);
      }
    }
  } catch (const std::exception& e) {
    result.Error = e.what();
    // An exception without a message gets a fallback text, so a failure never leaves Error empty.
    if (result.Error.empty()) result.Error = "Command failed";
  } catch (...) {
    result.Error = "Command failed";
  }
  result.Value = run.Result;
  if (!result.Ok()) {
    // Replaces the code stored above when the error came after the handler, for example from
    // Notify.
    result.Code = ecNothing;
#ifndef NDEBUG
    qDebug().noquote() << "edit command" << Code << "failed:" << QString::fromStdString(result.Error);
#endif
  }
  // Set by every command, so a success clears the previous error. A nested command sets it first
  // and the outer one overwrites it.
  lastCommandError_ = result.Error;
  return result;  // the undo stream goes with run, after the notification
}

void TKPFEditor::BeginUpdate() { ++UpdateLock; }

// Closes one level of the batch. With two levels open the first call only lowers the lock to 1;
// the second brings it to 0 and does the rest.
void TKPFEditor::EndUpdate() {
  if (--UpdateLock > 0) return;
  // A call without a matching BeginUpdate would leave -1, and the tests for a lock of 0 would then
  // fail.
  UpdateLock = 0;
  // Must come after the lock is 0, or ExecuteCommand would hold this notification back too.
  ExecuteCommand(ecEndUpdate);
  // ExecuteCommand doesn't rebuild this cache during a batch, so an empty one is filled here.
  if (VariablesCache.Size() == 0) {
    try {
      WriteVariables(VariablesCache, true);
    } catch (const std::exception&) {
      // Drops whatever was written before the error, so no partial stream is kept.
      VariablesCache.Clear();  // the writer builds it again
    }
  }
}

// Returns the animation's position, or -1 when the command failed, as it does for a null
// animation.
int32_t TKPFEditor::AddAnimation(std::unique_ptr<TTuvoEvent> Animation) {
  TTuvoEvent* record = Animation.get();
  if (!ExecuteCommand(ecAddAnimation, TEditArgs().WithAnimation(std::move(Animation))).Ok()) return -1;
  // Looks the animation up by pointer, since the command sorts the list after adding and its
  // result value may be out of date.
  for (size_t i = 0; i < Animations.size(); ++i)
    if (Animations[i].get() == record) return static_cast<int32_t>(i);
  return -1;
}

// Runs no command and sends no notification. A null animation only skips the cache step.
void TKPFEditor::AnimationChanged(TTuvoEvent* Animation) {
  if (Animation) Animation->Cache.Clear();
  MarkModified();
  RefillAnimationBrowser();
}

// 255 keeps the browser's group filter.
void TKPFEditor::RefillAnimationBrowser() {
  // The callback is optional; without one nothing is refilled.
  if (FillAnimationBrowser) FillAnimationBrowser(255);
}

// ---- wrappers ----

namespace {
// Null becomes -1, so the wrappers need no null check and the command decides what a missing
// animation means.
int32_t IdOf(const TTuvoEvent* animation) { return animation ? animation->Id : -1; }
// Builds the text that SubOperation and SubArgument split again: a letter and "12" become the
// letter followed by 12.
std::string Letter(char c, const std::string& argument = {}) { return std::string(1, c) + argument; }
}  // namespace

void TKPFEditor::Refresh() { ExecuteCommand(ecRefresh); }

void TKPFEditor::AddSound(const std::string& FileName) { ExecuteCommand(ecAddSound, TEditArgs(0, FileName)); }

// The value travels as the command's text and the type as its number; the name has a field of its
// own.
void TKPFEditor::AddVariable(const std::string& Name, uint8_t ValueType, const std::string& Value) {
  ExecuteCommand(ecAddVariable, TEditArgs(0, Value, ValueType).WithName(Name));
}

void TKPFEditor::ModifyVariable(int32_t Id, const std::string& NewName, const std::string& Value,
                                uint8_t ValueType) {
  ExecuteCommand(ecModifyVariable, TEditArgs(Id, Value, ValueType).WithName(NewName));
}

void TKPFEditor::DeleteVariable(int32_t Id) { ExecuteCommand(ecDeleteVariable, TEditArgs(Id)); }

void TKPFEditor::SortVariables() { ExecuteCommand(ecSortVariables); }

int32_t TKPFEditor::AddScript(const std::string& Name, const std::string& Description,
                              const TKPFExeActionList* Lines, int32_t Trigger) {
  const TCommandResult r =
      ExecuteCommand(ecAddScript, TEditArgs(0, Name, Trigger).WithDescription(Description).WithLines(Lines));
  // A failed command gives 0.
  return r.Ok() ? r.Value : 0;
}

void TKPFEditor::ModifyScript(int32_t Id, const std::string& Name, const TKPFExeActionList* Lines, int32_t Trigger,
                              const std::string& Description) {
  ExecuteCommand(ecModifyScript, TEditArgs(Id, Name, Trigger).WithDescription(Description).WithLines(Lines));
}

// Reads the whole script from the start of the stream before changing anything, so a stream that
// can't be read leaves the existing script as it was.
void TKPFEditor::RestoreScript(int32_t Id, TStream& Stream) {
  TTuvoScript saved;
  try {
    Stream.SetPosition(0);
    saved.LoadFromStream(Stream);
  } catch (const std::exception& e) {
    // No command has run at this point, so the error is stored by hand where ExecuteCommand would
    // have put it.
    lastCommandError_ = e.what();
    return;
  }
  // Passes a pointer into saved, which lives until the command has finished.
  ModifyScript(Id, saved.Name, &saved.Lines, saved.Trigger, saved.Description);
}

void TKPFEditor::DeleteScript(int32_t Id) { ExecuteCommand(ecDeleteScript, TEditArgs(Id)); }

// Frame selection names the animation by list position, while the frame property commands below
// use its id.
void TKPFEditor::SelectFrame(int32_t Index) { ExecuteCommand(ecSelectFrame, TEditArgs(CurrentIndex, {}, Index)); }

void TKPFEditor::DeleteCurrentFrame() {
  TTuvoEvent* a = CurrentAnimation();
  // Without a current animation both numbers are -1.
  ExecuteCommand(ecDeleteFrame, TEditArgs(a ? CurrentIndex : -1, {}, a ? a->FrameIndex : -1));
}

void TKPFEditor::SetFramePicture(TTuvoEvent* Animation, int32_t FrameIndex, const TRVBitmap& Picture) {
  // The picture is passed by pointer, so it has to stay alive only until this call returns.
  ExecuteCommand(ecFrameProperty, TEditArgs(IdOf(Animation), Letter(foPicture), FrameIndex).WithPicture(&Picture));
}

void TKPFEditor::SetFrameTransparency(TTuvoEvent* Animation, int32_t FrameIndex, int32_t OldColour,
                                      int32_t NewColour, bool Transparent, bool Similar) {
  ExecuteCommand(ecFrameProperty, TEditArgs(IdOf(Animation), Letter(foTransparency), FrameIndex)
                                      .WithTransparency({OldColour, NewColour, Transparent, Similar}));
}

void TKPFEditor::SetFrameDelay(TTuvoEvent* Animation, int32_t FrameIndex, int16_t Delay) {
  // Value is taken by the frame index, so the delay travels as digits behind the letter.
  ExecuteCommand(ecFrameProperty, TEditArgs(IdOf(Animation), Letter(foDelay, std::to_string(Delay)), FrameIndex));
}

void TKPFEditor::ResizeFrame(TTuvoEvent* Animation, int32_t FrameIndex, int16_t Width, int16_t Height, int16_t Mode,
                             int16_t Filter, const TRVRect& Rect) {
  ExecuteCommand(ecFrameProperty,
                 TEditArgs(IdOf(Animation), Letter(foResize), FrameIndex)
                     .WithResize({Width, Height, Mode, Filter, Rect.left, Rect.top, Rect.right, Rect.bottom}));
}

void TKPFEditor::FlipFrameHorizontal(TTuvoEvent* Animation, int32_t FrameIndex) {
  ExecuteCommand(ecFrameProperty, TEditArgs(IdOf(Animation), Letter(foFlipHorizontal), FrameIndex));
}

void TKPFEditor::FlipFrameVertical(TTuvoEvent* Animation, int32_t FrameIndex) {
  ExecuteCommand(ecFrameProperty, TEditArgs(IdOf(Animation), Letter(foFlipVertical), FrameIndex));
}

void TKPFEditor::SetEventScript(TTuvoEvent* Animation, int32_t EventIndex, int32_t ScriptId) {
  // The slot goes into the text and the script id into Value, as aoEventScript reads them.
  ExecuteCommand(ecAnimationProperty,
                 TEditArgs(IdOf(Animation), Letter(aoEventScript, std::to_string(EventIndex)), ScriptId));
}

void TKPFEditor::SetStartX(TTuvoEvent* Animation, const std::string& Expression) {
  // The final 0 selects StartX; SetStartY passes 1.
  ExecuteCommand(ecAnimationProperty, TEditArgs(IdOf(Animation), Letter(aoStartPosition, Expression), 0));
}

void TKPFEditor::SetStartY(TTuvoEvent* Animation, const std::string& Expression) {
  ExecuteCommand(ecAnimationProperty, TEditArgs(IdOf(Animation), Letter(aoStartPosition, Expression), 1));
}

void TKPFEditor::SetMovement(TTuvoEvent* Animation, uint8_t Type, const std::vector<uint8_t>& Parameters) {
  ExecuteCommand(ecAnimationProperty, TEditArgs(IdOf(Animation), Letter(aoMovement), Type).WithMovement(Parameters));
}

void TKPFEditor::MoveFrameLeft() {
  TTuvoEvent* a = CurrentAnimation();
  // Does nothing for the first frame, or when the frame index lies outside the list.
  if (!a || a->FrameIndex <= 0 || static_cast<size_t>(a->FrameIndex) >= a->Frames.size()) return;
  const int32_t i = a->FrameIndex;
  // For frame 3 this swaps 3 with 2 and then selects 2, so the selection follows the moved frame.
  // If the swap is refused the selection stays.
  if (ExecuteCommand(ecAnimationProperty, TEditArgs(a->Id, Letter(aoSwapFrames, std::to_string(i - 1)), i)).Ok())
    SelectFrame(i - 1);
}

void TKPFEditor::MoveFrameRight() {
  TTuvoEvent* a = CurrentAnimation();
  // Adding 1 on the left, rather than subtracting it from size(), keeps an empty list from
  // wrapping round.
  if (!a || a->FrameIndex < 0 || static_cast<size_t>(a->FrameIndex) + 1 >= a->Frames.size()) return;
  const int32_t i = a->FrameIndex;
  if (ExecuteCommand(ecAnimationProperty, TEditArgs(a->Id, Letter(aoSwapFrames, std::to_string(i + 1)), i)).Ok())
    SelectFrame(i + 1);
}

// Index is both input and output: it gives the position to import at and receives the command's
// result. A failed command leaves it unchanged.
void TKPFEditor::ImportFrames(const std::string& FileName, int32_t& Index, int32_t Delay, int32_t FitMode,
                              int32_t BackgroundMode, int32_t Colour) {
  const TCommandResult r =
      ExecuteCommand(ecAnimationProperty, TEditArgs(IdOf(CurrentAnimation()), Letter(aoImportFile))
                                              .WithImport({Index, Delay, FileName, FitMode, BackgroundMode, Colour}));
  if (r.Ok()) Index = r.Value;
}

// Takes ownership of the frame. A negative Index appends it.
void TKPFEditor::InsertFrame(TTuvoEvent* Animation, int32_t Index, std::unique_ptr<TTuvoFrame> Frame) {
  ExecuteCommand(ecAnimationProperty,
                 TEditArgs(IdOf(Animation), Letter(aoInsertFrame, std::to_string(Index))).WithFrame(std::move(Frame)));
}

void TKPFEditor::FlipAnimationHorizontal(TTuvoEvent* Animation) {
  ExecuteCommand(ecAnimationProperty, TEditArgs(IdOf(Animation), Letter(aoFlipHorizontal)));
}

void TKPFEditor::FlipAnimationVertical(TTuvoEvent* Animation) {
  ExecuteCommand(ecAnimationProperty, TEditArgs(IdOf(Animation), Letter(aoFlipVertical)));
}

void TKPFEditor::TrimAnimation(TTuvoEvent* Animation) {
  ExecuteCommand(ecAnimationProperty, TEditArgs(IdOf(Animation), Letter(aoTrim)));
}

}  // namespace tuvo

#endif
