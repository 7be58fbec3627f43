// Scripts for the action family tests: lines written as action ids with tokens,
// encoded to parameter bytes by hand and decoded by the runner, as a loaded project's are.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/kpf.h"
#include "model/script_tokens.h"
#include "model/variables.h"
#include "player/action_table.h"
#include "player/script_runner.h"
#include "util/stream_io.h"

namespace tuvo::testing {

// One parameter token before encoding. The kind decides whether number, text or neither is
// written; the unused field is ignored.
struct Tok {
  int32_t kind;
  int32_t number = 0;
  std::string text;
};
inline Tok E(const std::string& text) { return {pkIntegerExpression, 0, text}; }
inline Tok S(const std::string& text) { return {pkStringExpression, 0, text}; }
inline Tok C(const std::string& text) { return {pkCondition, 0, text}; }
inline Tok P(const std::string& text) { return {pkText, 0, text}; }
// The number goes out under the script kind whatever the action uses it for; the sound tests pass
// a play mode this way.
inline Tok Num(int32_t n) { return {pkScript, n, ""}; }
// Refers to a variable that does not exist: the id lies far above those ScriptMaker hands out from
// 1000 on.
inline Tok Gone() { return {pkIntegerVariable, 999999, ""}; }

// Writes each token as its kind followed by the value in the form TokenValueOf names for that
// kind. A byte value keeps only the low 8 bits of the number, and an empty list gives empty bytes.
inline std::vector<uint8_t> EncodeTokens(const std::vector<Tok>& toks) {
  TMemoryStream s;
  for (const Tok& t : toks) {
    WriteInteger(t.kind, s);
    switch (TokenValueOf(t.kind)) {
      case TTokenValue::Integer: WriteInteger(t.number, s); break;
      case TTokenValue::Text: WriteString(t.text, s); break;
      case TTokenValue::Byte: WriteByte(static_cast<uint8_t>(t.number), s); break;
      case TTokenValue::None: break;
    }
  }
  const auto* p = static_cast<const uint8_t*>(s.Memory());
  return std::vector<uint8_t>(p, p + s.Size());
}

// Variables, one-line scripts and runs on a project.
class ScriptMaker {
 public:
  ScriptMaker(TKPF& project, TScriptRunner& runner) : project_(project), runner_(runner) {}

  // Finds or creates. The type matters only on creation; an existing variable is returned as it
  // is. Ids are 1000 plus the current count, so the first variable in an empty project gets 1000,
  // and removing variables between calls could repeat an id.
  TTuvoVariable& Variable(const std::string& name, uint8_t type = vtInteger) {
    if (TTuvoVariable* v = project_.VariableByName(name)) return *v;
    auto v = std::make_unique<TTuvoVariable>();
    v->Id = 1000 + static_cast<int32_t>(project_.Variables.size());
    v->Name = name;
    v->ValueType = type;
    v->Value = type == vtInteger ? TVariant(int32_t{0}) : TVariant(std::string());
    project_.Variables.push_back(std::move(v));
    return *project_.Variables.back();
  }
  Tok V(const std::string& name) { return {pkIntegerVariable, Variable(name).Id, ""}; }
  Tok TV(const std::string& name) { return {pkStringVariable, Variable(name, vtString).Id, ""}; }
  // Reading a name that does not exist yet creates it as an integer variable, as Value does too.
  std::string Text(const std::string& name) { return Variable(name).AsText(); }
  int32_t Value(const std::string& name) { return Variable(name).AsInteger(); }

  // Runs one line of action id with the tokens.
  void Run(int32_t id, const std::vector<Tok>& toks = {}) {
    RunLines({{id, toks}});
  }
  // Each call adds a new script to the project and runs it there, so scripts pile up under ids
  // from 5000 on.
  void RunLines(const std::vector<std::pair<int32_t, std::vector<Tok>>>& lines) {
    auto s = std::make_unique<TTuvoScript>();
    s->Id = nextScript_++;
    for (const auto& [id, toks] : lines) {
      auto line = NewExeAction();
      line->ActionId = id;
      line->Flag = 1;
      line->Params = EncodeTokens(toks);
      runner_.DecodeLine(*line);
      s->Lines.push_back(std::move(line));
    }
    // The id is read before the move, which leaves s null.
    const int32_t scriptId = s->Id;
    project_.Scripts.push_back(std::move(s));
    runner_.RunScriptById(scriptId, nullptr);
  }

 private:
  // Both are borrowed, so the project and its runner must outlive this object.
  TKPF& project_;
  TScriptRunner& runner_;
  int32_t nextScript_ = 5000;
};

}  // namespace tuvo::testing
