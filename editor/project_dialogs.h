// The dialogs a project window (and the main window on its behalf) opens. Each one is
// a call that fills a record of values, shows the dialog modally and, on OK, leaves
// the answer in the same record; the project window then applies it through the edit
// commands. Until a dialog exists its call answers "cancelled"; tests install fakes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/edit_commands.h"
#include "model/records.h"
#include "model/script.h"
#include "util/rv_bitmap.h"

class QWidget;

namespace tuvo {

class TKPF;
class TKPFEditor;
class TKPFPlugins;
class TTuvoForm;
class TfmProject;

// "Add Picture to Frame": the caller presets InsertAfter.
struct TAddFramesChoice {
  std::vector<std::string> Files;  // full names, in the order shown
  std::string Delay = "20";        // as typed; the caller converts it
  int32_t InsertAfter = 0;
  int Position = 0;       // "Centered", "Left Corner", "Stretch Center", "Stretch Left"
  int Space = 1;          // "Fill Color", "Fill Transparent"
  int32_t FillColour = 0; // screen colour of the swatch
};

// "Add a new animation's Event".
struct TAddAnimationChoice {
  const TKPFPlugins* Plugins = nullptr;  // its event kinds fill the event-type group
  std::vector<std::string> Titles;       // the project's animation names
  std::string FileName;
  bool UseAnimation = false;  // "Use another animation from current project"
  int TitleIndex = -1;        // chosen entry of Titles
  int EventType = 0;          // item of the event-type group
};

// "Resources Import": what to take from the other project.
struct TResourcesImportChoice {
  bool Animations = true;
  bool Sounds = true;
};

// "Select Position": the two start-position expressions.
struct TStartPositionChoice {
  const TKPFPlugins* Plugins = nullptr;  // its position templates
  std::string Left;
  std::string Top;
};

// "Select Hotspot" for one custom cursor: on OK Hotspot holds the dialog's values.
struct THotspotChoice {
  TKPFEditor* Editor = nullptr;
  int32_t CursorIndex = 0;  // in the project's cursor collection
  THotspotEdit Hotspot;
};

// "Movement Wizard" for one animation.
struct TMovementChoice {
  TKPFEditor* Editor = nullptr;
  TTuvoEvent* Animation = nullptr;
  uint8_t Kind = 0;           // movement kind chosen
  std::vector<uint8_t> Data;  // movement parameter data written on OK
};

// "Add Sound" for the current frame.
enum class TAddSoundAnswer { Cancel, Ok, Remove };
struct TAddSoundChoice {
  std::vector<std::string> ProjectSounds;  // file names of the project's sounds
  std::string Name;                        // the sound's file name
  uint8_t Mode = 1;                        // play mode 1..4
  bool RemoveEnabled = false;
};

// "Assign Sound": the dialog itself changes the first frames of the animations on OK.
struct TAssignSoundChoice {
  std::string FileName;  // the project sound's file name
  int32_t SoundIndex = -1;
  std::vector<TTuvoEvent*> Animations;
};

// "New Menu": one pop-up menu item.
struct TMenuItemChoice {
  TKPFEditor* Editor = nullptr;         // for script names
  std::vector<std::string> Parents;     // "<Top Menu>" and the other items
  int ParentIndex = 0;
  std::string Caption;
  TRVBitmapPtr Picture;                 // null: no picture
  bool Transparent = false;
  int32_t KeyColour = 0;                // screen colour
  bool Enabled = false;
  bool Visible = false;
  int32_t ScriptId = -1;
  // The project window's script chooser for "Click Script" (tag in, answer out).
  std::function<void(int32_t& tag)> ChooseScript;
};

// "Add/Edit Event Playlist".
struct TPlaylistChoice {
  std::string Title;
  std::string Description;
  bool PlayRandom = false;
  std::vector<std::string> Available;  // animation names and "<<" playlist ">>"
  std::vector<std::string> Selected;   // the entries, in order
  int16_t Reserved = 0;
};

// "Add Variable".
struct TVariableChoice {
  const TKPF* Project = nullptr;  // names are checked against its variables
  std::string OldName;            // empty when a variable is added
  std::string Name;
  int ValueType = 0;  // 0 "Number", 1 "Text"
  std::string Value;  // the number as text, or the text
};

// The frame pixel editor: Picture holds a copy of the frame's picture and, on OK, the
// edited one (its Delay included).
struct TFramePictureChoice {
  TKPFEditor* Editor = nullptr;
  std::string FrameCaption;  // "3 of 7"
  TRVBitmapPtr Picture;
};

// "Resize Canvas" with its crop-area dialog.
struct TResizeCanvasChoice {
  TRVBitmapPtr CurrentPicture;  // the current frame's picture, for the crop area
  int32_t Width = 0;
  int32_t Height = 0;
  int Mode = 0;    // item of the resize-mode group
  int Filter = 0;  // "Nearest", "Linear", "Linear2", "Spline"
  TRVRect Crop;
};

// The script editor, opened by the script chooser on a new or an existing script.
struct TScriptEditorChoice {
  TKPFEditor* Editor = nullptr;
  const TTuvoScript* Script = nullptr;  // null: a new script
  std::vector<std::string> Names;       // the name box's choices
  std::vector<std::string> PlayProperties;
  int32_t* ChooserTag = nullptr;  // set to 0 when "[Create New Script]" is chosen
  std::function<void(const std::string& name)> OnNameChange;
  std::string Name;
  int32_t Trigger = 0;
  TKPFExeActionList Lines;
};

// The dialog-form designer, modal on a new or an existing form.
struct TFormDesignerChoice {
  TKPFEditor* Editor = nullptr;
  int32_t NextFormId = 0;
  std::vector<uint8_t> Records;  // the form's record stream; empty for a new form
  std::string Name;
  std::function<void(int32_t& tag)> ChooseScript;
};

class IProjectDialogs {
 public:
  virtual ~IProjectDialogs() = default;
  // Each returns true on OK (AddSound its answer).
  virtual bool AddFrames(QWidget* parent, TAddFramesChoice& choice) = 0;
  // "Add URL", and the read-only look at a URL frame; url holds the start text.
  virtual bool EnterURL(QWidget* parent, const std::string& caption, std::string& url) = 0;
  virtual bool AddAnimation(QWidget* parent, TAddAnimationChoice& choice) = 0;
  virtual bool ResourcesImport(QWidget* parent, TResourcesImportChoice& choice) = 0;
  virtual bool SelectPosition(QWidget* parent, TStartPositionChoice& choice) = 0;
  virtual bool SelectMovement(QWidget* parent, TMovementChoice& choice) = 0;
  virtual bool SelectHotspot(QWidget* parent, THotspotChoice& choice) = 0;
  virtual TAddSoundAnswer AddSound(QWidget* parent, TAddSoundChoice& choice) = 0;
  virtual bool AssignSound(QWidget* parent, TAssignSoundChoice& choice) = 0;
  virtual bool EditMenuItem(QWidget* parent, TMenuItemChoice& choice) = 0;
  virtual bool EditPlaylist(QWidget* parent, TPlaylistChoice& choice) = 0;
  virtual bool EditVariable(QWidget* parent, TVariableChoice& choice) = 0;
  virtual bool EditFramePicture(QWidget* parent, TFramePictureChoice& choice) = 0;
  virtual bool ResizeCanvas(QWidget* parent, TResizeCanvasChoice& choice) = 0;
  virtual bool EditScript(QWidget* parent, TScriptEditorChoice& choice) = 0;
  virtual bool DesignForm(QWidget* parent, TFormDesignerChoice& choice) = 0;
  // The form's run-time window, shown modally.
  virtual void PreviewForm(QWidget* parent, TKPFEditor& editor, TTuvoForm& form) = 0;
  // The script chooser of a project window: tag carries the request in (0 a new
  // script, 1 edit the selected one, id + 2 choose starting at that script) and the
  // answer out (the chosen id, -1 for none, 0 for no change).
  virtual void ChooseScript(TfmProject& window, int32_t& tag) = 0;
  // An old project's dialog form rewritten by the designer with the background's
  // key colour; false leaves the records as they were.
  virtual bool ConvertForm(QWidget* parent, TKPFEditor& editor, std::string& name, int32_t colour,
                           std::vector<uint8_t>& records) = 0;
};

// The editor's dialogs; SetProjectDialogs(nullptr) restores them and returns the
// previous ones.
IProjectDialogs& ProjectDialogs();
IProjectDialogs* SetProjectDialogs(IProjectDialogs* dialogs);

}  // namespace tuvo
