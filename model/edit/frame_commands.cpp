// Frame commands: select a frame, delete a frame (with its undo record), and the
// frame property sub-operations (picture, transparency, delay, resize, flips).
#include "model/edit/command_run.h"

#if TUVO_DESIGN_TIME

#include "model/frame_operations.h"
#include "util/colors.h"
#include "util/rv_bitmap.h"
#include "util/stream_io.h"

namespace tuvo {

namespace edit {
namespace {

// Throws when the index is out of range, so the returned reference can be used without another
// check; -1 and an index equal to the number of animations are both refused.
TTuvoEvent& AnimationAt(TKPFEditor& editor, int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= editor.Animations.size())
    throw ECommandRefused("Animation index out of bounds (" + std::to_string(index) + ")");
  return *editor.Animations[static_cast<size_t>(index)];
}

// Stops at zero and passes over a frame without a picture. It changes only the count, so it has to
// run while frame.Picture can still be read, before the frame is disposed.
void LowerRefCount(TTuvoFrame& frame) {
  if (frame.Picture && frame.Picture->RefCount > 0)
    frame.Picture->RefCount = static_cast<int16_t>(frame.Picture->RefCount - 1);
}

// The frame's picture, its own once other frames shared it. A frame without a
// picture gets a new one only where the command sets the whole picture.
TRVBitmap& OwnPicture(TKPFEditor& editor, TTuvoFrame& frame, bool create = false) {
  if (!frame.Picture && !create) throw ECommandRefused("Frame has no picture");
  return UnsharePicture(frame, editor.ImagePool);
}

// Returns whether the frame changed.
bool SetPicture(TKPFEditor& editor, TTuvoFrame& frame, const TEditArgs& args) {
  if (!args.Picture) throw ECommandRefused("Frame picture missing");
  // The argument may be the frame's own picture, which the copy on write replaces.
  auto source = std::make_shared<TRVBitmap>();
  source->Assign(*args.Picture);
  // Read before OwnPicture as well, since args.Picture may be the very picture that call replaces.
  const uint16_t delay = args.Picture->Delay;
  TRVBitmap& picture = OwnPicture(editor, frame, true);
  // The count tells how many frames use this picture object and has nothing to do with the new
  // pixels, so it is put back after Assign whatever the source carries.
  const int16_t refs = picture.RefCount;
  picture.Assign(*source);
  picture.RefCount = refs;
  // A carried delay of 0 becomes 1 here, whereas foDelay stores a 0 as given.
  frame.Delay = static_cast<int16_t>(delay == 0 ? 1 : delay);
  frame.Transparent = picture.Transparent ? 1 : 0;
  frame.TransparentColor = static_cast<int32_t>(PixelToColor(picture.TransparentColor));
  // The picture the frame showed before may have lost its last user.
  editor.RemoveUnusedImages();
  return true;
}

// Recolours the pixels first, then settles the key colour in one of three ways: NewColour becomes
// the key, the key is removed because it was the colour replaced, or the key stays as it was.
// Frame and picture each hold the key, the picture in pixel form, so both are changed together.
bool SetTransparency(TKPFEditor& editor, TTuvoFrame& frame, const TEditArgs& args) {
  if (!args.Transparency) throw ECommandRefused("Transparency arguments missing");
  const TTransparencyChange& t = *args.Transparency;
  // Must come before ReplaceColor, or other frames sharing the picture would be recoloured too.
  TRVBitmap& picture = OwnPicture(editor, frame);
  picture.ReplaceColor(static_cast<TColor>(t.OldColour), static_cast<TColor>(t.NewColour), t.Similar);
  if (t.Transparent) {
    frame.Transparent = 1;
    frame.TransparentColor = t.NewColour;
    picture.Transparent = true;
    picture.TransparentColor = ColorToPixel(static_cast<TColor>(t.NewColour));
  } else if (t.OldColour == frame.TransparentColor) {
    // The colour just replaced was the key, so the frame is left without one; -1 stands for no key
    // colour.
    frame.Transparent = 0;
    frame.TransparentColor = -1;
    picture.Transparent = false;
  }
  return true;
}

// False means the size is already right, and the caller then reports no change at all. True does
// not promise new pixels: other frame kinds and unknown modes also return it.
bool ResizePicture(TKPFEditor& editor, TTuvoFrame& frame, const TEditArgs& args) {
  if (!args.Resize) throw ECommandRefused("Resize arguments missing");
  const TFrameResize& r = *args.Resize;
  // Tested before the mode, so a request for 100x80 on a 100x80 picture ends here even in mode 1,
  // without a look at the rectangle.
  if (frame.Picture && r.Width == frame.Picture->Width && r.Height == frame.Picture->Height) return false;
  if (frame.Kind != fkPicture || !frame.Picture || (r.Mode != 0 && r.Mode != 1)) return true;  // only marked modified
  if (r.Width <= 0 || r.Height <= 0) throw ECommandRefused("Invalid picture size");
  // The edges must differ: Left 10 with Right 10 is an empty rectangle and is refused.
  if (r.Mode == 1 && (r.Right <= r.Left || r.Bottom <= r.Top)) throw ECommandRefused("Invalid picture size");
  ResizeFrame(frame, editor.ImagePool, r.Width, r.Height, r.Mode, r.Filter, TRVRect{r.Left, r.Top, r.Right, r.Bottom});
  return true;
}

}  // namespace

void RunSelectFrame(TKPFEditor& editor, TCommandRun& run, TEditArgs& args) {
  run.Param1 = args.Data;
  run.Result = args.Data;
  // An index outside the animations changes nothing; the notification still tells
  // the windows that no frame is shown.
  if (args.Data < 0 || static_cast<size_t>(args.Data) >= editor.Animations.size()) return;
  TTuvoEvent& a = *editor.Animations[static_cast<size_t>(args.Data)];
  // A frame number out of range clears the selection: Value 5 in an animation of 3 frames stores
  // -1. Only this animation's FrameIndex changes, not the editor's CurrentIndex.
  a.FrameIndex = (args.Value >= 0 && static_cast<size_t>(args.Value) < a.Frames.size()) ? args.Value : -1;
  run.Param2 = a.FrameIndex;
}

// Takes an animation index in Data, not an id. Both lookups throw before anything is written or
// removed, so a refused call leaves the project as it was.
void RunDeleteFrame(TKPFEditor& editor, TCommandRun& run, TEditArgs& args) {
  TTuvoEvent& a = AnimationAt(editor, args.Data);
  TTuvoFrame& frame = FrameAt(a, args.Value);
  TMemoryStream& undo = run.NewUndo();
  WriteInteger(args.Data, undo);
  WriteInteger(args.Value, undo);
  // The undo record is animation index, frame index, then the frame itself, and must be written
  // while the frame is still whole.
  WriteFrameUndo(frame, undo);
  LowerRefCount(frame);
  auto& slot = a.Frames[static_cast<size_t>(args.Value)];
  // The reference frame must not be used from here on.
  DisposeTuvoFrame(slot);
  a.Frames.erase(a.Frames.begin() + args.Value);
  // With 4 frames and the last one selected, deleting it moves FrameIndex from 3 to 2; deleting an
  // only frame gives -1.
  if (a.FrameIndex >= static_cast<int32_t>(a.Frames.size())) a.FrameIndex = static_cast<int32_t>(a.Frames.size()) - 1;
  // The cached record of the animation the frame left is stale wherever it is.
  a.Cache.Clear();
  TTuvoEvent* current = editor.CurrentAnimation();
  // Selects again in the current animation, which need not be the one that lost the frame; with no
  // current animation both indexes are -1.
  editor.ExecuteCommand(ecSelectFrame,
                        TEditArgs(current ? editor.CurrentIndex : -1, {}, current ? current->FrameIndex : -1));
  if (editor.UpdateLock == 0) editor.AnimationChanged(current);
  editor.RemoveUnusedImages();
  run.Param1 = &undo;
}

// Data is an animation id here, unlike the index that select and delete take. An unknown id or
// frame number ends as no change instead of a refusal.
void RunFrameProperty(TKPFEditor& editor, TCommandRun& run, TEditArgs& args) {
  TTuvoEvent* a = editor.AnimationById(args.Data);
  if (!a || args.Value < 0 || static_cast<size_t>(args.Value) >= a->Frames.size()) return run.Nothing();
  TTuvoFrame& frame = *a->Frames[static_cast<size_t>(args.Value)];
  const char letter = SubOperation(args.Text);
  TMemoryStream& undo = run.NewUndo();
  WriteByte(static_cast<uint8_t>(letter), undo);
  WriteInteger(a->Id, undo);
  run.Param1 = &undo;
  run.Param2 = args.Value;
  bool changed = false;
  switch (letter) {
    case foPicture: changed = SetPicture(editor, frame, args); break;
    case foTransparency: changed = SetTransparency(editor, frame, args); break;
    case foDelay: {
      const int32_t delay = NumberArgument(SubArgument(args.Text));
      // The delay is stored in 16 signed bits, so 32767 is the highest value accepted.
      if (delay < 0 || delay > INT16_MAX) throw ECommandRefused("Invalid frame delay " + std::to_string(delay));
      frame.Delay = static_cast<int16_t>(delay);
      changed = true;
      break;
    }
    case foResize:
      changed = ResizePicture(editor, frame, args);
      // Withdraws the command although its undo stream and parameters are already set up.
      if (!changed) return run.Nothing();
      break;
    case foFlipHorizontal:
    case foFlipVertical:
      if (!FlipFrame(frame, editor.ImagePool, letter == foFlipHorizontal)) throw ECommandRefused("Frame has no picture");
      changed = true;
      break;
    default: break;  // nothing changes; still notified
  }
  // Reached without a change for an unknown letter: the cache stays valid and the project is not
  // marked modified.
  if (!changed) return;
  a->Cache.Clear();
  if (editor.UpdateLock == 0) editor.MarkModified();
}

}  // namespace edit
}  // namespace tuvo

#endif
