/*
 * Turns raw parameter lists into small result structs and builds the argument list for a further
 * player process. Switch names are matched on a copy folded by UpperAscii, while values are cut
 * from the untouched text, so folders, titles and variable values keep their letter case. The
 * project scan, the instance scan and the check for unknown switches each walk the list on their
 * own and must agree on which switches exist. The one piece of state is the process-wide
 * screen-saver mode, a plain variable without locking.
 */
#include "player/command_line.h"

#include <algorithm>
#include <string>

namespace tuvo {
namespace {

TScreenSaverMode g_mode = TScreenSaverMode::ssmRun;

// Only text is folded, so upperPrefix must already be in upper case. A text shorter than the
// prefix compares unequal.
bool StartsWithUpper(const std::string& text, const std::string& upperPrefix) {
  return UpperAscii(text.substr(0, upperPrefix.size())) == upperPrefix;
}

// Switches are recognised before the project-file test, so a folder that happens to
// contain ".kpf" or ".tmp" is never taken for the project.
bool IsSwitch(const std::string& param) {
  return StartsWithUpper(param, "-DLL") || StartsWithUpper(param, "-KPFPATH") ||
         StartsWithUpper(param, "-VS") || StartsWithUpper(param, "-VE") || StartsWithUpper(param, "-VH");
}

}  // namespace

TScreenSaverMode ScreenSaverMode() { return g_mode; }
void SetScreenSaverMode(TScreenSaverMode mode) { g_mode = mode; }

// Changes a to z only and keeps the length, so UTF-8 bytes survive and an offset found in the
// result also fits the original text.
std::string UpperAscii(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c); });
  return text;
}

bool IsScreenSaverProgram(const std::string& programPath) {
  // The folder is cut off first, so a dot in a folder name does not count: "/opt/a.scr/tuvo"
  // leaves "tuvo", which has no extension.
  const auto slash = programPath.find_last_of('/');
  const std::string name = slash == std::string::npos ? programPath : programPath.substr(slash + 1);
  const auto dot = name.find_last_of('.');
  return dot != std::string::npos && UpperAscii(name.substr(dot)) == ".SCR";
}

// Only the first parameter picks the mode, and its first two characters are enough: "/c:123"
// configures. An empty list configures too, but a first parameter that is an empty string leaves
// the run mode.
ScreenSaverStart DecideScreenSaverStart(const std::vector<std::string>& params) {
  ScreenSaverStart start;
  const std::string first = params.empty() ? std::string() : UpperAscii(params[0]);
  start.secondParameter = params.size() > 1 ? UpperAscii(params[1]) : std::string();
  if (first == "-INSTALL") {
    start.install = true;
    return start;
  }
  const std::string two = first.substr(0, 2);
  if (two == "/C" || two == "-C" || (!first.empty() && first[0] == 'C') || params.empty())
    start.mode = TScreenSaverMode::ssmConfigure;
  // Tested on its own, so a preview switch wins.
  if (two == "/P" || two == "-P" || (!first.empty() && first[0] == 'P')) start.mode = TScreenSaverMode::ssmPreview;
  return start;
}

std::optional<uint64_t> ParsePreviewWindowId(const std::string& text) {
  // Nineteen digits are at most 9999999999999999999, which fits in 64 bits, so the loop needs no
  // overflow test.
  if (text.empty() || text.size() > 19) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  // Zero is refused as an id, also when written as "000".
  if (value == 0) return std::nullopt;
  return value;
}

std::string ReplaceBlankMarkers(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    // Near the end compare sees fewer than three characters and simply fails. A matched marker is
    // consumed whole, so "_$_$_" becomes a blank followed by "$_".
    if (text.compare(i, 3, "_$_") == 0) {
      out += ' ';
      i += 3;
    } else {
      out += text[i++];
    }
  }
  return out;
}

ProjectParameters ScanProjectParameters(const std::vector<std::string>& params) {
  ProjectParameters result;
  for (const std::string& p : params) {
    if (StartsWithUpper(p, "-DLL")) {
      // The limit of 255 applies before markers are replaced. A bare "-dll" gives an empty folder,
      // which differs from the nullopt of an absent switch; a repeated switch overwrites the
      // earlier value.
      result.moduleFolder = ReplaceBlankMarkers(p.substr(4, 255));
    } else if (StartsWithUpper(p, "-KPFPATH")) {
      result.projectFolder = ReplaceBlankMarkers(p.substr(8, 255));
    } else if (IsSwitch(p)) {
      // Without this, "-vs0my.kpf" would be taken for the project file.
      continue;
    } else {
      const std::string upper = UpperAscii(p);
      if (upper.find(".TMP") != std::string::npos || upper.find(".KPF") != std::string::npos) result.projectFile = p;
    }
  }
  return result;
}

InstanceParameters ScanInstanceParameters(const std::vector<std::string>& params) {
  InstanceParameters result;
  for (const std::string& p : params) {
    if (StartsWithUpper(p, "-VS")) {
      if (p.size() < 4) continue;  // no variable number: nothing to set
      const char d = p[3];
      // The digit is the index and the rest is the value: "-vs3hello" sets variable 3 to "hello".
      // A character that is not a digit selects variable 0 and is still dropped from the value.
      const int index = d >= '0' && d <= '9' ? d - '0' : 0;
      result.variables.push_back({index, p.substr(4)});
    } else if (StartsWithUpper(p, "-VE")) {
      if (p.size() < 4) continue;
      result.title = std::string("ZEMI_GAGAH") + p[3];
    } else if (StartsWithUpper(p, "-VH")) {
      result.parentTitle = p.substr(3);
    }
  }
  return result;
}

// The counterpart of ScanInstanceParameters, which reads these lower-case switches in the new
// process because it ignores letter case.
std::vector<std::string> SpawnArguments(const std::string& fileName, int32_t spawnCounter,
                                        const std::string& parentTitle) {
  return {fileName, "-ve" + std::to_string(spawnCounter), "-vh" + parentTitle};
}

bool ScreenSaverRunRequested(const std::string& programPath, const std::vector<std::string>& params) {
  if (IsScreenSaverProgram(programPath)) return true;
  return std::find(params.begin(), params.end(), std::string("-SCRPREVIEW")) != params.end();
}

const char* const kPlayerUsage =
    "Usage: tuvo [PROJECT.kpf] [options]\n"
    "Runs a Deskling: the project file named (any parameter containing .kpf or .tmp),\n"
    "else the character packed into this program.\n"
    "\n"
    "Options:\n"
    "  -dllFOLDER      the folder of the music-module library (_$_ stands for a blank)\n"
    "  -kpfpathFOLDER  the project's folder (_$_ stands for a blank)\n"
    "  -vsNTEXT        gives the N-th user variable (0 to 9) the value TEXT\n"
    "  -veN            runs as the player instance ZEMI_GAGAH followed by N\n"
    "  -vhTITLE        the title of the player that started this one\n"
    "  -debug          started as a preview by the editor\n"
    "  -SCRPREVIEW     runs the character as a screen saver\n"
    "  --help          shows this text\n";

CommandLineCheck CheckOrdinaryCommandLine(const std::vector<std::string>& params) {
  CommandLineCheck check;
  // Help gets a pass of its own, so it wins even when an unknown switch stands before it.
  for (const std::string& p : params) {
    if (p == "--help" || p == "-h" || p == "-?") {
      check.request = TCommandLineRequest::Help;
      return check;
    }
  }
  for (const std::string& p : params) {
    if (p.empty() || p[0] != '-' || IsSwitch(p)) continue;
    const std::string upper = UpperAscii(p);
    // "-debug" is accepted in any case, but "-SCRPREVIEW" only as written, matching
    // ScreenSaverRunRequested; "-scrpreview" is reported as unknown.
    if (upper == "-DEBUG" || p == "-SCRPREVIEW") continue;
    // ScanProjectParameters would take such a parameter as the project even with a leading dash,
    // so it is no unknown switch.
    if (upper.find(".TMP") != std::string::npos || upper.find(".KPF") != std::string::npos) continue;
    check.request = TCommandLineRequest::UnknownSwitch;
    check.offending = p;
    return check;
  }
  return check;
}

}  // namespace tuvo
