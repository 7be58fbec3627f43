/*
 * Builds the dialogs that ask for a page, a movie or a picture and keep the answer for the caller
 * to read. The page and movie choosers differ only in the strings they hand to the shared base,
 * whose accept() holds the dialog open until the choice is complete. In the picture dialog the
 * member Picture is the one state: loading, clearing and clicking a pixel change it, and
 * ShowPicture then copies it to the preview, the size label and the colour sample. Folders used
 * last are kept in the settings, so the next open dialog starts there.
 */
#include "editor/designer/choosers.h"

#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "editor/translate_form.h"
#include "editor/user_prompts.h"
#include "util/colors.h"
#include "util/settings.h"
#include "util/stream.h"

namespace tuvo::editor {

namespace {

// Latin-1 maps each byte to the character of the same number, 0xE9 to U+00E9, so bytes turned into
// a QString here come back unchanged through From8.
QString Text8(const std::string& s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }
std::string From8(const QString& s) { return s.toLatin1().toStdString(); }

QFrame* Line(QWidget* parent) {
  auto* f = new QFrame(parent);
  f->setFrameShape(QFrame::HLine);
  f->setFrameShadow(QFrame::Sunken);
  f->setObjectName("Bevel1");
  return f;
}

}  // namespace

// ---- page and movie ----

TfmChooseSource::TfmChooseSource(QWidget* parent, const QString& caption, const QString& fileChoice, QString filter,
                                 QString setting)
    : QDialog(parent, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      Filter(std::move(filter)),
      FolderSetting(std::move(setting)) {
  setWindowTitle(caption);
  auto* grid = new QGridLayout(this);
  RB1 = new QRadioButton(fileChoice, this);
  RB1->setObjectName("RB1");
  RB1->setChecked(true);
  edHTMLFile = new QLineEdit(this);
  edHTMLFile->setObjectName("edHTMLFile");
  SB1 = new QToolButton(this);
  SB1->setObjectName("SB1");
  SB1->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
  RB2 = new QRadioButton(QStringLiteral("Download it from specified URL"), this);
  RB2->setObjectName("RB2");
  edURL = new QLineEdit(this);
  edURL->setObjectName("edURL");
  // RB1 was checked before the signals are connected, so OptionChanged has not run yet and the
  // address field must be disabled by hand to match.
  edURL->setEnabled(false);
  btnOK = new QPushButton(QStringLiteral("&OK"), this);
  btnOK->setObjectName("btnOK");
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
  btnCancel->setObjectName("btnCancel");
  grid->addWidget(RB1, 0, 0, 1, 2);
  grid->addWidget(edHTMLFile, 1, 0);
  grid->addWidget(SB1, 1, 1);
  grid->addWidget(RB2, 2, 0, 1, 2);
  grid->addWidget(edURL, 3, 0, 1, 2);
  grid->addWidget(Line(this), 4, 0, 1, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  grid->addLayout(buttons, 5, 0, 1, 2);
  resize(288, 137);
  // The two buttons share a parent and so exclude each other: one click toggles both and
  // OptionChanged runs twice. That does no harm, as it only reads the state and sets the fields
  // from it.
  connect(RB1, &QRadioButton::toggled, this, [this] { OptionChanged(); });
  connect(RB2, &QRadioButton::toggled, this, [this] { OptionChanged(); });
  connect(SB1, &QToolButton::clicked, this, [this] { Browse(); });
  // accept() is virtual, so OK, and Enter through the default button, pass the completeness check
  // before the dialog closes.
  connect(btnOK, &QPushButton::clicked, this, [this] { accept(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
  TranslateForm(this);
}

void TfmChooseSource::OptionChanged() {
  const bool file = RB1->isChecked();
  edURL->setEnabled(!file);
  edHTMLFile->setEnabled(file);
  SB1->setEnabled(file);
}

void TfmChooseSource::SetChoice(bool fromFile, const QString& fileName, const QString& url) {
  // Qt refuses to uncheck the checked button of an exclusive pair, so the call that passes true
  // does the switching. For an address, RB1 ignores false here and goes off when RB2 is checked on
  // the next line.
  RB1->setChecked(fromFile);
  RB2->setChecked(!fromFile);
  // When the stored mode is already the checked one, no toggled signal comes, so the fields are
  // brought in line here. Only the field of the chosen mode is filled below; the other keeps its
  // text.
  OptionChanged();
  if (fromFile)
    edHTMLFile->setText(fileName);
  else
    edURL->setText(url);
}

// Both texts are returned whichever option is checked; the flag in front tells which of them
// counts.
TSourceChoice TfmChooseSource::Choice() const {
  return {RB1->isChecked(), From8(edHTMLFile->text()), From8(edURL->text())};
}

// A cancelled question leaves both the field and the remembered folder as they were.
void TfmChooseSource::Browse() {
  const QString folder = Text8(ReadRegString(From8(FolderSetting), ""));
  const QString file = Dialogs().AskFileName(this, FileQuestion::Open, folder, Filter);
  if (file.isEmpty()) return;
  edHTMLFile->setText(file);
  // Only the folder is kept: /site/pages/index.html stores /site/pages. The page and movie
  // choosers pass different setting names, so each remembers its own folder.
  WriteRegString(From8(FolderSetting), From8(QFileInfo(file).absolutePath()));
}

void TfmChooseSource::accept() {
  // The file option without a file would leave the object without its page.
  if (!IsCompleteChoice(Choice())) {
    AskUser().Message(TranslateQText(QStringLiteral("Please choose a file")), MessageKind::Warning);
    // Returning without QDialog::accept() keeps the dialog open, with the cursor where the file
    // name is missing.
    edHTMLFile->setFocus();
    return;
  }
  QDialog::accept();
}

// The filter is a chain of label and pattern pairs split by bars, with semicolons between the
// patterns of one pair, so an entry must be added as both halves.
TfmChooseHTML::TfmChooseHTML(QWidget* parent)
    : TfmChooseSource(parent, QStringLiteral("Choose HTML Source"), QStringLiteral("My HTML is stored in disk"),
                      QStringLiteral("All HTML files|*.htm;*.html;*.asp;*.php;*.jsp;*.cfm|HTML files|*.htm;*.html|ASP "
                                     "files|*.asp|PHP files|*.php|JSP files|*.jsp|CFM files|*.cfm|All files|*.*"),
                      QStringLiteral("HTMLDir")) {
  setObjectName("fmChooseHTML");
}

TfmChooseFlash::TfmChooseFlash(QWidget* parent)
    : TfmChooseSource(parent, QStringLiteral("Choose Flash Source"), QStringLiteral("My Flash is stored in disk"),
                      QStringLiteral("Flash file (*.SWF)|*.swf"), QStringLiteral("SWFDir")) {
  setObjectName("fmChooseFlash");
}

// ---- picture ----

class TPicturePreview : public QWidget {
 public:
  // Mouse tracking delivers moves without a button held, which the cursor change in mouseMoveEvent
  // needs.
  explicit TPicturePreview(TfmLoadPicture* owner) : QWidget(nullptr), owner_(owner) { setMouseTracking(true); }
  void SetImage(const QImage& image) {
    image_ = image;
    // The widget is as large as the picture, so the scroll area can reach all of it. An empty
    // picture has width and height 0 and gets a 1 by 1 widget.
    setFixedSize(std::max(image.width(), 1), std::max(image.height(), 1));
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    if (!image_.isNull()) p.drawImage(0, 0, image_);
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) {
      // The picture is drawn at the origin and unscaled, so a widget position is also the
      // picture's pixel and needs no conversion.
      const QPoint at = e->position().toPoint();
      owner_->PreviewPressed(at.x(), at.y());
    }
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    const QPoint at = e->position().toPoint();
    // An empty image has an empty rectangle that contains no point, so the arrow stays until a
    // picture is loaded.
    setCursor(image_.rect().contains(at) ? Qt::CrossCursor : Qt::ArrowCursor);
  }

 private:
  TfmLoadPicture* owner_;
  QImage image_;
};

TfmLoadPicture::TfmLoadPicture(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
  setObjectName("fmLoadPicture");
  setWindowTitle(QStringLiteral("Load Picture"));
  auto* row = new QHBoxLayout(this);
  PreviewArea = new QScrollArea(this);
  PreviewArea->setObjectName("Preview");
  PreviewArea->setFixedSize(192, 193);
  PreviewArea->setBackgroundRole(QPalette::Dark);  // the application's workspace colour
  // The argument is the owner that hears the clicks, not a Qt parent; setWidget below gives the
  // widget to the scroll area, which deletes it.
  Preview = new TPicturePreview(this);
  PreviewArea->setWidget(Preview);
  row->addWidget(PreviewArea);
  auto* side = new QVBoxLayout;
  lbl = new QLabel(this);
  lbl->setObjectName("lbl");
  lbl->setAlignment(Qt::AlignCenter);
  Sh = new QLabel(this);
  Sh->setObjectName("Sh");
  Sh->setFixedSize(49, 49);
  Sh->setFrameShape(QFrame::Box);
  // Without this the label would not paint its Window colour, which is how ShowPicture shows the
  // key colour.
  Sh->setAutoFillBackground(true);
  btnLoad = new QPushButton(QStringLiteral("&Load"), this);
  btnLoad->setObjectName("btnLoad");
  btnClear = new QPushButton(QStringLiteral("C&lear"), this);
  btnClear->setObjectName("btnClear");
  btnOK = new QPushButton(QStringLiteral("&OK"), this);
  btnOK->setObjectName("btnOK");
  btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
  btnCancel->setObjectName("btnCancel");
  side->addWidget(lbl);
  side->addWidget(Sh, 0, Qt::AlignHCenter);
  side->addWidget(btnLoad);
  side->addWidget(btnClear);
  side->addStretch();
  side->addWidget(btnOK);
  side->addWidget(btnCancel);
  row->addLayout(side);
  resize(280, 201);
  connect(btnLoad, &QPushButton::clicked, this, [this] { Load(); });
  connect(btnClear, &QPushButton::clicked, this, [this] { Clear(); });
  connect(btnOK, &QPushButton::clicked, this, [this] { accept(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
  TranslateForm(this);
}

// Picture is public and may be filled after construction, so the widgets are brought up to date
// each time the dialog is shown.
void TfmLoadPicture::showEvent(QShowEvent* e) {
  ShowPicture();
  QDialog::showEvent(e);
}

// The folder is stored only after the file has loaded, so a cancelled question or an unreadable
// file leaves the setting as it was.
void TfmLoadPicture::Load() {
  const QString file = Dialogs().AskFileName(this, FileQuestion::Open, Text8(ReadRegString("FrameDir", "")), Filter);
  if (file.isEmpty()) return;
  try {
    Picture.Load(From8(file));
  } catch (const EStreamError& e) {
    AskUser().Message(QString::fromLocal8Bit(e.what()), MessageKind::Error);
    return;
  }
  WriteRegString("FrameDir", From8(QFileInfo(file).absolutePath()));
  ShowPicture();
}

void TfmLoadPicture::Clear() {
  Picture.Clear();
  ShowPicture();
}

void TfmLoadPicture::PreviewPressed(int x, int y) {
  // The widgets are refreshed only when Pick reports true.
  if (Picture.Pick(x, y)) ShowPicture();
}

void TfmLoadPicture::ShowPicture() {
  Preview->SetImage(Picture.Preview());
  lbl->setText(Text8(Picture.SizeText()));
  QPalette p = Sh->palette();
  p.setColor(QPalette::Window, ColorToQColor(Picture.KeyColour));
  Sh->setPalette(p);
}

}  // namespace tuvo::editor
