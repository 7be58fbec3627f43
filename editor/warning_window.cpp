/*
 * Runs a numbered warning whose "do not show again" state is kept in the settings. ShowWarning
 * sets WarningNo on a local dialog and calls Execute, which either reports acceptance at once
 * because a stored flag is set, or runs the dialog through Dialogs(), so an installed replacement
 * can answer it. WarningNo has to be set before Execute, since both the text and the settings key
 * come from it.
 */
#include "editor/warning_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "editor/dialogs/dialog_heading.h"
#include "editor/translate_form.h"
#include "editor/user_prompts.h"
#include "util/settings.h"

namespace tuvo {
namespace {

// Number 1 gives the key "Err1". Reading and writing both build the key here, so they stay in
// step.
std::string RegName(uint16_t number) { return "Err" + std::to_string(number); }

QPixmap WarningPicture() {
  QPixmap pm(32, 32);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(40, 40, 48), 1.5));
  p.setBrush(QColor(237, 212, 0));
  p.drawPolygon(QPolygonF({{16, 2}, {30, 29}, {2, 29}}));
  QFont f;
  f.setPixelSize(18);
  f.setBold(true);
  p.setFont(f);
  p.drawText(QRect(0, 8, 32, 22), Qt::AlignCenter, QStringLiteral("!"));
  return pm;
}

}  // namespace

QString WarningText(uint16_t number) {
  if (number == 1)
    return QStringLiteral(
        "This project file was created using newer version of Screen Tuvo you may not load some part of data");
  return QString();
}

TfmWarning::TfmWarning(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fmWarning"));
  setWindowTitle(QStringLiteral("Warning"));
  setFixedSize(376, 178);
  auto* picture = new QLabel(this);
  picture->setPixmap(WarningPicture());
  auto* heading = new QLabel(QStringLiteral("WARNING"), this);
  QFont bold = heading->font();
  bold.setBold(true);
  bold.setPointSizeF(bold.pointSizeF() * 1.4);
  heading->setFont(bold);
  Info = new QPlainTextEdit(this);
  Info->setObjectName(QStringLiteral("Info"));
  Info->setReadOnly(true);
  Info->setEnabled(false);
  CBDonotShowAgain = new QCheckBox(QStringLiteral("Do not show this warning again"), this);
  CBDonotShowAgain->setObjectName(QStringLiteral("CBDonotShowAgain"));
  NewOkCancelButtons(this, btnOK, btnCancel);
  // The tick is stored on this path only: cancelling with the box ticked leaves the warning
  // enabled.
  connect(btnOK, &QPushButton::clicked, this, [this] {
    btnOKClick();
    accept();
  });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* top = new QHBoxLayout;
  top->addWidget(picture);
  top->addWidget(heading, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(CBDonotShowAgain, 1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(Info, 1);
  layout->addLayout(buttons);
}

void TfmWarning::Execute() {
  CBDonotShowAgain->setVisible(true);
  if (QScreen* screen = QApplication::primaryScreen())
    move(screen->geometry().center() - QPoint(width() / 2, height() / 2));
  Info->clear();
  // A nonzero stored value means suppressed. The caller then gets the same result as for OK,
  // although no window was opened.
  if (ReadRegInteger(RegName(WarningNo), 0) != 0) {
    modalResult_ = QDialog::Accepted;
    return;
  }
  // WarningText is empty for every number but 1; the dialog is run all the same.
  Info->setPlainText(TranslateQText(WarningText(WarningNo)));
  modalResult_ = Dialogs().RunModal(*this);
}

void TfmWarning::btnOKClick() {
  if (CBDonotShowAgain->isChecked()) WriteRegInteger(RegName(WarningNo), 1);
}

bool ShowWarning(uint16_t number) {
  // With no active window the parent is null and the dialog stands on its own.
  TfmWarning w(QApplication::activeWindow());
  w.WarningNo = number;
  w.Execute();
  return w.ModalResult() == QDialog::Accepted;
}

}  // namespace tuvo
