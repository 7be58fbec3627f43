/*
 * Shows the project's playlists in a list and edits them in place, without undo steps. List rows
 * follow the order of the model's playlists, so a row number doubles as a model index. Playlists
 * refer to each other by name in their entries, so adding or changing one includes a search for
 * loops and, after a rename, a pass over the other playlists' entries. Saving an edit refills the
 * whole list, while a deletion takes out just its row.
 */
#include "editor/pages/playlist_page.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <set>

#include "editor/data_module.h"
#include "editor/pages/page_panels.h"
#include "editor/project_dialogs.h"
#include "editor/project_window.h"
#include "editor/translate_form.h"
#include "editor/user_prompts.h"

namespace tuvo {
namespace {

constexpr int kPlaylistImage = 32;

std::string Reference(const std::string& name) { return "<<" + name + ">>"; }

// The playlist an entry names, or null for an animation's name.
const TPlayList* Referenced(const TKPF& project, const std::string& entry) {
  // "<<Idle>>" has 8 characters, so the name is the 4 that start at position 2. The bare "<<>>"
  // passes too and looks up an empty name.
  if (entry.size() < 4 || entry.compare(0, 2, "<<") != 0 || entry.compare(entry.size() - 2, 2, ">>") != 0)
    return nullptr;
  const std::string name = entry.substr(2, entry.size() - 4);
  // The search runs to the end, so the last playlist wins if two share a name. Marked text that
  // matches no playlist gives null, just as an animation name does.
  const TPlayList* found = nullptr;
  for (const auto& p : project.Playlists)
    if (SameText(p->Name, name)) found = p.get();
  return found;
}

}  // namespace

bool PlaylistReaches(const TKPF& project, const TPlayList& from, const TPlayList& target) {
  // Playlists already expanded. Without this set, a loop in the stored data that misses target
  // would keep the search running for ever.
  std::set<const TPlayList*> seen;
  std::vector<const TPlayList*> open{&from};
  while (!open.empty()) {
    const TPlayList* p = open.back();
    open.pop_back();
    // Tested before the entries are read, so a playlist reaches itself even when it is empty.
    if (p == &target) return true;
    if (!seen.insert(p).second) continue;
    for (const std::string& entry : p->Entries)
      if (const TPlayList* next = Referenced(project, entry)) open.push_back(next);
  }
  return false;
}

TPlaylistPage::TPlaylistPage(TfmProject& window, QWidget* sheet) : QWidget(sheet), window_(window) {
  setObjectName(QStringLiteral("PNPlaylist"));
  auto* outer = new QVBoxLayout(sheet);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(this);
  auto* layout = new QVBoxLayout(this);
  AddPageHeading(this, layout, "Playlist", "Create or modify playlist for your deskling project.");
  auto* row = new QHBoxLayout;
  layout->addLayout(row, 1);
  QVBoxLayout* column = AddCommandColumn(this, row);
  SBAddPlaylist = AddPageButton(this, column, "SBAddPlaylist", "Add Playlist", "Add a new event playlist");
  SBDeletePlaylist = AddPageButton(this, column, "SBDeletePlaylist", "Delete Playlist", "Delete an event playlist", 1);
  SBModifyPlaylist = AddPageButton(this, column, "SBModifyPlaylist", "Modify Playlist", "Modify selected playlist", 1);
  column->addStretch(1);
  PlayList = new QListWidget(this);
  PlayList->setObjectName(QStringLiteral("PlayList"));
  row->addWidget(PlayList, 1);
  // Nothing is selected yet; PlayListSelectItem turns both buttons on once a playlist is.
  SBDeletePlaylist->setEnabled(false);
  SBModifyPlaylist->setEnabled(false);

  connect(SBAddPlaylist, &QPushButton::clicked, this, [this] { SBAddPlaylistClick(false); });
  connect(SBModifyPlaylist, &QPushButton::clicked, this, [this] { SBAddPlaylistClick(true); });
  connect(SBDeletePlaylist, &QPushButton::clicked, this, [this] { SBDeletePlaylistClick(); });
  connect(PlayList, &QListWidget::itemSelectionChanged, this, [this] { PlayListSelectItem(); });
  connect(PlayList, &QListWidget::itemDoubleClicked, this, [this] { SBAddPlaylistClick(true); });
}

int32_t TPlaylistPage::SelectedIndex() const {
  const QList<QListWidgetItem*> selected = PlayList->selectedItems();
  if (selected.isEmpty()) return -1;
  const int32_t row = PlayList->row(selected.front());
  // A row beyond the model's end counts as no selection, so callers can index Playlists with any
  // result that isn't negative.
  return row < static_cast<int32_t>(window_.Project().Playlists.size()) ? row : -1;
}

void TPlaylistPage::PlayListSelectItem() {
  const bool selected = SelectedIndex() >= 0;
  SBDeletePlaylist->setEnabled(selected);
  SBModifyPlaylist->setEnabled(selected);
}

// The form is a copy, so cancelling at any point leaves the model untouched. The same path serves
// both commands: edited is null when a playlist is being added.
void TPlaylistPage::SBAddPlaylistClick(bool modify) {
  TKPFEditor& e = window_.Project();
  const int32_t index = SelectedIndex();
  if (modify && index < 0) return;
  TPlayList* edited = modify ? e.Playlists[static_cast<size_t>(index)].get() : nullptr;
  TPlaylistChoice form;
  for (const auto& a : e.Animations) form.Available.push_back(a->Name);
  if (edited) {
    form.Title = edited->Name;
    form.Description = edited->Description;
    form.Selected = edited->Entries;
    form.Reserved = edited->Reserved;
    // Only the stored value 1 counts as random; any other number shows as off and is saved back as
    // 0.
    form.PlayRandom = edited->PlayRandom == 1;
  } else {
    // With two playlists the suggestion is "Playlist - 3". It may already be in use after
    // deletions, which the name check below catches.
    form.Title = "Playlist - " + std::to_string(e.Playlists.size() + 1);
  }
  // Never one that leads back here: no playlist can hold itself, at any depth.
  for (const auto& p : e.Playlists)
    if (p.get() != edited && (!edited || !PlaylistReaches(e, *p, *edited))) form.Available.push_back(Reference(p->Name));
  // Asks again with the same form while the name is taken, so the user's other changes survive.
  // The edited playlist is left out of the check and may keep its own name.
  for (;;) {
    if (!ProjectDialogs().EditPlaylist(&window_, form)) return;
    const std::string& title = form.Title;
    bool taken = false;
    for (const auto& p : e.Playlists) taken = taken || (p.get() != edited && SameText(p->Name, title));
    if (!taken) break;
    AskUser().Message(TranslateQText(QStringLiteral("Playlist name already exists")), MessageKind::Error);
  }
  TPlayList* target = edited;
  if (!target) {
    e.Playlists.push_back(NewPlayList());
    target = e.Playlists.back().get();
  }
  // Copied before the name is overwritten, because the rename pass below searches for the old
  // reference.
  const std::string oldName = target->Name;
  // Set before the entries are filtered: Referenced looks names up in the model, so it must find
  // this playlist under its new name.
  target->Name = form.Title;
  target->Description = form.Description;
  target->PlayRandom = form.PlayRandom ? 1 : 0;
  target->Reserved = form.Reserved;
  target->Entries.clear();
  for (const std::string& text : form.Selected) {
    // When A is edited without a rename, "<<B>>" is skipped if B holds "<<A>>", since B then
    // reaches A. Names that match no playlist give null and are kept.
    const TPlayList* named = Referenced(e, text);
    // An entry that would lead back to this playlist is dropped.
    if (named && PlaylistReaches(e, *named, *target)) continue;
    target->Entries.push_back(text);
  }
  // Other playlists that held the old name keep holding this one.
  if (edited && oldName != target->Name)
    for (const auto& p : e.Playlists)
      for (std::string& entry : p->Entries)
        if (p.get() != target && SameText(entry, Reference(oldName))) entry = Reference(target->Name);
  // Clearing the list drops the selection, so both playlist buttons are off after a save.
  Fill();
  window_.SetModified(true);
}

void TPlaylistPage::SBDeletePlaylistClick() {
  const int32_t index = SelectedIndex();
  if (index < 0) return;
  TKPFEditor& e = window_.Project();
  // The model shrinks before the row goes, so a selection signal raised by takeItem is checked
  // against the new count.
  e.Playlists.erase(e.Playlists.begin() + index);
  // takeItem hands the item over to the caller, which must delete it.
  delete PlayList->takeItem(index);
  window_.SetModified(true);
  SBDeletePlaylist->setEnabled(false);
}

void TPlaylistPage::Fill() {
  PlayList->clear();
  for (const auto& p : window_.Project().Playlists)
    PlayList->addItem(new QListWidgetItem(DM().ImageList.Icon(kPlaylistImage), AnsiText(p->Name)));
  PlayListSelectItem();
}

}  // namespace tuvo
