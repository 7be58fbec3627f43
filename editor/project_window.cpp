/*
 * Builds the window of one open project and keeps its widgets in step with the TKPFEditor it owns.
 * Clicks on tabs, menus and actions turn into handler calls or edit commands on that editor, which
 * reports back through callbacks such as OnSelect and OnPluginsLoaded; these refill the views,
 * largely through Refresh. Because widgets and editor notify each other, the flags fillingTabs_
 * and selecting_ stop a change from coming back as a new request. Loading a project and importing
 * into one both end in ShowProject, which rebuilds the tabs and lists from the editor's data.
 */
#include "editor/project_window.h"

#include "editor/data_module.h"
#include "editor/event_panel/animation_window.h"
#include "editor/event_panel/event_panel.h"
#include "editor/project_dialogs.h"
#include "editor/translate_form.h"
#include "editor/user_prompts.h"
#include "editor/widgets/thumbnail_browser.h"
#include "platform/shell.h"
#include "util/rv_bitmap.h"
#include "model/forms/tuvo_form.h"
#include "model/target_settings.h"
#include "util/settings.h"
#include "util/stream.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QMenu>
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

// The order counts: ProjectTreeClick uses the position of a tree entry as the page number, so this
// list and kSheetNames have to stay in step. "Sounds" at position 3 opens "TSSounds", also at 3.
const char* const TfmProject::kPageNames[9] = {"Animations", "Events",  "Settings", "Sounds",   "Popup Menu",
                                               "Playlist",   "Forms",   "Scripts",  "Variables"};

namespace {
const char* const kSheetNames[9] = {"TSAnimations", "TSEvents", "TSSettings", "TSSounds", "TSPopupMenu",
                                    "TSPlaylist",   "TSForms",  "TSScripts",  "TSVar"};
}  // namespace

// The order of the steps matters. The widgets come first, then the actions, then the menus that
// look those actions up by name. The editor's callbacks are set before the plugin settings are
// loaded, so that PluginsLoaded can fill the type filter and the events menu.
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
  // The update row is left out on low screens: it shows at a height of 768 but not at 600, and not
  // when there is no screen at all.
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
  // The animation window fills the Animations page with its type filter, preview
  // and the browser.
  auto* animations = new QVBoxLayout(pages_->widget(0));
  animations->setContentsMargins(0, 0, 0, 0);
  animWindow_ = new TfmAnim(pages_->widget(0));
  animations->addWidget(animWindow_, 1);
  preview_ = animWindow_->Preview;
  animationType_ = animWindow_->CBAnimationType;
  // The activated signal comes only from a choice by the user, so PluginsLoaded can clear and
  // refill the box without setting off the filter.
  connect(animationType_, &QComboBox::activated, this, [this](int item) { CBAnimationTypeClick(item); });
  browser_ = new TRVThumbnail(animWindow_->PNAnmThumbnail);
  browser_->setObjectName(QStringLiteral("Browser"));
  browser_->ImageList = &DM().ImageList;
  AttachAnimationBrowser(*project_, *browser_);
  animWindow_->PNAnmThumbnail->layout()->addWidget(browser_);
  top->addWidget(pages_, 1);

  tabs_ = new QTabBar(this);
  tabs_->setObjectName(QStringLiteral("JvAnmBar"));
  // currentChanged also fires when code adds or removes tabs, which is why such code sets
  // fillingTabs_ around its changes.
  connect(tabs_, &QTabBar::currentChanged, this, [this](int tab) { JvAnmBarTabSelected(tab); });
  layout->addWidget(tabs_);
  eventPanel_ = new TfmPNEvent(this);
  eventPanel_->setFixedHeight(220);
  layout->addWidget(eventPanel_);
  bottom_ = new QLabel(this);
  bottom_->setAlignment(Qt::AlignCenter);
  layout->addWidget(bottom_);
  resize(480, 320);
  // Kept as a replaceable function; LVHowtoClick opens pages through it and does nothing when it
  // is empty.
  openUrl = [](const std::string& url) { return platform::ShellOpen(url); };
  BuildActions();
  BuildMenus();
  browser_->setContextMenuPolicy(Qt::CustomContextMenu);
  // The signal gives the point in the browser's own coordinates, while popup wants screen
  // coordinates.
  connect(browser_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { animationMenu_->popup(browser_->mapToGlobal(at)); });
  TKPFEditor& e = *project_;
  e.OnAnimationStart = [this](int32_t, TKPF*) { AnimationStarted(); };
  e.OnAnimationEnd = [this](uint16_t, TKPF*) { AnimationStopped(); };
  e.OnSelect = [this](int32_t index) { CurrentAnimationChanged(index); };
  e.OnConvertForm = [this](TKPFEditor*, TTuvoForm& form, int32_t colour) { ConvertForm(form, colour); };
  e.OnPluginsLoaded = [this](TKPFEditor*) { PluginsLoaded(); };
  WireEventPanel();
  BuildPages();
  // The frame thumbnails open the frame's properties and the frame menu.
  eventPanel_->FrameGrid().OnItemDblClick = [this] { PUPropertiesClick(); };
  if (QWidget* frames = eventPanel_->FrameThumbnails()) {
    frames->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(frames, &QWidget::customContextMenuRequested, this,
            [this, frames](const QPoint& at) { frameMenu_->popup(frames->mapToGlobal(at)); });
  }
  // The event kinds, movements and options this editor offers.
  std::string folder = GetProgramFolder();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // The loop above strips trailing slashes but leaves a lone "/" alone, so "/opt/tuvo/" gives
  // "/opt/tuvo/tuvos.xml".
  e.LoadPluginSettings(folder + "/tuvos.xml");
  LoadHowTo();
}

namespace {

// One row of the action table. The name becomes the object name by which Action finds it, and
// caption and hint are translated when the action is made. An empty hint sets no status tip.
struct ActionRow {
  const char* name;
  const char* caption;
  const char* hint;
  // Index into the shared image list; a negative value means no icon.
  int image;
};

const ActionRow kActions[] = {
    {"actAddFrame", "Add/Insert New Frame(s)", "", 4},
    {"actAddSound", "Add/Remove Sound on current Frame", "", 14},
    {"actAddAction", "Add/Modify Action on Current Frame", "", 8},
    {"actAddURL", "Add URL", "", 5},
    {"actCut", "Cut", "", 16},
    {"actCopy", "Copy", "", 17},
    {"actPaste", "Paste", "", 18},
    {"actDelete", "Delete", "", 19},
    {"actMoveLeft", "Move Left", "", 22},
    {"actMoveRight", "Move Right", "", 23},
    {"actUndo", "Undo", "", 11},
    {"actFrameProperties", "Frame Properties", "Edit frame", 32},
    {"actPlayAnimation", "Play Animation", "Play Animation", 45},
    {"actSlowMotionPlay", "Timer animation play", "Play animation in custom timer mode", 46},
    {"actStopAnimation", "Stop Animation", "Stop Animation", 47},
    {"actZoomOut", "Zoom Out", "Zoom Out", 48},
    {"actZoomIn", "Zoom In", "Zoom In", 49},
    {"actFit", "Fit Image", "Fit image in canvas", 50},
    {"actActual", "Actual Size", "Show Image in actual size", 51},
    {"actSortScript", "Sort Script", "Sort script by name", -1},
    {"actSortVariable", "Sort Variable", "Sort variable by name", -1},
};

}  // namespace

// Creates one action for each row of kActions, sets the starting states and connects the handlers.
// It has to run before BuildMenus and before any call of SetPlayStop, since both fetch actions by
// name.
void TfmProject::BuildActions() {
  for (const ActionRow& row : kActions) {
    auto* a = new QAction(TranslateQText(QString::fromLatin1(row.caption)), this);
    a->setObjectName(QString::fromLatin1(row.name));
    if (*row.hint) a->setStatusTip(TranslateQText(QString::fromLatin1(row.hint)));
    if (row.image >= 0) a->setIcon(DM().ImageList.Icon(row.image));
    actions_.push_back(a);
  }
  Action(QStringLiteral("actAddURL"))->setVisible(false);
  // Nothing plays yet. SetPlayStop switches this action on when an animation starts.
  Action(QStringLiteral("actStopAnimation"))->setEnabled(false);
  // The Scripts page enables and connects it.
  Action(QStringLiteral("actSortScript"))->setEnabled(false);
  // The name has to be one from kActions: Action returns null for others, and connect would then
  // make no connection.
  auto on = [this](const char* name, auto handler) {
    connect(Action(QString::fromLatin1(name)), &QAction::triggered, this, handler);
  };
  on("actAddFrame", [this] { PUAddFrameClick(); });
  on("actAddSound", [this] { PUAddSoundClick(); });
  on("actAddAction", [this] { PUAddActionClick(); });
  on("actAddURL", [this] { PUAddURLClick(); });
  on("actCut", [this] { PUCutClick(); });
  on("actCopy", [this] { PUCopyClick(); });
  on("actPaste", [this] { PUPasteClick(); });
  on("actDelete", [this] { PUDeleteClick(); });
  on("actMoveLeft", [this] { PUMoveLeftClick(); });
  on("actMoveRight", [this] { PUMoveRightClick(); });
  on("actUndo", [this] { PUUndoClick(); });
  on("actFrameProperties", [this] { PUPropertiesClick(); });
  // The flag picks the way of playing: false for the normal one, true for the timer mode of the
  // action below.
  on("actPlayAnimation", [this] { actPlayAnimationExecute(false); });
  on("actSlowMotionPlay", [this] { actPlayAnimationExecute(true); });
  on("actStopAnimation", [this] { actStopAnimationExecute(); });
  on("actZoomOut", [this] { actZoomOutExecute(); });
  on("actZoomIn", [this] { actZoomInExecute(); });
  on("actFit", [this] { actFitExecute(); });
  on("actActual", [this] { actActualExecute(); });
}

// Returns null for an unknown name. The search compares object names, so renaming an action means
// changing the table and each place that asks for it.
QAction* TfmProject::Action(const QString& name) const {
  for (QAction* a : actions_)
    if (a->objectName() == name) return a;
  return nullptr;
}

// Makes the empty menus and fills them once without the main window. AddMainWindowActions can be
// called again later with a lookup function to add the main window's entries.
void TfmProject::BuildMenus() {
  frameMenu_ = new QMenu(this);
  frameMenu_->setObjectName(QStringLiteral("PUXFrame"));
  // The handler runs just before the menu shows, so it can bring the entries up to date with the
  // current frame.
  connect(frameMenu_, &QMenu::aboutToShow, this, [this] { PUFramePopup(); });
  animationMenu_ = new QMenu(this);
  animationMenu_->setObjectName(QStringLiteral("TBXAnim"));
  eventsMenu_ = new QMenu(TranslateQText(QStringLiteral("Animation Events")), this);
  eventsMenu_->setObjectName(QStringLiteral("TBXEvents"));
  AddMainWindowActions(nullptr);
}

// Builds both context menus anew from this window's actions and those that find returns. It starts
// by clearing them, so it can be called repeatedly without doubling entries. An empty find, or one
// that returns null, drops just the entries concerned.
void TfmProject::AddMainWindowActions(const std::function<QAction*(const QString& name)>& find) {
  // Without the main window (tests) its entries are left out.
  auto main = [&find](const char* name) { return find ? find(QString::fromLatin1(name)) : nullptr; };
  auto add = [](QMenu* menu, QAction* a) {
    if (a) menu->addAction(a);
  };
  // clear() deletes only actions the menu itself owns, here the separators. The others belong to
  // this window or the main window and can be added again.
  frameMenu_->clear();
  for (const char* name : {"actAddFrame", "actAddSound", "actAddAction", "actAddURL"})
    add(frameMenu_, Action(QString::fromLatin1(name)));
  frameMenu_->addSeparator();
  for (const char* name : {"actCut", "actCopy", "actPaste", "actDelete"}) add(frameMenu_, Action(QString::fromLatin1(name)));
  frameMenu_->addSeparator();
  add(frameMenu_, Action(QStringLiteral("actMoveLeft")));
  add(frameMenu_, Action(QStringLiteral("actMoveRight")));
  frameMenu_->addSeparator();
  // When the main window's two flip entries are missing, the separators before and after them
  // meet; QMenu shows neighbouring separators as one.
  add(frameMenu_, main("actFlipFrameHorizontal"));
  add(frameMenu_, main("actFlipFrameVertical"));
  frameMenu_->addSeparator();
  add(frameMenu_, Action(QStringLiteral("actUndo")));
  frameMenu_->addSeparator();
  add(frameMenu_, Action(QStringLiteral("actFrameProperties")));
  add(frameMenu_, Action(QStringLiteral("actPlayAnimation")));

  animationMenu_->clear();
  add(animationMenu_, main("actAddAnimation"));
  animationMenu_->addSeparator();
  add(animationMenu_, main("actDeleteEvent"));
  animationMenu_->addSeparator();
  add(animationMenu_, main("actCopyEvent"));
  animationMenu_->addSeparator();
  add(animationMenu_, Action(QStringLiteral("actPlayAnimation")));
  add(animationMenu_, Action(QStringLiteral("actStopAnimation")));
  animationMenu_->addSeparator();
  add(animationMenu_, main("actResizeCanvas"));
  add(animationMenu_, main("actGlobalSetting"));
  animationMenu_->addSeparator();
  // Clearing the menu above detached this submenu, so it is attached again on each rebuild. The
  // submenu belongs to the window and keeps its entries meanwhile.
  animationMenu_->addMenu(eventsMenu_);
  BindEventPanelActions(find);
}

// A top-level entry opens the page with the same number. An entry below one of them goes to page
// 0, the Animations page.
void TfmProject::ProjectTreeClick() {
  QTreeWidgetItem* item = tree_->currentItem();
  if (!item) return;
  pages_->setCurrentIndex(item->parent() ? 0 : tree_->indexOfTopLevelItem(item));
}

// Tabs carry the animation's id, not its position, so the id is looked up in the project first.
// Nothing happens while the tabs are being refilled, when the id is gone, or when that animation
// is already current; the last check also keeps a selection from being repeated.
void TfmProject::JvAnmBarTabSelected(int tab) {
  if (fillingTabs_ || tab < 0) return;
  const int32_t index = project_->AnimationIndexById(tabs_->tabData(tab).toInt());
  if (index >= 0 && index != project_->CurrentIndex) project_->ExecuteCommand(ecSelectAnimation, TEditArgs(index));
}

// Asks about unsaved changes and closes only when the answer allows it. onProjectClosing runs
// before the question, so it is also called when the user then cancels. "No" closes without
// saving; "Yes" closes only if onSaveProject is set and returns true.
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
  // Reached only when the window really closes, so a cancelled close leaves a running animation
  // and the player alone.
  project_->StopAnimation();
  ClosePreviewPlayer();
  event->accept();
}

int TfmProject::CurrentFrameCount() const {
  return project_->CurrentAnimation() ? static_cast<int>(project_->CurrentAnimation()->Frames.size()) : 0;
}

// Each part guards the next: the animation must exist and the index lie inside its frames before
// the frame is read. With no animation or no valid frame the answer is false.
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

// The members, project_ among them, are destroyed before QWidget deletes the child widgets. The
// panel and the pages are therefore released here, while the editor still exists.
TfmProject::~TfmProject() {
  UnwireEventPanel();
  DestroyPages();
}

// The file is opened before the old project is touched, and fileName_ changes only once the load
// has returned, so an exception on the way leaves the old name in place.
void TfmProject::LoadFromFile(const QString& fileName) {
  TFileStream file(fileName.toLocal8Bit().toStdString(), TFileStream::Mode::OpenRead);
  eventPanel_->ShowAnimation(nullptr);  // its animation goes with the old project
  project_->LoadFromStream(file);
  fileName_ = fileName;
  ShowProject();
}

// Rebuilds the window from the editor's data and then selects the first animation. It clears the
// modified flag, so a caller whose changes still need saving has to set it again afterwards, as
// ImportResources does.
void TfmProject::ShowProject() {
  project_->BeginUpdate();
  title_->setText(QString::fromLocal8Bit(project_->BuildTitle.c_str()));
  preview_->hide();
  // Adding the first tab and removing the current one both change the current tab. The flag keeps
  // JvAnmBarTabSelected from selecting animations while the bar is half filled.
  fillingTabs_ = true;
  while (tabs_->count() > 0) tabs_->removeTab(0);
  for (const auto& a : project_->Animations) {
    // The icons of the animation groups start at 66 in the image list, so group 2 takes icon 68.
    // Tabs are added in the order of Animations, which AnimationDeleted relies on.
    const int tab = tabs_->addTab(DM().ImageList.Icon(a->Group + 66), QString::fromLocal8Bit(a->Name.c_str()));
    tabs_->setTabData(tab, a->Id);
  }
  fillingTabs_ = false;
  Refresh(ProjectView::SettingChecks);
  Refresh(ProjectView::SoundList);
  SetModified(false);
  preview_->show();
  project_->EndUpdate();
  // In an empty project there is no animation 0. The panel is then given null, which it also gets
  // in LoadFromFile to show nothing.
  project_->ExecuteCommand(ecSelectAnimation, TEditArgs(0));
  eventPanel_->ShowAnimation(project_->CurrentAnimation());
  Refresh(ProjectView::Playlists);
  Refresh(ProjectView::AnimationNames);
  Refresh(ProjectView::FormList);
  Refresh(ProjectView::ScriptList);
  Refresh(ProjectView::VariableList);
  project_->RebuildMenus();
}

// Sends a request to whoever fills that view: the browser through the editor's callback, three
// views through RefreshEventView, the rest through RefreshPage. A new view value ends up in
// RefreshPage unless it gets a case here.
void TfmProject::Refresh(ProjectView view) {
  switch (view) {
    case ProjectView::Browser:
      if (project_->FillAnimationBrowser) project_->FillAnimationBrowser(255);  // keeps the group filter
      break;
    case ProjectView::ShownAnimation:
    case ProjectView::Thumbnails:
    case ProjectView::CursorList: RefreshEventView(view); break;
    // The pages, the event panel and the animation window refill their own views.
    default: RefreshPage(view); break;
  }
}

// The dialog works on copies of the name and records. Both go back into the form only on success,
// so a refused conversion leaves it unchanged.
void TfmProject::ConvertForm(TTuvoForm& form, int32_t colour) {
  std::vector<uint8_t> records = form.Records();
  std::string name = form.Name;
  if (!ProjectDialogs().ConvertForm(this, *project_, name, colour, records)) return;
  form.SetRecords(std::move(records));
  form.Name = name;
}

// Keeps the two flags, the actions and the animation window's buttons in agreement. Change the
// play state through this method only, or menu and buttons will differ.
void TfmProject::SetPlayStop(bool play, bool stop) {
  play_ = play;
  stop_ = stop;
  Action(QStringLiteral("actPlayAnimation"))->setEnabled(play);
  Action(QStringLiteral("actSlowMotionPlay"))->setEnabled(play);
  Action(QStringLiteral("actStopAnimation"))->setEnabled(stop);
  animWindow_->btnPlay->setEnabled(play);
  animWindow_->btnStop->setEnabled(stop);
}

void TfmProject::AnimationStarted() { SetPlayStop(false, true); }
void TfmProject::AnimationStopped() { SetPlayStop(true, false); }

void TfmProject::CurrentAnimationChanged(int32_t index) {
  // The selection command reports back here; once is enough.
  if (selecting_) return;
  selecting_ = true;
  // The destructor resets the flag on each way out, an exception included. If it stayed set, later
  // selections would be ignored.
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{selecting_};
  project_->ExecuteCommand(ecSelectAnimation, TEditArgs(index));
  RefreshEventPanel();
}

// Refills the panel for the current animation and does nothing without one. The frame is selected
// last, after the thumbnails have been refilled, and comes from the animation's own FrameIndex, so
// each animation returns to the frame it was left on.
void TfmProject::RefreshEventPanel() {
  if (!project_->CurrentAnimation()) return;
  // Pictures keep only their packed copy between uses.
  for (const auto& a : project_->Animations)
    for (const auto& f : a->Frames)
      if (f->Kind == fkPicture && f->Picture && f->Picture->HasPixels()) f->Picture->Pack();
  Refresh(ProjectView::ShownAnimation);
  Refresh(ProjectView::Thumbnails);
  project_->SelectFrame(project_->CurrentAnimation()->FrameIndex);
}

// Refills what depends on the event kinds: the type filter, the events menu, the setting checks
// and the panel. Without plugins the filter holds just "All" and the menu stays empty.
void TfmProject::PluginsLoaded() {
  Refresh(ProjectView::EventKinds);
  animationType_->clear();
  animationType_->addItem(TranslateQText(QStringLiteral("All")));
  eventsMenu_->setTitle(TranslateQText(QStringLiteral("Animation Event")));
  eventsMenu_->clear();
  if (project_->Plugins) {
    const auto& kinds = project_->Plugins->EventList;
    for (size_t i = 0; i < kinds.size(); ++i) {
      const QString caption = QString::fromLocal8Bit(kinds[i].Caption.c_str());
      // "All" takes item 0, so kind i stands at item i + 1: the first kind is item 1. The menu
      // entry below carries the plain index i instead.
      animationType_->addItem(caption);
      QAction* item = eventsMenu_->addAction(caption);
      item->setData(static_cast<int>(i));
      // The handler captures its own copy of the name, so it does not depend on the EventList
      // entry still being there when the user clicks.
      const std::string name = kinds[i].Caption;
      connect(item, &QAction::triggered, this, [this, name] { AnimationEventItemClick(name); });
    }
  }
  Refresh(ProjectView::SettingChecks);
  eventPanel_->SetPlugins(project_->Plugins);
}

// The undo record is dropped before the write, so no undo is left after the call even if saving
// fails. The project takes on the new file name only after a successful save.
bool TfmProject::SaveToFile(const QString& fileName) {
  undo_ = UndoRecord();
  const bool saved = project_->SaveToFile(fileName.toLocal8Bit().toStdString());
  if (saved) fileName_ = fileName;
  project_->Refresh();
  return saved;
}

// Shows one frame in the preview. An index out of range or a frame without a picture clears the
// preview instead, so no earlier picture is left standing. Both indexes are positions in their
// lists, not ids.
void TfmProject::DrawFrame(int animationIndex, int frameIndex, bool checkerboard) {
  const auto& list = project_->Animations;
  if (animationIndex < 0 || animationIndex >= static_cast<int>(list.size())) return ClearPreview();
  const TTuvoEvent& a = *list[static_cast<size_t>(animationIndex)];
  if (frameIndex < 0 || frameIndex >= static_cast<int>(a.Frames.size())) return ClearPreview();
  const TTuvoFrame& f = *a.Frames[static_cast<size_t>(frameIndex)];
  if (!f.Picture) return ClearPreview();
  QImage image;
  f.Picture->DrawTo32(image, true, checkerboard);
  ShowPicture(image);
}

// The window keeps the picture beside the preview's own; QImage shares the pixels until one of the
// two is changed. The current scale is applied again, so the zoom survives a change of picture.
void TfmProject::ShowPicture(const QImage& image) {
  shownPicture_ = image;
  preview_->Bitmap() = image;
  preview_->SetScale(previewScale_);
}

void TfmProject::ClearPreview() {
  shownPicture_ = QImage();
  preview_->Bitmap() = QImage();
  preview_->update();
}

void TfmProject::SetBottomCaption(const QString& caption) { bottom_->setText(caption); }

// Tabs are matched by the id stored in them, so this works whatever their positions are.
void TfmProject::AnimationRenamed(int animationId, const std::string& name) {
  for (int tab = 0; tab < tabs_->count(); ++tab)
    if (tabs_->tabData(tab).toInt() == animationId) tabs_->setTabText(tab, QString::fromLocal8Bit(name.c_str()));
}

// The index is the animation's former position, which is also its tab number because ShowProject
// adds the tabs in list order. An index outside the bar removes no tab.
void TfmProject::AnimationDeleted(int index) {
  if (index >= 0 && index < tabs_->count()) {
    // Removing the current tab makes a neighbour current and emits currentChanged. The flag keeps
    // that from being taken for a click by the user.
    fillingTabs_ = true;
    tabs_->removeTab(index);
    fillingTabs_ = false;
  }
  // The panel must not keep the deleted record.
  if (ShownAnimationId() < 0) eventPanel_->ShowAnimation(project_->CurrentAnimation());
}

}  // namespace tuvo
