// One million text and array actions (copy, find, compare, array set and get) in a
// WHILE loop, against the same loop with only its counting line: actions per second
// of each and their ratio. Aim: the text loop at least 0.3 of the plain loop's rate.
#include <benchmark/benchmark.h>

#include <chrono>

#include "model/kpf.h"
#include "model/script_tokens.h"
#include "player/actions/variable_actions.h"
#include "player/script_runner.h"
#include "util/stream_io.h"

namespace {

using namespace tuvo;

struct Token {
  int32_t kind;
  std::string text;  // expression text, or the variable's name
};

class LoopScript {
 public:
  // The order matters: Line looks variables up by name, so they are added first, and DecodeScripts
  // runs once the finished script is in the project.
  explicit LoopScript(bool withTexts) : runner_(project_) {
    Variable("i", vtInteger, TVariant(int32_t{0}));
    Variable("s", vtString, TVariant(std::string("Hello, desktop friend")));
    Variable("r", vtString, TVariant(std::string()));
    Variable("f", vtInteger, TVariant(int32_t{0}));
    Variable("c", vtInteger, TVariant(int32_t{0}));
    Variable("g", vtInteger, TVariant(int32_t{0}));
    InstallVariableActions(runner_, TVariableActionHost{});
    script_ = std::make_unique<TTuvoScript>();
    script_->Id = 1;
    // Each run sets i back to 0 first, so the same script can be run again and loops the full
    // count.
    Line(scSetNumber, {{pkIntegerVariable, "i"}, {pkIntegerExpression, "0"}});
    // Made once, ahead of the loop, with 16 places; the loop only uses index 7.
    if (withTexts) Line(scNewNumberArray, {{pkStringExpression, "\"a\""}, {pkIntegerExpression, "16"}});
    Line(scWhile, {{pkCondition, "<%i%> < " + std::to_string(kLoops)}});
    if (withTexts) {
      // Five characters from the third, counting from 1: "Hello, desktop friend" gives "llo, ",
      // the text TextsRight expects.
      Line(scCopyText, {{pkStringExpression, "<%s%>"}, {pkIntegerExpression, "3"}, {pkIntegerExpression, "5"},
                        {pkStringVariable, "r"}});
      // "friend" starts at character 16 of the text, again counting from 1.
      Line(scFindText, {{pkStringExpression, "\"friend\""}, {pkStringExpression, "<%s%>"}, {pkIntegerVariable, "f"}});
      Line(scCompareText, {{pkStringExpression, "<%s%>"}, {pkStringExpression, "<%r%>"}, {pkIntegerVariable, "c"}});
      Line(scSetArrayNumber, {{pkStringExpression, "\"a\""}, {pkIntegerExpression, "7"}, {pkIntegerExpression, "<%i%>"}});
      Line(scGetArrayNumber, {{pkStringExpression, "\"a\""}, {pkIntegerExpression, "7"}, {pkIntegerVariable, "g"}});
    }
    // This comes after the array lines, so the last value stored in the array is kLoops - 1, which
    // is 199999.
    Line(scSetNumber, {{pkIntegerVariable, "i"}, {pkIntegerExpression, "<%i%> + 1"}});
    Line(scEndWhile, {});
    // script_ is empty after the move, so Line must not be called from here on.
    project_.Scripts.push_back(std::move(script_));
    runner_.DecodeScripts();
  }

  // Seconds for one run of the script.
  double Run() {
    const auto start = std::chrono::steady_clock::now();
    runner_.RunScriptById(1, nullptr);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  bool Counted() const {
    return project_.VariableByName("i")->AsInteger() == kLoops;
  }
  bool TextsRight() const {
    return project_.VariableByName("r")->AsText() == "llo, " && project_.VariableByName("f")->AsInteger() == 16 &&
           project_.VariableByName("g")->AsInteger() == kLoops - 1;
  }

  static constexpr int32_t kLoops = 200000;  // five text and array actions each: one million
  static constexpr int32_t kTextActionsPerLoop = 5;

 private:
  // The Id is the list's size before the variable is added, plus one: "i" gets 1, "s" gets 2.
  void Variable(const std::string& name, uint8_t type, TVariant value) {
    auto v = std::make_unique<TTuvoVariable>();
    v->Id = static_cast<int32_t>(project_.Variables.size() + 1);
    v->Name = name;
    v->ValueType = type;
    v->Value = std::move(value);
    project_.Variables.push_back(std::move(v));
  }
  // Packs the tokens into the line's parameter bytes in order: the kind, then the variable's Id
  // for a variable token, or the text for an expression or condition. A variable must already
  // exist, as the lookup's result is used unchecked.
  void Line(int32_t id, const std::vector<Token>& toks) {
    TMemoryStream s;
    for (const Token& t : toks) {
      WriteInteger(t.kind, s);
      if (t.kind == pkIntegerVariable || t.kind == pkStringVariable)
        WriteInteger(project_.VariableByName(t.text)->Id, s);
      else
        WriteString(t.text, s);
    }
    auto l = NewExeAction();
    l->ActionId = id;
    l->Flag = 1;
    const auto* p = static_cast<const uint8_t*>(s.Memory());
    // Copied out, because the stream and its memory end with this function.
    l->Params.assign(p, p + s.Size());
    script_->Lines.push_back(std::move(l));
  }

  // Declared before runner_, which is built from it: members are made in this order and destroyed
  // in reverse.
  TKPF project_;
  TScriptRunner runner_;
  std::unique_ptr<TTuvoScript> script_;
};

void TextAndArrayActions(benchmark::State& state) {
  LoopScript plain(false), texts(true);
  double plainSeconds = 0, textSeconds = 0;
  for (auto _ : state) {
    plainSeconds += plain.Run();
    textSeconds += texts.Run();
  }
  // Checked after the timed loop, so the lookups do not count towards the measured seconds.
  if (!plain.Counted() || !texts.Counted() || !texts.TextsRight()) state.SkipWithError("wrong results");
  // Every line run counts: WHILE, the counting line and END WHILE in both loops.
  const double runs = static_cast<double>(state.iterations());
  // For one iteration this is 200000 * 3 = 600000 actions, against 200000 * 8 = 1600000 in the
  // text loop. The ratio compares rates, so a text loop taking 8/3 of the plain loop's time scores
  // 1.
  const double plainRate = runs * LoopScript::kLoops * 3 / plainSeconds;
  const double textRate = runs * LoopScript::kLoops * (3 + LoopScript::kTextActionsPerLoop) / textSeconds;
  state.counters["plain actions/s"] = plainRate;
  state.counters["text actions/s"] = textRate;
  state.counters["ratio"] = textRate / plainRate;
}
BENCHMARK(TextAndArrayActions)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
