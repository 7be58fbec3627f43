// Records the messages and numbered warnings the model shows instead of showing them.
#pragma once

#include <string>
#include <vector>

#include "model/kpf_editor.h"
#include "util/report.h"

namespace tuvo::test {

struct Recorder {
  std::vector<std::string> messages;
  std::vector<int> warnings;
  ReportHandler previous;
  Recorder() {
    previous = SetReportHandler([this](ReportKind, const std::string& t) { messages.push_back(t); });
    EditorServices().ShowWarning = [this](int32_t n) { warnings.push_back(n); };
  }
  ~Recorder() {
    SetReportHandler(previous);
    EditorServices() = TEditorServices{};
  }
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;
};

}  // namespace tuvo::test
