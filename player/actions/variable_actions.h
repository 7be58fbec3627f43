// Script actions on variables, texts, arrays, the registry, files, the shell and the
// message box. The family works on the runner's project and reaches everything
// outside it (title, shell, dialogs, run on startup) through its host, so tests run
// it with fakes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/script.h"
#include "util/stream_io.h"

namespace tuvo {

class TScriptRunner;

// One script array. Integer arrays keep Ints, text arrays Strings; Size is the count.
struct TArrayItem {
  std::string Name;  // upper case
  TStrings Strings;
  std::vector<int32_t> Ints;
  uint8_t Kind = 0;  // 0 integer, 1 text
  int32_t Size = 0;
};
using TArrayList = std::vector<std::unique_ptr<TArrayItem>>;

struct TVariableActionHost {
  // The application title: saved variables live in a sub-key of this name.
  std::function<std::string()> ApplicationTitle;
  // Switches the character's run-on-startup entry and the menu item's check mark.
  std::function<void(bool on)> SetRunOnStartup;
  // xdg-open of a document or an address.
  std::function<bool(const std::string& target)> OpenDocument;
  // Starts a program with an argument list (never a shell).
  std::function<bool(const std::string& program, const std::vector<std::string>& args)> StartProgram;
  // A modal message dialog: type 0..4, buttons as bits 0..9; returns the modal result.
  std::function<int32_t(const std::string& text, int32_t type, int32_t buttons)> MessageBox;
  // Files the project itself wrote into the temporary folder.
  std::function<TStrings()> ExtractedFiles;
  // The script arrays; the family keeps its own when none is given.
  TArrayList* Arrays = nullptr;
};

// The real host pieces: the application title, xdg-open, detached processes, a Qt
// message box. SetRunOnStartup and ExtractedFiles stay empty (the engine sets them).
TVariableActionHost DefaultVariableActionHost();

// Installs the family's handler in runner.FamilyHandlers.
void InstallVariableActions(TScriptRunner& runner, TVariableActionHost host);

// ---- pieces the actions are built from ----

// Web and mail addresses the shell may open: "HTTP:", "HTTPS:" or "MAILTO:" at the start.
bool IsOpenableURL(const std::string& address);
// Percent-encodes everything but the unreserved characters.
std::string PercentEncode(const std::string& text);
// address + ("&" when it holds a query, else "?") + name=value, both encoded.
std::string URLWithVariable(const std::string& address, const std::string& name, const std::string& value);
// The registry name of a saved variable: title and name each kept as one part.
std::string SavedVariableRegistryName(const std::string& title, const std::string& name);
// Splits program parameters into arguments: blanks separate, double quotes group
// (two quotes inside a quoted part stand for one).
std::vector<std::string> SplitParameters(const std::string& parameters);
// The items of a comma text (commas and blanks separate, double quotes group).
TStrings CommaTextItems(const std::string& text);
// A file's lines, each followed by CR LF; false when it cannot be read or is larger
// than maxBytes (text then stays as it was).
bool ReadTextLines(const std::string& fileName, size_t maxBytes, std::string& text);
// The largest text file a script may load (16 MiB; tests lower it).
size_t& MaxTextFileSize();

// Texts of the variable actions' reports.
extern const char* const kTextArrayOnlyText;
extern const char* const kFileTooLarge;
extern const char* const kWrongPassword;
extern const char* const kNoEncryption;

}  // namespace tuvo
