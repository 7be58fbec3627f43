// The project window's sound, menu-item, playlist and variable dialogs as the calls of
// its dialog set: each fills its dialog from the choice, runs it modally and, on OK,
// reads the answer back into the choice.
#pragma once

#include "editor/project_dialogs.h"

namespace tuvo {

TAddSoundAnswer RunAddSoundDialog(QWidget* parent, TAddSoundChoice& choice);
bool RunAssignSoundDialog(QWidget* parent, TAssignSoundChoice& choice);
bool RunMenuItemDialog(QWidget* parent, TMenuItemChoice& choice);
bool RunPlaylistDialog(QWidget* parent, TPlaylistChoice& choice);
bool RunVariableDialog(QWidget* parent, TVariableChoice& choice);

}  // namespace tuvo
