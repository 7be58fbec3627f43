// tuvodesign: the editor program.
#include <QApplication>
#include <QFileInfo>

#include "editor/data_module.h"
#include "editor/editor_startup.h"
#include "editor/main_window.h"
#include "editor/progress_window.h"
#include "editor/single_instance.h"
#include "platform/window_messages.h"
#include "util/progress.h"
#include "util/settings.h"
#include "util/temporary_file.h"

int main(int argc, char** argv) {
  using namespace tuvo;
  // Before any window: what an earlier run left behind is deleted.
  TemporaryFilesSession temporaryFiles;
  QApplication app(argc, argv);
  StartEditorServices();
  QStringList args = QApplication::arguments();
  args.removeFirst();
  if (IsUninstallSwitch(args)) {
    RemoveEditorTemporaryFolder();
    StopEditorServices();
    return 0;
  }
  QApplication::setApplicationName(QStringLiteral("Screen Tuvo Design"));
  InstallEditorReportHandler();
  InstallEditorServices();

  // A second start of this program file hands its command line over and ends.
  TRVSingleInstance guard(QFileInfo(QString::fromStdString(GetProgramFileName())).fileName().toStdString());
  if (!guard.Loaded(args)) {
    StopEditorServices();
    return 0;
  }

  int result = 0;
  {
    CreateDM();
    TfmTuvo window(args);
    guard.OnOtherInstance = [&window](const QStringList& other) { window.OtherInstanceStarted(other); };
    // The main window's own messages: WM_USER with SC_CLOSE says a preview player closed.
    platform::WindowEndpoint endpoint("Screen Tuvo Design");
    endpoint.SetHandler([&window](uint32_t msg, int64_t wParam, int64_t) {
      if (msg == platform::kWmUser && wParam == 61536) window.PreviewClosedMessage();
      if (msg == platform::kWmClose) window.close();
    });
    TfmProgress progress;
    SetProgressWindow(&progress);
    SetProgress(&progress);
    CreateLongLivedWindows();
    window.show();
    result = app.exec();
    DestroyLongLivedWindows();
    SetProgress(nullptr);
    SetProgressWindow(nullptr);
    DestroyDM();
  }
  StopEditorServices();
  return result;
}
