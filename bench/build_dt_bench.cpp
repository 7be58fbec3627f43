// Building a stand-alone program from a 50 MB project against copying the same
// number of bytes. Targets: the build takes no more than a few times the copy
// (ratio counter), and holds the payload at most twice in memory
// (payload_copies_in_memory counter: peak memory beyond the caller's payload,
// in payload sizes, while payload and program are written).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>

#include "model/build_payload.h"
#include "model/target_settings.h"

namespace {

namespace fs = std::filesystem;
constexpr size_t kProjectSize = 50u << 20;

// Shared() builds this once, before any timed loop starts, so making the 50 MB of input never
// counts as build or copy time.
struct Fixture {
  fs::path dir;
  std::vector<uint8_t> project;
  std::unique_ptr<tuvo::TKPFPlugins> settings;

  Fixture() {
    dir = fs::temp_directory_path() / ("tuvo_build_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The real stub library when the build made one, else a 2 MB stand-in.
    const fs::path real = fs::path(TUVO_BINARY_DIR) / "bin";
    if (fs::exists(real / "tuvos.dll") && fs::exists(real / "dataxml.xml")) {
      settings = std::make_unique<tuvo::TKPFPlugins>(real.string());
    } else {
      // Each temporary stream closes at the end of its statement, so both files are complete
      // before TKPFPlugins gets the directory. The size in the XML is the same 2u << 20
      // (2,097,152) as the bytes written here: change them together.
      std::ofstream(dir / "tuvos.dll", std::ios::binary) << std::string(2u << 20, 'S');
      std::ofstream(dir / "dataxml.xml") << "<r><flagstr>gif</flagstr><unit><flag>0</flag><size>" << (2u << 20)
                                         << "</size><startingposition>0</startingposition></unit></r>";
      settings = std::make_unique<tuvo::TKPFPlugins>(dir.string());
    }
    project.resize(kProjectSize);
    // The fixed seed gives the same bytes in each run, so results of different runs stay
    // comparable.
    std::mt19937 rng(7);
    for (auto& b : project) b = static_cast<uint8_t>(rng());
  }
  // The fixture is a static, so this runs at program exit and takes the built program and the copy
  // with it.
  ~Fixture() { fs::remove_all(dir); }

  std::string Target() const { return (dir / "program").string(); }

  bool Build() {
    tuvo::TMemoryStream payload;
    tuvo::TBuildPayloadParts parts;
    parts.Project = &project;
    parts.Title = "Bench";
    if (!tuvo::WriteBuildPayloadParts(parts, payload)) return false;
    settings->Features = 0;
    return settings->BuildExecutable(payload, Target(), nullptr);
  }

  void Copy() {
    // The stream closes on return, so its last flush falls inside the measured copy.
    std::ofstream out(dir / "copy", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(project.data()), static_cast<long>(project.size()));
  }
};

Fixture& Shared() {
  static Fixture f;
  return f;
}

// The high-water mark of the whole process, in KB on Linux. It never falls, so memory already
// freed again still counts.
long PeakRssKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}
// statm counts pages, the second field being the resident ones: with 4,096-byte pages, 1,000 pages
// give 4,000 KB.
long CurrentRssKb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void BM_BuildExecutable50MB(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state)
    if (!f.Build()) state.SkipWithError("build failed");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kProjectSize));
}
BENCHMARK(BM_BuildExecutable50MB)->Unit(benchmark::kMillisecond);

void BM_CopySameBytes50MB(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) f.Copy();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kProjectSize));
}
BENCHMARK(BM_CopySameBytes50MB)->Unit(benchmark::kMillisecond);

void BM_BuildVsCopyRatio(benchmark::State& state) {
  Fixture& f = Shared();
  double build = 0, copy = 0;
  // Read after Shared(), so the project's own 50 MB is already in the baseline and does not count
  // as growth.
  const long before = CurrentRssKb();
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    if (!f.Build()) state.SkipWithError("build failed");
    auto t1 = std::chrono::steady_clock::now();
    f.Copy();
    auto t2 = std::chrono::steady_clock::now();
    build += std::chrono::duration<double>(t1 - t0).count();
    copy += std::chrono::duration<double>(t2 - t1).count();
  }
  state.counters["ratio"] = copy > 0 ? build / copy : 0;
  // Growth in KB becomes bytes, then project sizes: 102,400 KB more is 104,857,600 / 52,428,800 =
  // 2 copies.
  state.counters["payload_copies_in_memory"] =
      static_cast<double>(PeakRssKb() - before) * 1024.0 / static_cast<double>(kProjectSize);
}
BENCHMARK(BM_BuildVsCopyRatio)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
