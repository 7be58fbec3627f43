// The character project object: animations, image pool, sounds, playlists, menu
// items, dialog forms, scripts, variables and cursors, the option bytes, the menu
// captions, and (editor) the build and installer settings. Both programs build it;
// the editor's build adds its hooks and slots, the player's the engine's fields.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/forms/tuvo_form.h"
#include "model/records.h"
#include "model/script.h"
#include "model/variables.h"
#include "util/stream.h"
#include "util/stream_io.h"

class QObject;
class QImage;

namespace tuvo {

class TRVCursorList;  // the custom cursors
class TRVPersistentStream;
class TPlayerWave;    // wave channel
class TMyMediaPlayer; // media channel
#if TUVO_DESIGN_TIME
class TfmPNEvent;  // the project window's event panel
#endif


// Raised by an operation a descendant was meant to provide.
class EAbstractError : public std::logic_error {
 public:
  EAbstractError() : std::logic_error("Abstract Error") {}
};

// The frame timer: its handler runs on the main thread. The playback code makes it
// on the first start of an animation.
class IFrameTimer {
 public:
  virtual ~IFrameTimer() = default;
  virtual void SetEnabled(bool enabled) = 0;
  virtual bool Enabled() const = 0;
  virtual void SetInterval(int32_t milliseconds) = 0;
  std::function<void()> OnTimer;
};

#if TUVO_DESIGN_TIME
// The project window's option check list; when there is one the writer takes the
// option bytes from it.
class IOptionList {
 public:
  virtual ~IOptionList() = default;
  virtual int Count() const = 0;
  virtual bool Checked(int index) const = 0;
};
#endif

// Project option bytes (index into Options; one byte each, 1 = on).
constexpr int poStayOnTop = 0;
constexpr int poDragging = 1;
constexpr int poTrayIcon = 2;
constexpr int poRunOnStartupItem = 3;
constexpr int poHideTaskbarButton = 4;
constexpr int poProtectedFromImport = 5;
constexpr int poHideHideItem = 6;
constexpr int poHideMuteItem = 7;
constexpr int poHideStayOnTopItem = 8;
constexpr int poHideUninstallItem = 9;
constexpr int poNoDesktopRepaint = 10;

// The standard pop-up menu captions in stored order (before translation).
extern const char* const kStandardMenuCaptions[8];

// Bits of BuildOptions and InstallerOptions.
constexpr int32_t boScreenSaver = 1;
constexpr int32_t boHideAbout = 2;
constexpr int32_t boEmbedFiles = 4;
constexpr int32_t boCreateInstaller = 8;
constexpr int32_t ioDesktopShortcut = 1;
constexpr int32_t ioAlwaysDesktopShortcut = 2;

constexpr int32_t kDefaultBuildVersion = 0x1000000;  // 1.0.0

class TKPF {
 public:
  // Create: empty lists, no current animation, no timer or players, Muted when
  // there is no sound device, an empty option stream.
  TKPF();
  virtual ~TKPF();
  TKPF(const TKPF&) = delete;
  TKPF& operator=(const TKPF&) = delete;

  // ---- virtual operations, in slot order ----
  // Applies the animation's movement to (X, Y).
  virtual void GetNextPosition(TTuvoEvent* Animation, int32_t& X, int32_t& Y);
  virtual void Clear();
  // Reserved: no descendant implements or calls it.
  virtual void Reserved();
  virtual void PlayFrameSounds(TTuvoFrame* Frame);
  virtual void ShowFrame(int32_t X, int32_t Y, TTuvoFrame* Frame, int32_t Slot);
  virtual void StartAnimation();
  // Muted := no sound device; returns Muted.
  virtual bool CheckSoundDevice();
  // Muted := true, then StopSounds.
  virtual void Mute();
  virtual void LoadFromStream(TStream& Stream);
  // Appends the record (the project takes it) and returns its index.
  virtual int32_t AddAnimation(std::unique_ptr<TTuvoEvent> Animation);
  virtual void StopAnimation();
#if TUVO_DESIGN_TIME
  // Imports a picture or AVI file's frames at the front of the current animation,
  // which takes the first picture's size (frame_operations.cpp).
  virtual void ImportAnimationFile(int32_t Delay, const std::string& FileName);
  virtual void BeginUpdate();
  virtual void EndUpdate();
#endif

  // ---- fields, in declaration order ----
  std::unique_ptr<IFrameTimer> FrameTimer;
  int32_t TimerFactor = -1;
  int32_t PosX = 0;
  int32_t PosY = 0;
  std::vector<TRVBitmapPtr> ImagePool;
  QObject* PopupMenu = nullptr;  // handed to the dialog forms; not owned
  std::function<void(uint16_t Group, TKPF* Sender)> OnAnimationEnd;
  std::function<void(int32_t Id, TKPF* Sender)> OnAnimationStart;
  std::string ProjectGuid;
  std::string SecondId;
  bool FollowingMouse = false;
  bool FollowingWindow = false;
  std::shared_ptr<TRVCursorList> Cursors;  // never null; cursor number k is item k - 1
  int32_t NextAnimationId = 1;
  TTuvoEventList Animations;
  TPlayListList Playlists;
  TTuvoMenuList Menus;
  TTuvoSoundList Sounds;
  int32_t NextFormId = 1;
  TTuvoFormList Forms;
  int32_t NextScriptId = 1;
  TTuvoScriptList Scripts;
  int32_t NextVariableId = 1;
  TTuvoVariableList Variables;
  int32_t CurrentIndex = -1;
  TTuvoEvent* Current = nullptr;
  int32_t FrameIndex = -1;
  QObject* MediaOwner = nullptr;
  bool Modified = false;
  TMemoryStream Options;
  std::shared_ptr<TPlayerWave> Wave1, Wave2;
  std::shared_ptr<TMyMediaPlayer> Media1, Media2;
  bool Muted = false;
  uint16_t LoopCounter = 0;
  // Raised by every start: a frame's move may restart the very animation it belongs to.
  uint32_t AnimationStarts = 0;
  TStrings ExtractedFiles;  // deleted when the object is destroyed
  TVariableHandlers VariableHandlers;
  TStrings MenuCaptions;
#if TUVO_DESIGN_TIME
  std::string BuildTitle = "Screen Tuvo";
  std::string BuildDescription;
  std::unique_ptr<TMemoryStream> BuildIcon;  // a Windows bitmap, or none
  int32_t BuildIconKeyColour = -1;
  int32_t BuildOptions = 0;
  int32_t BuildVersion = kDefaultBuildVersion;
  TStrings BuildFiles;
  std::string AppName = "Deskling Title";
  std::string Publisher = "Your company name";
  std::string PublisherWebSite = "http://www.example.com";
  std::string ProgramGroup = "Deskling";
  int16_t InstallerLanguage = 0;
  std::string LicenseFile;
  std::string SetupFile;  // the editor's folder + "/Installer/Setup.exe" after Clear
  int32_t InstallerOptions = 0;
  TStrings AdditionalFiles;
  std::function<void(int32_t Index)> OnSoundDeleted;
  std::function<void(TTuvoMenu* Menu)> OnMenuAdded;
  std::function<void(int32_t Index)> OnMenuRemoved;
  std::function<void(int32_t Dummy)> OnMenuRebuildBegin;
  std::function<void(int32_t Dummy)> OnCleared;
  std::function<void(int32_t Dummy)> OnMenuRebuildEnd;
  std::function<void(TTuvoEvent* Animation)> OnAnimationAdded;
  std::function<void(TTuvoEvent* Animation)> OnBeforeGroupChange;
  std::function<void(TTuvoEvent* Animation)> OnAfterGroupChange;
  std::function<void(int32_t Index)> OnSelect;
  QImage* TransparentImage = nullptr;  // project window pictures; not owned
  QImage* SoundImage = nullptr;
  std::function<void(TKPF* Sender)> OnChange;
  QImage* PreviewBitmap = nullptr;  // the frame timer draws each shown frame into it
  std::function<void()> OnPreviewDrawn;  // after the frame timer drew into PreviewBitmap
  IOptionList* OptionList = nullptr;
  TfmPNEvent* EventPanel = nullptr;
#else
  std::string Title = "Screen Tuvo Viewer";
  std::string Description;
  std::string EditorVersion;
  int32_t TrailerFlags = 0;
  std::string ModuleFolder;
  uint32_t StateFlags = 0;  // bit 0 run-time objects, bit 1 menu built, bit 2 items adjusted
  std::vector<uint8_t> WindowRegion;  // the last window shape (opaque runs); emptied by Clear
  uint64_t FollowedWindow = 0;
#endif

  // ---- lookups (linear; names without regard to case) ----
  TTuvoEvent* Animation(int Index) const { return Animations.at(static_cast<size_t>(Index)).get(); }
  TPlayList* Playlist(int Index) const { return Playlists.at(static_cast<size_t>(Index)).get(); }
  TTuvoSound* Sound(int Index) const { return Sounds.at(static_cast<size_t>(Index)).get(); }
  TTuvoScript* Script(int Index) const { return Scripts.at(static_cast<size_t>(Index)).get(); }
  TTuvoVariable* Variable(int Index) const { return Variables.at(static_cast<size_t>(Index)).get(); }
  TTuvoForm* Form(int Index) const { return Forms.at(static_cast<size_t>(Index)).get(); }
  // Nil past the end.
  TTuvoMenu* Menu(int Index) const;
  TTuvoEvent* CurrentAnimation() const;
  TTuvoFrame* CurrentFrame();
  int32_t AnimationIndexByName(const std::string& Name) const;  // last match
  TTuvoScript* ScriptById(int32_t Id) const;                    // first match; nil for Id < 0
  TTuvoForm* FormById(int32_t Id) const;                        // last match; nil for Id < 0
  TTuvoForm* FormByName(const std::string& Name) const;         // last match
  TTuvoVariable* VariableById(int32_t Id) const;                // first match
  int32_t VariableIndexById(int32_t Id) const;
  TTuvoVariable* VariableByName(const std::string& Name) const;  // last match

  // ---- other operations ----
  void SelectAnimation(int32_t Index);
  void SetModified(bool Value);
  void RebuildMenus();
  void MenusChanged() { RebuildMenus(); }
  bool OptionEnabled(int Index) const;
  // Appends a URL frame with its own picture to the current animation (none: nothing).
  void AddURLFrame(const std::string& URL);
  // Reads the whole file and loads it; on any error shows "Error decoding file"
  // and passes the error on.
  void LoadFromFile(const std::string& FileName);
  void BeforeSave() {}
  // The property stream of the cursor section: always-write on, the cursor names.
  static std::unique_ptr<TRVPersistentStream> CreateCursorStreamer();
  void AddSystemVariables();
  // Frees the four sound channels.
  void StopSounds();
#if TUVO_DESIGN_TIME
  // Asks whether to delete a sound that frames or scripts use (Yes = true).
  static std::function<bool(const std::string& Question)> ConfirmDeleteSound;
  // Translation of editor texts built at run time (identity until the editor sets it).
  static std::function<std::string(const std::string&)> Translate;
  // The editor's folder, for the installer's default setup file (the program's
  // folder when not set).
  static std::function<std::string()> EditorFolder;
  void DeleteSound(int32_t Index);
#else
  int32_t CurrentAnimationWidth() const;
  int32_t CurrentAnimationHeight() const;
  // The frame timer exists, is enabled and there are animations.
  bool IsAnimating() const;
  int32_t AnimationIndexById(int32_t Id) const;  // last match
  TTuvoScript* EventScript(int N) const;
  TTuvoMenu* FindMenu(const std::string& Name, int32_t& Index) const;  // last match
#endif
  // ---- frame timer and playback (kpf_playback.cpp) ----
  // The frame timer's handler; Sender is null for a direct call (the first frame of
  // a start shows at once and does not move the character).
  void FrameTimerTick(void* Sender);
  // A frame that cannot be shown (a sound that cannot play) stops the animation; the
  // reason goes to PlaybackError.
  void StopAfterFailure(const std::string& Reason);
  // Plays project sound Index in play mode Mode (1..4) through the sound back end.
  void PlaySound(int32_t Index, int32_t Mode);
  // Makes the frame timer on the first start; tests install one that a fake clock drives.
  static std::function<std::unique_ptr<IFrameTimer>()> MakeFrameTimer;
  // The sound back end: plays (Index, Mode) of the project. Does nothing until the
  // program installs the channels (InstallSoundChannels); its errors pass to the caller.
  static std::function<void(TKPF& Project, int32_t Index, int32_t Mode)> SoundOutput;
#if !TUVO_DESIGN_TIME
  // Callbacks of the player's tick: the frame the previous tick showed, and the end of
  // a pass (with the animation's group). The engine sets them.
  std::function<void(TTuvoFrame* Frame)> OnFrameDrawn;
  std::function<void(uint16_t Group)> OnAnimationPassEnded;
  // System values 17 and 18 := the current animation's width and height.
  void UpdateSizeVariables();
  // Opens a URL frame's address (the shell's "open"); tests replace it.
  static std::function<void(const std::string& URL)> OpenURL;
#endif
  // Whether the system has a sound device (the sound unit installs the real test).
  static std::function<bool()> SoundDeviceAvailable;
  // Why a frame stopped its animation (a sound that cannot play); stderr until a
  // program installs its own.
  static std::function<void(const std::string& Reason)> PlaybackError;

  // ---- sound channels (kpf_sound.cpp) ----
  // The real sound back end: Wave1 and Wave2 play wave sounds, Media1 and Media2 the
  // music; Mode 4 goes to the second channel only while that does not exist yet.
  // Raises MyMediaException when the sound cannot play.
  static void PlaySoundOnChannels(TKPF& Project, int32_t Index, int32_t Mode);
  // Closes Player, opens the sound's file (as named, else in the program's folder),
  // else its bytes from memory, and plays it (looping for Modes 3 and 4).
  static void OpenSoundInPlayer(TMyMediaPlayer& Player, TTuvoSound& Sound, int32_t Mode);
  // Installs the channels as SoundOutput and the mixer's device as SoundDeviceAvailable.
  static void InstallSoundChannels();
};

#if !TUVO_DESIGN_TIME
// Whether an animation plays another pass once the pass numbered loopCounter has
// ended: LoopCount 0 plays forever, else LoopCount passes.
bool AnotherPass(int16_t loopCount, uint16_t loopCounter);

// A URL frame opens only web and mail addresses (http, https, mailto); anything else
// would hand a project's text to the shell as a program or file to open.
bool IsWebAddress(const std::string& url);
#endif

// ASCII case-insensitive comparison, as every name lookup of the model uses.
bool SameText(const std::string& a, const std::string& b);

}  // namespace tuvo
