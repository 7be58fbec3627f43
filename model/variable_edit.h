// Rules of the variable dialog: which names a variable may take, and how a text value
// becomes lines of the text editor and back.
#pragma once

#include <string>
#include <vector>

#include "model/variables.h"

namespace tuvo {

// Not empty, an ASCII letter first, then letters, digits and '_', and not one of the
// expression operators "MOD" and "DIV" (any letter case).
bool IsValidVariableName(const std::string& name);

// Whether another variable (system variables included) already carries Name. A name
// equal to OldName in other letter case is the variable itself being renamed.
bool VariableNameTaken(const TTuvoVariableList& variables, const std::string& name, const std::string& oldName);

// Blanks (spaces, tabs) cut from both ends.
std::string TrimBlanks(const std::string& text);

// A text value as lines: CR LF, LF and a lone CR end a line; a line break at the very
// end ends the last line rather than starting an empty one.
std::vector<std::string> TextValueLines(const std::string& text);
// Lines back into a text value, each followed by CR LF (the last one too), so a text
// made this way comes back unchanged from the next round.
std::string LinesTextValue(const std::vector<std::string>& lines);

}  // namespace tuvo
