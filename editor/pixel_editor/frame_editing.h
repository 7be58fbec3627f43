// The pixel editor and the canvas dialogs as the editor's dialog set and the build
// dialog open them.
#pragma once

#include <QImage>
#include <cstdint>

class QWidget;

namespace tuvo {

struct TFramePictureChoice;
struct TResizeCanvasChoice;

// The pixel editor over choice.Picture (its Delay shown and taken back); true on OK
// with the edited picture in choice.Picture.
bool RunFramePictureEditor(QWidget* parent, TFramePictureChoice& choice);

// "Resize Canvas", with the crop dialog over choice.CurrentPicture when there is one;
// true on OK with the size, mode, filter and crop rectangle in choice.
bool RunResizeCanvas(QWidget* parent, TResizeCanvasChoice& choice);

// The build dialog's icon in the pixel editor (no project, no delay). keyColour is a
// screen colour, -1 for none; both are taken back on OK.
bool EditIconPicture(QImage& icon, int32_t& keyColour, QWidget* parent);

}  // namespace tuvo
