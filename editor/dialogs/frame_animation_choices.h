// The frame, animation, import, position and movement dialogs as the project
// window's dialog set runs them: filled from a choice record, run modally through
// Dialogs(), read back into the record on OK.
#pragma once

#include "editor/project_dialogs.h"

class QWidget;

namespace tuvo {

bool RunAddFramesDialog(QWidget* parent, TAddFramesChoice& choice);
bool RunAddURLDialog(QWidget* parent, const std::string& caption, std::string& url);
bool RunAddAnimationDialog(QWidget* parent, TAddAnimationChoice& choice);
bool RunResourcesImportDialog(QWidget* parent, TResourcesImportChoice& choice);
bool RunSelectPositionDialog(QWidget* parent, TStartPositionChoice& choice);
bool RunSelectMovementDialog(QWidget* parent, TMovementChoice& choice);

}  // namespace tuvo
