/*
 * Runs the script lines that work on variables, texts, arrays and registry values, open addresses,
 * start programs and show message boxes. InstallVariableActions puts one TVariableActions behind
 * the runner's handler; its Execute picks a case by action id and fetches parameters through S, N
 * and V. Documents, programs and messages go through callbacks of the host, which may be empty and
 * are tested before use. Some failures are left in the last error and the script goes on, others
 * throw. The free functions after the class prepare addresses, argument lists and file texts and
 * need no runner.
 */
#include "player/actions/variable_actions.h"

#include <QMessageBox>
#include <QPushButton>
#include <QUuid>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <system_error>
#include <unordered_map>

#include "model/target_settings.h"
#include "model/variables.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "player/action_table.h"
#include "player/actions/text_cipher.h"
#include "player/application.h"
#include "player/script_runner.h"
#include "player/temp_folder.h"
#include "util/file_helpers.h"
#include "util/report.h"
#include "util/settings.h"

namespace tuvo {

const char* const kTextArrayOnlyText = "Text array can only contain text";
const char* const kFileTooLarge = "File too large";
const char* const kWrongPassword = "Wrong password";
const char* const kNoEncryption = "Encryption not available";

TTextCipher& TextCipher() {
  // One slot for the whole process. Cipher tests both functions on every use, so an empty slot is
  // a normal state.
  static TTextCipher cipher;
  return cipher;
}

size_t& MaxTextFileSize() {
  // 16777216 bytes. Callers get a reference, so an assignment to the result changes the limit
  // everywhere.
  static size_t limit = size_t(16) << 20;
  return limit;
}

namespace {

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Letter case ignored the way variable tokens ignore it: a..z only.
bool SameAsciiText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  return true;
}

std::string UpperAscii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::string LowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Copy(text, start, count) with positions from 1: a start below 1 counts as 1, a count
// past the end is cut there.
std::string CopyText(const std::string& text, int64_t start, int64_t count) {
  // Raising the start does not shorten the count: start -3, count 2 of "hello" gives "he".
  if (start < 1) start = 1;
  if (count <= 0 || start > static_cast<int64_t>(text.size())) return {};
  const auto from = static_cast<size_t>(start - 1);
  // Cuts the count to what is left: start 4, count 10 of "hello" has from 3 and 2 characters left,
  // giving "lo".
  return text.substr(from, static_cast<size_t>(std::min<int64_t>(count, static_cast<int64_t>(text.size() - from))));
}

// Escapes the characters that would make a registry name select another key.
std::string RegistryPart(const std::string& part) {
  // The percent sign is escaped too, so that different names stay different: a\b becomes a%5Cb,
  // while a name already spelt a%5Cb becomes a%255Cb.
  std::string out;
  for (char c : part) {
    if (c == '%')
      out += "%25";
    else if (c == '\\')
      out += "%5C";
    else
      out += c;
  }
  return out;
}

// Resolves links and dots in the part of the path that exists; the rest need not exist. On an
// error the path comes back unchanged.
std::string Canonical(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
  return ec ? path : p.string();
}

// Expects file to be canonical already; only the folder is brought into that form here.
bool IsInside(const std::string& file, const std::string& folder) {
  if (folder.empty()) return false;
  std::string f = Canonical(folder);
  if (f.empty()) return false;
  // Without the closing slash the folder /tmp/x would also claim /tmp/xy/file.
  if (f.back() != '/') f += '/';
  return file.compare(0, f.size(), f) == 0;
}

// One execute bit of any class is enough, even if it is not the one that applies to this user. A
// file whose status cannot be read counts as not executable.
bool IsExecutableFile(const std::string& path) {
  std::error_code ec;
  const auto perms = std::filesystem::status(path, ec).permissions();
  if (ec) return false;
  using std::filesystem::perms;
  return (perms & (perms::owner_exec | perms::group_exec | perms::others_exec)) != perms::none;
}

// Blocks until the user answers and returns the number of the button pressed. Each bit of buttons
// adds one choice: 3 has bits 0 and 1, which gives Yes and No with the results 6 and 7.
int32_t ShowMessageBox(const std::string& text, int32_t type, int32_t buttons) {
  QMessageBox box;
  box.setWindowTitle(QString::fromLatin1(player::ApplicationTitle().c_str()));
  box.setText(QString::fromLatin1(text.c_str()));
  switch (type & 0xFF) {
    case 0: box.setIcon(QMessageBox::Warning); break;
    case 1: box.setIcon(QMessageBox::Critical); break;
    case 2: box.setIcon(QMessageBox::Information); break;
    case 3: box.setIcon(QMessageBox::Question); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
  }
  struct Choice {
    int bit;
    const char* caption;
    QMessageBox::ButtonRole role;
    int32_t result;
  };
  static const Choice choices[] = {
      {0, "&Yes", QMessageBox::YesRole, 6},         {1, "&No", QMessageBox::NoRole, 7},
      {2, "OK", QMessageBox::AcceptRole, 1},        {3, "Cancel", QMessageBox::RejectRole, 2},
      {4, "&Abort", QMessageBox::RejectRole, 3},    {5, "&Retry", QMessageBox::AcceptRole, 4},
      {6, "&Ignore", QMessageBox::AcceptRole, 5},   {7, "&All", QMessageBox::AcceptRole, 8},
      {8, "N&o to All", QMessageBox::NoRole, 9},    {9, "Yes to &All", QMessageBox::YesRole, 10},
  };
  std::vector<std::pair<QAbstractButton*, int32_t>> made;
  for (const Choice& c : choices)
    if (buttons & (1 << c.bit)) made.emplace_back(box.addButton(c.caption, c.role), c.result);
  // A box without buttons could only be left through its title bar.
  if (made.empty()) made.emplace_back(box.addButton("OK", QMessageBox::AcceptRole), 1);
  box.exec();
  // Buttons are told apart by address, which stays valid because the box owns them and is still
  // alive.
  for (const auto& [button, result] : made)
    if (box.clickedButton() == button) return result;
  // Reached when Qt names none of the added buttons as clicked.
  return 0;
}

class TVariableActions {
 public:
  TVariableActions(TScriptRunner& runner, TVariableActionHost host) : r_(runner), host_(std::move(host)) {
    // The pointer then leads into this very object, so it must not be copied or moved; the
    // installer keeps it behind a shared pointer.
    if (!host_.Arrays) host_.Arrays = &ownArrays_;
  }

  int32_t Execute(TTuvoScript&, TKPFExeAction& line);

 private:
  std::string S(const TKPFExeAction& l, int i);
  int32_t N(const TKPFExeAction& l, int i) { return r_.EvalInteger(TScriptRunner::Str(l, i)); }
  TTuvoVariable& V(const TKPFExeAction& l, int i) { return r_.Var(l, i); }
  static void SetText(TTuvoVariable& v, const std::string& text) { v.SetValue(TVariant(text)); }
  static void SetNumber(TTuvoVariable& v, int32_t n) { v.SetValue(TVariant(n)); }

  TArrayItem& NewArray(const std::string& name, uint8_t kind, uint16_t size);
  TArrayItem* FindArray(const std::string& name);
  TArrayItem& RequireArray(const std::string& name);
  void Open(const std::string& target);
  void RunProgram(const std::string& file, const std::string& parameters);
  std::string RegistryName(const TTuvoVariable& v) {
    // Saving, loading and deleting build the name here, so they meet the same value as long as the
    // title and the variable's name stay the same.
    return SavedVariableRegistryName(host_.ApplicationTitle ? host_.ApplicationTitle() : std::string(), v.Name);
  }
  void Cipher(TTuvoVariable& v, const std::string& password, bool encrypt);

  // A string parameter's form, found once per text: most are a text without tokens
  // (always the same value) or one token of a user variable.
  struct StringForm {
    // General means that nothing could be settled in advance and S has the text evaluated in full.
    enum Kind { General, Constant, Variable } kind = General;
    std::string constant;
    size_t index = 0;
    // Compared with the list entry at index before it is followed, because the list may have been
    // exchanged since.
    const TTuvoVariable* variable = nullptr;
  };
  StringForm FormOf(const std::string& source);

  TScriptRunner& r_;
  TVariableActionHost host_;
  TArrayList ownArrays_;
  // Keyed by the parameter's source text, so lines with the same text share one entry.
  std::unordered_map<std::string, StringForm> forms_;
  // The number of variables when forms_ was last emptied. A different number may change which
  // variable a name finds first, so S then starts afresh.
  size_t formsVariableCount_ = 0;
};

// Sorts a text into one of the three forms. Whatever is not clearly a constant or a plain variable
// stays General, which costs time but gives the same value.
TVariableActions::StringForm TVariableActions::FormOf(const std::string& source) {
  StringForm form;
  const std::string literal = r_.EvalStringLiteral(source);
  const std::string& text = literal.empty() ? source : literal;
  if (text.find("<%") == std::string::npos) {
    form.kind = StringForm::Constant;
    form.constant = text;
    return form;
  }
  // One token and nothing else: the first variable of that name gives the value, as
  // long as no system variable before it would be read on the way.
  if (text.size() < 5 || text.compare(text.size() - 2, 2, "%>") != 0) return form;
  // Drops two characters at either end: the 8 characters of <%NAME%> leave the 4 of NAME.
  const std::string name = text.substr(2, text.size() - 4);
  // A further mark inside means more than one token, which only the full evaluation can handle.
  if (name.find("<%") != std::string::npos || name.find("%>") != std::string::npos) return form;
  const TTuvoVariableList& list = r_.Project.Variables;
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i]->IsSystem()) return form;
    if (SameAsciiText(list[i]->Name, name)) {
      form.kind = StringForm::Variable;
      form.index = i;
      form.variable = list[i].get();
      return form;
    }
  }
  return form;
}

// Gives the value of a string parameter, taking a short way for constants and single variables.
// Only the form is cached; a variable's value is read on each call and so is up to date.
std::string TVariableActions::S(const TKPFExeAction& l, int i) {
  const std::string& source = TScriptRunner::Str(l, i);
  const TTuvoVariableList& list = r_.Project.Variables;
  // The second test bounds the cache: once it holds more than 4096 texts it is emptied and filled
  // again.
  if (formsVariableCount_ != list.size() || forms_.size() > 4096) {
    forms_.clear();
    formsVariableCount_ = list.size();
  }
  auto it = forms_.find(source);
  if (it == forms_.end()) it = forms_.emplace(source, FormOf(source)).first;
  // Another list of the same length: look again.
  if (it->second.kind == StringForm::Variable &&
      (it->second.index >= list.size() || list[it->second.index].get() != it->second.variable))
    it->second = FormOf(source);
  const StringForm& form = it->second;
  if (form.kind == StringForm::Constant) return form.constant;
  if (form.kind == StringForm::Variable) {
    std::string value = form.variable->AsText();
    // A value holding tokens of its own goes the whole way.
    if (value.find("<%") == std::string::npos && value.size() <= MaxSubstitutedText()) return value;
  }
  // Also the way for values above MaxSubstitutedText, so the evaluator's own handling of long
  // texts applies to them.
  return r_.EvalString(source);
}

TArrayItem& TVariableActions::NewArray(const std::string& name, uint8_t kind, uint16_t size) {
  auto a = std::make_unique<TArrayItem>();
  // FindArray compares against upper case only, so the name must be stored that way.
  a->Name = UpperAscii(name);
  a->Kind = kind;
  a->Size = size;
  if (kind == 0)
    a->Ints.assign(size, 0);
  else
    a->Strings.assign(size, std::string());
  // An array of a name in use hides the old one for good: it takes its place, so a
  // script that makes arrays in a loop does not pile them up.
  TArrayList& list = *host_.Arrays;
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    if ((*it)->Name == a->Name) {
      // The base of a reverse iterator lies one element further on; stepping once first makes it
      // name the element that was found.
      list.erase(std::next(it).base());
      break;
    }
  }
  list.push_back(std::move(a));
  return *list.back();
}

// Goes from the newest array to the oldest and compares letter by letter, which spares an
// upper-case copy of the name. Returns nullptr when there is no match.
TArrayItem* TVariableActions::FindArray(const std::string& name) {
  TArrayList& list = *host_.Arrays;
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    const std::string& n = (*it)->Name;  // upper case
    if (n.size() != name.size()) continue;
    size_t k = 0;
    while (k < n.size() && n[k] == UpperAscii(name[k])) ++k;
    if (k == n.size()) return it->get();
  }
  return nullptr;
}

// For actions that must fail without their array. The number actions use FindArray instead and
// quietly do nothing.
TArrayItem& TVariableActions::RequireArray(const std::string& name) {
  TArrayItem* a = FindArray(name);
  if (!a) throw std::runtime_error("Array not found");
  return *a;
}

void TVariableActions::Open(const std::string& target) {
  if (host_.OpenDocument) host_.OpenDocument(target);
}

// A file that is not found ends the action without an error. Otherwise the execute bits decide
// whether it is started with its arguments or opened as a document, in which case the parameters
// are not used.
void TVariableActions::RunProgram(const std::string& file, const std::string& parameters) {
  const std::string found = r_.LocateFile(file, file);
  if (found.empty()) return;
  // Resolved before the folder tests, so a link that leads into a temporary folder is judged by
  // where it points. The same resolved path is then started.
  const std::string path = Canonical(found);
  // Anyone may leave files in the temporary folder: only what the project extracted
  // there itself is run from it.
  if (IsInside(path, player::GetTempFolder()) || IsInside(path, GetSystemTempFolder())) {
    const TStrings extracted = host_.ExtractedFiles ? host_.ExtractedFiles() : TStrings{};
    const bool ours = std::any_of(extracted.begin(), extracted.end(),
                                  [&](const std::string& e) { return Canonical(e) == path; });
    if (!ours) throw std::runtime_error("Program not started");
  }
  if (IsExecutableFile(path)) {
    if (host_.StartProgram) host_.StartProgram(path, SplitParameters(parameters));
  } else {
    Open(path);  // a document: its program opens it
  }
}

void TVariableActions::Cipher(TTuvoVariable& v, const std::string& password, bool encrypt) {
  const TTextCipher& cipher = TextCipher();
  if (!cipher.Encrypt || !cipher.Decrypt) {
    TScriptRunner::SetLastError(1, kNoEncryption);
    return;
  }
  // Read as text whatever the variable's type; the result is written back as text too.
  const std::string text = v.AsText();
  if (encrypt) {
    SetText(v, cipher.Encrypt(text, password));
  } else {
    std::string plain;
    if (!cipher.Decrypt(text, password, plain)) {
      TScriptRunner::SetLastError(1, kWrongPassword);
      // The variable keeps its sealed text, so the script can try again with another password.
      return;
    }
    SetText(v, plain);
  }
  // Clears an earlier error, so a script can tell success by the last error alone.
  TScriptRunner::SetLastError(0, "");
}

int32_t TVariableActions::Execute(TTuvoScript&, TKPFExeAction& l) {
  switch (l.ActionId) {
    case scOpenURL: {
      const std::string address = S(l, 0);
      // Other schemes are passed over without an error.
      if (IsOpenableURL(address)) Open(address);
      break;
    }
    case scRunProgram: {
      // Evaluated in a statement of its own, because C++ does not fix the order in which arguments
      // of one call are evaluated.
      const std::string file = S(l, 0);
      RunProgram(file, S(l, 1));
      break;
    }
    case scOpenURLWithVariable: {
      TTuvoVariable& v = V(l, 0);
      const std::string address = S(l, 1);
      if (IsOpenableURL(address)) Open(URLWithVariable(address, v.Name, v.AsText()));
      break;
    }
    case scSaveVariableToRegistry: {
      TTuvoVariable& v = V(l, 0);
      // The type picks the registry form. A variable of neither type is not written.
      if (v.ValueType == vtInteger)
        WriteRegInteger(RegistryName(v), v.AsInteger());
      else if (v.ValueType == vtString)
        WriteRegString(RegistryName(v), v.AsText());
      break;
    }
    case scLoadVariableFromRegistry: {
      // The variable's present type decides how the value is read; 0 and the empty text are handed
      // over as defaults.
      TTuvoVariable& v = V(l, 0);
      if (v.ValueType == vtInteger)
        SetNumber(v, ReadRegInteger(RegistryName(v), 0));
      else if (v.ValueType == vtString)
        SetText(v, ReadRegString(RegistryName(v), std::string()));
      break;
    }
    case scDeleteVariableFromRegistry: {
      TTuvoVariable& v = V(l, 0);
      std::string name = RegistryName(v), key;
      SplitRegistryPath(name, key);
      try {
        platform::TRegistry reg(platform::RootKey::CurrentUser);
        if (reg.OpenKey(key, false)) reg.DeleteValue(name);
      } catch (const std::exception&) {
        // The failure is reported and the script goes on with its next line.
        ReportMessage("Error reading registry");
      }
      break;
    }
    case scCopyText: {
      const std::string text = S(l, 0);
      const int32_t start = N(l, 1), count = N(l, 2);
      SetText(V(l, 3), CopyText(text, start, count));
      break;
    }
    case scLeftText: {
      const std::string text = S(l, 0);
      const int32_t count = N(l, 1);
      SetText(V(l, 2), CopyText(text, 1, count));
      break;
    }
    case scRightText: {
      const std::string text = S(l, 0);
      const int32_t count = N(l, 1);
      // For "hello" and 2 the start is 5 - 2 + 1 = 4, giving "lo". For 9 it is -3, which CopyText
      // raises to 1, giving the whole text. The 64-bit sum cannot overflow for any 32-bit count.
      SetText(V(l, 2), CopyText(text, static_cast<int64_t>(text.size()) - count + 1, count));
      break;
    }
    case scFindText: {
      const std::string sought = S(l, 0), text = S(l, 1);
      // An empty text would be found at the very start, so it is treated as not found.
      const size_t at = sought.empty() ? std::string::npos : text.find(sought);
      // Positions count from 1 and leave 0 for no match: "lo" in "hello" is at offset 3 and gives
      // 4.
      SetNumber(V(l, 2), at == std::string::npos ? 0 : static_cast<int32_t>(std::min<size_t>(at + 1, INT32_MAX)));
      break;
    }
    case scRunOnStartupOn:
    case scRunOnStartupOff:
      // A preview must not change what starts with the user's session.
      if (!r_.IsPreview && host_.SetRunOnStartup) host_.SetRunOnStartup(l.ActionId == scRunOnStartupOn);
      break;
    case scTextLength: {
      const std::string text = S(l, 0);
      SetNumber(V(l, 1), static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX)));
      break;
    }
    case scCompareText: {
      const std::string a = S(l, 0), b = S(l, 1);
      const int c = a.compare(b);
      // 0 is equal, 1 means the first text is greater, 2 that it is smaller. Bytes are compared,
      // so "Z" against "a" gives 2.
      SetNumber(V(l, 2), c == 0 ? 0 : c > 0 ? 1 : 2);
      break;
    }
    case scNewNumberArray:
    case scNewTextArray: {
      const std::string name = S(l, 0);
      // Keeps the low 16 bits: 70000 makes 4464 elements.
      const auto size = static_cast<uint16_t>(N(l, 1));
      NewArray(name, l.ActionId == scNewNumberArray ? 0 : 1, size);
      break;
    }
    case scGetArrayNumber: {
      TArrayItem* a = FindArray(S(l, 0));
      const int32_t index = N(l, 1);
      // With a missing array, the wrong kind or an index out of range, the target variable keeps
      // its value.
      if (a && a->Kind == 0 && index >= 0 && index < a->Size) SetNumber(V(l, 2), a->Ints[static_cast<size_t>(index)]);
      break;
    }
    case scSetArrayNumber: {
      TArrayItem* a = FindArray(S(l, 0));
      const int32_t index = N(l, 1);
      if (a && a->Kind == 0 && index >= 0 && index < a->Size) {
        // Evaluated only when there is an element to receive it.
        const int32_t value = N(l, 2);
        a->Ints[static_cast<size_t>(index)] = value;
      }
      break;
    }
    case scGetArrayText:
    case scSetArrayText: {
      // Text arrays are stricter than number arrays: an unknown name, the wrong kind or a bad
      // index throws.
      TArrayItem& a = RequireArray(S(l, 0));
      if (a.Kind != 1) throw std::runtime_error(kTextArrayOnlyText);
      const int32_t index = N(l, 1);
      if (index < 0 || index >= a.Size) throw std::out_of_range("List index out of bounds");
      if (l.ActionId == scGetArrayText) {
        SetText(V(l, 2), a.Strings[static_cast<size_t>(index)]);
      } else {
        a.Strings[static_cast<size_t>(index)] = S(l, 2);
      }
      break;
    }
    case scRandom: {
      const int32_t limit = N(l, 0);
      int32_t value = 0;
      // Results run from 0 to limit - 1, so 6 gives 0 to 5. A limit of 1 or less gives 0, which
      // also keeps the range below from being empty.
      if (limit > 1) {
        if (auto& random = SystemVariableHooks().Random) {
          // A hook's answer is forced into the same range, so scripts can use it as an index.
          value = std::clamp(random(limit), 0, limit - 1);
        } else {
          // Seeded once per process and shared by later calls.
          static std::mt19937 generator{std::random_device{}()};
          value = std::uniform_int_distribution<int32_t>(0, limit - 1)(generator);
        }
      }
      SetNumber(V(l, 1), value);
      break;
    }
    case scUpperCase: SetText(V(l, 1), UpperAscii(S(l, 0))); break;
    case scLowerCase: SetText(V(l, 1), LowerAscii(S(l, 0))); break;
    case scNumberToText: {
      // Taken out before the write, so both parameters may name the same variable.
      const int32_t n = V(l, 0).AsInteger();
      SetText(V(l, 1), std::to_string(n));
      break;
    }
    case scTextToNumber: {
      const std::string text = V(l, 0).AsText();
      SetNumber(V(l, 1), SafeStrToInt(text));
      break;
    }
    case scLoadTextFile: {
      TTuvoVariable& v = V(l, 0);
      const std::string name = S(l, 1);
      const std::string file = r_.LocateFile(name, name);
      if (file.empty()) {
        TScriptRunner::SetLastError(404);
        break;
      }
      std::string text;
      std::error_code ec;
      const auto size = std::filesystem::file_size(file, ec);
      // Spares reading a file known to be too large. ReadTextLines counts again, which covers a
      // size that could not be read or a file that grows meanwhile.
      if (!ec && size > MaxTextFileSize()) {
        TScriptRunner::SetLastError(1, kFileTooLarge);
      } else if (!ReadTextLines(file, MaxTextFileSize(), text)) {
        TScriptRunner::SetLastError(1, "Error reading file");
      } else {
        // The variable changes only here; each failure above leaves its old text.
        SetText(v, text);
        TScriptRunner::SetLastError(0);
      }
      break;
    }
    case scReplaceText: {
      TTuvoVariable& v = V(l, 0);
      const std::string text = S(l, 1), from = S(l, 2), to = S(l, 3);
      // An empty search text matches everywhere without moving forward, so the loops below would
      // never end.
      if (from.empty()) {
        SetText(v, text);
        break;
      }
      size_t count = 0;
      for (size_t p = text.find(from); p != std::string::npos; p = text.find(from, p + from.size())) ++count;
      // A short text with many matches and a long replacement would fill the memory.
      if (to.size() > from.size() && count > 0 &&
          (to.size() - from.size()) > (MaxSubstitutedText() - std::min(MaxSubstitutedText(), text.size())) / count) {
        // The growth per match is compared with the free space divided by the matches, which
        // avoids a product that could overflow. With a limit of 1000, a text of 100 and 10
        // matches, a growth of 90 passes and 91 is refused.
        TScriptRunner::SetLastError(1, kScriptTextTooLong);
        break;
      }
      std::string out;
      out.reserve(text.size() + count * to.size());
      size_t start = 0;
      // Searches the source text from behind the last match, so inserted text is not searched
      // again: "aaa" with "aa" replaced by "a" gives "aa".
      for (size_t p = text.find(from); p != std::string::npos; p = text.find(from, start)) {
        out.append(text, start, p - start);
        out += to;
        start = p + from.size();
      }
      out.append(text, start, std::string::npos);
      SetText(v, out);
      break;
    }
    case scFileExists: {
      TTuvoVariable& v = V(l, 0);
      const std::string name = S(l, 1);
      SetNumber(v, r_.LocateFile(name, name).empty() ? 0 : 1);
      break;
    }
    case scNewGUID:
      // 38 characters: 32 hexadecimal digits, four hyphens and the braces.
      SetText(V(l, 0), QUuid::createUuid().toString(QUuid::WithBraces).toUpper().toStdString());
      break;
    case scMessageBox: {
      TTuvoVariable& v = V(l, 0);
      const std::string message = S(l, 1);
      // The masks keep the low byte of the type and the ten button bits, 0 to 9. Without a
      // callback the answer is 0, the same as for no button.
      const int32_t result =
          host_.MessageBox ? host_.MessageBox(message, TScriptRunner::Int(l, 2) & 0xFF, TScriptRunner::Int(l, 3) & 0x3FF)
                           : 0;
      SetNumber(v, result);
      break;
    }
    case scEncryptVariable:
    case scDecryptVariable: {
      TTuvoVariable& v = V(l, 0);
      Cipher(v, S(l, 1), l.ActionId == scEncryptVariable);
      break;
    }
    case scSetArrayFromList: {
      TArrayItem& a = RequireArray(S(l, 0));
      const TStrings items = CommaTextItems(S(l, 1));
      // An array never grows past the size a new one may have.
      const size_t n = std::min<size_t>(items.size(), 65535);
      if (a.Kind == 0) {
        // The list sets the new length whatever the array had before: three items leave three
        // elements.
        a.Ints.resize(n);
        for (size_t i = 0; i < n; ++i) a.Ints[i] = SafeStrToInt(items[i]);
      } else {
        a.Strings.assign(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(n));
      }
      // Size must follow the vector's length, since the index checks of the other cases rely on
      // it.
      a.Size = static_cast<int32_t>(n);
      break;
    }
    case scGetArraySize: {
      TTuvoVariable& v = V(l, 0);
      SetNumber(v, RequireArray(S(l, 1)).Size);
      break;
    }
    default: break;
  }
  return ccNext;
}

}  // namespace

bool IsOpenableURL(const std::string& address) {
  // Seven characters are enough, the length of the longest prefix tested. Searching backwards from
  // position 0 can only match at the start, which makes rfind a prefix test.
  const std::string upper = UpperAscii(address.substr(0, 7));
  return upper.rfind("HTTP:", 0) == 0 || upper.rfind("HTTPS:", 0) == 0 || upper.rfind("MAILTO:", 0) == 0;
}

std::string PercentEncode(const std::string& text) {
  static const char* const hex = "0123456789ABCDEF";
  std::string out;
  for (char ch : text) {
    // Unsigned, so that the shift below gives an index from 0 to 15 for bytes above 127 too. Such
    // bytes are encoded one by one: E9 becomes %E9.
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += ch;
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string URLWithVariable(const std::string& address, const std::string& name, const std::string& value) {
  // An address that already holds a question mark gets "&N=a%20b" for the name N and the value "a
  // b", any other "?N=a%20b".
  return address + (address.find('?') != std::string::npos ? "&" : "?") + PercentEncode(name) + "=" +
         PercentEncode(value);
}

std::string SavedVariableRegistryName(const std::string& title, const std::string& name) {
  // The only backslash left is the one between the parts, so title Game and variable A\B give
  // Game\A%5CB.
  return RegistryPart(title) + "\\" + RegistryPart(name);
}

std::vector<std::string> SplitParameters(const std::string& parameters) {
  std::vector<std::string> args;
  std::string current;
  // inArg is kept apart from the collected text so that an empty pair of quotes still counts: -x
  // "a b" "" gives three arguments, the last one empty.
  bool inArg = false, quoted = false;
  for (size_t i = 0; i < parameters.size(); ++i) {
    const char c = parameters[i];
    if (quoted) {
      if (c == '"') {
        // Inside quotes a doubled quote stands for one: "say ""hi""" becomes say "hi".
        if (i + 1 < parameters.size() && parameters[i + 1] == '"') {
          current += '"';
          ++i;
        } else {
          quoted = false;
        }
      } else {
        current += c;
      }
    } else if (c == '"') {
      quoted = inArg = true;
    } else if (c == ' ' || c == '\t') {
      if (inArg) args.push_back(current);
      current.clear();
      inArg = false;
    } else {
      current += c;
      inArg = true;
    }
  }
  // Adds the last argument, also when its closing quote is missing.
  if (inArg) args.push_back(current);
  return args;
}

TStrings CommaTextItems(const std::string& text) {
  // A text of the script ends at its first zero byte, as the stored one does.
  return ParseCommaText(text.substr(0, text.find('\0')));
}

// Reads the whole file and then evens out its line ends. text is assigned only at the end, so a
// failure leaves it as it was.
bool ReadTextLines(const std::string& fileName, size_t maxBytes, std::string& text) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return false;
  std::string data;
  char buffer[65536];
  // The last block is usually short and makes read fail; the count of bytes received keeps it from
  // being lost.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    // The limit applies to the bytes of the file; the result can be longer, as a lone LF becomes
    // two characters.
    if (data.size() + static_cast<size_t>(in.gcount()) > maxBytes) return false;
    data.append(buffer, static_cast<size_t>(in.gcount()));
  }
  // Tells a real read error from the ordinary end of the file.
  if (in.bad()) return false;
  // Lines end at CR, LF or CR LF; each comes back with CR LF.
  std::string out;
  out.reserve(data.size() + data.size() / 8 + 2);
  size_t start = 0;
  for (size_t i = 0; i < data.size(); ++i) {
    if (data[i] == '\r' || data[i] == '\n') {
      out.append(data, start, i - start);
      out += "\r\n";
      // Steps over the LF of a pair, which would otherwise add an empty line.
      if (data[i] == '\r' && i + 1 < data.size() && data[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  // A last line without a line end gets one; a file that already ends in one gets no extra line.
  if (start < data.size()) {
    out.append(data, start, std::string::npos);
    out += "\r\n";
  }
  text = std::move(out);
  return true;
}

TVariableActionHost DefaultVariableActionHost() {
  // Arrays, ExtractedFiles and SetRunOnStartup are not set here; a caller that wants them adds
  // them before installing.
  TVariableActionHost host;
  host.ApplicationTitle = [] { return player::ApplicationTitle(); };
  host.OpenDocument = [](const std::string& target) { return platform::ShellOpen(target); };
  host.StartProgram = [](const std::string& program, const std::vector<std::string>& args) {
    return platform::StartDetached(program, args);
  };
  host.MessageBox = ShowMessageBox;
  return host;
}

void InstallVariableActions(TScriptRunner& runner, TVariableActionHost host) {
  // A std::function must be copyable, and through the shared pointer its copies use the same
  // arrays and cache. The runner is held by reference and must outlive the handler.
  auto family = std::make_shared<TVariableActions>(runner, std::move(host));
  runner.FamilyHandlers[static_cast<size_t>(TActionFamily::Variables)] =
      [family](TTuvoScript& script, TKPFExeAction& line) { return family->Execute(script, line); };
}

}  // namespace tuvo
