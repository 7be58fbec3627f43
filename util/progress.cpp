/*
 * Keeps the one progress window of the process. Progress falls back to a silent object while none
 * is installed, so callers need no null check.
 */
#include "util/progress.h"

#include <atomic>

namespace tuvo {

namespace {
class SilentProgress : public IProgress {
 public:
  void Start(uint16_t) override {}
  void Step(const std::string&) override {}
  void SetTitle(const std::string&) override {}
  void Close() override {}
};
SilentProgress g_silent;
std::atomic<IProgress*> g_progress{nullptr};
}  // namespace

IProgress& Progress() {
  IProgress* p = g_progress.load();
  return p ? *p : g_silent;
}

// Ownership stays with the caller; the result is nullptr if the silent window was active.
IProgress* SetProgress(IProgress* progress) { return g_progress.exchange(progress); }

}  // namespace tuvo
