// The project window's side of the event panel and the animation window: wiring,
// the handlers that turn the panel's edits into edit commands, and the views the
// main window refreshes in them.
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabBar>
#include <QTableWidget>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include "editor/event_panel/animation_window.h"
#include "editor/event_panel/event_panel.h"
#include "editor/project_dialogs.h"
#include "editor/project_window.h"
#include "editor/widgets/thumbnail_browser.h"
#include "model/cursors.h"
#include "model/script.h"
#include "model/target_settings.h"
#include "util/file_helpers.h"
#include "util/rv_bitmap.h"

namespace tuvo {

namespace {
// Characters outside Latin-1 do not survive this step, so names and expressions reach the model as
// single-byte text.
std::string ToAnsi(const QString& s) { return s.toLatin1().toStdString(); }
}  // namespace

// Links the panel, the editor and the animation window in both directions. Several callbacks keep
// the editor as a raw pointer, so they are valid only while the editor wired here lives.
void TfmProject::WireEventPanel() {
  TfmPNEvent& panel = *eventPanel_;
  TKPFEditor* e = project_.get();
  panel.OnGetScript = [e](int32_t id) { return e->ScriptById(id); };
  panel.OnGetScriptList = [e](std::vector<std::string>& names) {
    std::vector<std::pair<std::string, TTuvoScript*>> list;
    e->GetScriptList(list);
    // Only the names are passed on, in the editor's order; the script pointers stay behind, and
    // the caller's list is appended to, not cleared.
    for (const auto& entry : list) names.push_back(entry.first);
  };
  panel.OnEditMovement = [this](TButtonEdit*) { EditMovement(); };
  panel.OnEditPosition = [this](TButtonEdit* edit) { EditStartPosition(edit); };
  panel.OnEditEventScript = [this](QObject* control) { EditEventScript(control); };
  panel.OnPropertyChange = [this](QObject* control) { EventPanelChanged(control); };
  panel.OnFrameSelect = [e](int32_t index, TRVThumbnailItem*) { e->SelectFrame(index); };
  panel.FrameGrid().OnItemDblClick = [this] { PUPropertiesClick(); };
  TRVThumbnail* thumbnails = panel.FrameThumbnails();
  thumbnails->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(thumbnails, &QWidget::customContextMenuRequested, this,
          [this, thumbnails](const QPoint& at) { frameMenu_->popup(thumbnails->mapToGlobal(at)); });
  // From here the editor reaches back into the windows through raw pointers and callbacks, which
  // UnwireEventPanel has to reset before the editor is freed.
  e->EventPanel = &panel;
  e->PreviewBitmap = &preview_->Bitmap();
  e->OnPreviewDrawn = [this] { preview_->update(); };

  TfmAnim& anim = *animWindow_;
  connect(anim.btnPlay, &QToolButton::clicked, this, [this] { actPlayAnimationExecute(false); });
  connect(anim.btnStop, &QToolButton::clicked, this, [this] { actStopAnimationExecute(); });
  panel.SetPlugins(e->Plugins);
  // The panel starts with its main area hidden, until RefreshEventView shows an animation.
  panel.ShowAnimation(nullptr);
}

// Looks each action up by name through find. A name it does not know is skipped, so a missing
// action leaves a gap and not an error.
void TfmProject::BindEventPanelActions(const std::function<QAction*(const QString& name)>& find) {
  if (!eventPanel_ || !animWindow_ || !find) return;
  QToolBar* bar = eventPanel_->FrameToolBar;
  // Emptying the bar first lets the binding run again without doubling its buttons.
  bar->clear();
  // Empty names are separators.
  for (const char* name : {"actProperties", "actAddSound", "", "actAddFrames", "actDelete", "", "actMoveLeft",
                           "actMoveRight", "", "actCopy", "actCut", "actPaste", "", "actFlipFrameHorizontal",
                           "actFlipFrameVertical"}) {
    if (!*name) {
      bar->addSeparator();
    } else if (QAction* a = find(QString::fromLatin1(name))) {
      bar->addAction(a);
    }
  }
  TfmAnim& anim = *animWindow_;
  const std::pair<QToolButton*, const char*> items[] = {
      {anim.TBXAdd, "actAddAnimation"},
      {anim.TBXDelete, "actDeleteEvent"},
      {anim.TBXCopy, "actCopyEvent"},
      {anim.TBXResize, "actResizeCanvas"},
      {anim.TBXFlipHorizontal, "actFlipHorizontal"},
      {anim.TBXFlipVertical, "actFlipVertical"},
      {anim.TBXSetting, "actGlobalSetting"},
  };
  // As default action, the QAction gives the button its icon, text and enabled state as well as
  // its click, so these follow the action from then on.
  for (const auto& [button, name] : items)
    if (QAction* a = find(QString::fromLatin1(name))) button->setDefaultAction(a);
}

void TfmProject::UnwireEventPanel() {
  // The editor goes first: nothing it does while it is freed may reach the windows.
  TKPFEditor* e = project_.get();
  if (!e) return;
  e->EventPanel = nullptr;
  e->PreviewBitmap = nullptr;
  e->OnPreviewDrawn = nullptr;
  e->OnSelect = nullptr;
  e->OnAnimationStart = nullptr;
  e->OnAnimationEnd = nullptr;
  e->OnPluginsLoaded = nullptr;
  // The panel drops its pointer to an animation that the editor owns, so it keeps none once the
  // editor is gone.
  eventPanel_->ShowAnimation(nullptr);
}

namespace {
// Compares addresses only and never reads through a, so it can be asked about an animation that
// has already been freed.
bool Holds(const TKPFEditor& e, const TTuvoEvent* a) {
  for (const auto& own : e.Animations)
    if (own.get() == a) return true;
  return false;
}
}  // namespace

// Receives the panel's edits and picks the property by the control's Tag. A Tag without a case,
// including the -1 of an unset one, changes nothing.
void TfmProject::EventPanelChanged(QObject* control) {
  TfmPNEvent& panel = *eventPanel_;
  TTuvoEvent* a = panel.Animation;
  // The panel may still name an animation that has gone: it changes nothing then.
  if (!control || !a || !Holds(*project_, a)) return;
  // A control without the pne prefix, in either letter case, has no property to send from here:
  // the editor is only told that the animation changed.
  if (!control->objectName().toLower().startsWith(QLatin1String("pne"))) {
    project_->AnimationChanged(a);
    return;
  }
  TKPFEditor& e = *project_;
  const int32_t id = a->Id;
  // This is -1 when no table row is selected.
  const int32_t row = panel.JVGrid->currentRow();
  // The first character of the text names the property and the rest is its value, while a number
  // travels separately. An empty text therefore sends the letter alone.
  auto property = [&](char letter, const std::string& text, int32_t value) {
    return e.ExecuteCommand(ecAnimationProperty, TEditArgs(id, std::string(1, letter) + text, value));
  };
  switch (ControlTag(control)) {
    case 0: property(aoRename, ToAnsi(panel.pneedID->text()), -1); break;
    case 1:
      property(aoGroup, {}, e.Plugins ? e.Plugins->EventIndexByCaption(ToAnsi(panel.pneCBEvents->currentText())) : 0);
      break;
    // cleanText leaves out the spin box's prefix, suffix and outer spaces, so only the number is
    // converted.
    case 2: property(aoLoopCount, {}, SafeStrToInt(ToAnsi(panel.pneedLoop->cleanText()))); break;
    case 3: property(aoAlpha, {}, SafeStrToInt(ToAnsi(panel.pneedAlpha->cleanText()))); break;
    // Positions are expressions, so they go out as text and are not converted to a number.
    case 4: e.SetStartX(a, ToAnsi(panel.pneCELeft->Text())); break;
    case 5: e.SetStartY(a, ToAnsi(panel.pneCETop->Text())); break;
    case 7: {
      // The old script must be read before the command overwrites the slot. It is recorded for
      // undo only if the command succeeded and did something; otherwise the undo already held
      // would be lost for nothing.
      const int32_t before = TfmPNEvent::EventScriptSlot(a, row);
      const TCommandResult r = property(aoEventScriptByName, ToAnsi(panel.pneCBScriptList->currentText()), row);
      if (r.Ok() && r.Code != ecNothing) RecordEventScriptUndo(id, row, before);
      break;
    }
    case 8: property(aoAddCursor, ToAnsi(panel.pneOpenPictureDialog1->FileName), row); break;
    // Two fixed entries, Add and Default, precede the cursors in the list, so entry 4 is cursor
    // index 2.
    case 9: property(aoDeleteCursor, {}, panel.pneCBCursorImage->currentIndex() - 2); break;
    case 10: EditCursorHotspot(panel.pneCBCursorImage->currentIndex() - 2); break;
    // Here Default counts too: entry 1 sends 0 for the default cursor and entry 2 sends 1 for the
    // first one, one more than the index used for deleting.
    case 11: property(aoCursor, {}, panel.pneCBCursorImage->currentIndex() - 1); break;
    default: break;
  }
}

// Replaces whatever undo was held. It keeps ids and not pointers, so UndoEventScript can find out
// that the animation or script has gone; a scriptId of -1 means the slot was empty.
void TfmProject::RecordEventScriptUndo(int32_t animationId, int32_t slot, int32_t scriptId) {
  undo_ = UndoRecord();
  undo_.kind = kUndoEventScript;
  undo_.a = animationId;
  undo_.b = slot;
  undo_.count = scriptId;
}

// Puts the recorded script back into its slot, and does nothing if the animation no longer exists
// or the slot is out of range.
void TfmProject::UndoEventScript(UndoRecord& undo) {
  TTuvoEvent* a = project_->AnimationById(undo.a);
  if (!a || undo.b < 0 || undo.b >= kEventScriptCount) return;
  // A script deleted since then is not brought back into the slot.
  const int32_t id = undo.count >= 0 && !project_->ScriptById(undo.count) ? -1 : undo.count;
  project_->SetEventScript(a, undo.b, id);
}

void TfmProject::EditEventScript(QObject* control) {
  TTuvoEvent* a = project_->CurrentAnimation();
  const int32_t slot = ControlTag(control);
  // Only the slots an animation holds can take a script.
  if (!a || slot < 0 || static_cast<size_t>(slot) >= a->EventScripts.size()) return;
  const int32_t id = a->EventScripts[static_cast<size_t>(slot)];
  // An empty slot asks with 0 and a filled one with its script id plus 2, so script 0 asks with 2
  // and script 5 with 7, and neither looks like an empty slot.
  const int32_t answer = ChooseScript(id == -1 ? 0 : id + 2);
  // For an empty slot, 0 or less means there is nothing to set. For a filled one only 0 stops
  // here; a negative answer goes on and clears the slot.
  if (id == -1 ? answer <= 0 : answer == 0) return;
  // The animation may have gone while the dialog was open, so its address is checked before it is
  // used again.
  if (!Holds(*project_, a)) return;
  const int32_t chosen = answer < 0 ? -1 : answer;
  // Choosing the same script again must not replace the undo already held.
  if (chosen == id) return;
  project_->SetEventScript(a, slot, chosen);
  RecordEventScriptUndo(a->Id, slot, id);
}

// One variable carries the request into the dialog and the answer out of it.
int32_t TfmProject::ChooseScript(int32_t request) {
  int32_t tag = request;
  ProjectDialogs().ChooseScript(*this, tag);
  return tag;
}

void TfmProject::EditMovement() {
  TTuvoEvent* a = project_->CurrentAnimation();
  if (!a) return;
  // The dialog works on copies, so cancelling leaves the animation as it was.
  TMovementChoice choice;
  choice.Editor = project_.get();
  choice.Animation = a;
  choice.Kind = a->MovementType;
  choice.Data = a->MovementData;
  if (!ProjectDialogs().SelectMovement(this, choice)) return;
  if (!Holds(*project_, a)) return;
  project_->SetMovement(a, choice.Kind, choice.Data);
}

// One dialog sets both coordinates, so it does not matter which of the two fields asked.
void TfmProject::EditStartPosition(TButtonEdit*) {
  TTuvoEvent* a = project_->CurrentAnimation();
  if (!a) return;
  TStartPositionChoice choice;
  choice.Plugins = project_->Plugins.get();
  choice.Left = a->StartX;
  choice.Top = a->StartY;
  if (!ProjectDialogs().SelectPosition(this, choice)) return;
  if (!Holds(*project_, a)) return;
  project_->SetStartX(a, choice.Left);
  project_->SetStartY(a, choice.Top);
}

void TfmProject::EditCursorHotspot(int32_t cursorIndex) {
  TTuvoEvent* a = eventPanel_->Animation;
  // The fixed list entries Add and Default arrive here as -2 and -1 and are turned away with the
  // other indexes out of range.
  if (!a || cursorIndex < 0 || cursorIndex >= CursorCount()) return;
  THotspotChoice choice;
  choice.Editor = project_.get();
  choice.CursorIndex = cursorIndex;
  if (!ProjectDialogs().SelectHotspot(this, choice) || !Holds(*project_, a)) return;
  // The cursor index follows the property letter as decimal text, and the hotspot is attached
  // separately.
  project_->ExecuteCommand(ecAnimationProperty,
                           TEditArgs(a->Id, std::string(1, aoEditCursor) + std::to_string(cursorIndex), 0)
                               .WithHotspot(choice.Hotspot));
}

// Without a cursor list the count is 0, so EditCursorHotspot refuses every index.
int TfmProject::CursorCount() const { return project_->Cursors ? project_->Cursors->Count() : 0; }

int TfmProject::ShownAnimationId() const {
  const TTuvoEvent* a = eventPanel_->Animation;
  // The Id is read only after the editor is known to hold the animation; otherwise the answer is
  // -1.
  return a && Holds(*project_, a) ? a->Id : -1;
}

void TfmProject::SelectThumbnail(int frameIndex) { eventPanel_->SelectFrameThumbnail(frameIndex); }
void TfmProject::FocusAnimationName() { eventPanel_->pneedID->setFocus(); }
void TfmProject::SelectCursorEntry(int entry) { eventPanel_->SelectCursorEntry(entry); }
void TfmProject::HideEventPanel() { eventPanel_->ShowAnimation(nullptr); }

// Refreshes only the views that live in the event panel and ignores the rest. With no current
// animation, ShownAnimation hides the panel's main area.
void TfmProject::RefreshEventView(ProjectView view) {
  switch (view) {
    case ProjectView::ShownAnimation: eventPanel_->ShowAnimation(project_->CurrentAnimation()); break;
    case ProjectView::Thumbnails: eventPanel_->RefreshThumbnails(); break;
    case ProjectView::CursorList: {
      std::vector<QImage> images;
      project_->BuildCursorImages(images);
      eventPanel_->FillCursorCombo(images);
      break;
    }
    default: break;
  }
}

}  // namespace tuvo
