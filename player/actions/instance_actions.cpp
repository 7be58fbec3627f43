/*
 * Carries out the script actions that start, address and close characters, drive the tray icon,
 * and save the program with chosen variable values. Execute evaluates a line's parameters and
 * passes the work to callbacks, some on the engine and some in the host structure; those that are
 * unset are skipped or reported through LAST_ERROR. Setting a saved value only marks the variable
 * in memory, and a later save action writes it to a file. Each action lets the script go on with
 * its next line, whether it succeeded or not.
 */
#include "player/actions/instance_actions.h"

#include <QTimer>

#include <algorithm>
#include <memory>

#include "model/variables.h"
#include "util/colors.h"
#include "util/rv_bitmap.h"
#include "player/action_table.h"
#include "player/actions/saved_program.h"
#include "player/actions/stream_actions.h"
#include "player/application.h"
#include "player/kpf_player.h"
#include "player/packed_program.h"
#include "player/script_runner.h"

namespace tuvo {
namespace {

constexpr const char* kNotSaved = "The program could not be saved";
constexpr const char* kNoSurface = "No drawing surface";
constexpr const char* kNoCharacter = "No character of that handle";

class TInstanceActions {
 public:
  TInstanceActions(TScriptRunner& runner, TCustomKPFPlayer& engine, TInstanceActionHost host)
      : r_(runner), e_(engine), host_(std::move(host)) {}

  int32_t Execute(TTuvoScript&, TKPFExeAction& line);

 private:
  std::string S(const TKPFExeAction& l, int i) { return r_.EvalString(TScriptRunner::Str(l, i)); }
  int32_t N(const TKPFExeAction& l, int i) { return r_.EvalInteger(TScriptRunner::Str(l, i)); }
  // A character of this process by its handle (the engine's own included).
  TCustomKPFPlayer* Character(int32_t handle) {
    // Handles of 0 and below name no character, so a script's -1 does not reach the lookup.
    if (handle <= 0) return nullptr;
    if (handle == e_.Handle) return &e_;
    return e_.OnFindPlayer ? e_.OnFindPlayer(handle) : nullptr;
  }
  void RunInstance(const std::string& file);
  void AddInstance(TKPFExeAction& l);
  void PlayTrayAnimation(const std::string& name);
  void TrayIconFromAnimation(const std::string& name, int32_t frame);
  void Save(const std::string& file);

  TScriptRunner& r_;
  TCustomKPFPlayer& e_;
  TInstanceActionHost host_;
};

void TInstanceActions::RunInstance(const std::string& name) {
  const std::string file = r_.LocateFile(name, name);
  // A file that cannot be located ends the action without touching LAST_ERROR; a refused start
  // sets it.
  if (file.empty() || !host_.RunInstance) return;
  if (!host_.RunInstance(file)) TScriptRunner::SetLastError(1, "The program could not be started");
}

void TInstanceActions::AddInstance(TKPFExeAction& l) {
  const std::string name = S(l, 0);
  // Without a name the character the program was started with comes once more.
  const std::string file = name.empty() ? std::string() : r_.LocateFile(name, name);
  if ((!name.empty() && file.empty()) || !host_.AddInstance) return;
  const int32_t handle = host_.AddInstance(file);
  // The variable for the handle is optional: a line with a single parameter starts the character
  // and reports nothing back.
  if (l.Kinds.size() == 2) r_.Var(l, 1).SetValue(TVariant(handle));
}

void TInstanceActions::PlayTrayAnimation(const std::string& name) {
  // The timer is made on first use and kept for later animations. The engine owns it, so the raw
  // engine pointer in the slot is valid whenever the timer fires; capturing this instead would tie
  // the slot to the action object.
  if (!e_.TrayTimer) {
    e_.TrayTimer = std::make_unique<QTimer>();
    TCustomKPFPlayer* engine = &e_;
    QObject::connect(e_.TrayTimer.get(), &QTimer::timeout, [engine] { engine->TrayAnimationTimer(); });
  }
  e_.TrayAnimationIndex = e_.AnimationIndexByName(name);
  if (e_.TrayAnimationIndex < 0) return;
  e_.TrayFrameCounter = 0;
  e_.TrayPassCounter = 0;
  // Called directly, with both counters at zero, so that the new animation takes its first step
  // now and does not wait for a timeout.
  e_.TrayAnimationTimer();
}

void TInstanceActions::TrayIconFromAnimation(const std::string& name, int32_t index) {
  if (!e_.OnTrayIcon) return;
  for (const auto& a : e_.Animations) {
    if (!SameText(a->Name, name)) continue;
    // Frames count from 0: an animation with three accepts 0 to 2. The loop goes on after a hit,
    // so of several animations with the same name the last one with a fitting picture frame sets
    // the icon.
    if (index < 0 || index >= static_cast<int32_t>(a->Frames.size())) continue;
    const TTuvoFrame& frame = *a->Frames[static_cast<size_t>(index)];
    if (frame.Kind != fkPicture || !frame.Picture) continue;
    const QImage picture = frame.Picture->ToImage().convertToFormat(QImage::Format_ARGB32);
    // The picture is a local image, so the pointer is valid only during the call.
    e_.OnTrayIcon(&e_, &picture, frame.TransparentColor, frame.Transparent != 0);
  }
}

void TInstanceActions::Save(const std::string& file) {
  if (r_.IsPreview) return;
  const std::string own = host_.OwnFile ? host_.OwnFile() : std::string(kOwnProgramFile);
  TSavedProgramTexts texts;
  if (!SaveProgramWithVariables(own, file, e_, &texts)) {
    TScriptRunner::SetLastError(1, kNotSaved);
    return;
  }
  // The engine takes over the texts read from the program file only after the new file is in
  // place. When building succeeds but writing fails, texts is already filled and is discarded
  // above.
  e_.EditorVersion = texts.EditorVersion;
  e_.Description = texts.Description;
  e_.Title = texts.Title;
  e_.TrailerFlags = texts.Flags;
}

int32_t TInstanceActions::Execute(TTuvoScript&, TKPFExeAction& l) {
  switch (l.ActionId) {
    case scTerminate:
      // A character that is already closing does not ask for the end a second time.
      if (!e_.Closing && host_.PostTerminate) host_.PostTerminate();
      break;
    case scRunInstance: RunInstance(S(l, 0)); break;
    case scAddInstance: AddInstance(l); break;
    case scAddInstanceFromStream: {
      TMemoryStream* stream = r_.Streams().Find(r_.Var(l, 0).AsInteger());
      TTuvoVariable& result = r_.Var(l, 1);
      if (!stream) {
        TScriptRunner::SetLastError(1, "No stream of that handle");
        break;
      }
      if (!e_.OnAddPlayer) break;
      TCustomKPFPlayer* child = e_.OnAddPlayer(e_.Handle, std::string(), stream);
      // The variable gets 0 when no character was made, so a script can tell failure from a
      // handle.
      result.SetValue(TVariant(child ? child->Handle : 0));
      break;
    }
    case scSendVariable: {
      const int32_t target = r_.Var(l, 0).AsInteger();
      TTuvoVariable& v = r_.Var(l, 1);
      if (!e_.OnBroadcastVariable) break;
      // -1 passes a null receiver in place of one character. It has to be tested first, because
      // Character returns null for it and the action would end as an unknown handle.
      if (target == -1) {
        e_.OnBroadcastVariable(&e_, nullptr, &v);
      } else if (TCustomKPFPlayer* c = Character(target)) {
        e_.OnBroadcastVariable(&e_, c, &v);
      } else {
        TScriptRunner::SetLastError(1, kNoCharacter);
      }
      break;
    }
    case scCloseInstance: {
      TCustomKPFPlayer* c = Character(r_.Var(l, 0).AsInteger());
      if (!c) {
        TScriptRunner::SetLastError(1, kNoCharacter);
        break;
      }
      if (e_.OnCloseInstances) e_.OnCloseInstances(0, c);
      break;
    }
    case scCloseChildInstances:
      // Children are named by their parent's handle with a null character, the reverse of the call
      // above. Handle 0 is left out because the call would then name neither a parent nor a
      // character.
      if (e_.OnCloseInstances && e_.Handle != 0) e_.OnCloseInstances(e_.Handle, nullptr);
      break;
    case scSetSavedNumber:
    case scSetSavedText: {
      TTuvoVariable& v = r_.Var(l, 0);
      TVariant value = l.ActionId == scSetSavedNumber ? TVariant(N(l, 1)) : TVariant(S(l, 1));
      if (r_.IsPreview) break;
      // InitialValue and Persistent are what the save reads. The variable's current value is not
      // changed here, and a preview stops before either is set.
      v.InitialValue = std::move(value);
      v.Persistent = true;
      break;
    }
    case scSaveExecutable: Save(S(l, 0)); break;
    case scShowTrayBalloon: {
      const std::string title = S(l, 0), text = S(l, 1);
      const int32_t icon = N(l, 2), timeout = N(l, 3);
      if (e_.OnTrayBalloon) e_.OnTrayBalloon(&e_, title, text, icon, timeout);
      break;
    }
    // The animation name is taken as written in the line, while the frame number is evaluated as
    // an expression.
    case scSetTrayIconFromAnimation: TrayIconFromAnimation(TScriptRunner::Str(l, 0), N(l, 1)); break;
    case scSetTrayIconFromSurface: {
      QImage picture;
      int32_t colour = 0;
      bool transparent = false;
      if (!host_.CurrentSurface || !host_.CurrentSurface(picture, colour, transparent)) {
        TScriptRunner::SetLastError(1, kNoSurface);
        break;
      }
      // The mask drops the top byte of the colour: 0x02112233 is passed on as 0x00112233.
      if (e_.OnTrayIcon) e_.OnTrayIcon(&e_, &picture, colour & 0x00FFFFFF, transparent);
      break;
    }
    case scResetTrayIcon:
      if (e_.OnTrayIcon) e_.OnTrayIcon(&e_, nullptr, clColorNone, false);
      break;
    case scPlayTrayIconAnimation: PlayTrayAnimation(TScriptRunner::Str(l, 0)); break;
    case scStopTrayAnimation:
      // Without a timer no animation was ever played, and there is nothing to stop.
      if (e_.TrayTimer) {
        e_.TrayTimer->stop();
        e_.TrayFrameCounter = 0;
        e_.TrayPassCounter = 0;
      }
      break;
    default: break;
  }
  return ccNext;
}

}  // namespace

TInstanceActionHost DefaultInstanceActionHost() {
  // RunInstance, AddInstance and CurrentSurface stay empty here. Until the caller fills them in,
  // the two starting actions do nothing and the surface action reports an error.
  TInstanceActionHost host;
  host.OwnFile = [] { return std::string(kOwnProgramFile); };
  host.PostTerminate = [] { player::PostApplicationMessage(player::imTerminate, player::imTerminate); };
  return host;
}

void InstallInstanceActions(TScriptRunner& runner, TCustomKPFPlayer& engine, TInstanceActionHost host) {
  // The stored handler keeps the actions alive, but they hold runner and engine by reference, so
  // both must outlive it.
  auto family = std::make_shared<TInstanceActions>(runner, engine, std::move(host));
  runner.FamilyHandlers[static_cast<size_t>(TActionFamily::Instances)] =
      [family](TTuvoScript& script, TKPFExeAction& line) { return family->Execute(script, line); };
}

}  // namespace tuvo
