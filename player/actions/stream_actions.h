// Memory streams scripts make, fill, read and save, and the family of actions that
// holds them together with the XML documents. Streams belong to every player program;
// the XML documents only to those that carry the XML feature, whose library installs
// them through XmlDocumentActions before main.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/script.h"
#include "player/script_runner.h"
#include "util/stream.h"

namespace tuvo {

// The streams of one character; scripts hold them as handles. A freed stream's handle
// names nothing.
class TScriptStreams {
 public:
  explicit TScriptStreams(THandleTable& handles) : handles_(handles) {}
  ~TScriptStreams();
  TScriptStreams(const TScriptStreams&) = delete;
  TScriptStreams& operator=(const TScriptStreams&) = delete;

  // A new empty stream's handle; 0 when no handle is left.
  int32_t New();
  // The stream a handle names, or nullptr.
  TMemoryStream* Find(int32_t handle) const;
  // The same for an action: a handle that names no stream fails the line.
  TMemoryStream& Get(int32_t handle) const;
  void Free(int32_t handle);

 private:
  THandleTable& handles_;
  std::vector<std::unique_ptr<TMemoryStream>> streams_;
};

// The data file of the stream actions: ".KPFDAT" is added unless the name ends in
// ".KPFDAT" or ".XML" (letter case ignored); '\' separates folders too. A relative
// name is taken in documentsFolder, as the XML files of scripts are.
std::string StreamDataFileName(const std::string& name, const std::string& documentsFolder = {});
// The largest stream a script may make, load or write (256 MiB; tests lower it).
int64_t& MaxScriptStreamSize();

// Whether the id is one of the memory-stream actions.
bool IsStreamAction(int32_t id);
// One stream action; raises when the line fails.
int32_t ExecuteStreamAction(TScriptRunner& runner, TKPFExeAction& line);

// Makes the XML-document handler of one runner; set by the XML feature's library.
using TXmlActionsMaker = std::function<TActionHandler(TScriptRunner& runner)>;
TXmlActionsMaker& XmlDocumentActions();

// Installs the family in runner.FamilyHandlers: streams, and XML documents when the
// program carries them (their lines do nothing otherwise).
void InstallXmlFamily(TScriptRunner& runner);

}  // namespace tuvo
