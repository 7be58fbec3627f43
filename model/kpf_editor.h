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

#include "model/edit_commands.h"
#include "model/kpf.h"
#include "model/project_container.h"

namespace tuvo {

class TKPFPlugins;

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
  // Appends, re-sorts by name and notifies ecAddAnimation (silently inside a batch);
  // returns the record's index after the sort.
  int32_t AddAnimation(std::unique_ptr<TTuvoEvent> Animation) override;
  // Playback of the project window's preview (kpf_playback.cpp).
  void StartAnimation() override;
  void StopAnimation() override;
  void PlayFrameSounds(TTuvoFrame* Frame) override;
  void BeginUpdate() override;
  // The import inside a batch; the animation browser is refilled afterwards, also
  // when the import fails (the error then passes on).
  void ImportAnimationFile(int32_t Delay, const std::string& FileName) override;
  // The outermost end of a batch notifies ecEndUpdate.
  void EndUpdate() override;

  std::function<void(const std::string& FileName, int32_t Size)> OnSoundAdded;
  // While an old ("KPF1") file is read: once per dialog form whose background holds a
  // picture, with the colour (0x00BBGGRR) of that picture's top-left pixel.
  std::function<void(TKPFEditor* Sender, TTuvoForm& Form, int32_t Colour)> OnConvertForm;
  CommandNotify OnCommand;
  // The target settings; their option captions give the number of option bytes written.
  std::shared_ptr<TKPFPlugins> Plugins;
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

  void Notify(uint8_t Code, const CommandParam& Param1 = CommandParam(), const CommandParam& Param2 = CommandParam());
  void MarkModified() { SetModified(true); }
  // Orders the animations by name (ordinal byte comparison); the current one stays current.
  void SortAnimations();
  TTuvoEvent* AnimationById(int32_t Id) const;  // last match
  // Frames share one pool picture where pictures are identical; pictures left without
  // frames are freed.
  void MergeDuplicateImages();
  // Frees every pool picture that no frame refers to.
  void RemoveUnusedImages();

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

  // ---- build (build_payload.cpp) ----
  // The build payload (project in build form, version, Description, Title, Flags,
  // embedded files, trailer with offset 0) into Stream; sets Plugins->Features.
  // False, with "Error in saving file" shown for a failure, when nothing was written.
  bool WriteBuildPayload(const std::string& Description, const std::string& Title, TStream& Stream,
                         uint8_t ColourLimit, int32_t Flags);
};

}  // namespace tuvo

#endif
