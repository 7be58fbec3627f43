// TKPFEditor: the editor's project object, one per open project. It adds the project
// file's writer and reader, the change notification and the batch-update lock. The
// editor's windows are reached through TEditorServices so the model runs without them.
#pragma once

#if TUVO_DESIGN_TIME

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QImage>

#include "model/breakpoints.h"
#include "model/edit_commands.h"
#include "model/kpf.h"
#include "model/project_container.h"
#include "util/thumbnail_grid.h"

namespace tuvo {

class TActionScripts;
class TKPFPlugins;
class TTemporaryFile;
struct TRVRect;

// The editor windows the model uses besides the progress window (util/progress.h):
// the numbered warning dialog. Unset members do nothing.
struct TEditorServices {
  std::function<void(int32_t Number)> ShowWarning;
};
TEditorServices& EditorServices();

class TKPFEditor : public TKPF {
 public:
  TKPFEditor();
  ~TKPFEditor() override;

  void Clear() override;
  // The project file reader: the stream holds the compressed file.
  void LoadFromStream(TStream& Stream) override;
  // The command ecAddAnimation: appends, re-sorts by name and notifies (silently inside
  // a batch); returns the record's index after the sort, -1 when it failed.
  int32_t AddAnimation(std::unique_ptr<TTuvoEvent> Animation) override;
  // Playback of the project window's preview (kpf_playback.cpp).
  void StartAnimation() override;
  void StopAnimation() override;
  void PlayFrameSounds(TTuvoFrame* Frame) override;
  // Batches: while the lock is above 0 commands notify nothing. The outermost end
  // (or an end without a begin) sends ecEndUpdate once and rebuilds an emptied
  // variables cache.
  void BeginUpdate() override;
  void EndUpdate() override;
  // The import inside a batch; the animation browser is refilled afterwards, also
  // when the import fails (the error then passes on).
  void ImportAnimationFile(int32_t Delay, const std::string& FileName) override;

  std::function<void(const std::string& FileName, int32_t Size)> OnSoundAdded;
  // While an old ("KPF1") file is read: once per dialog form whose background holds a
  // picture, with the colour (0x00BBGGRR) of that picture's top-left pixel.
  std::function<void(TKPFEditor* Sender, TTuvoForm& Form, int32_t Colour)> OnConvertForm;
  CommandNotify OnCommand;
  // The target settings (built-in defaults until LoadPluginSettings); their option
  // captions give the number of option bytes written.
  std::shared_ptr<TKPFPlugins> Plugins;
  // The script-action catalogue of the editor (shared by every open project).
  std::shared_ptr<const TActionScripts> ActionCatalogue;
  int32_t UpdateLock = 0;
  TMemoryStream ScratchStream;
  // The body of the variables section kept ready for the writer; empty = to be rebuilt.
  TMemoryStream VariablesCache;
  // 16x16 images of the custom cursors, in cursor order.
  std::vector<QImage> CursorImages;
  // Refills ImageList with the cursors' 16x16 images.
  void BuildCursorImages(std::vector<QImage>& ImageList) const;
  // Sections read but not understood by the model (newer data): kept as
  // bytes and written back in their place so a save does not drop them.
  std::vector<TRawSection> KeptSections;
  // The image pool as it was when the animations' caches were written: cached records
  // hold pool indexes, so once pictures leave the pool or move every cache is stale.
  std::vector<std::weak_ptr<TRVBitmap>> CachedPool;

  // Calls OnCommand as it stands (no batch check); the dispatcher and the file code use it.
  void Notify(uint8_t Code, const CommandParam& Param1 = CommandParam(), const CommandParam& Param2 = CommandParam());
  void MarkModified() { SetModified(true); }

  // ---- edit commands (model/edit/) ----
  // The one entry through which the editor's windows change sounds, variables,
  // scripts, frames and animations. It performs Code with Args (edit_commands.h
  // says which members each command reads), keeps in a stream what the one-step
  // undo needs, and then calls OnCommand once with the code and its two parameters,
  // unless the command changed nothing (ecNothing) or a batch is open. A command that
  // runs others (deleting a frame selects one, flipping an animation flips its
  // frames) notifies after them. Streams in the parameters live only during the
  // notification. Nothing is thrown: a refused or failing command changes nothing
  // further, sends nothing and says why in the result (and in a log line of debug
  // builds). Commands 0, 3, 11, 19, 20 and codes above 20 only notify.
  TCommandResult ExecuteCommand(uint8_t Code, TEditArgs Args = {});
  // The error of the last command that ended ("" when it succeeded).
  const std::string& LastCommandError() const { return lastCommandError_; }

  // Wrappers that build the arguments of one command each. An Animation argument
  // names the record whose Id goes into Data (null: no such animation).
  void Refresh();
  void AddSound(const std::string& FileName);
  void AddVariable(const std::string& Name, uint8_t ValueType, const std::string& Value);
  void ModifyVariable(int32_t Id, const std::string& NewName, const std::string& Value, uint8_t ValueType);
  void DeleteVariable(int32_t Id);
  void SortVariables();
  // Returns the new script's id, 0 when it failed. Lines may be null (no lines).
  int32_t AddScript(const std::string& Name, const std::string& Description, const TKPFExeActionList* Lines,
                    int32_t Trigger);
  // Lines null keeps the script's lines.
  void ModifyScript(int32_t Id, const std::string& Name, const TKPFExeActionList* Lines, int32_t Trigger,
                    const std::string& Description);
  // Puts back the script state an ecAddScript or ecModifyScript undo stream holds.
  void RestoreScript(int32_t Id, TStream& Stream);
  void DeleteScript(int32_t Id);
  // Frame Index of the current animation.
  void SelectFrame(int32_t Index);
  void DeleteCurrentFrame();
  void SetFramePicture(TTuvoEvent* Animation, int32_t FrameIndex, const TRVBitmap& Picture);
  void SetFrameTransparency(TTuvoEvent* Animation, int32_t FrameIndex, int32_t OldColour, int32_t NewColour,
                            bool Transparent, bool Similar);
  void SetFrameDelay(TTuvoEvent* Animation, int32_t FrameIndex, int16_t Delay);
  void ResizeFrame(TTuvoEvent* Animation, int32_t FrameIndex, int16_t Width, int16_t Height, int16_t Mode,
                   int16_t Filter, const TRVRect& Rect);
  void FlipFrameHorizontal(TTuvoEvent* Animation, int32_t FrameIndex);
  void FlipFrameVertical(TTuvoEvent* Animation, int32_t FrameIndex);
  void SetEventScript(TTuvoEvent* Animation, int32_t EventIndex, int32_t ScriptId);
  void SetStartX(TTuvoEvent* Animation, const std::string& Expression);
  void SetStartY(TTuvoEvent* Animation, const std::string& Expression);
  void SetMovement(TTuvoEvent* Animation, uint8_t Type, const std::vector<uint8_t>& Parameters);
  // The current frame of the current animation changes places with its neighbour and
  // stays selected.
  void MoveFrameLeft();
  void MoveFrameRight();
  // Into the current animation before Index; Index receives the index after the
  // frames added.
  void ImportFrames(const std::string& FileName, int32_t& Index, int32_t Delay, int32_t FitMode,
                    int32_t BackgroundMode, int32_t Colour);
  // Index negative appends.
  void InsertFrame(TTuvoEvent* Animation, int32_t Index, std::unique_ptr<TTuvoFrame> Frame);
  void FlipAnimationHorizontal(TTuvoEvent* Animation);
  void FlipAnimationVertical(TTuvoEvent* Animation);
  void TrimAnimation(TTuvoEvent* Animation);

  // Empties the animation's cache, marks the project modified and refills the browser.
  void AnimationChanged(TTuvoEvent* Animation);
  // Refills the animation browser keeping its group filter.
  void RefillAnimationBrowser();

  // Orders the animations by name (ordinal byte comparison); the current one stays current.
  void SortAnimations();
  TTuvoEvent* AnimationById(int32_t Id) const;  // last match
  // Frames share one pool picture where pictures are identical; pictures left without
  // frames are freed.
  void MergeDuplicateImages();
  // Frees every pool picture that no frame refers to.
  void RemoveUnusedImages();

  // ---- preview (model/edit/preview.cpp) ----
  // Writes the project to "preview.tmp" in the editor's temporary folder (the older
  // one kept as "preview.bak", which is listed for deletion), the breakpoints to
  // "preview.bp" when there are any, and starts the preview player (the target
  // settings' program) as its own process with PreviewArguments, in the temporary
  // folder. The user's project keeps its modified flag and is not reported saved, and
  // the editor's current folder stays. False when the player could not be started;
  // Pid receives the player's process id.
  bool Preview(const std::vector<std::string>& ExtraArguments, int64_t* Pid = nullptr);
  // The script breakpoints set in the script editor (kept while the project is open).
  TKPFBreakPointList Breakpoints;
  virtual bool HasBreakpoints() const { return !Breakpoints.empty(); }
  // Int32 count, then per breakpoint its message id and two parameters.
  virtual void WriteBreakpoints(TStream& Stream) const;
  // Where "preview.bak" is listed for deletion; null = the program-wide list.
  TTemporaryFile* PreviewTemporaryFiles = nullptr;

  // ---- project file (project_file.cpp) ----
  // Writes the whole file into Stream (emptied first). False, with an empty Stream and
  // "Unknown image format" shown, when a frame has a kind the format cannot hold. Any
  // other error shows "Error in saving file : " + its text, empties Stream and passes on.
  bool WriteProject(TStream& Stream, bool Cached, bool Full, uint8_t ColourLimit, bool Masks, bool Progress);
  // The variables section body: compact (Int32 next id, compact count, compact records)
  // or the full form of the older layout.
  void WriteVariables(TStream& Stream, bool Compact);
  // Saves a project file: the old file is copied to ".BAK" first, the new content is
  // written beside the target and renamed over it only when complete. True on success
  // (modified flag cleared, ecSaved sent); on failure the message is shown, the target
  // keeps its old bytes and the modified flag stays.
  bool SaveToFile(const std::string& FileName);
  // The file part of SaveToFile alone: the old file copied to BackupName (empty: the
  // name with ".BAK"), the new content written beside it and renamed over it. Neither the modified flag nor a
  // notification changes.
  bool WriteProjectFile(const std::string& FileName, const std::string& BackupName);

  // ---- old project form (project_file_v1.cpp) ----
  // A "KPF1" file for older players; the options mean what they mean for WriteProject.
  // Pictures no frame uses leave the pool first.
  bool WriteProjectV1(TStream& Stream, bool Cached, bool Full, uint8_t ColourLimit, bool Masks, bool Progress);
  // Like SaveToFile with the old writer, but the modified flag stays and no ecSaved.
  bool SaveToFileV1(const std::string& FileName);
  // An old animation's numbered start-position type becomes start-position expressions
  // (and for some types a movement).
  void ConvertOldPosition(TTuvoEvent& Animation);

  // ---- editor lookups (last match) and animation and script helpers ----
  int32_t AnimationIndexById(int32_t Id) const;
  TTuvoScript* ScriptById(int32_t Id) const;
  int32_t ScriptIndexById(int32_t Id) const;  // -1 at once for a negative id
  TTuvoScript* ScriptByName(const std::string& Name) const;
  // An empty first entry (no script), then every script's name with the script.
  void GetScriptList(std::vector<std::pair<std::string, TTuvoScript*>>& Strings) const;
  // A new animation in Group, id the first free one from NextAnimationId up, named
  // Name or, when empty, the caption of event kind Group + "_" + the id; added with
  // AddAnimation. Returns its index.
  int32_t NewAnimation(uint16_t Group, const std::string& Name);
  // Whether any script can reach a line of ActionId (calls are followed).
  bool ScriptsUseAction(int32_t ActionId) const;
  // Replaces Plugins with the target settings read from FileName, then OnPluginsLoaded.
  void LoadPluginSettings(const std::string& FileName);
  std::function<void(TKPFEditor* Sender)> OnPluginsLoaded;
  // Refills the project window's animation browser for Group (-1 = every group); the
  // reader calls it once a file is loaded. Unset: nothing.
  std::function<void(int32_t Group)> FillAnimationBrowser;

  // ---- animation browsers (animation_browser.cpp) ----
  // Browser is the one the project window shows; its selection selects the animation
  // and its pictures are the animations' first frames. Browser2 has no handlers.
  std::unique_ptr<TRVThumbnailGrid> Browser2 = std::make_unique<TRVThumbnailGrid>();
  std::unique_ptr<TRVThumbnailGrid> Browser = std::make_unique<TRVThumbnailGrid>();
  int32_t BrowserGroup = -1;  // group filter, -1 = all groups
  // Browser refilled for Group: 255 keeps the filter, -1 shows every group, any other
  // group becomes the filter. The panel focused before is selected again.
  void FillAnimationBrowserItems(int32_t Group);
  void BrowserSelectItem(TRVThumbnailItem* Item, bool Selected);
  void BrowserGetThumbnail(TRVThumbnailItem* Item, QRect& Bounds, const QRect& Rect, QImage& Target);

  // ---- build (build_payload.cpp) ----
  // The build payload (project in build form, version, Description, Title, Flags,
  // embedded files, trailer with offset 0) into Stream; sets Plugins->Features.
  // False, with "Error in saving file" shown for a failure, when nothing was written.
  bool WriteBuildPayload(const std::string& Description, const std::string& Title, TStream& Stream,
                         uint8_t ColourLimit, int32_t Flags);
  // What the last build left out and why (build files that no longer exist); shown
  // to the user once the payload is written, which still succeeds.
  std::vector<std::string> BuildWarnings;

 private:
  std::string lastCommandError_;
};

// The player's arguments for a preview of the file TempFolder + "preview.tmp":
// "-debug", that file, "-dll" + EditorFolder (every blank as "_$_", ending in '/'),
// then ExtraArguments as they are.
std::vector<std::string> PreviewArguments(const std::string& TempFolder, const std::string& EditorFolder,
                                          const std::vector<std::string>& ExtraArguments);
// Asks a running preview player (the application titled "Screen Tuvo Viewer") to
// close; false when none runs.
bool ClosePreviewPlayer();

}  // namespace tuvo

#endif
