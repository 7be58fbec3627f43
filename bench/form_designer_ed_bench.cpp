// The form designer while the user drags: a form of 60 objects of every kind, one
// drag step of the selected object and the canvas drawn again (target <= 8 ms a step,
// so dragging follows the mouse; moving draws no object anew). A caption change,
// which draws that one object anew, is timed beside it.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "editor/designer/design_canvas.h"

namespace tuvo::editor {
namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "form_designer_bench";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

void Fill(TFormDesign& d) {
  d.NewForm(1);
  d.FormObject->Width = 800;
  d.FormObject->Height = 600;
  const int16_t kinds[] = {okLabel, okEdit, okButton, okComboBox, okRadioGroup, okListBox, okCheckBox, okMemo, okBevel};
  for (int i = 0; i < 60; ++i) {
    TMyObject* o = d.AddObject(kinds[i % 9], (i % 10) * 78, (i / 10) * 95);
    o->Width = 70;
    o->Height = 80;
  }
  d.Release();
}

void BM_DragStep(benchmark::State& state) {
  App();
  TFormDesign d;
  Fill(d);
  TDesignRenderer renderer;
  PaintDesign(d, renderer);  // the pictures are made once
  d.Select(30);
  d.Press(d.Selected()->Left + 5, d.Selected()->Top + 5);
  d.Move(true, d.LastX + 1, d.LastY);
  int step = 0;
  for (auto _ : state) {
    const int dx = (step++ & 1) ? 2 : -2;
    d.Move(true, d.LastX + dx, d.LastY + 1);
    QImage canvas = PaintDesign(d, renderer);
    benchmark::DoNotOptimize(canvas.constBits());
  }
}
BENCHMARK(BM_DragStep)->Unit(benchmark::kMillisecond);

void BM_CaptionChange(benchmark::State& state) {
  App();
  TFormDesign d;
  Fill(d);
  TDesignRenderer renderer;
  PaintDesign(d, renderer);
  TMyObject& button = *d.DesignObjects[2];
  int n = 0;
  for (auto _ : state) {
    button.SetCaption("Caption " + std::to_string(n++));
    QImage canvas = PaintDesign(d, renderer);
    benchmark::DoNotOptimize(canvas.constBits());
  }
}
BENCHMARK(BM_CaptionChange)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tuvo::editor

BENCHMARK_MAIN();
