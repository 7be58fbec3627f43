// A script that counts to one million in a WHILE loop (one condition and one integer
// expression per step): decoded lines run per second. Target: 30 million lines per second.
// Each run's rate is kept; the median of the runs is printed with the target.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "model/kpf.h"
#include "model/script_tokens.h"
#include "player/script_runner.h"
#include "util/stream_io.h"

namespace {

using namespace tuvo;

constexpr double kTargetLinesPerSecond = 30e6;
// Filled by CountToAMillion and read by main once the benchmarks have run.
std::vector<double> gRates;  // lines per second of each timed run

// Each token is written as its kind followed by its payload. For pkIntegerVariable the payload is
// varId and the text is ignored; every other kind carries its text.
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
  // Copied out because the stream ends with this function.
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
  // Setting the variable to 0 first lets every run count from the start, whatever the previous run
  // left in it.
  line(scSetNumber, {{pkIntegerVariable, ""}, {pkIntegerExpression, "0"}});
  line(scWhile, {{pkCondition, "<%i%> < " + std::to_string(target)}});
  line(scSetNumber, {{pkIntegerVariable, ""}, {pkIntegerExpression, "<%i%> + 1"}});
  line(scEndWhile, {});
  project.Scripts.push_back(std::move(script));
  TScriptRunner runner(project);
  // Decoded once, ahead of the loop, so the timed runs cover execution alone.
  runner.DecodeScripts();
  // One first assignment, three lines for each pass (WHILE, assignment, END WHILE) and the last
  // WHILE test that fails: 3,000,002 lines for a target of 1,000,000.
  const int64_t linesPerRun = 1 + 3 * int64_t{target} + 1;
  int64_t lines = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    runner.RunScriptById(1, nullptr);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    gRates.push_back(static_cast<double>(linesPerRun) / took.count());
    lines += linesPerRun;
  }
  // A script that stopped early would make linesPerRun, and so the rates, meaningless.
  if (project.Variables[0]->AsInteger() != target) state.SkipWithError("wrong count");
  // The library divides the total by the measured time, which gives an average over the runs; main
  // prints the median instead.
  state.counters["lines/s"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
}
BENCHMARK(CountToAMillion)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // A filter can leave the benchmark out, and the indexing below needs at least one rate.
  if (gRates.empty()) return 0;
  std::vector<double> sorted = gRates;
  std::sort(sorted.begin(), sorted.end());
  // With five runs this is index 2, the third slowest; an even number of runs takes the upper of
  // the two middle rates.
  const double median = sorted[sorted.size() / 2];
  std::printf("script lines/s over %zu runs: median %.1f M, best %.1f M, worst %.1f M (target >= %.0f M/s)\n",
              sorted.size(), median / 1e6, sorted.back() / 1e6, sorted.front() / 1e6, kTargetLinesPerSecond / 1e6);
  return 0;
}
