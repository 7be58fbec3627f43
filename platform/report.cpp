#include "util/report.h"  // the hook lives in the lowest library so platform code can report too

#include <cstdio>
#include <mutex>
#include <utility>

namespace tuvo {
namespace {
std::mutex g_mutex;
ReportHandler& Handler() {
  static ReportHandler handler;
  return handler;
}
}  // namespace

ReportHandler SetReportHandler(ReportHandler handler) {
  std::lock_guard lock(g_mutex);
  return std::exchange(Handler(), std::move(handler));
}

void Report(ReportKind kind, const std::string& text) {
  ReportHandler h;
  {
    std::lock_guard lock(g_mutex);
    h = Handler();
  }
  if (h) {
    h(kind, text);
    return;
  }
  std::fprintf(stderr, "%s\n", text.c_str());
}

}  // namespace tuvo
