// Merging duplicate pictures in a project of 2,000 frames of 256 x 256, against
// hashing the same pixels once (ratio counter, target <= 1.5): the merge must stay one
// pass over the pixels, not a comparison of every pair.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "model/frame_operations.h"
#include "model/kpf_editor.h"

namespace tuvo {
namespace {

constexpr int kSide = 256;
constexpr int kFrames = 2000;
constexpr int kDistinct = 500;  // every picture comes four times

// A xorshift generator: the same seed always gives the same picture. The + 1 keeps seed 0 from
// starting at state 0, which the shifts would never leave. Alpha is forced to opaque.
std::vector<uint32_t> Pixels(int seed) {
  std::vector<uint32_t> px(size_t(kSide) * kSide);
  uint32_t v = 0x9E3779B9u * uint32_t(seed + 1);
  for (auto& p : px) {
    v ^= v << 13;
    v ^= v >> 17;
    v ^= v << 5;
    p = 0xFF000000u | (v & 0xFFFFFF);
  }
  return px;
}

// Frames whose pictures are separate pool entries, as after imports and pastes.
void MakeProject(TKPFEditor& p, const std::vector<std::vector<uint32_t>>& sources) {
  // The last round's merge shrank the pool, so the project is built again from nothing.
  p.Animations.clear();
  p.ImagePool.clear();
  auto a = NewTuvoEvent();
  a->Width = kSide;
  a->Height = kSide;
  for (int i = 0; i < kFrames; ++i) {
    auto pic = std::make_shared<TRVBitmap>();
    pic->Width = kSide;
    pic->Height = kSide;
    // Frames 7, 507, 1007 and 1507 all get source 7, as equal pixels in four separate objects.
    pic->SetPixels(sources[size_t(i % kDistinct)]);
    pic->RefCount = 1;
    p.ImagePool.push_back(pic);
    auto f = NewTuvoFrame();
    f->Picture = pic;
    a->Frames.push_back(std::move(f));
  }
  p.Animations.push_back(std::move(a));
}

// The yardstick: each step takes two pixels as one 8-byte value, so a 256 x 256 picture needs
// 32,768 steps. An odd last pixel would be left out, which cannot happen at this size. The sum is
// returned so that the hashing has a result to keep.
uint64_t HashOnce(TKPFEditor& p) {
  uint64_t total = 0;
  for (auto& pic : p.ImagePool) {
    const uint32_t* px = pic->Pixels();
    const size_t n = size_t(pic->Width) * pic->Height;
    uint64_t h = 0x9E3779B97F4A7C15ull;
    for (size_t i = 0; i + 2 <= n; i += 2) {
      uint64_t v;
      std::memcpy(&v, px + i, 8);
      h = (h ^ v) * 0xBF58476D1CE4E5B9ull;
      h ^= h >> 29;
    }
    total += h;
  }
  return total;
}

double g_ratio = 0;

void BM_MergeVsHashOnce(benchmark::State& state) {
  std::vector<std::vector<uint32_t>> sources;
  for (int i = 0; i < kDistinct; ++i) sources.push_back(Pixels(i));
  TKPFEditor p;
  double merge = 0, hash = 0;
  for (auto _ : state) {
    state.PauseTiming();
    MakeProject(p, sources);
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    // Hashing has to come before the merge: afterwards the pool holds 500 pictures instead of
    // 2,000 and the ratio would compare unequal work. The benchmark's own time covers both; only
    // these clock readings separate them.
    benchmark::DoNotOptimize(HashOnce(p));
    const auto t1 = std::chrono::steady_clock::now();
    MergeDuplicateImages(p);
    const auto t2 = std::chrono::steady_clock::now();
    hash += std::chrono::duration<double>(t1 - t0).count();
    merge += std::chrono::duration<double>(t2 - t1).count();
    // A pool of any size but 500 makes the run fail, so a merge that does too little cannot pass
    // as a fast one.
    if (p.ImagePool.size() != size_t(kDistinct)) state.SkipWithError("the merge left duplicates");
  }
  // Taken from the sums over all rounds, not as a mean of each round's ratio.
  g_ratio = hash > 0 ? merge / hash : 0;
  state.counters["ratio"] = g_ratio;
}
BENCHMARK(BM_MergeVsHashOnce)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace tuvo

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("duplicate merge / hashing the pixels once: %.2f (target <= 1.5)\n", tuvo::g_ratio);
  return 0;
}
