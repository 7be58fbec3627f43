/*
 * Keeps the player's process-wide state in one record and serves it through free functions. Hooks
 * in that record come first for side effects; without them, starting a process and quitting fall
 * back to the platform layer and Qt, while messages go nowhere. Minimizing hides the visible
 * top-level windows and remembers them for restoring. Termination is a flag plus a request to
 * leave the event loops, and the wait at the end checks that flag between short slices.
 */
#include "player/application.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QWidget>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <vector>

#include "platform/desktop.h"
#include "platform/shell.h"

namespace tuvo::player {
namespace {

struct State {
  std::string programPath;
  std::vector<std::string> params;
  std::string title;
  bool terminated = false;
  ApplicationHooks hooks;
  bool minimized = false;
  // QPointer turns null when its widget is destroyed, so entries never dangle.
  std::vector<QPointer<QWidget>> hiddenByMinimize;
};

State& S() {
  static State s;
  return s;
}

}  // namespace

std::string ProgramPath() {
  // Empty means not resolved yet. The error_code overload does not throw; after a failure the path
  // stays empty and the next call tries again.
  if (S().programPath.empty()) {
    std::error_code ec;
    S().programPath = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  }
  return S().programPath;
}

std::string ProgramFolder() {
  const std::string path = ProgramPath();
  const auto slash = path.find_last_of('/');
  // Keeps the trailing slash, so "/opt/x/player" gives "/opt/x/" and a file name can be appended
  // directly.
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

const std::vector<std::string>& CommandLineParameters() { return S().params; }
void SetProgramPath(const std::string& path) { S().programPath = path; }
void SetCommandLineParameters(std::vector<std::string> params) { S().params = std::move(params); }

const std::string& ApplicationTitle() { return S().title; }

void SetApplicationTitle(const std::string& title) {
  if (title == S().title) return;
  S().title = title;
  if (qApp) QCoreApplication::setApplicationName(QString::fromLatin1(title.c_str()));
  if (S().hooks.TitleChanged) S().hooks.TitleChanged(title);
}

void TerminateApplication() {
  // Set before the loops are told to quit, so code resuming from a nested loop already sees it.
  S().terminated = true;
  // exit() leaves every running event loop, the nested ones of waits and modal boxes too.
  if (S().hooks.QuitEventLoops)
    S().hooks.QuitEventLoops();
  else if (qApp)
    QCoreApplication::exit(0);
}

bool ApplicationTerminated() { return S().terminated; }
void ResetApplicationTerminated() { S().terminated = false; }

ApplicationHooks& Hooks() { return S().hooks; }

void MinimizeApplication() {
  if (S().minimized) return;
  S().minimized = true;
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      // Windows hidden beforehand are not recorded, or restoring would reveal them.
      if (!w->isVisible()) continue;
      S().hiddenByMinimize.emplace_back(w);
      w->hide();
    }
  }
  if (S().hooks.OnMinimize) S().hooks.OnMinimize();
}

void RestoreApplication() {
  if (!S().minimized) return;
  S().minimized = false;
  // Only what minimizing hid comes back; windows freed meanwhile are gone.
  auto hidden = std::move(S().hiddenByMinimize);
  // The list is emptied before any show(), whose event handlers may call back into these
  // functions.
  S().hiddenByMinimize.clear();
  for (auto& w : hidden)
    if (w) w->show();
  if (S().hooks.OnRestore) S().hooks.OnRestore();
}

bool ApplicationMinimized() { return S().minimized; }

// For a window that appears while minimized: it joins the list once, however often this is called.
void HideUntilRestored(QWidget* window) {
  if (!window || !S().minimized) return;
  window->hide();
  for (auto& w : S().hiddenByMinimize)
    if (w == window) return;
  S().hiddenByMinimize.emplace_back(window);
}

void ForgetHiddenWindow(QWidget* window) {
  std::erase_if(S().hiddenByMinimize, [window](const QPointer<QWidget>& w) { return w == window; });
}

void PostApplicationMessage(int32_t wParam, int32_t lParam) {
  if (S().hooks.PostToSelf) S().hooks.PostToSelf(wParam, lParam);
}

bool PostToApplicationWindow(const std::string& title, int32_t wParam, int32_t lParam) {
  return S().hooks.PostToApplication && S().hooks.PostToApplication(title, wParam, lParam);
}

bool StartProcess(const std::string& program, const std::vector<std::string>& args) {
  if (S().hooks.StartProcess) return S().hooks.StartProcess(program, args);
  return platform::StartDetached(program, args);
}

void WaitMilliseconds(int32_t N) {
  auto& desktop = platform::Desktop();
  const int64_t end = desktop.TickCount() + N;
  while (!ApplicationTerminated()) {
    const int64_t left = end - desktop.TickCount();
    if (left <= 0) break;
    QEventLoop loop;
    // With N = 120 the slices are about 50, 50 and 20 ms; events keep running meanwhile, and zero
    // or less returns at once.
    QTimer::singleShot(static_cast<int>(std::min<int64_t>(left, 50)), &loop, &QEventLoop::quit);
    loop.exec();
  }
}

}  // namespace tuvo::player
