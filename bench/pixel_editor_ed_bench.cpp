// The frame pixel editor's view: a 512 x 512 frame at 8 times, one pixel changed, then
// the repaint that change asks for (target <= 4 ms per repaint; only the pixel's area
// is drawn). A repaint of the whole visible view is timed beside it for scale.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "editor/pixel_editor/pixel_view.h"
#include "util/rv_bitmap.h"

namespace tuvo {
namespace {

constexpr int kSide = 512;
constexpr int kZoomLevel = 3;  // 8 times

QApplication& App() {
  static int argc = 1;
  static char name[] = "pixel_editor_bench";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

void Frame(TRVBitmap& b) {
  b.Width = b.Height = kSide;
  std::vector<uint32_t> pixels(size_t(kSide) * kSide);
  uint32_t v = 12345;
  for (auto& p : pixels) {
    v = v * 1103515245u + 12345u;
    p = 0xFF000000u | (v >> 8);
  }
  b.SetPixels(std::move(pixels));
  b.Transparent = true;
  b.TransparentColor = 0xFF000000u;
}

void BM_RepaintAfterOnePixel(benchmark::State& state) {
  App();
  TRVBitmap picture;
  Frame(picture);
  TPixelView view;
  view.SetPicture(picture);
  view.SetZoomLevel(kZoomLevel);
  view.resize(view.minimumSize());
  QImage target(view.size(), QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&target);
  int i = 0;
  int64_t painted = 0;
  for (auto _ : state) {
    const int x = (i * 37) % kSide, y = (i * 101) % kSide;
    picture.SetPixel(x, y, (i & 1) ? 0xFF000000u : 0xFFFFFFFFu);
    const QRect area = view.PixelChanged(picture, x, y);
    view.Paint(painter, area);
    painted += int64_t(area.width()) * area.height();
    ++i;
  }
  state.counters["painted_px_per_repaint"] = double(painted) / double(std::max(1, i));
}
BENCHMARK(BM_RepaintAfterOnePixel)->Unit(benchmark::kMicrosecond);

void BM_RepaintWholeVisibleView(benchmark::State& state) {
  App();
  TRVBitmap picture;
  Frame(picture);
  TPixelView view;
  view.SetPicture(picture);
  view.SetZoomLevel(kZoomLevel);
  view.resize(view.minimumSize());
  QImage target(view.size(), QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&target);
  const QRect visible(1000, 1000, 1024, 768);
  for (auto _ : state) view.Paint(painter, visible);
}
BENCHMARK(BM_RepaintWholeVisibleView)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tuvo

BENCHMARK_MAIN();
