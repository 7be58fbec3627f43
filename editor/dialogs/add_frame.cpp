/*
 * Collects picture files into an ordered list and offers the inputs for their delay, place and
 * fit. Each list item shows the bare file name and carries the full name in the kFullName role,
 * which Files reads back and the reordering must move along with the text. A change of the current
 * row drives the thumbnail preview through FileListBoxClick. Handlers that shrink or rebuild the
 * list therefore block its signals meanwhile and bring the preview up to date themselves at the
 * end.
 */
#include "editor/dialogs/add_frame.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

#include "editor/dialogs/add_folder.h"
#include "editor/translate_form.h"
#include "editor/user_prompts.h"
#include "editor/widgets/item_radio_group.h"
#include "util/file_helpers.h"
#include "util/settings.h"

namespace tuvo {
namespace {

QString Q(const std::string& s) { return QString::fromLocal8Bit(s.c_str()); }
std::string S(const QString& s) { return s.toLocal8Bit().toStdString(); }

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Item role of the full file name; the visible text lacks the folder, so it cannot be used to open
// the file.
constexpr int kFullName = Qt::UserRole;

QPushButton* Button(const char* text, const char* name, const char* hint, QWidget* parent) {
  auto* b = new QPushButton(QString::fromLatin1(text), parent);
  b->setObjectName(QString::fromLatin1(name));
  if (hint) b->setToolTip(QString::fromLatin1(hint));
  return b;
}

}  // namespace

const char* const kAddFramePictureFilter =
    "All supported picture|*.BMP;*.JPG;*.GIF;*.AVI;*.PNG|Bitmap files|*.BMP|JPEG files|*.JPG|GIF files|*.GIF|"
    "AVI Files|*.AVI|PNG Files|*.PNG";

// Turns caption and pattern pairs into Qt's form: "Bitmap files|*.BMP" becomes "Bitmap files
// (*.BMP *.bmp)", if the translation leaves the caption alone. A last part without a partner is
// dropped, so an empty filter gives an empty result.
QString PictureDialogFilter(const char* filter) {
  const QStringList parts = QString::fromLatin1(filter).split(QLatin1Char('|'));
  QStringList out;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    // Both letter cases: the file system's names keep theirs.
    QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // The loop walks this copy because it appends to patterns; growing the list being walked would
    // invalidate its iterators.
    const QStringList upper = patterns;
    for (const QString& p : upper) patterns << p.toLower();
    // A caption that names its patterns already shows them once.
    QString caption = TranslateQText(parts[i]);
    // Only a caption ending in ")" is cut, at its last " (": "Bitmap files (*.bmp)" leaves "Bitmap
    // files". Other captions stay whole.
    if (const qsizetype open = caption.lastIndexOf(QLatin1String(" (")); open >= 0 && caption.endsWith(QLatin1Char(')')))
      caption.truncate(open);
    out << caption + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  // Qt's file dialogs separate their filters with two semicolons.
  return out.join(QStringLiteral(";;"));
}

// The lowered text decides first and the raw bytes break ties, so "b.png", "B.png", "a.png" become
// "a.png", "B.png", "b.png". The dialog passes full names, which means the folder part weighs
// before the file name.
void SortFileNames(TStrings& names) {
  std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const std::string la = Lower(a), lb = Lower(b);
    return la != lb ? la < lb : a < b;
  });
}

TfmAddFrame::TfmAddFrame(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fmAddFrame"));
  setWindowTitle(QStringLiteral("Add Picture to Frame"));
  setToolTip(QStringLiteral("Add a new frame from file"));

  FileListBox = new QListWidget(this);
  FileListBox->setObjectName(QStringLiteral("FileListBox"));
  Bevel1 = new QFrame(this);
  Bevel1->setObjectName(QStringLiteral("Bevel1"));
  Bevel1->setFrameShape(QFrame::Panel);
  Bevel1->setFrameShadow(QFrame::Sunken);
  Bevel1->setFixedSize(58, 58);
  Image1 = new QLabel(Bevel1);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(4, 4, 50, 50);
  Image1->setAlignment(Qt::AlignCenter);
  Bevel1->hide();
  edDelay = new QLineEdit(QStringLiteral("20"), this);
  edDelay->setObjectName(QStringLiteral("edDelay"));
  edAfter = new QSpinBox(this);
  edAfter->setObjectName(QStringLiteral("edAfter"));
  // A spin box runs from 0 to 99 by default and would clamp a larger or negative position preset
  // by the caller.
  edAfter->setRange(INT_MIN, INT_MAX);
  RGPosition = new TItemRadioGroup(
      QStringLiteral("Position"),
      {QStringLiteral("Centered"), QStringLiteral("Left Corner"), QStringLiteral("Stretch Center"),
       QStringLiteral("Stretch Left")},
      1, this);
  RGPosition->setObjectName(QStringLiteral("RGPosition"));
  RGPosition->SetItemIndex(0);
  RGSpace = new TItemRadioGroup(QStringLiteral("Space"),
                                {QStringLiteral("Fill Color"), QStringLiteral("Fill Transparent")}, 1, this);
  RGSpace->setObjectName(QStringLiteral("RGSpace"));
  RGSpace->SetItemIndex(1);
  Shape1 = new TColorSwatch(clBlack, this);
  Shape1->setObjectName(QStringLiteral("Shape1"));
  Shape1->setFixedSize(32, 32);

  btnOK = Button("&OK", "btnOK", nullptr, this);
  btnOK->setDefault(true);
  btnCancel = Button("&Cancel", "btnCancel", nullptr, this);
  btnAddFile = Button("&Add File", "btnAddFile", "Add file", this);
  btnAddFolder = Button("&Add Folder", "btnAddFolder", "Add folder", this);
  btnUp = Button("Move &Up", "btnUp", "Move up currenct selected file", this);
  btnDown = Button("Move &Down", "btnDown", "Move down currect selected file", this);
  btnRemove = Button("&Remove", "btnRemove", "Remove current selected file from list", this);
  btnClear = Button("C&lear", "btnClear", "Clear all file", this);
  btnSort = Button("&Sort", "btnSort", "Sort file list", this);

  auto* listColumn = new QVBoxLayout;
  listColumn->addWidget(new QLabel(QStringLiteral("Press \"Add File\" to proceed"), this));
  listColumn->addWidget(FileListBox, 1);
  auto* fileButtons = new QVBoxLayout;
  for (QPushButton* b : {btnAddFile, btnAddFolder, btnUp, btnDown, btnRemove, btnClear, btnSort})
    fileButtons->addWidget(b);
  fileButtons->addStretch(1);
  fileButtons->addWidget(Bevel1, 0, Qt::AlignHCenter);
  auto* files = new QHBoxLayout;
  files->addLayout(listColumn, 1);
  files->addLayout(fileButtons);

  auto* insert = new QGroupBox(QStringLiteral("Insert Properties"), this);
  auto* insertForm = new QGridLayout(insert);
  insertForm->addWidget(new QLabel(QStringLiteral("Delay"), insert), 0, 0);
  insertForm->addWidget(edDelay, 0, 1);
  insertForm->addWidget(new QLabel(QStringLiteral("Insert After"), insert), 1, 0);
  insertForm->addWidget(edAfter, 1, 1);
  auto* size = new QGroupBox(QStringLiteral("Image with different size"), this);
  auto* sizeRow = new QHBoxLayout(size);
  sizeRow->addWidget(RGPosition);
  sizeRow->addWidget(RGSpace);
  auto* fill = new QVBoxLayout;
  fill->addWidget(new QLabel(QStringLiteral("Fill Color"), size));
  fill->addWidget(Shape1);
  fill->addStretch(1);
  sizeRow->addLayout(fill);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(files, 1);
  layout->addWidget(insert);
  layout->addWidget(size);
  layout->addLayout(buttons);

  // The default picker. getOpenFileNames returns an empty list on cancel, which btnAddFileClick
  // takes as nothing chosen.
  askFiles = [](QWidget* parent, const QString& folder, const QString& filter) {
    return QFileDialog::getOpenFileNames(parent, QString(), folder, filter);
  };

  TranslateForm(this);
  connect(btnAddFile, &QPushButton::clicked, this, &TfmAddFrame::btnAddFileClick);
  connect(btnAddFolder, &QPushButton::clicked, this, &TfmAddFrame::btnAddFolderClick);
  // Fires for keyboard moves as well as clicks. The row it passes is dropped, since
  // FileListBoxClick asks the list for its current item.
  connect(FileListBox, &QListWidget::currentRowChanged, this, [this](int) { FileListBoxClick(); });
  connect(btnUp, &QPushButton::clicked, this, &TfmAddFrame::btnUpClick);
  connect(btnDown, &QPushButton::clicked, this, &TfmAddFrame::btnDownClick);
  connect(btnRemove, &QPushButton::clicked, this, &TfmAddFrame::btnRemoveClick);
  connect(btnClear, &QPushButton::clicked, this, &TfmAddFrame::btnClearClick);
  connect(btnSort, &QPushButton::clicked, this, &TfmAddFrame::btnSortClick);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TStrings TfmAddFrame::Files() const {
  TStrings files;
  for (int i = 0; i < FileListBox->count(); ++i) files.push_back(S(FileListBox->item(i)->data(kFullName).toString()));
  return files;
}

// Names already listed are not looked for, so the same picture can be added twice and Files
// returns it twice. The list widget takes ownership of the new items.
void TfmAddFrame::AddFiles(const TStrings& files) {
  for (const std::string& f : files) {
    auto* item = new QListWidgetItem(QFileInfo(Q(f)).fileName());
    item->setData(kFullName, Q(f));
    FileListBox->addItem(item);
  }
}

void TfmAddFrame::btnAddFileClick() {
  const QStringList chosen =
      askFiles(this, Q(ReadRegString("FrameDir", "")), PictureDialogFilter(kAddFramePictureFilter));
  if (chosen.isEmpty()) return;
  TStrings names;
  for (const QString& n : chosen) names.push_back(S(n));
  // Only the new batch is sorted before it is appended; files already listed keep their order,
  // including moves made by hand.
  SortFileNames(names);
  AddFiles(names);
  // Reached only after a choice, so cancelling keeps the remembered folder.
  WriteRegString("FrameDir", S(QFileInfo(chosen.front()).absolutePath()));
}

void TfmAddFrame::btnAddFolderClick() {
  TfmAddFolder folder(this);
  if (Dialogs().RunModal(folder) != QDialog::Accepted) return;
  // Folder files arrive sorted from AddFolderFiles, so they are appended as they come. They must
  // be taken here, while the local dialog still exists.
  AddFiles(folder.Files);
}

void TfmAddFrame::ClearPreview() {
  Image1->clear();
  Bevel1->hide();
  FileListBox->setToolTip(QString());
}

// Rebuilds the tooltip and thumbnail from the current item alone, so it may be called at any time.
// With no current item it falls back to the empty preview.
void TfmAddFrame::FileListBoxClick() {
  QListWidgetItem* item = FileListBox->currentItem();
  if (!item) return ClearPreview();
  Bevel1->show();
  const QString full = item->data(kFullName).toString();
  FileListBox->setToolTip(full);
  // Cleared before loading, so that a file that cannot be read shows an empty frame rather than
  // the previous file's picture.
  Image1->clear();
  const std::optional<QImage> picture = LoadPictureFile(S(full));
  if (!picture || picture->isNull()) return;  // the file stays listed without a preview
  QImage thumb;
  // Image1 is fixed at 50 by 50 in the constructor, so the thumbnail is asked for at 50 by 50 and
  // the narrowing to 16 bits loses nothing.
  const auto side = static_cast<uint16_t>(Image1->width());
  MakeThumbnailBitmap(side, side, *picture, thumb);
  Image1->setPixmap(QPixmap::fromImage(thumb));
}

// Swaps the contents of two items and leaves the items in place. Text and full name must move
// together, or the list would show one file and Files return another. Both rows must exist,
// because item() gives null outside the list; btnUpClick and btnDownClick check this first.
void TfmAddFrame::Exchange(int row, int other) {
  QListWidgetItem* a = FileListBox->item(row);
  QListWidgetItem* b = FileListBox->item(other);
  const QString text = a->text();
  const QVariant full = a->data(kFullName);
  a->setText(b->text());
  a->setData(kFullName, b->data(kFullName));
  b->setText(text);
  b->setData(kFullName, full);
  // The selection follows the moved file, so pressing the button again carries it one row further.
  FileListBox->setCurrentRow(other);
  FileListBoxClick();
}

void TfmAddFrame::btnUpClick() {
  const int row = FileListBox->currentRow();
  // Covers both the top row (0) and no current row (-1).
  if (row > 0) Exchange(row, row - 1);
}

void TfmAddFrame::btnDownClick() {
  const int row = FileListBox->currentRow();
  // The first test is needed: with no current row, -1 + 1 = 0 would pass the second test on a list
  // with entries.
  if (row >= 0 && row + 1 < FileListBox->count()) Exchange(row, row + 1);
}

void TfmAddFrame::btnRemoveClick() {
  const int row = FileListBox->currentRow();
  if (row < 0) return;
  {
    // Removing the current item makes the list pick a neighbour and signal it, which would load
    // that file's preview for nothing. The blocker silences the widget alone; its model still
    // tells the view to redraw.
    const QSignalBlocker quiet(FileListBox);
    // takeItem hands the item over to the caller, so it has to be deleted here.
    delete FileListBox->takeItem(row);
    FileListBox->setCurrentRow(-1);
  }
  // The row change was silenced above, so the old preview has to be removed by hand.
  ClearPreview();
}

void TfmAddFrame::btnClearClick() {
  {
    const QSignalBlocker quiet(FileListBox);
    FileListBox->clear();
  }
  ClearPreview();
}

void TfmAddFrame::btnSortClick() {
  // The position is kept, not the file: with row 2 current, row 2 is current again after sorting,
  // whichever file is there now.
  const int row = FileListBox->currentRow();
  // The full names are copied out before the list is cleared, as clearing destroys the items that
  // hold them.
  TStrings names = Files();
  SortFileNames(names);
  {
    const QSignalBlocker quiet(FileListBox);
    FileListBox->clear();
    AddFiles(names);
  }
  FileListBox->setCurrentRow(row);
  // If no row was current, setting -1 changes nothing and sends no signal; this direct call then
  // clears the preview.
  FileListBoxClick();
}

}  // namespace tuvo
