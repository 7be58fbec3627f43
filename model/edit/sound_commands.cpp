// ecAddSound: a project sound made from a file's bytes.
#include "model/edit/command_run.h"

#if TUVO_DESIGN_TIME

#include <cstdint>
#include <filesystem>
#include <system_error>

#include "util/file_helpers.h"

namespace tuvo::edit {

void RunSoundCommand(TKPFEditor& editor, TCommandRun& run, TEditArgs& args) {
  const std::string& fileName = args.Text;
  std::error_code ec;
  const auto size = std::filesystem::file_size(fileName, ec);
  if (ec) throw ECommandRefused("Cannot open file \"" + fileName + "\". " + ec.message());
  // The sound's size is an Int32 in every record that carries it.
  if (size > static_cast<uintmax_t>(INT32_MAX)) throw ECommandRefused("File too large: \"" + fileName + "\"");
  TMemoryStream bytes;
  bytes.LoadFromFile(fileName);
  auto sound = NewTuvoSound();
  sound->FileName = fileName;
  sound->Data = bytes.TakeBytes();
  sound->Size = static_cast<int32_t>(sound->Data.size());
  sound->Kind = GetMediaKind(fileName);
  const int32_t size32 = sound->Size;
  editor.Sounds.push_back(std::move(sound));
  run.Param1 = static_cast<int32_t>(editor.Sounds.size()) - 1;
  if (editor.UpdateLock == 0) {
    if (editor.OnSoundAdded) editor.OnSoundAdded(fileName, size32);
    editor.MarkModified();
  }
}

}  // namespace tuvo::edit

#endif
