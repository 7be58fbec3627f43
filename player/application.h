// What the player's units share about the running program: its own path and
// parameters, the application title, termination, and the instance messages posted
// to the application (WM_USER with wParam 128 to 132).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace tuvo::player {

// The program's own file (/proc/self/exe) and its folder with a trailing '/'.
std::string ProgramPath();
std::string ProgramFolder();
// Parameters 1 to ParamCount.
const std::vector<std::string>& CommandLineParameters();
// main and tests set them.
void SetProgramPath(const std::string& path);
void SetCommandLineParameters(std::vector<std::string> params);

const std::string& ApplicationTitle();
void SetApplicationTitle(const std::string& title);

// Ends the message loop (also nested ones); the caller's code runs to its end first.
void TerminateApplication();
bool ApplicationTerminated();
void ResetApplicationTerminated();  // tests

// Instance messages.
constexpr int32_t WM_USER = 1024;
constexpr int32_t imRunScript = 128;
constexpr int32_t imPlayAnimation = 129;
constexpr int32_t imQuit = 130;
constexpr int32_t imClose = 131;
constexpr int32_t imTerminate = 132;

// The host installs these: posting to the own application window (queued, handled by
// every engine of this process) and to another player process's application window,
// found by its title among the current user's processes (false when none has it).
struct ApplicationHooks {
  std::function<void(int32_t wParam, int32_t lParam)> PostToSelf;
  std::function<bool(const std::string& title, int32_t wParam, int32_t lParam)> PostToApplication;
  std::function<void(const std::string& title)> TitleChanged;
  std::function<void()> HideTaskbarButton;
  // Starts a program without waiting (tests record it); unset: the platform starts it.
  std::function<bool(const std::string& program, const std::vector<std::string>& args)> StartProcess;
  // Replaces leaving the event loops (tests: a left loop stays left until exec starts again).
  std::function<void()> QuitEventLoops;
  // The host's handlers of the application being minimized and restored.
  std::function<void()> OnMinimize;
  std::function<void()> OnRestore;
};
ApplicationHooks& Hooks();

// Minimizing hides every shown window of the program (characters, balloons, forms)
// until the application is restored; each then calls the host's handler.
void MinimizeApplication();
void RestoreApplication();
bool ApplicationMinimized();
// A window made or shown while minimized stays hidden until the restore shows it; a
// window hidden on purpose meanwhile is not shown by the restore.
void HideUntilRestored(QWidget* window);
void ForgetHiddenWindow(QWidget* window);

void PostApplicationMessage(int32_t wParam, int32_t lParam);
bool PostToApplicationWindow(const std::string& title, int32_t wParam, int32_t lParam);
// Starts the program with an argument list, never through a shell.
bool StartProcess(const std::string& program, const std::vector<std::string>& args);

// Processes messages until N milliseconds of the tick count have passed or the
// application is terminating; scripts and events may run inside the wait.
void WaitMilliseconds(int32_t N);

}  // namespace tuvo::player
