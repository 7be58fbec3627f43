#include "editor/project_window.h"

#include "editor/data_module.h"
#include "editor/translate_form.h"
#include "editor/user_prompts.h"
#include "editor/widgets/thumbnail_browser.h"
#include "platform/shell.h"
#include "util/rv_bitmap.h"
#include "util/stream.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QListWidget>
#include <QScreen>
#include <QToolButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QStackedWidget>
#include <QTabBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tuvo {

const char* const TfmProject::kPageNames[9] = {"Animations", "Events",  "Settings", "Sounds",   "Popup Menu",
                                               "Playlist",   "Forms",   "Scripts",  "Variables"};

namespace {
const char* const kSheetNames[9] = {"TSAnimations", "TSEvents", "TSSettings", "TSSounds", "TSPopupMenu",
                                    "TSPlaylist",   "TSForms",  "TSScripts",  "TSVar"};
}  // namespace

TfmProject::TfmProject(const QString& fileName, QWidget* parent)
    : QWidget(parent), fileName_(fileName), project_(std::make_unique<TKPFEditor>()) {
  setObjectName(QStringLiteral("fmProject"));
  setWindowTitle(fileName.isEmpty() ? QStringLiteral("NONAME") : QFileInfo(fileName).fileName());
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  layout->addLayout(top, 1);

  auto* left = new QVBoxLayout;
  title_ = new QLabel(this);
  title_->setObjectName(QStringLiteral("jvlblproject"));
  left->addWidget(title_);
  tree_ = new QTreeWidget(this);
  tree_->setObjectName(QStringLiteral("ProjectTree"));
  tree_->setHeaderHidden(true);
  tree_->setFixedWidth(187);
  for (const char* name : kPageNames)
    tree_->addTopLevelItem(new QTreeWidgetItem(QStringList(TranslateQText(QString::fromLatin1(name)))));
  connect(tree_, &QTreeWidget::itemClicked, this, [this] { ProjectTreeClick(); });
  left->addWidget(tree_, 1);
  howToList_ = new QListWidget(this);
  howToList_->setObjectName(QStringLiteral("LVHowto"));
  howToList_->setFixedWidth(187);
  howToList_->setCursor(Qt::PointingHandCursor);
  connect(howToList_, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { LVHowtoClick(howToList_->row(item)); });
  left->addWidget(howToList_, 1);
  howToBottom_ = new QWidget(this);
  howToBottom_->setObjectName(QStringLiteral("PNHowtoBottom"));
  auto* bottomRow = new QHBoxLayout(howToBottom_);
  bottomRow->setContentsMargins(0, 0, 0, 0);
  auto* reload = new QToolButton(howToBottom_);
  reload->setObjectName(QStringLiteral("SBReloadHelp"));
  connect(reload, &QToolButton::clicked, this, [this] { SBReloadHelpClick(); });
  bottomRow->addWidget(reload);
  auto* reloadLabel = new QLabel(TranslateQText(QStringLiteral("Update how-to from Rovalen")), howToBottom_);
  reloadLabel->setObjectName(QStringLiteral("lblReloadHowto"));
  bottomRow->addWidget(reloadLabel, 1);
  left->addWidget(howToBottom_);
  const QScreen* screen = QGuiApplication::primaryScreen();
  howToBottom_->setVisible(screen && screen->geometry().height() > 600);
  top->addLayout(left);

  pages_ = new QStackedWidget(this);
  pages_->setObjectName(QStringLiteral("PC"));
  for (const char* name : kSheetNames) {
    auto* page = new QWidget(pages_);
    page->setObjectName(QString::fromLatin1(name));
    pages_->addWidget(page);
  }
  auto* animations = new QVBoxLayout(pages_->widget(0));
  preview_ = new QLabel(pages_->widget(0));
  preview_->setObjectName(QStringLiteral("Preview"));
  preview_->setAlignment(Qt::AlignCenter);
  animations->addWidget(preview_, 1);
  browser_ = new TRVThumbnail(pages_->widget(0));
  browser_->setObjectName(QStringLiteral("Browser"));
  browser_->ImageList = &DM().ImageList;
  AttachAnimationBrowser(*project_, *browser_);
  animations->addWidget(browser_, 1);
  top->addWidget(pages_, 1);

  tabs_ = new QTabBar(this);
  tabs_->setObjectName(QStringLiteral("JvAnmBar"));
  connect(tabs_, &QTabBar::currentChanged, this, [this](int tab) { JvAnmBarTabSelected(tab); });
  layout->addWidget(tabs_);
  bottom_ = new QLabel(this);
  bottom_->setAlignment(Qt::AlignCenter);
  layout->addWidget(bottom_);
  resize(480, 320);
  openUrl = [](const std::string& url) { return platform::ShellOpen(url); };
  LoadHowTo();
}

void TfmProject::ProjectTreeClick() {
  QTreeWidgetItem* item = tree_->currentItem();
  if (!item) return;
  pages_->setCurrentIndex(item->parent() ? 0 : tree_->indexOfTopLevelItem(item));
}

void TfmProject::JvAnmBarTabSelected(int tab) {
  if (fillingTabs_ || tab < 0) return;
  const int32_t index = project_->AnimationIndexById(tabs_->tabData(tab).toInt());
  if (index >= 0 && index != project_->CurrentIndex) project_->ExecuteCommand(ecSelectAnimation, TEditArgs(index));
}

void TfmProject::closeEvent(QCloseEvent* event) {
  if (onProjectClosing) onProjectClosing();
  if (IsModified()) {
    const QString text = QStringLiteral("Project ") + windowTitle() + QLatin1Char(' ') +
                         TranslateQText(QStringLiteral("has been changed")) + QStringLiteral(",\r ") +
                         TranslateQText(QStringLiteral("would you like to save it first"));
    const UserAnswer answer = AskUser().Choose(text);
    // A save that was cancelled or failed keeps the window, else the work is lost.
    if (answer == UserAnswer::Cancel || (answer == UserAnswer::Yes && (!onSaveProject || !onSaveProject()))) {
      event->ignore();
      return;
    }
  }
  project_->StopAnimation();
  event->accept();
}

int TfmProject::CurrentFrameCount() const {
  return project_->CurrentAnimation() ? static_cast<int>(project_->CurrentAnimation()->Frames.size()) : 0;
}

bool TfmProject::CurrentFrameHasSound() const {
  const TTuvoEvent* a = project_->CurrentAnimation();
  const int i = CurrentFrameIndex();
  return a && i >= 0 && i < static_cast<int>(a->Frames.size()) && !a->Frames[static_cast<size_t>(i)]->Sounds.empty();
}

bool TfmProject::HasAnimationId(int animationId) const {
  for (const auto& a : project_->Animations)
    if (a->Id == animationId) return true;
  return false;
}

TfmProject::~TfmProject() = default;

void TfmProject::LoadFromFile(const QString& fileName) {
  TFileStream file(fileName.toLocal8Bit().toStdString(), TFileStream::Mode::OpenRead);
  project_->LoadFromStream(file);
  fileName_ = fileName;
  ShowProject();
}

void TfmProject::ShowProject() {
  project_->BeginUpdate();
  title_->setText(QString::fromLocal8Bit(project_->BuildTitle.c_str()));
  fillingTabs_ = true;
  while (tabs_->count() > 0) tabs_->removeTab(0);
  for (const auto& a : project_->Animations) {
    const int tab = tabs_->addTab(QString::fromLocal8Bit(a->Name.c_str()));
    tabs_->setTabData(tab, a->Id);
  }
  fillingTabs_ = false;
  SetModified(false);
  project_->EndUpdate();
  project_->ExecuteCommand(ecSelectAnimation, TEditArgs(0));
}

bool TfmProject::SaveToFile(const QString& fileName) {
  undo_ = UndoRecord();
  const bool saved = project_->SaveToFile(fileName.toLocal8Bit().toStdString());
  if (saved) fileName_ = fileName;
  project_->Refresh();
  return saved;
}

void TfmProject::DrawFrame(int animationIndex, int frameIndex, bool) {
  const auto& list = project_->Animations;
  if (animationIndex < 0 || animationIndex >= static_cast<int>(list.size())) return ClearPreview();
  const TTuvoEvent& a = *list[static_cast<size_t>(animationIndex)];
  if (frameIndex < 0 || frameIndex >= static_cast<int>(a.Frames.size())) return ClearPreview();
  const TTuvoFrame& f = *a.Frames[static_cast<size_t>(frameIndex)];
  if (!f.Picture) return ClearPreview();
  ShowPicture(f.Picture->ToImage());
}

void TfmProject::ShowPicture(const QImage& image) {
  shownPicture_ = image;
  const QSize size(std::max(1, int(image.width() * previewScale_)), std::max(1, int(image.height() * previewScale_)));
  preview_->setPixmap(QPixmap::fromImage(previewScale_ == 1.0 ? image : image.scaled(size)));
}

void TfmProject::ClearPreview() {
  shownPicture_ = QImage();
  preview_->clear();
}

void TfmProject::SetBottomCaption(const QString& caption) { bottom_->setText(caption); }

}  // namespace tuvo
