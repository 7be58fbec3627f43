// Input, clock and position events of a character: the application-wide input hook,
// the key codes scripts see, and the engine's mouse, tick and position handlers.
#pragma once

#include <QObject>
#include <memory>

namespace tuvo {

class TCustomKPFPlayer;

// The key code of a Qt key as scripts know it (the desktop's virtual-key numbers);
// 0 for a key without one.
int32_t VirtualKeyFromQt(int qtKey);

// Hands the application's key and mouse events to the engine's ApplicationMessage;
// nullptr without an application object.
std::unique_ptr<QObject> MakeInputHook(TCustomKPFPlayer& engine);

}  // namespace tuvo
