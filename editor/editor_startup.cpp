#include "editor/editor_startup.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <memory>

#include "editor/dialogs/add_breakpoint.h"
#include "editor/dialogs/select_hotspot.h"
#include "editor/translate_form.h"
#include "editor/user_prompts.h"
#include "editor/warning_window.h"
#include "model/action_list.h"
#include "model/kpf_editor.h"
#include "model/plugin_container.h"
#include "util/translation.h"

#include "util/file_helpers.h"
#include "util/report.h"
#include "util/settings.h"

namespace tuvo {
namespace {

QImage g_desktop;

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
  ScanPlugins(Plugins());
  LoadHelp();
}

// Each long-lived window joins here, in its place in the order.
void CreateLongLivedWindows() {
  CreateAddBreakpoint();
  CreateSelectHotspot();
}
void DestroyLongLivedWindows() {
  DestroySelectHotspot();
  DestroyAddBreakpoint();
}

void StopEditorServices() {
  FreePluginList(Plugins());
  g_desktop = QImage();
}

const QImage& CapturedDesktop() { return g_desktop; }

void InstallEditorServices() {
  EditorServices().ShowWarning = [](int32_t number) { ShowWarning(static_cast<uint16_t>(number)); };
  TKPF::Translate = [](const std::string& text) { return TranslateText(text); };
  // Deleting a sound that frames or scripts use asks first.
  TKPF::ConfirmDeleteSound = [](const std::string& question) {
    return AskUser().Confirm(QString::fromLatin1(question.data(), static_cast<qsizetype>(question.size())));
  };
  // The preview of a frame's sounds plays on the player's channels.
  TKPF::InstallSoundChannels();
  TKPF::PlaybackError = [](const std::string& reason) { ReportError(reason); };
  // A build picks a stub with the XML, network and cipher code its scripts need.
  InstallCatalogueBuildHook(EditorActionCatalogue());
  // Add Folder's browse button and the other folder questions.
  SetFolderChooser([](const std::string& title, const std::string& start) -> std::optional<std::string> {
    const QString folder = QFileDialog::getExistingDirectory(
        QApplication::activeWindow(), TranslateQText(QString::fromLocal8Bit(title.c_str())),
        QString::fromLocal8Bit(start.c_str()));
    if (folder.isEmpty()) return std::nullopt;
    return folder.toLocal8Bit().toStdString();
  });
}

ReportHandler EditorReportHandler(std::function<void(ReportKind, const QString&)> show) {
  auto writeReported = std::make_shared<bool>(false);
  return [show = std::move(show), writeReported](ReportKind kind, const std::string& text) {
    if (text == "Error writing registry") {
      if (*writeReported) return;
      *writeReported = true;
    }
    show(kind, QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
  };
}

void InstallEditorReportHandler() {
  SetReportHandler(EditorReportHandler([](ReportKind kind, const QString& text) {
    if (kind == ReportKind::Error)
      QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationName(), text);
    else
      QMessageBox::information(QApplication::activeWindow(), QApplication::applicationName(), text);
  }));
}

}  // namespace tuvo
