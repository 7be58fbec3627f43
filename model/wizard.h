// The new-project wizard's templates ("lib/template.xml" beside the editor): each names
// a few inputs and a list of build commands that turn the inputs into a project in the
// template's own project editor, which is then saved where the user chose.
#pragma once

#if TUVO_DESIGN_TIME

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/kpf_editor.h"
#include "util/stream_io.h"

namespace tuvo {

// Input kinds of a template.
inline constexpr const char* kInputAnimations = "anm";
inline constexpr const char* kInputFileName = "edfilename";
inline constexpr const char* kInputFolder = "editfolder";
inline constexpr const char* kInputText = "edit";
inline constexpr const char* kInputFormName = "editform";
inline constexpr const char* kInputAddress = "editurl";
// The preset of an "editurl" input: a local test address.
inline constexpr const char* kDefaultWizardAddress = "http://localhost/";

struct TKPFWizardItemEdit {
  std::string Caption;
  std::string ObjectType;
  std::string DefaultValue;
};

// One parsed build command line.
struct TWizardCommand {
  int Index = 0;               // position in the command table, 0 for a name it does not hold
  std::string Name;            // lower case
  std::vector<std::string> Args;  // lower case
  int Reference = -1;          // the input whose value the command uses, -1 for none
  std::string Value;           // that input's value, else the lower-cased line
};

// The line is lower-cased; a name, arguments each after "_", then optionally ":", one
// skipped character, a decimal input number and "%". values are the inputs' values.
TWizardCommand ParseWizardCommand(const std::string& line, const TStrings& values);
// The command table's index of a name (the last match wins), 0 when none.
int WizardCommandIndex(const std::string& name);

// A name made of a letter, then letters, digits and "_"; the empty text is invalid.
bool IsInvalidName(const std::string& S);

// What a run needs from outside the model: the folder of the project being made and
// the shell's "open" (off by default: a template opens nothing unless the editor allows it).
struct TWizardRunContext {
  std::string EditorFolder;  // ends with '/'
  std::string TargetFolder;  // ends with '/'
  std::function<void(const std::string& Path)> OpenDocument;
};

class TKPFWizardItem {
 public:
  explicit TKPFWizardItem(const std::string& EditorFolder);

  std::string Caption;
  std::vector<TKPFWizardItemEdit> EditList;
  TStrings BuildCommand;
  // The project the commands build; loaded with the target settings beside the editor.
  std::unique_ptr<TKPFEditor> Editor;

  // An error text for the "editform" inputs (the last failing one), empty when valid.
  std::string Validate(const TStrings& Values) const;
  // Interprets BuildCommand with the inputs' values and saves the project to Target.
  // An error stops the run and raises it: nothing is saved then.
  void Run(const std::string& Target, const TStrings& Values, const TWizardRunContext& Context);
};

class TKPFWizard {
 public:
  std::vector<std::unique_ptr<TKPFWizardItem>> WizardList;
  // Reads the templates; raises EReadError with the reader's reason when the file is
  // missing or not a template file.
  void LoadFromFile(const std::string& FileName, const std::string& EditorFolder);
  void LoadFromXml(const std::string& Text, const std::string& EditorFolder);
};

}  // namespace tuvo

#endif
