/*
 * Lets the user name a sound for a frame, either as a file or as an entry of the list of sounds
 * already in use, and choose how it is played. Both ways end in edSoundName: browsing and clicking
 * a list entry just fill it. OK then accepts a name found in the list as it is and puts any other
 * through SoundFileProblem. The radio helpers treat the four play modes as one index, with -1 for
 * none.
 */
#include "editor/dialogs/add_sound.h"

#include <QButtonGroup>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <climits>
#include <exception>

#include "editor/dialogs/dialog_heading.h"
#include "editor/translate_form.h"
#include "editor/user_prompts.h"
#include "util/file_helpers.h"
#include "util/settings.h"
#include "util/wav_stream.h"

namespace tuvo {

const char* const kSoundFileFilter =
    "All supported media files|*.MID;*.MP3;*.WAV;*.MOD;*.S3M;*.ITZ;*.XM;*.MPP|Midi Files|*.MID|WAV Files|*.WAV|"
    "MOD Files|*.MOD|S3M Files|*.S3M|ITZ Files|*.ITZ|XM Files|*.XM|MPP Files|*.MPP|MP3 Files|*.MP3";

// Returns an empty string for a usable file and otherwise a translated message to show. The checks
// build on one another: a name, a file that opens, a known kind, a size that fits and, for WAV,
// contents that load.
QString SoundFileProblem(const std::string& fileName) {
  const QString shown = QPath(fileName);
  const QString quoted = QStringLiteral(" \"") + shown + QLatin1Char('"');
  if (fileName.empty()) return TranslateQText(QStringLiteral("No sound file chosen"));
  const QFileInfo info(shown);
  QFile file(shown);
  // isFile is tested first, so a folder is never opened and gets its own reason in the message.
  // The opened file closes itself when the function returns.
  if (!info.isFile() || !file.open(QIODevice::ReadOnly))
    return TranslateQText(QStringLiteral("Cannot open file")) + quoted + QStringLiteral(". ") +
           (info.exists() && !info.isFile() ? TranslateQText(QStringLiteral("Not a file")) : file.errorString());
  const int16_t kind = GetMediaKind(fileName);
  // Relies on the sound kinds being numbered without a gap from mkMID to mkMPP; a kind added
  // outside that range would be refused.
  if (kind < mkMID || kind > mkMPP) return TranslateQText(QStringLiteral("Not a supported sound file")) + quoted;
  // A sound record keeps its size in an Int32.
  if (info.size() > INT32_MAX) return TranslateQText(QStringLiteral("File too large")) + quoted;
  // WAV is the one kind whose contents are checked. The stream is loaded just to see whether it
  // throws, and the exception's text becomes the message.
  if (kind == mkWAV) {
    try {
      TWavStream wav;
      wav.LoadFromFile(fileName);
    } catch (const std::exception& e) {
      return TranslateQText(QString::fromLatin1(e.what())) + quoted;
    }
  }
  return QString();
}

// The array reference makes the compiler refuse a list of other than four items. The button group
// is handed back through buttons and belongs to the group box, so it is destroyed with it. No item
// is checked yet.
QGroupBox* NewPlayPropertiesGroup(QWidget* parent, const char* const (&items)[4], QButtonGroup*& buttons) {
  auto* group = new QGroupBox(QStringLiteral(" Play Properties "), parent);
  group->setObjectName(QStringLiteral("RGPlayProperties"));
  buttons = new QButtonGroup(group);
  buttons->setExclusive(true);
  auto* layout = new QVBoxLayout(group);
  for (int i = 0; i < 4; ++i) {
    auto* b = new QRadioButton(QString::fromLatin1(items[i]), group);
    b->setObjectName(QStringLiteral("RGPlayProperties%1").arg(i));
    // The id equals the item's position, 0 to 3, which is what RadioItemIndex and
    // SetRadioItemIndex count on.
    buttons->addButton(b, i);
    layout->addWidget(b);
  }
  return group;
}

// checkedId gives -1 when no button is checked.
int RadioItemIndex(const QButtonGroup* buttons) { return buttons->checkedId(); }

// An index without a button, such as -1 or 4, clears the choice instead of being ignored.
void SetRadioItemIndex(QButtonGroup* buttons, int item) {
  if (QAbstractButton* b = buttons->button(item)) {
    b->setChecked(true);
    return;
  }
  // An exclusive group keeps one button checked; "no item" needs it released for a moment.
  buttons->setExclusive(false);
  for (QAbstractButton* b : buttons->buttons()) b->setChecked(false);
  // Must be switched back on, or later clicks could leave several play modes checked at once.
  buttons->setExclusive(true);
}

TfmAddSound::TfmAddSound(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fmAddSound"));
  setWindowTitle(QStringLiteral("Add Sound"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

  edSoundName = new QLineEdit(this);
  edSoundName->setObjectName(QStringLiteral("edSoundName"));
  SBAddSound = new QToolButton(this);
  SBAddSound->setObjectName(QStringLiteral("SBAddSound"));
  SBAddSound->setText(QStringLiteral("..."));
  LBWavs = new QListWidget(this);
  LBWavs->setObjectName(QStringLiteral("LBWavs"));
  LBWavs->setFixedHeight(110);
  static const char* const kItems[4] = {"Play once", "Re-Play when loop", "Continous Loop",
                                        "Play Forever (Not for WAV format)"};
  // Also fills playModes_, the button group behind the four radio buttons.
  RGPlayProperties = NewPlayPropertiesGroup(this, kItems, playModes_);
  btnOK = new QPushButton(QStringLiteral("&OK"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setDefault(true);
  btnRemove = new QPushButton(QStringLiteral("&Remove"), this);
  btnRemove->setObjectName(QStringLiteral("btnRemove"));
  btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));

  auto* nameRow = new QHBoxLayout;
  nameRow->addWidget(edSoundName, 1);
  nameRow->addWidget(SBAddSound);
  auto* library = new QLabel(QStringLiteral("Sound from another frame"), this);
  library->setObjectName(QStringLiteral("lbSoundLibrary"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnRemove);
  buttons->addWidget(btnCancel);
  auto* body = new QVBoxLayout;
  body->addWidget(new QLabel(QStringLiteral("Sound Name"), this));
  body->addLayout(nameRow);
  body->addWidget(library);
  body->addWidget(LBWavs);
  body->addWidget(RGPlayProperties);
  body->addLayout(buttons);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 8);
  layout->addWidget(NewHeadingPanel(this, QStringLiteral("Add a Sound to Frame"),
                                    QStringLiteral("You may add a sound to a frame from file or select from a list "
                                                   "which are also used by another frame.")));
  auto* inner = new QWidget(this);
  inner->setMinimumWidth(360);
  inner->setLayout(body);
  layout->addWidget(inner);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  TranslateForm(this);

  connect(SBAddSound, &QToolButton::clicked, this, &TfmAddSound::SBAddSoundClick);
  // Copying the entry's exact text means OK will find it in the list and skip the file checks.
  connect(LBWavs, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { edSoundName->setText(item->text()); });
  connect(btnOK, &QPushButton::clicked, this, &TfmAddSound::btnOKClick);
  connect(btnRemove, &QPushButton::clicked, this, &TfmAddSound::btnRemoveClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfmAddSound::SBAddSoundClick() {
  const QString name = Dialogs().AskFileName(this, FileQuestion::Open, QPath(ReadRegString("SoundDir", "")),
                                             QString::fromLatin1(kSoundFileFilter));
  // Cancelling keeps both the name already entered and the remembered folder.
  if (name.isEmpty()) return;
  edSoundName->setText(name);
  WriteRegString("SoundDir", SPath(QFileInfo(name).absolutePath()));
}

// A name from the list is accepted without touching the disk, so it need not be an existing file.
// Case is ignored: typing "bell.WAV" matches a listed "Bell.wav".
void TfmAddSound::btnOKClick() {
  const QString name = edSoundName->text();
  for (int i = 0; i < LBWavs->count(); ++i)
    if (LBWavs->item(i)->text().compare(name, Qt::CaseInsensitive) == 0) {
      accept();
      return;
    }
  const QString problem = SoundFileProblem(SPath(name));
  if (!problem.isEmpty()) {
    AskUser().Message(problem, MessageKind::Error);
    // The dialog stays open with the name still in place, ready to be corrected.
    edSoundName->setFocus();
    return;
  }
  accept();
}

// Either answer closes the dialog with kRemoveResult. Only a yes empties edSoundName, so its text
// is what tells the two answers apart.
void TfmAddSound::btnRemoveClick() {
  if (AskUser().Confirm(TranslateQText(QStringLiteral("Remove Sound ?")))) edSoundName->clear();
  done(kRemoveResult);
}

}  // namespace tuvo
