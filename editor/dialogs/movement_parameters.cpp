/*
 * Turns an animation's movement parameter block into editable rows and back, and moves the preview
 * across its backdrop. The placeholder numbers are taken from the animation first and then handed
 * to the row reader with the block, because a default text may name them. The reader walks block
 * and kind in step, one row per parameter, and the writer emits the rows in that same order, since
 * the block carries no names or count. Nothing is kept between calls: the preview position belongs
 * to the caller and is changed in place.
 */
#include "editor/dialogs/movement_parameters.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <stdexcept>

#include "model/records.h"
#include "model/target_settings.h"
#include "util/file_helpers.h"
#include "util/rv_bitmap.h"
#include "util/stream.h"
#include "util/stream_io.h"

namespace tuvo {

TMovementPlaceholders MovementPlaceholdersOf(const TTuvoEvent& animation) {
  TMovementPlaceholders n;
  n.CurrentWidth = animation.Width;
  n.CurrentHeight = animation.Height;
  if (animation.Frames.empty() || !animation.Frames.front()->Picture) return n;
  TRVRect bounds;
  TRVPoint first;
  animation.Frames.front()->Picture->WriteOpaqueRuns(nullptr, bounds, first, true);
  // Only x is negated: a first opaque pixel at (12, 30) gives FirstX -12 and FirstY 30.
  if (first.x >= 0) {
    n.FirstX = -first.x;
    n.FirstY = first.y;
  }
  return n;
}

std::string ReplaceMovementPlaceholders(const std::string& text, const TMovementPlaceholders& numbers) {
  // Longer names first, so no name is cut out of another one.
  const std::pair<const char*, int32_t> names[] = {{"current_height", numbers.CurrentHeight},
                                                   {"current_width", numbers.CurrentWidth},
                                                   {"firstx", numbers.FirstX},
                                                   {"firsty", numbers.FirstY}};
  std::string out = text;
  for (const auto& [name, value] : names) {
    const std::string word = name;
    const std::string number = std::to_string(value);
    // The search resumes behind the inserted number, so a replacement is not scanned again and the
    // loop ends.
    for (size_t at = out.find(word); at != std::string::npos; at = out.find(word, at + number.size()))
      out.replace(at, word.size(), number);
  }
  return out;
}

namespace {

// A damaged settings file gives an empty entry rather than no dialog.
std::string EntryOr(const std::function<std::string()>& get, const std::string& fallback) {
  try {
    return get();
  } catch (const std::exception&) {
    return fallback;
  }
}

// Item is the index in animationIds plus one, because item 0 is "Repeat Animation". With ids {7,
// 9}, id 9 gives Item 2; id 5 keeps Value 5 but Item -1.
void ChooseAnimation(TMovementParamRow& row, int32_t id, const std::vector<int32_t>& animationIds) {
  row.Value = id;
  row.Item = -1;
  if (id == 0) {
    row.Item = 0;
    return;
  }
  for (size_t i = 0; i < animationIds.size(); ++i)
    if (animationIds[i] == id) row.Item = static_cast<int32_t>(i) + 1;
}

}  // namespace

std::vector<TMovementParamRow> ReadMovementRows(const TKPFPlugins& plugins, int kind, const std::vector<uint8_t>& block,
                                                const TMovementPlaceholders& numbers,
                                                const std::vector<int32_t>& animationIds) {
  std::vector<TMovementParamRow> rows;
  if (kind < 0 || static_cast<size_t>(kind) >= plugins.MovementList.size()) return rows;
  TReadOnlyMemoryStream s(block.data(), static_cast<int64_t>(block.size()));
  // Once set, this stays set: after the block ends or a value is cut short, the remaining rows
  // take their defaults.
  bool usedUp = false;
  const int32_t count = plugins.MovementParamCount(kind);
  for (int32_t i = 0; i < count; ++i) {
    TMovementParamRow row;
    try {
      const int32_t type = plugins.MovementParamData(kind, i);
      // A type outside one byte becomes 0 rather than being truncated, which would turn 257 into
      // type 1.
      row.Type = type >= 0 && type <= 255 ? static_cast<uint8_t>(type) : 0;
    } catch (const std::exception&) {
      row.Type = 0;
    }
    row.Caption = EntryOr([&] { return plugins.MovementParamCaption(kind, i); }, "");
    bool stored = false;
    if (!usedUp && s.Remaining() > 0) {
      const uint8_t type = ReadByte(s);
      int32_t value = 0;
      // The stored type decides how many bytes are consumed, even if it differs from the kind's
      // type, so the next parameter starts at its own type byte.
      if (type == mpInteger || type == mpAnimation) {
        if (s.Remaining() < 4) {
          usedUp = true;
        } else {
          value = ReadInteger(s);
        }
      }
      if (!usedUp && type == row.Type) {
        stored = true;
        if (type == mpInteger) row.Value = value;
        if (type == mpAnimation) ChooseAnimation(row, value, animationIds);
      }
    } else {
      usedUp = true;
    }
    if (!stored) {
      const std::string text = EntryOr([&] { return plugins.MovementParamValue(kind, i); }, "0");
      if (row.Type == mpInteger) {
        // Placeholders are replaced in integer defaults only; an animation default is a plain item
        // number.
        row.Value = SafeStrToInt(ReplaceMovementPlaceholders(text, numbers));
      } else if (row.Type == mpAnimation) {
        // The default names the list item: 0 is "Repeat Animation".
        const int32_t item = SafeStrToInt(text);
        if (item == 0) {
          ChooseAnimation(row, 0, animationIds);
        } else if (item > 0 && static_cast<size_t>(item) <= animationIds.size()) {
          // With ids {7, 9}, a default of 2 selects id 9. A negative or too large default leaves
          // Item -1 and Value 0.
          row.Item = item;
          row.Value = animationIds[static_cast<size_t>(item) - 1];
        }
      }
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<uint8_t> WriteMovementRows(const std::vector<TMovementParamRow>& rows) {
  TMemoryStream s;
  for (const TMovementParamRow& row : rows) {
    WriteByte(row.Type, s);
    if (row.Type == mpInteger) WriteInteger(row.Value, s);
    // A missing animation still has its old id in Value, so Item decides whether that id is
    // written.
    if (row.Type == mpAnimation) WriteInteger(row.Item > 0 ? row.Value : 0, s);
  }
  return s.TakeBytes();
}

TPreviewPosition PreviewStart(int width, int height) {
  return {(kPreviewDesktopWidth - width) / 2, (kPreviewDesktopHeight - height) / 2};
}

bool MovePreview(int kind, const std::vector<int32_t>& params, int width, int height, TPreviewPosition& p) {
  // Kinds 1 to 4 read params[0]; without it the preview stays where it is.
  if (kind >= 1 && kind <= 4 && params.empty()) return false;
  // Steps are user numbers: wrap-free arithmetic in 64 bits, then the edge test.
  auto step = [](int from, int64_t by) {
    const int64_t v = int64_t(from) + by;
    // Clamping to half the int range leaves room for the width or height added in the edge tests.
    return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN / 2, INT32_MAX / 2));
  };
  switch (kind) {
    // The value is widened before it is negated, as minus INT32_MIN does not fit in 32 bits.
    case 1: p.X = step(p.X, -int64_t(params[0])); return p.X < 0;
    // Touching the edge still counts as inside: at width 100, X 700 is on the backdrop and X 701
    // has left it.
    case 2: p.X = step(p.X, params[0]); return p.X + width > kPreviewDesktopWidth;
    case 3: p.Y = step(p.Y, params[0]); return p.Y + height > kPreviewDesktopHeight;
    case 4: p.Y = step(p.Y, -int64_t(params[0])); return p.Y < 0;
    case 5: {
      if (params.size() < 2) return false;
      p.X = step(p.X, params[0]);
      p.Y = step(p.Y, params[1]);
      return p.X < 0 || p.X + width > kPreviewDesktopWidth || p.Y < 0 || p.Y + height > kPreviewDesktopHeight;
    }
    default: return false;
  }
}

}  // namespace tuvo
