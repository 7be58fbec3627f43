// The player's hidden host form: it creates the characters (engines) of the process,
// keeps the list of every engine made and the array of those still running, owns the
// tray icon and hands the application's instance messages to every engine.
#pragma once

#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "player/kpf_player.h"

namespace tuvo {

class ITrayIcon;

// The own-window marker: windows carrying it are the player's own.
extern const char* const kOwnWindowMarker;

class TfmPlayer : public QWidget {
  Q_OBJECT
 public:
  explicit TfmPlayer(QWidget* parent = nullptr);
  ~TfmPlayer() override;

  // Makes the engine object (the window back end); tests install a recording one.
  static std::function<std::unique_ptr<TCustomKPFPlayer>()>& EngineFactory();

  void FormCreate();
  void FormActivate();
  void FormDestroy();

  TCustomKPFPlayer* AddPlayer(TEngineHandle ParentHandle, const std::string& FileName, TStream* Stream);
  TCustomKPFPlayer* CreatePlayer(TEngineHandle ParentHandle, const std::string& FileName, TStream* Stream);
  void HideHost(TCustomKPFPlayer* Sender);
  void StayOnTopChanged(TCustomKPFPlayer* Sender);
  void BroadcastVariable(TCustomKPFPlayer* Source, TCustomKPFPlayer* Target, TTuvoVariable* Variable);
  void CloseInstances(TEngineHandle ParentHandle, TCustomKPFPlayer* Instance);
  void RemovePlayer(TCustomKPFPlayer* Sender);
  void ShowTrayBalloon(TCustomKPFPlayer* Sender, const std::string& Title, const std::string& Text,
                       int32_t IconType, int32_t Timeout);
  void SetTrayIcon(TCustomKPFPlayer* Sender, const QImage* Bitmap, int32_t TransparentColor, bool UseTransparent);
  // The application was minimized or restored: system value 32 follows, and every
  // live engine fires its minimize or restore trigger.
  void ApplicationMinimize();
  void ApplicationRestore();

  // An application message (WM_USER and the instance codes) reaches every engine whose
  // run-time objects exist, in creation order; engines may leave while it is handed on.
  void DispatchApplicationMessage(int32_t Message, int32_t wParam, int32_t lParam);
  // A close asked for from outside (a termination signal, the application window's
  // close): the characters take their Close path.
  void RequestClose();
  // The longest the program runs on after RequestClose.
  static int CloseRequestLimitMs;

  TCustomKPFPlayer* EngineByHandle(TEngineHandle Handle) const;
  const std::vector<std::unique_ptr<TCustomKPFPlayer>>& Engines() const { return Engines_; }
  const std::vector<TCustomKPFPlayer*>& LivePlayers() const { return LivePlayers_; }

  // Called when the host closes (the process ends); tests watch it.
  std::function<void()> OnHostClosed;
  bool HostClosed() const { return HostClosed_; }
  // The program's exit code: 1 once the first character could not be loaded.
  int ExitCode() const { return ExitCode_; }

  std::unique_ptr<ITrayIcon> TrayIcon;

 private:
  std::vector<std::unique_ptr<TCustomKPFPlayer>> Engines_;  // every engine made; shut-down ones stay
  std::vector<TCustomKPFPlayer*> LivePlayers_;
  bool HostClosed_ = false;
  int ExitCode_ = 0;
  std::unique_ptr<QTimer> CloseLimit_;  // runs from the first close request from outside
};

}  // namespace tuvo
