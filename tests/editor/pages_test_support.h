// The project window's pages under test: a main window with one project window on a
// small project (two animations, a sound, scripts, variables, menu items, playlists
// and a form), the pages' dialogs answered by fakes, and the written project's bytes.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "project_window_fixture.h"
#include "fake_project_dialogs.h"
#include "model/kpf_editor.h"
#include "util/rv_bitmap.h"
#include "util/stream.h"
#include "util/stream_io.h"

namespace tuvo::test {

// A section as the writer frames it: Int16 tag, Int32 length, the body.
inline std::vector<uint8_t> Section(int16_t tag, const std::function<void(TStream&)>& body) {
  TMemoryStream content;
  body(content);
  TMemoryStream s;
  WriteWord(static_cast<uint16_t>(tag), s);
  WriteInteger(static_cast<int32_t>(content.Size()), s);
  s.WriteBuffer(content.Memory(), content.Size());
  return s.TakeBytes();
}
inline bool Contains(const std::vector<uint8_t>& haystack, const std::vector<uint8_t>& needle) {
  return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

// A Windows bitmap of w x 1 pixels (0xAARRGGBB) as a menu item stores it.
inline std::vector<uint8_t> BitmapBytes(const std::vector<uint32_t>& row) {
  TRVBitmap b;
  b.Width = static_cast<uint16_t>(row.size());
  b.Height = 1;
  b.SetPixels(row);
  TMemoryStream s;
  b.SaveToBitmapStream(s);
  return s.TakeBytes();
}

// The end of a form record stream: no objects.
inline std::vector<uint8_t> EmptyFormRecords() { return {0, 0, 0, 0, 0xFF, 0xFF}; }

class PagesTest : public ProjectWindowFixture {
 protected:
  void SetUp() override {
    ProjectWindowFixture::SetUp();
    OpenProjectWindow();
    TKPFEditor& e = project->Project();
    auto sound = NewTuvoSound();
    sound->FileName = "beep.wav";
    sound->Data = {1, 2, 3, 4, 5};
    sound->Size = 5;
    e.Sounds.push_back(std::move(sound));
    const char* names[] = {"Idle", "Walk"};
    for (int i = 0; i < 2; ++i) {
      auto a = NewTuvoEvent();
      a->Id = i + 1;
      a->Name = names[i];
      a->Width = a->Height = 2;
      for (int f = 0; f < 2; ++f) {
        auto frame = NewTuvoFrame();
        frame->Picture = Picture(2, 2, 0xFF000000u | uint32_t(i * 16 + f + 1));
        e.ImagePool.push_back(frame->Picture);
        a->Frames.push_back(std::move(frame));
      }
      e.Animations.push_back(std::move(a));
    }
    e.NextAnimationId = 3;
    e.AddScript("Hello", "says hello", nullptr, 2);
    e.AddScript("Bye", "", nullptr, 0);
    e.AddVariable("Speed", vtInteger, "5");
    e.AddVariable("Name", vtString, "Tuvo");
    AddMenu("File", "");
    AddMenu("Open", "File");
    AddMenu("-", "");
    AddMenu("Quit", "");
    AddPlaylist("Short", {"Idle"});
    AddPlaylist("Long", {"<<Short>>", "Walk"});
    auto form = std::make_unique<TTuvoForm>();
    form->Id = 1;
    form->Name = "Setup";
    form->SetRecords(EmptyFormRecords());
    e.Forms.push_back(std::move(form));
    e.NextFormId = 2;
    project->ShowProject();
    project->Undo() = UndoRecord();
  }
  TTuvoMenu& AddMenu(const std::string& name, const std::string& parent) {
    auto m = NewTuvoMenu();
    m->Name = name;
    m->Parent = parent;
    E().Menus.push_back(std::move(m));
    return *E().Menus.back();
  }
  void AddPlaylist(const std::string& name, std::vector<std::string> entries) {
    auto p = NewPlayList();
    p->Name = name;
    p->Entries = std::move(entries);
    E().Playlists.push_back(std::move(p));
  }

  FakeProjectDialogs pageDialogs;  // installed while the test runs
};

}  // namespace tuvo::test
