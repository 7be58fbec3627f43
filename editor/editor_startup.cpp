#include "editor/editor_startup.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <atomic>

#include "util/report.h"
#include "util/settings.h"

namespace tuvo {
namespace {

QImage g_desktop;

// Plug-in containers beside the editor; read here once that reader exists.
void ReadPlugInContainers() {}
// The help viewer needs nothing loaded on this system; the help command opens the file.
void LoadHelp() {}

}  // namespace

bool IsUninstallSwitch(const QStringList& arguments) {
  return !arguments.isEmpty() && arguments[0] == QLatin1String("/u");
}

void RemoveEditorTemporaryFolder() {
  const QString folder = QString::fromStdString(GetTempFolder());
  QFile::remove(folder + QStringLiteral("ScreenTuvo.exe"));
  QDir().rmdir(folder);  // only when empty
}

void StartEditorServices() {
  g_desktop = CaptureScreen();
  ReadPlugInContainers();
  LoadHelp();
}

void StopEditorServices() { g_desktop = QImage(); }

const QImage& CapturedDesktop() { return g_desktop; }

void InstallEditorReportHandler() {
  SetReportHandler([](ReportKind kind, const std::string& text) {
    static std::atomic<bool> writeReported{false};
    if (text == "Error writing registry" && writeReported.exchange(true)) return;
    const QString t = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    if (kind == ReportKind::Error)
      QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationName(), t);
    else
      QMessageBox::information(QApplication::activeWindow(), QApplication::applicationName(), t);
  });
}

}  // namespace tuvo
