/*
 * Shows a small frameless window with a text and a bar while the caller works on the same thread.
 * Start resets the window for a run, and Step then sets the text and advances the bar. Both
 * repaint and process waiting events themselves, as the caller does not return to the event loop
 * meanwhile. SetTitle belongs after Start, which clears the title.
 */
#include "editor/progress_window.h"

#include <QApplication>
#include <algorithm>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>

namespace tuvo {
namespace {
// Null until SetProgressWindow is called; the pointer is not owned, and replacing it deletes
// nothing.
TfmProgress* g_progress = nullptr;
}

TfmProgress* fmProgress() { return g_progress; }
void SetProgressWindow(TfmProgress* window) { g_progress = window; }

TfmProgress::TfmProgress(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("fmProgress"));
  setFixedSize(348, 58);
  PN2 = new QFrame(this);
  PN2->setObjectName(QStringLiteral("PN2"));
  PN2->setFrameStyle(QFrame::Panel | QFrame::Raised);
  PN2->setLineWidth(2);
  PN2->setGeometry(0, 0, 348, 58);
  lblTitle = new QLabel(PN2);
  lblTitle->setObjectName(QStringLiteral("lblTitle"));
  lblTitle->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  QFont bold = lblTitle->font();
  bold.setBold(true);
  lblTitle->setFont(bold);
  lblTitle->setGeometry(4, 6, 340, 16);
  lbProgress = new QLabel(PN2);
  lbProgress->setObjectName(QStringLiteral("lbProgress"));
  lbProgress->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  lbProgress->setGeometry(4, 12, 340, 16);
  PB = new QProgressBar(PN2);
  PB->setObjectName(QStringLiteral("PB"));
  PB->setGeometry(8, 34, 331, 16);
  PB->setMinimum(0);
  PB->setTextVisible(false);
}

void TfmProgress::Pump() {
  // Keep the window painted while the caller works; input waits, so no command
  // can start in the middle of this one.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfmProgress::Start(uint16_t max) {
  Pump();
  lbProgress->clear();
  PB->setRange(0, max);
  PB->setValue(0);
  // repaint draws at once, where update would wait for the event loop.
  PB->repaint();
  SetTitle(std::string());
  if (QScreen* screen = QApplication::primaryScreen()) {
    // Centred after SetTitle has fixed the untitled size of 348 x 58.
    const QRect r = screen->geometry();
    move(r.center() - QPoint(width() / 2, height() / 2));
  }
  show();
  raise();
}

namespace {
// Each byte becomes the character of the same code, and the explicit length keeps zero bytes
// inside the text.
QString FromAnsi(const std::string& s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }
}  // namespace

void TfmProgress::Step(const std::string& text) {
  lbProgress->setText(FromAnsi(text));
  // QProgressBar shows an empty range as busy; a full bar is what a 0..0 run gives.
  if (PB->maximum() == 0) {
    // The range is now 0..1, so later steps of the same run take the other branch and stay at 1.
    PB->setRange(0, 1);
    PB->setValue(1);
  } else {
    // More steps than announced leave the bar full.
    PB->setValue(std::min(PB->value() + 1, PB->maximum()));
  }
  PB->repaint();
  Pump();
}

void TfmProgress::SetTitle(const std::string& title) {
  lblTitle->setText(FromAnsi(title));
  const bool titled = !title.empty();
  lblTitle->setVisible(titled);
  // A title needs its own line: the text moves down from 12 to 21, the bar from 34 to 40, and the
  // window grows by 6.
  lbProgress->move(lbProgress->x(), titled ? 21 : 12);
  setFixedSize(348, titled ? 64 : 58);
  PN2->setGeometry(0, 0, 348, titled ? 64 : 58);
  PB->move(8, titled ? 40 : 34);
}

}  // namespace tuvo
