// The parameter panel of the script editor as plain data: one row per parameter of
// the focused line (label, kind, choices, the shown value), filled from the line's
// tokens and written back into tokens. The window mirrors these rows in its boxes.
#pragma once

#if TUVO_DESIGN_TIME

#include <cstdint>
#include <string>
#include <vector>

#include "model/script.h"

namespace tuvo {

class TActionScripts;
class TKPF;
class TKPFActionItem;

// Editable: a text box with choices; List: choose only; ReadOnly: a text the user
// sets through a browse dialog (kind 30).
enum class TRowStyle { Editable, List, ReadOnly };

struct TParameterRow {
  std::string Label;
  int32_t Kind = 0;
  std::string Flag;  // the parameter's flag part: a set-of list, or "images"
  TRowStyle Style = TRowStyle::List;
  bool Enabled = true;
  std::vector<std::string> Items;
  int32_t ItemIndex = -1;
  std::string Text;  // what an editable or read-only box holds

  // The text of an editable or read-only box, else the chosen item's (empty without one).
  std::string ValueText() const;
  // Chooses the item equal to Value (any case when IgnoreCase); none when missing.
  void Select(const std::string& Value, bool IgnoreCase);
};

// What the rows need besides the project: the catalogue's set-of lists and the
// caller's play-property names.
struct TParameterContext {
  const TKPF& Project;
  const TActionScripts& Catalogue;
  std::vector<std::string> PlayProperties;
};

// Rows at most four, one per label part of the item.
constexpr int kParameterRows = 4;

// The rows of Item, as set up before values are loaded.
std::vector<TParameterRow> SetUpParameterRows(const TKPFActionItem& Item, const TParameterContext& Context);
// One row for the type part "kind" or "kind:default".
TParameterRow SetUpParameterRow(const std::string& TypePart, const std::string& Flag,
                                const TParameterContext& Context);
// Shows the values of a line's tokens: token r in row r; a row whose token is damaged
// or missing stays as set up.
void LoadParameterValues(std::vector<TParameterRow>& Rows, const std::vector<uint8_t>& Params,
                         const TParameterContext& Context);
// Row Index (an object type, kind 21) changed: the object and property rows below it
// take the names of the chosen type.
void ObjectTypeChanged(std::vector<TParameterRow>& Rows, size_t Index, const TParameterContext& Context);
// The tokens of the rows. Messages receives what the user is told (a condition
// without a comparison is stored empty).
std::vector<uint8_t> WriteEditorTokens(const std::vector<TParameterRow>& Rows, const TParameterContext& Context,
                                       std::vector<std::string>& Messages);

// A kind-16 or kind-17 text with every bare variable name enclosed in "<%" and "%>".
std::string MarkVariableNames(const std::string& Text, const TKPF& Project);
// Bit i set when option i of the set-of list is named in Text ("[a,b]").
uint32_t SetTextToMask(const std::string& Text, const std::string& ListId, const TActionScripts& Catalogue);

// Choice lists of the fixed kinds.
extern const std::vector<std::string> kPenModeNames;
extern const std::vector<std::string> kPenStyleNames;
extern const std::vector<std::string> kBrushStyleNames;
extern const std::vector<std::string> kFontStyleNames;
// Properties the object rows offer for a dialog form, a pop-up menu item and a sound.
extern const std::vector<std::string> kFormObjectProperties;
extern const std::vector<std::string> kMenuObjectProperties;

}  // namespace tuvo

#endif
