/*
 * Engines are created, loaded, wired back to the host through callbacks and started, and messages
 * are then handed out among them. Two lists carry the state: Engines_ keeps each engine at a fixed
 * index, from which its handle is derived, while LivePlayers_ loses an engine once it asks to be
 * removed. FormCreate adds the first engine and installs the application hooks; FormDestroy clears
 * them again. The process ends through HideHost, or through the time limit that RequestClose
 * starts.
 */
#include "player/host_form.h"

#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <stdexcept>

#include "player/app_icon.h"
#include "player/application.h"
#include "player/character_window.h"
#include "player/command_line.h"
#include "player/tray_icon.h"
#include "util/file_helpers.h"
#include "util/report.h"

namespace tuvo {

const char* const kOwnWindowMarker = "$zemI_531204$";

int TfmPlayer::CloseRequestLimitMs = 15000;

namespace {

// The trailing separator is kept: "a/b.x" gives "a/", and a bare "b.x" gives "./".
std::string FolderOf(const std::string& fileName) {
  const auto slash = fileName.find_last_of("/\\");
  return slash == std::string::npos ? std::string("./") : fileName.substr(0, slash + 1);
}

// The d-th user variable, counted over user variables only.
TTuvoVariable* UserVariable(TKPF& project, int index) {
  // With kinds system, user, user, index 1 gives the third variable; an index past the last user
  // variable gives null.
  int n = 0;
  for (auto& v : project.Variables) {
    if (v->Kind != vkUser) continue;
    if (n++ == index) return v.get();
  }
  return nullptr;
}

}  // namespace

// The factory is returned by reference, so assigning to the result changes what later CreatePlayer
// calls make.
std::function<std::unique_ptr<TCustomKPFPlayer>()>& TfmPlayer::EngineFactory() {
  static std::function<std::unique_ptr<TCustomKPFPlayer>()> factory = [] {
    return std::unique_ptr<TCustomKPFPlayer>(std::make_unique<TFormKPFPlayer>());
  };
  return factory;
}

TfmPlayer::TfmPlayer(QWidget* parent) : QWidget(parent) {
  OnHostClosed = [] { player::TerminateApplication(); };
}

TfmPlayer::~TfmPlayer() { FormDestroy(); }

// The hooks are installed after the first engine has been added, so a load that throws installs
// none of them. The error is reported here and not passed on; the caller learns of it from
// ExitCode().
void TfmPlayer::FormCreate() {
  // Hidden and off screen: the host is never seen, it only owns the process's things.
  move(-width(), -height());
  setWindowTitle(kOwnWindowMarker);
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  try {
    AddPlayer(0, std::string(), nullptr);
    auto& hooks = player::Hooks();
    hooks.OnMinimize = [this] { ApplicationMinimize(); };
    hooks.OnRestore = [this] { ApplicationRestore(); };
    // Scripts minimize and restore the application through Current_Window_State.
    SystemVariableHooks().OnWindowState = [](bool minimize) {
      if (minimize)
        player::MinimizeApplication();
      else
        player::RestoreApplication();
    };
  } catch (const std::exception& e) {
    ExitCode_ = 1;
    ReportError(std::string("Error loading application") + "\n" + e.what());
  } catch (...) {
    ExitCode_ = 1;
    ReportError("Error loading application");
  }
}

// Engines with StateFlags 0 are passed over. If that is true of the whole list, or the list is
// empty, nothing is left to bring forward and the host closes.
void TfmPlayer::FormActivate() {
  if (HostClosed_) return;
  bool allIdle = true;
  for (auto& e : Engines_) {
    if (e->StateFlags == 0) continue;
    allIdle = false;
    e->FocusShownForms();
  }
  if (allIdle) HideHost(nullptr);
}

// The minimize and restore hooks capture this host, so they must be cleared before it goes.
// Calling this a second time, as the destructor may, only clears what is already empty.
void TfmPlayer::FormDestroy() {
  auto& hooks = player::Hooks();
  hooks.OnMinimize = nullptr;
  hooks.OnRestore = nullptr;
  SystemVariableHooks().OnWindowState = nullptr;
  TrayIcon.reset();
  // The engines are freed with the host at the very end of the process.
}

// The order matters: callbacks and handle first, so that they exist while the project loads, then
// the project, Initialize, the command line's values, and only then a place among the live
// players. An exception from the load leaves the engine in Engines_, but not in LivePlayers_.
TCustomKPFPlayer* TfmPlayer::CreatePlayer(TEngineHandle ParentHandle, const std::string& FileName,
                                          TStream* Stream) {
  std::unique_ptr<TCustomKPFPlayer> made = EngineFactory()();
  TCustomKPFPlayer* e = made.get();
  e->AfterConstruction();
  e->OnStayOnTopChanged = [this](TCustomKPFPlayer* s) { StayOnTopChanged(s); };
  e->OnAddPlayer = [this](TEngineHandle p, const std::string& f, TStream* s) { return AddPlayer(p, f, s); };
  e->OnCloseHost = [this](TCustomKPFPlayer* s) { HideHost(s); };
  e->OnFindPlayer = [this](TEngineHandle h) -> TCustomKPFPlayer* {
    TCustomKPFPlayer* found = EngineByHandle(h);
    // EngineByHandle also finds engines that have shut down, so the result counts only if it is
    // still live. A null result is not in the list either and comes back as null.
    return std::find(LivePlayers_.begin(), LivePlayers_.end(), found) != LivePlayers_.end() ? found : nullptr;
  };
  e->OnBroadcastVariable = [this](TCustomKPFPlayer* s, TCustomKPFPlayer* t, TTuvoVariable* v) {
    BroadcastVariable(s, t, v);
  };
  e->OnCloseInstances = [this](TEngineHandle p, TCustomKPFPlayer* i) { CloseInstances(p, i); };
  e->OnRemovePlayer = [this](TCustomKPFPlayer* s) { RemovePlayer(s); };
  e->OnTrayBalloon = [this](TCustomKPFPlayer* s, const std::string& t, const std::string& x, int32_t k, int32_t o) {
    ShowTrayBalloon(s, t, x, k, o);
  };
  e->OnTrayIcon = [this](TCustomKPFPlayer* s, const QImage* b, int32_t c, bool u) { SetTrayIcon(s, b, c, u); };
  e->ParentHandle = ParentHandle;
  // The handle is the index plus one: the first engine gets Tag 0 and Handle 1. That leaves 0 free
  // to mean no parent. It holds only while nothing is erased from Engines_.
  e->Tag = static_cast<int>(Engines_.size());
  e->Handle = e->Tag + 1;
  Engines_.push_back(std::move(made));

  const auto& params = player::CommandLineParameters();
  // A file name given by the caller wins over the stream, and both win over the command line. With
  // neither, the project named on the command line is loaded, or else the one in the program
  // itself.
  if (!FileName.empty()) {
    e->LoadFromFile(FileName);
    e->SetVariableText("CURRENT_FOLDER", FolderOf(FileName));
  } else {
    const ProjectParameters scan = ScanProjectParameters(params);
    if (scan.moduleFolder) e->ModuleFolder = *scan.moduleFolder;
    if (scan.projectFolder) e->ProjectFolder = *scan.projectFolder;
    if (Stream) {
      e->LoadFromStreamCopy(*Stream);
      e->ProjectFolder = player::ProgramFolder();
    } else if (!scan.projectFile) {
      // Set beforehand, so the test below throws only when the load changes it to another outcome.
      e->LastLoadOutcome = TProjectLoadOutcome::Loaded;
      e->LoadFromExecutable(player::ProgramPath());
      e->ProjectFolder = player::ProgramFolder();
      e->IsPreview = false;
      // Only an engine without a parent ends the start this way; for a child the outcome is not
      // checked here and creation goes on.
      if (ParentHandle == 0 && e->LastLoadOutcome != TProjectLoadOutcome::Loaded)
        throw std::runtime_error("The character packed into this program is damaged.");
    } else {
      e->LoadFromFile(*scan.projectFile);
      e->IsPreview = true;
      // The program was started for this file: one that is no character must not
      // leave an invisible process behind.
      if (ParentHandle == 0 && e->LastLoadOutcome == TProjectLoadOutcome::NotAProject) {
        ReportError("Error decoding file");
        throw std::runtime_error("\"" + *scan.projectFile + "\" is not a Screen Tuvo project.");
      }
      if (ParentHandle == 0 && e->LastLoadOutcome == TProjectLoadOutcome::Damaged)
        throw std::runtime_error("\"" + *scan.projectFile + "\" is damaged.");
    }
    e->SetVariableText("CURRENT_FOLDER", e->ProjectFolder);
  }

  e->Initialize();
  e->SetVariableInteger("CURRENT_ANIMATION_COUNT", static_cast<int32_t>(e->Animations.size()));
  e->SetVariableInteger("PARENT_HANDLE", ParentHandle);

  // Applied after Initialize, so these values replace whatever it gave the same variables. The
  // parameters belong to the process, so each engine created reads them again. An index with no
  // user variable is skipped.
  const InstanceParameters instance = ScanInstanceParameters(params);
  for (const auto& v : instance.variables)
    if (TTuvoVariable* target = UserVariable(*e, v.userVariableIndex)) target->SetValue(TVariant(v.value));
  if (instance.title) e->Title = *instance.title;
  if (instance.parentTitle) e->ParentTitle = *instance.parentTitle;

  // The configuration mode keeps the title it was started under.
  if (e->Tag == 0 && ScreenSaverMode() != TScreenSaverMode::ssmConfigure) player::SetApplicationTitle(e->Title);
  // From here on broadcasts, instance closing and OnFindPlayer can reach the engine.
  LivePlayers_.push_back(e);
  e->BuildPopupMenu();
  TrimWorkingSet();
  return e;
}

TCustomKPFPlayer* TfmPlayer::AddPlayer(TEngineHandle ParentHandle, const std::string& FileName, TStream* Stream) {
  TCustomKPFPlayer* e = CreatePlayer(ParentHandle, FileName, Stream);
  TCustomKPFPlayer* first = Engines_.front().get();
  // A file name or a parent marks an additional character, which only takes over the first one's
  // choice about the hide item. Otherwise this is the main character, and the tray icon is made
  // for it.
  if (!FileName.empty() || ParentHandle != 0) {
    if (e->HideItem) e->HideItem->Visible = !first->OptionEnabled(poHideHideItem);
  } else {
    TrayIcon = TrayIconFactory()();
    TrayIcon->SetIcon(AppIcon());
    // The menu is looked up when it is asked for, not captured now, so a popup built later is the
    // one used.
    TrayIcon->SetMenu([this]() -> TPlayerPopupMenu* {
      return Engines_.empty() ? nullptr : Engines_.front()->Popup.get();
    });
    TrayIcon->SetHint(first->Title);
    if (first->OptionEnabled(poTrayIcon)) {
      TrayIcon->SetVisible(true);
    } else {
      // Without a tray icon there would be no icon to bring a hidden character back from, so the
      // hide item and its separator go too.
      TrayIcon->SetVisible(false);
      if (first->HideItem) first->HideItem->Visible = false;
      if (first->FirstSeparator) first->FirstSeparator->Visible = false;
    }
  }
  e->SetVariableInteger("CURRENT_INSTANCE", e->Handle);
  // Asked to end while it loaded: the character does not start.
  if (player::ApplicationTerminated()) return e;
  e->Start();
  // A child made without a file of its own shares the first engine's menu, unless its StateFlags
  // are already 0 after Start.
  if (FileName.empty() && ParentHandle != 0 && e->StateFlags != 0) e->SetPopupMenu(first->Popup.get());
  return e;
}

void TfmPlayer::HideHost(TCustomKPFPlayer*) {
  if (HostClosed_) return;
  // Set before close() and the callback, so a call back into this method from either returns at
  // once and OnHostClosed runs no more than once.
  HostClosed_ = true;
  if (TrayIcon) TrayIcon->SetVisible(false);
  close();
  if (OnHostClosed) OnHostClosed();
}

void TfmPlayer::StayOnTopChanged(TCustomKPFPlayer* Sender) {
  const bool onTop = Sender && Sender->StayOnTopItem && Sender->StayOnTopItem->Checked;
  setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
}

void TfmPlayer::BroadcastVariable(TCustomKPFPlayer* Source, TCustomKPFPlayer* Target, TTuvoVariable* Variable) {
  // A copy, because a receiving engine may call RemovePlayer and change the list during the loop.
  // A null Target means each live engine except Source; a given Target receives the variable
  // alone, even if it is Source.
  const auto live = LivePlayers_;
  for (TCustomKPFPlayer* e : live) {
    if (e == Target || (Target == nullptr && e != Source)) e->ReceiveVariable(Source, Variable);
  }
}

void TfmPlayer::CloseInstances(TEngineHandle ParentHandle, TCustomKPFPlayer* Instance) {
  const auto live = LivePlayers_;
  // A nonzero parent handle closes the live engines whose PARENT_HANDLE variable equals it, and
  // Instance is then ignored. It is the variable that is compared, not the ParentHandle field.
  // With 0, only Instance is closed, if it is live.
  if (ParentHandle != 0) {
    for (TCustomKPFPlayer* e : live) {
      const TTuvoVariable* v = e->VariableByName("PARENT_HANDLE");
      if (v && v->AsInteger() == ParentHandle) e->CloseClick(TCloseSender::Parent);
    }
  } else {
    for (TCustomKPFPlayer* e : live)
      if (e == Instance) e->CloseClick(TCloseSender::None);
  }
}

void TfmPlayer::RemovePlayer(TCustomKPFPlayer* Sender) {
  // The object stays in Engines_, so pointers to it remain valid and the handles of the others do
  // not shift.
  std::erase(LivePlayers_, Sender);
}

void TfmPlayer::ShowTrayBalloon(TCustomKPFPlayer*, const std::string& Title, const std::string& Text,
                                int32_t IconType, int32_t Timeout) {
  if (!TrayIcon) return;
  TrayIcon->HideBalloon();
  // An icon type outside 0 to 3 becomes 0. The timeout keeps its low byte only: 300 becomes 44.
  TrayIcon->ShowBalloon(Title, Text, IconType >= 0 && IconType <= 3 ? IconType : 0, Timeout & 0xFF);
}

void TfmPlayer::SetTrayIcon(TCustomKPFPlayer*, const QImage* Bitmap, int32_t TransparentColor, bool UseTransparent) {
  if (!TrayIcon) return;
  // No bitmap means going back to the program's own icon.
  if (!Bitmap || Bitmap->isNull()) {
    TrayIcon->SetIcon(AppIcon());
    return;
  }
  QImage icon = Bitmap->convertToFormat(QImage::Format_ARGB32);
  if (UseTransparent) {
    // TransparentColor has red in its low byte, while a pixel has it in the third, so red and blue
    // change places: 0x123456 becomes 0xFF563412. The key is fully opaque, so a pixel that is
    // partly transparent does not match it.
    const uint32_t key = 0xFF000000u | ((TransparentColor & 0xFF) << 16) | (TransparentColor & 0xFF00) |
                         ((TransparentColor >> 16) & 0xFF);
    for (int y = 0; y < icon.height(); ++y) {
      auto* row = reinterpret_cast<uint32_t*>(icon.scanLine(y));
      for (int x = 0; x < icon.width(); ++x)
        if (row[x] == key) row[x] = 0;
    }
  }
  TrayIcon->SetIcon(QIcon(QPixmap::fromImage(icon)));
}

void TfmPlayer::ApplicationMinimize() {
  // Set before the triggers fire, so their scripts already read the new state.
  SystemValues().WindowState = 1;
  const auto live = LivePlayers_;
  for (TCustomKPFPlayer* e : live) e->FireTrigger(stMinimize);
  if (windowFlags() & Qt::WindowStaysOnTopHint) raise();
}

void TfmPlayer::ApplicationRestore() {
  SystemValues().WindowState = 0;
  const auto live = LivePlayers_;
  for (TCustomKPFPlayer* e : live) e->FireTrigger(stRestore);
}

void TfmPlayer::DispatchApplicationMessage(int32_t Message, int32_t wParam, int32_t lParam) {
  // Pointers are collected first because a handler may add an engine, which can move the storage
  // of Engines_ under a running loop. AppEvents is tested again before each call, since an earlier
  // handler may have ended a later engine.
  std::vector<TCustomKPFPlayer*> targets;
  for (auto& e : Engines_)
    if (e->AppEvents) targets.push_back(e.get());
  for (TCustomKPFPlayer* e : targets)
    if (e->AppEvents) e->ApplicationMessage(Message, wParam, lParam);
  // No character is running yet (one is loading, or the box of a load error is open):
  // a request to end would be lost, and the character would start after all.
  const bool ending = wParam == player::imQuit || wParam == player::imClose || wParam == player::imTerminate;
  // AddPlayer checks for this termination just before Start, which is how a character still
  // loading is kept from starting.
  if (targets.empty() && Message == player::WM_USER && ending) player::TerminateApplication();
}

// Only the first request starts the timer, so asking again does not extend the limit of 15000 ms,
// though the close message is sent each time.
void TfmPlayer::RequestClose() {
  // The characters' Close path plays their closing animations and runs their close
  // scripts; whatever those do, the program ends within the limit.
  if (!CloseLimit_) {
    CloseLimit_ = std::make_unique<QTimer>();
    CloseLimit_->setSingleShot(true);
    QObject::connect(CloseLimit_.get(), &QTimer::timeout, [] { player::TerminateApplication(); });
    CloseLimit_->start(CloseRequestLimitMs);
  }
  DispatchApplicationMessage(player::WM_USER, player::imClose, player::imClose);
}

TCustomKPFPlayer* TfmPlayer::EngineByHandle(TEngineHandle Handle) const {
  // Handle 1 is index 0. Zero, negative and too large handles give null, but an engine that has
  // shut down is still returned.
  if (Handle <= 0 || Handle > static_cast<TEngineHandle>(Engines_.size())) return nullptr;
  return Engines_[static_cast<size_t>(Handle - 1)].get();
}

}  // namespace tuvo
