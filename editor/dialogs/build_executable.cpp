/*
 * Edits a project's build settings and compresses its WAV sounds from the same window.
 * LoadFromProject fills the controls and keeps a pointer to the project; OK merely closes the
 * dialog, so the caller must then call StoreToProject to write the choices back. Compression works
 * differently: it changes the project at once, and Cancel does not undo it. The icon is held as a
 * picture plus a transparent colour, which loading, editing, drawing and storing share. The colour
 * limit and the compression format are not stored in the project.
 */
#include "editor/dialogs/build_executable.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "editor/dialogs/create_installer.h"
#include "editor/translate_form.h"
#include "editor/user_prompts.h"
#include "model/kpf_editor.h"
#include "model/sound_compression.h"
#include "util/settings.h"
#include "util/translation.h"

namespace tuvo {
namespace {

// Each byte becomes the character with the same code, and the explicit size keeps embedded zero
// bytes. Bytes8 is the way back for Latin-1 text.
QString Latin1(const std::string& s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }
std::string Bytes8(const QString& s) { return s.toLatin1().toStdString(); }
QString Tr(const char* text) { return Latin1(TranslateText(text)); }

// Screen colours are 0x00BBGGRR.
QRgb PixelOf(int32_t screen) { return qRgb(screen & 0xFF, (screen >> 8) & 0xFF, (screen >> 16) & 0xFF); }

// The system's format chooser in PCM terms: rate, sample size and channels.
bool ChooseFormatDialog(TWaveFormat& format, QWidget* parent) {
  QDialog d(parent);
  d.setWindowTitle(QStringLiteral("Sound Selection"));
  auto* form = new QFormLayout(&d);
  auto* rate = new QComboBox(&d);
  auto* bits = new QComboBox(&d);
  auto* channels = new QComboBox(&d);
  for (int r : {8000, 11025, 16000, 22050, 32000, 44100, 48000}) rate->addItem(QString::number(r) + " Hz", r);
  bits->addItem(QStringLiteral("8 Bit"), 8);
  bits->addItem(QStringLiteral("16 Bit"), 16);
  channels->addItem(QStringLiteral("Mono"), 1);
  channels->addItem(QStringLiteral("Stereo"), 2);
  // findData gives -1 for a value that is not listed, and max turns that into the first entry. A
  // rate of 22050 selects index 3, while 12000 falls back to 8000 Hz.
  rate->setCurrentIndex(std::max(0, rate->findData(int(format.SamplesPerSec))));
  bits->setCurrentIndex(std::max(0, bits->findData(int(format.BitsPerSample))));
  channels->setCurrentIndex(std::max(0, channels->findData(int(format.Channels))));
  form->addRow(QStringLiteral("Format:"), new QLabel(QStringLiteral("PCM"), &d));
  form->addRow(QStringLiteral("Samples per second:"), rate);
  form->addRow(QStringLiteral("Sample size:"), bits);
  form->addRow(QStringLiteral("Channels:"), channels);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
  form->addRow(buttons);
  // Cancel returns before format is touched, so the caller's value survives.
  if (Dialogs().RunModal(d) != QDialog::Accepted) return false;
  format = PcmFormat(uint32_t(rate->currentData().toInt()), uint16_t(bits->currentData().toInt()),
                     uint16_t(channels->currentData().toInt()));
  return true;
}

}  // namespace

std::function<bool(QImage&, int32_t&)> TfmBuildExecutable::EditIcon;
std::function<bool(TWaveFormat&, QWidget*)> TfmBuildExecutable::ChooseFormat;

TfmBuildExecutable::TfmBuildExecutable(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fmExecutable"));
  setWindowTitle(QStringLiteral("Build Executable"));
  // The format used when the user compresses without choosing one first: 22050 Hz, 8 bits, mono.
  CompressionFormat = PcmFormat(22050, 8, 1);
  auto* root = new QVBoxLayout(this);

  auto* about = new QGridLayout;
  about->addWidget(new QLabel(QStringLiteral("Title (Important for Run on Startup feature)"), this), 0, 0, 1, 4);
  edTitle = new QLineEdit(QStringLiteral("Screen Tuvo"), this);
  about->addWidget(edTitle, 1, 0, 1, 4);
  about->addWidget(new QLabel(QStringLiteral("Enter your file description"), this), 2, 0, 1, 4);
  Description = new QPlainTextEdit(this);
  Description->setMaximumHeight(60);
  about->addWidget(Description, 3, 0, 1, 4);
  about->addWidget(new QLabel(QStringLiteral("Version"), this), 4, 0);
  edMajorVersion = new QSpinBox(this);
  edMinorVersion = new QSpinBox(this);
  edBuildVersion = new QSpinBox(this);
  // The ranges match the packed version number: 7 bits for major, 8 for minor and 16 for build.
  // Major stops at 127 so that the sign bit of the 32-bit value stays clear.
  edMajorVersion->setRange(0, 127);
  edMinorVersion->setRange(0, 255);
  edBuildVersion->setRange(0, 65535);
  about->addWidget(edMajorVersion, 4, 1);
  about->addWidget(edMinorVersion, 4, 2);
  about->addWidget(new QLabel(QStringLiteral("Build"), this), 5, 0);
  about->addWidget(edBuildVersion, 5, 1);
  root->addLayout(about);

  auto* iconBox = new QGroupBox(QStringLiteral("Icon"), this);
  auto* iconRow = new QHBoxLayout(iconBox);
  Icon = new QLabel(iconBox);
  Icon->setFixedSize(32, 32);
  // A QLabel has no double-click signal, so eventFilter catches the event to open the icon editor.
  Icon->installEventFilter(this);
  iconRow->addWidget(Icon);
  iconRow->addWidget(new QLabel(QStringLiteral("You may select your application icon using this tools."), iconBox), 1);
  btnLoadIcon = new QPushButton(QStringLiteral("Load"), iconBox);
  btnEditIcon = new QPushButton(QStringLiteral("Edit"), iconBox);
  btnEditIcon->setEnabled(false);
  iconRow->addWidget(btnLoadIcon);
  iconRow->addWidget(btnEditIcon);
  root->addWidget(iconBox);

  auto* soundBox = new QGroupBox(this);
  auto* sound = new QGridLayout(soundBox);
  auto* hint = new QPlainTextEdit(soundBox);
  hint->setReadOnly(true);
  hint->setPlainText(QStringLiteral("To build smaller file you may compress your sound file using Audio Compression\n"
                                    "Manage which came from your Windows. "));
  hint->setMaximumHeight(50);
  sound->addWidget(hint, 0, 0, 1, 3);
  sound->addWidget(new QLabel(QStringLiteral("Total Size for selected sound : "), soundBox), 1, 0);
  lbTotalSize = new QLabel(QStringLiteral("0"), soundBox);
  sound->addWidget(lbTotalSize, 1, 1);
  btnACM = new QPushButton(QStringLiteral("Select ACM"), soundBox);
  btnCompress = new QPushButton(QStringLiteral("Compress"), soundBox);
  sound->addWidget(btnACM, 2, 1);
  sound->addWidget(btnCompress, 2, 2);
  root->addWidget(soundBox);

  auto* options = new QGridLayout;
  CBcreateinstaller = new QCheckBox(QStringLiteral("Create installer and uninstaller"), this);
  btnSetting = new QPushButton(QStringLiteral("&Setting"), this);
  btnSetting->setEnabled(false);
  options->addWidget(CBcreateinstaller, 0, 0);
  options->addWidget(btnSetting, 0, 1);
  CBReduceColors = new QCheckBox(QStringLiteral("Reduce colors for smaller ling"), this);
  CBColors = new QComboBox(this);
  CBColors->addItems({QStringLiteral("8 Colors"), QStringLiteral("16 Colors"), QStringLiteral("32 Colors"),
                      QStringLiteral("64 Colors"), QStringLiteral("128 Colors"), QStringLiteral("256 Colors")});
  // No colour count is selected until colour reduction is first switched on.
  CBColors->setCurrentIndex(-1);
  CBColors->setEnabled(false);
  options->addWidget(CBReduceColors, 1, 0);
  options->addWidget(CBColors, 1, 1);
  CBSCR = new QCheckBox(QStringLiteral("Build as Screen Saver"), this);
  CBHideAbout = new QCheckBox(QStringLiteral("Hide default about box"), this);
  CBEmbed = new QCheckBox(QStringLiteral("Embed additional files to executable"), this);
  options->addWidget(CBSCR, 2, 0);
  options->addWidget(CBHideAbout, 3, 0);
  options->addWidget(CBEmbed, 4, 0);
  root->addLayout(options);

  auto* files = new QHBoxLayout;
  FileList = new QListWidget(this);
  files->addWidget(FileList, 1);
  auto* fileButtons = new QVBoxLayout;
  btnAdd = new QPushButton(QStringLiteral("Add"), this);
  btnRemove = new QPushButton(QStringLiteral("Remove"), this);
  fileButtons->addWidget(btnAdd);
  fileButtons->addWidget(btnRemove);
  fileButtons->addStretch();
  files->addLayout(fileButtons);
  root->addLayout(files);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btnOK = new QPushButton(QStringLiteral("OK"), this);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnOK->setDefault(true);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  root->addLayout(buttons);

  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnLoadIcon, &QPushButton::clicked, this, [this] { btnLoadIconClick(); });
  connect(btnEditIcon, &QPushButton::clicked, this, [this] { btnEditIconClick(); });
  connect(btnACM, &QPushButton::clicked, this, [this] { btnACMClick(); });
  connect(btnCompress, &QPushButton::clicked, this, [this] { btnCompressClick(); });
  connect(CBcreateinstaller, &QCheckBox::toggled, btnSetting, &QPushButton::setEnabled);
  connect(btnSetting, &QPushButton::clicked, this, [this] { btnSettingClick(); });
  connect(CBReduceColors, &QCheckBox::toggled, this, [this](bool on) {
    CBColors->setEnabled(on);
    // The first tick selects index 5, "256 Colors"; a later tick keeps whatever was chosen before.
    if (on && CBColors->currentIndex() < 0) CBColors->setCurrentIndex(5);
  });
  connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
  // Deleting an item also takes it out of the list. With no current item the pointer is null and
  // the delete does nothing.
  connect(btnRemove, &QPushButton::clicked, this, [this] { delete FileList->currentItem(); });
  TranslateForm(this);
}

void TfmBuildExecutable::LoadFromProject(TKPFEditor& P) {
  // Only the address is kept, so the project must outlive the dialog's use of it.
  Project = &P;
  edTitle->setText(Latin1(P.BuildTitle));
  Description->setPlainText(Latin1(P.BuildDescription));
  // Undoes the packing in StoreToProject. For example 0x01020003 gives major 1, minor 2 and build
  // 3.
  edMajorVersion->setValue((P.BuildVersion >> 24) & 0x7F);
  edMinorVersion->setValue((P.BuildVersion >> 16) & 0xFF);
  edBuildVersion->setValue(P.BuildVersion & 0xFFFF);
  CBSCR->setChecked(P.BuildOptions & boScreenSaver);
  CBHideAbout->setChecked(P.BuildOptions & boHideAbout);
  CBEmbed->setChecked(P.BuildOptions & boEmbedFiles);
  CBcreateinstaller->setChecked(P.BuildOptions & boCreateInstaller);
  FileList->clear();
  for (const std::string& f : P.BuildFiles) FileList->addItem(Latin1(f));
  // Cleared first, so a project without an icon does not show the one from an earlier load.
  IconPicture = QImage();
  IconKeyColour = P.BuildIconKeyColour;
  if (P.BuildIcon && P.BuildIcon->Size() > 0)
    IconPicture.loadFromData(P.BuildIcon->Memory(), static_cast<int>(P.BuildIcon->Size()), "BMP");
  Refresh();
}

void TfmBuildExecutable::StoreToProject() {
  if (!Project) return;
  TKPFEditor& P = *Project;
  P.BuildTitle = Bytes8(edTitle->text());
  P.BuildDescription = Bytes8(Description->toPlainText());
  // The spin box ranges keep each part within its own bits, so the additions never carry into the
  // next part: 1, 2 and 3 give 0x01020003.
  P.BuildVersion = (edMajorVersion->value() << 24) + (edMinorVersion->value() << 16) + edBuildVersion->value();
  // The options are rebuilt from these four boxes, so a new option bit has to be added here and in
  // LoadFromProject or it is lost on storing.
  P.BuildOptions = (CBSCR->isChecked() ? boScreenSaver : 0) | (CBHideAbout->isChecked() ? boHideAbout : 0) |
                   (CBEmbed->isChecked() ? boEmbedFiles : 0) | (CBcreateinstaller->isChecked() ? boCreateInstaller : 0);
  // Every listed file is kept, whether or not embedding is on.
  P.BuildFiles.clear();
  for (int i = 0; i < FileList->count(); ++i) P.BuildFiles.push_back(Bytes8(FileList->item(i)->text()));
  if (IconPicture.isNull()) {
    P.BuildIcon.reset();
  } else {
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    // RGB888 has no alpha channel; transparency is stored apart, as the key colour below.
    IconPicture.convertToFormat(QImage::Format_RGB888).save(&buffer, "BMP");
    P.BuildIcon = std::make_unique<TMemoryStream>(std::vector<uint8_t>(bmp.begin(), bmp.end()));
  }
  // Without a picture the key colour goes back to -1, meaning not transparent, so no stale colour
  // stays in the project.
  P.BuildIconKeyColour = IconPicture.isNull() ? -1 : IconKeyColour;
  P.SetModified(true);
}

uint8_t TfmBuildExecutable::ColourLimit() const {
  if (!CBReduceColors->isChecked() || CBColors->currentIndex() < 0) return 255;
  // The entries double from 8 colours, so the index plus 3 is the number of bits: index 0 gives 3
  // bits for 8 colours, index 5 gives 8 bits for 256.
  return static_cast<uint8_t>(CBColors->currentIndex() + 3);
}

void TfmBuildExecutable::showEvent(QShowEvent* event) {
  // Brings the buttons and the WAV total up to date each time the dialog appears, as the project
  // or the EditIcon hook may have changed since loading.
  Refresh();
  QDialog::showEvent(event);
}

bool TfmBuildExecutable::eventFilter(QObject* watched, QEvent* event) {
  // Testing the button's state makes a double-click follow the same conditions as "Edit".
  // Returning true ends the handling of the event.
  if (watched == Icon && event->type() == QEvent::MouseButtonDblClick && btnEditIcon->isEnabled()) {
    btnEditIconClick();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void TfmBuildExecutable::Refresh() {
  DrawIcon();
  btnEditIcon->setEnabled(!IconPicture.isNull() && bool(EditIcon));
  btnSetting->setEnabled(CBcreateinstaller->isChecked());
  RefreshWavTotal();
}

void TfmBuildExecutable::RefreshWavTotal() {
  const int64_t total = Project ? WavSoundsTotal(*Project) : 0;
  // The total is clipped before it is narrowed to 32 bits. 3,000,000,000 bytes is shown as
  // 2,147,483,647, where a plain cast would give a negative number.
  lbTotalSize->setText(Latin1(FormatThousands(static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX)))));
  // Without a project or any WAV data the total is 0, and both sound buttons are disabled.
  btnACM->setEnabled(total > 0);
  btnCompress->setEnabled(total > 0);
}

void TfmBuildExecutable::DrawIcon() {
  QPixmap view(32, 32);
  if (IconPicture.isNull()) {
    view.fill(palette().color(QPalette::Window));
  } else {
    // The transparent pixels show the checkerboard.
    QPainter p(&view);
    for (int y = 0; y < 32; y += 4)
      for (int x = 0; x < 32; x += 4) p.fillRect(x, y, 4, 4, ((x + y) / 4) % 2 ? Qt::lightGray : Qt::white);
    // A converted copy is changed, so IconPicture keeps its colours. ARGB32 is needed because the
    // loop makes pixels transparent through their alpha.
    QImage icon = IconPicture.convertToFormat(QImage::Format_ARGB32);
    if (IconKeyColour != -1) {
      // Both sides are compared without alpha, since PixelOf returns an opaque pixel. The screen
      // colour 0x0000FF, which is red, becomes 0xFF0000 here.
      const QRgb key = PixelOf(IconKeyColour) & 0xFFFFFF;
      for (int y = 0; y < icon.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(icon.scanLine(y));
        for (int x = 0; x < icon.width(); ++x)
          if ((row[x] & 0xFFFFFF) == key) row[x] = 0;
      }
    }
    p.drawImage(0, 0, icon);
  }
  Icon->setPixmap(view);
}

bool TfmBuildExecutable::LoadIconFile(const QString& fileName) {
  QImageReader reader(fileName);
  QImage first = reader.read();  // an animated picture gives its first frame
  // Nothing has been changed up to this point, so an unreadable file leaves the present icon
  // alone.
  if (first.isNull()) return false;
  // The aspect ratio is ignored: a 64 x 16 picture is squeezed in width and stretched in height to
  // fill the square. The fast mode blends no pixels, so no new colours appear.
  if (first.size() != QSize(32, 32)) first = first.scaled(32, 32, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  IconPicture = first.convertToFormat(QImage::Format_RGB32);
  // The old transparent colour belonged to the old picture and would punch holes in this one.
  IconKeyColour = -1;
  DrawIcon();
  btnEditIcon->setEnabled(bool(EditIcon));
  return true;
}

void TfmBuildExecutable::btnLoadIconClick() {
  const QString folder = Latin1(ReadRegString("FrameDir", ""));
  const QString name = QFileDialog::getOpenFileName(
      this, QString(), folder,
      QStringLiteral("All supported picture (*.BMP *.JPG *.GIF *.bmp *.jpg *.gif);;Bitmap files (*.BMP *.bmp);;"
                     "JPEG files (*.JPG *.jpg);;GIF files (*.GIF *.gif)"));
  if (name.isEmpty()) return;
  // The folder is remembered only after a successful load, so a bad file does not move the
  // starting folder.
  if (LoadIconFile(name)) WriteRegString("FrameDir", Bytes8(QFileInfo(name).absolutePath()));
}

void TfmBuildExecutable::btnEditIconClick() {
  if (IconPicture.isNull() || !EditIcon) return;
  // The editor works on copies of the picture and its key colour; both are taken over together,
  // and only when it returns true.
  QImage copy = IconPicture;
  int32_t key = IconKeyColour;
  if (!EditIcon(copy, key)) return;
  IconPicture = copy;
  IconKeyColour = key;
  DrawIcon();
  edTitle->setFocus();
}

void TfmBuildExecutable::btnACMClick() {
  // The chooser gets a copy, so cancelling it leaves the current format in force.
  TWaveFormat chosen = CompressionFormat;
  // An installed ChooseFormat hook replaces the built-in dialog entirely.
  const bool ok = ChooseFormat ? ChooseFormat(chosen, this) : ChooseFormatDialog(chosen, this);
  if (!ok) return;
  CompressionFormat = chosen;
  if (chosen.FormatTag != kWaveFormatPcm)
    AskUser().Message(Tr("You can only choose PCM format for this compression"), MessageKind::Warning);
}

void TfmBuildExecutable::btnCompressClick() {
  if (!Project) return;
  QProgressDialog progress(Tr("Compressing sounds..."), Tr("Cancel"), 0, 1, this);
  // For a modal progress dialog setValue also processes events, which is how a click on Cancel
  // gets noticed during the long call below.
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(300);
  const TCompressionResult r = CompressWavSounds(*Project, CompressionFormat, [&](int32_t done, int32_t total) {
    // The maximum is kept at 1 or more because a range of 0 to 0 would turn the bar into a busy
    // indicator.
    progress.setMaximum(std::max(1, total));
    progress.setValue(done);
    // Returning false asks the compression to stop.
    return !progress.wasCanceled();
  });
  // Closes the progress window before a message can appear.
  progress.reset();
  if (!r.Error.empty()) AskUser().Message(Latin1(r.Error), MessageKind::Error);
  // No edit command replaces a sound's bytes: the views are told to refresh instead.
  if (r.Converted > 0) Project->Notify(ecRefresh);
  RefreshWavTotal();
  // This has to follow RefreshWavTotal, which may enable both buttons again. They go off after a
  // run that converted something, or that ended with neither error nor cancel. A run that failed
  // or was cancelled before converting anything leaves them as they are, so the user can try
  // again. The next Refresh decides anew from the total.
  if (r.Converted > 0 || (r.Error.empty() && !r.Cancelled)) {
    btnCompress->setEnabled(false);
    btnACM->setEnabled(false);
  }
}

void TfmBuildExecutable::btnSettingClick() {
  // With an installer dialog supplied by the build command, the choices stay in it for the command
  // to read. Otherwise a temporary dialog is shown and destroyed on return.
  if (Installer) {
    Dialogs().RunModal(*Installer);
    return;
  }
  TfmCreateInstaller installer(GetProgramFolder(), this);
  Dialogs().RunModal(installer);
}

void TfmBuildExecutable::btnAddClick() {
  const QString name = QFileDialog::getOpenFileName(this, QString(), QString(), QStringLiteral("All files (*.*)"));
  // An empty name means the chooser was cancelled. The full path is listed, and it reaches the
  // project only through StoreToProject.
  if (!name.isEmpty()) FileList->addItem(name);
}

}  // namespace tuvo
