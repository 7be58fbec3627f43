// The player program: an ordinary start (a built character or an editor preview), or,
// when the program file is named ".SCR", one of the screen-saver modes.
#include <QApplication>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <memory>
#include <unistd.h>

#include "platform/named_lock.h"
#include "model/kpf.h"
#include "platform/window_messages.h"
#include "player/app_icon.h"
#include "player/application.h"
#include "player/command_line.h"
#include "player/host_form.h"
#include "player/packed_program.h"
#include "player/screen_saver.h"
#include "util/file_helpers.h"
#include "util/report.h"
#include "util/temporary_file.h"

namespace {

using namespace tuvo;

bool Headless() {
  const QString name = QGuiApplication::platformName();
  return name == "offscreen" || name == "minimal";
}

void InstallReportHandler() {
  SetReportHandler([](ReportKind kind, const std::string& text) {
    // Always on stderr too: whoever started the player from a shell or a script sees why.
    std::fprintf(stderr, "%s\n", text.c_str());
    if (Headless()) return;
    const QString caption = QString::fromLatin1(player::ApplicationTitle().c_str());
    const QString message = QString::fromLatin1(text.c_str());
    if (kind == ReportKind::Error)
      QMessageBox::critical(nullptr, caption, message, QMessageBox::Ok);
    else
      QMessageBox::information(nullptr, caption, message, QMessageBox::Ok);
  });
}

// SIGTERM and SIGINT take the character's own Close path, so a session logout or a
// timeout ends it cleanly (and always within the host's close limit).
int g_signalPipe[2] = {-1, -1};
void OnSignal(int) {
  const char c = 1;
  [[maybe_unused]] auto n = ::write(g_signalPipe[1], &c, 1);
}

void InstallCloseSignals(TfmPlayer& host) {
  if (::pipe(g_signalPipe) != 0) return;
  auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &host);
  QObject::connect(notifier, &QSocketNotifier::activated, &host, [&host] {
    char c;
    [[maybe_unused]] auto n = ::read(g_signalPipe[0], &c, 1);
    host.RequestClose();
  });
  std::signal(SIGTERM, OnSignal);
  std::signal(SIGINT, OnSignal);
}

// The host form and the message loop: ordinary start, saver run and configure modes.
int RunHost() {
  TfmPlayer host;
  // The host never shows; the application lives until the host closes.
  std::unique_ptr<platform::WindowEndpoint> endpoint;
  auto dispatch = [&host](int32_t msg, int32_t w, int32_t l) { host.DispatchApplicationMessage(msg, w, l); };
  auto& hooks = player::Hooks();
  hooks.PostToSelf = [&host, dispatch](int32_t w, int32_t l) {
    QTimer::singleShot(0, &host, [dispatch, w, l] { dispatch(player::WM_USER, w, l); });
  };
  hooks.PostToApplication = [](const std::string& title, int32_t w, int32_t l) {
    return platform::PostWindowMessage(title, platform::kWmUser, w, l);
  };
  auto listen = [&endpoint, &host, dispatch](const std::string& title) {
    if (title.empty()) return;
    if (endpoint) {
      endpoint->SetTitle(title);
      return;
    }
    // Copies of one character, and children numbered 1 and 10, share their title.
    endpoint = std::make_unique<platform::WindowEndpoint>(title, platform::TitleSharing::Shared);
    endpoint->SetHandler([&host, dispatch](uint32_t msg, int64_t w, int64_t l) {
      if (msg == platform::kWmClose) {
        // Closing the application window ends the program the way Close does.
        host.RequestClose();
        return;
      }
      // The programs' messages carry 32-bit values: anything wider is not one of them.
      if (w != static_cast<int32_t>(w) || l != static_cast<int32_t>(l)) return;
      dispatch(static_cast<int32_t>(msg), static_cast<int32_t>(w), static_cast<int32_t>(l));
    });
  };
  // Signals first: whoever finds the window listening may already send SIGTERM.
  InstallCloseSignals(host);
  hooks.TitleChanged = listen;
  // A started player is reached under the title it is about to take, never under the
  // starting one's.
  const InstanceParameters instance = ScanInstanceParameters(player::CommandLineParameters());
  listen(instance.title ? *instance.title : player::ApplicationTitle());

  QTimer::singleShot(0, &host, [&host] {
    host.FormCreate();
    // The host never activates by itself: look once whether any character runs.
    host.FormActivate();
  });
  const int code = player::ApplicationTerminated() ? 0 : QApplication::exec();
  hooks = player::ApplicationHooks{};
  return code != 0 ? code : host.ExitCode();
}

// A Wayland client cannot place its own windows: characters run on X (through
// XWayland on a Wayland desktop) unless the platform was chosen explicitly.
void PreferX11() {
  if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) return;
  if (qEnvironmentVariableIsEmpty("DISPLAY")) return;
  qputenv("QT_QPA_PLATFORM", "xcb");
}

}  // namespace

int main(int argc, char** argv) {
  tuvo::ReturnLargeBlocksToTheSystem();
  // Help and unknown switches are answered before a display is needed.
  if (!IsScreenSaverProgram(player::ProgramPath())) {
    std::vector<std::string> early;
    for (int i = 1; i < argc; ++i) early.emplace_back(argv[i]);
    const CommandLineCheck check = CheckOrdinaryCommandLine(early);
    if (check.request == TCommandLineRequest::Help) {
      std::fputs(kPlayerUsage, stdout);
      return 0;
    }
    if (check.request == TCommandLineRequest::UnknownSwitch) {
      std::fprintf(stderr, "tuvo: unknown option \"%s\"\n%s", check.offending.c_str(), kPlayerUsage);
      return 2;
    }
  }
  PreferX11();
  QApplication app(argc, argv);
  // Every window of the character shows the program's own (possibly patched) icon.
  QApplication::setWindowIcon(AppIcon());
  QApplication::setQuitOnLastWindowClosed(false);
  InstallReportHandler();
  // What earlier runs of either program left listed for deletion goes now.
  TemporaryFilesSession temporaryFiles;
  // Without a sound device the characters run muted (said once on stderr).
  TKPF::InstallSoundChannels();

  std::vector<std::string> params;
  for (int i = 1; i < argc; ++i) params.emplace_back(argv[i]);
  player::SetCommandLineParameters(params);
  const std::string self = player::ProgramPath();

  if (!IsScreenSaverProgram(self)) {
    player::SetApplicationTitle("Screen Tuvo Viewer");
    if (!ScanProjectParameters(params).projectFile && !HasPackedProject(self)) {
      ReportError(std::string("No character to run: this program carries none, and no project file was named.\n\n") +
                  kPlayerUsage);
      return 1;
    }
    return RunHost();
  }

  const ScreenSaverStart start = DecideScreenSaverStart(params);
  if (start.install) {
    if (InstallScreenSaver(self) != 0) ReportError("Cannot set as default Screen Saver");
    return 0;
  }
  SetScreenSaverMode(start.mode);
  platform::NamedLock guard(kScreenSaverGuardName);
  if (!guard.Acquired()) return 0;  // a saver of this kind already runs

  if (start.mode == TScreenSaverMode::ssmPreview) {
    DrawScreenSaverPreview(start.secondParameter);
    return 0;
  }
  if (start.mode == TScreenSaverMode::ssmConfigure) player::SetApplicationTitle("Deskling");
  return RunHost();
}
