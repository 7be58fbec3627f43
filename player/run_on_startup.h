// The character's entry among the programs the session starts: the Run value of the
// registry (named after the title, holding the program's path) and the matching XDG
// autostart entry, which is what a Linux desktop actually reads.
#pragma once

#include <string>

namespace tuvo {

// On writes, off removes; failures are silent.
void SetRunOnStartup(const std::string& ExePath, const std::string& Title, bool On);
// The Run value Title exists and equals ExePath ignoring letter case.
bool IsRunOnStartup(const std::string& ExePath, const std::string& Title);

}  // namespace tuvo
