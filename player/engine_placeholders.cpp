// Engine operations whose real bodies come with their own units (playback, project
// loading, scripts, dialog forms, menus, input). Each block keeps the engine's calls in
// place and does the least that leaves the engine sound; the unit that implements a
// block deletes it here.
#include "model/records.h"
#include "player/kpf_player.h"
#include "util/stream.h"

namespace tuvo {

// ---- frame playback and event animations ----
void TCustomKPFPlayer::PlayFrameSounds(TTuvoFrame*) {}
void TCustomKPFPlayer::ShowFrame(int32_t, int32_t, TTuvoFrame*, int32_t) {}
void TCustomKPFPlayer::StartAnimation() {}
void TCustomKPFPlayer::StopAnimation() { StopPlayback(); }
void TCustomKPFPlayer::AnimationFinished(uint16_t) {
  if (Closing) Shutdown();
}
void TCustomKPFPlayer::VariablePlayByName(std::string&) {}
void TCustomKPFPlayer::VariablePlayByIndex(int32_t&) {}
void TCustomKPFPlayer::VariableSetFrame(int32_t) {}
void TCustomKPFPlayer::PlayEvent(uint16_t, int32_t, int32_t) {}
void TCustomKPFPlayer::StopPlayback() {
  if (FrameTimer) FrameTimer->SetEnabled(false);
  FrameIndex = -1;
}
void TCustomKPFPlayer::PlayAnimationByName(const std::string&) {}

// ---- project loading ----
// Until the project reader is here every file reads as a damaged project.
void TCustomKPFPlayer::LoadFromStream(TStream&) { throw EReadError(); }
void TCustomKPFPlayer::LoadFromStreamCopy(TStream& Stream) { LoadFromStream(Stream); }
// Without the trailer's mark the project stays empty.
void TCustomKPFPlayer::LoadFromExecutable(const std::string&) {}

// ---- script runner ----
void TCustomKPFPlayer::FireTrigger(int32_t) {}

// ---- run-time dialog forms ----
int TCustomKPFPlayer::VisibleFormCount() const { return 0; }
int TCustomKPFPlayer::PostCloseToVisibleForms() { return 0; }
void TCustomKPFPlayer::CloseFormWindows() {}
void TCustomKPFPlayer::FocusShownForms() {}
void TCustomKPFPlayer::ShowFormModal(TTuvoFormBase*) {}

// ---- balloon ----
void TCustomKPFPlayer::CloseBalloon() {}

// ---- input, clock and position ----
void TCustomKPFPlayer::CheckPosition() {}
void TCustomKPFPlayer::Tick() {}

}  // namespace tuvo
