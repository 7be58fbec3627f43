// The progress window as utility and model code see it: Start, a Step per item,
// then Close. The editor installs its window; elsewhere it does nothing.
#pragma once

#include <cstdint>
#include <string>

namespace tuvo {

class IProgress {
 public:
  virtual ~IProgress() = default;
  // Empties the text and the title, range 0..max, shows the window.
  virtual void Start(uint16_t max) = 0;
  // Shows text and advances the bar by one step.
  virtual void Step(const std::string& text) = 0;
  virtual void SetTitle(const std::string& title) = 0;
  // Closes the window at the end of the operation, also after a failure.
  virtual void Close() = 0;
};

// The progress window in use (one that does nothing until SetProgress).
IProgress& Progress();
// Installs a window (nullptr: the silent one again); returns the previous one.
IProgress* SetProgress(IProgress* progress);

// Closes the progress window when it goes out of scope.
class ProgressScope {
 public:
  explicit ProgressScope(uint16_t max) { Progress().Start(max); }
  ~ProgressScope() { Progress().Close(); }
  ProgressScope(const ProgressScope&) = delete;
  ProgressScope& operator=(const ProgressScope&) = delete;
  void Step(const std::string& text) { Progress().Step(text); }
};

}  // namespace tuvo
