// Script files (".KSF"): one script's name, trigger and lines with the variables of
// the project it came from, and the import that points the lines at the variables
// of the project they go into.
//   ZString name, Int32 trigger (-1: none), action-list stream,
//   Int32 next variable id, then (when not 0) compact count and compact records.
#pragma once

#if TUVO_DESIGN_TIME

#include <cstdint>
#include <string>

#include "model/script.h"
#include "model/variables.h"
#include "util/stream.h"

namespace tuvo {

class TKPF;
class TKPFEditor;

struct TScriptFile {
  std::string Name;
  int32_t Trigger = -1;
  TKPFExeActionList Lines;
  int32_t NextVariableId = 0;
  TTuvoVariableList Variables;
};

// The file's bytes, with every user variable of Project.
void WriteScriptFile(TStream& Stream, const std::string& Name, int32_t Trigger, const TKPFExeActionList& Lines,
                     const TKPF& Project);
// Raises EReadError (or EStreamError) on a truncated or forged file; counts are
// checked against the bytes that are left before anything is made for them.
void ReadScriptFile(TStream& Stream, TScriptFile& File);

// Points the lines' variable references (tokens, and "<%name%>" in expressions and
// conditions)
// at Editor's variables, adding the ones it lacks through the add-variable command;
// script references of the other project become 0 ("none"). Raises std::runtime_error
// when a variable cannot be added.
void ImportScriptVariables(TKPFEditor& Editor, TKPFExeActionList& Lines, const TTuvoVariableList& FileVariables);

// Deletes, through the delete-variable command, every variable with an id from FirstId
// up (what an import added), and gives the ids back when all of them went.
void RemoveImportedVariables(TKPFEditor& Editor, int32_t FirstId);

}  // namespace tuvo

#endif
