// The dialog form being drawn in the form designer, without its window: the form
// object and the other objects in drawing order, the selection, the tools that place
// new objects, the zones under the mouse that move or size an object, and the form
// record stream it is read from and written to. The designer's window (editor/designer)
// only turns mouse, keys and paint into calls of this.
#pragma once

#if TUVO_DESIGN_TIME

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/forms/form_objects.h"

namespace tuvo {

// Tool numbers of the designer's toolbar; 11 selects instead of placing.
constexpr int kSelectTool = 11;
constexpr int kToolCount = 14;
// The record kind a tool places; 0 for the select tool and for numbers outside 0..13.
int16_t ToolKind(int Tool);
// The tool that places Kind; -1 for the form and for kinds outside 2..14.
int KindTool(int16_t Kind);
// The start of a new object's name ("Text" for labels, "Buttonimage" for picture
// buttons ...); empty for kinds outside 1..14.
std::string BaseName(int16_t Kind);

// Where the mouse is on an object while it moves or sizes it.
enum TDragZone : int {
  dzUnknown = -1,  // not decided until the first drag step
  dzInside = 0,
  dzBottomRight = 1,
  dzTopLeft = 2,
  dzTopRight = 3,
  dzBottomLeft = 4,
  dzTop = 5,
  dzBottom = 6,
  dzLeft = 7,
  dzRight = 8,
};
// How far from a zone's point the mouse may be, on both axes.
constexpr int kZoneReach = 3;

struct TDesignBounds {
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;
  bool operator==(const TDesignBounds&) const = default;
};
TDesignBounds BoundsOf(const TMyObject& Object);

// The zone a hovering mouse at (X, Y) points at: the zones 1..8 in turn, a later hit
// replacing an earlier one; 0 when the point is near none of them.
int HoverZone(const TDesignBounds& Bounds, int X, int Y);
// The zone of the first step of a drag begun elsewhere than on a handle the hover
// test found: the bottom-right corner, the top-left corner, or inside.
int FirstStepZone(const TDesignBounds& Bounds, int X, int Y);
// One drag step of (dX, dY) in Zone. A step that would leave a negative width or
// height is refused: false, and Bounds stays as it was.
bool DragBounds(int Zone, int dX, int dY, TDesignBounds& Bounds);

// Where the selection frame of an object of W x H puts its eight 6 x 6 handles,
// relative to the frame's origin at (Left - 3, Top - 3).
struct THandleRect {
  int X = 0, Y = 0;
  bool operator==(const THandleRect&) const = default;
};
constexpr int kHandleSize = 6;
std::array<THandleRect, 8> SelectionHandles(int W, int H);
// The dots of the canvas grid on a form of W x H.
bool IsGridPoint(int X, int Y, int W, int H);

// A preview of this form needs the "Press Alt+F4 to close Preview" balloon: it has no
// title bar or no buttons to close it.
bool PreviewNeedsCloseHint(const TMyForm& Form);

class TFormDesign {
 public:
  TFormDesign() = default;
  TFormDesign(const TFormDesign&) = delete;
  TFormDesign& operator=(const TFormDesign&) = delete;

  std::unique_ptr<TMyForm> FormObject;
  // The other objects, first drawn lowest.
  std::vector<std::unique_ptr<TMyObject>> DesignObjects;
  int SelectedIndex = -1;
  int DragMode = dzUnknown;
  int LastX = -1, LastY = -1;
  // A new object was just placed and the mouse is not yet released.
  bool Placing = false;
  // Unsaved changes (the designer's Save action is enabled).
  bool Modified = false;
  // The tool of the next press; placing an object goes back to the select tool.
  int Tool = kSelectTool;
  // A new label's caption.
  std::string NewLabelCaption = "Enter Text";
  // Given every object the design makes or reads (the window hooks scripts here).
  std::function<void(TMyObject&)> OnObjectAdded;

  // A new form named "Form" and FormId, without objects.
  void NewForm(int32_t FormId);
  // Replaces the design by the objects of a form record stream. Records of unknown
  // kinds are skipped; a stream without a form record gets a new form. Raises
  // EReadError on a malformed stream and then leaves the design as it was.
  void ReadFormStream(const std::vector<uint8_t>& Records);
  // The form object, then the other objects in drawing order.
  std::vector<uint8_t> WriteFormStream() const;

  TMyObject* Selected() const;
  // Object i of the object list: 0 is the form, i + 1 design object i.
  TMyObject* ListEntry(int Index) const;
  int ListIndexOf(const TMyObject* Object) const;
  // The topmost object whose rectangle, edges included, holds (X, Y); -1 when none.
  int ObjectAt(int X, int Y) const;
  // A name no object of the form has (compared without case): the base name followed
  // by the number of objects plus one, or the next free number after it.
  std::string UniqueName(int16_t Kind) const;
  // Some object other than Except is called Name (without regard to case).
  bool NameTaken(const std::string& Name, const TMyObject* Except = nullptr) const;
  // Places a new object of Kind at (X, Y), selected; null for kinds outside 2..14.
  TMyObject* AddObject(int16_t Kind, int X, int Y);

  // The mouse: a left press at (X, Y) with the current tool places an object or
  // selects the topmost one there.
  void Press(int X, int Y);
  // A move with or without the left button. A drag step changes the selected object
  // and returns true; Zone receives the hover zone (for the cursor) otherwise.
  bool Move(bool LeftHeld, int X, int Y, int* Zone = nullptr);
  void Release();
  // Ctrl+arrow: moves the selected object by one pixel; false when nothing moved.
  bool Nudge(int dX, int dY);

  // Selects design object Index (-1 = none).
  void Select(int Index);
  // Removes the selected object; false when none is selected.
  bool DeleteSelected();
  // The selected object to the start / end of the drawing order; false when none is
  // selected.
  bool SendToBack();
  bool BringToFront();
};

// An old project's form rewritten as the designer writes it, its form named Name and
// its background keyed by Colour (0x00BBGGRR). Raises EReadError on a malformed
// stream, leaving Records as they were.
void ConvertOldForm(const std::string& Name, int32_t Colour, std::vector<uint8_t>& Records);

}  // namespace tuvo

#endif  // TUVO_DESIGN_TIME
