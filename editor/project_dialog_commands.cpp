// The project window's commands that ask a dialog first: new frames, a frame's
// picture, sound, script and address, new animations, the canvas size and the
// animation's event kind.
#include <QComboBox>
#include <QFileInfo>

#include <algorithm>

#include "editor/progress_window.h"
#include "editor/project_dialogs.h"
#include "editor/project_window.h"
#include "editor/translate_form.h"
#include "editor/user_prompts.h"
#include "model/target_settings.h"
#include "util/file_helpers.h"
#include "util/rv_bitmap.h"
#include "util/settings.h"
#include "util/translation.h"

namespace tuvo {

namespace {

// The fit modes of the frame import: centred, left corner, stretched.
int32_t FitMode(int position) {
  switch (position) {
    case 0: return 3;
    case 1: return 4;
    // Any position other than 0 and 1, even one out of range, imports stretched.
    default: return 2;
  }
}

}  // namespace

// Asks for the files and their settings, then hands each file to the project's import. Cancelling
// leaves both the animation and the undo record as they were.
void TfmProject::PUAddFrameClick() {
  TTuvoEvent* a = project_->CurrentAnimation();
  if (!a) return;
  TAddFramesChoice choice;
  // The dialog opens with the place just behind the selected frame: with frame 2 selected it
  // offers 3.
  choice.InsertAfter = a->FrameIndex + 1;
  if (!ProjectDialogs().AddFrames(this, choice)) return;
  // The frame count is taken after the dialog has closed, and the chosen place is checked against
  // it. With five frames a place of 5 passes unchanged, while 9 becomes 4 and a negative one
  // becomes 0.
  const int32_t count = static_cast<int32_t>(a->Frames.size());
  int32_t at = choice.InsertAfter;
  if (at < 0) at = 0;
  // Past the end it becomes the last frame; an empty animation takes them at 0.
  if (at > count) at = std::max(0, count - 1);
  // The new frames shift the frames the undo record may name.
  undo_ = UndoRecord();
  const int32_t delay = SafeStrToInt(choice.Delay);
  const int32_t background = choice.Space == 1 ? 3 : 1;
  for (const std::string& file : choice.Files)
    project_->ImportFrames(file, at, delay, FitMode(choice.Position), background, choice.FillColour);
}

// Opens what fits the frame's kind: the picture editor for a picture frame, the address box for a
// URL frame. A frame of another kind, or a picture frame without a picture, is left alone.
void TfmProject::PUPropertiesClick() {
  const TTuvoFrame* frame = CurrentFrame();
  if (!frame) return;
  if (frame->Kind == fkPicture) {
    if (!frame->Picture) return;
    TFramePictureChoice choice;
    choice.Editor = project_.get();
    // Frame indexes count from 0 and the caption from 1, so index 2 of 12 frames reads "3 of 12".
    choice.FrameCaption = std::to_string(CurrentFrameIndex() + 1) + " of " + std::to_string(CurrentFrameCount());
    // The dialog works on a copy of the picture. Editing the frame's own bitmap would let changes
    // through even after a cancel.
    choice.Picture = std::make_shared<TRVBitmap>();
    CopyRVBitmap(*frame->Picture, *choice.Picture);
    // The frame's key and delay are what the editor shows and gives back; the picture
    // does not keep a delay of its own, and without it every edit would reset it to 1.
    choice.Picture->Transparent = frame->Transparent != 0;
    if (frame->Transparent) choice.Picture->TransparentColor = ColorToPixel(frame->TransparentColor);
    // The limits are applied before the cast to an unsigned type; without them a delay of -1 would
    // turn into 65535.
    choice.Picture->Delay = static_cast<uint16_t>(std::clamp<int>(frame->Delay, 0, INT16_MAX));
    // The result goes back through the current frame, so the frame pointer read before the dialog
    // is not used again. A cancel or an emptied picture changes nothing.
    if (!ProjectDialogs().EditFramePicture(this, choice) || !choice.Picture) return;
    SetCurrentFramePicture(*choice.Picture);
  } else if (frame->Kind == fkURL) {
    // Shown only: the address of a URL frame is not changed here.
    std::string url = frame->URL;
    // The dialog gets a local copy of the address, and both its answer and any edit to the copy
    // are dropped.
    ProjectDialogs().EnterURL(this, "Add URL", url);
  }
}

// Gives the current frame a sound, reusing one from the project when the name matches and loading
// the file otherwise. Only the first entry of the frame's sound list is read or written here.
void TfmProject::PUAddSoundClick() {
  TTuvoFrame* frame = CurrentFrame();
  if (!frame) return;
  TKPFEditor& e = *project_;
  TAddSoundChoice choice;
  for (const auto& s : e.Sounds) choice.ProjectSounds.push_back(s->FileName);
  if (!frame->Sounds.empty()) {
    const TTuvoSound& ref = *frame->Sounds.front();
    choice.Mode = ref.Mode;
    // A valid index takes the name from the project's sound list; any other index falls back on
    // the name kept in the frame itself.
    choice.Name = ref.Index >= 0 && ref.Index < static_cast<int32_t>(e.Sounds.size())
                      ? e.Sounds[static_cast<size_t>(ref.Index)]->FileName
                      : ref.FileName;
    choice.RemoveEnabled = true;
  }
  const TAddSoundAnswer answer = ProjectDialogs().AddSound(this, choice);
  if (answer == TAddSoundAnswer::Remove) {
    // The sound is removed only if the dialog hands back an empty name along with this answer.
    if (choice.Name.empty()) RemoveFrameSound();
    return;
  }
  if (answer != TAddSoundAnswer::Ok || choice.Name.empty()) return;
  undo_ = UndoRecord();
  int32_t index = -1;
  // The search does not stop at a match, so among several sounds with the same name the last one
  // is used. An index still at -1 means the project has none yet.
  for (size_t i = 0; i < e.Sounds.size(); ++i)
    if (SameText(e.Sounds[i]->FileName, choice.Name)) index = static_cast<int32_t>(i);
  if (index < 0) {
    // Success is judged by the list growing by exactly one. With 4 sounds before and 5 after, the
    // new one is the last, at index 4.
    const size_t before = e.Sounds.size();
    e.AddSound(choice.Name);
    // A file that could not be read gives no sound, and the frame keeps its own.
    if (e.Sounds.size() != before + 1) {
      AskUser().Message(QString::fromLocal8Bit(e.LastCommandError().c_str()), MessageKind::Error);
      return;
    }
    // The folder is remembered only after a file was really loaded, not when a project sound is
    // picked again.
    WriteRegString("SoundDir", QFileInfo(QString::fromLocal8Bit(choice.Name.c_str())).absolutePath().toLocal8Bit().toStdString());
    index = static_cast<int32_t>(e.Sounds.size()) - 1;
  }
  // The frame is looked up again, since the pointer above dates from before the dialog and the
  // loading.
  frame = CurrentFrame();
  if (!frame) return;
  // A frame without a sound gets an entry first; an existing entry is overwritten in place, so
  // choosing again does not add a second one.
  if (frame->Sounds.empty()) frame->Sounds.push_back(NewTuvoSound());
  TTuvoSound& ref = *frame->Sounds.front();
  ref.FileName = choice.Name;
  ref.Index = index;
  ref.Mode = static_cast<uint8_t>(std::clamp<int>(choice.Mode, smOnce, 4));
  TTuvoEvent* a = e.CurrentAnimation();
  e.SelectFrame(a->FrameIndex);
  e.AnimationChanged(a);
  // The cache is emptied before the refresh, so that the redraw does not find what was cached for
  // the earlier state.
  a->Cache.Clear();
  Refresh(ProjectView::ShownAnimation);
}

void TfmProject::PUAddActionClick() {
  const TTuvoFrame* frame = CurrentFrame();
  if (!frame) return;
  int32_t tag = frame->ScriptId == -1 ? 0 : frame->ScriptId + 2;
  ProjectDialogs().ChooseScript(*this, tag);
  // The chooser may have added scripts; the frame is found again.
  TTuvoFrame* now = CurrentFrame();
  if (!now) return;
  if (tag != 0) {
    now->ScriptId = tag;
    Refresh(ProjectView::Thumbnails);
    SetModified(true);
  }
  if (IsModified()) {
    project_->AnimationChanged(project_->CurrentAnimation());
    project_->SelectFrame(CurrentFrameIndex());
  }
}

// Appends a frame that carries an address and a picture made for it. The address is accepted as
// the dialog returns it, without a check here.
void TfmProject::PUAddURLClick() {
  TTuvoEvent* a = project_->CurrentAnimation();
  if (!a) return;
  std::string url;
  if (!ProjectDialogs().EnterURL(this, "Add URL", url)) return;
  // Added at the end, through the frame command so that its picture joins the pool.
  auto frame = NewTuvoFrame();
  frame->Kind = fkURL;
  frame->URL = url;
  frame->Picture = NewURLPicture();
  // The count is set before the frame is handed over; after the move below, the local pointer is
  // empty and must not be used.
  frame->Picture->RefCount = 1;
  project_->InsertFrame(a, -1, std::move(frame));
  project_->RebuildMenus();
}

// ---- animations ----

void TfmProject::SBAddEventClick() {
  // Makes an animation in one of two ways: as a copy of one in the project, or from a file. The
  // copy wins when it is asked for with a valid title index; otherwise a file name is needed, and
  // without one nothing is created.
  TKPFEditor& e = *project_;
  TAddAnimationChoice choice;
  choice.Plugins = e.Plugins.get();
  for (const auto& a : e.Animations) choice.Titles.push_back(a->Name);
  if (!ProjectDialogs().AddAnimation(this, choice)) return;
  // A negative event type is taken as group 0, as the cast would turn -1 into 65535.
  const uint16_t group = static_cast<uint16_t>(std::max(0, choice.EventType));
  if (choice.UseAnimation && choice.TitleIndex >= 0 && choice.TitleIndex < static_cast<int>(e.Animations.size())) {
    const TTuvoEvent& source = *e.Animations[static_cast<size_t>(choice.TitleIndex)];
    auto a = NewTuvoEvent();
    // Ids must be unique, so the search starts at the stored next id, at least 0, and steps over
    // those in use. If it is 7 and both 7 and 8 are taken, the copy gets 9 and the stored value
    // becomes 10.
    int32_t id = std::max(e.NextAnimationId, 0);
    while (e.AnimationIndexById(id) >= 0) ++id;
    e.NextAnimationId = id + 1;
    a->Id = id;
    a->Height = source.Height;
    a->Width = source.Width;
    a->LegacySize1 = source.LegacySize1;
    a->LegacySize2 = source.LegacySize2;
    a->LoopCount = source.LoopCount;
    for (const auto& f : source.Frames) {
      // The copy gets frame objects of its own, so its frame list can change without touching the
      // source's list.
      auto frame = NewTuvoFrame();
      AssignFrame(*f, *frame);
      a->Frames.push_back(std::move(frame));
    }
    a->Group = group;
    std::string caption;
    if (e.Plugins && group < e.Plugins->EventList.size()) caption = e.Plugins->EventList[group].Caption;
    // The number comes from the count before the animation is added: with four present, a caption
    // "Click" gives "Click_5". If the group has no known caption, the name begins with the
    // underscore.
    a->Name = caption + "_" + std::to_string(e.Animations.size() + 1);
    e.AddAnimation(std::move(a));
    return;
  }
  if (choice.FileName.empty()) return;
  const int32_t index = e.NewAnimation(group, "");
  // The import is not told which animation to fill, so the new one has to be selected before it
  // runs.
  e.ExecuteCommand(ecSelectAnimation, TEditArgs(index));
  e.ImportAnimationFile(10, choice.FileName);
  Refresh(ProjectView::ShownAnimation);
  Refresh(ProjectView::Browser);
}

// Sets the animation's new size and then fits every frame to it, showing progress if there is a
// progress window.
void TfmProject::ResizeCanvas() {
  TKPFEditor& e = *project_;
  TTuvoEvent* a = e.CurrentAnimation();
  if (!a) return;
  TResizeCanvasChoice choice;
  if (const TTuvoFrame* f = CurrentFrame(); f && f->Picture) {
    // The dialog is given a copy, so the frame's own picture stays untouched while the size is
    // being chosen.
    choice.CurrentPicture = std::make_shared<TRVBitmap>();
    CopyRVBitmap(*f->Picture, *choice.CurrentPicture);
    // The crop dialog shows the frame as it plays: its own key colour see-through.
    choice.CurrentPicture->Transparent = f->Transparent != 0;
    if (f->Transparent) choice.CurrentPicture->TransparentColor = ColorToPixel(f->TransparentColor);
  }
  choice.Width = a->Width;
  choice.Height = a->Height;
  if (!ProjectDialogs().ResizeCanvas(this, choice)) return;
  // With the size unchanged nothing is done, even if another mode, filter or crop was picked.
  if (choice.Width == a->Width && choice.Height == a->Height) return;
  // Sizes are Int16 in the project; the dialog allows nothing below 1.
  if (choice.Width < 1 || choice.Height < 1 || choice.Width > INT16_MAX || choice.Height > INT16_MAX) return;
  // The size is stored before the loop because each frame is resized to the values read back from
  // the animation.
  a->Width = static_cast<int16_t>(choice.Width);
  a->Height = static_cast<int16_t>(choice.Height);
  TfmProgress* progress = fmProgress();
  const int32_t count = static_cast<int32_t>(a->Frames.size());
  // The progress range is 16 bits wide, so a larger frame count is capped at 65535 instead of
  // wrapping round; the loop still handles all frames.
  if (progress) progress->Start(static_cast<uint16_t>(std::min<int32_t>(count, UINT16_MAX)));
  undo_ = UndoRecord();
  for (int32_t i = 0; i < count; ++i) {
    if (progress) progress->Step(TranslateText("Processing frame") + " " + std::to_string(i + 1));
    e.ResizeFrame(a, i, a->Width, a->Height, static_cast<int16_t>(choice.Mode), static_cast<int16_t>(choice.Filter),
                  choice.Crop);
  }
  if (progress) progress->Close();
}

// Changes the event group through the project's command instead of writing the field directly. The
// property is named by a one-character string, and the caption is turned into the group's index by
// the plugin list.
void TfmProject::AnimationEventItemClick(const std::string& caption) {
  TTuvoEvent* a = project_->CurrentAnimation();
  if (!a || !project_->Plugins) return;
  const int32_t group = project_->Plugins->EventIndexByCaption(caption);
  project_->ExecuteCommand(ecAnimationProperty, TEditArgs(a->Id, std::string(1, aoGroup), group));
}

void TfmProject::CBAnimationTypeClick(int item) {
  // The list position is shifted down by one: item 1 asks for 0 and item 0 for -1. Nothing happens
  // while no browser callback is set.
  if (project_->FillAnimationBrowser) project_->FillAnimationBrowser(item - 1);
}

// ---- the frame menu ----

void TfmProject::PUFramePopup() {
  // Looks up the action by its name, so the strings below must match the names under which the
  // actions are known.
  auto set = [this](const char* name, bool on) { Action(QString::fromLatin1(name))->setEnabled(on); };
  const bool animation = project_->CurrentAnimation() != nullptr;
  const int32_t count = CurrentFrameCount();
  const int32_t index = CurrentFrameIndex();
  // The commands that act on an existing frame need a selected one. Moving also depends on its
  // place: of three frames, index 0 can only go right and index 2 only left.
  const bool frame = animation && count > 0 && index >= 0;
  for (const char* name : {"actCopy", "actCut", "actDelete", "actAddSound"}) set(name, frame);
  set("actPaste", FrameClipboardHasFrame());
  set("actMoveLeft", animation && index > 0);
  set("actMoveRight", animation && index < count - 1);
  set("actUndo", undo_.kind != 0);
  for (const char* name : {"actAddFrame", "actAddAction", "actAddURL", "actFrameProperties", "actPlayAnimation"})
    set(name, animation);
}

}  // namespace tuvo
