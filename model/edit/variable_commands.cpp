// Variable commands: add, modify, delete, sort. Each empties the variables cache,
// which the dispatcher rebuilds once the notification is out.
#include "model/edit/command_run.h"

#if TUVO_DESIGN_TIME

#include <algorithm>

namespace tuvo::edit {
namespace {

// The type is checked before v is touched, so an unknown type leaves the variable as it was.
void SetFromText(TTuvoVariable& v, const std::string& text, int32_t valueType) {
  if (valueType != vtInteger && valueType != vtString)
    throw ECommandRefused("Unknown variable type " + std::to_string(valueType));
  v.ValueType = static_cast<uint8_t>(valueType);
  v.SetValue(TVariant(text));
}

void AddVariable(TKPFEditor& editor, TCommandRun& run, TEditArgs& args) {
  if (editor.VariableByName(args.Name)) throw ECommandRefused("Variable name already defined");
  auto v = std::make_unique<TTuvoVariable>();
  v->Name = args.Name;
  SetFromText(*v, args.Text, args.Value);
  // The id is taken only once the variable is sure to be added.
  v->Id = editor.NextVariableId++;
  // Taken before the move below empties v. The pointer stays good because the list owns the record
  // through a unique_ptr, and growing the list moves only the pointers.
  run.Param2.variable = v.get();
  editor.Variables.push_back(std::move(v));
  run.Param1 = static_cast<int32_t>(editor.Variables.size()) - 1;
}

// An unknown id counts as no change here, while DeleteVariable refuses it.
void ModifyVariable(TKPFEditor& editor, TCommandRun& run, TEditArgs& args) {
  TTuvoVariable* v = editor.VariableById(args.Data);
  if (!v) return run.Nothing();
  // A throwaway variable takes the new values first, so a refused type or a failing value throws
  // before the undo stream is made or the real variable altered.
  TTuvoVariable changed;
  changed.Name = args.Name;
  SetFromText(changed, args.Text, args.Value);
  TMemoryStream& undo = run.NewUndo();
  // Saves the old state, so it has to precede the three assignments below.
  v->SaveToStream(undo, true);
  v->Name = changed.Name;
  v->ValueType = changed.ValueType;
  v->SetValue(TVariant(args.Text));
  run.Param1 = v->Id;
  run.Param2 = &undo;
}

void DeleteVariable(TKPFEditor& editor, TCommandRun& run, TEditArgs& args) {
  int32_t index = -1;
  // Searched from the end: should two variables share an id, the later one is deleted.
  for (size_t i = editor.Variables.size(); i-- > 0;)
    if (editor.Variables[i]->Id == args.Data) {
      index = static_cast<int32_t>(i);
      break;
    }
  if (index < 0) throw ECommandRefused("Variable Not Found");
  TMemoryStream& undo = run.NewUndo();
  // Saved before the erase, which destroys the variable.
  editor.Variables[static_cast<size_t>(index)]->SaveToStream(undo, true);
  editor.Variables.erase(editor.Variables.begin() + index);
  // The position the variable had, no longer its place in the list.
  run.Param1 = index;
  run.Param2 = &undo;
}

void SortVariables(TKPFEditor& editor) {
  // Ordinal byte order of the names; equal names keep their order.
  std::stable_sort(editor.Variables.begin(), editor.Variables.end(),
                   [](const auto& a, const auto& b) {
                     // Bytes are compared unsigned, so a name starting with byte 0xC3 sorts after
                     // "z" (0x7A); where char is signed, a plain comparison would put it before
                     // "a".
                     return std::lexicographical_compare(
                         a->Name.begin(), a->Name.end(), b->Name.begin(), b->Name.end(),
                         [](char x, char y) { return static_cast<unsigned char>(x) < static_cast<unsigned char>(y); });
                   });
}

}  // namespace

// Any code other than add, modify and delete sorts. A command that throws leaves before the cache
// is emptied.
void RunVariableCommand(TKPFEditor& editor, TCommandRun& run, TEditArgs& args) {
  switch (run.Code) {
    case ecAddVariable: AddVariable(editor, run, args); break;
    case ecModifyVariable: ModifyVariable(editor, run, args); break;
    case ecDeleteVariable: DeleteVariable(editor, run, args); break;
    default: SortVariables(editor); break;
  }
  // A modify that found no variable has changed nothing, so the cache is kept.
  if (run.Code != ecNothing) editor.VariablesCache.Clear();
}

}  // namespace tuvo::edit

#endif
