/*
 * Loads plug-in containers for the editor and installs the program each one carries. TKPFExe
 * unpacks the whole file and reads its tagged blocks into fields; ReadPlugin copies those into a
 * TReaded_Plugins and, if the container was read to its end, writes the program beside it.
 * ScanPlugins does this for each library in the plug-in folder. The version stored under the
 * plug-in's settings key links one run to the next and decides whether the program is written
 * again.
 */
#include "model/plugin_container.h"

#if TUVO_DESIGN_TIME

#include <sys/stat.h>

#include <QByteArray>
#include <algorithm>

#include "model/kpf.h"
#include "model/kpf_editor.h"
#include "model/records.h"
#include "platform/atomic_file.h"
#include "util/compression.h"
#include "util/report.h"
#include "util/settings.h"
#include "util/stream_io.h"

namespace tuvo {
namespace {

// Only regular files count, so a folder of that name is refused. On failure size keeps the
// caller's value.
bool FileExists(const std::string& name, int64_t* size = nullptr) {
  struct stat st {};
  if (::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (size) *size = st.st_size;
  return true;
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A dot counts only after the last separator: "p/x.dll" becomes "p/x.exe", but "a.b/c" becomes
// "a.b/c.exe".
std::string WithExtension(const std::string& path, const std::string& ext) {
  const size_t slash = path.find_last_of("/\\");
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ext;
  return path.substr(0, dot) + ext;
}

// Ends in a slash so that names can be appended directly; an empty folder stays empty and gives
// relative paths.
std::string EditorFolder() {
  std::string folder = TKPF::EditorFolder ? TKPF::EditorFolder() : GetProgramFolder();
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

void ReadSizedBlock(TStream& s, std::vector<uint8_t>& out) {
  const int32_t size = ReadInteger(s);
  // Checked before the resize, so a damaged length cannot ask for more memory than the stream has
  // bytes left.
  if (size < 0 || size > s.Remaining()) throw EReadError();
  out.resize(static_cast<size_t>(size));
  if (size > 0) s.ReadBuffer(out.data(), size);
}

void ReadWordStrings(TStream& s, TStrings& out) {
  const uint16_t n = ReadWord(s);
  // An entry takes at least 1 byte, the zero of an empty string.
  CheckCount(s, n, 1);
  out.clear();
  for (uint16_t i = 0; i < n; ++i) out.push_back(ReadZString(s));
}

// Accepts CR, LF and CR LF as one line end each: "a\r\n\nb" gives "a", "" and "b". A final line
// end adds no empty line.
TStrings SplitLines(const std::string& text) {
  TStrings lines;
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string JoinLines(const TStrings& lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  return text;
}

}  // namespace

void TKPFExe::Clear() { *this = TKPFExe(); }

// False covers both a file that is no container and one that breaks off. In the second case the
// fields read so far stay filled, and ReadPlugin still uses them.
bool TKPFExe::LoadFromFile(const std::string& FileName) {
  Clear();
  std::vector<uint8_t> content;
  try {
    TMemoryStream file;
    file.LoadFromFile(FileName);
    DecompressBuffer(file.Memory(), static_cast<int32_t>(std::min<int64_t>(file.Size(), INT32_MAX)), content);
  } catch (const std::exception&) {
    return false;  // not a container
  }
  TReadOnlyMemoryStream s(content.data(), static_cast<int64_t>(content.size()));
  bool unknownTag = false;
  bool complete = false;
  try {
    if (ReadZString(s) != kPluginMagic) return false;
    for (;;) {
      const uint16_t tag = ReadWord(s);
      // Known tags are read by their own layout and ignore this size; it serves to skip unknown
      // ones. The closing tag 0 carries a size too, so it is read before the test.
      const auto size = static_cast<uint32_t>(ReadInteger(s));
      if (tag == 0) break;
      switch (tag) {
        case 136:
          Unused1 = ReadZString(s);
          ReadSizedBlock(s, Program);
          // Set only after the whole block was read, so a cut program leaves it false.
          HasProgram = true;
          ReadSizedBlock(s, Picture);
          SettingsKey = ReadZString(s);
          Title = ReadZString(s);
          Version = ReadZString(s);
          Unused2 = ReadZString(s);
          Flag = ReadByte(s);
          Description = SplitLines(ReadZString(s));
          break;
        case 137:
          ReadWordStrings(s, FirstList);
          break;
        case 138:
          ReadWordStrings(s, SecondList);
          break;
        case 139: {
          const uint16_t n = ReadWord(s);
          // Smallest possible event: two empty strings of 1 byte and two empty blocks of 4, so 10
          // bytes.
          CheckCount(s, n, 1 + 1 + 4 + 4);
          for (uint16_t i = 0; i < n; ++i) {
            TKPFExeEvent e;
            e.Name = ReadZString(s);
            e.SecondName = ReadZString(s);
            ReadSizedBlock(s, e.FirstData);
            ReadSizedBlock(s, e.SecondData);
            Events.push_back(std::move(e));
          }
          break;
        }
        case 140: {
          const uint16_t n = ReadWord(s);
          CheckCount(s, n, 1 + 1 + 2 + 4);
          for (uint16_t i = 0; i < n; ++i) {
            auto line = NewExeAction();
            line->Name = ReadZString(s);
            line->Text = ReadZString(s);
            line->Flag = ReadWord(s);
            ReadSizedBlock(s, line->Params);
            Actions.push_back(std::move(line));
          }
          break;
        }
        default:
          // As unsigned, a size of -1 becomes 4294967295 and fails here instead of seeking
          // backwards.
          if (size > static_cast<uint64_t>(s.Remaining())) throw EReadError();
          s.Seek(size, SeekOrigin::Current);
          unknownTag = true;
          break;
      }
    }
    // Reached only through tag 0; an exception on the way leaves it false.
    complete = true;
  } catch (const std::exception&) {
    ReportError("Error decoding file");
  }
  // Warns once per file, however many unknown tags were skipped.
  if (unknownTag && EditorServices().ShowWarning) EditorServices().ShowWarning(1);
  return complete;
}

// A file of the same name in the editor's plug-in folder wins over the path given. Null is
// returned only when neither is a regular file; a damaged container still gives a plug-in with
// whatever was read.
std::unique_ptr<TReaded_Plugins> ReadPlugin(const std::string& FileName) {
  std::string path = EditorFolder() + "Plug-ins/" + BaseName(FileName);
  if (!FileExists(path)) path = FileName;
  if (!FileExists(path)) {
    ReportError("Plug-ins not found");
    return nullptr;
  }
  TKPFExe exe;
  const bool complete = exe.LoadFromFile(path);
  const std::string installed = exe.SettingsKey.empty() ? std::string() : ReadRegString(exe.SettingsKey, "");

  auto plugin = std::make_unique<TReaded_Plugins>();
  if (!exe.Picture.empty())
    plugin->Picture = QImage::fromData(exe.Picture.data(), static_cast<int>(exe.Picture.size()), "BMP");
  plugin->Title = exe.Title;
  plugin->SettingsKey = exe.SettingsKey;
  plugin->File = path;
  plugin->Description = JoinLines(exe.Description);
  plugin->FirstList = exe.FirstList;
  plugin->SecondList = exe.SecondList;
  plugin->Events = exe.Events;
  CopyActionList(exe.Actions, plugin->Actions);
  // Text is copied separately by index, which relies on the copied list keeping the order and
  // length of the source.
  for (size_t i = 0; i < exe.Actions.size(); ++i) plugin->Actions[i]->Text = exe.Actions[i]->Text;
  plugin->Program = exe.Program;
  plugin->Flag = exe.Flag;
  const std::string companion = FolderOf(path) + "VS_" + BaseName(path);
  if (FileExists(companion)) plugin->CompanionLibrary = companion;

  // A damaged container writes nothing: its program may be cut.
  if (complete && exe.HasProgram) {
    const std::string program = WithExtension(path, ".exe");
    int64_t size = -1;
    const bool present = FileExists(program, &size);
    // Writes when the program is missing, its size differs, or the stored version is not the
    // container's: stored "1.0" against "1.1" replaces it even at equal size.
    if (!present || installed != exe.Version || size != static_cast<int64_t>(exe.Program.size())) {
      if (platform::ReplaceFileAtomically(program, exe.Program.data(), exe.Program.size())) {
        // The version is stored only after the file was replaced, so a failed attempt is repeated
        // at the next read.
        if (!exe.SettingsKey.empty()) WriteRegString(exe.SettingsKey, exe.Version);
      } else {
        ReportError("Cannot upgrade plug-ins " + path + " You must manually delete it");
      }
    }
  }
  return plugin;
}

// Appends to List without clearing it; a caller that scans again must empty it first with
// FreePluginList, or entries appear twice.
void ScanPlugins(TPluginList& List) {
  const std::string folder = EditorFolder() + "plug-ins/";
  TStrings names;
  ListFiles(folder + "*.dll", names);
  for (const auto& name : names) {
    const std::string path = folder + name;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
    List.push_back(ReadPlugin(path));
  }
}

void FreePluginList(TPluginList& List) { List.clear(); }

// One list shared by all callers, created at the first call.
TPluginList& Plugins() {
  static TPluginList list;
  return list;
}

}  // namespace tuvo

#endif
