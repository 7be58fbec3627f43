// Reading the active-window system variables in a script loop: the desktop's window
// list is walked once per clock tick, not once per read.
#include <benchmark/benchmark.h>

#include "model/kpf.h"
#include "platform/desktop.h"

namespace {

class BenchDesktop : public tuvo::platform::IDesktop {
 public:
  BenchDesktop() {
    // Ids run from 1 to 300, so window 1, the one ActiveWindow names, stands first in the list.
    // The last flag is false for window 300 only.
    for (uint64_t i = 1; i <= 300; ++i)
      windows.push_back({i, "window " + std::to_string(i), {10, 10, 400, 300}, true, i < 300});
  }
  tuvo::platform::Rect ScreenRect() override { return {0, 0, 1920, 1080}; }
  tuvo::platform::Rect WorkArea() override { return {0, 0, 1920, 1040}; }
  tuvo::platform::Rect VirtualScreenRect() override { return ScreenRect(); }
  tuvo::platform::Point MousePos() override { return {}; }
  std::vector<tuvo::platform::DesktopWindow> TopLevelWindows() override { return windows; }
  uint64_t ActiveWindow() override { return 1; }
  // The clock stands still until the loop raises tick, so the same number can be read any number
  // of times.
  int64_t TickCount() override { return tick; }
  std::vector<tuvo::platform::DesktopWindow> windows;
  int64_t tick = 0;
};

// Both benchmarks share this body and differ only in whether tick moves on before each read.
void ActiveWindowReads(benchmark::State& state, bool newTickEveryRead) {
  BenchDesktop desktop;
  auto* previous = tuvo::platform::SetDesktop(&desktop);
  tuvo::TKPF project;
  project.AddSystemVariables();
  tuvo::TTuvoVariable* top = project.VariableByName("ACTIVE_WINDOW_TOP");
  for (auto _ : state) {
    if (newTickEveryRead) ++desktop.tick;
    benchmark::DoNotOptimize(top->AsInteger());
  }
  // The installed desktop is a local of this function, so the previous pointer has to go back
  // before the function returns.
  tuvo::platform::SetDesktop(previous);
  tuvo::SystemVariableCleanup();
}

void BM_ActiveWindowTopSameTick(benchmark::State& state) { ActiveWindowReads(state, false); }
void BM_ActiveWindowTopNewTick(benchmark::State& state) { ActiveWindowReads(state, true); }

}  // namespace

BENCHMARK(BM_ActiveWindowTopSameTick);
BENCHMARK(BM_ActiveWindowTopNewTick);
BENCHMARK_MAIN();
