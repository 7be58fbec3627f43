/*
 * Keeps a list of the project's sounds in which the row number is the sound's index in the model.
 * Adding and deleting go to the model, which reports back through OnSoundAdded and OnSoundDeleted,
 * and those callbacks change the rows. Fill rebuilds the list by the same path, so the order stays
 * the same. Playing, deleting and assigning start from SelectedIndex and do nothing without a
 * selection. A successful add goes straight on to assigning the new sound.
 */
#include "editor/pages/sounds_page.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <exception>

#include "editor/pages/page_panels.h"
#include "editor/project_dialogs.h"
#include "editor/project_window.h"
#include "editor/translate_form.h"
#include "editor/user_prompts.h"
#include "util/settings.h"

namespace tuvo {

// Captions and patterns alternate, separated by "|"; the extensions within one pattern are
// separated by ";".
const char TSoundsPage::kSoundFilter[] =
    "All supported media files|*.MID;*.MP3;*.WAV;*.MOD;*.S3M;*.ITZ;*.XM;*.MPP|Midi Files|*.MID|WAV Files|*.WAV|"
    "MOD Files|*.MOD|S3M Files|*.S3M|ITZ Files|*.ITZ|XM Files|*.XM|MPP Files|*.MPP|MP3 Files|*.MP3";

TSoundsPage::TSoundsPage(TfmProject& window, QWidget* sheet) : QWidget(sheet), window_(window) {
  setObjectName(QStringLiteral("PNSounds"));
  auto* outer = new QVBoxLayout(sheet);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(this);
  auto* layout = new QVBoxLayout(this);
  AddPageHeading(this, layout, "Sounds", "Add or remove sound for your deskling project.");
  auto* row = new QHBoxLayout;
  layout->addLayout(row, 1);
  QVBoxLayout* column = AddCommandColumn(this, row);
  SBPlaySound = AddPageButton(this, column, "SBPlaySound", "Play Sound", "Play sound");
  SBAddSound = AddPageButton(this, column, "SBAddSound", "Add Sound",
                             "Add a supported sound to list so you can select it for your animation");
  SBDeleteSound = AddPageButton(this, column, "SBDeleteSound", "Delete Sound", "Delete sound from list");
  SBAssignSound = AddPageButton(this, column, "SBAssignSound", "Assign Sound",
                                "Click here to asssign current sound on your animation");
  SBStopSound = AddPageButton(this, column, "SBStopSound", "Stop Sound",
                              "Click here to asssign current sound on your animation");
  column->addStretch(1);
  LBSound = new QTreeWidget(this);
  LBSound->setObjectName(QStringLiteral("LBSound"));
  LBSound->setRootIsDecorated(false);
  LBSound->setHeaderLabels({QStringLiteral("Filename"), QStringLiteral("Size")});
  LBSound->setColumnWidth(0, 150);
  LBSound->setColumnWidth(1, 80);
  row->addWidget(LBSound, 1);
  // Add and Stop need no selection and stay enabled.
  for (QPushButton* b : {SBPlaySound, SBDeleteSound, SBAssignSound}) b->setEnabled(false);

  connect(SBPlaySound, &QPushButton::clicked, this, [this] { SBPlaySoundClick(); });
  connect(SBAddSound, &QPushButton::clicked, this, [this] { SBAddSoundClick(); });
  connect(SBDeleteSound, &QPushButton::clicked, this, [this] { SBDeleteSoundClick(); });
  connect(SBAssignSound, &QPushButton::clicked, this, [this] { SBAssignSoundClick(); });
  connect(SBStopSound, &QPushButton::clicked, this, [this] { SBStopSoundClick(); });
  connect(LBSound, &QTreeWidget::itemSelectionChanged, this, [this] { LBSoundSelectItem(); });
  connect(LBSound, &QTreeWidget::itemDoubleClicked, this, [this] { SBAssignSoundClick(); });

  TKPFEditor& e = window_.Project();
  // Both callbacks capture this page, so it has to exist for as long as the model can call them.
  e.OnSoundAdded = [this](const std::string& fileName, int32_t size) { SoundAdded(fileName, size); };
  e.OnSoundDeleted = [this](int32_t index) { SoundDeleted(index); };
}

int32_t TSoundsPage::SelectedIndex() const {
  const QList<QTreeWidgetItem*> selected = LBSound->selectedItems();
  if (selected.isEmpty()) return -1;
  const int32_t row = LBSound->indexOfTopLevelItem(selected.front());
  // Rows and sounds can briefly differ in number; a row past the end of the model counts as no
  // selection, which keeps later indexing into Sounds within bounds.
  return row < static_cast<int32_t>(window_.Project().Sounds.size()) ? row : -1;
}

void TSoundsPage::SelectIndex(int32_t index) {
  LBSound->clearSelection();
  // An index outside the list, -1 included, gives a null item and so just clears the selection.
  if (QTreeWidgetItem* item = LBSound->topLevelItem(index)) {
    LBSound->setCurrentItem(item);
    item->setSelected(true);
  }
  LBSoundSelectItem();
}

void TSoundsPage::LBSoundSelectItem() {
  const bool selected = SelectedIndex() >= 0;
  for (QPushButton* b : {SBPlaySound, SBDeleteSound, SBAssignSound}) b->setEnabled(selected);
}

void TSoundsPage::SBAddSoundClick() {
  const QString file = Dialogs().AskFileName(&window_, FileQuestion::Open,
                                             AnsiText(ReadRegString("SoundDir", "")), QString::fromLatin1(kSoundFilter));
  if (file.isEmpty()) return;
  TKPFEditor& e = window_.Project();
  // The count taken before the call is how success is told: if it has not grown after AddSound,
  // the add failed.
  const size_t before = e.Sounds.size();
  // Recorded first, so that the notification already offers the undo.
  const std::string name = file.toLocal8Bit().toStdString();
  window_.RecordSoundAdded(name);
  e.AddSound(name);
  if (e.Sounds.size() == before) {
    // Nothing was added: an undo must not remove an older sound of the same name.
    window_.Undo() = UndoRecord();
    AskUser().Message(QString::fromLocal8Bit(e.LastCommandError().c_str()), MessageKind::Error);
    return;
  }
  // The folder is remembered only after a successful add, so a rejected file does not change where
  // the next question starts.
  WriteRegString("SoundDir", QFileInfo(file).absolutePath().toLocal8Bit().toStdString());
  // The new sound is expected at the end: with five sounds now present, index 4 is selected. The
  // assign step then works on that selection, and returns at once if the project has no
  // animations.
  SelectIndex(static_cast<int32_t>(e.Sounds.size()) - 1);
  SBAssignSoundClick();
}

void TSoundsPage::SBPlaySoundClick() {
  const int32_t index = SelectedIndex();
  if (index < 0) return;
  TKPFEditor& e = window_.Project();
  e.StopAnimation();
  // A sound that cannot be played may throw; the error is shown as a message and does not leave
  // the click handler.
  try {
    e.PlaySound(index, 1);
  } catch (const std::exception& error) {
    AskUser().Message(QString::fromLocal8Bit(error.what()), MessageKind::Error);
  }
}

void TSoundsPage::SBStopSoundClick() { window_.Project().StopSounds(); }

void TSoundsPage::SBDeleteSoundClick() {
  const int32_t index = SelectedIndex();
  if (index < 0) return;
  TKPFEditor& e = window_.Project();
  // The deletion may not take place, and then the undo record and the modified mark are left
  // alone.
  const size_t before = e.Sounds.size();
  e.DeleteSound(index);
  if (e.Sounds.size() != before) {
    // Frame records of the undo hold sound indexes that moved.
    window_.Undo() = UndoRecord();
    window_.SetModified(true);
  }
  SBPlaySound->setEnabled(false);
  SBDeleteSound->setEnabled(false);
  // The rows below a deleted sound have moved up, so the old selection would point at a different
  // sound.
  LBSound->clearSelection();
  e.RebuildMenus();
  e.Refresh();
}

void TSoundsPage::SBAssignSoundClick() {
  const int32_t index = SelectedIndex();
  TKPFEditor& e = window_.Project();
  // The index is checked before it is used on Sounds below.
  if (e.Animations.empty() || index < 0) return;
  TAssignSoundChoice choice;
  choice.FileName = e.Sounds[static_cast<size_t>(index)]->FileName;
  choice.SoundIndex = index;
  // The dialog gets plain pointers; the project keeps ownership of the animations.
  for (const auto& a : e.Animations) choice.Animations.push_back(a.get());
  if (!ProjectDialogs().AssignSound(&window_, choice)) return;
  // The current frame is selected again, because the dialog may have changed the sound assigned to
  // it.
  if (const TTuvoEvent* a = e.CurrentAnimation()) e.SelectFrame(a->FrameIndex);
  window_.Refresh(ProjectView::ShownAnimation);
  window_.SetModified(true);
}

// Appending at the end keeps row and sound index equal, provided that calls come in model order.
void TSoundsPage::SoundAdded(const std::string& fileName, int32_t size) {
  auto* item = new QTreeWidgetItem(QStringList{AnsiText(fileName), QString::number(size)});
  LBSound->addTopLevelItem(item);
}

// takeTopLevelItem detaches the row and hands over its ownership, so it has to be deleted here.
// For an index without a row it returns null, and deleting null does nothing. Later rows move up
// by one, like the sounds after the removed one.
void TSoundsPage::SoundDeleted(int32_t index) { delete LBSound->takeTopLevelItem(index); }

void TSoundsPage::Clear() {
  LBSound->clear();
  LBSoundSelectItem();
}

void TSoundsPage::Fill() {
  LBSound->clear();
  // Uses the same call as the add notification, so refilled and newly added rows look alike.
  for (const auto& s : window_.Project().Sounds) SoundAdded(s->FileName, s->Size);
  LBSoundSelectItem();
}

}  // namespace tuvo
