// Script actions that reach past the one character: further characters in this
// process and further player processes, variables sent between characters, closing
// them, the tray icon and its animation, ending the program, and the saved copy of
// the program that keeps chosen variable values.
#pragma once

#include <QImage>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tuvo {

class TCustomKPFPlayer;
class TScriptRunner;

struct TInstanceActionHost {
  // Starts a player process on the file (argument lists, counted); false when it
  // could not be started.
  std::function<bool(const std::string& fileName)> RunInstance;
  // Starts another character in this process; its handle, 0 when none was made.
  std::function<int32_t(const std::string& fileName)> AddInstance;
  // What a save copies: the running program's own file.
  std::function<std::string()> OwnFile;
  // Asks the own application to end (queued; the program then terminates).
  std::function<void()> PostTerminate;
  // The current drawing surface's picture; false when the slot holds none.
  std::function<bool(QImage& picture, int32_t& transparentColor, bool& transparent)> CurrentSurface;
};

// The real ones for a running player.
TInstanceActionHost DefaultInstanceActionHost();

// Installs the family's handler in runner.FamilyHandlers; the runner works on engine.
void InstallInstanceActions(TScriptRunner& runner, TCustomKPFPlayer& engine, TInstanceActionHost host);

}  // namespace tuvo
