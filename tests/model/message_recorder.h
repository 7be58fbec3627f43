// Records the messages and numbered warnings the model shows instead of showing them.
#pragma once

#include <gtest/gtest.h>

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

// What a reader leaves after bad input: never a picture frame without its picture nor
// a sound reference past the project's sounds.
inline void ExpectNothingHalfBuilt(const TKPFEditor& p) {
  for (const auto& a : p.Animations)
    for (const auto& f : a->Frames) {
      if (f->Kind == fkPicture) {
        EXPECT_TRUE(f->Picture);
      }
      for (const auto& r : f->Sounds) EXPECT_LT(r->Index, int32_t(p.Sounds.size()));
    }
}

}  // namespace tuvo::test
