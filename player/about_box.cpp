#include "player/about_box.h"

#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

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

QFrame* Line(QWidget* parent, int x, int y, int width) {
  auto* f = new QFrame(parent);
  f->setFrameShape(QFrame::HLine);
  f->setFrameShadow(QFrame::Sunken);
  f->setGeometry(x, y, width, 2);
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
  setFixedSize(316, 110);

  PNAbout = new QFrame(this);
  PNAbout->setGeometry(0, 0, 316, 110);

  Bevel3 = new QFrame(PNAbout);
  Bevel3->setFrameShape(QFrame::Panel);
  Bevel3->setFrameShadow(QFrame::Raised);
  Bevel3->setGeometry(5, 9, 34, 34);
  Icon = new QLabel(PNAbout);
  Icon->setGeometry(6, 10, 32, 32);
  Icon->setCursor(Qt::PointingHandCursor);

  lbAppName = new QLabel("Screen Tuvo Player", PNAbout);
  QFont nameFont("Arial");
  nameFont.setPixelSize(13);
  lbAppName->setFont(nameFont);
  lbAppName->move(43, 7);
  lbAppName->adjustSize();

  Bevel2 = Line(PNAbout, 46, 24, 264);

  Sh = new QFrame(PNAbout);
  Sh->setGeometry(44, 30, 267, 44);
  Sh->setStyleSheet("QFrame { border: 1px solid silver; background: transparent; }");
  Info = new QPlainTextEdit(PNAbout);
  Info->setGeometry(45, 31, 265, 42);
  Info->setFrameShape(QFrame::NoFrame);
  Info->setReadOnly(true);
  Info->setStyleSheet("QPlainTextEdit { background: #ffffe1; }");  // the info-tip colour
  Info->setPlainText(QString::fromLatin1(DefaultAboutText().c_str()));

  Bevel1 = Line(PNAbout, 6, 78, 304);
  lbCreated = new QLabel("Created with", PNAbout);
  lbCreated->move(6, 86);
  lbCreated->adjustSize();
  lblApp = new QLabel("Screen Tuvo", PNAbout);
  lblApp->move(69, 86);
  lblApp->setStyleSheet("QLabel { color: blue; text-decoration: underline; }");
  lblApp->setCursor(Qt::PointingHandCursor);
  lblApp->adjustSize();
  lblApp->installEventFilter(this);

  btnOK = new QPushButton("&OK", PNAbout);
  btnOK->setGeometry(240, 84, 69, 20);
  btnOK->setDefault(true);
  connect(btnOK, &QPushButton::clicked, this, [this] { done(1); });

  OpenAddress = [](const std::string& address) { platform::ShellOpen(address); };
}

void TfmTuvoViewerAbout::lblAppClick() {
  if (OpenAddress) OpenAddress(std::string(kMakerWebAddress) + "?ref=Tuvo");
}

void TfmTuvoViewerAbout::showEvent(QShowEvent* event) {
  Icon->setPixmap(AppIcon().pixmap(32, 32));
  if (auto* s = screen()) move(s->geometry().center() - rect().center());
  btnOK->setFocus();
  QDialog::showEvent(event);
}

bool TfmTuvoViewerAbout::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lblApp && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    lblAppClick();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace tuvo
