// The script editor's check of one line: the message the line list and the error
// line show for a parameter that names nothing or cannot be run.
#pragma once

#if TUVO_DESIGN_TIME

#include <string>

#include "model/script.h"

namespace tuvo {

class TActionScripts;
class TKPF;

// The error text of Line (translated), empty when the line is fine.
std::string CheckLine(const TKPFExeAction& Line, const TActionScripts& Catalogue, const TKPF& Project);

// Holds a comparison: " > ", " < ", " = ", ">=", "<=" or " <> ".
bool IsBooleanText(const std::string& Text);
// Compiles and evaluates with the editor's check parser.
bool IsIntegerText(const std::string& Text);
// A variable reference ("<%" first), a name the dialog forms list (any case) or a
// pop-up menu item's name (exact).
bool ObjectExists(const std::string& Name, const TKPF& Project);

// The script-call, property and object actions the check looks into.
constexpr int32_t scGetItemProperty = 32;
constexpr int32_t scSetItemProperty = 33;

}  // namespace tuvo

#endif
