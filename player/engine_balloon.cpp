// The engine's side of its speech balloon, and the shapes its windows get back after
// a window style change.
#include "player/balloon.h"
#include "player/kpf_player.h"

namespace tuvo {

void TCustomKPFPlayer::ShowBalloon(int32_t X, int32_t Y, int32_t Ticks, const std::string& Text) {
  SayText(X, Y, Ticks, Text);
  if (Balloon) Balloon->Show(Text, X, Y);
  BalloonTicks = Ticks;
  WakeEveryTick();
}

void TCustomKPFPlayer::CloseBalloon() {
  if (Balloon) Balloon->Hide();
}

void TCustomKPFPlayer::MoveBalloonBy(int32_t DX, int32_t DY) {
  if (Balloon && Balloon->Visible()) Balloon->MoveBy(DX, DY);
}

// Shaped dialog forms and drawing surfaces add theirs here as they get windows.
void TCustomKPFPlayer::ReapplyRegions() {
  ReapplyFormRegions();
  if (Balloon && BalloonTicks >= 0) Balloon->ReapplyShape();
}

}  // namespace tuvo
