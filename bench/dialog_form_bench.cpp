// Dialog forms: showing a form of 200 objects, from the show to its first paint
// (target: at most 50 ms), and the memory the shown form takes.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <fstream>
#include <string>

#include "player/forms/custom_form.h"

namespace tuvo {
namespace {

QApplication& App() {
  // QApplication keeps references to argc and argv for as long as it lives, so they are static and
  // not locals.
  static int argc = 1;
  static char name[] = "dialog_form_bench";
  static char* argv[] = {name, nullptr};
  if (!qApp) {
    // The platform is chosen while QApplication is constructed, so the variable has to be set
    // before that.
    if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(argc, argv);
  }
  return *qApp;
}

long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string key;
  long value = 0;
  while (status >> key) {
    if (key == "VmRSS:") {
      status >> value;
      return value;
    }
    // Drops the rest of a line whose key did not match, so the next read starts at a key again.
    status.ignore(1 << 12, '\n');
  }
  return 0;
}

// A form with 200 objects of the everyday kinds, in a grid.
std::vector<uint8_t> BigForm() {
  TMyObjectList list;
  auto form = std::make_unique<TMyForm>();
  form->Name = "Big";
  form->Width = 1000;
  form->Height = 800;
  list.push_back(std::move(form));
  for (int i = 0; i < 200; ++i) {
    std::unique_ptr<TMyObject> o;
    switch (i % 5) {
      case 0: o = std::make_unique<TMyLabel>(); o->Text = "Label " + std::to_string(i); break;
      case 1: o = std::make_unique<TMyEdit>(); o->Text = "text"; break;
      case 2: o = std::make_unique<TMyButton>(); break;
      case 3: {
        auto c = std::make_unique<TMyCheckBox>();
        c->Text = "check";
        o = std::move(c);
        break;
      }
      default: {
        auto c = std::make_unique<TMyComboBox>();
        c->Items = {"a", "b", "c"};
        o = std::move(c);
        break;
      }
    }
    o->Name = "O" + std::to_string(i);
    // Ten columns and twenty rows: object 37 lands at 700, 120, and the last one, 199, ends at
    // 990, 785, just inside the 1000 x 800 form.
    o->Left = (i % 10) * 100;
    o->Top = (i / 10) * 40;
    o->Width = 90;
    o->Height = 25;
    list.push_back(std::move(o));
  }
  return WriteFormStream(list);
}

class PaintWatch : public QObject {
 public:
  bool painted = false;
  // Returning false passes the event on, so the form still paints itself.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) painted = true;
    return false;
  }
};

void BM_ShowFormOf200Objects(benchmark::State& state) {
  App();
  const std::vector<uint8_t> records = BigForm();
  long memory = 0;
  for (auto _ : state) {
    const long before = ResidentKiB();
    QElapsedTimer clock;
    clock.start();
    // Constructed after the clock starts, so the time covers creating the form and loading its
    // records as well as the show.
    TfmCustomForm form;
    form.LoadFromStream(records);
    PaintWatch watch;
    // Installed before ShowForm, so a paint that happens during the show is not missed; the loop
    // below would otherwise wait for another one.
    form.Widget()->installEventFilter(&watch);
    form.ShowForm(0);
    while (!watch.painted) QApplication::processEvents(QEventLoop::AllEvents, 5);
    // Taken before the memory is read, which keeps the /proc access out of the result.
    state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
    memory = std::max(memory, ResidentKiB() - before);  // the first show pays for the rest
    form.Widget()->removeEventFilter(&watch);
    form.Close();
  }
  state.counters["first_paint_target_ms"] = 50;
  state.counters["resident_KiB"] = static_cast<double>(memory);
}
BENCHMARK(BM_ShowFormOf200Objects)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
}  // namespace tuvo

BENCHMARK_MAIN();
