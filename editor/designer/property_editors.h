// The editors the inspector opens for the object-valued properties of dialog-form
// objects. Each fills its dialog from the part, runs it modally and, on OK, changes
// the part; true when the user confirmed.
#pragma once

#include <QString>

#include "model/forms/form_objects.h"

class QWidget;

namespace tuvo::editor {

// The page of a web-page object: a file on disk (read into the page) or an address.
bool EditPage(QWidget* Parent, TMyHTMLFile& Page);
// The movie of a Flash object.
bool EditMovie(QWidget* Parent, TMyFlashFile& Movie);
// The background of the form, the picture of a picture object or a picture button's.
bool EditPicture(QWidget* Parent, TMyFormBackground& Picture);
// The system font dialog; the font keeps its colour.
bool EditFont(QWidget* Parent, TMyFont& Font);
// The items or lines of an object, one a line.
bool EditStrings(QWidget* Parent, const QString& Caption, TStrings& Lines);
bool EditColour(QWidget* Parent, TColor& Colour);

// The open-picture filter of the background editor.
inline constexpr const char* kBackgroundFilter =
    "All picture files|*.bmp;*.jpg;*.jpeg;*.gif|BMP Files|*.bmp|JPG Files|*.jpg;*.jpeg|GIF Files|*.gif";

}  // namespace tuvo::editor
