// Plug-in containers beside the editor: zlib files with the magic "KPFEXE" carrying a
// program, a picture, texts, lists, event entries and action lines. The editor reads
// them all at start-up and writes each container's program beside it.
#pragma once

#if TUVO_DESIGN_TIME

#include <QImage>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/script.h"
#include "util/stream.h"
#include "util/stream_io.h"

namespace tuvo {

inline constexpr const char* kPluginMagic = "KPFEXE";

struct TKPFExeEvent {
  std::string Name;
  std::string SecondName;
  std::vector<uint8_t> FirstData;
  std::vector<uint8_t> SecondData;
};

// One container as read.
class TKPFExe {
 public:
  std::string Unused1;
  std::vector<uint8_t> Program;  // an executable file image
  std::vector<uint8_t> Picture;  // a Windows bitmap file
  std::string SettingsKey;       // the settings value holding the installed program's version
  std::string Title;
  std::string Version;
  std::string Unused2;
  uint8_t Flag = 0;
  TStrings Description;  // one entry per line
  TStrings FirstList;
  TStrings SecondList;
  std::vector<TKPFExeEvent> Events;
  TKPFExeActionList Actions;  // name, text, flag and parameter bytes of each line
  bool HasProgram = false;    // the container carried its program record

  void Clear();
  // Clears, then reads the container. A file that is not a container (not zlib, another
  // magic) reads nothing, silently. A damaged container shows "Error decoding file" and
  // keeps what was read; unknown record tags show warning 1. True only when the whole
  // container was read without damage.
  bool LoadFromFile(const std::string& FileName);
};

struct TReaded_Plugins {
  QImage Picture;                  // shown transparent
  std::string Title;
  std::string SettingsKey;
  std::string File;                // the container's full path
  std::string Description;
  TStrings FirstList;
  TStrings SecondList;
  std::vector<TKPFExeEvent> Events;
  TKPFExeActionList Actions;
  std::vector<uint8_t> Program;
  uint8_t Flag = 0;
  // A companion library ("VS_" + the container's name) found beside the container. It is
  // never loaded: code lying in a data folder does not run inside the editor.
  std::string CompanionLibrary;
};
using TPluginList = std::vector<std::unique_ptr<TReaded_Plugins>>;

// The container's record, or none when no file of that name exists ("Plug-ins not
// found"). The container's program is written beside it (extension ".exe") when it is
// missing, of another version than the settings value named by the container, or of
// another size; the file is replaced whole, never left cut. A failed write shows
// "Cannot upgrade plug-ins " + path + " You must manually delete it".
std::unique_ptr<TReaded_Plugins> ReadPlugin(const std::string& FileName);
// Every "*.dll" of the folder "plug-ins" beside the editor, in file-search order (a
// none result too).
void ScanPlugins(TPluginList& List);
void FreePluginList(TPluginList& List);

// The process-wide list the editor fills at start-up.
TPluginList& Plugins();

}  // namespace tuvo

#endif
