// The engine's script operations, carried out by its script runner.
#include "player/kpf_player.h"
#include "player/script_runner.h"

namespace tuvo {

TScriptRunner& TCustomKPFPlayer::Runner() {
  if (!Runner_) {
    Runner_ = std::make_shared<TScriptRunner>(*this);
    Runner_->Closing = &Closing;
    Runner_->OnFireTrigger = [this](int32_t trigger) { FireTrigger(trigger); };
  }
  return *Runner_;
}

void TCustomKPFPlayer::RunScriptById(int32_t Id) {
  TScriptRunner& r = Runner();
  r.IsPreview = IsPreview;
  r.ProjectFolder = ProjectFolder;
  r.RunScriptById(Id, ScriptSender);
  ScriptSender = r.ScriptSender;
  ScriptFormName = r.ScriptFormName;
  ScriptObjectName = r.ScriptObjectName;
}

int TCustomKPFPlayer::EnabledScriptTimerCount() const { return Runner_ ? Runner_->EnabledScriptTimerCount() : 0; }

void TCustomKPFPlayer::ReceiveVariable(TCustomKPFPlayer*, TTuvoVariable* Variable) {
  if (Variable) Runner().ReceiveVariable(*Variable);
}

void TCustomKPFPlayer::FreeScriptTimers() {
  if (Runner_) Runner_->FreeScriptTimers();
  ScriptTimers.clear();
}

}  // namespace tuvo
