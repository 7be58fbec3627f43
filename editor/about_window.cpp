/*
 * Builds the About dialog in code: a white panel with the picture on the left and four lines of
 * text on the right, and an OK button below. The version line is put together by a free function
 * from the program's own version text. The picture comes from the shared image list, which DM()
 * creates on first use. Translation runs once over the finished form.
 */
#include "editor/about_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "editor/action_pictures.h"
#include "editor/data_module.h"
#include "editor/translate_form.h"
#include "util/settings.h"

namespace tuvo {

QString AboutVersionLine() {
  std::string build;
  // The call also fills build, so it must come before build is read below.
  const std::string version = GetFileVersionText(build);
  return QStringLiteral("Version 2006 (") + QString::fromStdString(version) + QStringLiteral(")") +
         QStringLiteral(" #Build ") + QString::fromStdString(build);
}

TfmAbout::TfmAbout(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fmAbout"));
  setWindowTitle(QStringLiteral("About Screen Tuvo"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);

  auto* panel = new QWidget(this);
  panel->setObjectName(QStringLiteral("Panel1"));
  // A plain child widget does not paint its palette's background by itself; without this the white
  // set below would not show.
  panel->setAutoFillBackground(true);
  QPalette pal = panel->palette();
  pal.setColor(QPalette::Window, Qt::white);
  panel->setPalette(pal);
  Image1 = new QLabel(panel);
  Image1->setObjectName(QStringLiteral("Image1"));
  // The built-in pictures are drawn at up to 32 x 32 and QIcon does not enlarge a pixmap, so
  // asking for 48 can give a smaller picture.
  Image1->setPixmap(DM().ImageList.Icon(iiAbout).pixmap(48, 48));
  lbAppName = new QLabel(QStringLiteral("Screen Tuvo Design"), panel);
  lbAppName->setObjectName(QStringLiteral("lbAppName"));
  QFont bold = lbAppName->font();
  bold.setBold(true);
  bold.setPointSize(bold.pointSize() + 4);
  lbAppName->setFont(bold);
  lbDesc = new QLabel(QStringLiteral("A Desklings Creation Software"), panel);
  lbDesc->setObjectName(QStringLiteral("lbDesc"));
  lbVersion = new QLabel(AboutVersionLine(), panel);
  lbVersion->setObjectName(QStringLiteral("lbVersion"));
  QPalette active = lbVersion->palette();
  // Takes the highlight colour from the dialog's palette, so the version line follows the
  // desktop's theme.
  active.setColor(QPalette::WindowText, palette().color(QPalette::Active, QPalette::Highlight));
  lbVersion->setPalette(active);
  lbCompany = new QLabel(QStringLiteral("Rovalen Software"), panel);
  lbCompany->setObjectName(QStringLiteral("lbCompany"));

  auto* texts = new QVBoxLayout;
  texts->addWidget(lbAppName);
  texts->addWidget(lbDesc);
  texts->addWidget(lbVersion);
  texts->addWidget(lbCompany);
  // Takes up the spare height, which keeps the four lines together at the top beside the picture.
  texts->addStretch(1);
  auto* inner = new QHBoxLayout(panel);
  inner->addWidget(Image1, 0, Qt::AlignTop);
  inner->addLayout(texts, 1);

  btnOK = new QPushButton(QStringLiteral("OK"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setDefault(true);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);  // Escape rejects, which also closes
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(panel, 1);
  layout->addLayout(buttons);
  setMinimumSize(360, 200);
  // Last, when every label and button is there to be translated.
  TranslateForm(this);
}

}  // namespace tuvo
