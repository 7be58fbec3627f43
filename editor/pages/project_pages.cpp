// The project window's side of its pages: building them into their sheets, the
// refreshes the main window asks for, the script chooser and the undo steps the
// pages record.
#include <QStackedWidget>

#include "editor/pages/events_page.h"
#include "editor/pages/forms_page.h"
#include "editor/pages/menu_page.h"
#include "editor/pages/playlist_page.h"
#include "editor/pages/scripts_page.h"
#include "editor/pages/settings_page.h"
#include "editor/pages/sounds_page.h"
#include "editor/pages/variables_page.h"
#include "editor/project_window.h"

namespace tuvo {

// The stacked widget must already hold sheets 0 to 8; sheet 0 gets no page here. The page pointers
// are set together and stay valid until DestroyPages.
void TfmProject::BuildPages() {
  eventsPage_ = new TEventsPage(*this, pages_->widget(1));
  settingsPage_ = new TSettingsPage(*this, pages_->widget(2));
  soundsPage_ = new TSoundsPage(*this, pages_->widget(3));
  menuPage_ = new TMenuPage(*this, pages_->widget(4));
  playlistPage_ = new TPlaylistPage(*this, pages_->widget(5));
  formsPage_ = new TFormsPage(*this, pages_->widget(6));
  scriptsPage_ = new TScriptsPage(*this, pages_->widget(7));
  variablesPage_ = new TVariablesPage(*this, pages_->widget(8));
  // Set after the pages exist, because the handler uses two of them without a null check.
  project_->OnCleared = [this](int32_t) {
    soundsPage_->Clear();
    menuPage_->Clear();
  };
}

// The pages go before the project they show: none of their handlers may run on a
// project being destroyed.
void TfmProject::DestroyPages() {
  // The hooks go first. OnCleared, for one, calls into the sounds and menu pages and would reach
  // deleted objects if it fired during the deletions below.
  TKPFEditor& e = *project_;
  e.OnCleared = nullptr;
  e.OnSoundAdded = nullptr;
  e.OnSoundDeleted = nullptr;
  e.OnMenuRebuildBegin = nullptr;
  e.OnMenuRemoved = nullptr;
  e.OnMenuAdded = nullptr;
  e.OnMenuRebuildEnd = nullptr;
  e.OptionList = nullptr;
  e.OnAfterGroupChange = nullptr;
  delete eventsPage_;
  eventsPage_ = nullptr;
  delete settingsPage_;
  delete soundsPage_;
  delete menuPage_;
  delete playlistPage_;
  delete formsPage_;
  delete scriptsPage_;
  delete variablesPage_;
  // Null pointers mark the pages as gone; RefreshPage tests scriptsPage_ and returns early from
  // here on.
  settingsPage_ = nullptr;
  soundsPage_ = nullptr;
  menuPage_ = nullptr;
  playlistPage_ = nullptr;
  formsPage_ = nullptr;
  scriptsPage_ = nullptr;
  variablesPage_ = nullptr;
}

void TfmProject::SBAddScriptClick(int32_t& tag) { scriptsPage_->SBAddScriptClick(tag); }
void TfmProject::RefreshScriptList() { scriptsPage_->RefreshScriptList(); }
void TfmProject::RefreshVariableList() { variablesPage_->RefreshVariableList(); }
void TfmProject::RefreshFormList() { formsPage_->RefreshFormList(); }

// One pointer stands for the whole set in the test below, since BuildPages fills them all and
// DestroyPages clears them all. A view that belongs to no page here is ignored.
void TfmProject::RefreshPage(ProjectView view) {
  if (!scriptsPage_) return;  // the pages are gone while the window closes
  switch (view) {
    case ProjectView::ScriptList: RefreshScriptList(); break;
    case ProjectView::VariableList: RefreshVariableList(); break;
    case ProjectView::FormList: RefreshFormList(); break;
    case ProjectView::Playlists: playlistPage_->Fill(); break;
    case ProjectView::SoundList: soundsPage_->Fill(); break;
    case ProjectView::SettingChecks: settingsPage_->Fill(); break;
    // The tree isn't filled directly: the project rebuilds its menus and the page follows through
    // the menu events it hooked.
    case ProjectView::MenuTree: project_->RebuildMenus(); break;
    case ProjectView::MenuPageButtons: menuPage_->LBCustomMenuClick(); break;
    case ProjectView::EventKinds: eventsPage_->FillEventKinds(); break;
    // Both animation views lead to the same handler, which the events page also has for a selected
    // list item.
    case ProjectView::AnimationLists:
    case ProjectView::AnimationNames: eventsPage_->EventListSelectItem(); break;
    default: break;
  }
}

// Kinds 10 and 11 share one handler, which gets the whole record and can still tell them apart by
// kind. The default branch takes 13 but also any number not listed, so callers must pass only menu
// records.
void TfmProject::UndoMenu(UndoRecord& undo) {
  switch (undo.kind) {
    case 9: menuPage_->UndoMenuAdded(undo); break;
    case 10:
    case 11: menuPage_->UndoMenuMoved(undo); break;
    case 12: menuPage_->UndoMenuRemoved(undo); break;
    default: menuPage_->UndoMenuChanged(undo); break;
  }
}

void TfmProject::UndoForm(UndoRecord& undo) {
  // Kind 17 is an added form; every other kind is treated as a changed one, so only form records
  // may come here.
  if (undo.kind == 17) formsPage_->UndoFormAdded(undo);
  else formsPage_->UndoFormChanged(undo);
}

}  // namespace tuvo
