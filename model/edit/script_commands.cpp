// Script commands: add, modify, delete. The undo stream of add and modify holds the
// script as it was before the change (TTuvoScript::SaveToStream).
#include "model/edit/command_run.h"

#if TUVO_DESIGN_TIME

namespace tuvo::edit {
namespace {

// Name, trigger, description and (when given) lines, as add and modify set them.
void Apply(TTuvoScript& script, const TEditArgs& args) {
  TKPFExeActionList lines;
  if (args.Lines) CopyActionList(*args.Lines, lines);  // may be the script's own lines
  script.Name = args.Text;
  script.Trigger = args.Value;
  script.Description = args.Description;
  if (args.Lines) script.Lines = std::move(lines);
}

int32_t LastIndexById(const TKPFEditor& editor, int32_t id) {
  for (size_t i = editor.Scripts.size(); i-- > 0;)
    if (editor.Scripts[i]->Id == id) return static_cast<int32_t>(i);
  return -1;
}

}  // namespace

void RunScriptCommand(TKPFEditor& editor, TCommandRun& run, TEditArgs& args) {
  if (run.Code == ecAddScript) {
    auto script = std::make_unique<TTuvoScript>();
    script->Id = editor.NextScriptId;
    TMemoryStream& undo = run.NewUndo();
    script->SaveToStream(undo);
    Apply(*script, args);
    ++editor.NextScriptId;
    run.Param1 = script->Id;
    run.Param2 = &undo;
    run.Result = script->Id;
    editor.Scripts.push_back(std::move(script));
    return;
  }
  const int32_t index = LastIndexById(editor, args.Data);
  if (index < 0) throw ECommandRefused("Script Not Found");
  if (run.Code == ecDeleteScript) {
    editor.Scripts.erase(editor.Scripts.begin() + index);
    return;
  }
  TTuvoScript& script = *editor.Scripts[static_cast<size_t>(index)];
  TMemoryStream& undo = run.NewUndo();
  script.SaveToStream(undo);
  Apply(script, args);
  run.Param1 = script.Id;
  run.Param2 = &undo;
}

}  // namespace tuvo::edit

#endif
