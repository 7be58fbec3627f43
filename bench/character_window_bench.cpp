// Character window speed: painting a 256 x 256 frame per pixel (target: at most 0.5 % of
// a 16.7 ms frame, beside the cost of copying its 256 KB) and cut to its shape (target: at
// most 2 %), how often a paint wakes Qt's thread pool, and the demo character's cost on a virtual
// X screen over 30 seconds (targets: at most 1 % of one core and 40 MB peak memory).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <malloc.h>
#include <unistd.h>

#include "bench/bench_xvfb.h"
#include "player/character_window.h"
#include "player/frame_prefetch.h"
#include "util/file_helpers.h"
#include "util/rv_bitmap.h"

namespace tuvo {
namespace {

constexpr int kSide = 256;
constexpr uint32_t kKey = 0xFFFF00FF;
constexpr double kFrameBudgetUs = 16700;

using bench::StartXvfb;

double CpuSeconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

QProcess* g_paintServer = nullptr;

// The paints run against a real X server: the one in DISPLAY, else an Xvfb of our own,
// else (no Xvfb) the offscreen platform, which has no window shapes.
QApplication& App() {
  static int argc = 1;
  static char name[] = "character_window_bench";
  static char* argv[] = {name, nullptr};
  if (!qApp) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
      g_paintServer = new QProcess;
      const std::string display = StartXvfb(*g_paintServer);
      if (!display.empty()) qputenv("DISPLAY", display.c_str());
    }
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
      qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
    new QApplication(argc, argv);
    std::printf("painting on the %s platform\n", qPrintable(QGuiApplication::platformName()));
  }
  return *qApp;
}

// A round creature on the key colour; soft edges when alpha is asked for. Phase moves
// the outline so consecutive frames have different shapes; blue tints it.
std::unique_ptr<TTuvoFrame> MakeFrame(bool alpha, int phase, uint32_t blue = 0x80) {
  std::vector<uint32_t> px(size_t(kSide) * kSide, kKey);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const double dx = (x - 128 - phase) / 110.0, dy = (y - 128) / 120.0;
      const double d = std::sqrt(dx * dx + dy * dy);
      if (d >= 1) continue;
      const uint32_t a = alpha && d > 0.92 ? uint32_t((1 - d) / 0.08 * 255) : 255;
      if (a == 0) continue;
      px[size_t(y) * kSide + x] = a << 24 | uint32_t(x) << 16 | uint32_t(y) << 8 | blue;
    }
  auto f = NewTuvoFrame();
  f->Transparent = 1;
  auto pic = std::make_shared<TRVBitmap>();
  pic->Width = kSide;
  pic->Height = kSide;
  pic->SetPixels(std::move(px));
  pic->Transparent = true;
  pic->TransparentColor = kKey;
  pic->Changed();
  f->Picture = pic;
  f->Slots[0].Picture = pic;
  TRVRect b;
  TRVPoint first;
  pic->WriteOpaqueRuns(&f->Slots[0].Mask, b, first, false);
  return f;
}

// Context switches of Qt's pool threads so far: each task they run wakes one.
long PoolThreadSwitches() {
  long total = 0;
  const QDir tasks(QStringLiteral("/proc/self/task"));
  for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    const std::string dir = "/proc/self/task/" + tid.toStdString();
    std::ifstream comm(dir + "/comm");
    std::string name;
    std::getline(comm, name);
    if (name.rfind("Thread (pooled)", 0) != 0) continue;
    std::ifstream status(dir + "/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
        total += std::stol(line.substr(line.find(':') + 1));
  }
  return total;
}

// Counts the paint events of the object it watches.
class PaintCounter : public QObject {
 public:
  int count = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count;
    return false;
  }
};

// How consecutive frames differ: the outline moves (the window's shape changes each
// time), the colours change inside one outline (the shape stays), or only the eyes close.
enum class TChange { Outline, Colours, Eyes };

std::unique_ptr<TTuvoFrame> Blinked(bool alpha) {
  auto f = MakeFrame(alpha, 0);
  std::vector<uint32_t> px(f->Picture->Pixels(), f->Picture->Pixels() + size_t(kSide) * kSide);
  for (int y = 90; y < 102; ++y)
    for (int x = 100; x < 156; ++x) px[size_t(y) * kSide + x] = 0xFF302010;
  f->Picture->SetPixels(std::move(px));
  f->Picture->Changed();
  return f;
}

void PaintFrames(benchmark::State& state, bool perPixel, TChange change = TChange::Outline) {
  App();
  TFormKPFPlayer::ForceComposited = perPixel ? 1 : 0;
  TFormKPFPlayer engine;
  engine.AfterConstruction();
  engine.CreateRunTimeObjects();
  std::unique_ptr<TTuvoFrame> frames[2] = {MakeFrame(perPixel, 0), change == TChange::Outline ? MakeFrame(perPixel, 3)
                                                                  : change == TChange::Colours ? MakeFrame(perPixel, 0, 0x40)
                                                                                               : Blinked(perPixel)};
  engine.PaintFrame(0, 0, frames[0].get(), 0);
  engine.SetCharacterVisible(true);
  QWidget* window = engine.CharacterWindow();
  // Qt paints a window only once the server has mapped it.
  QElapsedTimer waited;
  waited.start();
  while (!(window->windowHandle() && window->windowHandle()->isExposed()) && waited.elapsed() < 5000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  QCoreApplication::processEvents();
  PaintCounter paints;
  window->installEventFilter(&paints);
  int i = 0;
  const long poolBefore = PoolThreadSwitches();
  for (auto _ : state) {
    engine.PaintFrame(0, 0, frames[++i & 1].get(), 0);
    // The paint the event loop would do: the update PaintFrame asked for.
    QCoreApplication::sendPostedEvents(window, QEvent::UpdateRequest);
  }
  state.counters["pool_wakeups"] =
      benchmark::Counter(double(PoolThreadSwitches() - poolBefore), benchmark::Counter::kAvgIterations);
  state.counters["paints"] = benchmark::Counter(double(paints.count), benchmark::Counter::kAvgIterations);
  TFormKPFPlayer::ForceComposited = -1;
  state.SetItemsProcessed(state.iterations());
}

// The reference: copying the frame's 256 KB once.
void BM_PaintFrameCopyReference(benchmark::State& state) {
  std::vector<uint32_t> from(size_t(kSide) * kSide, 0x80402010u), to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size() * 4);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
    from[0] = to[1];
  }
}

void BM_PaintFramePerPixel(benchmark::State& state) { PaintFrames(state, true); }
void BM_PaintFramePerPixelBlink(benchmark::State& state) { PaintFrames(state, true, TChange::Eyes); }
void BM_PaintFrameRegion(benchmark::State& state) { PaintFrames(state, false); }
void BM_PaintFrameRegionSameShape(benchmark::State& state) { PaintFrames(state, false, TChange::Colours); }
BENCHMARK(BM_PaintFrameCopyReference)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintFramePerPixel)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintFramePerPixelBlink)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintFrameRegion)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintFrameRegionSameShape)->Unit(benchmark::kMicrosecond);

long StatusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
  return 0;
}

// A character of 2,000 frames of 256 x 256 that pack poorly (like photos), every frame
// shown in turn, twice. Target: the memory grown past the packed pictures' own stays
// within 1.2 x their size (mem_ratio), and each paint, unpacking included, within 2 %
// of a 16.7 ms frame. Argument 0 paints as a single frame is painted, unpacking inside
// the paint; 1 plays the frames as an animation, so the frame due next is unpacked on
// the worker between paints (the time a frame is on the screen: the paint waits for
// nothing). CPU is counted for the GUI thread and for the whole process, the worker in.
void BM_PaintFrameLargeCharacterLongRun(benchmark::State& state) {
  const bool ahead = state.range(0) != 0;
  App();
  ReturnLargeBlocksToTheSystem();  // as the player does at its start
  TFormKPFPlayer::ForceComposited = 1;
  constexpr int kFrames = 2000;
  // What a run before this one freed is not this run's memory.
  ::malloc_trim(0);
  const long before = StatusKb("VmRSS:");
  TTuvoEvent animation;
  animation.LoopCount = 0;
  int64_t packed = 0;
  uint32_t seed = 12345;
  for (int i = 0; i < kFrames; ++i) {
    std::vector<uint32_t> px(size_t(kSide) * kSide);
    for (auto& v : px) {
      seed = seed * 1664525u + 1013904223u;
      v = 0xFF000000u | (seed >> 8 & 0x3F3F3Fu);  // some noise: packs to about half
    }
    auto f = NewTuvoFrame();
    auto pic = std::make_shared<TRVBitmap>();
    pic->Width = kSide;
    pic->Height = kSide;
    pic->SetPixels(std::move(px));
    pic->Pack();
    pic->DropPixels();  // as loaded: packed only
    packed += pic->PackedSize();
    f->Picture = pic;
    f->Slots[0].Picture = pic;
    animation.Frames.push_back(std::move(f));
  }
  TFormKPFPlayer engine;
  engine.AfterConstruction();
  engine.CreateRunTimeObjects();
  if (ahead) engine.Current = &animation;
  engine.FrameIndex = 0;
  engine.PaintFrame(0, 0, animation.Frames[0].get(), 0);
  engine.SetCharacterVisible(true);
  QWidget* window = engine.CharacterWindow();
  FramePrefetch().WaitUntilIdle(std::chrono::seconds(10));
  const uint64_t adoptedBefore = FramePrefetch().AdoptedCount();
  size_t i = 0;
  double threadCpu = 0, processCpu = 0;
  for (auto _ : state) {
    i = (i + 1) % animation.Frames.size();
    engine.FrameIndex = int32_t(i);
    const double process0 = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID), thread0 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const auto t0 = std::chrono::steady_clock::now();
    engine.PaintFrame(0, 0, animation.Frames[i].get(), 0);
    window->repaint();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    threadCpu += CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - thread0;
    // The frame is on the screen: the worker unpacks the next one meanwhile.
    FramePrefetch().WaitUntilIdle(std::chrono::seconds(10));
    processCpu += CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process0;
  }
  const double grown = double(StatusKb("VmRSS:") - before) * 1024;
  TFormKPFPlayer::ForceComposited = -1;
  const double n = double(std::max<int64_t>(1, int64_t(state.iterations())));
  state.counters["packed_mib"] = double(packed) / (1 << 20);
  state.counters["grown_mib"] = grown / (1 << 20);
  state.counters["mem_ratio"] = packed > 0 ? grown / double(packed) : 0;
  state.counters["thread_cpu_us"] = threadCpu / n * 1e6;
  state.counters["process_cpu_us"] = processCpu / n * 1e6;
  state.counters["adopted"] = double(FramePrefetch().AdoptedCount() - adoptedBefore) / n;
  engine.Current = nullptr;
}
BENCHMARK(BM_PaintFrameLargeCharacterLongRun)
    ->ArgName("ahead")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(4000);

// Prints each paint benchmark's microseconds per frame and share of the frame budget.
class BudgetReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.run_name.str().find("PaintFrame") == std::string::npos || r.iterations == 0) continue;
      const double us = r.GetAdjustedRealTime();  // in the run's unit: microseconds
      const std::string name = r.run_name.str();
      if (name.find("CopyReference") != std::string::npos) {
        copyUs_ = us;
        std::printf("%s: copying 256 KB takes %.1f us, %.2f %% of a 16.7 ms frame\n", name.c_str(), us,
                    us / kFrameBudgetUs * 100);
        continue;
      }
      if (name.find("LongRun") != std::string::npos) {
        auto counter = [&](const char* key) {
          const auto it = r.counters.find(key);
          return it == r.counters.end() ? 0.0 : double(it->second);
        };
        std::printf("%s: paint %.1f us, %.2f %% of a 16.7 ms frame (target <= 2 %%); memory %.2f x the packed "
                    "pictures (target <= 1.2 x); CPU per frame %.1f us on the GUI thread, %.1f us in the whole "
                    "process; %.0f %% of the frames unpacked ahead\n",
                    name.c_str(), us, us / kFrameBudgetUs * 100, counter("mem_ratio"), counter("thread_cpu_us"),
                    counter("process_cpu_us"), counter("adopted") * 100);
        continue;
      }
      const bool perPixel = name.find("PerPixel") != std::string::npos;
      std::printf("%s: %.1f us per frame, %.2f %% of a 16.7 ms frame (target <= %s %%)", name.c_str(), us,
                  us / kFrameBudgetUs * 100, perPixel ? "0.5" : "2");
      if (copyUs_ > 0) std::printf(", %.1f x copying 256 KB", us / copyUs_);
      // The rest of the wall time the X server spends on the paint while Qt waits for it.
      std::printf(", %.1f us of it on this thread's CPU", r.GetAdjustedCPUTime());
      const auto pool = r.counters.find("pool_wakeups");
      if (pool != r.counters.end()) std::printf(", %.2f thread-pool wake-ups per paint", double(pool->second));
      std::printf("\n");
    }
  }

 private:
  double copyUs_ = 0;  // the copy reference of this run
};

using bench::Cost;
using bench::ProcessCost;

// The demo character on its own Xvfb screen for 30 seconds (TUVO_DEMO_SECONDS changes it).
void RunDemo() {
  const QString xvfb = QStandardPaths::findExecutable("Xvfb");
  const QString player = TUVO_BINARY_DIR "/player/tuvo";
  const QString demo = TUVO_BINARY_DIR "/bin/demo.kpf";
  if (xvfb.isEmpty() || !QFile::exists(player) || !QFile::exists(demo)) {
    std::printf("demo run skipped: needs Xvfb, %s and %s\n", qPrintable(player), qPrintable(demo));
    return;
  }
  int seconds = qEnvironmentVariableIntValue("TUVO_DEMO_SECONDS");
  if (seconds <= 0) seconds = 30;
  QProcess server;
  const std::string display = StartXvfb(server);
  if (display.empty()) {
    std::printf("demo run skipped: Xvfb did not start\n");
    return;
  }
  QProcess character;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", QString::fromStdString(display));
  env.insert("QT_QPA_PLATFORM", "xcb");
  character.setProcessEnvironment(env);
  character.setProcessChannelMode(QProcess::ForwardedChannels);
  character.start(player, {demo});
  if (!character.waitForStarted(5000)) {
    std::printf("demo run skipped: the player did not start\n");
    return;
  }
  QThread::sleep(static_cast<unsigned long>(seconds));
  const ProcessCost cost = Cost(character.processId());
  const bool running = character.state() == QProcess::Running;
  ::kill(pid_t(character.processId()), SIGTERM);
  character.waitForFinished(5000);
  server.terminate();
  server.waitForFinished(5000);
  std::printf("demo character, %d s on Xvfb%s: CPU %.2f %% of one core (target <= 1 %%), peak RSS %.1f MB (target <= 40 MB)\n",
              seconds, running ? "" : " (the player ended early)", cost.cpuSeconds / seconds * 100, cost.peakKb / 1024.0);
}

}  // namespace
}  // namespace tuvo

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  tuvo::BudgetReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  tuvo::RunDemo();
  if (tuvo::g_paintServer) {
    tuvo::g_paintServer->terminate();
    tuvo::g_paintServer->waitForFinished(5000);
  }
  return 0;
}
