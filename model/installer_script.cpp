/*
 * Builds the text of an Inno Setup script from the dialog's settings, finds the language files it
 * can name and starts the compiler on a finished script. Each value passes through a helper that
 * keeps it on one line or inside its quotes before it joins a directive. The language search fills
 * two parallel lists, and the script builder picks from them by one shared index. Writing the
 * lines to a file is left to the caller, since the builder returns them and the compiler step
 * takes a script path.
 */
#include "model/installer_script.h"

#if TUVO_DESIGN_TIME

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>

#include "util/file_helpers.h"
#include "util/settings.h"

namespace tuvo {
namespace {

// Only a regular file counts: a folder of that name gives false, as does a path that cannot be
// examined.
bool FileExists(const std::string& name) {
  struct stat st {};
  return ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// One line of the script: a line break in a value would start a directive of its own.
std::string OneLine(std::string s) {
  for (char& c : s)
    if (c == '\r' || c == '\n' || c == '\0') c = ' ';
  return s;
}

// Inside a quoted parameter a quote is doubled, so it cannot end the parameter early.
std::string Quoted(const std::string& s) {
  std::string out = "\"";
  // The line breaks go first, then the quotes are doubled: a"b comes out as "a""b" with its outer
  // quotes.
  for (char c : OneLine(s)) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// Both kinds of slash count, so paths written in the Windows manner split as well.
size_t LastSeparator(const std::string& path) { return path.find_last_of("/\\"); }

std::string FileNameOf(const std::string& path) {
  const size_t slash = LastSeparator(path);
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path) {
  const size_t slash = LastSeparator(path);
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The installer's name without folder and without its extension, whatever that is.
std::string BaseNameOf(const std::string& path) {
  std::string name = FileNameOf(path);
  // Only the last extension goes, so "Setup.1.exe" gives "Setup.1". A dot in first place is part
  // of the name and stays.
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

std::string Trimmed(const std::string& s) {
  // The file is read in binary mode, so a line ending in CR LF still carries its CR here.
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The value of key in [section] of an INI file; empty when missing.
std::string IniValue(const std::string& file, const std::string& section, const std::string& key) {
  std::ifstream in(file, std::ios::binary);
  std::string line;
  bool inSection = false;
  while (std::getline(in, line)) {
    line = Trimmed(line);
    if (line.empty() || line[0] == ';') continue;
    if (line.front() == '[') {
      // The check for the closing bracket comes first: a lone "[" fails it, and the length minus 2
      // is never taken of a one-character line. A malformed header also ends the section before
      // it.
      inSection = line.back() == ']' && SameName(Trimmed(line.substr(1, line.size() - 2)), section);
      continue;
    }
    // The split is at the first equals sign, so the value may hold others. The first matching key
    // in the section wins.
    const size_t eq = line.find('=');
    if (inSection && eq != std::string::npos && SameName(Trimmed(line.substr(0, eq)), key))
      return Trimmed(line.substr(eq + 1));
  }
  return {};
}

}  // namespace

TStrings BuildInstallerScript(const TInstallerScriptSettings& s,
                              const std::function<std::string(const std::string&)>& translate,
                              TStrings* messages) {
  TStrings lines;
  // The icon entries below take the first built file as the program, so an empty list must stop
  // here.
  if (s.BuiltFiles.empty()) return lines;
  const std::string name = OneLine(s.AppName);
  const std::string web = OneLine(s.WebSite);
  const std::string group = OneLine(s.ProgramGroup);
  lines.push_back("[Setup]");
  lines.push_back("AppName=" + name);
  lines.push_back("AppVerName=" + name);
  lines.push_back("AppPublisher=" + OneLine(s.Publisher));
  lines.push_back("AppPublisherURL=" + web);
  lines.push_back("AppSupportURL=" + web);
  lines.push_back("AppUpdatesURL=" + web);
  lines.push_back("DefaultDirName={pf}\\" + group);
  lines.push_back("DefaultGroupName=" + group);
  lines.push_back("DisableProgramGroupPage=no");
  // The compiler's own messages are English: another language needs its file, also when
  // no English file was found and the chosen one is first.
  const bool hasLanguage = s.LanguageIndex >= 0 && s.LanguageIndex < static_cast<int32_t>(s.LanguageFiles.size());
  // The names are checked against their own length, since that list may be shorter than the files.
  // A language without a name is treated as not English and gets its MessagesFile line.
  const bool english = hasLanguage && s.LanguageIndex < static_cast<int32_t>(s.LanguageNames.size()) &&
                       s.LanguageNames[static_cast<size_t>(s.LanguageIndex)] == "English";
  if (hasLanguage && !english)
    lines.push_back("MessagesFile=" + OneLine(s.LanguageFiles[static_cast<size_t>(s.LanguageIndex)]));
  if (!s.LicenseFile.empty()) {
    if (FileExists(s.LicenseFile)) {
      lines.push_back("LicenseFile=" + OneLine(s.LicenseFile));
    } else if (messages) {
      messages->push_back(s.LicenseFile + " doesn't exist");
    }
  }
  lines.push_back("AlwaysCreateUninstallIcon=yes");
  lines.push_back("OutputDir=" + OneLine(FolderOf(s.SetupFile)));
  lines.push_back("OutputBaseFileName=" + OneLine(BaseNameOf(s.SetupFile)));
  // The user is asked only about an optional shortcut. The task name written here must match the
  // one in the desktop icon's Tasks parameter.
  const bool taskIcon = s.CreateShortcut && !s.AlwaysCreateShortcut;
  if (taskIcon) {
    const std::string text = translate ? translate("Create a &desktop icon") : "Create a &desktop icon";
    lines.push_back("[Tasks]");
    lines.push_back("Name: \"desktopicon\"; Description: " + Quoted(text) +
                    "; GroupDescription: \"Additional icons:\"; MinVersion: 4,4");
  }
  lines.push_back("");
  lines.push_back("[Files]");
  for (const TStrings* files : {&s.BuiltFiles, &s.AdditionalFiles})
    for (const auto& file : *files)
      lines.push_back("Source: " + Quoted(file) + "; DestDir: \"{app}\"; CopyMode: alwaysoverwrite");
  lines.push_back("");
  lines.push_back("[Icons]");
  // The icons point to the installed copy, so only the file name is kept: "/build/tool.exe"
  // becomes "{app}\tool.exe".
  const std::string program = Quoted("{app}\\" + FileNameOf(s.BuiltFiles.front()));
  lines.push_back("Name: " + Quoted("{group}\\" + s.AppName) + "; Filename: " + program);
  const std::string desktop = "Name: " + Quoted("{userdesktop}\\" + s.AppName) + "; Filename: " + program;
  // The forced shortcut takes precedence when both flags are set, and its entry names no task
  // because none was declared for it.
  if (s.AlwaysCreateShortcut)
    lines.push_back(desktop + "; MinVersion: 4,4");
  else if (s.CreateShortcut)
    lines.push_back(desktop + "; MinVersion: 4,4; Tasks: desktopicon");
  return lines;
}

void FindInstallerLanguages(const std::string& folder, TStrings& files, TStrings& names) {
  files.clear();
  names.clear();
  std::string base = folder;
  if (!base.empty() && base.back() != '/') base += '/';
  TStrings found;
  ListFiles(base + "*.isl", found);
  for (const auto& f : found) {
    const std::string path = base + f;
    files.push_back(path);
    // A file without a language name still adds an empty entry, which keeps both lists the same
    // length.
    names.push_back(IniValue(path, "LangOptions", "LanguageName"));
  }
  const auto english = std::find(names.begin(), names.end(), "English");
  if (english != names.end() && english != names.begin()) {
    // Both lists are rotated by the same offset so that each name stays with its file. With Dutch,
    // German, English the offset is 2 and the order becomes English, Dutch, German; the others
    // keep their order.
    const auto i = english - names.begin();
    std::rotate(names.begin(), english, english + 1);
    std::rotate(files.begin(), files.begin() + i, files.begin() + i + 1);
  }
}

std::string InstallerCompilerPath(const std::string& editorFolder) {
  std::string folder = editorFolder;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return ReadRegString("InstallerCompiler", folder + "Installer/Creator/ISCC.exe");
}

bool RunInstallerCompiler(const std::string& compiler, const std::string& script, std::string* why) {
  // The compiler must be a regular file this process may execute; otherwise nothing is started and
  // the reason names the path.
  if (!FileExists(compiler) || ::access(compiler.c_str(), X_OK) != 0) {
    if (why) *why = "The installer compiler " + compiler + " was not found";
    return false;
  }
  const int code = ExecuteAndWait(compiler, {script});
  if (code != 0) {
    if (why) *why = "The installer compiler ended with error " + std::to_string(code);
    return false;
  }
  return true;
}

}  // namespace tuvo

#endif
