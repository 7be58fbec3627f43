// Shared pieces of the player tests: one QApplication for the process, a window back
// end that records what the engine asks of it, and a recorder of reported messages.
#pragma once

#include <QApplication>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "player/application.h"
#include "player/command_line.h"
#include "player/kpf_player.h"
#include "player/tray_icon.h"
#include "util/report.h"

namespace tuvo::testing {

inline QApplication& App() {
  static int argc = 1;
  static char name[] = "player_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  return *app;
}

// The process-wide player state of an ordinary start of "tuvo" without parameters:
// no hooks, and event loops that never block the test.
inline void ResetPlayerProcess() {
  App();
  player::ResetApplicationTerminated();
  player::SetProgramPath("/opt/chars/tuvo");
  player::SetCommandLineParameters({});
  player::SetApplicationTitle("Screen Tuvo Viewer");
  SetScreenSaverMode(TScreenSaverMode::ssmRun);
  player::Hooks() = player::ApplicationHooks{};
  player::Hooks().QuitEventLoops = [] {};
  // These tests play a desktop with a notification area; the offscreen one has none.
  TrayIconAvailable() = [] { return true; };
}

// Records the engine's calls to its window back end.
class RecordingPlayer : public TCustomKPFPlayer {
 public:
  std::vector<std::string>* log = nullptr;
  std::function<void()> onFreeRunTimeObjects;
  std::function<void(RecordingPlayer&)> afterConstruction;

  void Note(const std::string& what) {
    if (log) log->push_back(what);
  }
  void AfterConstruction() override {
    TCustomKPFPlayer::AfterConstruction();
    if (afterConstruction) afterConstruction(*this);
  }
  void PaintFrame(int32_t, int32_t, TTuvoFrame*, int32_t) override { Note("PaintFrame"); }
  void SetCharacterCursor(int32_t) override {}
  void CreateRunTimeObjects() override {
    Note("CreateRunTimeObjects");
    TCustomKPFPlayer::CreateRunTimeObjects();
  }
  void FreeRunTimeObjects() override {
    Note("FreeRunTimeObjects");
    if (onFreeRunTimeObjects) onFreeRunTimeObjects();
    TCustomKPFPlayer::FreeRunTimeObjects();
  }
  void SayText(int32_t, int32_t, int32_t, const std::string&) override {}
  void SetAlphaLevel(uint8_t) override {}
  void SetFormStyle(TFormStyle s) override {
    style = s;
    Note(s == TFormStyle::fsStayOnTop ? "SetFormStyle(top)" : "SetFormStyle(normal)");
  }
  void BringCharacterToFront() override {}
  void RefreshCharacter() override {}
  bool IsCharacterVisible() override { return visible; }
  TFormStyle GetFormStyle() override { return style; }
  void SetCharacterVisible(bool v) override {
    visible = v;
    Note(v ? "Show" : "Hide");
  }
  void BeginUpdate() override {}
  void EndUpdate() override {}
  void Initialize() override {
    Note("Initialize");
    TCustomKPFPlayer::Initialize();
  }
  void SetPopupMenu(TPlayerPopupMenu* m) override {
    menu = m;
    Note(m ? "SetPopupMenu" : "SetPopupMenu(nil)");
  }

  bool visible = false;
  TFormStyle style = TFormStyle::fsNormal;
  TPlayerPopupMenu* menu = nullptr;
};

// Collects reported messages for the life of the object.
class ReportRecorder {
 public:
  ReportRecorder() {
    previous_ = SetReportHandler([this](ReportKind, const std::string& text) { messages.push_back(text); });
  }
  ~ReportRecorder() { SetReportHandler(previous_); }
  std::vector<std::string> messages;

 private:
  ReportHandler previous_;
};

// Every option byte off (an option beyond the stored bytes counts as on for some).
inline void AllOptionsOff(TKPF& project) {
  project.Options.Clear();
  for (int i = 0; i < 11; ++i) {
    const uint8_t zero = 0;
    project.Options.WriteBuffer(&zero, 1);
  }
}

inline void SetOption(TKPF& project, int index, bool on) {
  if (project.Options.Size() <= index) AllOptionsOff(project);
  project.Options.Memory()[index] = on ? 1 : 0;
}

}  // namespace tuvo::testing
