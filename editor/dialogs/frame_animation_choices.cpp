/*
 * Wraps several dialogs as plain functions that return true only when the user's choice was taken
 * over. Each builds its dialog as a local object, sets the public controls, runs it and reads them
 * while the object still exists. The results are written after the last check, so on false the
 * caller's values are as they were. The movement dialog differs in that it is run by its own
 * Execute, which needs the editor and the animation.
 */
#include "editor/dialogs/frame_animation_choices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

#include "editor/dialogs/add_event.h"
#include "editor/dialogs/add_frame.h"
#include "editor/dialogs/add_url.h"
#include "editor/dialogs/resources_import.h"
#include "editor/dialogs/select_movement.h"
#include "editor/dialogs/select_position.h"
#include "editor/user_prompts.h"
#include "editor/widgets/item_radio_group.h"
#include "model/target_settings.h"

namespace tuvo {

namespace {

QString Q(const std::string& s) { return QString::fromLocal8Bit(s.c_str()); }
std::string S(const QString& s) { return s.toLocal8Bit().toStdString(); }

}  // namespace

bool RunAddFramesDialog(QWidget* parent, TAddFramesChoice& choice) {
  TfmAddFrame fm(parent);
  fm.edAfter->setValue(choice.InsertAfter);
  // Files already in the record are only a starting list. On OK the record's list is replaced by
  // the dialog's, not extended.
  if (!choice.Files.empty()) fm.AddFiles(TStrings(choice.Files.begin(), choice.Files.end()));
  if (Dialogs().RunModal(fm) != QDialog::Accepted) return false;
  const TStrings files = fm.Files();
  choice.Files.assign(files.begin(), files.end());
  // The delay is passed on as the text typed, without being parsed, while the insert position is a
  // number.
  choice.Delay = S(fm.edDelay->text());
  choice.InsertAfter = fm.edAfter->value();
  choice.Position = fm.RGPosition->ItemIndex();
  choice.Space = fm.RGSpace->ItemIndex();
  choice.FillColour = static_cast<int32_t>(fm.Shape1->Colour());
  return true;
}

bool RunAddURLDialog(QWidget* parent, const std::string& caption, std::string& url) {
  TfmAddURL fm(parent);
  // An empty caption leaves the dialog its own title.
  if (!caption.empty()) fm.setWindowTitle(Q(caption));
  fm.edURL->setText(Q(url));
  if (Dialogs().RunModal(fm) != QDialog::Accepted) return false;
  url = S(fm.edURL->text());
  return true;
}

bool RunAddAnimationDialog(QWidget* parent, TAddAnimationChoice& choice) {
  TfmAddEvent fm(parent);
  // Plugins and titles have to be in place before FormShow is called. As it runs once here and
  // again when the dialog appears, it must bear being repeated.
  fm.Plugins = choice.Plugins;
  for (const std::string& title : choice.Titles) fm.CBTitle->addItem(Q(title));
  fm.FormShow();  // showing it does the same again
  if (Dialogs().RunModal(fm) != QDialog::Accepted) return false;
  choice.FileName = S(fm.edFilename->text());
  choice.UseAnimation = fm.CBUseImage->isChecked();
  choice.TitleIndex = fm.CBTitle->currentIndex();
  // With nothing selected the index is -1, which becomes 0, the first event type. TitleIndex is
  // not adjusted in this way and can be -1.
  choice.EventType = std::max(0, fm.RGEventType->ItemIndex());
  return true;
}

bool RunResourcesImportDialog(QWidget* parent, TResourcesImportChoice& choice) {
  TfmResourcesImport fm(parent);
  fm.CBAnimations->setChecked(choice.Animations);
  fm.CBSounds->setChecked(choice.Sounds);
  if (Dialogs().RunModal(fm) != QDialog::Accepted) return false;
  choice.Animations = fm.CBAnimations->isChecked();
  choice.Sounds = fm.CBSounds->isChecked();
  return true;
}

bool RunSelectPositionDialog(QWidget* parent, TStartPositionChoice& choice) {
  TfmSelectPosition2 fm(parent);
  fm.Plugins = choice.Plugins;
  // Left and Top travel as text in both directions; they are not checked for being numbers here.
  fm.edLeft->setText(Q(choice.Left));
  fm.edTop->setText(Q(choice.Top));
  fm.FormShow();
  if (Dialogs().RunModal(fm) != QDialog::Accepted) return false;
  choice.Left = S(fm.edLeft->text());
  choice.Top = S(fm.edTop->text());
  return true;
}

bool RunSelectMovementDialog(QWidget* parent, TMovementChoice& choice) {
  // Execute takes references, so both pointers must be set; otherwise the dialog is not shown and
  // the call counts as cancelled.
  if (!choice.Editor || !choice.Animation) return false;
  TfmSelectMovement fm(parent);
  if (fm.Execute(*choice.Editor, *choice.Animation) != QDialog::Accepted) return false;
  // OK without a selected movement counts as cancelled. The index would be -1, and the cast below
  // would turn it into kind 255.
  if (fm.CBMovement->currentIndex() < 0) return false;
  choice.Kind = static_cast<uint8_t>(fm.CBMovement->currentIndex());
  // However the dialog was closed with OK, the block is what the controls hold.
  choice.Data = WriteMovementRows(fm.Rows());
  return true;
}

}  // namespace tuvo
