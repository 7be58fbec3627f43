// The player's command line: which start the program block takes, and what the host
// reads from the parameters when it creates an engine. Pure functions over the parameter
// list (argv without the program path), so every rule is tested by a table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tuvo {

// Process-wide; set once by the program block.
enum class TScreenSaverMode : uint8_t {
  ssmRun = 0,
  ssmPreview = 1,
  ssmConfigure = 2,
};

TScreenSaverMode ScreenSaverMode();
void SetScreenSaverMode(TScreenSaverMode mode);

// True when the program's own file has the extension ".SCR" (any letter case).
bool IsScreenSaverProgram(const std::string& programPath);

// The program block's decision for a program named ".SCR".
struct ScreenSaverStart {
  bool install = false;  // "-INSTALL" in any letter case
  TScreenSaverMode mode = TScreenSaverMode::ssmRun;
  std::string secondParameter;  // upper case; the preview window's id in the preview mode
};
ScreenSaverStart DecideScreenSaverStart(const std::vector<std::string>& params);

// The preview window's id: decimal digits only; nullopt for anything else.
std::optional<uint64_t> ParsePreviewWindowId(const std::string& text);

// First scan of the host: where the project comes from.
struct ProjectParameters {
  std::optional<std::string> projectFile;    // last parameter containing ".TMP" or ".KPF"
  std::optional<std::string> moduleFolder;   // "-DLL"
  std::optional<std::string> projectFolder;  // "-KPFPATH"
};
ProjectParameters ScanProjectParameters(const std::vector<std::string>& params);

// Second scan, made for every engine the process creates.
struct VariableParameter {
  int userVariableIndex = 0;  // counted over user variables only, from 0
  std::string value;
  bool operator==(const VariableParameter&) const = default;
};
struct InstanceParameters {
  std::vector<VariableParameter> variables;  // "-VS", in command-line order
  std::optional<std::string> title;          // "-VE": "ZEMI_GAGAH" + one character
  std::optional<std::string> parentTitle;    // "-VH"
};
InstanceParameters ScanInstanceParameters(const std::vector<std::string>& params);

// The parameters of a player process a script starts: the project file, "-ve" and
// the starting engine's spawn counter, "-vh" and the starting program's title. Each
// is one argument, so blanks and quotes in them need no quoting.
std::vector<std::string> SpawnArguments(const std::string& fileName, int32_t spawnCounter,
                                        const std::string& parentTitle);

// Every "_$_" becomes one blank (the editor's way of passing folders with blanks).
std::string ReplaceBlankMarkers(const std::string& text);

// The engine's own screen-saver run flag: a ".SCR" program, or the exact switch "-SCRPREVIEW".
bool ScreenSaverRunRequested(const std::string& programPath, const std::vector<std::string>& params);

std::string UpperAscii(std::string text);

// What an ordinary start (not a ".SCR" program) is asked for before any window exists.
enum class TCommandLineRequest : uint8_t { Run, Help, UnknownSwitch };
struct CommandLineCheck {
  TCommandLineRequest request = TCommandLineRequest::Run;
  std::string offending;  // the first switch the player does not know
};
CommandLineCheck CheckOrdinaryCommandLine(const std::vector<std::string>& params);

// The text "--help" prints, and an unknown switch prints to stderr.
extern const char* const kPlayerUsage;

}  // namespace tuvo
