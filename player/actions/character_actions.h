// Script actions on the character itself: the animation it plays, where its window
// stands, the balloon, sounds, visibility, transparency, stay-on-top, the pop-up menu
// and the mouse. Each is a thin call into the engine; what would block or reach the
// desktop goes through the host, so tests run the family without a screen.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/desktop.h"

namespace tuvo {

class TCustomKPFPlayer;
class TScriptRunner;
struct TPlayerPopupMenu;

struct TCharacterActionHost {
  // Pops the menu up at the mouse cursor (modal).
  std::function<void(TPlayerPopupMenu& menu)> ShowPopupMenu;
  // Brings every window of the program to the front.
  std::function<void()> BringApplicationToFront;
  // Puts the character window directly below window (a top-level window id).
  std::function<void(uint64_t window)> PlaceBelow;
  // Waits while processing messages.
  std::function<void(int32_t milliseconds)> Wait;
};

// The real ones for an engine whose window back end is the character window.
TCharacterActionHost DefaultCharacterActionHost(TCustomKPFPlayer& engine);

// Installs the family's handler in runner.FamilyHandlers; the runner works on engine.
void InstallCharacterActions(TScriptRunner& runner, TCustomKPFPlayer& engine, TCharacterActionHost host);

// The steps that take the cursor to (x, y): each covers 1/n of what is left, for n
// from 200 down to 1; a step that would not move it neither moves nor waits.
void MoveMouseInSteps(platform::IDesktop& desktop, int32_t x, int32_t y, int32_t pause,
                      const std::function<void(int32_t milliseconds)>& wait);

}  // namespace tuvo
