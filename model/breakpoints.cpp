/*
 * Searches, toggles and serialises a plain vector of breakpoints. ToggleBreakpoint relies on
 * BreakPointIndexOf to choose between adding and removing, so it never adds a second entry for a
 * line already marked.
 */
#include "model/breakpoints.h"

#include "util/stream_io.h"

namespace tuvo {

void TKPFBreakPointItem::WriteToStream(TStream& Stream) const {
  WriteInteger(static_cast<int32_t>(MessageID), Stream);
  WriteInteger(Param1, Stream);
  WriteInteger(Param2, Stream);
}

void WriteBreakpoints(const TKPFBreakPointList& List, TStream& Stream) {
  // The count goes first so that a reader knows how many 12-byte records follow; two breakpoints
  // take 28 bytes.
  WriteInteger(static_cast<int32_t>(List.size()), Stream);
  for (const auto& item : List) item.WriteToStream(Stream);
}

// The pointer leads into the vector and is valid until the list changes.
const TKPFBreakPointItem* BreakPointItem(const TKPFBreakPointList& List, int32_t Index) {
  if (Index < 0 || Index >= static_cast<int32_t>(List.size())) return nullptr;
  return &List[static_cast<size_t>(Index)];
}

// MessageID takes no part in the match.
int32_t BreakPointIndexOf(const TKPFBreakPointList& List, int32_t P1, int32_t P2) {
  int32_t found = -1;
  for (size_t i = 0; i < List.size(); ++i)
    if (List[i].Param1 == P1 && List[i].Param2 == P2) found = static_cast<int32_t>(i);
  return found;
}

bool ToggleBreakpoint(TKPFBreakPointList& List, int32_t ScriptId, int32_t LineIndex) {
  const int32_t at = BreakPointIndexOf(List, ScriptId, LineIndex);
  if (at >= 0) {
    List.erase(List.begin() + at);
    return false;
  }
  List.push_back({TKPFEvent::OnExecuteScript, ScriptId, LineIndex});
  return true;
}

}  // namespace tuvo
