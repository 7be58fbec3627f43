/*
 * Changes delay, transparency, size or orientation of a whole animation in one go.
 * RunGlobalSetting drives it: it notes the current animation, gets a choice from the dialog,
 * stores a copy of the frames for undo, has ApplyGlobalSetting run the editor commands and then
 * refreshes the views. The copy must be stored before the first command, since the commands change
 * what it records. TfmGlobalSetting itself only collects the choice and touches no animation.
 */
#include "editor/dialogs/global_setting.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>
#include <climits>

#include "editor/dialogs/dialog_heading.h"
#include "editor/project_window.h"
#include "editor/translate_form.h"
#include "editor/user_prompts.h"
#include "model/frame_clip.h"
#include "model/kpf_editor.h"
#include "util/rv_bitmap.h"

namespace tuvo {

// The animation must belong to the editor, because the commands find it by its Id. Flipping comes
// first, then each frame's delay and transparency, then trimming. A choice with nothing set runs
// an empty batch and reports no change.
void ApplyGlobalSetting(TKPFEditor& editor, TTuvoEvent& animation, const TGlobalSettingChoice& choice) {
  const int32_t id = animation.Id;
  bool changed = false;
  // Runs one command and remembers whether any of them had an effect, so that the change is
  // reported once at the end instead of per command.
  auto run = [&](uint8_t code, TEditArgs args) {
    if (editor.ExecuteCommand(code, std::move(args)).Code != ecNothing) changed = true;
  };
  const int32_t delay = choice.Delay;
  editor.BeginUpdate();
  // Item 0 flips horizontally; any other value, including -1 for no selection, flips vertically.
  if (choice.Flip)
    run(ecAnimationProperty, TEditArgs(id, std::string(1, choice.FlipItem == 0 ? aoFlipHorizontal : aoFlipVertical)));
  for (size_t i = 0; i < animation.Frames.size(); ++i) {
    const auto index = static_cast<int32_t>(i);
    // The argument is the option code with the value written behind it, so a delay of 15 is sent
    // as foDelay followed by "15".
    if (choice.SetDelay) run(ecFrameProperty, TEditArgs(id, foDelay + std::to_string(delay), index));
    // Fetched in each round and after the delay command, and its key colour is copied before the
    // next one, so the reference is not used once a later command has changed the frame.
    const TTuvoFrame& frame = *animation.Frames[i];
    // Frames without a picture are skipped, and so are those already opaque. Either flag is
    // enough: a picture still marked transparent gets the command even if its frame is not.
    if (choice.NoTransparent && frame.Picture && (frame.Transparent || frame.Picture->Transparent)) {
      // The key colour stays in the pixels; only the frame and its picture stop using it.
      const int32_t key = frame.TransparentColor;
      run(ecFrameProperty,
          TEditArgs(id, std::string(1, foTransparency), index).WithTransparency({key, key, false, false}));
    }
  }
  // Comes after the loop, so trimming meets the frames with their transparency already switched
  // off.
  if (choice.Trim) run(ecAnimationProperty, TEditArgs(id, std::string(1, aoTrim)));
  editor.EndUpdate();
  // Commands inside a batch leave the modified flag and the browser to its end.
  if (changed) editor.AnimationChanged(&animation);
}

TfmGlobalSetting::TfmGlobalSetting(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fmGlobalSetting"));
  setWindowTitle(QStringLiteral("Global Setting"));
  QWidget* heading = NewHeadingPanel(
      this, QStringLiteral("Change global setting"),
      QStringLiteral("In this window you can change some global information for your animation."));
  auto* group = new QGroupBox(QStringLiteral(" Global Setting "), this);
  CBSetDelay = new QCheckBox(QStringLiteral("Set new delay"), group);
  CBSetDelay->setObjectName(QStringLiteral("CBSetDelay"));
  edNewDelay = new QSpinBox(group);
  edNewDelay->setObjectName(QStringLiteral("edNewDelay"));
  edNewDelay->setRange(INT_MIN, INT_MAX);
  // Set only here. FormActivate resets the boxes but not this number, so a delay typed earlier is
  // still there when the dialog is shown again.
  edNewDelay->setValue(15);
  CBNotrans = new QCheckBox(QStringLiteral("No transparent on Animation"), group);
  CBNotrans->setObjectName(QStringLiteral("CBNotrans"));
  CBTrim = new QCheckBox(QStringLiteral("Trim Animation"), group);
  CBTrim->setObjectName(QStringLiteral("CBTrim"));
  // Created without a caption; FormActivate supplies it, together with the items of the box beside
  // it.
  CBSetPosition = new QCheckBox(group);
  CBSetPosition->setObjectName(QStringLiteral("CBSetPosition"));
  CBPosition = new QComboBox(group);
  CBPosition->setObjectName(QStringLiteral("CBPosition"));
  NewOkCancelButtons(this, btnOK, btnCancel);

  auto* grid = new QGridLayout(group);
  grid->addWidget(CBSetDelay, 0, 0);
  grid->addWidget(edNewDelay, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("ms"), group), 0, 2);
  grid->addWidget(CBNotrans, 1, 0, 1, 3);
  grid->addWidget(CBTrim, 2, 0, 1, 3);
  grid->addWidget(CBSetPosition, 3, 0);
  grid->addWidget(CBPosition, 3, 1, 1, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(heading);
  layout->addWidget(group);
  layout->addLayout(buttons);

  connect(CBSetDelay, &QCheckBox::toggled, edNewDelay, &QWidget::setEnabled);
  connect(CBSetPosition, &QCheckBox::toggled, CBPosition, &QWidget::setEnabled);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // Brings the controls into their starting state even before the dialog is first shown, so Choice
  // gives defined values at that point too.
  FormActivate();
}

void TfmGlobalSetting::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A spontaneous show event comes from the window system, for instance when a minimized window is
  // restored. Resetting then would throw away what the user has already ticked.
  if (!event->spontaneous()) FormActivate();
}

void TfmGlobalSetting::FormActivate() {
  for (QCheckBox* b : {CBSetDelay, CBNotrans, CBTrim, CBSetPosition}) b->setChecked(false);
  // Unticking a box that is already unticked sends no signal, so the dependent controls are
  // disabled directly.
  edNewDelay->setEnabled(false);
  CBPosition->setEnabled(false);
  CBSetPosition->setText(QStringLiteral("Flip animation"));
  // Emptied first, or each showing would add the two items again. They are set in the source
  // language, which TranslateForm below then translates.
  CBPosition->clear();
  CBPosition->addItems({QStringLiteral("Horizontal"), QStringLiteral("Vertical")});
  CBPosition->setCurrentIndex(0);
  TranslateForm(this);
  edNewDelay->setFocus();
}

// Reads all controls, disabled ones included, so Delay and FlipItem count only where SetDelay and
// Flip are true.
TGlobalSettingChoice TfmGlobalSetting::Choice() const {
  TGlobalSettingChoice c;
  c.SetDelay = CBSetDelay->isChecked();
  c.Delay = edNewDelay->value();
  c.NoTransparent = CBNotrans->isChecked();
  c.Trim = CBTrim->isChecked();
  c.Flip = CBSetPosition->isChecked();
  c.FlipItem = CBPosition->currentIndex();
  return c;
}

bool RunGlobalSettingDialog(QWidget* parent, TGlobalSettingChoice& choice) {
  TfmGlobalSetting dialog(parent);
  if (Dialogs().RunModal(dialog) != QDialog::Accepted) return false;
  choice = dialog.Choice();
  return true;
}

// Returns false without changing anything when there is no current animation, when the user
// cancels or when the current animation is no longer the same. OK with no box ticked still returns
// true.
bool RunGlobalSetting(TfmProject& project, QWidget* owner) {
  TKPFEditor& editor = project.Project();
  TTuvoEvent* animation = editor.CurrentAnimation();
  if (!animation) return false;
  TGlobalSettingChoice choice;
  if (!RunGlobalSettingDialog(owner, choice)) return false;
  // The dialog ran modally: the current animation may have gone meanwhile.
  if (editor.CurrentAnimation() != animation) return false;
  // The animation as it was, for the one-step undo.
  UndoRecord undo;
  undo.kind = 28;
  // In this record b and count carry the animation's width and height, so its size is kept along
  // with its frames.
  undo.a = animation->Id;
  undo.b = animation->Width;
  undo.count = animation->Height;
  // Copies are needed, since the commands below work on the frames themselves.
  for (const auto& f : animation->Frames) undo.frames.push_back(CopyFrameWithPicture(*f, false));
  // Replaces the undo record held so far, so the whole set of changes is undone as one step.
  project.Undo() = std::move(undo);
  ApplyGlobalSetting(editor, *animation, choice);
  project.Refresh(ProjectView::ShownAnimation);
  project.Refresh(ProjectView::Thumbnails);
  editor.RefillAnimationBrowser();
  return true;
}

}  // namespace tuvo
