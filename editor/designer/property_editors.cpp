/*
 * Runs one modal dialog per kind of property and copies the outcome into the part passed in. Each
 * function fills its dialog from the current value and leaves at once when it is not accepted, so
 * the write-back happens only after OK. Most report a change on any OK, even with the same value;
 * the page and movie editors return what applying the choice reports.
 */
#include "editor/designer/property_editors.h"

#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "editor/designer/choosers.h"
#include "editor/translate_form.h"
#include "editor/user_prompts.h"
#include "util/colors.h"
#include "util/stream.h"

namespace tuvo::editor {

namespace {

QString Text8(const std::string& s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }
std::string From8(const QString& s) { return s.toLatin1().toStdString(); }

}  // namespace

bool EditPage(QWidget* parent, TMyHTMLFile& page) {
  TfmChooseHTML chooser(parent);
  chooser.SetChoice(page.Mode != 2, Text8(page.FileName), Text8(page.URL));
  if (Dialogs().RunModal(chooser) != QDialog::Accepted) return false;
  // Applying the choice can still fail after OK. The error is then shown and false returned, so
  // the inspector does not announce a change.
  try {
    return ApplyHTMLChoice(page, chooser.Choice());
  } catch (const EStreamError& e) {
    AskUser().Message(QString::fromLocal8Bit(e.what()), MessageKind::Error);
    return false;
  }
}

bool EditMovie(QWidget* parent, TMyFlashFile& movie) {
  TfmChooseFlash chooser(parent);
  chooser.SetChoice(movie.Mode != 2, Text8(movie.FileName), Text8(movie.URL));
  if (Dialogs().RunModal(chooser) != QDialog::Accepted) return false;
  try {
    return ApplyFlashChoice(movie, chooser.Choice());
  } catch (const EStreamError& e) {
    AskUser().Message(QString::fromLocal8Bit(e.what()), MessageKind::Error);
    return false;
  }
}

bool EditPicture(QWidget* parent, TMyFormBackground& picture) {
  TfmLoadPicture dialog(parent);
  dialog.Filter = QString::fromLatin1(kBackgroundFilter);
  dialog.Picture.Open(picture);
  if (Dialogs().RunModal(dialog) != QDialog::Accepted) return false;
  // The part gets its new picture here, from the dialog's own Picture object.
  dialog.Picture.ApplyTo(picture);
  return true;
}

bool EditFont(QWidget* parent, TMyFont& font) {
  QFont f(Text8(font.Name));
  // A negative Height is a size in pixels and wins over Size, which is in points. With neither
  // usable, the font keeps Qt's default size.
  if (font.Height < 0)
    f.setPixelSize(-font.Height);
  else if (font.Size > 0)
    f.setPointSize(font.Size);
  f.setBold(font.Bold);
  f.setItalic(font.Italic);
  f.setUnderline(font.Underline);
  f.setStrikeOut(font.StrikeOut);
  QFontDialog dialog(f, parent);
  if (Dialogs().RunModal(dialog) != QDialog::Accepted) return false;
  const QFont chosen = dialog.selectedFont();
  font.Name = From8(chosen.family());
  font.Bold = chosen.bold();
  font.Italic = chosen.italic();
  font.Underline = chosen.underline();
  font.StrikeOut = chosen.strikeOut();
  // pixelSize is -1 for a font sized in points, so its sign tells which unit was chosen. The other
  // field is derived at 96 dots per inch with rounding, which keeps the two in step: 13 pixels
  // give 984 / 96 = 10 points, and 10 points give 996 / 72 = 13 pixels, stored as -13.
  if (chosen.pixelSize() > 0) {
    font.Height = -chosen.pixelSize();
    font.Size = (chosen.pixelSize() * 72 + 48) / 96;
  } else {
    font.Size = chosen.pointSize();
    font.Height = -((chosen.pointSize() * 96 + 36) / 72);
  }
  return true;
}

bool EditStrings(QWidget* parent, const QString& caption, TStrings& lines) {
  QDialog dialog(parent);
  dialog.setWindowTitle(caption);
  auto* layout = new QVBoxLayout(&dialog);
  auto* edit = new QPlainTextEdit(&dialog);
  edit->setObjectName("Lines");
  QStringList text;
  for (const auto& l : lines) text << Text8(l);
  edit->setPlainText(text.join(QLatin1Char('\n')));
  layout->addWidget(edit);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  TranslateForm(&dialog);
  if (Dialogs().RunModal(dialog) != QDialog::Accepted) return false;
  TStrings result;
  const QString all = edit->toPlainText();
  // Splitting an empty text would give one empty line, so it is kept apart to produce an empty
  // list. A trailing line break does count, as an empty last line.
  if (!all.isEmpty())
    for (const QString& l : all.split(QLatin1Char('\n'))) result.push_back(From8(l));
  lines = std::move(result);
  return true;
}

bool EditColour(QWidget* parent, TColor& colour) {
  QColorDialog dialog(ColorToQColor(colour), parent);
  if (Dialogs().RunModal(dialog) != QDialog::Accepted) return false;
  colour = QColorToColor(dialog.selectedColor());
  return true;
}

}  // namespace tuvo::editor
