// Compile time and evaluation speed of the expression parser, side by side with
// muparser on the same ten expressions. Target: each expression evaluates at least as
// fast as muparser's (ratio >= 1.0 for all ten). Ours and muparser's evaluations take
// turns, round after round, and each keeps its best round, so that a burst of load on
// the machine hits both alike.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "util/expression_parser.h"

#ifdef TUVO_HAVE_MUPARSER
#include <muParser.h>
#endif

namespace {

using tuvo::TExpressionParser;

struct Expr {
  const char* ours;
  const char* mu;  // the same expression in muparser's syntax
};

const Expr kExprs[] = {
    {"a + b * c", "a + b * c"},
    {"(a + b) * (c - 1.5) / 2", "(a + b) * (c - 1.5) / 2"},
    {"a * a + b * b - 2 * a * b", "a * a + b * b - 2 * a * b"},
    {"sin(a) * cos(b) + sqrt(c)", "sin(a) * cos(b) + sqrt(c)"},
    {"exp(-a) * ln(b + 1)", "exp(-a) * ln(b + 1)"},
    {"max(a, b) + min(b, c)", "max(a, b) + min(b, c)"},
    {"abs(a - c) > 1", "abs(a - c) > 1"},
    {"(a < b) + (b >= c) + (a <> c)", "(a < b) + (b >= c) + (a != c)"},
    {"sqrt(a ^ 2 + b ^ 2)", "sqrt(a ^ 2 + b ^ 2)"},
    {"sin(cos(tan(a / 10)) + 2) * 3", "sin(cos(tan(a / 10)) + 2) * 3"},
};
constexpr int kCount = static_cast<int>(std::size(kExprs));

void SetVariables(TExpressionParser& p) {
  const std::pair<const char*, double> values[] = {{"a", 1.5}, {"b", 2.5}, {"c", 3.5}};
  for (const auto& [name, value] : values) {
    if (tuvo::TExprWord* w = p.Vocabulary().Find(name)) *w->ValueAddress() = value;
  }
}

void OursEval(benchmark::State& state, int i) {
  TExpressionParser p(tuvo::kScriptSeparators);
  const int32_t index = p.AddExpression(kExprs[i].ours);
  SetVariables(p);
  for (auto _ : state) benchmark::DoNotOptimize(p.EvaluateExpression(index));
}

void OursCompile(benchmark::State& state, int i) {
  for (auto _ : state) {
    TExpressionParser p(tuvo::kScriptSeparators);
    benchmark::DoNotOptimize(p.AddExpression(kExprs[i].ours));
  }
}

#ifdef TUVO_HAVE_MUPARSER
void MuEval(benchmark::State& state, int i) {
  double a = 1.5, b = 2.5, c = 3.5;
  mu::Parser p;
  p.DefineVar("a", &a);
  p.DefineVar("b", &b);
  p.DefineVar("c", &c);
  p.SetExpr(kExprs[i].mu);
  p.Eval();
  for (auto _ : state) benchmark::DoNotOptimize(p.Eval());
}

void MuCompile(benchmark::State& state, int i) {
  double a = 1.5, b = 2.5, c = 3.5;
  for (auto _ : state) {
    mu::Parser p;
    p.DefineVar("a", &a);
    p.DefineVar("b", &b);
    p.DefineVar("c", &c);
    p.SetExpr(kExprs[i].mu);
    benchmark::DoNotOptimize(p.Eval());  // muparser parses on the first evaluation
  }
}
#endif

constexpr int kRounds = 5;

// Keeps each benchmark's best time per iteration over its rounds for the table at the end.
class Collector : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> ns;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.iterations <= 0 || r.error_occurred) continue;
      const std::string name = r.run_name.function_name;  // without the min_time suffix
      const double t = r.GetAdjustedCPUTime();
      auto it = ns.find(name);
      if (it == ns.end() || t < it->second) ns[name] = t;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  for (int i = 0; i < kCount; ++i) {
    const std::string k = "/" + std::to_string(i);
    for (int round = 0; round < kRounds; ++round) {
      // Alternate which of the two goes first, so that neither always follows the other.
      const bool oursFirst = round % 2 == 0;
      if (oursFirst) benchmark::RegisterBenchmark(("ours_eval" + k).c_str(), OursEval, i)->MinTime(0.05);
#ifdef TUVO_HAVE_MUPARSER
      benchmark::RegisterBenchmark(("mu_eval" + k).c_str(), MuEval, i)->MinTime(0.05);
#endif
      if (!oursFirst) benchmark::RegisterBenchmark(("ours_eval" + k).c_str(), OursEval, i)->MinTime(0.05);
    }
    benchmark::RegisterBenchmark(("ours_compile" + k).c_str(), OursCompile, i);
#ifdef TUVO_HAVE_MUPARSER
    benchmark::RegisterBenchmark(("mu_compile" + k).c_str(), MuCompile, i);
#endif
  }
  benchmark::Initialize(&argc, argv);
  Collector reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf("\n%-34s %12s %12s %12s %12s %8s\n", "expression", "ours eval/s", "mu eval/s", "ours comp us",
              "mu comp us", "eval x");
  double sumRatio = 0;
  int ratios = 0, atOrAbove = 0;
  for (int i = 0; i < kCount; ++i) {
    const std::string k = std::to_string(i);
    auto get = [&](const std::string& name) {
      auto it = reporter.ns.find(name + "/" + k);
      return it == reporter.ns.end() ? 0.0 : it->second;
    };
    const double oe = get("ours_eval"), me = get("mu_eval"), oc = get("ours_compile"), mc = get("mu_compile");
    const double ratio = oe > 0 && me > 0 ? me / oe : 0;
    if (ratio > 0) sumRatio += ratio, ++ratios, atOrAbove += ratio >= 1.0 ? 1 : 0;
    std::printf("%-34s %12.3g %12.3g %12.3g %12.3g %8.2f\n", kExprs[i].ours, oe > 0 ? 1e9 / oe : 0,
                me > 0 ? 1e9 / me : 0, oc / 1000, mc / 1000, ratio);
  }
  if (ratios > 0) {
    std::printf("evaluation speed ours / muparser, mean over %d expressions: %.2f\n", ratios, sumRatio / ratios);
    std::printf("%d of %d at or above 1.0 x muparser (target %d of %d)\n", atOrAbove, kCount, kCount, kCount);
  } else {
    std::printf("muparser not found: no ratio\n");
  }
  return 0;
}
