/*
 * Writes one script with its project's variables to a stream, reads it back, and fits its lines to
 * another project. Reading fills a TScriptFile with raw lines and variables; the import then
 * decodes the parameter bytes to tokens, replaces variable ids and names, and encodes and unpacks
 * the lines again. Missing variables come from an editor command that takes ids from
 * NextVariableId, so a caller that may back out must note that counter before the import and hand
 * it to RemoveImportedVariables.
 */
#include "model/script_edit/script_file.h"

#if TUVO_DESIGN_TIME

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "model/kpf_editor.h"
#include "model/records.h"
#include "model/script_edit/script_lines.h"
#include "model/script_tokens.h"
#include "util/stream_io.h"

namespace tuvo {

namespace {

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Every occurrence of From in Text, compared without regard to case, becomes To.
void ReplaceIgnoringCase(std::string& text, const std::string& from, const std::string& to) {
  // An empty From would be found at every position and the loop would not end.
  if (from.empty()) return;
  const std::string wanted = Upper(from);
  std::string upper = Upper(text);
  // The upper-case copy gets the same edits as the text, so a position found in it holds in both.
  // The search resumes behind the inserted text, so a To that contains From is not replaced again.
  for (size_t at = upper.find(wanted); at != std::string::npos; at = upper.find(wanted, at + to.size())) {
    text.replace(at, from.size(), to);
    upper.replace(at, from.size(), Upper(to));
  }
}

// A line's tokens while the import walks them; bytes past a damaged token stay as read.
struct LineTokens {
  std::vector<TRawToken> tokens;
  // Set once a token is done. A new id may equal the id of a later file variable: with 5 becoming
  // 7 and file variable 7 becoming 9, the first reference would otherwise end at 9.
  std::vector<bool> remapped;
  std::vector<uint8_t> tail;
};

class VariableImport {
 public:
  explicit VariableImport(TKPFEditor& editor) : editor_(editor) {}

  // The project's id for a reference to file variable V; NewName receives the name of
  // a variable made for it under another name.
  int32_t Map(const TTuvoVariable& v, std::string* newName) {
    const TTuvoVariable* same = nullptr;
    for (const auto& p : editor_.Variables)
      if (Upper(p->Name) == Upper(v.Name)) same = p.get();
    if (same && same->ValueType == v.ValueType) return same->Id;
    // Taken before the command runs, because the command is expected to use this id; the lookup
    // afterwards confirms that it did.
    const int32_t id = editor_.NextVariableId;
    // The name is taken by a variable of another type, so the id makes a new one: with next id 12
    // it is "ImportedVar12".
    const std::string name = same ? "ImportedVar" + std::to_string(id) : v.Name;
    const TCommandResult r =
        editor_.ExecuteCommand(ecAddVariable, TEditArgs(0, v.AsText(), v.ValueType).WithName(name));
    const TTuvoVariable* made = editor_.VariableById(id);
    if (!r.Ok() || !made) throw std::runtime_error("Cannot add variable " + name + ": " + r.Error);
    if (same && newName) *newName = name;
    return id;
  }

 private:
  TKPFEditor& editor_;
};

bool IsVariableKind(int32_t kind) {
  return kind == pkStringVariable || kind == pkIntegerVariable || kind == pkVariable || kind == pkVariableRef;
}

}  // namespace

// The order of the four parts must match ReadScriptFile, as nothing in the stream labels them.
void WriteScriptFile(TStream& Stream, const std::string& Name, int32_t Trigger, const TKPFExeActionList& Lines,
                     const TKPF& Project) {
  WriteString(Name, Stream);
  WriteInteger(Trigger, Stream);
  WriteActionList(Lines, Stream);
  WriteVariables(Stream, Project.NextVariableId, Project.Variables, true);
}

void ReadScriptFile(TStream& Stream, TScriptFile& File) {
  File.Name = ReadZString(Stream);
  File.Trigger = ReadInteger(Stream);
  ReadActionList(File.Lines, Stream);
  File.Variables.clear();
  const int64_t at = Stream.Position();
  File.NextVariableId = ReadInteger(Stream);
  // A 0 here ends the file. Otherwise the stream goes back, because ReadVariables starts with this
  // same number.
  if (File.NextVariableId == 0) return;
  Stream.SetPosition(at);
  ReadVariables(Stream, File.NextVariableId, File.Variables, true, TVariableHandlers());
}

void ImportScriptVariables(TKPFEditor& Editor, TKPFExeActionList& Lines, const TTuvoVariableList& FileVariables) {
  if (FileVariables.empty()) return;
  // All work happens on decoded copies. If Map throws, the lines are still as they were, though
  // variables added before that stay in the editor.
  std::vector<LineTokens> decoded;
  decoded.reserve(Lines.size());
  for (const auto& line : Lines) {
    LineTokens t;
    size_t used = 0;
    t.tokens = DecodeTokens(line->Params, nullptr, &used);
    t.remapped.assign(t.tokens.size(), false);
    // The bytes behind the last whole token: 11 bytes with one 8-byte token leave a tail of 3.
    t.tail.assign(line->Params.begin() + static_cast<std::ptrdiff_t>(used), line->Params.end());
    decoded.push_back(std::move(t));
  }
  VariableImport import(Editor);
  for (const auto& v : FileVariables) {
    const std::string ref = "<%" + v->Name + "%>";
    for (LineTokens& line : decoded) {
      for (size_t i = 0; i < line.tokens.size(); ++i) {
        TRawToken& t = line.tokens[i];
        if (t.Kind == pkScript) {
          t.Number = 0;  // an id of the other project's scripts
        } else if (IsVariableKind(t.Kind)) {
          if (line.remapped[i] || t.Number != v->Id) continue;
          t.Number = import.Map(*v, nullptr);
          line.remapped[i] = true;
        } else if (t.Kind == pkStringExpression || t.Kind == pkIntegerExpression || t.Kind == pkCondition) {
          // Conditions name their variables the same way as expressions do.
          if (line.remapped[i] || Upper(t.Text).find(Upper(ref)) == std::string::npos) continue;
          // Expressions refer by name, so the text changes only if Map had to choose another one:
          // "<%Count%>" becomes "<%ImportedVar12%>".
          std::string newName;
          import.Map(*v, &newName);
          if (!newName.empty()) ReplaceIgnoringCase(t.Text, ref, "<%" + newName + "%>");
          line.remapped[i] = true;
        }
      }
    }
  }
  for (size_t k = 0; k < Lines.size(); ++k) {
    std::vector<uint8_t> bytes = EncodeTokens(decoded[k].tokens);
    bytes.insert(bytes.end(), decoded[k].tail.begin(), decoded[k].tail.end());
    Lines[k]->Params = std::move(bytes);
    // Unpacking must wait until the variables exist: it looks references up by id and marks one it
    // cannot find as deleted.
    UnpackActionParams(Editor, *Lines[k]);
  }
}

void RemoveImportedVariables(TKPFEditor& Editor, int32_t FirstId) {
  if (FirstId < 0 || FirstId >= Editor.NextVariableId) return;
  // Collected first, so that the deletes do not alter the list while it is walked.
  std::vector<int32_t> ids;
  for (const auto& v : Editor.Variables)
    if (v->Id >= FirstId && v->Id < Editor.NextVariableId && !v->IsSystem()) ids.push_back(v->Id);
  // One batch: the main window records no undo of putting back what the dialog made.
  Editor.BeginUpdate();
  bool all = true;
  for (int32_t id : ids)
    if (!Editor.ExecuteCommand(ecDeleteVariable, TEditArgs(id)).Ok()) all = false;
  // The counter may go back only when the range is empty, skipped system variables included;
  // otherwise a later add could get an id still in use.
  if (all && std::none_of(Editor.Variables.begin(), Editor.Variables.end(),
                          [&](const auto& v) { return v->Id >= FirstId && v->Id < Editor.NextVariableId; })) {
    Editor.NextVariableId = FirstId;
    Editor.VariablesCache.Clear();  // the end of the batch writes it again
  }
  Editor.EndUpdate();
}

}  // namespace tuvo

#endif
