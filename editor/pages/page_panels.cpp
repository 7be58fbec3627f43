/*
 * Converts the model's bytes to widget text and back, and builds the heading, command column and
 * buttons of a page. A page calls AddCommandColumn first, then passes the returned layout to
 * AddPageButton.
 */
#include "editor/pages/page_panels.h"

#include <QBoxLayout>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace tuvo {

// Latin-1 maps each byte to the character of the same number, and the explicit length keeps zero
// bytes inside the text.
QString AnsiText(const std::string& text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Characters above 255 have no byte here and are lost; text that came from AnsiText returns
// unchanged.
std::string AnsiBytes(const QString& text) { return text.toLatin1().toStdString(); }

void AddPageHeading(QWidget* page, QBoxLayout* layout, const char* title, const char* text) {
  auto* heading = new QFrame(page);
  heading->setObjectName(QStringLiteral("PNHeading"));
  heading->setFrameShape(QFrame::StyledPanel);
  auto* rows = new QVBoxLayout(heading);
  auto* caption = new QLabel(QString::fromLatin1(title), heading);
  caption->setObjectName(QStringLiteral("lblHeadingTitle"));
  QFont bold = caption->font();
  bold.setBold(true);
  caption->setFont(bold);
  rows->addWidget(caption);
  auto* line = new QLabel(QString::fromLatin1(text), heading);
  line->setObjectName(QStringLiteral("lblHeadingText"));
  line->setWordWrap(true);
  rows->addWidget(line);
  layout->addWidget(heading);
}

QVBoxLayout* AddCommandColumn(QWidget* page, QBoxLayout* layout, const char* caption) {
  auto* panel = new QFrame(page);
  panel->setObjectName(QStringLiteral("PNCommand"));
  auto* column = new QVBoxLayout(panel);
  auto* label = new QLabel(QString::fromLatin1(caption), panel);
  QFont bold = label->font();
  bold.setBold(true);
  label->setFont(bold);
  column->addWidget(label);
  // Panels stand in the order they are added, so a page adds its list after this call to have it
  // on the right.
  layout->addWidget(panel);
  return column;
}

QPushButton* AddPageButton(QWidget* page, QVBoxLayout* column, const char* name, const char* caption,
                           const char* hint, int tag) {
  auto* button = new QPushButton(QString::fromLatin1(caption), page);
  button->setObjectName(QString::fromLatin1(name));
  // hint may be empty, which leaves the button without a tooltip, but not null.
  if (*hint) button->setToolTip(QString::fromLatin1(hint));
  button->setProperty("tag", tag);
  column->addWidget(button);
  return button;
}

}  // namespace tuvo
