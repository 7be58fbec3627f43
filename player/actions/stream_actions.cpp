/*
 * Runs the script lines that make, fill, read, save and free byte streams held in memory. A script
 * keeps a stream as an integer handle in a variable; ExecuteStreamAction turns it back into an
 * object through TScriptStreams, which owns the streams while the shared handle table only points
 * at them. A line that cannot be done throws, the others return ccNext. InstallXmlFamily registers
 * one handler that takes stream ids itself and passes the rest to the XML-document handler, whose
 * maker must be set beforehand because it is asked only once, at installation.
 */
#include "player/actions/stream_actions.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "model/variables.h"
#include "platform/atomic_file.h"
#include "player/action_table.h"
#include "util/settings.h"
#include "util/stream_io.h"

namespace tuvo {
namespace {

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

void SetNumber(TTuvoVariable& v, int32_t n) { v.SetValue(TVariant(n)); }

}  // namespace

// Takes the pointers out of the handle table before streams_ destroys the objects, so no handle is
// left naming a dead stream. The table is held by reference and must outlive this object.
TScriptStreams::~TScriptStreams() {
  for (const auto& s : streams_) handles_.RemoveObject(s.get());
}

int32_t TScriptStreams::New() {
  streams_.push_back(std::make_unique<TMemoryStream>());
  // The stream has its owner before the table learns its address; if no handle is given out, it is
  // dropped again.
  const int32_t h = handles_.Add(THandleKind::Stream, streams_.back().get());
  if (h == 0) streams_.pop_back();
  return h;
}

TMemoryStream* TScriptStreams::Find(int32_t handle) const {
  return static_cast<TMemoryStream*>(handles_.Resolve(handle, THandleKind::Stream));
}

TMemoryStream& TScriptStreams::Get(int32_t handle) const {
  return *static_cast<TMemoryStream*>(handles_.Require(handle, THandleKind::Stream));
}

void TScriptStreams::Free(int32_t handle) {
  // The address is fetched while the handle still resolves, since the erase below finds the owner
  // by it. A bad handle throws here, before anything changes.
  TMemoryStream* s = &Get(handle);
  handles_.Remove(handle);
  std::erase_if(streams_, [s](const std::unique_ptr<TMemoryStream>& p) { return p.get() == s; });
}

int64_t& MaxScriptStreamSize() {
  static int64_t limit = int64_t{256} << 20;
  return limit;
}

std::string StreamDataFileName(const std::string& name, const std::string& documentsFolder) {
  std::string file = name;
  std::replace(file.begin(), file.end(), '\\', '/');
  if (!documentsFolder.empty() && (file.empty() || file.front() != '/')) {
    std::string folder = documentsFolder;
    if (folder.back() != '/') folder += '/';
    file = folder + file;
  }
  // A dot counts only after the last slash: "/v1.2/data" has no extension and becomes
  // "/v1.2/data.KPFDAT", while "a.txt" becomes "a.txt.KPFDAT".
  const size_t slash = file.find_last_of('/');
  const size_t dot = file.find_last_of('.');
  const std::string ext =
      dot == std::string::npos || (slash != std::string::npos && dot < slash) ? std::string() : Upper(file.substr(dot));
  return ext == ".KPFDAT" || ext == ".XML" ? file : file + ".KPFDAT";
}

bool IsStreamAction(int32_t id) {
  switch (id & kActionIdMask) {
    case scNewStream: case scFreeObject: case scClearStream: case scCopyStream: case scSetStreamPosition:
    case scGetStreamSize: case scGetStreamPosition: case scSeekStreamEnd: case scLoadStream: case scSaveStream:
    case scReadByte: case scReadWord: case scReadInteger: case scReadText: case scWriteByte: case scWriteWord:
    case scWriteInteger: case scWriteText:
      return true;
    default:
      return false;
  }
}

int32_t ExecuteStreamAction(TScriptRunner& r, TKPFExeAction& line) {
  TScriptStreams& streams = r.Streams();
  // These helpers evaluate a parameter at the moment of the call, so the order of calls in a case
  // is the order of evaluation.
  auto S = [&](int i) { return r.EvalString(TScriptRunner::Str(line, i)); };
  auto N = [&](int i) { return r.EvalInteger(TScriptRunner::Str(line, i)); };
  auto V = [&](int i) -> TTuvoVariable& { return r.Var(line, i); };
  auto Of = [&](int i) -> TMemoryStream& { return streams.Get(V(i).AsInteger()); };
  // A write that would grow a stream past the limit fails.
  auto Room = [](TMemoryStream& s, int64_t n) -> TMemoryStream& {
    // Measured from the position, not the size: 2 bytes before the limit, a 4-byte write throws
    // even if it would partly overwrite.
    if (s.Position() + n > MaxScriptStreamSize()) throw std::length_error("Stream too large");
    return s;
  };
  switch (line.ActionId & kActionIdMask) {
    case scNewStream: SetNumber(V(0), streams.New()); break;
    case scFreeObject: {
      TTuvoVariable& v = V(0);
      streams.Free(v.AsInteger());
      // Zeroed only after Free succeeded, so the variable does not keep a handle that is gone.
      SetNumber(v, 0);
      break;
    }
    case scClearStream: Of(0).Clear(); break;
    case scCopyStream: {
      TMemoryStream& source = Of(0);
      TMemoryStream& target = Of(1);
      // A stream copied onto itself must not be cleared, or its content would be lost; it is only
      // rewound.
      if (&source != &target) {
        target.Clear();
        target.WriteBuffer(source.Memory(), source.Size());
      }
      target.SetPosition(0);
      break;
    }
    case scSetStreamPosition: {
      TMemoryStream& s = Of(0);
      const int32_t position = N(1);
      if (position < 0) throw std::out_of_range("Negative stream position");
      s.SetPosition(position);
      break;
    }
    case scGetStreamSize: SetNumber(V(0), static_cast<int32_t>(Of(1).Size())); break;
    case scGetStreamPosition: SetNumber(V(0), static_cast<int32_t>(Of(1).Position())); break;
    case scSeekStreamEnd: {
      TMemoryStream& s = Of(0);
      s.SetPosition(s.Size());
      break;
    }
    case scLoadStream: {
      TMemoryStream& s = Of(0);
      const std::string file = StreamDataFileName(S(1), GetMyDocumentsFolder());
      std::error_code ec;
      const auto size = std::filesystem::file_size(file, ec);
      if (ec || static_cast<int64_t>(size) > MaxScriptStreamSize()) throw std::runtime_error("Cannot load " + file);
      // Loaded into a second stream first, so s keeps its content until the file has been read.
      TMemoryStream data;
      data.LoadFromFile(file);
      s.Clear();
      s.WriteBuffer(data.Memory(), data.Size());
      s.SetPosition(0);
      break;
    }
    case scSaveStream: {
      const TMemoryStream& s = Of(0);
      const std::string file = StreamDataFileName(S(1), GetMyDocumentsFolder());
      std::string why;
      if (!platform::ReplaceFileAtomically(file, s.Memory(), s.Bytes().size(), -1, &why))
        throw std::runtime_error("Cannot write " + file + ": " + why);
      break;
    }
    case scReadByte: SetNumber(V(0), ReadByte(Of(1))); break;
    case scReadWord: SetNumber(V(0), ReadWord(Of(1))); break;
    case scReadInteger: SetNumber(V(0), ReadInteger(Of(1))); break;
    case scReadText: V(0).SetValue(TVariant(ReadString(Of(1)))); break;
    case scWriteByte: {
      // Keeps the low 8 bits: 300 is written as 44.
      const auto value = static_cast<uint8_t>(N(1));
      WriteByte(value, Room(Of(0), 1));
      break;
    }
    case scWriteWord: {
      // Keeps the low 16 bits: 70000 is written as 4464.
      const auto value = static_cast<uint16_t>(N(1));
      WriteWord(value, Room(Of(0), 2));
      break;
    }
    case scWriteInteger: {
      const int32_t value = N(1);
      WriteInteger(value, Room(Of(0), 4));
      break;
    }
    case scWriteText: {
      const std::string text = S(1);
      WriteString(text, Room(Of(0), static_cast<int64_t>(text.size()) + 1));
      break;
    }
    default: break;
  }
  return ccNext;
}

TXmlActionsMaker& XmlDocumentActions() {
  // Built on first use, so another library can set it during static initialisation whatever the
  // order.
  static TXmlActionsMaker maker;
  return maker;
}

void InstallXmlFamily(TScriptRunner& runner) {
  TActionHandler documents = XmlDocumentActions() ? XmlDocumentActions()(runner) : TActionHandler();
  runner.FamilyHandlers[static_cast<size_t>(TActionFamily::Xml)] =
      [&runner, documents](TTuvoScript& script, TKPFExeAction& line) -> int32_t {
    if (IsStreamAction(line.ActionId)) return ExecuteStreamAction(runner, line);
    return documents ? documents(script, line) : ccNext;
  };
}

}  // namespace tuvo
