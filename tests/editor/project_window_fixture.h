// A main window with one project window, for tests that work on a small project through
// the editor's windows, and the written project as bytes a test can compare.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "editor/main_window.h"
#include "editor/project_window.h"
#include "editor_test_support.h"
#include "model/kpf_editor.h"
#include "model/project_dump.h"
#include "project_fixtures.h"
#include "util/rv_bitmap.h"
#include "util/stream.h"

namespace tuvo::test {

using fixtures::Picture;

// The written project, inflated; a difference prints the section listing.
struct ProjectContent {
  std::vector<uint8_t> bytes;
  bool operator==(const ProjectContent&) const = default;
};
inline void PrintTo(const ProjectContent& c, std::ostream* os) {
  std::string text;
  DumpProjectContent(c.bytes, text);
  *os << c.bytes.size() << " bytes\n" << text;
}
inline ProjectContent WrittenProject(TKPFEditor& e) {
  TMemoryStream s;
  EXPECT_TRUE(e.WriteProject(s, false, true, 255, false, false));
  s.SetPosition(0);
  TMemoryStream plain;
  DecompressStream(s, plain);
  return {plain.TakeBytes()};
}

class ProjectWindowFixture : public EditorFixture {
 protected:
  // The main window with an empty project window "p.kpf" whose commands reach it.
  void OpenProjectWindow() {
    window = std::make_unique<TfmTuvo>(QStringList());
    project = new TfmProject(Path("p.kpf"));
    window->AddProjectWindow(project);
    project->Project().OnCommand = [this](const void* sender, uint8_t code, const CommandParam& a,
                                          const CommandParam& b) { window->EditorNotify(sender, code, a, b); };
  }
  void TearDown() override {
    window.reset();
    EditorFixture::TearDown();
  }
  TKPFEditor& E() { return project->Project(); }

  std::unique_ptr<TfmTuvo> window;
  TfmProject* project = nullptr;
};

}  // namespace tuvo::test
