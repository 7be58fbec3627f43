// Frame picture speed: window-shape export, unpacking and bilinear resizing.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <QImage>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "player/fast_bitmap.h"
#include "util/compression.h"
#include "util/rv_bitmap.h"

namespace tuvo {
namespace {

constexpr int kSide = 512;
// Set by the paired benchmarks and printed by main; 0 means that the benchmark did not run, and
// its line is left out.
double g_smoothVsQImage = 0;
double g_unpackVsZlib = 0;
constexpr uint32_t kKey = 0xFFFF00FF;

// A character-like frame: a filled ellipse on the key colour, with some holes.
std::vector<uint32_t> Frame() {
  std::vector<uint32_t> px(size_t(kSide) * kSide, kKey);
  // A fixed seed, so every benchmark works on the same picture.
  std::mt19937 rng(1);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const double dx = (x - 256) / 220.0, dy = (y - 256) / 240.0;
      // Cells of 16 x 16 whose column and row add up to a multiple of 7 stay in the key colour. At
      // x 304, y 256 the cell is 19 + 16 = 35, a hole; at x 256, y 256 it is 32, which is filled.
      // The holes break the rows into several opaque runs.
      if (dx * dx + dy * dy < 1 && (x / 16 + y / 16) % 7 != 0)
        px[size_t(y) * kSide + x] = 0xFF000000u | (rng() & 0xFFFFFF);
    }
  return px;
}

void MakePicture(TRVBitmap& pic) {
  pic.Width = kSide;
  pic.Height = kSide;
  pic.SetPixels(Frame());
  pic.TransparentColor = kKey;
  pic.Changed();
}

void BM_OpaqueRunExport(benchmark::State& state) {
  TRVBitmap pic;
  MakePicture(pic);
  TMemoryStream runs;
  TRVRect bounds;
  TRVPoint first;
  for (auto _ : state) {
    pic.WriteOpaqueRuns(&runs, bounds, first, false);
    benchmark::DoNotOptimize(runs.Memory());
  }
  // One export covers 262,144 pixels, about 0.26 megapixels; kIsRate divides the total by the
  // elapsed time.
  state.counters["Mpx/s"] =
      benchmark::Counter(double(kSide) * kSide * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OpaqueRunExport);

// What memory speed allows the export: the pixels read once (and written, by memcpy).
void BM_CopyPixelsOnce(benchmark::State& state) {
  const auto px = Frame();
  std::vector<uint32_t> copy(px.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), px.data(), px.size() * 4);
    benchmark::DoNotOptimize(copy.data());
    // Makes the compiler treat the copied bytes as read, so it cannot drop the memcpy.
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CopyPixelsOnce);

// The result has to be a zlib stream, because zlib's own uncompress reads it in the comparison.
std::vector<uint8_t> PackedFrame() {
  const auto px = Frame();
  std::vector<uint8_t> out;
  CompressBuffer(px.data(), int32_t(px.size() * 4), out, clDefault);
  return out;
}

// A picture's unpack and zlib's uncompress of the same packed frame, each going first
// every other round so that neither gains from the other's warm caches. Each starts
// from a fresh copy of the packed bytes and fresh room, as a picture's unpack does.
void BM_UnpackVsZlibUncompress(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  TRVBitmap source;
  MakePicture(source);
  // Packed before the rounds, so that each copy of it starts out packed and packing is not timed.
  source.Pack();
  const auto packed = PackedFrame();
  double ours = 0, theirs = 0;
  bool oursFirst = true;
  for (auto _ : state) {
    double oursSeconds = 0;
    for (int turn = 0; turn < 2; ++turn) {
      // The clock starts before the copy and the allocation, so both sides pay for them. It is
      // read again before the buffers go out of scope, so freeing them is charged to neither.
      const auto t0 = Clock::now();
      // With oursFirst true, turn 0 is ours and turn 1 is zlib's; with it false, turn 0 is zlib's
      // and turn 1 ours. Both always run once per round.
      if ((turn == 0) == oursFirst) {
        TRVBitmap pic;
        CopyRVBitmap(source, pic);  // packed bytes only
        pic.Unpack();
        benchmark::DoNotOptimize(pic.Pixels());
        oursSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
      } else {
        std::vector<uint8_t> in(packed);
        std::vector<uint8_t> out(size_t(kSide) * kSide * 4);
        // uncompress takes the room available in n, here 1,048,576 bytes, and replaces it with the
        // length written.
        uLongf n = uLongf(out.size());
        uncompress(out.data(), &n, in.data(), uLong(in.size()));
        benchmark::DoNotOptimize(out.data());
        theirs += std::chrono::duration<double>(Clock::now() - t0).count();
      }
    }
    oursFirst = !oursFirst;
    ours += oursSeconds;
    // Only our share is reported as the iteration's time, and the minimum time counts only that;
    // zlib's appears as a counter.
    state.SetIterationTime(oursSeconds);
  }
  state.counters["zlib_us"] = state.iterations() ? theirs / double(state.iterations()) * 1e6 : 0;
  // Above 1 means ours is faster: 1.2 ms for zlib against 1.0 ms for ours gives 1.2. The library
  // may call this function several times with more iterations, and the last call's value stays.
  g_unpackVsZlib = ours > 0 ? theirs / ours : 0;
  state.counters["speed_vs_zlib"] = g_unpackVsZlib;
}
BENCHMARK(BM_UnpackVsZlibUncompress)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_SmoothResize(benchmark::State& state) {
  TRVBitmap pic;
  MakePicture(pic);
  TRVFastBMP src, dst;
  CopyToFastBitmap(pic, src);
  // 512 x 512 to 300 x 700 shrinks the width and enlarges the height, so one run covers both
  // directions. The target is sized once, outside the timing.
  dst.ResizeBitmap(300, 700);
  for (auto _ : state) {
    src.SmoothResize(dst);
    benchmark::DoNotOptimize(dst.Bits);
  }
}
BENCHMARK(BM_SmoothResize);

void BM_QImageSmoothScaled(benchmark::State& state) {
  TRVBitmap pic;
  MakePicture(pic);
  // Converted before the loop, so only the scaling is timed.
  const QImage img = pic.ToImage().convertToFormat(QImage::Format_RGB32);
  for (auto _ : state) {
    QImage out = img.scaled(300, 700, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    benchmark::DoNotOptimize(out.constBits());
  }
}
BENCHMARK(BM_QImageSmoothScaled);

// Ours and QImage's smooth scaling of the same picture to the same size, taking turns
// to go first. QImage::scaled spreads its work over threads: wall time is compared.
void BM_SmoothResizeVsQImage(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  TRVBitmap pic;
  MakePicture(pic);
  TRVFastBMP src, dst;
  CopyToFastBitmap(pic, src);
  dst.ResizeBitmap(300, 700);
  const QImage img = pic.ToImage().convertToFormat(QImage::Format_RGB32);
  double ours = 0, theirs = 0;
  bool oursFirst = true;
  for (auto _ : state) {
    double oursSeconds = 0;
    for (int turn = 0; turn < 2; ++turn) {
      const auto t0 = Clock::now();
      // Takes turns in the same way as the unpack comparison, and again reports only our time to
      // the library.
      if ((turn == 0) == oursFirst) {
        src.SmoothResize(dst);
        benchmark::DoNotOptimize(dst.Bits);
        oursSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
      } else {
        QImage out = img.scaled(300, 700, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        benchmark::DoNotOptimize(out.constBits());
        theirs += std::chrono::duration<double>(Clock::now() - t0).count();
      }
    }
    oursFirst = !oursFirst;
    ours += oursSeconds;
    state.SetIterationTime(oursSeconds);
  }
  state.counters["speed_vs_qimage"] = ours > 0 ? theirs / ours : 0;
  g_smoothVsQImage = ours > 0 ? theirs / ours : 0;
}
BENCHMARK(BM_SmoothResizeVsQImage)->UseManualTime()->MinTime(2.0);

// Keeps each run's time per iteration for the summary at the end.
class Collector : public benchmark::ConsoleReporter {
 public:
  // Times are in each benchmark's own unit. Those that main looks up keep the default,
  // nanoseconds; giving one another unit would falsify the figures computed there.
  std::map<std::string, double> ns, cpu;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.iterations == 0) continue;
      ns[r.benchmark_name()] = r.GetAdjustedRealTime();
      cpu[r.benchmark_name()] = r.GetAdjustedCPUTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // Returns 0 for a benchmark that was filtered out or failed. Names must match exactly, and
  // options such as MinTime add a suffix to them, so the paired benchmarks hand over their results
  // through globals instead.
  double Get(const char* name) const {
    auto it = ns.find(name);
    return it == ns.end() ? 0.0 : it->second;
  }
};

}  // namespace
}  // namespace tuvo

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  tuvo::Collector reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  // Nanoseconds per export. Pixels per nanosecond times 1,000 are megapixels per second: 262,144
  // pixels in 100,000 ns make about 2,621.
  const double runs = reporter.Get("BM_OpaqueRunExport");
  std::printf("\n");
  if (runs > 0)
    std::printf("opaque run export: %.0f megapixels/s (target >= 2000); %.2f x the speed of copying the pixels once\n",
                double(tuvo::kSide) * tuvo::kSide / runs * 1e3, reporter.Get("BM_CopyPixelsOnce") / runs);
  if (tuvo::g_unpackVsZlib > 0)
    std::printf("Unpack speed / zlib uncompress speed, same frame in turn: %.3f (target >= 0.95)\n",
                tuvo::g_unpackVsZlib);
  // Times, not speeds, so the speed ratio is QImage's time divided by ours. CPU time over wall
  // time gives the calling thread's share of QImage's work.
  const double smooth = reporter.Get("BM_SmoothResize"), scaled = reporter.Get("BM_QImageSmoothScaled");
  if (smooth > 0 && scaled > 0)
    std::printf("SmoothResize speed / QImage::scaled smooth speed, each run on its own: %.2f (QImage::scaled spreads "
                "its work over threads, %.0f%% of its time on the calling one)\n",
                scaled / smooth, 100 * reporter.cpu["BM_QImageSmoothScaled"] / scaled);
  if (tuvo::g_smoothVsQImage > 0)
    std::printf("SmoothResize speed / QImage::scaled smooth speed, same picture in turn: %.2f (target >= 1.0)\n",
                tuvo::g_smoothVsQImage);
  return 0;
}
