// Scrolling an animation browser of 2,000 thumbnails (64 x 64 first frames) in an
// 800 x 600 window: the time to paint one screen, target <= 8 ms, with the pictures
// made on the way (Cold) and already kept (Warm); and the heap each thumbnail costs
// once every panel was shown, target <= its own pixels + 1 KB (counters
// bytes_per_thumbnail, own_pixel_bytes and overhead_bytes; panel_bytes is the panel
// record, picture_bytes the kept picture).
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <QApplication>
#include <QImage>
#include <QScrollBar>

#include "editor/data_module.h"
#include "editor/widgets/thumbnail_browser.h"
#include "model/kpf_editor.h"
#include "util/rv_bitmap.h"

namespace tuvo {
namespace {

constexpr int kThumbnails = 2000;
constexpr int kSide = 64;
constexpr int kViewWidth = 800, kViewHeight = 600;

QApplication& App() {
  static int argc = 1;
  static char name[] = "thumbnail_browser_bench";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

size_t HeapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// 2,000 animations of one 64 x 64 frame each, some with a key colour.
std::unique_ptr<TKPFEditor> MakeProject() {
  auto p = std::make_unique<TKPFEditor>();
  uint32_t v = 12345;
  for (int a = 0; a < kThumbnails; ++a) {
    std::vector<uint32_t> px(size_t(kSide) * kSide);
    for (auto& x : px) {
      v ^= v << 13;
      v ^= v >> 17;
      v ^= v << 5;
      x = 0xFF000000u | (v & 0x3F3F3F);
    }
    auto pic = std::make_shared<TRVBitmap>();
    pic->Width = pic->Height = kSide;
    pic->SetPixels(px);
    pic->RefCount = 1;
    auto frame = NewTuvoFrame();
    frame->Picture = pic;
    frame->Transparent = a % 3 == 0 ? 1 : 0;
    frame->TransparentColor = 0;
    p->ImagePool.push_back(pic);
    auto anim = NewTuvoEvent();
    anim->Id = a + 1;
    anim->Name = "Animation number " + std::to_string(a);
    anim->Width = anim->Height = kSide;
    anim->Frames.push_back(std::move(frame));
    p->Animations.push_back(std::move(anim));
  }
  return p;
}

struct Browser {
  std::unique_ptr<TKPFEditor> project = MakeProject();
  TRVThumbnail view;
  QImage screen{kViewWidth, kViewHeight, QImage::Format_ARGB32_Premultiplied};
  Browser() {
    view.ImageList = &DM().ImageList;
    view.resize(kViewWidth, kViewHeight);
    AttachAnimationBrowser(*project, view);
    project->FillAnimationBrowserItems(-1);
  }
  int Pages() const {
    const int range = view.verticalScrollBar()->maximum();
    return range / std::max(1, view.verticalScrollBar()->pageStep()) + 1;
  }
  void Show(int page) {
    QScrollBar* bar = view.verticalScrollBar();
    bar->setValue(std::min(bar->maximum(), page * bar->pageStep()));
    view.viewport()->render(&screen);
  }
};

Browser& Shared() {
  App();
  static Browser* b = new Browser;
  return *b;
}

void BM_PaintScreenWarm(benchmark::State& state) {
  Browser& b = Shared();
  const int pages = b.Pages();
  for (int p = 0; p < pages; ++p) b.Show(p);  // every picture made once
  int page = 0;
  for (auto _ : state) {
    b.Show(page);
    page = (page + 1) % pages;
  }
  state.counters["pages"] = pages;
}
BENCHMARK(BM_PaintScreenWarm)->Unit(benchmark::kMillisecond);

void BM_PaintScreenCold(benchmark::State& state) {
  Browser& b = Shared();
  const int pages = b.Pages();
  int page = 0;
  for (auto _ : state) {
    state.PauseTiming();
    b.view.SetGrid(b.project->Browser.get());  // drops every kept picture
    state.ResumeTiming();
    b.Show(page);
    page = (page + 1) % pages;
  }
}
BENCHMARK(BM_PaintScreenCold)->Unit(benchmark::kMillisecond);

void BM_MemoryPerThumbnail(benchmark::State& state) {
  // Once-only costs of the first browser window (style, fonts, the shared image list)
  // are no thumbnail's.
  Shared().Show(0);
  for (auto _ : state) {
    std::unique_ptr<TKPFEditor> project = MakeProject();
    // The screen the panels are painted into is the window's, not the thumbnails'.
    QImage screen(kViewWidth, kViewHeight, QImage::Format_ARGB32_Premultiplied);
    screen.fill(0);
    const size_t before = HeapInUse();
    {
      TRVThumbnail view;
      view.ImageList = &DM().ImageList;
      view.resize(kViewWidth, kViewHeight);
      AttachAnimationBrowser(*project, view);
      project->FillAnimationBrowserItems(-1);
      const size_t filled = HeapInUse();
      QScrollBar* bar = view.verticalScrollBar();
      for (int y = 0;; y += bar->pageStep()) {
        bar->setValue(std::min(bar->maximum(), y));
        view.viewport()->render(&screen);
        if (y >= bar->maximum()) break;
      }
      const size_t after = HeapInUse();
      const double perThumbnail = double(after - std::min(after, before)) / kThumbnails;
      // The thumbnail's own pixels: the box its picture is drawn into.
      const TRVThumbnailGrid& grid = *project->Browser;
      QImage scratch(grid.PanelWidth, grid.PanelHeight, QImage::Format_ARGB32_Premultiplied);
      QRect bounds;
      const QRect rect(5, 29, grid.PanelWidth - 12, grid.PanelHeight - 59);
      DrawFrameThumbnail(*project->Animations[1]->Frames[0]->Picture, false, scratch, rect, bounds);
      const double own = double(bounds.intersected(scratch.rect()).width()) * bounds.intersected(scratch.rect()).height() * 4;
      state.counters["kept_thumbnails"] = view.CachedThumbnailCount();
      state.counters["bytes_per_thumbnail"] = perThumbnail;
      state.counters["own_pixel_bytes"] = own;
      state.counters["overhead_bytes"] = perThumbnail - own;
      state.counters["panel_bytes"] = double(filled - std::min(filled, before)) / kThumbnails;
      state.counters["picture_bytes"] = double(after - std::min(after, filled)) / kThumbnails;
      view.SetGrid(nullptr);
      project->FillAnimationBrowser = nullptr;
    }
  }
}
BENCHMARK(BM_MemoryPerThumbnail)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tuvo

BENCHMARK_MAIN();
