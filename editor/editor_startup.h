// The editor's way up and down: what runs before any window, the "/u" switch,
// and the hooks of services that later work fills in.
#pragma once

#include <QImage>
#include <QStringList>
#include <functional>

#include "util/report.h"

namespace tuvo {

// The exact first argument "/u" (letter case counts).
bool IsUninstallSwitch(const QStringList& arguments);
// "/u": deletes "ScreenTuvo.exe" in the editor's temporary folder and removes the
// folder when it is empty. Missing files are not reported.
void RemoveEditorTemporaryFolder();

// Start-up of the services, before any window: the leftovers of an earlier run
// are deleted, the desktop is captured, the plug-in containers beside the editor
// are read and the help is made ready.
void StartEditorServices();
void StopEditorServices();

// The desktop as it was when the editor started (null without a screen).
const QImage& CapturedDesktop();

// The windows that live for the whole run after the main window, the data module and
// the progress window, each created once in this order: the animation window, the
// breakpoint dialog, the hotspot dialog and the frame pixel editor. Each translates
// itself. Destroy frees them in the reverse order.
void CreateLongLivedWindows();
void DestroyLongLivedWindows();

// Connects the model to the editor's warning window and translation (the progress
// window is installed with SetProgress).
void InstallEditorServices();

// The handler of utility code's messages: show puts one on screen; a settings
// store that cannot be written is reported once per run.
ReportHandler EditorReportHandler(std::function<void(ReportKind, const QString&)> show);
// Installs it with message boxes.
void InstallEditorReportHandler();

}  // namespace tuvo
