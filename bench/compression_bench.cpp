// Whole-buffer compression against zlib called directly on the same 16 MB, and the
// stream primitives against a plain memcpy of the bytes they move.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "util/compression.h"
#include "util/stream.h"
#include "util/stream_io.h"

namespace {

using Clock = std::chrono::steady_clock;

// Speed against zlib called directly, for the summary.
double g_compressVsZlib = 0, g_decompressVsZlib = 0;

// Picture-like data: runs of one value mixed with noise, compresses about 3:1.
const std::vector<uint8_t>& Sample() {
  // Built on the first call and kept, so both benchmarks work on identical bytes. The callers ask
  // for it before their loops, which keeps the generation out of the timings.
  static const std::vector<uint8_t> data = [] {
    std::vector<uint8_t> d(16 << 20);
    uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    size_t i = 0;
    while (i < d.size()) {
      uint32_t r = next();
      // The top byte of the draw sets the run length, 1 to 64: a top byte of 200 gives 1 + 200 %
      // 64 = 9. The 1 matters, since a run of 0 would not move i forward.
      size_t run = 1 + (r >> 24) % 64;
      bool noise = (r & 3) == 0;
      // A noise run draws a new value for each byte, while a plain run repeats one byte of r. The
      // test on i cuts the last run off at the end of the buffer.
      for (size_t k = 0; k < run && i < d.size(); ++k, ++i)
        d[i] = noise ? static_cast<uint8_t>(next() >> 24) : static_cast<uint8_t>(r >> 8);
    }
    return d;
  }();
  return data;
}

double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

void BM_CompressBufferVsCompress2(benchmark::State& state) {
  const auto& in = Sample();
  std::vector<uint8_t> ours;
  // compressBound is zlib's worst case for this input size, so compress2 cannot run out of room.
  std::vector<uint8_t> theirs(compressBound(in.size()));
  double oursTime = 0, zlibTime = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    tuvo::CompressBuffer(in.data(), static_cast<int32_t>(in.size()), ours);
    auto t1 = Clock::now();
    // In and out parameter: compress2 reads it as the room available and overwrites it with the
    // packed length, so it has to be set to the full capacity again each round.
    uLongf size = theirs.size();
    compress2(theirs.data(), &size, in.data(), in.size(), Z_DEFAULT_COMPRESSION);
    auto t2 = Clock::now();
    benchmark::DoNotOptimize(ours.data());
    benchmark::DoNotOptimize(theirs.data());
    oursTime += Seconds(t0, t1);
    zlibTime += Seconds(t1, t2);
    // Only our own time is reported as the iteration's; zlib's goes into the speed ratio alone.
    state.SetIterationTime(Seconds(t0, t1));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
  state.counters["size_ratio"] = static_cast<double>(ours.size()) / static_cast<double>(in.size());
  // At least 0.95: no copies beyond what zlib itself does.
  state.counters["speed_vs_zlib"] = g_compressVsZlib = zlibTime / oursTime;
}
BENCHMARK(BM_CompressBufferVsCompress2)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_DecompressBufferVsUncompress(benchmark::State& state) {
  const auto& in = Sample();
  std::vector<uint8_t> packed;
  // Both sides unpack this one buffer, so CompressBuffer has to produce a zlib stream that
  // uncompress can read.
  tuvo::CompressBuffer(in.data(), static_cast<int32_t>(in.size()), packed);
  // Both inflate into a buffer that already has its size: zlib's is made here, ours by
  // one call before the timing.
  std::vector<uint8_t> ours;
  tuvo::DecompressBuffer(packed.data(), static_cast<int32_t>(packed.size()), ours);
  std::vector<uint8_t> theirs(in.size());
  double oursTime = 0, zlibTime = 0;
  bool oursFirst = true;
  for (auto _ : state) {
    // Each goes first every other round, so neither gains from the other's warm caches.
    double oursSeconds = 0, zlibSeconds = 0;
    for (int turn = 0; turn < 2; ++turn) {
      const auto t0 = Clock::now();
      // With oursFirst true, turn 0 is ours and turn 1 zlib's; with it false, turn 0 compares true
      // with false and goes to zlib, and turn 1 is ours. Each side therefore runs exactly once a
      // round.
      if ((turn == 0) == oursFirst) {
        tuvo::DecompressBuffer(packed.data(), static_cast<int32_t>(packed.size()), ours);
        oursSeconds = Seconds(t0, Clock::now());
      } else {
        uLongf size = theirs.size();
        uncompress(theirs.data(), &size, packed.data(), packed.size());
        zlibSeconds = Seconds(t0, Clock::now());
      }
    }
    oursFirst = !oursFirst;
    benchmark::DoNotOptimize(ours.data());
    benchmark::DoNotOptimize(theirs.data());
    oursTime += oursSeconds;
    zlibTime += zlibSeconds;
    state.SetIterationTime(oursSeconds);
  }
  // Compared once after the loop, so the check of 16 MB costs no measured time.
  if (ours != in) state.SkipWithError("round trip differs");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
  state.counters["speed_vs_zlib"] = g_decompressVsZlib = zlibTime / oursTime;
}
BENCHMARK(BM_DecompressBufferVsUncompress)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One million mixed primitives written and read back through a memory stream.
constexpr int kPrimitives = 1000000;

// Each pass writes six primitives, hence the step of 6: 166,667 passes, 1,000,002 values. The
// casts keep the low bits only, so i = 300 is written as byte 44. BM_StreamPrimitives has to read
// the same types in the same order.
void WriteMixed(tuvo::TStream& s) {
  for (int i = 0; i < kPrimitives; i += 6) {
    tuvo::WriteByte(static_cast<uint8_t>(i), s);
    tuvo::WriteWord(static_cast<uint16_t>(i), s);
    tuvo::WriteInteger(i, s);
    tuvo::WriteDouble(s, i * 0.5);
    tuvo::WriteShortString("frame", s);
    tuvo::WriteString("animation name", s);
  }
}

void BM_StreamPrimitives(benchmark::State& state) {
  int64_t bytes = 0;
  for (auto _ : state) {
    tuvo::TMemoryStream s;
    WriteMixed(s);
    // Writing leaves the position at the end; the reads start from the first byte.
    s.SetPosition(0);
    int64_t sum = 0;
    for (int i = 0; i < kPrimitives; i += 6) {
      sum += tuvo::ReadByte(s);
      sum += tuvo::ReadWord(s);
      sum += tuvo::ReadInteger(s);
      sum += static_cast<int64_t>(tuvo::ReadDouble(s));
      sum += static_cast<int64_t>(tuvo::ReadShortString(s).size());
      sum += static_cast<int64_t>(tuvo::ReadString(s).size());
    }
    // Using the sum keeps the compiler from dropping the reads as dead code.
    benchmark::DoNotOptimize(sum);
    bytes = s.Size();
  }
  // Written once and read once.
  state.SetBytesProcessed(state.iterations() * bytes * 2);
}
BENCHMARK(BM_StreamPrimitives)->Unit(benchmark::kMillisecond);

void BM_MemcpySameBytes(benchmark::State& state) {
  tuvo::TMemoryStream sample;
  WriteMixed(sample);
  const std::vector<uint8_t>& src = sample.Bytes();
  std::vector<uint8_t> a(src.size()), b(src.size());
  for (auto _ : state) {
    std::memcpy(a.data(), src.data(), src.size());
    benchmark::ClobberMemory();
    // The second copy stands for the read back, so the byte count is doubled just as in
    // BM_StreamPrimitives.
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::DoNotOptimize(b.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * src.size() * 2));
}
BENCHMARK(BM_MemcpySameBytes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Stays 0 when a filter on the command line leaves the benchmark out, and then no line is
  // printed.
  if (g_compressVsZlib > 0)
    std::printf("CompressBuffer speed / compress2 speed: %.3f (target >= 0.95)\n", g_compressVsZlib);
  if (g_decompressVsZlib > 0)
    std::printf("DecompressBuffer speed / uncompress speed, in turn: %.3f (target >= 1.0)\n", g_decompressVsZlib);
  return 0;
}
