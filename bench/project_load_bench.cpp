// Loading a project of 2,000 frames of 256 x 256 ARGB in the player's loader against a
// raw zlib uncompress of the same file bytes. Target: ratio <= 1.3 (the loader reads
// pictures in place and never copies them). peak_mib is the memory the load holds at
// its peak, next to inflated_mib, the size of the inflated project.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <memory>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "model/kpf.h"
#include "player/project_loader.h"
#include "util/compression.h"
#include "util/report.h"
#include "util/stream_io.h"

namespace {

constexpr int kFrames = 2000;
constexpr int kSide = 256;

void I32(std::vector<uint8_t>& b, int32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(uint32_t(v) >> (8 * i)));
}
void I16(std::vector<uint8_t>& b, int v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void Section(std::vector<uint8_t>& c, int tag, const std::vector<uint8_t>& body) {
  I16(c, tag);
  I32(c, int32_t(body.size()));
  c.insert(c.end(), body.begin(), body.end());
}

struct Fixture {
  std::vector<uint8_t> file;
  size_t inflated = 0;

  Fixture() {
    std::vector<uint8_t> pool = {255};
    I32(pool, kFrames);
    std::vector<uint32_t> pixels(size_t(kSide) * kSide);
    for (int f = 0; f < kFrames; ++f) {
      // A soft round shape with a moving highlight: alpha edges like real characters.
      for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
          const int dx = x - 128, dy = y - 128, d = dx * dx + dy * dy;
          const uint32_t a = d < 100 * 100 ? 255u : d < 120 * 120 ? uint32_t(255 - (d - 10000) / 18) : 0u;
          const uint32_t r = uint32_t((x + f) & 255), g = uint32_t((y * 2 + f) & 255), b = uint32_t((x ^ y) & 255);
          pixels[size_t(y) * kSide + x] = a == 0 ? 0 : (a << 24) | (r << 16) | (g << 8) | b;
        }
      std::vector<uint8_t> packed;
      tuvo::CompressBuffer(pixels.data(), int32_t(pixels.size() * 4), packed);
      I32(pool, kSide);
      I32(pool, kSide);
      pool.push_back(0);
      I32(pool, int32_t(packed.size()));
      pool.insert(pool.end(), packed.begin(), packed.end());
    }
    std::vector<uint8_t> anim = {1};
    I32(anim, 1);
    anim.push_back(4);
    anim.insert(anim.end(), {'w', 'a', 'l', 'k'});
    I16(anim, kSide);
    I16(anim, kSide);
    I16(anim, 0);
    I16(anim, 0);
    anim.insert(anim.end(), {255, 0, 0, 0, 0});
    I32(anim, 15);
    for (int i = 0; i < 15; ++i) I32(anim, -1);
    I32(anim, kFrames);
    for (int f = 0; f < kFrames; ++f) {
      I16(anim, 51);
      I16(anim, 0);
      I16(anim, 0);
      I16(anim, 4);
      I32(anim, f);
      anim.insert(anim.end(), {0, 0, 0, 0});
      I16(anim, 4);
      I32(anim, 0);
      anim.push_back(0);
      I32(anim, -1);
    }
    I32(anim, 0);
    std::vector<uint8_t> content = {'K', 'P', 'F', '2', 0};
    Section(content, 651, pool);
    Section(content, 652, anim);
    std::vector<uint8_t> vars;
    I32(vars, 1);
    vars.push_back(0);
    Section(content, 399, vars);
    Section(content, 255, {});
    inflated = content.size();
    file = tuvo::CompressBuffer(content);
  }
};

Fixture& Data() {
  static Fixture f;
  return f;
}

// A fresh output buffer each time, as any loader needs one (its pages are touched by
// the inflate, as the loader's are).
double RawUncompressSeconds() {
  const auto& f = Data();
  const auto t0 = std::chrono::steady_clock::now();
  std::unique_ptr<uint8_t[]> out(new uint8_t[f.inflated]);
  uLongf n = uLongf(f.inflated);
  uncompress(out.get(), &n, f.file.data(), uLong(f.file.size()));
  benchmark::DoNotOptimize(out.get());
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Resident memory now and its peak since the last reset (Linux).
long StatusKiB(const char* field) {
  std::ifstream s("/proc/self/status");
  std::string line;
  while (std::getline(s, line))
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
  return 0;
}
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void BM_RawUncompress(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(RawUncompressSeconds());
  state.counters["file_mib"] = double(Data().file.size()) / (1 << 20);
}
BENCHMARK(BM_RawUncompress)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PlayerLoad(benchmark::State& state) {
  tuvo::SetReportHandler([](tuvo::ReportKind, const std::string&) {});
  double loadTotal = 0, rawTotal = 0, peak = 0;
  for (auto _ : state) {
    tuvo::TMemoryStream stream(Data().file);
    tuvo::TKPF project;
    std::unique_ptr<tuvo::TRVMemoryFile> media;
    const long before = StatusKiB("VmRSS:");
    ResetPeak();
    const auto t0 = std::chrono::steady_clock::now();
    tuvo::LoadPlayerProject(project, stream, media);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    peak = std::max(peak, double(StatusKiB("VmHWM:") - before) / 1024);
    state.SetIterationTime(seconds);
    if (project.ImagePool.size() != size_t(kFrames)) state.SkipWithError("load failed");
    loadTotal += seconds;
    rawTotal += RawUncompressSeconds();
  }
  state.counters["ratio"] = rawTotal > 0 ? loadTotal / rawTotal : 0;
  state.counters["peak_mib"] = peak;
  state.counters["inflated_mib"] = double(Data().inflated) / (1 << 20);
}
BENCHMARK(BM_PlayerLoad)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same project read from its file, as the player opens one. Target: the memory the
// load holds at its peak <= 1.1 x the inflated size (peak_ratio), the time still
// <= 1.3 x the raw uncompress of bytes already in memory (ratio).
void BM_PlayerLoadFromFile(benchmark::State& state) {
  tuvo::SetReportHandler([](tuvo::ReportKind, const std::string&) {});
  const std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/tuvo-load-bench.kpf";
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(Data().file.data()), std::streamsize(Data().file.size()));
  }
  double loadTotal = 0, rawTotal = 0, peak = 0;
  for (auto _ : state) {
    tuvo::TKPF project;
    std::unique_ptr<tuvo::TRVMemoryFile> media;
    const long before = StatusKiB("VmRSS:");
    ResetPeak();
    const auto t0 = std::chrono::steady_clock::now();
    {
      tuvo::TFileStream file(path, tuvo::TFileStream::Mode::OpenRead);
      tuvo::LoadPlayerProject(project, file, media);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    peak = std::max(peak, double(StatusKiB("VmHWM:") - before) / 1024);
    state.SetIterationTime(seconds);
    if (project.ImagePool.size() != size_t(kFrames)) state.SkipWithError("load failed");
    loadTotal += seconds;
    rawTotal += RawUncompressSeconds();
  }
  std::remove(path.c_str());
  const double inflated = double(Data().inflated) / (1 << 20);
  state.counters["ratio"] = rawTotal > 0 ? loadTotal / rawTotal : 0;
  state.counters["peak_mib"] = peak;
  state.counters["inflated_mib"] = inflated;
  state.counters["peak_ratio"] = inflated > 0 ? peak / inflated : 0;
}
BENCHMARK(BM_PlayerLoadFromFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
