/*
 * Asks for an animation, either a file on disk or one already in the project, and for the type of
 * its event. FormShow resets the dialog at each show; afterwards the check box switches between
 * the two sources, and each has its own condition for enabling OK. CBTitle has to be filled before
 * the dialog is shown, since FormShow only looks at its count, while the event types are read
 * afresh from Plugins.
 */
#include "editor/dialogs/add_event.h"

#include <sys/stat.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "editor/dialogs/dialog_heading.h"
#include "editor/dialogs/add_frame.h"
#include "editor/translate_form.h"
#include "editor/widgets/item_radio_group.h"
#include "model/target_settings.h"
#include "util/settings.h"

namespace tuvo {
namespace {

QString Q(const std::string& s) { return QString::fromLocal8Bit(s.c_str()); }
std::string S(const QString& s) { return s.toLocal8Bit().toStdString(); }

// True for an existing regular file, also through a symbolic link; a folder or an empty name
// fails. Whether the file can be read or holds a picture is not checked.
bool IsFile(const QString& name) {
  struct stat st {};
  return !name.isEmpty() && ::stat(S(name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

const char* const kAddEventPictureFilter =
    "All supported picture|*.BMP;*.JPG;*.GIF;*.AVI;*.PNG|Bitmap files|*.BMP|JPEG files|*.JPG|GIF files|*.GIF|"
    "AVI Files|*.AVI|PNG Files (*.PNG)|*.PNG";

TfmAddEvent::TfmAddEvent(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fmAddEvent"));
  setWindowTitle(QStringLiteral("Add a new animation's Event"));
  QWidget* heading = NewHeadingPanel(
      this, QStringLiteral("Add a new animation's event"),
      QStringLiteral("Add a new animation and event to your project, you can apply a same event on every animation."));
  edFilename = new QLineEdit(this);
  edFilename->setObjectName(QStringLiteral("edFilename"));
  btnBrowse = new QPushButton(QStringLiteral("..."), this);
  btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
  CBUseImage = new QCheckBox(QStringLiteral("Use another animation from current project"), this);
  CBUseImage->setObjectName(QStringLiteral("CBUseImage"));
  CBTitle = new QComboBox(this);
  CBTitle->setObjectName(QStringLiteral("CBTitle"));
  RGEventType = new TItemRadioGroup(QStringLiteral(" Animation Event Type: "), {}, 2, this);
  RGEventType->setObjectName(QStringLiteral("RGEventType"));
  NewOkCancelButtons(this, btnOK, btnCancel);

  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(edFilename, 1);
  fileRow->addWidget(btnBrowse);
  auto* titleRow = new QHBoxLayout;
  titleRow->addWidget(new QLabel(QStringLiteral("Animation Title"), this));
  titleRow->addWidget(CBTitle, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(heading);
  layout->addWidget(new QLabel(QStringLiteral("1. Select Animation File and Event:"), this));
  layout->addLayout(fileRow);
  layout->addWidget(CBUseImage);
  layout->addLayout(titleRow);
  layout->addWidget(RGEventType);
  layout->addLayout(buttons);

  // The file question is kept in a member so that it can be replaced, for instance to answer
  // without opening a window.
  askFile = [](QWidget* parent, const QString& folder, const QString& filter) {
    return QFileDialog::getOpenFileName(parent, QString(), folder, filter);
  };

  TranslateForm(this);
  connect(btnBrowse, &QPushButton::clicked, this, &TfmAddEvent::btnBrowseClick);
  connect(edFilename, &QLineEdit::textChanged, this, [this] { edFilenameChange(); });
  // clicked, unlike toggled, comes from the user only, so FormShow can untick the box without
  // running the handler.
  connect(CBUseImage, &QCheckBox::clicked, this, [this] { CBUseImageClick(); });
  connect(CBTitle, &QComboBox::activated, this, [this] { CBTitleClick(); });
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfmAddEvent::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, as when a minimised window is restored.
  // Resetting then would wipe what the user had entered.
  if (!event->spontaneous()) FormShow();
}

void TfmAddEvent::FormShow() {
  {
    // Clearing would otherwise run edFilenameChange in the middle of the reset; OK is disabled
    // explicitly below instead.
    const QSignalBlocker quiet(edFilename);
    edFilename->clear();
  }
  edFilename->setEnabled(true);
  btnBrowse->setEnabled(true);
  btnOK->setEnabled(false);
  CBUseImage->setChecked(false);
  // With no titles to choose from, the project source cannot be selected at all.
  CBUseImage->setEnabled(CBTitle->count() > 0);
  CBTitle->setEnabled(false);
  CBTitle->setCurrentIndex(-1);
  // The choices follow the order of EventList, so the selected item index is also an index into
  // that list. Without Plugins the group stays empty.
  QStringList kinds;
  if (Plugins)
    for (const TKPFEventItem& e : Plugins->EventList) kinds << Q(e.Caption);
  RGEventType->SetItems(kinds);
  RGEventType->SetItemIndex(0);
  edFilename->setFocus();
}

void TfmAddEvent::btnBrowseClick() {
  const QString name = askFile(this, Q(ReadRegString("FrameDir", "")), PictureDialogFilter(kAddEventPictureFilter));
  if (name.isEmpty()) return;
  // Setting the text triggers edFilenameChange, which decides about OK, so nothing more is needed
  // here.
  edFilename->setText(name);
  // The folder is remembered only after a file was picked; a cancelled question leaves the old
  // one.
  WriteRegString("FrameDir", S(QFileInfo(name).absolutePath()));
}

void TfmAddEvent::edFilenameChange() { btnOK->setEnabled(IsFile(edFilename->text())); }

// Exactly one source is enabled at a time. The typed file name is kept while the project source is
// in use, so unticking the box brings it back.
void TfmAddEvent::CBUseImageClick() {
  const bool use = CBUseImage->isChecked();
  CBTitle->setEnabled(use);
  edFilename->setEnabled(!use);
  btnBrowse->setEnabled(!use);
  if (use) {
    // Selecting by code does not send activated, so CBTitleClick will not run and OK has to be set
    // here.
    CBTitle->setCurrentIndex(CBTitle->count() > 0 ? 0 : -1);
    btnOK->setEnabled(CBTitle->currentIndex() >= 0);
  } else {
    // Back to the file: OK again follows whether it exists.
    edFilenameChange();
  }
}

void TfmAddEvent::CBTitleClick() { btnOK->setEnabled(CBTitle->isEnabled() && CBTitle->currentIndex() >= 0); }

}  // namespace tuvo
