// Script actions that reach beyond the one character: further characters in this
// process and further player processes of this program.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace tuvo {

class TScriptRunner;

// What the actions need of their engine and the process.
struct TInstanceActionHost {
  // Starts a player process on the file; false when it could not be started.
  std::function<bool(const std::string& fileName)> RunInstance;
  // Starts another character in this process; its handle, 0 when none was made.
  std::function<int32_t(const std::string& fileName)> AddInstance;
};

// Installs the family's handler in runner.FamilyHandlers; actions of the family that
// are not handled here do nothing.
void InstallInstanceActions(TScriptRunner& runner, TInstanceActionHost host);

}  // namespace tuvo
