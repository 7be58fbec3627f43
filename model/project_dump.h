// A text listing of a project file's sections and the counts they hold (kpfdump).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tuvo {

// Lists the plain (inflated) content of a project file into text, one section a line,
// animations with their frame counts. False when the content is damaged; the text
// then ends with a line "error: " and the reason.
bool DumpProjectContent(const std::vector<uint8_t>& content, std::string& text);

}  // namespace tuvo
