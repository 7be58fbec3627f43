// The installer script "setup.iss" for the outside Inno Setup compiler, the language
// files it may name, and running that compiler on it.
#pragma once

#if TUVO_DESIGN_TIME

#include <functional>
#include <string>
#include <vector>

#include "util/stream_io.h"

namespace tuvo {

// What the installer dialog holds when the script is built.
struct TInstallerScriptSettings {
  std::string AppName;
  std::string Publisher;
  std::string WebSite;
  std::string ProgramGroup;
  std::string LicenseFile;
  std::string SetupFile;  // the installer to make, with its folder
  int32_t LanguageIndex = -1;
  TStrings LanguageFiles;  // parallel to the language names, "English" first when there is one
  TStrings LanguageNames;
  bool CreateShortcut = false;
  bool AlwaysCreateShortcut = false;
  TStrings BuiltFiles;  // full paths; the first one is the program the icons start
  TStrings AdditionalFiles;
};

// The script lines; none without built files. A licence file that is named but missing
// is left out, with its name + " doesn't exist" in *messages. Values are written so
// that no text of the project can start a line or end a quoted parameter early.
// translate turns "Create a &desktop icon" into the chosen language (identity when unset).
TStrings BuildInstallerScript(const TInstallerScriptSettings& settings,
                              const std::function<std::string(const std::string&)>& translate,
                              TStrings* messages);

// The "*.isl" files of folder (full paths) and their LangOptions LanguageName values, in
// file-search order with "English" moved to the top.
void FindInstallerLanguages(const std::string& folder, TStrings& files, TStrings& names);

// The compiler's default place: the editor's folder + "Installer/Creator/ISCC.exe";
// the "InstallerCompiler" setting names another.
std::string InstallerCompilerPath(const std::string& editorFolder);
// Runs compiler on script and waits. False with the reason in *why when the compiler is
// missing, cannot start or ends with an error.
bool RunInstallerCompiler(const std::string& compiler, const std::string& script, std::string* why);

}  // namespace tuvo

#endif
