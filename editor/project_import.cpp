// The project window's import of another project's animations and sounds, and the
// build of a program from its project.
#include <QString>

#include <algorithm>

#include "editor/progress_window.h"
#include "editor/project_dialogs.h"
#include "editor/project_window.h"
#include "editor/translate_form.h"
#include "editor/user_prompts.h"
#include "model/animation_copy.h"
#include "model/build_payload.h"
#include "model/frame_clip.h"
#include "model/target_settings.h"
#include "util/file_helpers.h"
#include "util/stream.h"
#include "util/translation.h"

namespace tuvo {

namespace {

QString Q(const std::string& s) { return QString::fromLocal8Bit(s.c_str()); }

// The progress window closes whatever happens to the import.
struct ProgressRun {
  // The total is clamped because Start takes 16 bits: 70000 would otherwise wrap to 4464. Without
  // a progress window the run goes on silently.
  explicit ProgressRun(int total) : window(fmProgress()) {
    if (window) window->Start(static_cast<uint16_t>(std::clamp(total, 0, 65535)));
  }
  ~ProgressRun() {
    if (window) window->Close();
  }
  void Step(const std::string& text) {
    if (window) window->Step(text);
  }
  TfmProgress* window;
};

}  // namespace

// Copies the chosen kinds of resources from source into this window's project. Animations are
// rebuilt field by field under new ids, and sounds are taken only when their file name is not here
// yet. The source project is only read. Cancelling the dialog changes nothing.
void TfmProject::ImportResources(TKPFEditor& source) {
  TResourcesImportChoice choice;
  if (!ProjectDialogs().ResourcesImport(this, choice)) return;
  const int total = (choice.Animations ? static_cast<int>(source.Animations.size()) : 0) +
                    (choice.Sounds ? static_cast<int>(source.Sounds.size()) : 0);
  ProgressRun progress(total);
  if (choice.Animations) {
    for (const auto& a : source.Animations) {
      progress.Step(TranslateText("Importing animation resources") + " " + a->Name);
      TKPFEditor& e = *project_;
      auto copy = NewTuvoEvent();
      // A free id is searched from NextAnimationId upwards, never below 0. With NextAnimationId 4
      // and ids 4 and 5 in use, the copy gets 6 and NextAnimationId becomes 7, which is also the
      // number handed to ImportedAnimationName below.
      int32_t id = std::max(e.NextAnimationId, 0);
      while (e.AnimationIndexById(id) >= 0) ++id;
      e.NextAnimationId = id + 1;
      copy->Id = id;
      copy->Height = a->Height;
      copy->Width = a->Width;
      copy->LegacySize1 = a->LegacySize1;
      copy->LegacySize2 = a->LegacySize2;
      copy->FrameIndex = a->FrameIndex;
      copy->Group = a->Group;
      copy->LegacyFlag = a->LegacyFlag;
      copy->LoopCount = a->LoopCount;
      copy->MovementType = a->MovementType;
      copy->StartX = a->StartX;
      copy->StartY = a->StartY;
      for (const auto& f : a->Frames) {
        auto frame = CopyFrameWithPicture(*f, false);
        // The other project's scripts do not come along: its ids would name
        // unrelated scripts here.
        frame->ScriptId = -1;
        // The pool takes the picture before the frame is moved into the copy; after the move frame
        // is null.
        e.ImagePool.push_back(frame->Picture);
        copy->Frames.push_back(std::move(frame));
      }
      // The name is worked out while the copy is still outside the project, so the copy cannot
      // clash with itself.
      copy->Name = ImportedAnimationName(e, a->Name, e.NextAnimationId);
      copy->MovementSize = a->MovementSize;
      copy->MovementData = a->MovementData;
      copy->OldPositionType = a->OldPositionType;
      copy->OldPositionSize = a->OldPositionSize;
      copy->OldPositionData = a->OldPositionData;
      // Ownership passes to the project here, so all fields have to be filled in before this call;
      // copy is null afterwards.
      e.AddAnimation(std::move(copy));
    }
  }
  if (choice.Sounds) {
    for (const auto& s : source.Sounds) {
      TKPFEditor& e = *project_;
      // The check runs against the growing list, so a file name that occurs twice in the source is
      // also taken only once.
      const bool known = std::any_of(e.Sounds.begin(), e.Sounds.end(),
                                     [&s](const auto& mine) { return SameText(mine->FileName, s->FileName); });
      if (known) continue;
      auto copy = NewTuvoSound();
      copy->FileName = s->FileName;
      copy->Data = s->Data;
      copy->Size = s->Size;
      copy->Kind = s->Kind;
      e.Sounds.push_back(std::move(copy));
      // The callback gets its values from s, because copy was moved into the list one line above.
      if (e.OnSoundAdded) e.OnSoundAdded(s->FileName, s->Size);
    }
  }
  project_->RebuildMenus();
  ShowProject();
  // Showing the project clears the flag; the import still has to be saved.
  SetModified(true);
}

// Collects the program's data in a memory stream and lets the plugins write the executable from
// it. The silent flag holds back only the success message; a failed BuildExecutable or an
// exception is still reported. The result tells whether the executable was built.
bool TfmProject::Build(const std::string& description, const std::string& title, const std::string& fileName,
                       const TIconPicture* icon, bool silent, bool saveSettings, uint8_t colourLimit, bool hideAbout) {
  TKPFEditor& e = *project_;
  // Put together before the try block because two paths use it, a false result and an exception.
  // For game.exe the untranslated text reads "Create game.exe failed".
  const QString failed = TranslateQText(QStringLiteral("Create")) + QLatin1Char(' ') + Q(fileName) + QLatin1Char(' ') +
                         TranslateQText(QStringLiteral("failed"));
  bool built = false;
  try {
    TMemoryStream payload;
    if (e.WriteBuildPayload(description, title, payload, colourLimit, hideAbout ? kBuildFlagHideAbout : 0)) {
      // BuildExecutable is a method of the plugins object, so a project that has none gets an
      // empty one first.
      if (!e.Plugins) e.Plugins = std::make_shared<TKPFPlugins>();
      built = icon ? e.Plugins->BuildExecutable(payload, fileName, *icon)
                   : e.Plugins->BuildExecutable(payload, fileName, nullptr);
      if (!built)
        AskUser().Message(failed, MessageKind::Error);
      else if (!silent)
        AskUser().Message(TranslateQText(QStringLiteral("File")) + QLatin1Char(' ') + Q(fileName) + QLatin1Char(' ') +
                              TranslateQText(QStringLiteral("created!")),
                          MessageKind::Information);
    }
    // The title and description are kept whatever value built has, but an exception skips this
    // step. ShowProject later shows BuildTitle above the tree.
    if (saveSettings) {
      e.BuildTitle = title;
      e.BuildDescription = description;
    }
  } catch (const std::exception&) {
    AskUser().Message(failed, MessageKind::Error);
    return false;
  }
  return built;
}

}  // namespace tuvo
