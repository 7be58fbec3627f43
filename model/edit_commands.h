// Codes of the project editor's edit commands; each doubles as the code of the
// change notification that the command sends to the main window.
#pragma once

#include <cstdint>
#include <functional>

#include "util/stream.h"

namespace tuvo {

enum EditCommandCode : uint8_t {
  ecRefresh = 0,
  ecNothing = 1,  // a command that changed nothing; never notified
  ecAddSound = 2,
  ecProjectLoaded = 3,
  ecAddVariable = 4,
  ecModifyVariable = 5,
  ecDeleteVariable = 6,
  ecSortVariables = 7,
  ecAddScript = 8,
  ecModifyScript = 9,
  ecDeleteScript = 10,
  ecEndUpdate = 11,
  ecSelectFrame = 12,
  ecDeleteFrame = 13,
  ecFrameProperty = 14,
  ecSelectAnimation = 15,
  ecAnimationProperty = 16,
  ecDeleteAnimation = 17,
  ecAddAnimation = 18,
  ecProjectClosed = 19,
  ecSaved = 20,
};

// One parameter of a notification: an integer (-1 when unused) or a stream that is
// valid only during the call; a receiver copies what it keeps.
struct CommandParam {
  int32_t value = -1;
  TStream* stream = nullptr;

  CommandParam() = default;
  CommandParam(int32_t v) : value(v) {}  // NOLINT: integers read naturally at call sites
  CommandParam(TStream* s) : stream(s) {}  // NOLINT
};

// The notification: sender (the project editor; null for a project window that is
// closing), the code and the two parameters.
using CommandNotify =
    std::function<void(const void* sender, uint8_t code, const CommandParam& param1, const CommandParam& param2)>;

}  // namespace tuvo
