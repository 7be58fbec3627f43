// The character engine: one per character on the desktop. It adds the run-time state
// that events, scripts and actions work on to the project object, declares the window
// operations that the window back end (TFormKPFPlayer) implements, and reaches the
// host only through the callbacks the host sets.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/kpf.h"
#include "player/memory_file.h"
#include "player/popup_menu.h"
#include "player/project_loader.h"

class QObject;
class QTimer;

namespace tuvo {

class TCustomKPFPlayer;
class TScriptRunner;
class TfmCustomForm;

// Engines of one process refer to each other by a small number (0 = none); it is also
// what the "PARENT_HANDLE" and "CURRENT_INSTANCE" variables hold.
using TEngineHandle = int32_t;

enum class TFormStyle { fsNormal, fsStayOnTop };

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

// Who asked for a close: the "Close" item, nobody (an instance message), or a parent.
enum class TCloseSender { None, MenuItem, Parent };

// Animation groups the engine plays by itself.
constexpr uint16_t agNormal = 0;
constexpr uint16_t agStartup = 1;
constexpr uint16_t agClosing = 2;
constexpr uint16_t agDrag = 4;
constexpr uint16_t agDrop = 5;

// Messages the engine's hook sees (the numbers scripts and peers know).
constexpr int32_t WM_KEYDOWN = 0x0100;
constexpr int32_t WM_KEYUP = 0x0101;
constexpr int32_t WM_MOUSEMOVE = 0x0200;
constexpr int32_t WM_MBUTTONDOWN = 0x0207;

// Objects of later parts that the engine keeps while it runs.
struct TScriptTimer;
struct TArrayItem;
namespace player {
class TRVHint;
}

class TCustomKPFPlayer : public TKPF {
 public:
  TCustomKPFPlayer();
  ~TCustomKPFPlayer() override;
  // The half of construction that calls virtual operations; runs once the object is
  // complete (the host's factory calls it).
  virtual void AfterConstruction();

  // ---- overrides of the project object ----
  void PlayFrameSounds(TTuvoFrame* Frame) override;
  void ShowFrame(int32_t X, int32_t Y, TTuvoFrame* Frame, int32_t Slot) override;
  void StartAnimation() override;
  void LoadFromStream(TStream& Stream) override;
  void StopAnimation() override;

  // ---- new virtual operations, in order ----
  virtual void PaintFrame(int32_t X, int32_t Y, TTuvoFrame* Frame, int32_t Slot) = 0;
  virtual void SetCharacterCursor(int32_t Item) = 0;  // 1-based custom cursor, 0 = default
  virtual void CreateRunTimeObjects();
  virtual void FreeRunTimeObjects();
  virtual bool RunStartup();
  virtual void SayText(int32_t X, int32_t Y, int32_t Ticks, const std::string& Text) = 0;
  virtual void CheckPosition(int32_t X, int32_t Y);
  virtual void SetPosition(int32_t X, int32_t Y);
  virtual void SetAlphaLevel(uint8_t Alpha) = 0;
  virtual void MenuItemClick(TPlayerMenuItem* Sender);
  virtual void SetFormStyle(TFormStyle Style) = 0;
  virtual void BringCharacterToFront() = 0;
  virtual void RefreshCharacter() = 0;
  virtual bool IsCharacterVisible() = 0;
  virtual TFormStyle GetFormStyle() = 0;
  virtual void SetCharacterVisible(bool Visible) = 0;
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;
  virtual void Initialize();
  virtual void BuildPopupMenu();
  virtual void ShowCharacter();
  virtual void HideCharacter();
  virtual void MuteCharacter();
  virtual void UnmuteCharacter();
  virtual void SetPopupMenu(TPlayerPopupMenu* Menu) = 0;

  // ---- lifecycle ----
  void Start();
  void CloseClick(TCloseSender Sender);
  void Shutdown();
  bool InShutdown() const { return InShutdown_; }
  // The longest a closing animation may play before the character ends anyway.
  static int ClosingLimitMs;

  // ---- operations other units fill (each call is kept where the engine needs it) ----
  // Script runner.
  // The script of that id (the first), started by Sender with no form or object name.
  virtual void RunScriptById(int32_t Id, void* Sender);
  // That very script; who started the run and the names stay as they are.
  virtual void RunScript(TTuvoScript* Script);
  // A player process of this program on FileName, numbered by the spawn counter
  // (which grows by one); false when it could not be started.
  bool RunInstance(const std::string& FileName);
  // Another character in this process, this engine its parent: the file's, or the
  // one the program was started with for an empty name. Its handle, 0 for none.
  TEngineHandle AddInstance(const std::string& FileName);
  // Every script whose trigger is Trigger, in script order, started by the engine.
  void FireTrigger(int32_t Trigger);
  // The current animation's script of event slot Slot, when it has one.
  void RunEventScript(int Slot);
  int EnabledScriptTimerCount() const;
  void ReceiveVariable(TCustomKPFPlayer* Source, TTuvoVariable* Variable);
  void FreeScriptTimers();
  // The engine's script runner (made on first use; it works on this engine's scripts).
  TScriptRunner& Runner();
  // Playback.
  void AnimationFinished(uint16_t Group);
  void VariablePlayByName(std::string& Name);
  void VariablePlayByIndex(int32_t& Index);
  void VariableSetFrame(int32_t Index);
  virtual void PlayEvent(uint16_t Group, int32_t SubType, int32_t Index);
  void StopPlayback();
  virtual void PlayAnimationByName(const std::string& Name);
  void PlayPlaylist(const std::string& Name);
  void AnimationPassEnded(uint16_t Group);
  void FrameDrawn(TTuvoFrame* Frame);
  // The start position from the animation's start expressions; the script evaluator
  // replaces the built-in one (which knows the screen and position tokens) when set.
  void EvalStartPosition(TTuvoEvent& Animation, int32_t& X, int32_t& Y);
  std::function<bool(TTuvoEvent& Animation, int32_t& X, int32_t& Y)> StartPositionEvaluator;
  // Project loading. A project file is inflated as it is read, never held whole.
  void LoadFromFile(const std::string& FileName);
  void LoadFromStreamCopy(TStream& Stream);
  // The payload of a built program; an empty name reads the running program's own file.
  void LoadFromExecutable(const std::string& FileName);
  // How the last LoadFromStream went.
  TProjectLoadOutcome LastLoadOutcome = TProjectLoadOutcome::Loaded;
  // Dialog forms.
  int VisibleFormCount() const;
  int PostCloseToVisibleForms();
  void CloseFormWindows();
  void FocusShownForms();
  void ShowFormModal(TTuvoForm* Form);
  // The form's window, built from its records on first use and wired to this
  // engine's scripts; none for no form.
  TfmCustomForm* FormWindow(TTuvoForm* Form);
  // With the character's Stay On Top every form stays on top, else only those that
  // ask for it themselves.
  void SetFormsStayOnTop(bool OnTop);
  void ReapplyFormRegions();
  // The dialog forms whose form object asks for it get the character's menu.
  void GiveFormsPopupMenu(TPlayerPopupMenu* Menu);
  // Menus.
  void AddStandardMenuItems(TPlayerMenuItem& Menu);
  void UpdateStandardMenuItems();
  bool IsRunOnStartup() const;
  void HideClick();
  void MuteClick();
  void AboutClick();
  void ShowAbout();
  void RunOnStartupClick();
  void StayOnTopClick(TPlayerMenuItem* Sender);
  // Shaped dialog forms, drawing surfaces and the balloon get their shapes again after
  // the window style changed.
  void ReapplyRegions();
  void UninstallClick();
  // Balloon and shell. The balloon shows Text with its bottom-left corner at (X, Y)
  // for Ticks + 1 of the 100 ms ticks (a negative count: until it is replaced or hidden).
  void ShowBalloon(int32_t X, int32_t Y, int32_t Ticks, const std::string& Text);
  void CloseBalloon();
  // A shown balloon follows the character by the distance it moved.
  void MoveBalloonBy(int32_t DX, int32_t DY);
  void OpenDocument(const std::string& FileName);
  TPlayerMenuItem* GetHideItem() const { return HideItem; }
  // Input and clock. Target is the object an input message was sent to (nullptr for
  // posted messages).
  void ApplicationMessage(int32_t Message, int32_t wParam, int32_t lParam, QObject* Target = nullptr);
  // Whether an input event sent to Target belongs to this character (its window or one
  // of its dialog forms).
  virtual bool OwnsInputTarget(QObject* Target) const;
  void CharacterMouseDown(TMouseButton Button, int32_t X, int32_t Y);
  void CharacterMouseMove(bool LeftHeld, bool RightHeld, int32_t X, int32_t Y);
  void CharacterMouseUp(TMouseButton Button);
  void CharacterDblClick();
  void Tick();
  // The tick timer's wake-up: the ticks it slept through, then this one. The timer wakes
  // on every tick only while a tick has work (a balloon counting down, following the
  // mouse or a window, a screen saver watching the mouse); else it sleeps until the
  // tick of the next idle trigger.
  void TickTimerFired();
  // Something that needs every tick has begun: the timer wakes on every tick again.
  void WakeEveryTick();
  void TrayAnimationTimer();
  void ApplicationDeactivate() {}

  // Sets a variable by name when the project has it (text or number).
  void SetVariableText(const std::string& Name, const std::string& Value);
  void SetVariableInteger(const std::string& Name, int32_t Value);

  // ---- fields ----
  int Tag = 0;  // index in the host's list of created engines
  TEngineHandle Handle = 0;

  bool ScreenSaverRun = false;
  int32_t GrabX = 0, GrabY = 0;
  void* ScriptSender = nullptr;
  std::string ScriptFormName;
  std::string ScriptObjectName;
  int32_t MouseTargetX = 0, MouseTargetY = 0;
  int32_t BalloonTicks = -1;
  int32_t SpawnCounter = 0;
  int32_t TickCounter = 0;
  std::function<void(TCustomKPFPlayer* Sender)> OnStayOnTopChanged;
  std::function<TCustomKPFPlayer*(TEngineHandle ParentHandle, const std::string& FileName, TStream* Stream)>
      OnAddPlayer;
  std::function<void(TCustomKPFPlayer* Sender)> OnCloseHost;
  // The live character of the process that has the handle; none for a handle of nobody.
  std::function<TCustomKPFPlayer*(TEngineHandle Handle)> OnFindPlayer;
  std::function<void(TCustomKPFPlayer* Source, TCustomKPFPlayer* Target, TTuvoVariable* Variable)>
      OnBroadcastVariable;  // Target nullptr = every other engine
  TStrings PlaylistQueue;
  bool IsPreview = false;
  std::vector<std::unique_ptr<TArrayItem>> Arrays;
  bool ScreenSaverConfigure = false;
  bool DragAllowed = false;
  bool DoubleClicked = false;
  bool Dragging = false;
  bool Closing = false;
  std::string ParentTitle;
  bool AppEvents = false;  // the application's messages reach ApplicationMessage
  std::unique_ptr<QObject> InputHook;  // the application-wide input filter while AppEvents
  std::vector<TScriptTimer*> ScriptTimers;
  std::function<void(TEngineHandle ParentHandle, TCustomKPFPlayer* Instance)> OnCloseInstances;
  std::function<void(TCustomKPFPlayer* Sender)> OnRemovePlayer;
  std::function<void(TCustomKPFPlayer* Sender, const std::string& Title, const std::string& Text, int32_t IconType,
                     int32_t Timeout)>
      OnTrayBalloon;
  std::function<void(TCustomKPFPlayer* Sender, const QImage* Bitmap, int32_t TransparentColor, bool UseTransparent)>
      OnTrayIcon;
  TEngineHandle ParentHandle = 0;
  std::unique_ptr<QTimer> TrayTimer;
  int32_t TrayAnimationIndex = -1, TrayFrameCounter = 0, TrayPassCounter = 0;
  std::unique_ptr<QTimer> TickTimer;
  std::string MediaFileName;
  std::unique_ptr<TRVMemoryFile> MediaFile;  // pictures and sounds of the project live here
  uint8_t AlphaLevel = 255;
  int32_t PendingX = 0, PendingY = 0;
  std::vector<uint8_t> PendingRegion;
  std::unique_ptr<player::TRVHint> Balloon;  // the speech balloon, with the run-time objects
  int32_t UpdateDepth = 0;
  std::string ProjectFolder;
  // The built program's embedded files in the temporary folder: scripts may run these.
  TStrings EmbeddedFiles;
  std::unique_ptr<TPlayerPopupMenu> Popup;  // the character's pop-up menu
  TPlayerMenuItem* HideItem = nullptr;
  TPlayerMenuItem* MuteItem = nullptr;
  TPlayerMenuItem* RunOnStartupItem = nullptr;
  TPlayerMenuItem* StayOnTopItem = nullptr;
  TPlayerMenuItem* AboutItem = nullptr;
  TPlayerMenuItem* UninstallItem = nullptr;
  TPlayerMenuItem* FirstSeparator = nullptr;
  TPlayerMenuItem* SecondSeparator = nullptr;
  TPlayerMenuItem* CloseItem = nullptr;

 private:
  std::shared_ptr<TScriptRunner> Runner_;
  std::unique_ptr<TPlayerMenuItem> MakeProjectMenuItem(int Index, std::vector<bool>& placed);
  int AddProjectMenuItems(TPlayerMenuItem& ParentItem, std::vector<bool>& placed);

  bool InShutdown_ = false;
  uint32_t Shutdowns_ = 0;  // shutdowns begun, so a close can tell one happened meanwhile
  std::unique_ptr<QTimer> ClosingTimer_;
  bool EveryTickHasWork();
  void PlanTicks();
  int32_t TicksPerWake_ = 1;  // ticks the tick timer's interval stands for
  int64_t LastTickAt_ = -1;   // desktop tick count of the timer's last wake-up
  // Playlists whose entry is being chosen, in upper case (a "<<RANDOM:...>>" chain).
  std::vector<std::string> ChoosingPlaylists_;
};

// True when Text in upper case begins with "HTTP:" or "MAILTO:".
bool IsURL(const std::string& Text);

}  // namespace tuvo
