// Opening documents and starting programs through the desktop, and the desktop's
// autostart entries. Programs are always started with an argument list, never
// through a shell command line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tuvo::platform {

// Opens a file, folder or URL with the user's preferred program (xdg-open), as
// the shell's "open" verb does. False when xdg-open could not be started.
bool ShellOpen(const std::string& target);

// Starts program with args, not waiting for it. workingDir empty: the current
// folder. pid receives the new process's id when given. False when it could not start.
bool StartDetached(const std::string& program, const std::vector<std::string>& args,
                   const std::string& workingDir = {}, int64_t* pid = nullptr);

// ~/.config/autostart/<title>.desktop ($XDG_CONFIG_HOME honoured); characters a
// file name cannot hold become '_'.
std::string AutostartFileName(const std::string& title);
// Writes the entry that starts program with args at login; false on failure.
bool WriteAutostartEntry(const std::string& title, const std::string& program,
                         const std::vector<std::string>& args = {});
// True when no entry is left afterwards.
bool RemoveAutostartEntry(const std::string& title);
bool AutostartEntryExists(const std::string& title);

// The Exec line of a desktop entry for program and args (quoted and escaped).
std::string DesktopExecLine(const std::string& program, const std::vector<std::string>& args);

}  // namespace tuvo::platform
