// The project window's frame and animation commands, its clipboard, preview playback
// and zoom, and the one-step undo.
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QTreeWidget>
#include <QMimeData>

#include <algorithm>
#include <map>

#include "editor/event_panel/animation_window.h"
#include "editor/pages/scripts_page.h"
#include "editor/project_window.h"
#include "editor/translate_form.h"
#include "editor/user_prompts.h"
#include "model/animation_copy.h"
#include "model/frame_clip.h"
#include "util/rv_bitmap.h"
#include "util/stream.h"

namespace tuvo {

namespace {

TTuvoFrame* FrameOf(TTuvoEvent* a, int32_t index) {
  // Takes a null animation and an index of -1, so callers can pass on a failed lookup or a missing
  // selection and test the result alone. The frame stays owned by its animation.
  if (!a || index < 0 || index >= static_cast<int32_t>(a->Frames.size())) return nullptr;
  return a->Frames[static_cast<size_t>(index)].get();
}

// A frame whose picture was made for it alone joins the pool.
std::unique_ptr<TTuvoFrame> PoolCopy(TKPFEditor& editor, const TTuvoFrame& source, bool sounds) {
  // Frame and pool share the one picture object, so later changes to its pixels or RefCount are
  // seen through both.
  auto frame = CopyFrameWithPicture(source, sounds);
  editor.ImagePool.push_back(frame->Picture);
  return frame;
}

// A picture that no frame uses any more leaves the pool (one the undo had added).
void DropFromPool(TKPFEditor& editor, const TRVBitmapPtr& picture) {
  // RefCount counts the frames that use the picture. The shared pointer's own count would not do,
  // because the pool and the undo record hold pointers too.
  if (picture && picture->RefCount <= 0) std::erase(editor.ImagePool, picture);
}

// The frame the record names: its own picture, or (a save merges equal pictures)
// one with the same pixels.
bool SameFrame(const TTuvoFrame& frame, const UndoRecord& undo) {
  // The pointer test comes first because comparing pixels converts both pictures to images. Two
  // frames without a picture also match here.
  if (frame.Picture == undo.picture) return true;
  if (!frame.Picture || !undo.picture) return false;
  return frame.Picture->ToImage() == undo.picture->ToImage();
}

}  // namespace

TTuvoFrame* TfmProject::CurrentFrame() const { return FrameOf(project_->CurrentAnimation(), CurrentFrameIndex()); }

// ---- clipboard ----

void TfmProject::CopyFrame(bool toSystem) {
  const TTuvoFrame* frame = CurrentFrame();
  if (!frame) return;
  if (toSystem) {
    // The system clipboard gets two forms: a plain image for other programs and the frame clip,
    // which an editor can read back as a frame. The clipboard takes ownership of the data object.
    auto* data = new QMimeData;
    if (frame->Picture) data->setImageData(frame->Picture->ToImage());
    const std::vector<uint8_t> clip = WriteFrameClip(*frame);
    data->setData(QString::fromLatin1(kFrameClipMime),
                  QByteArray(reinterpret_cast<const char*>(clip.data()), static_cast<qsizetype>(clip.size())));
    QApplication::clipboard()->setMimeData(data);
  }
  // The window's own copy is made in both cases and leaves out the sounds.
  frameClipboard_ = CopyFrameWithPicture(*frame, false);
}

// A frame of Kind 0 counts as an empty clipboard.
bool TfmProject::FrameClipboardHasFrame() const { return frameClipboard_ && frameClipboard_->Kind != 0; }

// What a paste would insert: the window's own clipboard, else a frame another editor
// put on the system clipboard, else a picture there (a frame of 0.10 s).
std::unique_ptr<TTuvoFrame> TfmProject::ClipboardFrame() const {
  // Each paste gets a copy with its own picture, so editing one pasted frame does not change
  // another or the clipboard.
  if (FrameClipboardHasFrame()) return CopyFrameWithPicture(*frameClipboard_, false);
  const QMimeData* data = QApplication::clipboard()->mimeData();
  if (!data) return nullptr;
  if (data->hasFormat(QString::fromLatin1(kFrameClipMime))) {
    const QByteArray bytes = data->data(QString::fromLatin1(kFrameClipMime));
    auto frame = ReadFrameClip(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    // A clip that cannot be read falls through to the plain image, if there is one.
    if (frame) {
      // Script ids belong to the project the frame came from.
      if (frame->ScriptId != -1 && !project_->ScriptById(frame->ScriptId)) frame->ScriptId = -1;
      return frame;
    }
  }
  if (!data->hasImage()) return nullptr;
  const QImage image = qvariant_cast<QImage>(data->imageData());
  if (image.isNull()) return nullptr;
  auto frame = NewTuvoFrame();
  frame->Kind = fkPicture;
  frame->Delay = 10;
  auto picture = std::make_shared<TRVBitmap>();
  picture->Assign(image);
  // The new frame is the picture's one user so far; the caller still has to put the picture into
  // the pool.
  picture->RefCount = 1;
  frame->Transparent = picture->Transparent ? 1 : 0;
  frame->TransparentColor = static_cast<int32_t>(picture->TransparentColor);
  frame->Picture = std::move(picture);
  return frame;
}

void TfmProject::PUCopyClick() {
  CopyFrame(true);
  project_->Refresh();
}

void TfmProject::PUDeleteClick() {
  TTuvoFrame* frame = CurrentFrame();
  if (!frame) return;
  // The record names the animation by its id, as its index can shift, and the frame by its index.
  // The copy keeps properties and sounds, while undo.picture keeps the original picture object, so
  // that the undo can put that very object back.
  UndoRecord undo;
  undo.kind = 3;
  undo.a = CurrentFrameIndex();
  undo.b = project_->CurrentAnimation()->Id;
  undo.frame = CopyFrameWithPicture(*frame, true);
  undo.picture = frame->Picture;
  // If the picture is not in the pool, the index equals the pool's size, and the undo would add it
  // at the end.
  const auto at = std::find(project_->ImagePool.begin(), project_->ImagePool.end(), frame->Picture);
  undo.poolIndex = static_cast<int32_t>(at - project_->ImagePool.begin());
  // Recorded first, so that the notification already offers the undo.
  undo.count = CurrentFrameCount() - 1;
  undo_ = std::move(undo);
  project_->DeleteCurrentFrame();
}

void TfmProject::PUCutClick() {
  // Also guards the lines below: without a frame PUDeleteClick would record nothing, and the
  // change to kind 4 would hit an older record.
  if (!CurrentFrame()) return;
  // Undoing the cut gives the clipboard back what it held before.
  std::unique_ptr<TTuvoFrame> before;
  // Has to happen before PUCopyClick, which overwrites the window's clipboard.
  if (FrameClipboardHasFrame()) before = CopyFrameWithPicture(*frameClipboard_, false);
  PUCopyClick();
  PUDeleteClick();
  // PUDeleteClick has just stored a record of kind 3. Kind 4 runs the same undo and also gives the
  // clipboard back.
  undo_.kind = 4;
  undo_.clipboard = std::move(before);
}

void TfmProject::SetCurrentFramePicture(const TRVBitmap& picture) {
  TTuvoFrame* frame = CurrentFrame();
  if (!frame) return;
  // With false the system clipboard keeps its content.
  CopyFrame(false);  // the frame as it was goes into the clipboard, as the undo reads it
  UndoRecord undo;
  undo.kind = 6;
  undo.a = CurrentFrameIndex();
  undo.b = project_->CurrentAnimation()->Id;
  undo.count = CurrentFrameCount();
  undo_ = std::move(undo);
  project_->SetFramePicture(project_->CurrentAnimation(), CurrentFrameIndex(), picture);
}

void TfmProject::PUPasteClick() {
  TTuvoEvent* a = project_->CurrentAnimation();
  if (!a) return;
  std::unique_ptr<TTuvoFrame> frame = ClipboardFrame();
  if (!frame) return;
  // The frame goes in at the current frame's place and pushes that one to the right. With no frame
  // selected the index is -1 and becomes 0.
  const int32_t at = std::clamp<int32_t>(CurrentFrameIndex(), 0, static_cast<int32_t>(a->Frames.size()));
  project_->ImagePool.push_back(frame->Picture);
  UndoRecord undo;
  undo.kind = 1;
  undo.a = at;
  undo.b = a->Id;
  // Pool and record take the picture here because the frame is moved away at the end. The count is
  // the one after the insertion, which the undo compares with.
  undo.picture = frame->Picture;
  undo.count = static_cast<int32_t>(a->Frames.size()) + 1;
  undo_ = std::move(undo);
  project_->InsertFrame(a, at, std::move(frame));
}

void TfmProject::PUMoveLeftClick() { MoveFrame(true); }
void TfmProject::PUMoveRightClick() { MoveFrame(false); }

// Records where the frame will stand after the move, since the undo looks for it there. Moving
// frame 3 to the left stores a = 2 and kind 7; the undo then selects frame 2 and moves it right.
void TfmProject::MoveFrame(bool left) {
  const TTuvoFrame* frame = CurrentFrame();
  if (!frame) return;
  const int32_t before = CurrentFrameIndex();
  const int32_t after = before + (left ? -1 : 1);
  if (after < 0 || after >= CurrentFrameCount()) return;  // at the edge nothing moves
  UndoRecord undo;
  undo.kind = left ? 7 : 8;
  undo.b = project_->CurrentAnimation()->Id;
  undo.a = after;
  undo.picture = frame->Picture;
  undo.count = CurrentFrameCount();
  undo_ = std::move(undo);
  if (left) project_->MoveFrameLeft();
  else project_->MoveFrameRight();
}

// Takes the first sound off the frame. This step has no undo, so the earlier record is dropped
// rather than left to act on a changed frame. Selecting the frame again shows its new state.
void TfmProject::RemoveFrameSound() {
  TTuvoFrame* frame = CurrentFrame();
  if (!frame) return;
  if (!frame->Sounds.empty()) frame->Sounds.erase(frame->Sounds.begin());
  undo_ = UndoRecord();
  project_->SelectFrame(CurrentFrameIndex());
  project_->CurrentAnimation()->Cache.Clear();
  SetModified(true);
}

// Keeps the file name and not the index, which can change when other sounds are removed.
void TfmProject::RecordSoundAdded(const std::string& fileName) {
  undo_ = UndoRecord();
  undo_.kind = 5;
  undo_.soundFile = fileName;
}

// ---- animations ----

bool TfmProject::CopyEvent() {
  TTuvoEvent* a = project_->CurrentAnimation();
  if (!a) return false;
  if (!AskUser().Confirm(TranslateQText(QStringLiteral("Copy event")) + QLatin1Char(' ') +
                         QString::fromLocal8Bit(a->Name.c_str())))
    return false;
  // The copy takes the next free id and the counter moves on; UndoCopyEvent can set it back.
  const int32_t id = project_->NextAnimationId++;
  project_->BeginUpdate();
  // AddAnimation answers with a list index, which the selection needs, while the undo record keeps
  // the id, which stays right when the list changes.
  const int32_t index = project_->AddAnimation(CopyAnimation(*a, id));
  undo_ = UndoRecord();
  undo_.kind = 14;
  undo_.a = id;
  project_->ExecuteCommand(ecSelectAnimation, TEditArgs(index));
  project_->EndUpdate();
  return true;
}

void TfmProject::SBDeleteEventClick() {
  TTuvoEvent* a = project_->CurrentAnimation();
  if (!a) return;
  if (!AskUser().Confirm(TranslateQText(QStringLiteral("Delete Event's Animation")) + QLatin1Char(' ') +
                         QString::fromLocal8Bit(a->Name.c_str()) + QStringLiteral(" ?")))
    return;
  project_->StopAnimation();
  // Deleting an animation cannot be undone here. The record is cleared after the question, so
  // answering no keeps the previous undo.
  undo_ = UndoRecord();
  // Playback has stopped before the animation goes, and CurrentIndex is read at the moment of
  // deletion.
  project_->ExecuteCommand(ecDeleteAnimation, TEditArgs(project_->CurrentIndex));
}

// ---- preview playback and zoom ----

void TfmProject::actPlayAnimationExecute(bool slowMotion) {
  tree_->setCurrentItem(tree_->topLevelItem(0));
  ProjectTreeClick();
  if (slowMotion) {
    // A factor of 0 or less, such as the -1 that normal playback leaves behind, is replaced by 150
    // as the value offered.
    if (project_->TimerFactor <= 0) project_->TimerFactor = 150;
    QString value = QString::number(project_->TimerFactor);
    if (!AskUser().Input(QStringLiteral("Custom Timer"), QStringLiteral("Timer"), value)) return;
    bool ok = false;
    const int factor = value.trimmed().toInt(&ok);
    // A factor of 0 or less would make every frame delay vanish.
    project_->TimerFactor = std::clamp(ok ? factor : 0, kMinTimerFactor, kMaxTimerFactor);
  } else {
    // Marks playback without a custom factor.
    project_->TimerFactor = -1;
  }
  project_->StartAnimation();
  SetPlayStop(false, true);
}

void TfmProject::actStopAnimationExecute() {
  project_->StopAnimation();
  SetPlayStop(true, false);
}

void TfmProject::SetPreviewScale(double scale) {
  // The limits are applied here, so the zoom commands can pass a value beyond them. The new scale
  // is kept even without a picture and serves the next one shown.
  previewScale_ = std::clamp(scale, kMinPreviewScale, kMaxPreviewScale);
  if (!shownPicture_.isNull()) ShowPicture(shownPicture_);
}

void TfmProject::actZoomOutExecute() {
  // At the smallest scale the command does nothing and saves a redraw.
  if (previewScale_ > kMinPreviewScale) SetPreviewScale(previewScale_ - 0.25);
}
void TfmProject::actZoomInExecute() { SetPreviewScale(previewScale_ + 0.25); }
void TfmProject::actActualExecute() { SetPreviewScale(1.0); }
void TfmProject::actFitExecute() {
  // Without a picture of real size the divisions below would have no meaning, so the scale goes
  // back to 1.
  if (shownPicture_.isNull() || shownPicture_.width() <= 0 || shownPicture_.height() <= 0) return SetPreviewScale(1.0);
  const QSize view = preview_->size();
  // The tighter side decides, and a small picture is not enlarged: 400 x 300 in a view of 200 x
  // 200 gives min(0.5, 0.67) = 0.5, while 100 x 100 stays at 1.
  SetPreviewScale(std::min(1.0, std::min(double(view.width()) / shownPicture_.width(),
                                         double(view.height()) / shownPicture_.height())));
}

// ---- undo ----

void TfmProject::UndoPaste(UndoRecord& undo) {
  TKPFEditor& e = *project_;
  TTuvoEvent* a = e.AnimationById(undo.b);
  TTuvoFrame* f = FrameOf(a, undo.a);
  // The pasted frame must still stand at its place among the recorded number of frames; otherwise
  // another frame could be deleted in its stead.
  if (!f || !SameFrame(*f, undo) || static_cast<int32_t>(a->Frames.size()) != undo.count) return;
  const int32_t wasFrame = CurrentFrameIndex();
  const int32_t wasAnimation = e.CurrentIndex;
  // DeleteCurrentFrame works on the selection, so animation and frame are selected first and the
  // user's former selection is restored afterwards.
  if (e.CurrentAnimation() != a) e.ExecuteCommand(ecSelectAnimation, TEditArgs(e.AnimationIndexById(a->Id)));
  e.SelectFrame(undo.a);
  e.DeleteCurrentFrame();
  // Comes after the deletion, because a picture still in use by a frame stays in the pool.
  DropFromPool(e, undo.picture);
  if (e.CurrentIndex != wasAnimation) e.ExecuteCommand(ecSelectAnimation, TEditArgs(wasAnimation));
  else e.SelectFrame(std::min<int32_t>(wasFrame, CurrentFrameCount() - 1));
}

void TfmProject::UndoDelete(UndoRecord& undo) {
  TKPFEditor& e = *project_;
  TTuvoEvent* a = e.AnimationById(undo.b);
  // undo.count is the number of frames left after the deletion, and a may equal it: deleting the
  // last of 5 frames stores a = 4 and count = 4, and the frame goes back to the end.
  if (!a || !undo.frame || static_cast<int32_t>(a->Frames.size()) != undo.count || undo.a > undo.count) return;
  // The frame takes back its own picture object: its pixels did not change while
  // no frame used it. Back in the pool where it was when a save dropped it.
  auto frame = NewTuvoFrame();
  CopyFrameProperties(*undo.frame, *frame);
  for (auto& ref : undo.frame->Sounds) frame->Sounds.push_back(std::move(ref));
  TRVBitmapPtr picture = undo.picture ? undo.picture : undo.frame->Picture;
  auto& pool = e.ImagePool;
  // When the picture is still in the pool, its count already covers the other frames that use it
  // and just grows by one. When it has left the pool, the count starts again from 0.
  if (std::find(pool.begin(), pool.end(), picture) == pool.end()) {
    picture->RefCount = 0;
    // The pool may have become shorter since, so the old place is limited to its present size.
    pool.insert(pool.begin() + std::clamp<int32_t>(undo.poolIndex, 0, static_cast<int32_t>(pool.size())), picture);
  }
  picture->RefCount = static_cast<int16_t>(picture->RefCount + 1);
  frame->Picture = std::move(picture);
  if (e.CurrentAnimation() != a) e.ExecuteCommand(ecSelectAnimation, TEditArgs(e.AnimationIndexById(a->Id)));
  e.InsertFrame(a, undo.a, std::move(frame));
  // A null clipboard in the record means it was empty before the cut, and it becomes empty again.
  if (undo.kind == 4) frameClipboard_ = std::move(undo.clipboard);
  e.SelectFrame(undo.a);
}

void TfmProject::UndoSoundAdded(UndoRecord& undo) {
  TKPFEditor& e = *project_;
  int32_t index = -1;
  // The loop runs to the end, so with several matches the last one in the list is taken.
  for (size_t i = 0; i < e.Sounds.size(); ++i)
    if (SameText(e.Sounds[i]->FileName, undo.soundFile)) index = static_cast<int32_t>(i);
  if (index < 0) return;
  RemoveProjectSound(index);
  SetModified(true);
}

void TfmProject::UndoFrameProperties(UndoRecord& undo) {
  TKPFEditor& e = *project_;
  TTuvoEvent* a = e.AnimationById(undo.b);
  TTuvoFrame* f = FrameOf(a, undo.a);
  // The old state is read from the window's clipboard, where SetCurrentFramePicture put it, so
  // without a frame there nothing can be restored.
  if (!f || !FrameClipboardHasFrame() || static_cast<int32_t>(a->Frames.size()) != undo.count) return;
  CopyFrameProperties(*frameClipboard_, *f);
  // Writing into the picture is possible when this frame is its one user. A shared picture would
  // change the other frames too, so in that case the frame gives up its share and receives a copy
  // of its own.
  if (f->Picture && f->Picture->RefCount == 1 && frameClipboard_->Picture) {
    // Its own picture takes the old pixels back in its pool place.
    const int16_t refs = f->Picture->RefCount;
    CopyRVBitmap(*frameClipboard_->Picture, *f->Picture);
    // The count describes who uses this object, not its pixels, so it must outlast the copying.
    f->Picture->RefCount = refs;
  } else {
    if (f->Picture && f->Picture->RefCount > 0) f->Picture->RefCount = static_cast<int16_t>(f->Picture->RefCount - 1);
    f->Picture = PoolCopy(e, *frameClipboard_, false)->Picture;
  }
  a->Cache.Clear();
  // Selecting the frame again brings the restored picture into view when the user is looking at
  // it.
  if (e.CurrentAnimation() == a && CurrentFrameIndex() == undo.a) e.SelectFrame(undo.a);
  if (e.CurrentAnimation() == a) Refresh(ProjectView::Thumbnails);
}

void TfmProject::UndoMove(UndoRecord& undo) {
  TKPFEditor& e = *project_;
  TTuvoEvent* a = e.AnimationById(undo.b);
  TTuvoFrame* f = FrameOf(a, undo.a);
  // The same three tests as for a paste: the frame exists, still has the recorded picture, and the
  // number of frames is unchanged.
  if (!f || !SameFrame(*f, undo) || static_cast<int32_t>(a->Frames.size()) != undo.count) return;
  const int32_t wasAnimation = e.CurrentIndex;
  const int32_t wasFrame = CurrentFrameIndex();
  e.ExecuteCommand(ecSelectAnimation, TEditArgs(e.AnimationIndexById(a->Id)));
  e.SelectFrame(undo.a);
  // Kind 7 was a move to the left, so it goes back to the right; kind 8 the other way round. The
  // move acts on the selected frame, hence the selection before it and its restoration after.
  if (undo.kind == 7) e.MoveFrameRight();
  else e.MoveFrameLeft();
  e.ExecuteCommand(ecSelectAnimation, TEditArgs(wasAnimation));
  e.SelectFrame(wasFrame);
}

void TfmProject::UndoCopyEvent(UndoRecord& undo) {
  TKPFEditor& e = *project_;
  // The copy is found by its id; if it has been deleted meanwhile, nothing happens.
  const int32_t index = e.AnimationIndexById(undo.a);
  if (index < 0) return;
  const int32_t was = e.CurrentIndex;
  e.ExecuteCommand(ecDeleteAnimation, TEditArgs(index));
  // The id goes back when no animation took a later one.
  if (e.NextAnimationId == undo.a + 1) e.NextAnimationId = undo.a;
  // The former index can lie past the end now that the list is one shorter, so it is held at the
  // last animation.
  if (was >= 0) e.ExecuteCommand(ecSelectAnimation, TEditArgs(std::min<int32_t>(was, AnimationCount() - 1)));
}

void TfmProject::UndoAddScript(UndoRecord& undo) {
  TKPFEditor& e = *project_;
  // A script that is already gone leaves references and counter alone.
  if (!e.ScriptById(undo.a)) return;
  e.BeginUpdate();
  // A frame, event or menu item given the new script meanwhile must not keep its id:
  // the next new script would take it again.
  if (ClearScriptReferences(e, undo.a)) e.RebuildMenus();
  // The references are cleared before the script goes, and the id is released below after a check
  // that the script is really gone.
  e.DeleteScript(undo.a);
  e.EndUpdate();
  // The id goes back when no script took a later one.
  if (!e.ScriptById(undo.a) && e.NextScriptId == undo.a + 1) e.NextScriptId = undo.a;
}

void TfmProject::UndoModifyScript(UndoRecord& undo) {
  TKPFEditor& e = *project_;
  // The stream in the record holds the script as it was before the change, and undo.a is the
  // script's id.
  TMemoryStream s(undo.stream);
  e.BeginUpdate();
  e.RestoreScript(undo.a, s);
  e.EndUpdate();
}

void TfmProject::UndoAddVariable(UndoRecord& undo) {
  TKPFEditor& e = *project_;
  // Here a is a position in the list, not an id. The variable's id is read before the erase, as
  // the counter can step back just when this was the newest id.
  if (undo.a < 0 || undo.a >= static_cast<int32_t>(e.Variables.size())) return;
  const int32_t id = e.Variables[static_cast<size_t>(undo.a)]->Id;
  e.Variables.erase(e.Variables.begin() + undo.a);
  if (e.NextVariableId == id + 1) e.NextVariableId = id;
  e.VariablesCache.Clear();
  Refresh(ProjectView::VariableList);
}

void TfmProject::UndoModifyVariable(UndoRecord& undo) {
  TKPFEditor& e = *project_;
  // Here a is the variable's id. The old content is loaded into the existing object, so the
  // variable keeps its place in the list.
  TTuvoVariable* v = e.VariableById(undo.a);
  if (!v) return;
  try {
    TMemoryStream s(undo.stream);
    v->LoadFromStream(s, true);
  } catch (const std::exception&) {
  }
  e.VariablesCache.Clear();
  Refresh(ProjectView::VariableList);
}

void TfmProject::UndoDeleteVariable(UndoRecord& undo) {
  TKPFEditor& e = *project_;
  // The variable is built apart from the list, so a stream that cannot be read leaves the project
  // unchanged.
  auto v = std::make_unique<TTuvoVariable>();
  try {
    TMemoryStream s(undo.stream);
    v->LoadFromStream(s, true);
  } catch (const std::exception&) {
    return;
  }
  // b is the position the variable had, limited in case the list has become shorter.
  const int32_t at = std::clamp<int32_t>(undo.b, 0, static_cast<int32_t>(e.Variables.size()));
  e.Variables.insert(e.Variables.begin() + at, std::move(v));
  e.VariablesCache.Clear();
  Refresh(ProjectView::VariableList);
}

void TfmProject::UndoFrameMirror(UndoRecord& undo) {
  TKPFEditor& e = *project_;
  TTuvoEvent* a = e.AnimationById(undo.a);
  // In this record a is the animation's id and b the frame's index, the reverse of the paste and
  // move records.
  if (!FrameOf(a, undo.b)) return;
  // Mirroring twice gives the first picture again, so the undo repeats the command: kind 24
  // horizontally, kind 25 vertically.
  if (undo.kind == 24) e.FlipFrameHorizontal(a, undo.b);
  else e.FlipFrameVertical(a, undo.b);
}

void TfmProject::UndoAnimationMirror(UndoRecord& undo) {
  TKPFEditor& e = *project_;
  TTuvoEvent* a = e.AnimationById(undo.a);
  if (!a) return;
  // As for a single frame, the same mirroring is applied again, kind 26 being the horizontal one.
  if (undo.kind == 26) e.FlipAnimationHorizontal(a);
  else e.FlipAnimationVertical(a);
}

// The frames take back their pictures and properties; their sounds were not touched.
void TfmProject::UndoGlobalSetting(UndoRecord& undo) {
  TKPFEditor& e = *project_;
  TTuvoEvent* a = e.AnimationById(undo.a);
  // Old and present frames are paired by position, so their numbers must agree.
  if (!a || a->Frames.size() != undo.frames.size()) return;
  for (size_t i = 0; i < a->Frames.size(); ++i) {
    TTuvoFrame& f = *a->Frames[i];
    const TTuvoFrame& was = *undo.frames[i];
    CopyFrameProperties(was, f);
    if (!was.Picture) continue;
    // The count is looked at anew for each frame. If two frames share a picture, the first gets a
    // copy and lowers the count from 2 to 1, and the second then writes its old pixels into the
    // picture itself.
    if (f.Picture && f.Picture->RefCount == 1) {
      // Its own picture takes the old pixels back in its pool place.
      CopyRVBitmap(*was.Picture, *f.Picture);
      f.Picture->RefCount = 1;
    } else {
      if (f.Picture && f.Picture->RefCount > 0) f.Picture->RefCount = static_cast<int16_t>(f.Picture->RefCount - 1);
      f.Picture = PoolCopy(e, was, false)->Picture;
    }
  }
  // In this record b and count hold the canvas width and height from before, not an index and a
  // number of frames.
  a->Width = static_cast<int16_t>(undo.b);
  a->Height = static_cast<int16_t>(undo.count);
  a->Cache.Clear();
  // Runs after the loop, once the frames have their final pictures and the use counts are settled.
  e.RemoveUnusedImages();
  if (e.CurrentAnimation() == a) {
    e.SelectFrame(std::min<int32_t>(CurrentFrameIndex(), static_cast<int32_t>(a->Frames.size()) - 1));
    Refresh(ProjectView::Thumbnails);
  }
  e.RefillAnimationBrowser();
}

// Each kind puts back what its command changed; a record that no longer matches the
// project does nothing.
void TfmProject::PUUndoClick() {
  // The record is moved out and the member emptied before the step runs, because the steps call
  // editor commands while the record is in use.
  UndoRecord undo = std::move(undo_);
  undo_ = UndoRecord();
  using Step = void (TfmProject::*)(UndoRecord&);
  // Records with one undo method share it, and the method tells them apart by kind. A new kind of
  // record needs an entry here, or its undo changes nothing.
  static const std::map<int, Step> steps = {
      {1, &TfmProject::UndoPaste},
      {3, &TfmProject::UndoDelete},
      {4, &TfmProject::UndoDelete},
      {5, &TfmProject::UndoSoundAdded},
      {6, &TfmProject::UndoFrameProperties},
      {7, &TfmProject::UndoMove},
      {8, &TfmProject::UndoMove},
      {9, &TfmProject::UndoMenu},
      {10, &TfmProject::UndoMenu},
      {11, &TfmProject::UndoMenu},
      {12, &TfmProject::UndoMenu},
      {13, &TfmProject::UndoMenu},
      {14, &TfmProject::UndoCopyEvent},
      {kUndoEventScript, &TfmProject::UndoEventScript},
      {17, &TfmProject::UndoForm},
      {18, &TfmProject::UndoForm},
      {19, &TfmProject::UndoAddScript},
      {20, &TfmProject::UndoModifyScript},
      {21, &TfmProject::UndoAddVariable},
      {22, &TfmProject::UndoModifyVariable},
      {23, &TfmProject::UndoDeleteVariable},
      {24, &TfmProject::UndoFrameMirror},
      {25, &TfmProject::UndoFrameMirror},
      {26, &TfmProject::UndoAnimationMirror},
      {27, &TfmProject::UndoAnimationMirror},
      {28, &TfmProject::UndoGlobalSetting},
  };
  if (const auto it = steps.find(undo.kind); it != steps.end()) (this->*it->second)(undo);
  const bool had = undo.kind != 0;
  // Cleared once more, so nothing recorded during the step remains: an undo cannot itself be
  // undone.
  undo_ = UndoRecord();
  // An empty record, of kind 0, does not mark the project as modified.
  if (had) SetModified(true);
  project_->Refresh();
}

// Like deleting a sound, without asking: no frame keeps a reference to it.
void TfmProject::RemoveProjectSound(int32_t index) {
  TKPFEditor& e = *project_;
  for (const auto& a : e.Animations)
    for (const auto& f : a->Frames) {
      std::erase_if(f->Sounds, [index](const auto& ref) { return ref->Index == index; });
      if (f->Sounds.empty()) a->Cache.Clear();
    }
  e.Sounds.erase(e.Sounds.begin() + index);
  for (const auto& a : e.Animations)
    for (const auto& f : a->Frames)
      for (const auto& ref : f->Sounds)
        if (ref->Index > index) {
          // The sounds behind the removed one have moved down by one: after removing sound 2, a
          // reference to 3 must say 2 to mean the same sound.
          --ref->Index;
          a->Cache.Clear();
        }
}

}  // namespace tuvo
