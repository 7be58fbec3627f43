// Real project files for the editor's tests: the tiny character of the model tests,
// saved as the editor saves it.
#pragma once

#include <QString>

#include "model/kpf_editor.h"
#include "model/tiny_project.h"

namespace tuvo::test {

// Saves the one-animation character (and any further animations, by name) to fileName.
inline bool WriteTinyProjectFile(const QString& fileName, const std::vector<std::string>& moreAnimations = {}) {
  TKPFEditor project;
  MakeTinyProject(project, TUVO_STUB_LIBRARY_DIR);
  int32_t id = project.NextAnimationId;
  for (const std::string& name : moreAnimations) {
    auto a = NewTuvoEvent();
    a->Id = id++;
    a->Name = name;
    a->Width = 4;
    a->Height = 4;
    project.Animations.push_back(std::move(a));
  }
  project.NextAnimationId = id;
  return project.SaveToFile(fileName.toStdString());
}

}  // namespace tuvo::test
