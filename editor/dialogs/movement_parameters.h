// The Movement Wizard's rules without its widgets: the parameter rows of a movement
// kind read from an animation's parameter block (defaults where the block ends),
// the block written back from the rows, and the preview's start and steps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tuvo {

class TKPFPlugins;
class TRVBitmap;
struct TTuvoEvent;

// Numbers the defaults may name: "firstx", "firsty", "current_width", "current_height".
struct TMovementPlaceholders {
  int32_t FirstX = 0;
  int32_t FirstY = 0;
  int32_t CurrentWidth = 0;
  int32_t CurrentHeight = 0;
};

// firstx is minus the x and firsty the y of the first opaque pixel of the first
// frame (row by row); the size is the animation's. No frames or no opaque pixel: 0, 0.
TMovementPlaceholders MovementPlaceholdersOf(const TTuvoEvent& animation);

// Every placeholder of text replaced by its number.
std::string ReplaceMovementPlaceholders(const std::string& text, const TMovementPlaceholders& numbers);

// One parameter of a movement kind as its control shows it.
struct TMovementParamRow {
  uint8_t Type = 0;  // the kind's type: 1 integer, 2 animation, others have no control
  std::string Caption;
  int32_t Value = 0;  // type 1: the number; type 2: the chosen animation id (0 = "Repeat Animation")
  // Type 2: the chosen item of the list "Repeat Animation", then the animations in
  // project order; -1 = none (a stored animation that no longer exists).
  int32_t Item = -1;
};

// The rows of movement kind `kind` from block. Each parameter reads its type byte
// (and the Int32 of types 1 and 2) from the block; where the block is used up, or
// a value is cut short, the parameter takes its default. A stored type that is not
// the kind's type gives the default too. animationIds: the project's animations in
// order. An unknown kind has no rows.
std::vector<TMovementParamRow> ReadMovementRows(const TKPFPlugins& plugins, int kind, const std::vector<uint8_t>& block,
                                                const TMovementPlaceholders& numbers,
                                                const std::vector<int32_t>& animationIds);

// Per row its type byte and, for types 1 and 2, the Int32 value; a type 2 row with
// no chosen item writes 0 (no other animation).
std::vector<uint8_t> WriteMovementRows(const std::vector<TMovementParamRow>& rows);

// The preview's backdrop and where an animation starts on it.
inline constexpr int kPreviewDesktopWidth = 800;
inline constexpr int kPreviewDesktopHeight = 600;
struct TPreviewPosition {
  int X = 0;
  int Y = 0;
  bool operator==(const TPreviewPosition&) const = default;
};
// Centred, dividing toward zero: 900 x 700 starts at (-50, -50).
TPreviewPosition PreviewStart(int width, int height);
// One step of movement kind `kind` with the parameter values (the first two count);
// true when the animation left the backdrop and the preview starts over.
bool MovePreview(int kind, const std::vector<int32_t>& params, int width, int height, TPreviewPosition& position);

}  // namespace tuvo
