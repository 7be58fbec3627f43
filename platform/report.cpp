// Lives in the lowest library so that platform code can report too.
#include "util/report.h"

#include <cstdio>
#include <mutex>
#include <utility>

#include "platform/no_destructor.h"

namespace tuvo {
namespace {
std::mutex g_mutex;
ReportHandler& Handler() {
  static platform::NoDestructor<ReportHandler> handler;
  return handler.get();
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
