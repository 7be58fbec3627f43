// Animation commands: select, delete and add an animation, and the animation
// property sub-operations.
#include "model/edit/command_run.h"

#if TUVO_DESIGN_TIME

#include <algorithm>

#include "model/cursors.h"
#include "model/frame_operations.h"
#include "util/report.h"
#include "util/rv_bitmap.h"
#include "util/stream_io.h"

namespace tuvo::edit {
namespace {

// What one sub-operation did: changed something, or only touched the animation
// (notified, cache emptied, not marked modified).
enum class Outcome { Nothing, Touched, Changed };

// Parses an event slot number from text and refuses anything outside 0 to kEventScriptCount - 1,
// so the caller can index EventScripts without another check.
int32_t EventIndex(const std::string& text) {
  const int32_t index = NumberArgument(text);
  if (index < 0 || index >= kEventScriptCount) throw ECommandRefused("Event index out of bounds (" + text + ")");
  return index;
}

// The frame commands that flip every frame run inside one batch.
Outcome FlipFrames(TKPFEditor& editor, TTuvoEvent& a, char frameLetter) {
  // No frames means nothing to flip: the command ends as ecNothing and nobody is notified.
  if (a.Frames.empty()) return Outcome::Nothing;
  // While the lock is held the nested frame commands send no notifications of their own. The
  // closing EndUpdate sends one ecEndUpdate if this is the outermost batch.
  editor.BeginUpdate();
  try {
    for (size_t i = 0; i < a.Frames.size(); ++i) {
      if (!a.Frames[i]->Picture) continue;  // nothing to mirror
      const TCommandResult r = editor.ExecuteCommand(
          ecFrameProperty, TEditArgs(a.Id, std::string(1, frameLetter), static_cast<int32_t>(i)));
      // ExecuteCommand reports errors in its result instead of throwing, so a failed frame has to
      // be thrown again to stop the loop and fail the whole flip. Frames flipped before it stay
      // flipped.
      if (!r.Ok()) throw ECommandRefused(r.Error);
    }
  } catch (...) {
    // The lock must be released on failure too, or every later command would stay silent.
    editor.EndUpdate();
    throw;
  }
  editor.EndUpdate();
  return Outcome::Changed;
}

// Runs the sub-operation named by the letter. The text after the letter and args.Value are its
// operands, and which one holds an index and which the new value differs per letter. Each case
// appends its own fields to undo, behind the letter byte the caller has written, so their order is
// part of the format.
Outcome Perform(TKPFEditor& editor, TCommandRun& run, TEditArgs& args, TTuvoEvent& a, char letter,
                TMemoryStream& undo) {
  const std::string argument = SubArgument(args.Text);
  switch (letter) {
    case aoGroup: {
      WriteInteger(a.Id, undo);
      WriteInteger(args.Value, undo);
      if (a.Group == args.Value) return Outcome::Nothing;
      // The two hooks bracket the assignment: the first still sees the old group, the second the
      // new one. Both run inside a batch as well.
      if (editor.OnBeforeGroupChange) editor.OnBeforeGroupChange(&a);
      a.Group = static_cast<uint16_t>(args.Value);
      if (editor.OnAfterGroupChange) editor.OnAfterGroupChange(&a);
      return Outcome::Changed;
    }
    case aoRename: {
      // The animation itself is left out of the search, so giving it the name it already has ends
      // as Nothing below instead of being refused.
      for (const auto& other : editor.Animations)
        if (other.get() != &a && SameText(other->Name, argument)) {
          ReportError("Animation name already exist");
          throw ECommandRefused("Animation name already exist");
        }
      WriteInteger(a.Id, undo);
      WriteString(argument, undo);
      // An empty name is ignored, not refused.
      if (argument.empty() || argument == a.Name) return Outcome::Nothing;
      a.Name = argument;
      return Outcome::Changed;
    }
    case aoLoopCount:
      WriteInteger(args.Value, undo);
      if (a.LoopCount == args.Value) return Outcome::Nothing;
      a.LoopCount = static_cast<int16_t>(args.Value);
      return Outcome::Changed;
    case aoAlpha:
      WriteInteger(args.Value, undo);
      if (a.Alpha == args.Value) return Outcome::Nothing;
      a.Alpha = static_cast<uint8_t>(args.Value);
      return Outcome::Changed;
    case aoEventScript: {
      // Text holds the slot and Value the script id: argument "3" with Value 17 puts script 17 in
      // slot 3.
      const int32_t index = EventIndex(argument);
      WriteInteger(a.Id, undo);
      WriteInteger(args.Value, undo);
      WriteInteger(index, undo);
      if (a.EventScripts[static_cast<size_t>(index)] == args.Value) return Outcome::Nothing;
      a.EventScripts[static_cast<size_t>(index)] = args.Value;
      return Outcome::Changed;
    }
    case aoStartPosition: {
      WriteInteger(a.Id, undo);
      WriteInteger(args.Value, undo);
      // Value picks the coordinate: 0 is StartX, anything else StartY.
      std::string& target = args.Value == 0 ? a.StartX : a.StartY;
      // An unchanged expression still empties the cache and notifies. The undo stream then ends
      // after the two numbers, without the string.
      if (target == argument) return Outcome::Touched;
      WriteString(argument, undo);
      target = argument;
      return Outcome::Changed;
    }
    case aoMovement: {
      // Clear also drops the letter byte that was written before this function was called.
      undo.Clear();  // this one's undo stream stays empty
      // Without a movement argument the parameters become an empty list.
      const std::vector<uint8_t> bytes = args.Movement ? *args.Movement : std::vector<uint8_t>{};
      if (a.MovementType == args.Value && bytes == a.MovementData) return Outcome::Nothing;
      a.MovementType = static_cast<uint8_t>(args.Value);
      a.MovementData = bytes;
      // MovementSize repeats the length of MovementData, so the two must be set together.
      a.MovementSize = static_cast<int32_t>(bytes.size());
      return Outcome::Changed;
    }
    case aoSwapFrames: {
      const int32_t m = NumberArgument(argument);
      // Called only for the bounds check. Both indexes are checked before the undo stream or the
      // list is touched.
      FrameAt(a, m);
      FrameAt(a, args.Value);
      WriteInteger(args.Value, undo);
      WriteInteger(m, undo);
      std::swap(a.Frames[static_cast<size_t>(m)], a.Frames[static_cast<size_t>(args.Value)]);
      return Outcome::Changed;
    }
    case aoImportFile: {
      if (!args.Import) throw ECommandRefused("Import arguments missing");
      const TFrameImport& request = *args.Import;
      // An index equal to the frame count is allowed and means importing at the end.
      if (request.Index < 0 || static_cast<size_t>(request.Index) > a.Frames.size())
        throw ECommandRefused("Frame index out of bounds (" + std::to_string(request.Index) + ")");
      WriteInteger(request.Index, undo);
      // Clamped before narrowing to 16 bits: 40000 becomes 32767 and -5 becomes 0.
      const auto delay = static_cast<int16_t>(std::clamp<int32_t>(request.Delay, 0, INT16_MAX));
      run.Result = ImportFileFrames(editor, a, request.Index, delay, request.FileName, request.FitMode,
                                    request.BackgroundMode, static_cast<TColor>(request.BackgroundColour));
      // A result above the starting index counts as frames added; otherwise the animation is only
      // touched.
      return run.Result > request.Index ? Outcome::Changed : Outcome::Touched;
    }
    case aoInsertFrame: {
      if (!args.NewFrame) throw ECommandRefused("Frame missing");
      int32_t index = NumberArgument(argument);
      // A negative index turns huge in the cast, so the second condition is what lets it through;
      // it means append and is resolved further down.
      if (static_cast<size_t>(index) > a.Frames.size() && index >= 0)
        throw ECommandRefused("Frame index out of bounds (" + argument + ")");
      WriteInteger(a.Id, undo);
      WriteInteger(index, undo);
      // The writer finds pictures through the pool.
      const TRVBitmapPtr& picture = args.NewFrame->Picture;
      // A picture already in the pool is not added a second time.
      if (picture && std::find(editor.ImagePool.begin(), editor.ImagePool.end(), picture) == editor.ImagePool.end())
        editor.ImagePool.push_back(picture);
      if (index < 0) index = static_cast<int32_t>(a.Frames.size());
      a.Frames.insert(a.Frames.begin() + index, std::move(args.NewFrame));
      return Outcome::Changed;
    }
    case aoFlipHorizontal:
    case aoFlipVertical:
      WriteInteger(a.Id, undo);
      // The animation letter is mapped to the matching frame letter, and each frame then goes
      // through the dispatcher as its own ecFrameProperty command.
      return FlipFrames(editor, a, letter == aoFlipHorizontal ? foFlipHorizontal : foFlipVertical);
    case aoTrim:
      WriteInteger(a.Id, undo);
      return TrimAnimation(a, editor.ImagePool) ? Outcome::Changed : Outcome::Touched;
    case aoAddCursor:
      WriteString(argument, undo);
      // The returned number is 1-based and at most kMaxCursors (255), so it fits the byte. A file
      // that can't be read throws before the assignment, leaving the old cursor in place.
      a.Cursor = static_cast<uint8_t>(AddCursorFromFile(editor, argument));
      return Outcome::Changed;
    case aoDeleteCursor:
      WriteInteger(args.Value, undo);
      // Animations naming it name none; those naming a later one follow it down.
      if (!DeleteCursor(editor, args.Value))
        throw ECommandRefused("Cursor index out of bounds (" + std::to_string(args.Value) + ")");
      a.Cursor = 0;
      return Outcome::Changed;
    case aoEditCursor: {
      if (!args.Hotspot) throw ECommandRefused("Hotspot arguments missing");
      const int32_t index = NumberArgument(argument);
      if (index < 0 || index >= editor.Cursors->Count())
        throw ECommandRefused("Cursor index out of bounds (" + argument + ")");
      WriteInteger(args.Value, undo);
      WriteInteger(index, undo);
      // Inside a batch the cursor is left as it is, though the arguments above have still been
      // checked.
      if (editor.UpdateLock > 0) return Outcome::Nothing;
      const THotspotEdit& h = *args.Hotspot;
      // clColorNone stands for a cursor without see-through pixels.
      const TColor key = h.Transparent ? static_cast<TColor>(h.Colour) : clColorNone;
      return EditCursor(editor, index, NumberArgument(h.X), NumberArgument(h.Y), key) ? Outcome::Changed
                                                                                     : Outcome::Nothing;
    }
    case aoCursor:
      WriteInteger(args.Value, undo);
      a.Cursor = static_cast<uint8_t>(args.Value);
      return Outcome::Changed;
    case aoEventScriptByName: {
      // The reverse of aoEventScript: here Value is the slot and the text is the script's name.
      const int32_t index = args.Value;
      if (index < 0 || index >= kEventScriptCount)
        throw ECommandRefused("Event index out of bounds (" + std::to_string(index) + ")");
      WriteInteger(a.Id, undo);
      WriteInteger(args.Value, undo);
      int32_t id = -1;
      // Searches from the end with an exact comparison, so of several scripts with one name the
      // last wins: with "Go" as id 4 and later as id 9, the slot gets 9. Without a match the slot
      // becomes -1.
      for (size_t i = editor.Scripts.size(); i-- > 0;)
        if (editor.Scripts[i]->Name == argument) {
          id = editor.Scripts[i]->Id;
          break;
        }
      if (a.EventScripts[static_cast<size_t>(index)] == id) return Outcome::Nothing;
      a.EventScripts[static_cast<size_t>(index)] = id;
      return Outcome::Changed;
    }
    // Unknown letters end here, as does the '\0' that SubOperation gives for an empty text.
    default: return Outcome::Nothing;
  }
}

}  // namespace

// args.Data is a list position here, not an animation id. Selecting the position that is already
// current does nothing.
void RunSelectAnimation(TKPFEditor& editor, TCommandRun& run, TEditArgs& args) {
  if (args.Data == editor.CurrentIndex) return run.Nothing();
  if (args.Data < 0 || editor.Animations.empty()) {
    editor.CurrentIndex = -1;
    editor.Current = nullptr;
  } else {
    editor.SelectAnimation(args.Data);  // beyond the list: the first
  }
  TTuvoEvent* current = editor.CurrentAnimation();
  // Every change of animation goes back to frame 0. This nested command sends its own notification
  // before the one for the animation.
  editor.ExecuteCommand(ecSelectFrame, TEditArgs(current ? editor.CurrentIndex : -1, {}, 0));
  // Read back from the editor, since the index selected can differ from the one asked for.
  run.Param1 = editor.CurrentIndex;
  run.Param2 = args.Value;
}

// Finds the animation by id, runs the sub-operation and turns its outcome into the cache, modified
// and notification steps.
void RunAnimationProperty(TKPFEditor& editor, TCommandRun& run, TEditArgs& args) {
  const char letter = SubOperation(args.Text);
  TMemoryStream& undo = run.NewUndo();
  WriteByte(static_cast<uint8_t>(letter), undo);
  // Param1 points into the stream owned by run, which is gone once ExecuteCommand returns; a
  // listener that needs the data later must copy it.
  run.Param1 = &undo;
  run.Param2 = args.Value;
  TTuvoEvent* a = editor.AnimationById(args.Data);
  if (!a) return;  // changes nothing, but the windows hear of it
  const Outcome outcome = Perform(editor, run, args, *a, letter, undo);
  if (outcome == Outcome::Nothing) return run.Nothing();
  // Both Touched and Changed empty the cache; only Changed, outside a batch, also marks the
  // project modified.
  a->Cache.Clear();
  if (outcome == Outcome::Changed && editor.UpdateLock == 0) editor.MarkModified();
}

// args.Data is a list position, as in RunSelectAnimation.
void RunDeleteAnimation(TKPFEditor& editor, TCommandRun& run, TEditArgs& args) {
  const int32_t index = args.Data;
  if (index < 0 || static_cast<size_t>(index) >= editor.Animations.size())
    throw ECommandRefused("Animation index out of bounds (" + std::to_string(index) + ")");
  auto& slot = editor.Animations[static_cast<size_t>(index)];
  TTuvoEvent* doomed = slot.get();
  // The selection is kept as a pointer, because positions shift when the entry is erased.
  TTuvoEvent* current = editor.CurrentAnimation();
  if (current == doomed) {
    const size_t n = editor.Animations.size();
    if (n == 1)
      current = nullptr;
    else
      current = editor.Animations[static_cast<size_t>(index) + 1 < n ? index + 1 : index - 1].get();
  }
  // Playlists refer to animations by name, so this must run while doomed still exists.
  for (auto& playlist : editor.Playlists)
    std::erase_if(playlist->Entries, [&](const std::string& entry) { return SameText(entry, doomed->Name); });
  // The deleted frames give up their picture references, never below zero, before
  // RemoveUnusedImages runs.
  for (auto& frame : doomed->Frames)
    if (frame->Picture && frame->Picture->RefCount > 0)
      frame->Picture->RefCount = static_cast<int16_t>(frame->Picture->RefCount - 1);
  DisposeTuvoEvent(slot);
  editor.Animations.erase(editor.Animations.begin() + index);
  editor.Current = current;
  editor.CurrentIndex = -1;
  // Finds the new position of the selected animation; it stays -1 when none is left.
  for (size_t i = 0; i < editor.Animations.size(); ++i)
    if (editor.Animations[i].get() == current) editor.CurrentIndex = static_cast<int32_t>(i);
  editor.RemoveUnusedImages();
  // Done inside a batch too, unlike in the property and add commands.
  editor.MarkModified();
  run.Param1 = index;
}

void RunAddAnimation(TKPFEditor& editor, TCommandRun& run, TEditArgs& args) {
  if (!args.NewAnimation) throw ECommandRefused("Animation missing");
  // Taken before the move empties args.NewAnimation. The pointer stays good when sorting changes
  // the position.
  TTuvoEvent* record = args.NewAnimation.get();
  // The qualified call is essential: TKPFEditor::AddAnimation would issue ecAddAnimation again and
  // never end.
  run.Result = editor.TKPF::AddAnimation(std::move(args.NewAnimation));
  run.Param1 = run.Result;
  run.Param1.animation = record;
  if (editor.UpdateLock == 0) editor.MarkModified();
  // Sorting comes after run.Result was set, so that index may no longer be the animation's
  // position. The browser is refilled last to show the sorted list.
  editor.SortAnimations();
  if (editor.UpdateLock == 0) editor.RefillAnimationBrowser();
}

}  // namespace tuvo::edit

#endif
