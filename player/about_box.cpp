/*
 * Builds the About dialog in code, sizes its text box to the text it holds, and opens the maker's
 * address when the link is clicked. The constructor lays out the widgets, fills Info with the
 * default text and points OpenAddress at the shell, so a caller can replace either before showing
 * the box. FitInfo gives Info a fixed size, and the outer layout passes that on to the dialog. It
 * runs at construction, on each show and on a font change, but a change of text alone does not
 * trigger it.
 */
#include "player/about_box.h"

#include <QBoxLayout>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTextDocument>

#include <algorithm>

#include "platform/shell.h"
#include "player/app_icon.h"

namespace tuvo {

const char* const kMakerWebAddress = "https://screentuvo.example/";

std::string DefaultAboutText() {
  return std::string(
             "This program was created using Screen Tuvo a Deskling creation software. Please visit our web site "
             "at ") +
         kMakerWebAddress;
}

namespace {

QFrame* Line(QWidget* parent) {
  auto* f = new QFrame(parent);
  f->setFrameShape(QFrame::HLine);
  f->setFrameShadow(QFrame::Sunken);
  f->setFixedHeight(2);
  return f;
}

}  // namespace

TfmTuvoViewerAbout::TfmTuvoViewerAbout(QWidget* parent) : QDialog(parent) {
  setWindowTitle("About");
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  QFont formFont("MS Sans Serif");
  formFont.setPixelSize(11);
  setFont(formFont);

  // Laid out rather than placed: the fonts found on this desktop, or a larger scale,
  // need more room than the classic 316 x 110, and the box grows to fit them.
  PNAbout = new QFrame(this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(PNAbout);
  // Holds the dialog at the layout's size hint: a new fixed size on Info resizes the whole box,
  // and the user cannot drag it.
  outer->setSizeConstraint(QLayout::SetFixedSize);
  setMinimumSize(316, 110);

  auto* grid = new QGridLayout(PNAbout);
  grid->setContentsMargins(5, 7, 6, 6);
  grid->setHorizontalSpacing(5);
  grid->setVerticalSpacing(5);

  Bevel3 = new QFrame(PNAbout);
  Bevel3->setFrameShape(QFrame::Panel);
  Bevel3->setFrameShadow(QFrame::Raised);
  // 32 pixels for the icon and one on each side for the raised edge, hence the label at (1, 1).
  Bevel3->setFixedSize(34, 34);
  Icon = new QLabel(Bevel3);
  Icon->setGeometry(1, 1, 32, 32);
  Icon->setCursor(Qt::PointingHandCursor);
  grid->addWidget(Bevel3, 0, 0, 3, 1, Qt::AlignTop);

  lbAppName = new QLabel("Screen Tuvo Player", PNAbout);
  QFont nameFont("Arial");
  nameFont.setPixelSize(13);
  lbAppName->setFont(nameFont);
  grid->addWidget(lbAppName, 0, 1);

  Bevel2 = Line(PNAbout);
  grid->addWidget(Bevel2, 1, 1);

  Sh = new QFrame(PNAbout);
  Sh->setObjectName("Sh");
  Sh->setStyleSheet("QFrame#Sh { border: 1px solid silver; background: transparent; }");
  auto* frame = new QVBoxLayout(Sh);
  frame->setContentsMargins(1, 1, 1, 1);
  Info = new QPlainTextEdit(Sh);
  Info->setFrameShape(QFrame::NoFrame);
  Info->setReadOnly(true);
  Info->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Info->setStyleSheet("QPlainTextEdit { background: #ffffe1; }");  // the info-tip colour
  Info->setPlainText(QString::fromLatin1(DefaultAboutText().c_str()));
  Info->installEventFilter(this);
  frame->addWidget(Info);
  grid->addWidget(Sh, 2, 1);

  Bevel1 = Line(PNAbout);
  grid->addWidget(Bevel1, 3, 0, 1, 2);

  auto* bottom = new QHBoxLayout;
  bottom->setSpacing(6);
  lbCreated = new QLabel("Created with", PNAbout);
  bottom->addWidget(lbCreated);
  lblApp = new QLabel("Screen Tuvo", PNAbout);
  lblApp->setStyleSheet("QLabel { color: blue; text-decoration: underline; }");
  lblApp->setCursor(Qt::PointingHandCursor);
  lblApp->installEventFilter(this);
  bottom->addWidget(lblApp);
  bottom->addStretch(1);
  btnOK = new QPushButton("&OK", PNAbout);
  btnOK->setMinimumSize(69, 20);
  btnOK->setDefault(true);
  connect(btnOK, &QPushButton::clicked, this, [this] { done(1); });
  bottom->addWidget(btnOK);
  grid->addLayout(bottom, 4, 0, 1, 2);

  OpenAddress = [](const std::string& address) { platform::ShellOpen(address); };
  FitInfo();
}

void TfmTuvoViewerAbout::FitInfo() {
  // Wide enough for the longest word (the web address) and about 48 average
  // characters, high enough for the whole text up to twelve lines; a longer
  // description scrolls.
  const QFontMetrics fm(Info->font());
  const QString text = Info->toPlainText();
  const int margin = int(Info->document()->documentMargin());
  int longestWord = 0;
  for (const QString& word : text.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts))
    longestWord = std::max(longestWord, fm.horizontalAdvance(word));
  // With short words and an average width of 6 this is 288, from 48 * 6. A 300-pixel word with a
  // margin of 4 needs 300 + 8 + 8 = 316, and the box widens so that the word is not broken.
  const int width = std::max({265, fm.averageCharWidth() * 48, longestWord + 2 * margin + 8});
  const int textWidth = width - 2 * margin - 4;
  // The height of 1 << 20 is just a generous limit for the wrapped text. The division counts whole
  // lines, and the max keeps a zero line spacing from dividing by zero.
  const int lines =
      fm.boundingRect(QRect(0, 0, textWidth, 1 << 20), Qt::TextWordWrap, text).height() / std::max(1, fm.lineSpacing());
  const int shown = std::clamp(lines, 2, 12);
  Info->setFixedSize(width, shown * fm.lineSpacing() + 2 * margin + 6);
}

void TfmTuvoViewerAbout::lblAppClick() {
  if (OpenAddress) OpenAddress(std::string(kMakerWebAddress) + "?ref=Tuvo");
}

// The order matters: the text is measured first, activate() applies the new size at once, and only
// then does rect() give the right centre to put on the screen's centre. Moving earlier would
// centre the box by its old size.
void TfmTuvoViewerAbout::showEvent(QShowEvent* event) {
  Icon->setPixmap(AppIcon().pixmap(32, 32));
  FitInfo();  // the menu's About item has put the character's text in
  layout()->activate();
  if (auto* s = screen()) move(s->geometry().center() - rect().center());
  btnOK->setFocus();
  QDialog::showEvent(event);
}

bool TfmTuvoViewerAbout::eventFilter(QObject* watched, QEvent* event) {
  // Another font changes both line height and word widths, so Info is measured again; the event
  // still goes on to the base class.
  if (watched == Info && event->type() == QEvent::FontChange) FitInfo();
  // A QLabel has no clicked signal, so the release of the left button stands for one. Returning
  // true ends the event here.
  if (watched == lblApp && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    lblAppClick();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace tuvo
