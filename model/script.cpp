#include "model/script.h"

#include <algorithm>

#include "model/records.h"
#include "util/stream_io.h"

namespace tuvo {

const char* const kTriggerCaptions[kTriggerCount] = {
    "<none>",   "Close Application", "Startup", "Every Draw a Frame", "Idle",
    "Keypress", "Left Click",        "Minimize", "Restore",           "Get Message"};

namespace {

// Smallest line record: an empty name (one 0 byte) and three Int32.
constexpr int32_t kMinLineRecord = 1 + 4 + 4 + 4;

bool Walk(const TTuvoScript& script, int32_t actionId, const TTuvoScriptList& scripts,
          std::vector<const TTuvoScript*>& path) {
  path.push_back(&script);
  bool result = false;
  for (const auto& line : script.Lines) {
    if (line->ActionId == actionId) result = true;
    // A call names its script in the value of its first token: kind, then id.
    if (line->ActionId == scRunScript && !result && line->ParamSize() >= 8) {
      int32_t index = 4;
      int32_t calledId = ReadIntegerFromBuffer(line->Params, index);
      for (const auto& called : scripts) {
        if (result) break;
        if (called->Id != calledId || called->Id == script.Id) continue;
        if (std::find(path.begin(), path.end(), called.get()) != path.end()) continue;
        if (Walk(*called, actionId, scripts, path)) result = true;
      }
    }
  }
  path.pop_back();
  return result;
}

}  // namespace

bool IsKnownActionId(int32_t id) {
  if (id == -1) return true;
  if (id < 0 || (id & ~(kActionIdMask | kActionCommentedOut)) != 0) return false;
  return (id & kActionIdMask) <= kMaxActionId;
}

std::unique_ptr<TKPFExeAction> NewExeAction() { return std::make_unique<TKPFExeAction>(); }

void ClearActionList(TKPFExeActionList& list) { list.clear(); }

void CopyActionList(const TKPFExeActionList& source, TKPFExeActionList& dest) {
  TKPFExeActionList copy;
  copy.reserve(source.size());
  for (const auto& line : source) {
    auto c = NewExeAction();
    c->Name = line->Name;
    c->Flag = line->Flag;
    c->ActionId = line->ActionId;
    c->Params = line->Params;
    copy.push_back(std::move(c));
  }
  // Built aside first so copying a list onto itself keeps the lines.
  dest = std::move(copy);
}

void WriteActionList(const TKPFExeActionList& list, TStream& stream) {
  WriteInteger(static_cast<int32_t>(list.size()), stream);
  for (const auto& line : list) {
    WriteString(line->Name, stream);
    WriteInteger(line->ActionId, stream);
    WriteInteger(1, stream);
    WriteInteger(line->ParamSize(), stream);
    if (!line->Params.empty()) stream.WriteBuffer(line->Params.data(), line->ParamSize());
  }
}

void ReadActionList(TKPFExeActionList& list, TStream& stream) {
  ClearActionList(list);
  int32_t count = ReadInteger(stream);
  if (count < 0 || static_cast<int64_t>(count) * kMinLineRecord > stream.Remaining())
    throw EReadError("Invalid script line count");
  for (int32_t i = 0; i < count; ++i) list.push_back(ReadActionLine(stream));
}

std::unique_ptr<TKPFExeAction> ReadActionLine(TStream& stream) {
  auto line = NewExeAction();
  line->Name = ReadZString(stream);
  line->ActionId = ReadInteger(stream);
  line->Flag = static_cast<uint16_t>(ReadInteger(stream) & 0xFFFF);
  int32_t size = ReadInteger(stream);
  if (size < 0 || size > stream.Remaining()) throw EReadError("Invalid script parameter size");
  line->Params.resize(static_cast<size_t>(size));
  if (size > 0) stream.ReadBuffer(line->Params.data(), size);
  // Lines of ids this version does not know are kept as read (a newer editor made
  // them): the player skips them when run, the editor shows them as unknown and
  // writes them back unchanged.
#if !TUVO_DESIGN_TIME
  // Lines of the oldest files that were never converted: never run.
  if (line->ActionId <= 10 && line->Flag == 0) {
    line->ActionId = -1;
    line->Name = "[none]";
  }
#endif
  return line;
}

void TTuvoScript::SaveToStream(TStream& stream) const {
  WriteInteger(Id, stream);
  WriteString(Name, stream);
  WriteString(Description, stream);
  WriteInteger(Reserved1, stream);
  WriteInteger(Reserved2, stream);
  WriteInteger(Trigger, stream);
  WriteActionList(Lines, stream);
}

void TTuvoScript::LoadFromStream(TStream& stream) {
  Id = ReadInteger(stream);
  Name = ReadZString(stream);
  Description = ReadZString(stream);
  Reserved1 = ReadInteger(stream);
  Reserved2 = ReadInteger(stream);
  Trigger = ReadInteger(stream);
  ReadActionList(Lines, stream);
}

bool ScriptUsesAction(const TTuvoScript& script, int32_t actionId, const TTuvoScriptList& scripts) {
  std::vector<const TTuvoScript*> path;
  return Walk(script, actionId, scripts, path);
}

}  // namespace tuvo
