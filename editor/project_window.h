// What the main window reads and drives in a project window (an MDI child): its
// one-step undo record, the state of its project editor and the views it refreshes
// after a change notification. TfmProject is the project window: a tree of nine
// pages beside the page control, the preview picture on the Animations page.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/howto.h"
#include "model/icon_resource.h"
#include "model/kpf_editor.h"

class QAction;
class QComboBox;
class QLabel;
class QListWidget;
class QMenu;
class QStackedWidget;
class QTabBar;
class QTreeWidget;

namespace tuvo {

class TAnimPreview;
class TButtonEdit;
class TfmAnim;
class TfmPNEvent;
class TRVThumbnail;
class TEventsPage;
class TFormsPage;
class TMenuPage;
class TPlaylistPage;
class TScriptsPage;
class TSettingsPage;
class TSoundsPage;
class TVariablesPage;

// The project window's one-step undo record (kind 0 = nothing to undo). a and b are
// the index and reference of each kind. Frame changes name their animation by id and
// keep the frame count (and picture) right after the change: an undo that finds
// another state does nothing rather than touch another frame.
struct UndoRecord {
  int kind = 0;
  int32_t a = 0;
  int32_t b = 0;
  std::vector<uint8_t> stream;
  std::unique_ptr<TTuvoFrame> frame;      // a deleted frame with its own picture and sounds
  std::shared_ptr<TRVBitmap> picture;     // the pool picture the change concerned
  std::unique_ptr<TTuvoFrame> clipboard;  // the frame clipboard before a cut
  std::string soundFile;                  // a sound added on the Sounds page
  int32_t count = -1;
  int32_t poolIndex = -1;  // where a deleted frame's picture was in the image pool
  std::unique_ptr<TTuvoMenu> menu;  // a menu item as it was (removed, changed, added or moved)
  std::vector<int32_t> children;    // sub-items that followed a renamed menu item
  // Global Setting (kind 28): every frame of animation a as it was, with the size
  // (width in b, height in count).
  std::vector<std::unique_ptr<TTuvoFrame>> frames;
};

// Views of a project window that a notification asks to refill.
enum class ProjectView {
  VariableList,
  ScriptList,
  ShownAnimation,    // the event panel shows the current animation again
  Thumbnails,        // the event panel's frame thumbnails
  Browser,           // the animation browser, keeping its group filter
  AnimationLists,    // the animation check list and the animation tab bar, rebuilt
  AnimationNames,    // the check list only, refilled with every animation's name
  CursorList,        // the event panel's cursor list
  MenuPageButtons,   // the pop-up-menu page's button states
  // The pages' own lists, refilled when a project is shown or a change needs it.
  FormList,
  Playlists,
  SoundList,
  MenuTree,
  SettingChecks,     // the project options of the Settings page
  EventKinds,        // the Events page's list of event kinds, after the target settings load
};

class IProjectWindow {
 public:
  virtual ~IProjectWindow() = default;

  virtual QWidget* Window() = 0;
  virtual UndoRecord& Undo() = 0;

  // The project editor's state.
  virtual bool IsModified() const = 0;
  virtual void SetModified(bool modified) = 0;
  virtual int AnimationCount() const = 0;
  virtual int CurrentAnimationIndex() const = 0;  // -1: no current animation
  virtual int CurrentAnimationId() const = 0;
  virtual int CurrentFrameCount() const = 0;
  virtual int CurrentFrameIndex() const = 0;
  virtual bool CurrentFrameHasSound() const = 0;
  virtual bool FrameClipboardHasFrame() const = 0;
  virtual int CursorCount() const = 0;
  // Id of the animation the event panel shows; -1 for none.
  virtual int ShownAnimationId() const = 0;
  virtual bool HasAnimationId(int animationId) const = 0;

  // Views.
  virtual void Refresh(ProjectView view) = 0;
  virtual void ClearHowTo() = 0;
  virtual void FilterHowTo(uint8_t code, int32_t param1, int32_t param2) = 0;
  // Draws a frame of an animation (by index) into the preview picture, only when
  // no playback runs; a negative frame empties the preview.
  virtual void DrawFrame(int animationIndex, int frameIndex, bool checkerboard) = 0;
  virtual void ClearPreview() = 0;
  virtual void SelectThumbnail(int frameIndex) = 0;
  virtual void FocusAnimationName() = 0;
  // Browser and tab bar select the current animation when they differ.
  virtual void SyncAnimationSelection() = 0;
  virtual void AnimationGroupChanged(int animationId, int32_t eventType) = 0;
  virtual void AnimationRenamed(int animationId, const std::string& name) = 0;
  virtual void AnimationDeleted(int index) = 0;
  virtual void SelectCursorEntry(int entry) = 0;
  // Play and stop actions, event panel, bottom panel caption.
  virtual bool PlayEnabled() const = 0;
  virtual void SetPlayStop(bool play, bool stop) = 0;
  virtual void SetBottomCaption(const QString& caption) = 0;
  virtual void HideEventPanel() = 0;
};

// The project window (an MDI child).
class TfmProject : public QWidget, public IProjectWindow {
  Q_OBJECT
 public:
  explicit TfmProject(const QString& fileName, QWidget* parent = nullptr);
  ~TfmProject() override;

  const QString& FileName() const { return fileName_; }
  // Called when the user answers Yes to saving a modified project before closing;
  // true when the project got saved. Without it, or when it returns false, the
  // window stays open.
  std::function<bool()> onSaveProject;
  // Called first when the window closes.
  std::function<void()> onProjectClosing;

  // The project editor: every change of the project goes through it.
  TKPFEditor& Project() { return *project_; }
  // Reads the project file into the editor; a file that cannot be opened raises
  // EFOpenError, a damaged one is reported by the reader.
  void LoadFromFile(const QString& fileName);
  // Fills every view from the model.
  void ShowProject();
  // Clears the undo record and saves; the editor then sends ecRefresh. True when the
  // file was written (the window then belongs to that file).
  bool SaveToFile(const QString& fileName);

  // The tree's top-level nodes, in page order.
  static const char* const kPageNames[9];
  QTreeWidget* ProjectTree() const { return tree_; }
  QStackedWidget* Pages() const { return pages_; }
  TAnimPreview* PreviewPicture() const { return preview_; }
  // The event panel below the tab bar and the animation window on the Animations page.
  TfmPNEvent* EventPanel() const { return eventPanel_; }
  TfmAnim* AnimationWindow() const { return animWindow_; }
  TRVThumbnail* AnimationBrowser() const { return browser_; }
  // One tab per animation (its id as the tab's data); choosing one selects it.
  QTabBar* AnimationTabs() const { return tabs_; }
  void JvAnmBarTabSelected(int tab);
  // The page of the clicked node: a child node selects the first page.
  void ProjectTreeClick();

  // ---- event panel handlers (event_panel/project_event_panel.cpp) ----
  // A user edit in the event panel becomes one edit command on the shown animation.
  void EventPanelChanged(QObject* control);
  // The "..." button of the event table: the script chooser for that event's slot.
  void EditEventScript(QObject* control);
  void EditMovement();
  void EditStartPosition(TButtonEdit* edit);
  // ---- pages (editor/pages/) ----
  TEventsPage* EventsPage() const { return eventsPage_; }
  TSoundsPage* SoundsPage() const { return soundsPage_; }
  TMenuPage* MenuPage() const { return menuPage_; }
  TPlaylistPage* PlaylistPage() const { return playlistPage_; }
  TFormsPage* FormsPage() const { return formsPage_; }
  TScriptsPage* ScriptsPage() const { return scriptsPage_; }
  TVariablesPage* VariablesPage() const { return variablesPage_; }
  TSettingsPage* SettingsPage() const { return settingsPage_; }
  // The script chooser: tag carries the request in and the answer out (0 a new
  // script, 1 the script selected on the Scripts page, id + 2 choose starting at that
  // script; afterwards the chosen id, -1 for none, 0 for no change).
  void SBAddScriptClick(int32_t& tag);
  void RefreshScriptList();
  void RefreshVariableList();
  void RefreshFormList();

  // ---- how-to list (project_howto.cpp) ----
  QListWidget* HowToList() const { return howToList_; }
  const TRVHowTo& HowTo() const { return howTo_; }
  // Opens the tip of a row: only web addresses are handed to the desktop.
  void LVHowtoClick(int row);
  std::function<bool(const std::string& url)> openUrl;
  // Downloads the list again (the address is the registry string "HowToURL") into
  // the user's configuration folder and refills the rows for the last code.
  void SBReloadHelpClick();
  // The downloaded list, read before the one shipped beside the editor.
  static QString UserHowToFile();

  // ---- frame and animation commands (project_commands.cpp) ----
  TTuvoFrame* CurrentFrame() const;
  // The current frame into the frame clipboard and, with toSystem, onto the system
  // clipboard as a picture and as a frame another editor can paste.
  void CopyFrame(bool toSystem);
  const TTuvoFrame* FrameClipboard() const { return frameClipboard_.get(); }
  void PUCopyClick();
  void PUCutClick();
  // Before the current frame: the frame clipboard, else the system clipboard.
  void PUPasteClick();
  void PUDeleteClick();
  void PUMoveLeftClick();
  void PUMoveRightClick();
  // The frame pixel editor's OK: the current frame takes the edited picture.
  void SetCurrentFramePicture(const TRVBitmap& picture);
  void RemoveFrameSound();
  // The Sounds page added this file: the undo removes it again.
  void RecordSoundAdded(const std::string& fileName);
  // Asks, then adds a copy of the current animation sharing its frames.
  bool CopyEvent();
  void SBDeleteEventClick();
  // Replays the undo record, clears it and sends ecRefresh.
  void PUUndoClick();

  // ---- commands that open dialogs (project_dialog_commands.cpp) ----
  // Frames from picture files, inserted after the position the dialog gives.
  void PUAddFrameClick();
  // The pixel editor for a picture frame, the address of a URL frame.
  void PUPropertiesClick();
  // The current frame's sound: chosen from the project's sounds or a file, or removed.
  void PUAddSoundClick();
  // The current frame's script, through the script chooser.
  void PUAddActionClick();
  void PUAddURLClick();
  // A new animation: from a picture file, or sharing another animation's frames.
  void SBAddEventClick();
  void ResizeCanvas();
  // The "Animation Events" sub-menu: the current animation takes that event kind.
  void AnimationEventItemClick(const std::string& caption);
  // The animation type filter: item 0 "All", then the event kinds.
  void CBAnimationTypeClick(int item);
  QComboBox* AnimationTypeFilter() const { return animationType_; }
  // Enables the frame menu's actions for the current frame, the clipboard and the undo.
  void PUFramePopup();
  // The window's actions by name ("actCopy", ...); null for an unknown name.
  QAction* Action(const QString& name) const;
  // The frame thumbnails' and the animation browser's pop-up menus.
  QMenu* FrameMenu() const { return frameMenu_; }
  QMenu* AnimationMenu() const { return animationMenu_; }
  QMenu* AnimationEventsMenu() const { return eventsMenu_; }
  // The main window's actions that these menus also carry; set by the main window
  // before its first project window is shown.
  void AddMainWindowActions(const std::function<QAction*(const QString& name)>& find);

  // ---- import and build (project_import.cpp) ----
  // Animations and sounds of another project, as the import dialog chooses.
  void ImportResources(TKPFEditor& source);
  // Writes the project's payload and joins it to the player stub; tells the user on
  // failure and, unless silent, on success. True when the program was written.
  bool Build(const std::string& description, const std::string& title, const std::string& fileName,
             const TIconPicture* icon, bool silent, bool saveSettings, uint8_t colourLimit, bool hideAbout);

  // ---- the editor's reports ----
  void AnimationStarted();
  void AnimationStopped();
  void CurrentAnimationChanged(int32_t index);
  // Frees the pictures' unpacked pixels, then shows the current animation in the
  // event panel again.
  void RefreshEventPanel();
  void PluginsLoaded();
  // An old project's dialog form rewritten by the designer (with the background's key
  // colour).
  void ConvertForm(TTuvoForm& form, int32_t colour);

  // The undo of an event's script choice (a kind no other change uses).
  static constexpr int kUndoEventScript = 15;
  // Preview playback and zoom.
  static constexpr int kMinTimerFactor = 1;
  static constexpr int kMaxTimerFactor = 10000;
  static constexpr double kMinPreviewScale = 0.25;
  static constexpr double kMaxPreviewScale = 16.0;
  void actPlayAnimationExecute(bool slowMotion);
  void actStopAnimationExecute();
  void actZoomOutExecute();
  void actZoomInExecute();
  void actFitExecute();
  void actActualExecute();
  double PreviewScale() const { return previewScale_; }
  bool StopEnabled() const { return stop_; }

  QWidget* Window() override { return this; }
  UndoRecord& Undo() override { return undo_; }
  bool IsModified() const override { return project_->Modified; }
  void SetModified(bool modified) override { project_->Modified = modified; }
  int AnimationCount() const override { return static_cast<int>(project_->Animations.size()); }
  int CurrentAnimationIndex() const override { return project_->CurrentAnimation() ? project_->CurrentIndex : -1; }
  int CurrentAnimationId() const override { return project_->CurrentAnimation() ? project_->CurrentAnimation()->Id : -1; }
  int CurrentFrameCount() const override;
  int CurrentFrameIndex() const override {
    const TTuvoEvent* a = project_->CurrentAnimation();
    return a ? a->FrameIndex : -1;
  }
  bool CurrentFrameHasSound() const override;
  bool FrameClipboardHasFrame() const override;
  int CursorCount() const override;
  int ShownAnimationId() const override;
  bool HasAnimationId(int animationId) const override;
  void Refresh(ProjectView view) override;
  void ClearHowTo() override;
  void FilterHowTo(uint8_t code, int32_t param1, int32_t param2) override;
  void DrawFrame(int animationIndex, int frameIndex, bool checkerboard) override;
  void ClearPreview() override;
  void SelectThumbnail(int frameIndex) override;
  void FocusAnimationName() override;
  void SyncAnimationSelection() override {}
  void AnimationGroupChanged(int, int32_t) override {}
  void AnimationRenamed(int animationId, const std::string& name) override;
  void AnimationDeleted(int index) override;
  void SelectCursorEntry(int entry) override;
  bool PlayEnabled() const override { return play_; }
  void SetPlayStop(bool play, bool stop) override;
  void SetBottomCaption(const QString& caption) override;
  void HideEventPanel() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void LoadHowTo();
  // Sets the event panel's and the animation window's events (project_event_panel.cpp).
  void WireEventPanel();
  // The undo steps, one per kind (project_commands.cpp).
  void UndoPaste(UndoRecord& undo);
  void UndoDelete(UndoRecord& undo);
  void UndoSoundAdded(UndoRecord& undo);
  void UndoFrameProperties(UndoRecord& undo);
  void UndoMove(UndoRecord& undo);
  void UndoCopyEvent(UndoRecord& undo);
  void UndoAddScript(UndoRecord& undo);
  void UndoModifyScript(UndoRecord& undo);
  void UndoAddVariable(UndoRecord& undo);
  void UndoModifyVariable(UndoRecord& undo);
  void UndoDeleteVariable(UndoRecord& undo);
  void UndoFrameMirror(UndoRecord& undo);
  void UndoAnimationMirror(UndoRecord& undo);
  void UndoEventScript(UndoRecord& undo);
  // Event panel pieces (project_event_panel.cpp).
  void UnwireEventPanel();
  // The event panel's and the animation window's tool bars take the main window's actions.
  void BindEventPanelActions(const std::function<QAction*(const QString& name)>& find);
  void RefreshEventView(ProjectView view);
  // Undo puts scriptId back into the slot of the animation.
  void RecordEventScriptUndo(int32_t animationId, int32_t slot, int32_t scriptId);
  // The script chooser: request 0 asks for a new script, id + 2 starts at that script;
  // the answer is the chosen id, -1 for none, 0 for no change.
  int32_t ChooseScript(int32_t request);
  // The hotspot dialog on the cursor with this index.
  void EditCursorHotspot(int32_t cursorIndex);
  void UndoMenu(UndoRecord& undo);
  void UndoForm(UndoRecord& undo);
  void BuildPages();
  // The views the pages keep (editor/pages/project_pages.cpp).
  void RefreshPage(ProjectView view);
  void DestroyPages();
  void UndoGlobalSetting(UndoRecord& undo);
  std::unique_ptr<TTuvoFrame> ClipboardFrame() const;
  void MoveFrame(bool left);
  void RemoveProjectSound(int32_t index);
  void SetPreviewScale(double scale);
  void ShowPicture(const QImage& image);
  void BuildActions();
  void BuildMenus();
  void ImportAnimations(TKPFEditor& source);
  void ImportSounds(TKPFEditor& source);

  QString fileName_;
  std::unique_ptr<TKPFEditor> project_;
  TRVThumbnail* browser_ = nullptr;  // the animation browser
  TEventsPage* eventsPage_ = nullptr;
  TSoundsPage* soundsPage_ = nullptr;
  TMenuPage* menuPage_ = nullptr;
  TPlaylistPage* playlistPage_ = nullptr;
  TFormsPage* formsPage_ = nullptr;
  TScriptsPage* scriptsPage_ = nullptr;
  TVariablesPage* variablesPage_ = nullptr;
  TSettingsPage* settingsPage_ = nullptr;
  UndoRecord undo_;
  bool play_ = false;
  bool stop_ = false;
  QLabel* bottom_ = nullptr;
  QTreeWidget* tree_ = nullptr;
  QStackedWidget* pages_ = nullptr;
  QLabel* title_ = nullptr;
  TAnimPreview* preview_ = nullptr;
  TfmPNEvent* eventPanel_ = nullptr;
  TfmAnim* animWindow_ = nullptr;
  QTabBar* tabs_ = nullptr;
  bool fillingTabs_ = false;
  QImage shownPicture_;
  double previewScale_ = 1.0;
  std::unique_ptr<TTuvoFrame> frameClipboard_;
  TRVHowTo howTo_;
  QListWidget* howToList_ = nullptr;
  QWidget* howToBottom_ = nullptr;
  uint8_t howToCode_ = 0;
  int32_t howToParam1_ = 0;
  int32_t howToParam2_ = 0;
  std::vector<QAction*> actions_;
  QMenu* frameMenu_ = nullptr;
  QMenu* animationMenu_ = nullptr;
  QMenu* eventsMenu_ = nullptr;
  QComboBox* animationType_ = nullptr;
  bool selecting_ = false;
};

}  // namespace tuvo
