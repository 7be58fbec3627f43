#include "player/kpf_player.h"
#include "player/script_runner.h"

#include <QTimer>
#include <cstdio>
#include <string_view>

#include "platform/desktop.h"
#include "player/actions/variable_actions.h"
#include "player/application.h"
#include "player/balloon.h"
#include "player/command_line.h"
#include "player/input_events.h"
#include "player/tray_icon.h"
#include "util/file_helpers.h"

namespace tuvo {

namespace {

bool StartsWith(const std::string& text, std::string_view prefix) {
  return text.size() >= prefix.size() && std::string_view(text).substr(0, prefix.size()) == prefix;
}

// A step that fails must not stop the steps after it that keep the process sound.
template <typename F>
void Guarded(F&& step) {
  try {
    step();
  } catch (...) {
  }
}

}  // namespace

bool IsURL(const std::string& Text) {
  const std::string upper = UpperAscii(Text.substr(0, 7));
  return StartsWith(upper, "HTTP:") || StartsWith(upper, "MAILTO:");
}

int TCustomKPFPlayer::ClosingLimitMs = 10000;

TCustomKPFPlayer::TCustomKPFPlayer() {
  const auto& params = player::CommandLineParameters();
  ScreenSaverRun = IsScreenSaverProgram(player::ProgramPath());
  ProjectFolder = player::ProgramFolder();
  if (!ScreenSaverRun) ScreenSaverRun = ScreenSaverRunRequested(std::string(), params);
  ScreenSaverConfigure = ScreenSaverMode() == TScreenSaverMode::ssmConfigure;
  // The configuration dialog must stay open while the user moves the mouse over it.
  if (ScreenSaverConfigure) ScreenSaverRun = false;
  if (ScreenSaverRun) {
    const auto mouse = platform::Desktop().MousePos();
    GrabX = mouse.x;
    GrabY = mouse.y;
  }
  TickTimer = std::make_unique<QTimer>();
  TickTimer->setInterval(100);
  QObject::connect(TickTimer.get(), &QTimer::timeout, [this] { TickTimerFired(); });
}

TCustomKPFPlayer::~TCustomKPFPlayer() {
  Guarded([&] { FreeScriptTimers(); });
  TickTimer.reset();
  TrayTimer.reset();
  ClosingTimer_.reset();
  MediaFile.reset();
  if (!MediaFileName.empty()) std::remove(MediaFileName.c_str());
}

void TCustomKPFPlayer::AfterConstruction() { Initialize(); }

void TCustomKPFPlayer::Initialize() {
  for (auto& v : Variables) v->OnSetPosition = [this](int32_t X, int32_t Y) { SetPosition(X, Y); };
  OnAnimationEnd = [this](uint16_t Group, TKPF*) { AnimationFinished(Group); };
  OnAnimationPassEnded = [this](uint16_t Group) { AnimationPassEnded(Group); };
  OnFrameDrawn = [this](TTuvoFrame* Frame) { FrameDrawn(Frame); };
  VariableHandlers.OnSetPosition = [this](int32_t X, int32_t Y) { SetPosition(X, Y); };
  VariableHandlers.OnSetAnimationName = [this](std::string& Name) { VariablePlayByName(Name); };
  VariableHandlers.OnSetAnimationIndex = [this](int32_t& Index) { VariablePlayByIndex(Index); };
  VariableHandlers.OnSetFrame = [this](int32_t Index) { VariableSetFrame(Index); };

  Closing = false;
  FollowingMouse = false;
  BalloonTicks = -1;
  TickCounter = 0;
  ScriptSender = nullptr;
  ScriptFormName.clear();
  ScriptObjectName.clear();
  SpawnCounter = 0;
  Dragging = false;
  DoubleClicked = false;
  WindowRegion.clear();
  PendingRegion.clear();
  UpdateDepth = 0;
  Runner();  // start positions come from the script evaluator from the first animation on
}

void TCustomKPFPlayer::CreateRunTimeObjects() {
  Runner().FreeScriptObjects();
  PlaylistQueue.clear();
  Arrays.clear();
  Balloon = std::make_unique<player::TRVHint>();
  AppEvents = true;
  InputHook = MakeInputHook(*this);
  TimerFactor = 1;
  StateFlags |= 1;
  BuildPopupMenu();
  UpdateStandardMenuItems();
}

void TCustomKPFPlayer::FreeRunTimeObjects() {
  if (!(StateFlags & 1)) return;
  Popup.reset();
  HideItem = MuteItem = RunOnStartupItem = StayOnTopItem = AboutItem = UninstallItem = nullptr;
  FirstSeparator = SecondSeparator = CloseItem = nullptr;
  PlaylistQueue.clear();
  if (Runner_) Runner_->FreeScriptObjects();
  Arrays.clear();
  Balloon.reset();
  AppEvents = false;
  InputHook.reset();
  TrimWorkingSet();
  StateFlags &= ~1u;
}

bool TCustomKPFPlayer::RunStartup() {
  bool result = true;
  // Ids first: a start-up script may change the script list.
  std::vector<int32_t> startup;
  for (const auto& s : Scripts)
    if (s->Trigger == stStartup) startup.push_back(s->Id);
  for (int32_t id : startup) RunScriptById(id, ScriptSender);
  const bool scriptsRan = !startup.empty();
  if (player::ApplicationTerminated()) return result;

  if (ScreenSaverConfigure) {
    result = false;
    if (TTuvoForm* config = FormByName("SSCONFIG")) {
      ShowFormModal(config);
      return result;
    }
    AboutClick();
  }

  if (!IsAnimating()) PlayEvent(agStartup, 0, -1);
  if (!IsAnimating()) PlayEvent(agNormal, 0, -1);

  if (RunOnStartupItem) RunOnStartupItem->Visible = OptionEnabled(poRunOnStartupItem);

  // An icon the desktop cannot show would keep an invisible process alive.
  const bool tray = OptionEnabled(poTrayIcon) && TrayIconAvailable()();
  if (IsAnimating()) {
    if (RunOnStartupItem && RunOnStartupItem->Visible) {
      if (Title.empty() || IsPreview) {
        RunOnStartupItem->Caption = "Run on startup disabled on preview";
        RunOnStartupItem->Enabled = false;
      } else {
        RunOnStartupItem->Checked = IsRunOnStartup();
      }
    }
  } else {
    if (HideItem) HideItem->Visible = false;
    if (scriptsRan || tray) {
      const int open = VisibleFormCount() + EnabledScriptTimerCount();
      if (open == 0 && !tray) result = false;
    }
    if (!scriptsRan && !tray) result = false;
  }
  return result;
}

void TCustomKPFPlayer::Start() {
  Initialize();
  if (!(StateFlags & 1)) CreateRunTimeObjects();
  if (RunStartup()) {
    SetPopupMenu(Popup.get());
    if (!Animations.empty() && IsAnimating()) {
      ShowCharacter();
      if (OptionEnabled(poHideTaskbarButton) || StartsWith(player::ApplicationTitle(), "ZEMI_GAGAH")) {
        if (auto& hide = player::Hooks().HideTaskbarButton) hide();
      }
    }
  } else {
    Shutdown();
  }
}

void TCustomKPFPlayer::CloseClick(TCloseSender Sender) {
  // A close script run by the shutdown may ask again; the shutdown already under way wins.
  if (InShutdown_) return;
  Closing = true;
  int posted = 0;
  if (Sender == TCloseSender::MenuItem) posted = PostCloseToVisibleForms();
  if (posted > 0) {
    // Comes back here once the forms have handled their close.
    player::PostApplicationMessage(player::imClose, player::imClose);
    return;
  }
  Closing = false;
  // Closing a character from its own menu ends the whole process.
  if (Sender == TCloseSender::MenuItem) ParentHandle = 0;
  const uint32_t shutdowns = Shutdowns_;
  PlayEvent(agClosing, 0, -1);
  // A closing animation that failed at its first frame has ended the character already.
  if (Shutdowns_ != shutdowns) return;
  SetPopupMenu(nullptr);
  Closing = true;
  if (!IsAnimating()) {
    Shutdown();
    return;
  }
  // The closing animation's end shuts the character down; one that loops for ever, or
  // whose scripts keep it going, must not keep the character from ending.
  if (!ClosingTimer_) {
    ClosingTimer_ = std::make_unique<QTimer>();
    ClosingTimer_->setSingleShot(true);
    QObject::connect(ClosingTimer_.get(), &QTimer::timeout, [this] {
      if (Closing && !InShutdown_ && (StateFlags & 1)) Shutdown();
    });
  }
  ClosingTimer_->start(ClosingLimitMs);
}

void TCustomKPFPlayer::Shutdown() {
  if (InShutdown_) return;
  InShutdown_ = true;
  ++Shutdowns_;
  if (ClosingTimer_) ClosingTimer_->stop();
  // Each group of steps swallows its own errors; the host is always told, or the
  // process would be left without a window.
  Guarded([&] {
    Closing = false;
    FireTrigger(stCloseApplication);
    Closing = true;
    if (ParentHandle == 0) {
      if (!StartsWith(player::ApplicationTitle(), "ZEMI_GAGAH")) {
        // Every digit: a process numbered 9, 19, ... would otherwise outlive its parent.
        for (char d = '0'; d <= '9'; ++d)
          player::PostToApplicationWindow(std::string("ZEMI_GAGAH") + d, player::imQuit, player::imQuit);
      } else if (!ParentTitle.empty()) {
        player::PostToApplicationWindow(ParentTitle, player::imQuit, player::imQuit);
      }
    }
  });
  Closing = true;
  Guarded([&] { CloseFormWindows(); });
  Guarded([&] {
    StopPlayback();
    StopSounds();
  });
  Guarded([&] { FreeRunTimeObjects(); });
  // The X server repaints what the character window uncovers; nothing to do for
  // poNoDesktopRepaint either way.
  Guarded([&] {
    if (OnCloseHost && ParentHandle == 0)
      OnCloseHost(this);
    else if (OnRemovePlayer)
      OnRemovePlayer(this);
  });
  Guarded([&] {
    FreeScriptTimers();
    if (Runner_) Runner_->FreeScriptObjects();
    Dragging = false;
    DoubleClicked = false;
    FollowingMouse = false;
    FollowingWindow = false;
    FollowedWindow = 0;
    UpdateDepth = 0;
    PendingRegion.clear();
    StateFlags = 0;
  });
  Guarded([&] {
    if (MediaFile || !MediaFileName.empty()) {
      MediaFile = nullptr;
      if (!MediaFileName.empty()) std::remove(MediaFileName.c_str());
      MediaFileName.clear();
    }
  });
  Guarded([&] { Clear(); });
  InShutdown_ = false;
}

void TCustomKPFPlayer::SetPosition(int32_t X, int32_t Y) {
  PosX = X;
  PosY = Y;
  auto& sv = SystemValues();
  sv.CurrentLeft = X;
  sv.CurrentTop = Y;
}

void TCustomKPFPlayer::SetVariableText(const std::string& Name, const std::string& Value) {
  if (TTuvoVariable* v = VariableByName(Name)) v->SetValue(TVariant(Value));
}

void TCustomKPFPlayer::SetVariableInteger(const std::string& Name, int32_t Value) {
  if (TTuvoVariable* v = VariableByName(Name)) v->SetValue(TVariant(Value));
}

}  // namespace tuvo
