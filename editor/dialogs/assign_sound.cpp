/*
 * Lets the user tick the animations that carry one project sound and pick a play mode for each.
 * The caller sets the sound and Animations first; showing the dialog then reads one state per
 * animation, so list row i, Animations[i] and States[i] belong together. Clicks on check marks and
 * play modes change States alone, and OK writes the states into the animations, so Cancel leaves
 * them as they were.
 */
#include "editor/dialogs/assign_sound.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "editor/data_module.h"
#include "editor/dialogs/add_sound.h"
#include "editor/dialogs/dialog_heading.h"
#include "editor/translate_form.h"

namespace tuvo {

TfmAssignSound::TfmAssignSound(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fmAssignSound"));
  setWindowTitle(QStringLiteral("Assign Sound"));
  // CustomizeWindowHint switches off the default title bar buttons, so just the hints listed here
  // apply and there is no maximize button.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

  Img = new QLabel(this);
  Img->setObjectName(QStringLiteral("Img"));
  Img->setFixedSize(16, 16);
  lblSound = new QLabel(this);
  lblSound->setObjectName(QStringLiteral("lblSound"));
  QFont bold = lblSound->font();
  bold.setBold(true);
  lblSound->setFont(bold);
  CBAnimation = new QListWidget(this);
  CBAnimation->setObjectName(QStringLiteral("CBAnimation"));
  CBAnimation->setFixedHeight(160);
  static const char* const kItems[4] = {"Play once", "Re-Play when loop", "Continous Loop",
                                        "Play forever (Not for WAV Format)"};
  RGPlayProperties = NewPlayPropertiesGroup(this, kItems, playModes_);
  NewOkCancelButtons(this, btnOK, btnCancel);

  auto* soundRow = new QHBoxLayout;
  soundRow->addWidget(Img);
  soundRow->addWidget(new QLabel(QStringLiteral("Sound File name:"), this));
  soundRow->addWidget(lblSound, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* body = new QVBoxLayout;
  body->addLayout(soundRow);
  body->addWidget(new QLabel(QStringLiteral("Animation List:"), this));
  body->addWidget(CBAnimation);
  body->addWidget(RGPlayProperties);
  body->addLayout(buttons);
  auto* inner = new QWidget(this);
  inner->setMinimumWidth(360);
  inner->setLayout(body);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 8);
  layout->addWidget(NewHeadingPanel(
      this, QStringLiteral("Assign Sound"),
      QStringLiteral("You must assign sound to your animation, it will played if first frame rendered.")));
  layout->addWidget(inner);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  TranslateForm(this);

  connect(CBAnimation, &QListWidget::currentRowChanged, this, [this] { CBAnimationClick(); });
  connect(CBAnimation, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    if (!checking_) CBAnimationClickCheck(CBAnimation->row(item));
  });
  // idClicked reports clicks and not setChecked, so showing another row's mode does not come back
  // here as a user's choice.
  connect(playModes_, &QButtonGroup::idClicked, this, [this] { RGPlayPropertiesClick(); });
  connect(btnOK, &QPushButton::clicked, this, &TfmAssignSound::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfmAssignSound::SetSound(int32_t index, const std::string& fileName) {
  SoundIndex = index;
  SoundFileName = fileName;
  lblSound->setText(QPath(fileName));
}

void TfmAssignSound::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TfmAssignSound::FormShow() {
  // The icon is looked up from the label's text, so SetSound must run before the dialog is shown.
  TSysImageList& icons = DM().SysImageList;
  Img->setPixmap(icons.Pixmap(icons.GetImageIndex(lblSound->text())));
  // Setting flags, check marks and tool tips emits itemChanged; without this guard, filling the
  // list would run the check handler and overwrite the states just read.
  checking_ = true;
  CBAnimation->clear();
  States.clear();
  {
    States = ReadSoundAssignStates(Animations, SoundIndex);
    for (size_t i = 0; i < Animations.size(); ++i) {
      const TTuvoEvent& animation = *Animations[i];
      auto* item = new QListWidgetItem(Q8(animation.Name), CBAnimation);
      if (CanAssignSound(animation)) {
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(IsSoundAssigned(States[i]) ? Qt::Checked : Qt::Unchecked);
      } else {
        // No frame to carry the sound: listed, so the rows stay the animations, but not offered.
        item->setFlags(item->flags() & ~(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled));
        item->setToolTip(TranslateQText(QStringLiteral("This animation has no frame")));
      }
    }
  }
  checking_ = false;
  if (CBAnimation->count() > 0) CBAnimation->setCurrentRow(0);
  // With no animations there is no row change to signal, so this direct call is what updates the
  // play modes, from state 0.
  CBAnimationClick();
}

void TfmAssignSound::CBAnimationClick() {
  const int row = CBAnimation->currentRow();
  const int32_t state = row >= 0 && static_cast<size_t>(row) < States.size() ? States[static_cast<size_t>(row)] : 0;
  // The namespace is spelled out because the member PlayModeItem() hides the free function of the
  // same name.
  SetRadioItemIndex(playModes_, tuvo::PlayModeItem(state));
}

void TfmAssignSound::CBAnimationClickCheck(int row) {
  if (row < 0 || static_cast<size_t>(row) >= States.size()) return;
  if (!(CBAnimation->item(row)->flags() & Qt::ItemIsUserCheckable)) return;
  // This must come before the play mode is read: a check mark can be clicked on a row that is not
  // selected, and the radio items would still show the previous row's mode.
  if (CBAnimation->currentRow() != row) CBAnimation->setCurrentRow(row);  // shows the row's mode
  int item = RadioItemIndex(playModes_);
  // A row without a mode takes item 0, which is play mode 1, and the radio group is set to match.
  if (item < 0) {
    item = 0;
    SetRadioItemIndex(playModes_, 0);
  }
  States[static_cast<size_t>(row)] = ToggleSoundAssignState(CBAnimation->item(row)->checkState() == Qt::Checked, item);
}

void TfmAssignSound::RGPlayPropertiesClick() {
  const int row = CBAnimation->currentRow();
  if (row < 0 || static_cast<size_t>(row) >= States.size()) return;
  // FormShow selects row 0 even when that animation has no frame; a play mode clicked then must
  // not give it a state.
  if (!(CBAnimation->item(row)->flags() & Qt::ItemIsUserCheckable)) return;
  States[static_cast<size_t>(row)] = ChooseSoundPlayMode(States[static_cast<size_t>(row)], RadioItemIndex(playModes_));
}

int TfmAssignSound::PlayModeItem() const { return RadioItemIndex(playModes_); }

void TfmAssignSound::SetPlayModeItem(int item) {
  SetRadioItemIndex(playModes_, item);
  RGPlayPropertiesClick();
}

void TfmAssignSound::btnOKClick() {
  // States are matched to animations by position, so Animations must not be reordered or resized
  // between FormShow and this call.
  ApplySoundAssignStates(Animations, States, SoundIndex, SoundFileName);
  accept();
}

}  // namespace tuvo
