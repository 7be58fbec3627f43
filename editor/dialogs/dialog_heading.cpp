/*
 * Builds the heading panel and button pair the small dialogs share and converts their strings. The
 * widgets get fixed object names and a parent, but placing the panel and the buttons in a layout
 * is left to the caller. Texts pass through Latin-1 and file names through the local 8-bit
 * encoding, so a string must go back through the partner of the function it came by.
 */
#include "editor/dialogs/dialog_heading.h"

#include <QFrame>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

namespace tuvo {

QWidget* NewHeadingPanel(QWidget* parent, const QString& heading, const QString& text) {
  auto* panel = new QFrame(parent);
  panel->setObjectName(QStringLiteral("PNTop"));
  // Without this the panel would not paint its own Window colour. The text colour is set along
  // with the white, so that the text stays readable under a dark theme.
  panel->setAutoFillBackground(true);
  QPalette palette = panel->palette();
  palette.setColor(QPalette::Window, Qt::white);
  palette.setColor(QPalette::WindowText, Qt::black);
  panel->setPalette(palette);
  auto* title = new QLabel(heading, panel);
  title->setObjectName(QStringLiteral("lblHeading"));
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  auto* info = new QLabel(text, panel);
  info->setObjectName(QStringLiteral("lblInfo"));
  info->setWordWrap(true);
  auto* layout = new QVBoxLayout(panel);
  layout->addWidget(title);
  layout->addWidget(info);
  return panel;
}

void NewOkCancelButtons(QWidget* parent, QPushButton*& ok, QPushButton*& cancel) {
  ok = new QPushButton(QStringLiteral("&OK"), parent);
  ok->setObjectName(QStringLiteral("btnOK"));
  ok->setDefault(true);
  cancel = new QPushButton(QStringLiteral("&Cancel"), parent);
  cancel->setObjectName(QStringLiteral("btnCancel"));
}

// Latin-1 maps each byte to one character, and passing the size keeps embedded zero bytes; QPath
// ends at the first one.
QString Q8(const std::string& text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }
std::string S8(const QString& text) { return text.toLatin1().toStdString(); }
QString QPath(const std::string& fileName) { return QString::fromLocal8Bit(fileName.c_str()); }
std::string SPath(const QString& fileName) { return fileName.toLocal8Bit().toStdString(); }

}  // namespace tuvo
