// The engine's script operations, carried out by its script runner.
#include <QCoreApplication>
#include <QEventLoop>

#include "player/actions/character_actions.h"
#include "player/actions/form_actions.h"
#include "player/actions/http_actions.h"
#include "player/actions/instance_actions.h"
#include "player/actions/stream_actions.h"
#include "player/actions/surface_actions.h"
#include "player/actions/variable_actions.h"
#include "player/kpf_player.h"
#include "player/application.h"
#include "player/run_on_startup.h"
#include "player/script_runner.h"

namespace tuvo {

// Builds the runner on first use and connects each action family to this engine; later calls
// return the same one. The hooks capture the engine by raw pointer, so they must not be called
// once it is gone.
TScriptRunner& TCustomKPFPlayer::Runner() {
  if (!Runner_) {
    // Stored before anything is installed, so a call to Runner() during the setup finds this
    // object instead of building a second one.
    Runner_ = std::make_shared<TScriptRunner>(*this);
    TScriptRunner& r = *Runner_;
    // Closing is passed by address, so the runner sees a change at once. The two values below are
    // assigned here and refreshed before each run by RunScript and RunScriptById.
    r.Closing = &Closing;
    r.IsPreview = IsPreview;
    r.ProjectFolder = ProjectFolder;
    r.OnFireTrigger = [this](int32_t trigger) { FireTrigger(trigger); };
    InstallXmlFamily(r);
    std::shared_ptr<TSurfaceActions> surfaces = InstallSurfaceActions(r);
    surfaces->RunClickScript = [this](int32_t id) { RunScriptById(id, this); };
    THttpActionHost http;
    http.AddInstance = [this](const std::vector<uint8_t>& project) -> int32_t {
      if (!OnAddPlayer) return 0;
      // The stream is local, so it is valid only during the OnAddPlayer call. The file name stays
      // empty because the project comes from memory, and SpawnCounter is left alone, unlike in
      // AddInstance.
      TMemoryStream stream(project);
      TCustomKPFPlayer* added = OnAddPlayer(Handle, std::string(), &stream);
      return added ? added->Handle : 0;
    };
    http.SetObjectPicture = [this](const std::string& name, int32_t property, const std::vector<uint8_t>& data) {
      return SetObjectPictureBytes(*this, name, property, data);
    };
    InstallHttpActions(r, std::move(http));
    // Who started a script is the engine's, whoever ran it (a timer, a nested call).
    r.OnCallerChanged = [this, &r] {
      ScriptSender = r.ScriptSender;
      ScriptFormName = r.ScriptFormName;
      ScriptObjectName = r.ScriptObjectName;
    };
    r.ProcessEvents = [] {
      // Handles events for at most about 20 ms, so timers and input can re-enter the engine in the
      // middle of a script. Without an application object it does nothing.
      if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    TVariableActionHost variables = DefaultVariableActionHost();
    variables.SetRunOnStartup = [this](bool on) {
      SetRunOnStartup(player::ProgramPath(), Title, on);
      // The mark shows what the system now holds, not what was asked for.
      if (RunOnStartupItem) RunOnStartupItem->Checked = tuvo::IsRunOnStartup(player::ProgramPath(), Title);
    };
    variables.ExtractedFiles = [this] {
      // A fresh list for each call: the engine's extracted files first, then the embedded ones.
      TStrings own = ExtractedFiles;
      own.insert(own.end(), EmbeddedFiles.begin(), EmbeddedFiles.end());
      return own;
    };
    variables.Arrays = &Arrays;
    InstallVariableActions(r, std::move(variables));
    InstallCharacterActions(r, *this, DefaultCharacterActionHost(*this));
    InstallFormActions(r, *this);
    TInstanceActionHost instances = DefaultInstanceActionHost();
    instances.RunInstance = [this](const std::string& file) { return RunInstance(file); };
    instances.AddInstance = [this](const std::string& file) { return AddInstance(file); };
    // Holds a share of the surface actions, so they live as long as this hook. With no current
    // surface it returns false and leaves the three outputs untouched.
    instances.CurrentSurface = [surfaces](QImage& picture, int32_t& colour, bool& transparent) {
      const TDrawingSurface* s = surfaces->Current();
      if (!s) return false;
      picture = s->Bitmap;
      colour = static_cast<int32_t>(s->TransparentColor);
      transparent = s->Transparent != 0;
      return true;
    };
    InstallInstanceActions(r, *this, std::move(instances));
    // This hook sits on the engine, not on the runner, and is set here once the runner is first
    // built. Exceptions stop inside it and become false.
    StartPositionEvaluator = [this](TTuvoEvent& Animation, int32_t& X, int32_t& Y) {
      try {
        Runner().EvalStartPosition(Animation, X, Y);
        return true;
      } catch (...) {
        return false;  // the built-in reading keeps the place
      }
    };
  }
  return *Runner_;
}

// The script itself, not the first one of its id; sender and names stay as they are.
void TCustomKPFPlayer::RunScript(TTuvoScript* Script) {
  // A null script returns before Runner(), so it does not cause a runner to be built.
  if (!Script) return;
  TScriptRunner& r = Runner();
  r.IsPreview = IsPreview;
  r.ProjectFolder = ProjectFolder;
  r.RunScript(Script);
}

void TCustomKPFPlayer::RunScriptById(int32_t Id, void* Sender) {
  TScriptRunner& r = Runner();
  r.IsPreview = IsPreview;
  r.ProjectFolder = ProjectFolder;
  r.RunScriptById(Id, Sender);
}

// Only looks at an existing runner; before the first script use there is none and the count is 0.
int TCustomKPFPlayer::EnabledScriptTimerCount() const { return Runner_ ? Runner_->EnabledScriptTimerCount() : 0; }

void TCustomKPFPlayer::ReceiveVariable(TCustomKPFPlayer*, TTuvoVariable* Variable) {
  if (Variable) Runner().ReceiveVariable(*Variable);
}

// Does not build a runner just to empty it; the engine's own list is cleared in either case.
void TCustomKPFPlayer::FreeScriptTimers() {
  if (Runner_) Runner_->FreeScriptTimers();
  ScriptTimers.clear();
}

}  // namespace tuvo
