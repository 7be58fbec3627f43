// The project window's command tests share one small project in a main window.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "project_window_fixture.h"
#include "fake_project_dialogs.h"
#include "model/kpf_editor.h"
#include "model/variables.h"
#include "util/rv_bitmap.h"
#include "util/stream.h"
#include "util/stream_io.h"

namespace tuvo::test {

// A main window with one project window: two animations of three frames each (own
// pictures, a sound on frame 1 of the first), a sound, a script and two variables.
class ProjectCommandsTest : public ProjectWindowFixture {
 protected:
  void SetUp() override {
    ProjectWindowFixture::SetUp();
    OpenProjectWindow();
    TKPFEditor& e = project->Project();
    auto sound = NewTuvoSound();
    sound->FileName = "beep.wav";
    sound->Data = {1, 2, 3, 4};
    sound->Size = 4;
    e.Sounds.push_back(std::move(sound));
    const char* names[] = {"Idle", "Walk"};
    for (int i = 0; i < 2; ++i) {
      auto a = NewTuvoEvent();
      a->Id = i + 1;
      a->Name = names[i];
      a->Width = a->Height = 3;
      for (int f = 0; f < 3; ++f) {
        auto frame = NewTuvoFrame();
        frame->Picture = Picture(3, 3, 0xFF000000u | uint32_t(i * 64 + f * 8 + 1));
        frame->Delay = static_cast<int16_t>(10 + f);
        e.ImagePool.push_back(frame->Picture);
        a->Frames.push_back(std::move(frame));
      }
      e.Animations.push_back(std::move(a));
    }
    auto ref = NewTuvoSound();
    ref->FileName = "beep.wav";
    ref->Index = 0;
    e.Animations[0]->Frames[1]->Sounds.push_back(std::move(ref));
    e.NextAnimationId = 3;
    e.AddScript("Hello", "says hello", nullptr, 0);
    e.AddVariable("Speed", vtInteger, "5");
    e.AddVariable("Name", vtString, "Tuvo");
    project->ShowProject();
    project->Undo() = UndoRecord();
  }
  void Select(int animation, int frame) {
    E().ExecuteCommand(ecSelectAnimation, TEditArgs(animation));
    E().SelectFrame(frame);
  }

  FakeProjectDialogs projectDialogs;  // every dialog answers "cancelled" unless a test sets it
};

}  // namespace tuvo::test
