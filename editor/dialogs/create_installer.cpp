/*
 * Fills an installer form from stored settings and turns what it holds into the lines of an
 * installer script. The constructor creates the widgets, has them translated, loads the values and
 * only then connects the signals, so loading sets off no handler. The destructor writes the values
 * back under the same keys, whichever way the dialog was closed. OK merely accepts the dialog;
 * BuildScript is a separate call that copies the controls and BuiltFiles into one record, from
 * which BuildInstallerScript makes ScriptLines and Messages. The language box and LanguageFiles
 * share their indexes, so neither may be reordered alone.
 */
#include "editor/dialogs/create_installer.h"

#include <sys/stat.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "editor/translate_form.h"
#include "util/settings.h"
#include "util/translation.h"

namespace tuvo {
namespace {

// Settings and file names are held in the system's local 8-bit encoding. Going through c_str()
// ends the text at the first zero byte.
QString Q(const std::string& s) { return QString::fromLocal8Bit(s.c_str()); }
std::string S(const QString& s) { return s.toLocal8Bit().toStdString(); }

// True for a regular file or a link that leads to one, because stat follows links. An empty name,
// a missing file and a folder all give false.
bool IsFile(const std::string& name) {
  struct stat st {};
  return !name.empty() && ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

QPushButton* Button(const QString& text, const QString& name, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  return b;
}

QLineEdit* Edit(const QString& name, QWidget* parent) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  return e;
}

}  // namespace

TfmCreateInstaller::TfmCreateInstaller(const std::string& editorFolder, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fmCreateInstaller"));
  setWindowTitle(QStringLiteral("Installer/Uninstaller Creator"));
  std::string folder = editorFolder;
  // Both paths below are appended straight to folder, so it must end in a slash: "/opt/ed" and
  // "/opt/ed/" both lead to "/opt/ed/Installer/Setup.exe". An empty folder stays empty, which
  // makes the paths relative to the working directory instead of the root.
  if (!folder.empty() && folder.back() != '/') folder += '/';

  edAppName = Edit(QStringLiteral("edAppName"), this);
  edPublisherName = Edit(QStringLiteral("edPublisherName"), this);
  edWebsite = Edit(QStringLiteral("edWebsite"), this);
  edProgramGroup = Edit(QStringLiteral("edProgramGroup"), this);
  edLicenseFile = Edit(QStringLiteral("edLicenseFile"), this);
  edInstallerName = Edit(QStringLiteral("edInstallerName"), this);
  CBLanguage = new QComboBox(this);
  CBLanguage->setObjectName(QStringLiteral("CBLanguage"));
  LVAdditional = new QListWidget(this);
  LVAdditional->setObjectName(QStringLiteral("LVAdditional"));
  CBCreateShortcut = new QCheckBox(QStringLiteral("Create Desktop Shortcut"), this);
  CBCreateShortcut->setObjectName(QStringLiteral("CBCreateShortcut"));
  CBAlwaysCreate = new QCheckBox(QStringLiteral("Always Create Shortcut"), this);
  CBAlwaysCreate->setObjectName(QStringLiteral("CBAlwaysCreate"));
  SBOpenFile = Button(QStringLiteral("..."), QStringLiteral("SBOpenFile"), this);
  SBSetupFile = Button(QStringLiteral("..."), QStringLiteral("SBSetupFile"), this);
  btnAdd = Button(QStringLiteral("&Add"), QStringLiteral("btnAdd"), this);
  btnRemove = Button(QStringLiteral("&Remove"), QStringLiteral("btnRemove"), this);
  btnOK = Button(QStringLiteral("&OK"), QStringLiteral("btnOK"), this);
  btnCancel = Button(QStringLiteral("&Cancel"), QStringLiteral("btnCancel"), this);
  btnOK->setDefault(true);

  auto* header = new QLabel(QStringLiteral("Rovalen Installer/Uninstaller creator"), this);
  QFont bold = header->font();
  bold.setBold(true);
  header->setFont(bold);
  auto* info = new QLabel(
      QStringLiteral("This feature uses Inno Setup, which is not part of this program, to make the installer."), this);
  info->setWordWrap(true);
  // The stretch of 1 gives the edit all the spare width and leaves the button at its natural size.
  // The row has no parent until addRow puts it into the form, which then owns it.
  auto withButton = [this](QLineEdit* edit, QPushButton* button) {
    auto* row = new QHBoxLayout;
    row->addWidget(edit, 1);
    row->addWidget(button);
    return row;
  };
  auto* form = new QFormLayout;
  form->addRow(new QLabel(QStringLiteral("Application Name"), this), edAppName);
  form->addRow(new QLabel(QStringLiteral("Publisher Name"), this), edPublisherName);
  form->addRow(new QLabel(QStringLiteral("Website"), this), edWebsite);
  form->addRow(new QLabel(QStringLiteral("Program Folder"), this), edProgramGroup);
  form->addRow(new QLabel(QStringLiteral("License Agreement file"), this), withButton(edLicenseFile, SBOpenFile));
  form->addRow(new QLabel(QStringLiteral("Output Setup file name"), this), withButton(edInstallerName, SBSetupFile));
  form->addRow(new QLabel(QStringLiteral("Language"), this), CBLanguage);
  auto* addButtons = new QVBoxLayout;
  addButtons->addWidget(btnAdd);
  addButtons->addWidget(btnRemove);
  addButtons->addStretch(1);
  auto* additional = new QHBoxLayout;
  additional->addWidget(LVAdditional, 1);
  additional->addLayout(addButtons);
  form->addRow(new QLabel(QStringLiteral("Additional File"), this), additional);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(header);
  layout->addWidget(info);
  layout->addLayout(form);
  layout->addWidget(CBCreateShortcut);
  layout->addWidget(CBAlwaysCreate);
  layout->addLayout(buttons);

  // Runs while the edits, the file list and the language box are still empty, so only fixed
  // captions can be translated, not stored values or language names.
  TranslateForm(this);

  // An empty stored value counts as none, here and for the publisher, web site, program group and
  // installer name. A user who clears the publisher therefore finds the default there again next
  // time, while the licence file may stay empty.
  const std::string appName = ReadRegString("DefaultAppName", "");
  edAppName->setText(Q(appName.empty() ? "Ling" : appName));
  const std::string publisher = ReadRegString("DefaultPublisher", "");
  edPublisherName->setText(Q(publisher.empty() ? "Rovalen Software" : publisher));
  const std::string web = ReadRegString("DefaultPublisherWebSite", "");
  edWebsite->setText(Q(web.empty() ? "http://www.example.com" : web));
  edLicenseFile->setText(Q(ReadRegString("DefaultLicenseFile", "")));
  const std::string group = ReadRegString("DefaultProgramGroup", "");
  edProgramGroup->setText(Q(group.empty() ? "My Deskling" : group));
  std::string installer = ReadRegString("DefaultInstallerName", "");
  // The output folder is created only when the default path is used; a stored path is taken over
  // as it is. mkpath also creates missing parents and accepts a folder that already exists.
  if (installer.empty()) {
    installer = folder + "Installer/Setup.exe";
    QDir().mkpath(Q(folder + "Installer"));
  }
  edInstallerName->setText(Q(installer));

  TStrings names;
  FindInstallerLanguages(folder + "installer/creator", LanguageFiles, names);
  // Position of the first entry named exactly "English", or -1 when there is none. It is the
  // fallback when no language has been stored.
  int english = -1;
  for (size_t i = 0; i < names.size(); ++i) {
    CBLanguage->addItem(Q(names[i]));
    if (english < 0 && names[i] == "English") english = static_cast<int>(i);
  }
  // The setting is a position in this list, not a language name. With -1 the box shows no
  // selection, and BuildScript then passes -1 on as LanguageIndex.
  CBLanguage->setCurrentIndex(ReadRegInteger("Language", english));

  std::string files = ReadRegString("AdditionalFiles", "");
  // Splits at semicolons. For "a;b" the first round takes "a" from 0 to 1, the second takes "b"
  // from 2 to 3, and start becomes 4, past the size of 3, which ends the loop. An empty setting or
  // a trailing semicolon yields one empty part, which IsFile turns down.
  for (size_t start = 0; start <= files.size();) {
    size_t end = files.find(';', start);
    if (end == std::string::npos) end = files.size();
    const std::string part = files.substr(start, end - start);
    // Files that have gone since the last run are left out of the list, and so also drop out of
    // the setting when the destructor writes it.
    if (IsFile(part)) LVAdditional->addItem(Q(part));
    start = end + 1;
  }

  btnRemove->setEnabled(false);
  connect(edAppName, &QLineEdit::textChanged, this, [this](const QString& t) { btnOK->setEnabled(!t.isEmpty()); });
  // The edit was filled before its signal was connected, so the first state of OK has to be set by
  // hand.
  btnOK->setEnabled(!edAppName->text().isEmpty());
  connect(LVAdditional, &QListWidget::currentRowChanged, this,
          [this](int row) { btnRemove->setEnabled(row >= 0); });
  connect(btnRemove, &QPushButton::clicked, this, [this] {
    // takeItem hands the item over to the caller, so it must be deleted here. Without a current
    // row it returns null, and deleting null does nothing.
    delete LVAdditional->takeItem(LVAdditional->currentRow());
    // Read again once the row is gone, so that removing the last remaining item leaves the button
    // disabled.
    btnRemove->setEnabled(LVAdditional->currentRow() >= 0);
  });
  connect(btnAdd, &QPushButton::clicked, this, &TfmCreateInstaller::btnAddClick);
  connect(SBOpenFile, &QPushButton::clicked, this, &TfmCreateInstaller::SBOpenFileClick);
  connect(SBSetupFile, &QPushButton::clicked, this, &TfmCreateInstaller::SBSetupFileClick);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The controls can still be read here, because child widgets are deleted later, by the base class
// destructor. Cancel keeps the edited values too. The two shortcut boxes are not stored and start
// unchecked in each new dialog.
TfmCreateInstaller::~TfmCreateInstaller() {
  WriteRegString("DefaultAppName", S(edAppName->text()));
  WriteRegString("DefaultPublisher", S(edPublisherName->text()));
  WriteRegString("DefaultPublisherWebSite", S(edWebsite->text()));
  WriteRegString("DefaultProgramGroup", S(edProgramGroup->text()));
  WriteRegString("DefaultLicenseFile", S(edLicenseFile->text()));
  WriteRegString("DefaultInstallerName", S(edInstallerName->text()));
  std::string files;
  for (int i = 0; i < LVAdditional->count(); ++i) {
    // The separator goes between entries only, so two files give "/a.txt;/b.txt", the form the
    // constructor splits again.
    if (i > 0) files += ';';
    files += S(LVAdditional->item(i)->text());
  }
  WriteRegString("AdditionalFiles", files);
  WriteRegInteger("Language", CBLanguage->currentIndex());
}

// Reads the controls afresh on each call, so it can be run again after a change; ScriptLines is
// replaced, not extended.
void TfmCreateInstaller::BuildScript() {
  TInstallerScriptSettings s;
  s.AppName = S(edAppName->text());
  s.Publisher = S(edPublisherName->text());
  s.WebSite = S(edWebsite->text());
  s.ProgramGroup = S(edProgramGroup->text());
  s.LicenseFile = S(edLicenseFile->text());
  s.SetupFile = S(edInstallerName->text());
  s.LanguageIndex = CBLanguage->currentIndex();
  s.LanguageFiles = LanguageFiles;
  // The names are taken from the box in item order, which keeps them in step with LanguageFiles,
  // so that LanguageIndex fits both lists.
  for (int i = 0; i < CBLanguage->count(); ++i) s.LanguageNames.push_back(S(CBLanguage->itemText(i)));
  s.CreateShortcut = CBCreateShortcut->isChecked();
  s.AlwaysCreateShortcut = CBAlwaysCreate->isChecked();
  s.BuiltFiles = BuiltFiles;
  for (int i = 0; i < LVAdditional->count(); ++i) s.AdditionalFiles.push_back(S(LVAdditional->item(i)->text()));
  // Cleared first, so that messages from an earlier call do not mix with those of this one.
  Messages.clear();
  ScriptLines = BuildInstallerScript(s, [](const std::string& t) { return TranslateText(t); }, &Messages);
}

void TfmCreateInstaller::SBOpenFileClick() {
  const QString name = QFileDialog::getOpenFileName(this, QString(), edLicenseFile->text(),
                                                    QStringLiteral("Rich text file (*.rtf)"));
  // Cancelling gives an empty name, which must not wipe the path already entered.
  if (!name.isEmpty()) edLicenseFile->setText(name);
}

void TfmCreateInstaller::SBSetupFileClick() {
  // A dialog object is used because the default suffix has to be set on it: "setup" typed without
  // an extension comes back as "setup.EXE". It starts in the folder last chosen here, not in that
  // of the path now in the edit.
  QFileDialog dialog(this, QString(), Q(ReadRegString("DefaultInstallerDir", "")),
                     QStringLiteral("Executable Name (*.exe)"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(QStringLiteral("EXE"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString name = dialog.selectedFiles().front();
  edInstallerName->setText(name);
  // This folder has a key of its own and is stored at once, since the destructor does not write
  // it.
  WriteRegString("DefaultInstallerDir", S(QFileInfo(name).absolutePath()));
}

void TfmCreateInstaller::btnAddClick() {
  // Cancelling returns an empty list, so nothing is added. Names are appended as chosen, without a
  // search for duplicates.
  const QStringList names = QFileDialog::getOpenFileNames(this, QString(), QString(), QStringLiteral("Any files (*)"));
  for (const QString& n : names) LVAdditional->addItem(n);
}

}  // namespace tuvo
