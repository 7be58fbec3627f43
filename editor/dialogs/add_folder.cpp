/*
 * Finds the pictures of one folder by file extension, behind a small dialog that remembers its
 * last choices. The kBoxes table ties each extension to its setting, its flag and its check box,
 * so loading, saving and scanning walk the same four rows and cannot drift apart. The constructor
 * restores the settings; OK turns the boxes into flags, saves them and runs AddFolderFiles, whose
 * result waits in Files for the caller to read once the dialog is accepted.
 */
#include "editor/dialogs/add_folder.h"

#include <sys/stat.h>

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "editor/dialogs/dialog_heading.h"
#include "editor/translate_form.h"
#include "util/file_helpers.h"
#include "util/settings.h"

namespace tuvo {
namespace {

QString Q(const std::string& s) { return QString::fromLocal8Bit(s.c_str()); }
std::string S(const QString& s) { return s.toLocal8Bit().toStdString(); }

std::string Lower(std::string s) {
  // Taking each byte as unsigned char matters: a byte above 127 passed as a negative value is
  // undefined behaviour for tolower.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// stat follows links, so a link to a folder counts as a folder. A name that stat cannot read gives
// false and therefore stays in the file list.
bool IsFolder(const std::string& name) {
  struct stat st {};
  return ::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// One check box per extension, with the name of the setting that keeps it.
struct ExtensionBox {
  // Lower case with its dot, because it is compared with a lowered file name ending.
  const char* ext;
  const char* setting;
  bool TAddFolderExtensions::*chosen;
  QCheckBox* TfmAddFolder::*box;
};
constexpr ExtensionBox kBoxes[] = {
    {".jpg", "AddFolderJPG", &TAddFolderExtensions::JPG, &TfmAddFolder::cbJPG},
    {".bmp", "AddFolderBMP", &TAddFolderExtensions::BMP, &TfmAddFolder::cbBMP},
    {".gif", "AddFolderGIF", &TAddFolderExtensions::GIF, &TfmAddFolder::cbGIF},
    {".png", "AddFolderPNG", &TAddFolderExtensions::PNG, &TfmAddFolder::cbPNG},
};

}  // namespace

TStrings AddFolderFiles(const std::string& folder, const TAddFolderExtensions& extensions) {
  TStrings files;
  if (folder.empty()) return files;
  std::string base = folder;
  if (base.back() != '/') base += '/';
  TStrings names;
  ListFiles(base + "*", names);
  for (const ExtensionBox& b : kBoxes) {
    if (!(extensions.*b.chosen)) continue;
    const std::string ext = b.ext;
    for (const std::string& name : names) {
      // A name must be longer than the extension, so a file called just ".jpg" is passed over.
      // "A.JPG" has 5 characters; its last 4 lower to ".jpg" and match.
      if (name.size() <= ext.size() || Lower(name.substr(name.size() - ext.size())) != ext) continue;
      if (IsFolder(base + name)) continue;
      files.push_back(base + name);
    }
  }
  // Names equal but for letter case keep one fixed order.
  std::sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
    const std::string la = Lower(a), lb = Lower(b);
    return la != lb ? la < lb : a < b;
  });
  return files;
}

TfmAddFolder::TfmAddFolder(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fmAddFolder"));
  setWindowTitle(QStringLiteral("Add Folder"));
  edDir = new QLineEdit(this);
  edDir->setObjectName(QStringLiteral("edDir"));
  edDir->setReadOnly(true);
  btnBrowse = new QPushButton(QStringLiteral("..."), this);
  btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
  auto box = [this](const char* text, const char* name) {
    auto* b = new QCheckBox(QString::fromLatin1(text), this);
    b->setObjectName(QString::fromLatin1(name));
    return b;
  };
  cbJPG = box("*.JPG", "cbJPG");
  cbBMP = box("*.BMP", "cbBMP");
  cbGIF = box("*.GIF", "cbGIF");
  cbPNG = box("*.PNG", "cbPNG");
  NewOkCancelButtons(this, btnOK, btnCancel);

  auto* dirRow = new QHBoxLayout;
  dirRow->addWidget(new QLabel(QStringLiteral("Directory"), this));
  dirRow->addWidget(edDir, 1);
  dirRow->addWidget(btnBrowse);
  auto* boxes = new QHBoxLayout;
  for (QCheckBox* b : {cbJPG, cbBMP, cbGIF, cbPNG}) boxes->addWidget(b);
  boxes->addStretch(1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(dirRow);
  layout->addLayout(boxes);
  layout->addLayout(buttons);

  TranslateForm(this);
  FormActivate();
  connect(btnBrowse, &QPushButton::clicked, this, &TfmAddFolder::btnBrowseClick);
  connect(btnOK, &QPushButton::clicked, this, &TfmAddFolder::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfmAddFolder::FormActivate() {
  edDir->setText(Q(ReadRegString("AddFolderDir", "")));
  // The settings are stored inverted: 0 means checked. As 0 is also the default passed here, the
  // boxes start checked before anything was saved.
  for (const ExtensionBox& b : kBoxes) (this->*b.box)->setChecked(ReadRegInteger(b.setting, 0) == 0);
}

void TfmAddFolder::btnBrowseClick() { edDir->setText(Q(BrowseForFolder(S(edDir->text())))); }

// Without a folder nothing is scanned or saved, yet the dialog still closes as accepted, with
// Files left as it was.
void TfmAddFolder::btnOKClick() {
  const std::string folder = S(edDir->text());
  if (!folder.empty()) {
    TAddFolderExtensions chosen;
    for (const ExtensionBox& b : kBoxes) {
      chosen.*b.chosen = (this->*b.box)->isChecked();
      // Written inverted to match FormActivate: a checked box stores 0, an unchecked one 1.
      // Changing one side alone would flip the boxes at the next opening.
      WriteRegInteger(b.setting, chosen.*b.chosen ? 0 : 1);
    }
    Files = AddFolderFiles(folder, chosen);
    WriteRegString("AddFolderDir", folder);
  }
  accept();
}

}  // namespace tuvo
