// Script breakpoints of the editor's project, written for a preview as "preview.bp":
// Int32 count, then per breakpoint Int32 message id, Int32 Param1, Int32 Param2.
#pragma once

#include <cstdint>
#include <vector>

#include "util/stream.h"

namespace tuvo {

enum class TKPFEvent : int32_t {
  OnNoEvent = 0,
  OnExecuteScript = 1,
  OnPlayAnimation = 2,
  OnMenuClick = 3,
  OnScriptError = 4,
};

// On a script line: OnExecuteScript, Param1 the script id, Param2 the line index.
struct TKPFBreakPointItem {
  TKPFEvent MessageID = TKPFEvent::OnNoEvent;
  int32_t Param1 = 0;
  int32_t Param2 = 0;
  void WriteToStream(TStream& Stream) const;
};

using TKPFBreakPointList = std::vector<TKPFBreakPointItem>;

void WriteBreakpoints(const TKPFBreakPointList& List, TStream& Stream);
const TKPFBreakPointItem* BreakPointItem(const TKPFBreakPointList& List, int32_t Index);
// Last item with these parameters; -1.
int32_t BreakPointIndexOf(const TKPFBreakPointList& List, int32_t P1, int32_t P2);
// Adds a breakpoint on the script line, or removes the one there; true when one is set.
bool ToggleBreakpoint(TKPFBreakPointList& List, int32_t ScriptId, int32_t LineIndex);

}  // namespace tuvo
