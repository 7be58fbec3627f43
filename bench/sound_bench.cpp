// WAV compression against a plain SDL_AudioStream conversion of the same samples,
// and the CPU an idle player spends with its sound channels made.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "util/media_player.h"
#include "util/player_wave.h"
#include "util/sound_device.h"
#include "util/wav_convert.h"
#include "util/wav_stream.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// 60 s of 44.1 kHz 16-bit stereo as a WAV file image, and its samples.
struct Minute {
  std::vector<uint8_t> samples, image;
};
const Minute& Sample() {
  static const Minute m = [] {
    Minute out;
    constexpr int kFrames = 44100 * 60;
    out.samples.resize(size_t(kFrames) * 4);
    for (int i = 0; i < kFrames; ++i) {
      const auto l = int16_t(8000 * std::sin(i * 0.0627)), r = int16_t(8000 * std::sin(i * 0.0311));
      std::memcpy(&out.samples[size_t(i) * 4], &l, 2);
      std::memcpy(&out.samples[size_t(i) * 4 + 2], &r, 2);
    }
    tuvo::TWavStream w;
    w.SetFormat({tuvo::PcmFormat(44100, 16, 2), 0});
    w.WriteBuffer(out.samples.data(), int64_t(out.samples.size()));
    tuvo::TMemoryStream s;
    w.SaveToWavStream(s);
    out.image = s.TakeBytes();
    return out;
  }();
  return m;
}

std::vector<uint8_t> PlainConversion(const std::vector<uint8_t>& in) {
  SDL_AudioStream* s = SDL_NewAudioStream(AUDIO_S16LSB, 2, 44100, AUDIO_U8, 1, 22050);
  SDL_AudioStreamPut(s, in.data(), int(in.size()));
  SDL_AudioStreamFlush(s);
  std::vector<uint8_t> out(size_t(SDL_AudioStreamAvailable(s)));
  SDL_AudioStreamGet(s, out.data(), int(out.size()));
  SDL_FreeAudioStream(s);
  return out;
}

void BM_WavCompressionVsAudioStream(benchmark::State& state) {
  const Minute& m = Sample();
  double ours = 0, plain = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    auto a = tuvo::ConvertWav(m.image.data(), int64_t(m.image.size()), tuvo::DefaultCompressionFormat());
    auto t1 = Clock::now();
    auto b = PlainConversion(m.samples);
    auto t2 = Clock::now();
    benchmark::DoNotOptimize(a.data());
    benchmark::DoNotOptimize(b.data());
    ours += Seconds(t0, t1);
    plain += Seconds(t1, t2);
    state.SetIterationTime(Seconds(t0, t1));
  }
  // At least 0.9: the file's decoding and writing cost little beside the conversion.
  state.counters["speed_vs_audiostream"] = plain / ours;
}
BENCHMARK(BM_WavCompressionVsAudioStream)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The CPU share of a core over two idle seconds.
double IdleCpuPercent() {
  const double c0 = ProcessCpuSeconds();
  const auto t0 = Clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(2));
  return 100.0 * (ProcessCpuSeconds() - c0) / Seconds(t0, Clock::now());
}

// An idle character has made its channels (a wave played once, music opened and
// stopped): at most 0.2 % of a core more than one without any.
void BM_IdleCpuWithSoundChannels(benchmark::State& state) {
  double without = 0, with = 0;
  for (auto _ : state) {
    without = IdleCpuPercent();
    tuvo::OpenSoundDevice();
    {
      tuvo::TPlayerWave wave1, wave2;
      tuvo::TMyMediaPlayer media1, media2;
      const auto& image = Sample().image;
      wave1.WhereWave = tuvo::wwInRAM;
      wave1.WaveData = image.data();
      wave1.WaveSize = 4096;  // a cut file: it plays its first samples, then nothing
      wave1.Play();
      wave1.Stop();
      with = IdleCpuPercent();
    }
    tuvo::CloseSoundDevice();
    state.SetIterationTime(4);
  }
  state.counters["idle_cpu_percent"] = without;
  state.counters["extra_cpu_percent_with_channels"] = with - without;
}
BENCHMARK(BM_IdleCpuWithSoundChannels)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
