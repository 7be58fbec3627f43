/*
 * Runs the pixel editor and the canvas dialog for callers that hold only plain data. Each function
 * copies its input into a dialog, runs it modally and writes results back after acceptance, so a
 * cancelled run leaves the caller's values untouched.
 */
#include "editor/pixel_editor/frame_editing.h"

#include <QLabel>
#include <QLineEdit>

#include "editor/pixel_editor/crop_area_dialog.h"
#include "editor/pixel_editor/frame_properties.h"
#include "editor/pixel_editor/resize_canvas_dialog.h"
#include "editor/project_dialogs.h"
#include "editor/user_prompts.h"

namespace tuvo {

namespace {
QString Latin1(const std::string& s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }
}  // namespace

bool RunFramePictureEditor(QWidget* parent, TFramePictureChoice& choice) {
  if (!choice.Picture) return false;
  TfmFrameProperties editor(parent);
  editor.Editor = choice.Editor;
  editor.lbFrame->setText(Latin1(choice.FrameCaption));
  CopyRVBitmap(*choice.Picture, editor.Bitmap);
  editor.Bitmap.Delay = choice.Picture->Delay;
  if (!editor.Execute()) return false;
  // The result goes into a new bitmap and replaces the pointer, so others who share the old
  // picture keep it unedited. The delay and reference count are set explicitly to carry them over.
  auto edited = std::make_shared<TRVBitmap>();
  CopyRVBitmap(editor.Bitmap, *edited);
  edited->Delay = editor.Bitmap.Delay;
  edited->RefCount = choice.Picture->RefCount;
  choice.Picture = std::move(edited);
  return true;
}

bool RunResizeCanvas(QWidget* parent, TResizeCanvasChoice& choice) {
  // Declared before the dialog that gets its address, so it is destroyed after it. Without a
  // picture the dialog gets a null pointer instead.
  TfmSetArea area(parent);
  if (choice.CurrentPicture) area.SetPicture(*choice.CurrentPicture);
  TfmResizeCanvas dialog(choice.CurrentPicture ? &area : nullptr, parent);
  dialog.SetCanvasSize(choice.Width, choice.Height);
  if (Dialogs().RunModal(dialog) != QDialog::Accepted) return false;
  choice.Width = dialog.CanvasWidth();
  choice.Height = dialog.CanvasHeight();
  choice.Mode = dialog.ResizeMode();
  choice.Filter = dialog.FilterIndex();
  choice.Crop = dialog.Crop;
  return true;
}

bool EditIconPicture(QImage& icon, int32_t& keyColour, QWidget* parent) {
  if (icon.isNull()) return false;
  TfmFrameProperties editor(parent);
  editor.lbFrame->setText(QStringLiteral("Icon"));
  // An icon has no delay; the disabled field also keeps the editor from giving it the focus.
  editor.edDelay->setEnabled(false);
  editor.Bitmap.Assign(icon.convertToFormat(QImage::Format_ARGB32));
  if (keyColour != -1) {
    editor.Bitmap.Transparent = true;
    editor.Bitmap.TransparentColor = ColorToPixel(keyColour);
  }
  if (!editor.Execute()) return false;
  icon = editor.Bitmap.ToImage();
  // If the user made the icon opaque, the key comes back as -1, the same value that means no key
  // on entry.
  keyColour = editor.Bitmap.Transparent ? PixelToColor(editor.Bitmap.TransparentColor) : -1;
  return true;
}

}  // namespace tuvo
