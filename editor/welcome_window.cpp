/*
 * Builds the start window and reports the user's pick through Choice and the accepted result. The
 * tool buttons pass their tag to SBRegister and a double-clicked row sets kRecentProject; both
 * then close the dialog. Choice starts out equal to kBlankProject, so it means something only
 * after acceptance. The constructor also reduces the recent-files value to files that exist,
 * filling RecentList and RecentFiles side by side.
 */
#include "editor/welcome_window.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "editor/action_pictures.h"
#include "editor/data_module.h"
#include "editor/translate_form.h"

namespace tuvo {
namespace {

// The grey needs autoFillBackground: without it a child label does not paint its palette's Window
// colour and the parent shows through.
QLabel* Heading(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont f = label->font();
  f.setBold(true);
  label->setFont(f);
  label->setAutoFillBackground(true);
  QPalette pal = label->palette();
  pal.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
  label->setPalette(pal);
  label->setMinimumHeight(24);
  return label;
}

}  // namespace

TfmWelcome::TfmWelcome(const QString& recentFiles, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fmWelcome"));
  setWindowTitle(QStringLiteral("Welcome"));
  // setWindowFlags replaces the whole set, so Qt::Dialog has to be named again beside the hints.
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  QFont font(QStringLiteral("Verdana"));
  font.setPointSize(8);
  setFont(font);

  auto* title = Heading(QStringLiteral(" Welcome to Screen Tuvo"), this);
  title->setObjectName(QStringLiteral("PNTitle"));
  auto button = [this](const char* name, const char* hint, const char* label, int image, uint8_t tag) {
    auto* b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoRaise(true);
    b->setToolTip(QString::fromLatin1(hint));
    b->setText(QString::fromLatin1(label));
    b->setIcon(DM().ImageList.Icon(image));
    b->setIconSize(QSize(32, 32));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // tag is captured by value because the connection outlives this call of the lambda.
    connect(b, &QToolButton::clicked, this, [this, tag] { SBRegister(tag); });
    return b;
  };
  SBStart = button("SBStart", "Start using Screen Tuvo", "Blank Project", iiNew, kBlankProject);
  SBWizard = button("SBWizard", "Create Deskling using Wizard", "Create Deskling using Wizard", iiWizard, kWizard);
  SBOpen = button("SBOpen", "Load saved project", "Load Project", iiOpen, kOpenProject);

  auto* recent = Heading(QStringLiteral(" Recent Files:"), this);
  recent->setObjectName(QStringLiteral("PNRecent"));
  RecentList = new QTreeWidget(this);
  RecentList->setObjectName(QStringLiteral("RecentList"));
  RecentList->setRootIsDecorated(false);
  RecentList->setSelectionBehavior(QAbstractItemView::SelectRows);
  RecentList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  RecentList->setHeaderLabels({QStringLiteral("Filename"), QStringLiteral("Location")});
  RecentList->header()->setSectionsClickable(false);
  RecentList->setColumnWidth(0, 125);
  RecentList->setColumnWidth(1, 250);
  connect(RecentList, &QTreeWidget::itemDoubleClicked, this, [this] { RecentListDblClick(); });
  CBDonotshow = new QCheckBox(QStringLiteral("Do not show this again"), this);
  CBDonotshow->setObjectName(QStringLiteral("CBDonotshow"));

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(title);
  layout->addWidget(SBStart);
  layout->addWidget(SBWizard);
  layout->addWidget(SBOpen);
  layout->addWidget(recent);
  layout->addWidget(RecentList, 1);
  layout->addWidget(CBDonotshow);
  setMinimumSize(420, 380);

  // Runs once the captions and headers are in place but before any row exists, so file names are
  // not among the texts it meets.
  TranslateForm(this);
  RecentList->clear();
  QStringList parts = recentFiles.split(QLatin1Char(';'));
  for (const QString& part : parts) {
    // "a;;b" splits into three parts and the empty middle one is dropped. isFile() also drops
    // folders and files that have since been deleted.
    if (part.isEmpty() || !QFileInfo(part).isFile()) continue;
    const QFileInfo info(part);
    auto* row = new QTreeWidgetItem(RecentList, {info.fileName(), info.absolutePath()});
    row->setToolTip(1, info.absoluteFilePath());
    // Appended only together with a row, so row i belongs to RecentFiles[i]; sorting the list
    // would break that. The path is kept as the setting spelled it.
    RecentFiles << part;
  }
}

void TfmWelcome::SBRegister(uint8_t tag) {
  Choice = tag;
  accept();
}

void TfmWelcome::RecentListDblClick() {
  QTreeWidgetItem* row = RecentList->currentItem();
  // A tree's current item can exist without being selected, so both are checked. Choice says only
  // that a recent file was picked; which one follows from the current row of RecentList.
  if (!row || !row->isSelected()) return;
  Choice = kRecentProject;
  accept();
}

}  // namespace tuvo
