// Codes of the project editor's edit commands; each doubles as the code of the
// change notification that the command sends to the main window. Also the typed
// arguments a command takes and the result it gives (TKPFEditor::ExecuteCommand).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/records.h"
#include "util/stream.h"

namespace tuvo {

class TTuvoVariable;

enum EditCommandCode : uint8_t {
  ecRefresh = 0,
  ecNothing = 1,  // a command that changed nothing; never notified
  ecAddSound = 2,
  ecProjectLoaded = 3,
  ecAddVariable = 4,
  ecModifyVariable = 5,
  ecDeleteVariable = 6,
  ecSortVariables = 7,
  ecAddScript = 8,
  ecModifyScript = 9,
  ecDeleteScript = 10,
  ecEndUpdate = 11,
  ecSelectFrame = 12,
  ecDeleteFrame = 13,
  ecFrameProperty = 14,
  ecSelectAnimation = 15,
  ecAnimationProperty = 16,
  ecDeleteAnimation = 17,
  ecAddAnimation = 18,
  ecProjectClosed = 19,
  ecSaved = 20,
};

// Sub-operations of ecFrameProperty: the first character of the command's Text.
// The undo stream of each holds the letter byte and the Int32 animation id.
inline constexpr char foPicture = 'A';         // Picture: size, pixels, key colour, carried delay
inline constexpr char foTransparency = 'B';    // Transparency
inline constexpr char foDelay = 'C';           // Text: "C" + delay in 10 ms units
inline constexpr char foResize = 'D';          // Resize
inline constexpr char foFlipHorizontal = 'K';
inline constexpr char foFlipVertical = 'L';

// Sub-operations of ecAnimationProperty (first character of Text; the rest of Text
// and Value as noted).
inline constexpr char aoGroup = 'A';              // Value: group
inline constexpr char aoRename = 'B';             // Text: "B" + new name
inline constexpr char aoLoopCount = 'C';          // Value: loop count
inline constexpr char aoAlpha = 'D';              // Value: alpha
inline constexpr char aoEventScript = 'E';        // Text: "E" + event index 0..14; Value: script id
inline constexpr char aoStartPosition = 'F';      // Text: "F" + expression; Value: 0 = X, other = Y
inline constexpr char aoMovement = 'G';           // Movement: parameter bytes; Value: movement type
inline constexpr char aoSwapFrames = 'H';         // Text: "H" + index m; Value: index v
inline constexpr char aoImportFile = 'I';         // Import
inline constexpr char aoInsertFrame = 'J';        // Text: "J" + index (negative = append); NewFrame
inline constexpr char aoFlipHorizontal = 'K';
inline constexpr char aoFlipVertical = 'L';
inline constexpr char aoTrim = 'M';
inline constexpr char aoAddCursor = 'N';          // Text: "N" + picture file
inline constexpr char aoDeleteCursor = 'O';       // Value: cursor index (0-based)
inline constexpr char aoEditCursor = 'P';         // Text: "P" + cursor index; Hotspot
inline constexpr char aoCursor = 'Q';             // Value: cursor number (0 = none)
inline constexpr char aoEventScriptByName = 'S';  // Text: "S" + script name; Value: event index

// foTransparency: colours are 0x00BBGGRR screen colours.
struct TTransparencyChange {
  int32_t OldColour = 0;
  int32_t NewColour = 0;
  bool Transparent = false;
  bool Similar = false;
};

// foResize: mode 0 scales to Width x Height with Filter, mode 1 keeps the part inside
// the rectangle.
struct TFrameResize {
  int16_t Width = 0;
  int16_t Height = 0;
  int16_t Mode = 0;
  int16_t Filter = 0;
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// aoImportFile: the file's pictures become frames before Index.
struct TFrameImport {
  int32_t Index = 0;
  int32_t Delay = 15;
  std::string FileName;
  int32_t FitMode = 4;
  int32_t BackgroundMode = 0;
  int32_t BackgroundColour = 0;
};

// aoEditCursor: what the hotspot dialog holds.
struct THotspotEdit {
  std::string X, Y;  // hot-spot texts, taken as numbers
  bool Transparent = false;
  int32_t Colour = 0;
};

// The arguments of one command. Data, Text and Value keep their meaning from the
// command table (an index or id; a name, file name, number as text, or a
// sub-operation letter with its argument; a second integer). What used to travel as
// a reference inside an integer or a text has a typed member instead; a command
// reads only the members it names. Pointers are not kept past the call.
struct TEditArgs {
  TEditArgs() = default;
  TEditArgs(int32_t data, std::string text = {}, int32_t value = 0)  // NOLINT: reads as the table's three
      : Data(data), Text(std::move(text)), Value(value) {}

  int32_t Data = 0;
  std::string Text;
  int32_t Value = 0;
  std::string Name;         // ecAddVariable: the name; ecModifyVariable: the new name
  std::string Description;  // ecAddScript, ecModifyScript
  const TKPFExeActionList* Lines = nullptr;  // ecAddScript, ecModifyScript: copied in; null keeps them
  const TRVBitmap* Picture = nullptr;        // foPicture
  std::optional<TTransparencyChange> Transparency;  // foTransparency
  std::optional<TFrameResize> Resize;               // foResize
  std::optional<std::vector<uint8_t>> Movement;     // aoMovement
  std::optional<TFrameImport> Import;               // aoImportFile
  std::optional<THotspotEdit> Hotspot;              // aoEditCursor
  std::unique_ptr<TTuvoEvent> NewAnimation;         // ecAddAnimation: the project takes it
  std::unique_ptr<TTuvoFrame> NewFrame;             // aoInsertFrame: the project takes it

  // Setters for building the arguments in one expression:
  // ExecuteCommand(ecFrameProperty, TEditArgs(id, "A", frame).WithPicture(&picture)).
  TEditArgs&& WithName(std::string v) && { Name = std::move(v); return std::move(*this); }
  TEditArgs&& WithDescription(std::string v) && { Description = std::move(v); return std::move(*this); }
  TEditArgs&& WithLines(const TKPFExeActionList* v) && { Lines = v; return std::move(*this); }
  TEditArgs&& WithPicture(const TRVBitmap* v) && { Picture = v; return std::move(*this); }
  TEditArgs&& WithTransparency(TTransparencyChange v) && { Transparency = v; return std::move(*this); }
  TEditArgs&& WithResize(TFrameResize v) && { Resize = v; return std::move(*this); }
  TEditArgs&& WithMovement(std::vector<uint8_t> v) && { Movement = std::move(v); return std::move(*this); }
  TEditArgs&& WithImport(TFrameImport v) && { Import = std::move(v); return std::move(*this); }
  TEditArgs&& WithHotspot(THotspotEdit v) && { Hotspot = std::move(v); return std::move(*this); }
  TEditArgs&& WithAnimation(std::unique_ptr<TTuvoEvent> v) && { NewAnimation = std::move(v); return std::move(*this); }
  TEditArgs&& WithFrame(std::unique_ptr<TTuvoFrame> v) && { NewFrame = std::move(v); return std::move(*this); }
};

// What a command gave back. Failures never propagate: a refused or failing command
// changes nothing further, sends nothing and reports here.
struct TCommandResult {
  int32_t Value = 0;  // the command's result (on failure, the result reached so far)
  uint8_t Code = ecNothing;  // the code notified, or that would be outside a batch; ecNothing = no change
  std::string Error;  // empty on success; else the refusal ("Script Not Found", ...) or the failure
  bool Ok() const { return Error.empty(); }
};

// One parameter of a notification: an integer (-1 when unused), a stream that is
// valid only during the call (a receiver copies what it keeps), or a record of the
// project.
struct CommandParam {
  int32_t value = -1;
  TStream* stream = nullptr;
  TTuvoEvent* animation = nullptr;    // ecAddAnimation: the added record
  TTuvoVariable* variable = nullptr;  // ecAddVariable: the new variable

  CommandParam() = default;
  CommandParam(int32_t v) : value(v) {}  // NOLINT: integers read naturally at call sites
  CommandParam(TStream* s) : stream(s) {}  // NOLINT
};

// The notification: sender (the project editor; null for a project window that is
// closing), the code and the two parameters.
using CommandNotify =
    std::function<void(const void* sender, uint8_t code, const CommandParam& param1, const CommandParam& param2)>;

}  // namespace tuvo
