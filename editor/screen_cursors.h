// The editor's own mouse cursors beside the standard ones, by screen-cursor number:
// the frame pixel editor's fill, pencil and colour-picker tools.
#pragma once

#include <QCursor>
#include <QString>

namespace tuvo {

constexpr int crFill = 8;
constexpr int crPencil = 9;
constexpr int crGetColor = 10;

// One of the program's cursor pictures by name ("FILL", "PENCIL", "GETCOLOR");
// the arrow for any other name.
QCursor LoadCursorResource(const QString& name);

// The cursor installed under a number; the arrow when none is.
QCursor ScreenCursor(int index);
bool HasScreenCursor(int index);
void SetScreenCursor(int index, const QCursor& cursor);

// Installs FILL, PENCIL and GETCOLOR as cursors 8, 9 and 10.
void InstallEditorCursors();

}  // namespace tuvo
