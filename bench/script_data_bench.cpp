// Script data at scale:
// - flood fill of a 1024 x 1024 drawing surface, in megapixels per second (aim: 100);
// - a 10 MB XML document loaded and its elements counted through the script actions,
//   against pugixml alone on the same text (aim: ratio of at least 0.8).
#include <benchmark/benchmark.h>

#include <QImage>
#include <pugixml.hpp>
#include <string>

#include "model/kpf.h"
#include "player/actions/stream_actions.h"
#include "player/actions/surface_actions.h"
#include "player/feature_xml/xml_actions.h"
#include "player/script_runner.h"

namespace {

using namespace tuvo;

void FloodFill1024(benchmark::State& state) {
  QImage image(1024, 1024, QImage::Format_RGB32);
  bool odd = false;
  for (auto _ : state) {
    image.fill(Qt::white);
    // A few walls so the fill has rows to split around.
    for (int y = 100; y < 900; y += 200)
      for (int x = 0; x < 1000; ++x) image.setPixel(x, y, qRgb(0, 0, 0));
    odd = !odd;
    FloodFillImage(image, 1023, 1023, odd ? qRgb(1, 2, 3) : qRgb(3, 2, 1));
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["Mpx/s"] = benchmark::Counter(1024.0 * 1024.0 / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(FloodFill1024)->Unit(benchmark::kMillisecond);

const std::string& TenMegabytes() {
  static const std::string text = [] {
    std::string t = "<r>";
    int i = 0;
    while (t.size() < (10u << 20)) t += "<item id=\"" + std::to_string(i++) + "\" kind=\"plain\">value</item>";
    return t + "</r>";
  }();
  return text;
}

void XmlThroughTheActions(benchmark::State& state) {
  const std::string& text = TenMegabytes();
  TKPF project;
  TScriptRunner runner(project);
  TXmlActions xml(runner);
  for (auto _ : state) {
    xml.LoadText(text.data(), text.size());
    benchmark::DoNotOptimize(xml.HasCurrentDocument());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(XmlThroughTheActions)->Unit(benchmark::kMillisecond);

void XmlWithPugixmlAlone(benchmark::State& state) {
  const std::string& text = TenMegabytes();
  for (auto _ : state) {
    pugi::xml_document doc;
    doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_auto);
    benchmark::DoNotOptimize(doc.document_element());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(XmlWithPugixmlAlone)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
