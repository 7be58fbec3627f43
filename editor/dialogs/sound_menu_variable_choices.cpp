/*
 * Runs five small dialogs on behalf of the project window, each as one blocking call. A choice
 * structure carries the starting values in, the dialog is created on the stack and filled before
 * RunModal, and its controls are read before it goes out of scope. Cancelling leaves the choice as
 * it came.
 */
#include "editor/dialogs/sound_menu_variable_choices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <algorithm>

#include "editor/dialogs/add_playlist.h"
#include "editor/dialogs/add_sound.h"
#include "editor/dialogs/assign_sound.h"
#include "editor/dialogs/dialog_heading.h"
#include "editor/dialogs/edit_variable.h"
#include "editor/dialogs/new_menu.h"
#include "editor/user_prompts.h"
#include "model/variable_edit.h"
#include "util/file_helpers.h"

namespace tuvo {

TAddSoundAnswer RunAddSoundDialog(QWidget* parent, TAddSoundChoice& choice) {
  TfmAddSound fm(parent);
  for (const auto& name : choice.ProjectSounds) fm.LBWavs->addItem(QPath(name));
  fm.LBWavs->setEnabled(!choice.ProjectSounds.empty());
  fm.edSoundName->setText(QPath(choice.Name));
  // Modes count from 1 and list items from 0: mode 3 selects item 2. A mode outside 1 to 4 falls
  // back to the first item.
  fm.SetPlayModeItem(choice.Mode >= 1 && choice.Mode <= 4 ? choice.Mode - 1 : 0);
  fm.btnRemove->setEnabled(choice.RemoveEnabled);
  const int result = Dialogs().RunModal(fm);
  if (result == TfmAddSound::kRemoveResult) {
    // Remove answered No keeps the name: nothing is to change.
    if (!fm.edSoundName->text().isEmpty()) return TAddSoundAnswer::Cancel;
    choice.Name.clear();
    return TAddSoundAnswer::Remove;
  }
  if (result != QDialog::Accepted) return TAddSoundAnswer::Cancel;
  choice.Name = SPath(fm.edSoundName->text());
  // The way back: item 2 becomes mode 3, and no selection (-1) is raised to 0 and so becomes mode
  // 1.
  choice.Mode = static_cast<uint8_t>(std::max(fm.PlayModeItem(), 0) + 1);
  return TAddSoundAnswer::Ok;
}

bool RunAssignSoundDialog(QWidget* parent, TAssignSoundChoice& choice) {
  TfmAssignSound fm(parent);
  fm.SetSound(choice.SoundIndex, choice.FileName);
  fm.Animations = choice.Animations;
  return Dialogs().RunModal(fm) == QDialog::Accepted;
}

bool RunMenuItemDialog(QWidget* parent, TMenuItemChoice& choice) {
  TfmNewMenu fm(parent);
  fm.Editor = choice.Editor;
  for (const auto& p : choice.Parents) fm.CBSubMenu->addItem(Q8(p));
  // An index out of range, such as 5 among three parents, selects the first parent; an empty list
  // selects nothing.
  fm.CBSubMenu->setCurrentIndex(choice.ParentIndex >= 0 && choice.ParentIndex < fm.CBSubMenu->count()
                                    ? choice.ParentIndex
                                    : (fm.CBSubMenu->count() > 0 ? 0 : -1));
  fm.edMenuCaption->setText(Q8(choice.Caption));
  // A missing or empty picture leaves the dialog's own picture as it was created.
  if (choice.Picture && !choice.Picture->Empty()) fm.Picture->Assign(*choice.Picture);
  fm.CBTransparent->setChecked(choice.Transparent);
  fm.SetKeyColor(choice.KeyColour);
  fm.CBEnabled->setChecked(choice.Enabled);
  fm.CBVisible->setChecked(choice.Visible);
  fm.ScriptId = choice.ScriptId;
  // Without a ChooseScript the dialog keeps whatever handler it already has.
  if (choice.ChooseScript) fm.OnEditScriptRequest = choice.ChooseScript;
  if (Dialogs().RunModal(fm) != QDialog::Accepted) return false;
  choice.Caption = S8(fm.edMenuCaption->text());
  choice.ParentIndex = fm.CBSubMenu->currentIndex();
  if (fm.Picture->Empty()) {
    choice.Picture.reset();
  } else {
    // A new bitmap is made instead of assigning into the old one, so whoever else shares the old
    // picture keeps it unchanged. An emptied picture comes back as null, not as an empty bitmap.
    choice.Picture = std::make_shared<TRVBitmap>();
    choice.Picture->Assign(*fm.Picture);
  }
  choice.Transparent = fm.CBTransparent->isChecked();
  choice.KeyColour = fm.KeyColor();
  choice.Enabled = fm.CBEnabled->isChecked();
  choice.Visible = fm.CBVisible->isChecked();
  choice.ScriptId = fm.ScriptId;
  return true;
}

bool RunPlaylistDialog(QWidget* parent, TPlaylistChoice& choice) {
  TfmAddPlaylist fm(parent);
  fm.edPlaylistTitle->setText(Q8(choice.Title));
  fm.Description->setPlainText(Q8(choice.Description));
  fm.CBPlayRandom->setChecked(choice.PlayRandom);
  for (const auto& a : choice.Available) fm.LBAvail->addItem(Q8(a));
  for (const auto& e : choice.Selected) fm.LBSelected->addItem(Q8(e));
  fm.Reserved = choice.Reserved;
  // Comes after all the filling, so the button is judged by what the dialog opens with.
  fm.UpdateOkButton();
  if (Dialogs().RunModal(fm) != QDialog::Accepted) return false;
  choice.Title = S8(fm.edPlaylistTitle->text());
  choice.Description = S8(fm.Description->toPlainText());
  choice.PlayRandom = fm.CBPlayRandom->isChecked();
  // Rebuilt from the list rows in the order shown; removing every row gives an empty playlist.
  choice.Selected.clear();
  for (int i = 0; i < fm.LBSelected->count(); ++i) choice.Selected.push_back(S8(fm.LBSelected->item(i)->text()));
  choice.Reserved = fm.Reserved;
  return true;
}

bool RunVariableDialog(QWidget* parent, TVariableChoice& choice) {
  TfmEditVariable fm(parent);
  fm.Project = choice.Project;
  fm.OldName = choice.OldName;
  fm.edVariableName->setText(Q8(choice.Name));
  // Type 1 is text and everything else counts as a number. Only the edit of that type is filled, a
  // number being parsed from its stored text.
  fm.CBVariableType->setCurrentIndex(choice.ValueType == 1 ? 1 : 0);
  if (choice.ValueType == 1)
    fm.edTextDefaultValue->setText(Q8(choice.Value));
  else
    fm.edNumberDefaultValue->setValue(SafeStrToInt(choice.Value));
  if (Dialogs().RunModal(fm) != QDialog::Accepted) return false;
  choice.Name = S8(fm.edVariableName->text());
  // The type is settled first because it decides which edit is read. After a switch from number to
  // text the value comes from the text edit, and what the number edit holds is dropped.
  choice.ValueType = fm.CBVariableType->currentIndex() == 1 ? 1 : 0;
  choice.Value =
      choice.ValueType == 1 ? S8(fm.edTextDefaultValue->text()) : std::to_string(fm.edNumberDefaultValue->value());
  return true;
}

}  // namespace tuvo
