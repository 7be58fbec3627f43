// Preview: the project written to the editor's temporary folder and run by the
// player in a process of its own; closing a running preview player.
#include "model/edit/command_run.h"

#if TUVO_DESIGN_TIME

#include <unistd.h>

#include <QDebug>
#include <algorithm>

#include "model/target_settings.h"
#include "platform/shell.h"
#include "platform/window_messages.h"
#include "util/settings.h"
#include "util/temporary_file.h"

namespace tuvo {

namespace {
constexpr const char* kPreviewFile = "preview.tmp";
constexpr const char* kPreviewBackup = "preview.bak";
constexpr const char* kPreviewBreakpoints = "preview.bp";
constexpr const char* kPreviewPlayerTitle = "Screen Tuvo Viewer";
}  // namespace

std::vector<std::string> PreviewArguments(const std::string& TempFolder, const std::string& EditorFolder,
                                          const std::vector<std::string>& ExtraArguments) {
  std::string folder = EditorFolder;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  std::string dll = "-dll";
  for (char c : folder) dll += c == ' ' ? std::string("_$_") : std::string(1, c);
  dll += '/';
  std::vector<std::string> args{"-debug", TempFolder + kPreviewFile, dll};
  args.insert(args.end(), ExtraArguments.begin(), ExtraArguments.end());
  return args;
}

void TKPFEditor::WriteBreakpoints(TStream& Stream) const { tuvo::WriteBreakpoints(Breakpoints, Stream); }

bool TKPFEditor::Preview(const std::vector<std::string>& ExtraArguments, int64_t* Pid) {
  Mute();  // the editor's own sounds stop while the player plays
  const std::string folder = GetTempFolder();
  const std::string file = folder + kPreviewFile;
  // Written as a copy: the user's project is neither marked saved nor told it was.
  if (!WriteProjectFile(file, folder + kPreviewBackup)) ::unlink(file.c_str());  // the player finds no file
  if (HasBreakpoints()) {
    try {
      TMemoryStream bp;
      WriteBreakpoints(bp);
      bp.SaveToFile(folder + kPreviewBreakpoints);
    } catch (const std::exception& e) {
      // Only a debugger would read them; the preview goes on without.
#ifndef NDEBUG
      qDebug().noquote() << "preview breakpoints not written:" << e.what();
#endif
    }
  }
  const std::string editorFolder =
      Plugins ? Plugins->EditorFolder() : (EditorFolder ? EditorFolder() : GetProgramFolder());
  const std::string player = Plugins ? Plugins->GetPreviewFilename() : GetProgramFolder() + "tuvo";
  // The player starts in the temporary folder; the editor's own current folder stays.
  const bool started =
      platform::StartDetached(player, PreviewArguments(folder, editorFolder, ExtraArguments), folder, Pid);
#ifndef NDEBUG
  if (!started) qDebug().noquote() << "preview player not started:" << QString::fromStdString(player);
#endif
  TTemporaryFile& list = PreviewTemporaryFiles ? *PreviewTemporaryFiles : TemporaryFiles();
  const std::string backup = folder + kPreviewBackup;
  if (std::find(list.Files.begin(), list.Files.end(), backup) == list.Files.end()) list.Files.push_back(backup);
  list.SaveLists();
  CheckSoundDevice();
  return started;
}

bool ClosePreviewPlayer() { return platform::PostCloseMessage(kPreviewPlayerTitle); }

}  // namespace tuvo

#endif
