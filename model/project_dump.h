// A text listing of a project file's sections and the counts they hold (kpfdump).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tuvo {

class TKPF;

// Lists the plain (inflated) content of a project file into text, one section a line,
// animations with their frame counts. False when the content is damaged; the text
// then ends with a line "error: " and the reason.
bool DumpProjectContent(const std::vector<uint8_t>& content, std::string& text);

// What a loaded project holds, one record a line, in a form that does not depend on
// which reader loaded it (animations by name, sound names without folder, user
// variable names in upper case): the editor's reader and the player's loader must
// give the same text for the same file.
std::string DescribeProject(const TKPF& project);

}  // namespace tuvo
