// A script that counts to one million in a WHILE loop (one condition and one integer
// expression per step): decoded lines run per second. Aim: 5 million lines per second.
#include <benchmark/benchmark.h>

#include "model/kpf.h"
#include "model/script_tokens.h"
#include "player/script_runner.h"
#include "util/stream_io.h"

namespace {

using namespace tuvo;

std::vector<uint8_t> Tokens(const std::vector<std::pair<int32_t, std::string>>& toks, int32_t varId) {
  TMemoryStream s;
  for (const auto& [kind, text] : toks) {
    WriteInteger(kind, s);
    if (kind == pkIntegerVariable) {
      WriteInteger(varId, s);
    } else {
      WriteString(text, s);
    }
  }
  const auto* p = static_cast<const uint8_t*>(s.Memory());
  return std::vector<uint8_t>(p, p + s.Size());
}

void CountToAMillion(benchmark::State& state) {
  const int32_t target = static_cast<int32_t>(state.range(0));
  TKPF project;
  auto v = std::make_unique<TTuvoVariable>();
  v->Id = 1;
  v->Name = "i";
  v->Value = TVariant(int32_t{0});
  project.Variables.push_back(std::move(v));
  auto script = std::make_unique<TTuvoScript>();
  script->Id = 1;
  auto line = [&](int32_t id, std::vector<std::pair<int32_t, std::string>> toks) {
    auto l = NewExeAction();
    l->ActionId = id;
    l->Flag = 1;
    l->Params = Tokens(toks, 1);
    script->Lines.push_back(std::move(l));
  };
  line(scSetNumber, {{pkIntegerVariable, ""}, {pkIntegerExpression, "0"}});
  line(scWhile, {{pkCondition, "<%i%> < " + std::to_string(target)}});
  line(scSetNumber, {{pkIntegerVariable, ""}, {pkIntegerExpression, "<%i%> + 1"}});
  line(scEndWhile, {});
  project.Scripts.push_back(std::move(script));
  TScriptRunner runner(project);
  runner.DecodeScripts();
  int64_t lines = 0;
  for (auto _ : state) {
    runner.RunScriptById(1, nullptr);
    lines += 1 + 3 * int64_t{target} + 1;
  }
  if (project.Variables[0]->AsInteger() != target) state.SkipWithError("wrong count");
  state.counters["lines/s"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
}
BENCHMARK(CountToAMillion)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
