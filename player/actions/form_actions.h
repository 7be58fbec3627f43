// Script actions on the project's dialog forms, the objects on them, project sounds
// and the items of the pop-up menu: show, hide and close forms, read and change
// properties by kind and code, browser buttons.
#pragma once

#include <string>
#include <vector>

#include "model/variant.h"

namespace tuvo {

class TCustomKPFPlayer;
class TScriptRunner;
class TfmCustomForm;
struct TPlayerMenuItem;

// Text beginning with "<%": the value of the variable named up to "%>" (empty when
// none); anything else as it is.
std::string ResolveVariableRef(const TCustomKPFPlayer& engine, const std::string& text);
int32_t ResolveVariableNumber(const TCustomKPFPlayer& engine, const std::string& text);

// The window of the last form (one that was not closed by a script) holding an object
// of that name; the form's window is built when it has none yet.
TfmCustomForm* FindProjectForm(TCustomKPFPlayer& engine, const std::string& name);

TVariant GetItemProperty(TCustomKPFPlayer& engine, int32_t kind, const std::string& name, int32_t code);
// False when the change failed (a script name no script has, ...).
bool SetItemProperty(TCustomKPFPlayer& engine, int32_t kind, const std::string& name, const std::string& value,
                     int32_t code);

// The image object of that name takes a picture from memory (property 20, or 21 for GIF);
// false when no form holds an object of that name or the object refused it.
bool SetObjectPictureBytes(TCustomKPFPlayer& engine, const std::string& name, int32_t property,
                           const std::vector<uint8_t>& data);

// The pop-up item that started the running script, when its sender is one.
TPlayerMenuItem* SenderMenuItem(TCustomKPFPlayer& engine);

// Installs the family's handler in runner.FamilyHandlers; the runner works on engine.
void InstallFormActions(TScriptRunner& runner, TCustomKPFPlayer& engine);

}  // namespace tuvo
