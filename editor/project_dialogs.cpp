/*
 * Routes the requests of the project window's commands to the dialogs that answer them, through
 * one interface that can be replaced at run time. A command fills a choice record, passes it by
 * reference and reads the answer from the same record once the call reports success. The built-in
 * set mostly forwards to free functions, while the form preview and the form conversion also deal
 * with read errors. Callers go through the accessor at the end, which picks the installed set if
 * there is one and the built-in set otherwise.
 */
#include "editor/project_dialogs.h"

#include <QCheckBox>
#include <QSpinBox>

#include "editor/dialogs/frame_animation_choices.h"
#include "editor/dialogs/select_hotspot.h"
#include "editor/widgets/item_radio_group.h"
#include "model/cursors.h"
#include "model/kpf_editor.h"

#include "editor/dialogs/sound_menu_variable_choices.h"
#include "editor/designer/form_designer.h"
#include "editor/pixel_editor/frame_editing.h"
#include "editor/script_editor/script_editor.h"
#include "model/forms/form_design.h"
#include "editor/project_window.h"
#include "editor/user_prompts.h"
#include "player/forms/custom_form.h"

namespace tuvo {

namespace {

// The editor's own dialogs. A dialog not built yet answers "cancelled", so the
// command that opens it changes nothing.
class TProjectDialogs final : public IProjectDialogs {
 public:
  bool AddFrames(QWidget* p, TAddFramesChoice& c) override { return RunAddFramesDialog(p, c); }
  bool EnterURL(QWidget* p, const std::string& caption, std::string& url) override {
    return RunAddURLDialog(p, caption, url);
  }
  bool AddAnimation(QWidget* p, TAddAnimationChoice& c) override { return RunAddAnimationDialog(p, c); }
  bool ResourcesImport(QWidget* p, TResourcesImportChoice& c) override { return RunResourcesImportDialog(p, c); }
  bool SelectPosition(QWidget* p, TStartPositionChoice& c) override { return RunSelectPositionDialog(p, c); }
  bool SelectMovement(QWidget* p, TMovementChoice& c) override { return RunSelectMovementDialog(p, c); }
  bool SelectHotspot(QWidget* p, THotspotChoice& c) override { return RunSelectHotspotDialog(p, c); }
  // This answer is not a plain yes or no, because removing the sound has to be told apart from
  // accepting one and from cancelling.
  TAddSoundAnswer AddSound(QWidget* p, TAddSoundChoice& c) override { return RunAddSoundDialog(p, c); }
  bool AssignSound(QWidget* p, TAssignSoundChoice& c) override { return RunAssignSoundDialog(p, c); }
  bool EditMenuItem(QWidget* p, TMenuItemChoice& c) override { return RunMenuItemDialog(p, c); }
  bool EditPlaylist(QWidget* p, TPlaylistChoice& c) override { return RunPlaylistDialog(p, c); }
  bool EditVariable(QWidget* p, TVariableChoice& c) override { return RunVariableDialog(p, c); }
  bool EditFramePicture(QWidget* parent, TFramePictureChoice& c) override { return RunFramePictureEditor(parent, c); }
  bool ResizeCanvas(QWidget* parent, TResizeCanvasChoice& c) override { return RunResizeCanvas(parent, c); }
  bool EditScript(QWidget* parent, TScriptEditorChoice& choice) override { return RunScriptEditor(parent, choice); }
  bool DesignForm(QWidget* parent, TFormDesignerChoice& choice) override {
    return editor::RunFormDesigner(parent, choice);
  }
  // Loads the form's records into a temporary window that lasts only for this call. Records that
  // cannot be read are reported to the user and no window is shown.
  void PreviewForm(QWidget*, TKPFEditor&, TTuvoForm& form) override {
    TfmCustomForm preview;
    try {
      preview.LoadFromStream(form.Records());
    } catch (const EReadError& e) {
      AskUser().Message(QString::fromLocal8Bit(e.what()), MessageKind::Error);
      return;
    }
    // Showing lies outside the try block, so only read errors from loading end in the message
    // above.
    preview.ShowForm(1);
  }
  // The project window's own chooser (its Scripts page and the script editor).
  void ChooseScript(TfmProject& window, int32_t& tag) override { window.SBAddScriptClick(tag); }
  // Name and records are passed by reference and may be rewritten by the conversion. A read error
  // gives false without a message, leaving it to the caller to react.
  bool ConvertForm(QWidget*, TKPFEditor&, std::string& name, int32_t colour, std::vector<uint8_t>& records) override {
    try {
      ConvertOldForm(name, colour, records);
    } catch (const EReadError&) {
      return false;  // a damaged form stays as it was read
    }
    return true;
  }
};

// Created on first use and kept until the program ends, so references handed out stay valid.
TProjectDialogs& Builtin() {
  static TProjectDialogs dialogs;
  return dialogs;
}

// Null stands for the built-in set. The pointer is borrowed and never deleted here, so an
// installed object must outlive its use.
IProjectDialogs* g_dialogs = nullptr;

}  // namespace

IProjectDialogs& ProjectDialogs() { return g_dialogs ? *g_dialogs : Builtin(); }

// Installs another set of dialogs, or the built-in one when given null. The previous set is read
// before the pointer changes and is never null, so a caller can pass it back later to restore it.
IProjectDialogs* SetProjectDialogs(IProjectDialogs* dialogs) {
  IProjectDialogs* previous = &ProjectDialogs();
  g_dialogs = dialogs;
  return previous;
}

}  // namespace tuvo
