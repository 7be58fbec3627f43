// Engine operations whose real bodies come with their own units (playback, project
// loading, scripts, dialog forms, menus, input). Each block keeps the engine's calls in
// place and does the least that leaves the engine sound; the unit that implements a
// block deletes it here.
#include "model/records.h"
#include "player/kpf_player.h"
#include "util/stream.h"

namespace tuvo {

// ---- run-time dialog forms ----
int TCustomKPFPlayer::VisibleFormCount() const { return 0; }
int TCustomKPFPlayer::PostCloseToVisibleForms() { return 0; }
void TCustomKPFPlayer::CloseFormWindows() {}
void TCustomKPFPlayer::FocusShownForms() {}
void TCustomKPFPlayer::ShowFormModal(TTuvoForm*) {}
void TCustomKPFPlayer::GiveFormsPopupMenu(TPlayerPopupMenu*) {}

}  // namespace tuvo
