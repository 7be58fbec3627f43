// Opening a project of 2,000 frames into a project window (views filled) against
// reading the same file into the project model alone (ratio counter, target <= 1.5).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <chrono>
#include <cstdlib>

#include "editor/project_window.h"
#include "model/kpf_editor.h"
#include "util/rv_bitmap.h"
#include "util/stream.h"

namespace tuvo {
namespace {

constexpr int kAnimations = 40;
constexpr int kFramesEach = 50;  // 2,000 frames
constexpr int kSide = 64;

// QApplication keeps references to argc and argv for its whole life, so both are static, and the
// object is never deleted. The platform variable has to be set before the constructor runs,
// because Qt loads its platform plugin there.
QApplication& App() {
  static int argc = 1;
  static char name[] = "project_window_bench";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Builds the file on the first call and returns the stored path afterwards. The static directory
// keeps the file until the process exits.
const std::string& ProjectFile() {
  static QTemporaryDir dir;
  static std::string file;
  if (!file.empty()) return file;
  TKPFEditor p;
  uint32_t v = 12345;
  for (int a = 0; a < kAnimations; ++a) {
    auto anim = NewTuvoEvent();
    anim->Id = a + 1;
    anim->Name = "Animation" + std::to_string(a);
    anim->Width = anim->Height = kSide;
    for (int f = 0; f < kFramesEach; ++f) {
      std::vector<uint32_t> px(size_t(kSide) * kSide);
      for (auto& x : px) {
        // A xorshift step: a zero state would stay zero, hence the nonzero start. The fixed start
        // gives every process the same pixels.
        v ^= v << 13;
        v ^= v >> 17;
        v ^= v << 5;
        // Opaque, with only the low four bits of each colour kept: v = 0x12345678 gives
        // 0xFF040608.
        x = 0xFF000000u | (v & 0x0F0F0F);
      }
      auto pic = std::make_shared<TRVBitmap>();
      pic->Width = pic->Height = kSide;
      pic->SetPixels(px);
      pic->RefCount = 1;
      p.ImagePool.push_back(pic);
      auto frame = NewTuvoFrame();
      frame->Picture = pic;
      anim->Frames.push_back(std::move(frame));
    }
    p.Animations.push_back(std::move(anim));
  }
  // Ids 1 to 40 are taken, so the next free one is 41.
  p.NextAnimationId = kAnimations + 1;
  file = QDir(dir.path()).filePath("big.kpf").toStdString();
  if (!p.WriteProjectFile(file, file + ".BAK")) std::abort();
  return file;
}

double ModelSeconds() {
  TKPFEditor p;
  const auto t0 = std::chrono::steady_clock::now();
  TFileStream in(ProjectFile(), TFileStream::Mode::OpenRead);
  p.LoadFromStream(in);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The window is constructed before the clock starts and destroyed after the result is computed, so
// neither counts.
double WindowSeconds() {
  TfmProject w(QString::fromStdString(ProjectFile()));
  const auto t0 = std::chrono::steady_clock::now();
  w.LoadFromFile(QString::fromStdString(ProjectFile()));
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_ModelAlone(benchmark::State& state) {
  App();
  for (auto _ : state) state.SetIterationTime(ModelSeconds());
}
BENCHMARK(BM_ModelAlone)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ProjectWindow(benchmark::State& state) {
  App();
  double model = 0, window = 0;
  for (auto _ : state) {
    // Both loads run in the same iteration, so the ratio compares them under like conditions. Only
    // the window's time is reported as the iteration time.
    model += ModelSeconds();
    const double w = WindowSeconds();
    window += w;
    state.SetIterationTime(w);
  }
  state.counters["ratio_to_model"] = model > 0 ? window / model : 0;  // target <= 1.5
}
BENCHMARK(BM_ProjectWindow)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tuvo

BENCHMARK_MAIN();
