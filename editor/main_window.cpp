/*
 * Builds the editor's main window: its actions, menus and toolbar, the MDI area with the project
 * windows, and the recent-file and language menus. Commands act on the active project window.
 * Projects report changes through the function from Notifier to EditorNotify, which refreshes the
 * views by code and then works out afresh which actions are enabled. While a project window
 * closes, closingWindow_ keeps it from being picked as the active one. A timer separately keeps
 * the preview actions in step with the running player.
 */
#include "editor/main_window.h"

#include <QAction>
#include <QDate>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTimer>
#include <QToolBar>

#include "editor/action_pictures.h"
#include "editor/data_module.h"
#include "editor/dialogs/build_executable.h"
#include "editor/dialogs/global_setting.h"
#include "editor/dialogs/wizard.h"
#include "editor/pixel_editor/frame_editing.h"
#include "editor/screen_cursors.h"
#include "editor/translate_form.h"
#include "editor/user_prompts.h"
#include "model/project_container.h"
#include "model/target_settings.h"
#include "platform/desktop.h"
#include "platform/shell.h"
#include "platform/window_messages.h"
#include "util/report.h"
#include "util/settings.h"
#include "util/stream.h"
#include "util/stream_io.h"

namespace tuvo {
namespace {

// Set by the constructor and cleared by the destructor; it does not own the window, and fmTuvo()
// returns null outside that span.
TfmTuvo* g_mainWindow = nullptr;

// The maker's support, samples and forum pages.
constexpr const char* kContactAddress = "https://www.rovalen.com/support";
constexpr const char* kSamplesAddress = "https://www.rovalen.com/desklings";
constexpr const char* kForumAddress = "https://www.rovalen.com/forum";

QString FromAnsi(const std::string& s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }
std::string ToAnsi(const QString& s) { return s.toLatin1().toStdString(); }

// Copies a notification stream whole; it lives only during the call.
std::vector<uint8_t> CopyStream(TStream* s) {
  // A null stream gives an empty vector, which the undo records then hold as no data.
  std::vector<uint8_t> out;
  if (!s) return out;
  // The position is put back after the copy, so whoever handed the stream over finds it where it
  // was.
  const int64_t keep = s->Position();
  s->SetPosition(0);
  out.resize(static_cast<size_t>(s->Size()));
  if (!out.empty()) s->ReadBuffer(out.data(), static_cast<int64_t>(out.size()));
  s->SetPosition(keep);
  return out;
}

// Holds the window's painting back while a notification refreshes it.
class UpdateLock {
 public:
  // The earlier state is remembered rather than assumed: an inner lock finds painting already off
  // and restores off, and only the outermost one turns it on again.
  explicit UpdateLock(QWidget* w) : w_(w), was_(w->updatesEnabled()) { w_->setUpdatesEnabled(false); }
  ~UpdateLock() { w_->setUpdatesEnabled(was_); }

 private:
  QWidget* w_;
  bool was_;
};

// The sample projects beside the editor are the first recent files.
QString DefaultRecentFiles() {
  // "KPF" is appended directly, so the program folder must end in '/': "/opt/tuvo/" gives
  // "/opt/tuvo/KPF".
  const QDir dir(FromAnsi(GetProgramFolder()) + QStringLiteral("KPF"));
  QStringList names;
  for (const QFileInfo& f : dir.entryInfoList(QDir::Files, QDir::Name))
    if (f.suffix().compare(QLatin1String("kpf"), Qt::CaseInsensitive) == 0) names << f.absoluteFilePath();
  return names.join(QLatin1Char(';'));
}

// Whether the file holds a project of either form: its content starts with the mark.
bool IsProjectFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = f.readAll();
  // The content goes through InflateProject first, so the mark is looked for in the unpacked bytes
  // and not in the file's own first ones.
  const std::vector<uint8_t> content = InflateProject(bytes.constData(), bytes.size());
  try {
    TReadOnlyMemoryStream in(content.data(), static_cast<int64_t>(content.size()));
    const std::string magic = ReadString(in);
    return magic == kProjectMagic || magic == kOldProjectMagic;
  } catch (const EStreamError&) {
    // Content too short to hold a whole string is no project either, so the stream error becomes a
    // plain no.
    return false;
  }
}

}  // namespace

TfmTuvo* fmTuvo() { return g_mainWindow; }

// The steps depend on each other: actions before the menus and connections that use them, the
// language file before TranslateForm, and menus and status panels before the first EditorNotify,
// which touches both.
TfmTuvo::TfmTuvo(QStringList arguments, QWidget* parent) : QMainWindow(parent), arguments_(std::move(arguments)) {
  g_mainWindow = this;
  setObjectName(QStringLiteral("fmTuvo"));
  setWindowTitle(QStringLiteral("Screen Tuvo Design"));
  mdi_ = new QMdiArea(this);
  mdi_->setBackground(palette().dark());
  setCentralWidget(mdi_);
  // Qt also emits this signal with a null window when none is active any more; that case is
  // ignored.
  connect(mdi_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) {
    if (w) ProjectWindowActivate(w->widget());
  });
  BuildActions();
  BuildMenus();
  ConnectCommands();
  auto* sb = new QStatusBar(this);
  sb->setObjectName(QStringLiteral("SB"));
  for (int i = 0; i < 2; ++i) {
    panels_[i] = new QLabel(sb);
    panels_[i]->setMinimumWidth(i == 0 ? 75 : 800);
    // The index serves as the stretch factor: panel 0 keeps its size and panel 1 takes the
    // remaining width.
    sb->addWidget(panels_[i], i);
  }
  setStatusBar(sb);
  // Kept as a replaceable function; TimerTimer calls it once a second to learn whether the player
  // is running.
  previewRunning = [] { return platform::FindWindowByTitle("Screen Tuvo Viewer"); };
  timer_ = new QTimer(this);
  timer_->setInterval(1000);
  connect(timer_, &QTimer::timeout, this, &TfmTuvo::TimerTimer);
  timer_->start();

  // Creation, in the window's order.
  SetCurrentLanguageFile(ReadRegString("AppLanguage", ""));
  std::string base = GetProgramFolder();
  // BaseDir is stored without the trailing slash, and the comparison below saves a write when it
  // has not changed.
  if (!base.empty() && base.back() == '/') base.pop_back();
  if (ReadRegString("BaseDir", "") != base) WriteRegString("BaseDir", base);
  TranslateForm(this);
  LoadRecentFiles();
  InstallEditorCursors();  // the frame pixel editor's tools
  // Lends the build dialog the pixel editor. The active modal widget becomes the parent, so the
  // editor opens above the dialog that asked for it.
  TfmBuildExecutable::EditIcon = [](QImage& icon, int32_t& keyColour) {
    return EditIconPicture(icon, keyColour, QApplication::activeModalWidget());
  };
  // No project window exists yet, so this first refresh disables the commands that need one.
  EditorNotify(this, ecRefresh, -1, -1);
  BuildLanguageMenu();
  // The whole window, frame and status bar too, fits the screen's available area.
  const platform::Rect work = platform::Desktop().WorkArea();
  // An empty work area, as when no screen size is known, leaves the window at its default
  // geometry.
  if (work.right > work.left && work.bottom > work.top) {
    // The frame is not known before the window shows: leave room for a title bar and borders.
    const int title = style()->pixelMetric(QStyle::PM_TitleBarHeight);
    const int border = std::max(1, style()->pixelMetric(QStyle::PM_DefaultFrameWidth));
    const QRect area(work.left, work.top, work.Width(), work.Height());
    // With a title bar of 24 and a border of 1, a work area of 1920 by 1080 gives a window area of
    // 1918 by 1054: 1 off on the left, right and bottom, 25 at the top.
    setGeometry(area.marginsRemoved(QMargins(border, title + border, border, border)));
  }
}

TfmTuvo::~TfmTuvo() {
  // Clears the pointer only if it still names this window, so a window created later is not
  // forgotten.
  if (g_mainWindow == this) g_mainWindow = nullptr;
}

// Creates an action owned by the window and files it under its object name, which is how Action()
// finds it for the project windows. Hint and shortcut must not be null, since their first
// character is read; an empty one sets nothing, and a negative image leaves the action without an
// icon.
QAction* TfmTuvo::MakeAction(const char* name, const char* caption, const char* hint, const char* shortcut,
                             int image) {
  auto* a = new QAction(QString::fromLatin1(caption), this);
  a->setObjectName(QString::fromLatin1(name));
  if (*hint) a->setStatusTip(QString::fromLatin1(hint));
  if (*shortcut) a->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
  if (image >= 0) a->setIcon(DM().ImageList.Icon(image));
  actions_.push_back(a);
  byName_[a->objectName()] = a;
  return a;
}

// Creates the actions in one place, before any menu refers to them. The object names are lookup
// keys as well as names, so changing one breaks every Action() call that uses it.
void TfmTuvo::BuildActions() {
  // File
  actNew = MakeAction("actNew", "New Blank Project", "New Deskling Project", "Ctrl+N", iiNew);
  actNewWizard = MakeAction("actNewWizard", "New Deskling using Wizard", "", "", iiWizard);
  actLoad = MakeAction("actLoad", "Load Project", "Load Saved Project", "Ctrl+O", iiOpen);
  actClose = MakeAction("actClose", "Close Project", "", "", iiClose);
  actImportKPF = MakeAction("actImportKPF", "Import KPF", "", "", iiImport);
  actSave = MakeAction("actSave", "Save Project", "Save modified project to disk", "Ctrl+S", iiSave);
  actSaveAs = MakeAction("actSaveAs", "Save &As", "Save active project into new file", "", iiSaveAs);
  actSaveAll = MakeAction("actSaveAll", "Save All", "Save all modified project", "", iiSaveAll);
  actSaveToOldFormat = MakeAction("actSaveToOldFormat", "Save Project to 2.5 Format", "", "", iiSaveOld);
  actExit = MakeAction("actExit", "E&xit", "", "", iiExit);
  actLanguage = MakeAction("actLanguage", "Language", "", "", iiLanguage);
  // Edit
  actUndo = MakeAction("actUndo", "Undo Last Action", "Undo last action", "Ctrl+Z", iiUndo);
  actAddFrames = MakeAction("actAddFrames", "Add/Insert new Frame(s)",
                            "Add or insert a new frame to current selected animation's event", "Ctrl+I", iiAddFrames);
  actAddURL = MakeAction("actAddURL", "Add URL", "", "", iiAddURL);
  actModifyAction = MakeAction("actModifyAction", "Add/Modify Action on Current Frame", "", "", iiModifyAction);
  actResizeCanvas = MakeAction("actResizeCanvas", "Resize Canvas", "Resize animation size", "", iiResizeCanvas);
  actCut = MakeAction("actCut", "Cut", "Cut current selected frame", "Ctrl+X", iiCut);
  actCopy = MakeAction("actCopy", "Copy", "Copy current selected frame into clipboard", "Ctrl+C", iiCopy);
  actPaste = MakeAction("actPaste", "Paste", "Paste into new frame", "Ctrl+V", iiPaste);
  actDelete = MakeAction("actDelete", "Delete", "Delete current selected frame", "", iiDelete);
  actGlobalSetting = MakeAction("actGlobalSetting", "Global Setting", "", "", iiGlobalSetting);
  actMoveLeft = MakeAction("actMoveLeft", "Move Left", "Move current frame to left", "", iiMoveLeft);
  actMoveRight = MakeAction("actMoveRight", "Move Right", "Move current frame to right", "", iiMoveRight);
  actProperties = MakeAction("actProperties", "Frame Properties", "Frame Properties", "", iiProperties);
  // Run
  actPreview = MakeAction("actPreview", "Preview Deskling", "Preview Deskling", "F5", iiPreview);
  actPreviewSCR = MakeAction("actPreviewSCR", "Preview as Screen Saver", "Preview deskling as screen saver", "F6",
                             iiPreviewSCR);
  actClosePreview = MakeAction("actClosePreview", "Close Preview", "", "Ctrl+F2", iiClosePreview);
  actBuild = MakeAction("actBuild", "Build Deskling", "Build Deskling", "Ctrl+F9", iiBuild);
  // Tools and elsewhere
  actImportExecutable = MakeAction("actImportExecutable", "Import from Executable", "", "", iiImportExecutable);
  actSortByName = MakeAction("actSortByName", "Sort Event by Name", "", "", iiSortByName);
  actSortByTools = MakeAction("actSortByTools", "Sort Event by Event type and Name", "", "", iiSortByTools);
  actSortByTools->setData(1);  // the tag
  actImportfromKPF = MakeAction("actImportfromKPF", "Import from other KPF", "", "", iiImport);
  actFlipHorizontal = MakeAction("actFlipHorizontal", "Flip Horizontal", "", "", iiFlipHorizontal);
  actFlipVertical = MakeAction("actFlipVertical", "Flip Vertical", "", "", iiFlipVertical);
  actFlipFrameHorizontal = MakeAction("actFlipFrameHorizontal", "Flip Frame Horizontal", "", "", iiFlipFrameHorizontal);
  actFlipFrameVertical = MakeAction("actFlipFrameVertical", "Flip Frame Vertical", "", "", iiFlipFrameVertical);
  actAddAnimation = MakeAction("actAddAnimation", "Add New Animation", "Add a new animation", "", iiAddAnimation);
  actDeleteEvent = MakeAction("actDeleteEvent", "Delete Event", "Delete Animation Event", "", iiDeleteEvent);
  actModifyEvent = MakeAction("actModifyEvent", "Modify Event", "Modify selected event", "", iiModifyEvent);
  actCopyEvent = MakeAction("actCopyEvent", "Copy Event", "", "", iiCopyEvent);
  actAddSound = MakeAction("actAddSound", "Add Sound", "Add Sound to current frame", "", iiAddSound);
  actRemoveSound = MakeAction("actRemoveSound", "Remove Sound", "Remove sound from current selected frame", "",
                              iiRemoveSound);
  // Help
  actHelp = MakeAction("actHelp", "Content", "Show help", "F1", iiHelp);
  actUpdateHelp = MakeAction("actUpdateHelp", "Update Help", "", "", iiUpdateHelp);
  actWelcomeScreen = MakeAction("actWelcomeScreen", "Welcome Screen", "", "", iiWelcome);
  actContactAuthor = MakeAction("actContactAuthor", "Contact Software Author", "", "", iiWeb);
  actVisitSamples = MakeAction("actVisitSamples", "Visit Deskling Samples Page", "", "", iiWeb);
  actVisitForum = MakeAction("actVisitForum", "Visit Screen Tuvo Forum", "", "", iiWeb);
  actAbout = MakeAction("actAbout", "About", "", "", iiAbout);

  // Cut keeps a shortcut it shares with Exit: closing the editor by a slip of the
  // editing keys would be worse than a missing Exit key.
  auto cutKeepsItsKeys = [this] {
    // Exit is the one to give way: its shortcut is emptied while Cut keeps its own.
    if (!actCut->shortcut().isEmpty() && actCut->shortcut() == actExit->shortcut()) actExit->setShortcut({});
  };
  cutKeepsItsKeys();
  // Shortcuts may change after construction, so the test runs again whenever Cut changes. Clearing
  // the key of Exit changes a different action, so this cannot call itself.
  connect(actCut, &QAction::changed, this, cutKeepsItsKeys);
  // Stays disabled until a preview is started from here or the timer finds a running player.
  actClosePreview->setEnabled(false);
}

// Arranges the existing actions into menus and the toolbar. One action may stand in several places
// and is enabled or disabled in all of them together.
void TfmTuvo::BuildMenus() {
  QMenuBar* bar = menuBar();
  bar->setObjectName(QStringLiteral("TBXToolbar2"));
  QMenu* file = bar->addMenu(QStringLiteral("&File"));
  file->addAction(actNew);
  file->addAction(actNewWizard);
  file->addSeparator();
  file->addAction(actLoad);
  recentMenu_ = file->addMenu(QStringLiteral("Recent Files"));
  recentMenu_->setObjectName(QStringLiteral("TBXRecentFiles"));
  file->addAction(actClose);
  file->addSeparator()->setVisible(false);
  QMenu* hiddenImport = file->addMenu(QStringLiteral("Import"));
  hiddenImport->setObjectName(QStringLiteral("TBXSubmenuItem7"));
  hiddenImport->addAction(actImportKPF);
  hiddenImport->addAction(actImportExecutable);
  // Hiding the menu's own action hides the whole submenu in File; the Import submenu under Tools
  // is the one on show.
  hiddenImport->menuAction()->setVisible(false);
  file->addSeparator();
  file->addAction(actSave);
  file->addAction(actSaveAs);
  file->addAction(actSaveAll);
  file->addAction(actSaveToOldFormat);
  file->addSeparator();
  languageMenu_ = file->addMenu(QStringLiteral("Language"));
  languageMenu_->setObjectName(QStringLiteral("TBXLanguage"));
  languageMenu_->setIcon(DM().ImageList.Icon(iiLanguage));
  file->addSeparator();
  file->addAction(actExit);

  QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
  edit->addAction(actUndo);
  edit->addSeparator();
  edit->addAction(actAddFrames);
  QAction* urlItem = new QAction(edit);  // the Add URL item is hidden; its action stays
  urlItem->setVisible(false);
  edit->addAction(urlItem);
  edit->addAction(actModifyAction);
  edit->addSeparator();
  edit->addAction(actResizeCanvas);
  edit->addSeparator();
  edit->addAction(actCut);
  edit->addAction(actCopy);
  edit->addAction(actPaste);
  edit->addAction(actDelete);
  edit->addSeparator();
  edit->addAction(actGlobalSetting);
  edit->addSeparator();
  edit->addAction(actMoveLeft);
  edit->addAction(actMoveRight);
  edit->addSeparator();
  edit->addAction(actProperties);

  QMenu* run = bar->addMenu(QStringLiteral("&Run"));
  run->addAction(actPreview);
  run->addAction(actPreviewSCR);
  run->addAction(actClosePreview);
  run->addSeparator();
  run->addAction(actBuild);

  QMenu* tools = bar->addMenu(QStringLiteral("&Tools"));
  // Kept in a member because UpdateActionStates enables and disables the submenu entry along with
  // the two actions in it.
  toolsImportMenu_ = tools->addMenu(QStringLiteral("Import"));
  toolsImportMenu_->setObjectName(QStringLiteral("tbximport"));
  toolsImportMenu_->menuAction()->setIcon(DM().ImageList.Icon(iiImport));
  toolsImportMenu_->addAction(actImportExecutable);
  toolsImportMenu_->addAction(actImportfromKPF);

  QMenu* help = bar->addMenu(QStringLiteral("&Help"));
  help->addAction(actHelp);
  help->addAction(actUpdateHelp);
  help->addSeparator();
  help->addAction(actWelcomeScreen);
  help->addAction(actContactAuthor);
  help->addAction(actVisitSamples);
  help->addAction(actVisitForum);
  help->addSeparator();
  help->addAction(actAbout);

  toolbar_ = addToolBar(QStringLiteral("ToolbarMenu"));
  toolbar_->setObjectName(QStringLiteral("ToolbarMenu"));
  // The toolbar can be neither moved nor torn off, so its place is fixed.
  toolbar_->setMovable(false);
  toolbar_->setFloatable(false);
  toolbar_->addAction(actNew);
  toolbar_->addAction(actLoad);
  toolbar_->addAction(actSave);
  toolbar_->addAction(actSaveAll);
  toolbar_->addAction(actUndo);
  toolbar_->addSeparator();
  toolbar_->addAction(actPreview);
  toolbar_->addAction(actClosePreview);
  toolbar_->addSeparator();
  toolbar_->addAction(actBuild);
}

void TfmTuvo::ConnectCommands() {
  connect(actNew, &QAction::triggered, this, [this] {
    // A window that refuses to close cancels the command, so the blank project does not open
    // beside unsaved work.
    if (CloseProjectWindows()) NewProjectWindow(QString());
  });
  connect(actNewWizard, &QAction::triggered, this, &TfmTuvo::NewProjectWithWizard);
  connect(actLoad, &QAction::triggered, this, [this] {
    const QString name = Dialogs().OpenProjectFileName(this, FromAnsi(ReadRegString("KPFDir", "")));
    if (name.isEmpty()) return;
    // Remembered as soon as a file is chosen, whether or not it then opens as a project.
    WriteRegString("KPFDir", ToAnsi(QFileInfo(name).absolutePath()));
    OpenProject(name);
  });
  connect(actSave, &QAction::triggered, this, [this] {
    if (QMdiSubWindow* w = mdi_->activeSubWindow())
      if (auto* project = qobject_cast<TfmProject*>(w->widget())) SaveProject(project);
  });
  connect(actClose, &QAction::triggered, this, [this] {
    if (QMdiSubWindow* w = mdi_->activeSubWindow()) w->close();
  });
  // Goes through closeEvent, so Exit can be refused by a modified project just like closing the
  // window by its frame.
  connect(actExit, &QAction::triggered, this, &QWidget::close);
  // Frame and animation commands act on the active project window.
  auto route = [this](QAction* action, void (TfmProject::*handler)()) {
    connect(action, &QAction::triggered, this, [this, handler] {
      if (QMdiSubWindow* w = mdi_->activeSubWindow())
        if (auto* project = qobject_cast<TfmProject*>(w->widget())) (project->*handler)();
    });
  };
  route(actUndo, &TfmProject::PUUndoClick);
  route(actUpdateHelp, &TfmProject::SBReloadHelpClick);
  route(actCut, &TfmProject::PUCutClick);
  route(actCopy, &TfmProject::PUCopyClick);
  route(actPaste, &TfmProject::PUPasteClick);
  route(actDelete, &TfmProject::PUDeleteClick);
  route(actMoveLeft, &TfmProject::PUMoveLeftClick);
  route(actMoveRight, &TfmProject::PUMoveRightClick);
  route(actRemoveSound, &TfmProject::RemoveFrameSound);
  route(actDeleteEvent, &TfmProject::SBDeleteEventClick);
  route(actAddFrames, &TfmProject::PUAddFrameClick);
  route(actAddURL, &TfmProject::PUAddURLClick);
  route(actModifyAction, &TfmProject::PUAddActionClick);
  route(actResizeCanvas, &TfmProject::ResizeCanvas);
  route(actProperties, &TfmProject::PUPropertiesClick);
  route(actAddAnimation, &TfmProject::SBAddEventClick);
  route(actAddSound, &TfmProject::PUAddSoundClick);
  connect(actCopyEvent, &QAction::triggered, this, [this] {
    if (QMdiSubWindow* w = mdi_->activeSubWindow())
      if (auto* project = qobject_cast<TfmProject*>(w->widget())) project->CopyEvent();
  });
  connect(actWelcomeScreen, &QAction::triggered, this, &TfmTuvo::actWelcomeScreenExecute);
  connect(actAbout, &QAction::triggered, this, &TfmTuvo::actAboutExecute);
  connect(actHelp, &QAction::triggered, this, &TfmTuvo::actHelpExecute);
  connect(actPreview, &QAction::triggered, this, &TfmTuvo::actPreviewExecute);
  connect(actPreviewSCR, &QAction::triggered, this, &TfmTuvo::actPreviewSCRExecute);
  connect(actClosePreview, &QAction::triggered, this, &TfmTuvo::actClosePreviewExecute);
  connect(actImportExecutable, &QAction::triggered, this, &TfmTuvo::actImportExecutableExecute);
  connect(actImportKPF, &QAction::triggered, this, &TfmTuvo::actImportKPFExecute);
  // Both KPF import actions lead to the same handler: the one in the hidden File submenu and the
  // one under Tools.
  connect(actImportfromKPF, &QAction::triggered, this, &TfmTuvo::actImportKPFExecute);
  // The argument is the sort tag: 0 for names only, 1 for the group first.
  connect(actSortByName, &QAction::triggered, this, [this] { actSortByNameExecute(0); });
  connect(actSortByTools, &QAction::triggered, this, [this] { actSortByNameExecute(1); });
  connect(actBuild, &QAction::triggered, this, &TfmTuvo::actBuildExecute);
  connect(actSaveAs, &QAction::triggered, this, &TfmTuvo::actSaveAsExecute);
  connect(actSaveAll, &QAction::triggered, this, &TfmTuvo::actSaveAllExecute);
  connect(actSaveToOldFormat, &QAction::triggered, this, &TfmTuvo::actSaveToOldFormatExecute);
  // The first argument picks the whole animation or the current frame, the second horizontal or
  // vertical.
  connect(actFlipHorizontal, &QAction::triggered, this, [this] { FlipExecute(true, true); });
  connect(actFlipVertical, &QAction::triggered, this, [this] { FlipExecute(true, false); });
  connect(actFlipFrameHorizontal, &QAction::triggered, this, [this] { FlipExecute(false, true); });
  connect(actFlipFrameVertical, &QAction::triggered, this, [this] { FlipExecute(false, false); });
  // Global Setting: the dialog, then its changes to the current animation as one undo step.
  connect(actGlobalSetting, &QAction::triggered, this, [this] {
    if (QMdiSubWindow* w = mdi_->activeSubWindow())
      if (auto* project = qobject_cast<TfmProject*>(w->widget())) RunGlobalSetting(*project, this);
  });
  // The three handlers below call this member at the moment of the click, so a function put here
  // later is used by them too.
  openAddress = [](const std::string& address) { platform::ShellOpen(address); };
  connect(actContactAuthor, &QAction::triggered, this, [this] { openAddress(kContactAddress); });
  connect(actVisitSamples, &QAction::triggered, this, [this] { openAddress(kSamplesAddress); });
  connect(actVisitForum, &QAction::triggered, this, [this] { openAddress(kForumAddress); });
}

void TfmTuvo::NewProjectWithWizard() {
  if (!CloseProjectWindows()) return;
  // The wizard's files lie with the other data files beside the editor.
  const std::string catalogue = FindBesideEditor(GetProgramFolder(), "lib/template.xml");
  // Cuts the 16 characters of "lib/template.xml" off the end: "/opt/tuvo/lib/template.xml" leaves
  // "/opt/tuvo/". The result keeps its trailing slash.
  const std::string folder = catalogue.substr(0, catalogue.size() - std::string("lib/template.xml").size());
  std::unique_ptr<TfmWizard> wizard;
  try {
    // The wizard's constructor may throw, so it is built inside the try but held outside it, where
    // the rest of the method can use it.
    wizard = std::make_unique<TfmWizard>(folder, this);
  } catch (const std::exception& e) {
    AskUser().Message(QString::fromLocal8Bit(e.what()), MessageKind::Error);
    return;
  }
  wizard->OpenAddress = [](const std::string& address) { platform::ShellOpen(address); };
  if (Dialogs().RunModal(*wizard) != QDialog::Accepted) return;
  const QString file = wizard->edLocation->text() + QLatin1Char('/') + wizard->edProjectName->text();
  // The order of the tests matters: the preview is considered only after the new project has
  // opened, and triggered only if the user asked for it and its action is enabled.
  if (OpenProject(file) && wizard->rbPreview->isChecked() && actPreview->isEnabled()) actPreview->trigger();
}

QAction* TfmTuvo::Action(const QString& name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second;
}

// A panel number other than 0 or 1 gives an empty string instead of reading past the array.
QString TfmTuvo::StatusText(int panel) const { return panel >= 0 && panel < 2 ? panels_[panel]->text() : QString(); }

// ---- project windows ----

QMdiSubWindow* TfmTuvo::AddProjectWindow(QWidget* window) {
  QMdiSubWindow* sub = mdi_->addSubWindow(window);
  // Closing destroys the sub-window together with the project in it, so pointers to either must
  // not be kept beyond that.
  sub->setAttribute(Qt::WA_DeleteOnClose);
  // The filter lets the main window see the Close event and report the closing once the project
  // has agreed to it.
  window->installEventFilter(this);
  if (auto* project = qobject_cast<TfmProject*>(window)) {
    // A save function that is already set is respected. Otherwise the project saves through
    // SaveProject, and the false it returns tells the project that nothing was written.
    if (!project->onSaveProject) project->onSaveProject = [this, project] { return SaveProject(project); };
    project->AddMainWindowActions([this](const QString& name) { return Action(name); });
  }
  sub->setWindowIcon(DM().ImageList.Icon(iiEvent));
  sub->showMaximized();  // project windows fill the work area
  mdi_->setActiveSubWindow(sub);
  // The menus were last set for the earlier active window, so they are brought up to date for the
  // new one.
  EditorNotify(window, ecRefresh, -1, -1);
  return sub;
}

// Asks for a name when the project has none. False covers both a cancelled dialog and a failed
// write, and in both cases the title and the recent files stay as they were.
bool TfmTuvo::SaveProject(TfmProject* project) {
  QString name = project->FileName();
  if (name.isEmpty()) {
    name = Dialogs().SaveProjectFileName(this, FromAnsi(ReadRegString("KPFDir", "")));
    if (name.isEmpty()) return false;
    // Only a name without any suffix gets ".kpf"; it is then made absolute, because OpenProject
    // recognises an open file by its absolute path.
    if (QFileInfo(name).suffix().isEmpty()) name += QStringLiteral(".kpf");
    name = QFileInfo(name).absoluteFilePath();
  }
  if (!project->SaveToFile(name)) return false;
  project->setWindowTitle(name);
  AddRecentFile(name);
  return true;
}

std::vector<IProjectWindow*> TfmTuvo::ProjectWindows() const {
  std::vector<IProjectWindow*> out;
  // The cast picks out windows that implement IProjectWindow, so tests can put in ones that are
  // not a TfmProject.
  for (QMdiSubWindow* s : mdi_->subWindowList())
    if (auto* p = dynamic_cast<IProjectWindow*>(s->widget())) out.push_back(p);
  return out;
}

// Finds the project that commands and notifications apply to, or null. A window that is just
// closing is passed over, so the refresh after its closing goes to the next one.
IProjectWindow* TfmTuvo::ActiveProjectWindow() const {
  QMdiSubWindow* active = mdi_->activeSubWindow();
  if (active && active->widget() != closingWindow_)
    if (auto* p = dynamic_cast<IProjectWindow*>(active->widget())) return p;
  const auto stack = mdi_->subWindowList(QMdiArea::StackingOrder);
  // The MDI area may have no active window although projects are open. Qt lists the topmost window
  // last in stacking order, so the search runs from the back.
  for (auto it = stack.rbegin(); it != stack.rend(); ++it)
    if ((*it)->widget() != closingWindow_)
      if (auto* p = dynamic_cast<IProjectWindow*>((*it)->widget())) return p;
  return nullptr;
}

// Asks every window to close, also after one has refused. The result is true only if no project
// window remains, so one refusal is enough to stop a caller that tests it.
bool TfmTuvo::CloseProjectWindows() {
  for (QMdiSubWindow* s : mdi_->subWindowList()) s->close();
  return ProjectWindows().empty();
}

void TfmTuvo::NewProjectWindow(const QString& fileName) {
  auto* project = new TfmProject(fileName);
  project->setWindowTitle(fileName.isEmpty() ? QStringLiteral("NONAME") : fileName);
  // Set before the window is added, so that changes the project reports from then on reach the
  // main window.
  project->Project().OnCommand = Notifier();
  AddProjectWindow(project);
  // About once a month the how-to list offers to update itself.
  const QDate date = QDate::currentDate();
  // This is no true day count, merely a number that grows with the date. 1 February 2024 gives
  // 738760 + 62 + 1 = 738823 and 1 March 738760 + 93 + 1 = 738854.
  const int32_t today = date.year() * 365 + date.month() * 31 + date.day();
  // With 738823 stored, 738853 < 738854 holds on 1 March and the question comes. Without a stored
  // value today stands in for it, and the test fails.
  if (ReadRegInteger("LastHowTo", today) + 30 < today) {
    // A refusal stores today + 2, so the question rests until the number has grown by more than
    // 32.
    if (AskUser().Confirm(QStringLiteral("Update Screen Tuvo Help from Rovalen Website"))) project->SBReloadHelpClick();
    else WriteRegInteger("LastHowTo", today + 2);
  }
}

bool TfmTuvo::OpenProject(const QString& fileName) {
  // Made absolute first, so the same file given by a relative path is still recognised as open.
  const QString path = QFileInfo(fileName).absoluteFilePath();
  for (QMdiSubWindow* s : mdi_->subWindowList())
    if (auto* p = qobject_cast<TfmProject*>(s->widget()); p && p->FileName() == path) {
      // A file that is open already is brought to the front instead of being read again, which
      // would drop its unsaved changes.
      mdi_->setActiveSubWindow(s);
      return true;
    }
  // The file is tested before any window closes, so a wrong name costs the user nothing.
  if (!QFileInfo(path).isFile()) {
    AskUser().Message(FromAnsi(EFOpenError(ToAnsi(path)).what()), MessageKind::Error);
    return false;
  }
  // A file of something else would open as an empty project and be saved over.
  if (!IsProjectFile(path)) {
    AskUser().Message(TranslateQText(QStringLiteral("Error decoding file")) + QStringLiteral(": ") + path,
                      MessageKind::Error);
    return false;
  }
  // Open projects are asked to close first; one that refuses stays open beside the new project.
  CloseProjectWindows();
  auto* project = new TfmProject(path);
  project->setWindowTitle(path);
  project->Project().OnCommand = Notifier();
  AddProjectWindow(project);
  // The reader shows what is wrong with a file itself; a file it could not decode is
  // no project, so its window goes and it stays out of the recent files.
  bool damaged = false;
  // The handler in use can be learned only by replacing it, so it is taken out here and wrapped by
  // the next call.
  const ReportHandler shown = SetReportHandler(nullptr);
  // The wrapper captures local variables by reference, so it must be gone before this method
  // returns; the exceptions are caught below so that the restoring line is reached.
  SetReportHandler([&](ReportKind kind, const std::string& text) {
    // rfind with position 0 tests whether the text begins with these words; other reports are
    // shown but do not count as damage.
    if (text.rfind("Error decoding file", 0) == 0) damaged = true;
    if (shown) shown(kind, text);
    else AskUser().Message(FromAnsi(text), MessageKind::Error);
  });
  try {
    project->LoadFromFile(path);
  } catch (const std::exception& e) {
    // If the wrapper has already shown a decoding error, the exception's text would be a second
    // message for the same fault.
    if (!damaged) AskUser().Message(QString::fromLocal8Bit(e.what()), MessageKind::Error);
    damaged = true;
  }
  SetReportHandler(shown);
  if (damaged) {
    // Without this the half-loaded project could count as modified and hold up its own closing.
    project->SetModified(false);
    // The project's parent is its MDI sub-window. Closing that destroys the project too, so the
    // pointer is not used after this line.
    project->parentWidget()->close();
    return false;
  }
  AddRecentFile(path);
  return true;
}

// Steps in only for the Close event of a project window; all other events take their normal way.
bool TfmTuvo::eventFilter(QObject* watched, QEvent* event) {
  auto* child = qobject_cast<QWidget*>(watched);
  if (event->type() != QEvent::Close || !child || !dynamic_cast<IProjectWindow*>(child))
    return QMainWindow::eventFilter(watched, event);
  // The project window decides first (a modified project may refuse); once it
  // agrees it reports its closing with no sender.
  static_cast<QObject*>(child)->event(event);
  if (event->isAccepted()) {
    auto* project = qobject_cast<TfmProject*>(child);
    const bool fromFile = project && !project->FileName().isEmpty();
    // The window still exists while its closing is reported, so it is marked for
    // ActiveProjectWindow and the save-all test to leave out.
    closingWindow_ = child;
    EditorNotify(nullptr, ecProjectClosed, -1, -1);
    closingWindow_ = nullptr;
    // Rebuilds the recent menu from the stored list; a project that never had a file has no entry
    // there.
    if (fromFile) RecentFilesChanged();
  }
  // The event has been delivered by hand above. Returning true keeps Qt from delivering it again,
  // which would ask the user twice.
  return true;
}

void TfmTuvo::ProjectWindowActivate(QObject* sender) { EditorNotify(sender, ecRefresh, -1, -1); }

CommandNotify TfmTuvo::Notifier() {
  // The function holds a plain pointer to this window, so it must not be called once the main
  // window is gone.
  return [this](const void* sender, uint8_t code, const CommandParam& p1, const CommandParam& p2) {
    EditorNotify(sender, code, p1, p2);
  };
}

// ---- notifications ----

void TfmTuvo::SetEnabled(std::initializer_list<QAction*> actions, bool on) {
  for (QAction* a : actions) a->setEnabled(on);
}

// Turns one notification into the view refreshes it calls for and, for some codes, into an undo
// record. The meaning of the two parameters depends on the code; reading a short stream throws,
// which EditorNotify catches.
void TfmTuvo::NotifyCode(IProjectWindow* p, uint8_t code, const CommandParam& param1, const CommandParam& param2) {
  // Handled before the null test, because closing the last project leaves no active window and its
  // Modified mark must still go.
  if (code == ecProjectClosed) {
    panels_[0]->clear();
    return;
  }
  if (!p) return;
  // A reference into the project: each case overwrites the one record there, so it describes the
  // latest recorded change.
  UndoRecord& undo = p->Undo();
  const int32_t p1 = param1.value;
  const int32_t p2 = param2.value;
  auto drawFrame = [&](int animation, int frame, bool checkerboard) {
    if (p->PlayEnabled()) p->DrawFrame(animation, frame, checkerboard);  // not while playback runs
  };
  switch (code) {
    case ecAddVariable:
      undo.kind = 21;
      undo.a = p1;
      p->Refresh(ProjectView::VariableList);
      p->SetModified(true);
      break;
    case ecModifyVariable:
      undo.kind = 22;
      undo.a = p1;
      // The stream is valid only during the call, so the undo record keeps its own copy.
      undo.stream = CopyStream(param2.stream);
      p->Refresh(ProjectView::VariableList);
      p->SetModified(true);
      break;
    case ecDeleteVariable:
      undo.kind = 23;
      undo.b = p1;
      undo.stream = CopyStream(param2.stream);
      p->Refresh(ProjectView::VariableList);
      p->SetModified(true);
      break;
    case ecSortVariables:
      // Kind 0 means that nothing can be undone, and UpdateActionStates disables Undo for it. The
      // old bytes go too, as they belong to an order of variables that no longer holds.
      undo.kind = 0;
      undo.stream.clear();
      p->Refresh(ProjectView::VariableList);
      p->SetModified(true);
      break;
    case ecAddScript:
    case ecModifyScript:
      // Adding and changing a script differ only in the kind recorded; the refreshes are the same.
      undo.kind = code == ecAddScript ? 19 : 20;
      undo.a = p1;
      undo.stream = CopyStream(param2.stream);
      p->Refresh(ProjectView::ScriptList);
      p->Refresh(ProjectView::ShownAnimation);
      p->SetModified(true);
      break;
    case ecEndUpdate:
      // Sent after larger changes such as sorting, so the views are all refreshed instead of
      // working out which ones are affected.
      p->Refresh(ProjectView::ScriptList);
      p->Refresh(ProjectView::VariableList);
      p->Refresh(ProjectView::Browser);
      p->Refresh(ProjectView::AnimationLists);
      p->Refresh(ProjectView::ShownAnimation);
      p->Refresh(ProjectView::CursorList);
      break;
    case ecSelectFrame:
      // p1 is the animation and p2 the frame; a negative value in either means that no frame is
      // selected.
      if (p1 >= 0 && p2 >= 0) {
        drawFrame(p1, p2, false);
        // Of 3 frames, frame 0 can move only right, frame 2 only left and frame 1 both ways.
        actMoveLeft->setEnabled(p2 > 0);
        actMoveRight->setEnabled(p2 < p->CurrentFrameCount() - 1);
        SetEnabled({actFlipFrameHorizontal, actFlipFrameVertical}, true);
        p->SelectThumbnail(p2);
      } else {
        SetEnabled({actMoveLeft, actMoveRight, actFlipFrameHorizontal, actFlipFrameVertical}, false);
        p->ClearPreview();
      }
      break;
    case ecDeleteFrame:
      p->Refresh(ProjectView::Thumbnails);
      break;
    case ecFrameProperty: {
      p->Refresh(ProjectView::Thumbnails);
      TStream* s = param1.stream;
      // Without a stream the change is not described any further, and the thumbnails refreshed
      // above are enough.
      if (!s || s->Size() == 0) break;
      // The stream holds a letter byte and then an integer id, so the reads must keep this order.
      s->SetPosition(0);
      const uint8_t letter = ReadByte(*s);
      const int32_t id = ReadInteger(*s);
      // Other letters leave the undo record as it was.
      if (letter == 'K' || letter == 'L') {
        undo.kind = letter == 'K' ? 24 : 25;
        undo.a = id;
        undo.b = p2;
      }
      if (p2 == 0) p->Refresh(ProjectView::Browser);
      // The large preview is redrawn only when the changed frame is the one on show.
      if (p->CurrentAnimationIndex() >= 0 && p2 == p->CurrentFrameIndex())
        drawFrame(p->CurrentAnimationIndex(), p2, true);
      break;
    }
    case ecSelectAnimation:
      // Nothing is current, so there is no animation to show or focus.
      if (p->CurrentAnimationIndex() < 0) break;
      p->Refresh(ProjectView::CursorList);
      p->Refresh(ProjectView::ShownAnimation);
      p->FocusAnimationName();
      p->SyncAnimationSelection();
      break;
    case ecAnimationProperty: {
      p->ClearHowTo();
      TStream* s = param1.stream;
      if (!s || s->Size() == 0) break;
      s->SetPosition(0);
      // The letter names the changed property, and what follows it differs: 'A' goes on with an id
      // and a type, 'B' with an id and a name. Each case must read its fields in that order.
      switch (ReadByte(*s)) {
        case 'A': {
          const int32_t id = ReadInteger(*s);
          // The id may belong to an animation that is no longer there; then there is nothing to
          // refresh.
          if (!p->HasAnimationId(id)) break;
          if (p->ShownAnimationId() == id) p->Refresh(ProjectView::ShownAnimation);
          // Read after the shown animation has been refreshed, so a stream that ends after the id
          // still gets that much done.
          const int32_t type = ReadInteger(*s);
          p->AnimationGroupChanged(id, type);
          p->Refresh(ProjectView::Browser);
          break;
        }
        case 'B': {
          const int32_t id = ReadInteger(*s);
          if (id == p->ShownAnimationId()) p->AnimationRenamed(id, ReadString(*s));
          p->Refresh(ProjectView::Browser);
          break;
        }
        case 'E': p->Refresh(ProjectView::ShownAnimation); break;
        case 'H': p->Refresh(ProjectView::Thumbnails); break;
        case 'I':
        case 'J':
          p->Refresh(ProjectView::Thumbnails);
          p->Refresh(ProjectView::Browser);
          break;
        case 'K':
        case 'L':
        case 'M': {
          // The switch has already consumed the letter. Going back to the start lets this shared
          // case read it again and tell the three apart.
          s->SetPosition(0);
          const uint8_t letter = ReadByte(*s);
          const int32_t id = ReadInteger(*s);
          // 'M' needs the same refreshes as the other two but records no undo step.
          if (letter != 'M') {
            undo.kind = letter == 'K' ? 26 : 27;
            undo.a = id;
          }
          p->Refresh(ProjectView::Thumbnails);
          p->Refresh(ProjectView::Browser);
          if (p->CurrentAnimationIndex() >= 0) drawFrame(p->CurrentAnimationIndex(), 0, true);
          break;
        }
        case 'N':
        case 'O':
        case 'P':
        case 'Q':
          p->Refresh(ProjectView::CursorList);
          p->SelectCursorEntry(p->CursorCount() + 1);
          break;
        default: break;
      }
      break;
    }
    case ecDeleteAnimation:
      // With the last animation gone there is no frame left that the preview could go on showing.
      if (p->AnimationCount() == 0) p->ClearPreview();
      p->AnimationDeleted(p1);
      p->Refresh(ProjectView::AnimationNames);
      p->Refresh(ProjectView::Browser);
      break;
    case ecAddAnimation:
      p->ClearHowTo();
      p->Refresh(ProjectView::AnimationLists);
      p->Refresh(ProjectView::Browser);
      break;
    default:  // ecRefresh, ecNothing, ecAddSound, ecProjectLoaded, ecDeleteScript, ecSaved
      break;
  }
}

// The entry point for all change reports, from the projects as well as from this window. Views
// come first and action states second, since the states are read from the project after it has
// been brought up to date. A null sender has a meaning of its own: a project window is closing.
void TfmTuvo::EditorNotify(const void* sender, uint8_t code, const CommandParam& param1,
                           const CommandParam& param2) {
  UpdateLock lock(this);
  IProjectWindow* p = ActiveProjectWindow();
  try {
    NotifyCode(p, code, param1, param2);
  } catch (const EStreamError&) {
    // A short command stream: what was read has been applied; the states below still follow.
  }
  // The views are refreshed without running the event loop here, so a second
  // notification never runs inside this one.
  UpdateActionStates(sender, code, param1.value, param2.value);
}

// Works out the enabled state of the commands afresh from the active project, so no notification
// has to know which ones it affects. Later lines build on earlier ones, so their order counts.
void TfmTuvo::UpdateActionStates(const void* sender, uint8_t code, int32_t param1, int32_t param2) {
  int count = static_cast<int>(ProjectWindows().size());
  // Without a sender a window is closing but is still in the list: of two windows 2 - 1 = 1
  // counts.
  if (!sender) --count;
  IProjectWindow* p = ActiveProjectWindow();
  // With no project left, the commands that need one go off together, and nothing below may touch
  // p.
  if (count <= 0 || !p) {
    SetEnabled({actUpdateHelp, actAddAnimation, actDeleteEvent, actModifyEvent, actCopyEvent, actSaveAll, actClose,
                actSave, actSaveAs, actSaveToOldFormat, actUndo, actCut, actCopy, actPaste, actDelete, actPreview,
                actPreviewSCR, actBuild, actAddSound, actRemoveSound, actProperties, actAddFrames, actAddURL,
                actModifyAction, actMoveLeft, actMoveRight, actFlipFrameVertical, actFlipFrameHorizontal,
                actResizeCanvas, actGlobalSetting, actImportExecutable, actImportfromKPF, actSortByName,
                actSortByTools, actFlipHorizontal, actFlipVertical},
               false);
    toolsImportMenu_->menuAction()->setEnabled(false);
    return;
  }
  p->FilterHowTo(code, param1, param2);
  SetEnabled({actUpdateHelp, actAddAnimation, actDeleteEvent, actModifyEvent, actCopyEvent, actSaveAs,
              actSaveToOldFormat, actClose, actImportExecutable, actImportfromKPF, actSortByName, actSortByTools},
             true);
  toolsImportMenu_->menuAction()->setEnabled(true);
  actUndo->setEnabled(p->Undo().kind != 0);

  const bool current = p->CurrentAnimationIndex() >= 0;
  if (current) {
    p->SetPlayStop(true, false);
    actDeleteEvent->setEnabled(true);
    p->SetBottomCaption(QString());
    SetEnabled({actAddFrames, actAddURL, actResizeCanvas, actGlobalSetting, actFlipHorizontal, actFlipVertical},
               true);
    actCopy->setEnabled(p->CurrentFrameCount() > 0);
    const QMimeData* clip = QApplication::clipboard()->mimeData();
    // Pasting works from a picture on the system clipboard or from a frame the project's own
    // clipboard holds, so either is enough.
    actPaste->setEnabled((clip && clip->hasImage()) || p->FrameClipboardHasFrame());
    actRemoveSound->setEnabled(p->CurrentFrameIndex() >= 0 && p->CurrentFrameHasSound());
  } else {
    SetEnabled({actCopy, actPaste, actRemoveSound, actAddFrames, actAddURL, actResizeCanvas, actGlobalSetting,
                actFlipHorizontal, actFlipVertical},
               false);
    // Animations may exist without one being current. Only a project with none at all loses its
    // event panel and gets the caption.
    if (p->AnimationCount() == 0) {
      p->HideEventPanel();
      p->SetBottomCaption(TranslateQText(QStringLiteral("No animation defined")));
      p->SetPlayStop(false, false);
      SetEnabled({actDeleteEvent, actCopyEvent}, false);
    }
  }
  // Copy is enabled when the current animation has frames. The other frame commands need the same,
  // so they follow its state, which must be settled first.
  const bool copy = actCopy->isEnabled();
  SetEnabled({actDelete, actCut, actProperties, actAddSound, actModifyAction}, copy);

  actSave->setEnabled(p->IsModified());
  panels_[0]->setText(p->IsModified() ? TranslateQText(QStringLiteral("Modified")) : QString());

  actSaveAll->setEnabled(false);
  const auto windows = ProjectWindows();
  // Save All is offered only with more than one project, when at least one is modified and none is
  // still NONAME. The last test matters because actSaveAllExecute passes over projects without a
  // file.
  if (count > 1) {
    bool any = false, noname = false;
    for (IProjectWindow* w : windows) {
      if (w->Window() == closingWindow_) continue;
      any = any || w->IsModified();
      noname = noname || w->Window()->windowTitle() == QLatin1String("NONAME");
    }
    actSaveAll->setEnabled(any && !noname);
  }
  // Set without asking whether a player runs; the timer corrects the two preview actions within
  // about a second.
  SetEnabled({actPreview, actPreviewSCR, actBuild}, true);
  if (current) p->Refresh(ProjectView::MenuPageButtons);
}

// ---- recent files ----

void TfmTuvo::LoadRecentFiles() {
  recentList_.clear();
  // The sample projects serve as the list only while nothing is stored.
  const QString value = FromAnsi(ReadRegString("RecentFiles", ToAnsi(DefaultRecentFiles())));
  QStringList parts = value.split(QLatin1Char(';'));
  // "a.kpf;" splits into the name and an empty part, which is dropped here. An empty value splits
  // into one empty part, so it ends as an empty list and shows None.
  if (!parts.isEmpty() && parts.last().isEmpty()) parts.removeLast();
  recentList_ = parts;
  recentMenu_->clear();
  if (recentList_.isEmpty()) {
    recentMenu_->addAction(TranslateQText(QStringLiteral("None")))->setEnabled(false);
    return;
  }
  for (int i = 0; i < recentList_.size(); ++i) {
    // A missing file gets no menu entry but stays in the list, so it shows up again when its drive
    // or folder returns.
    if (!QFileInfo(recentList_[i]).isFile()) continue;
    QAction* item = recentMenu_->addAction(recentList_[i]);
    item->setData(i);
    connect(item, &QAction::triggered, this, [this, item] { RecentFileClick(item); });
  }
}

void TfmTuvo::WriteRecentFiles(const QStringList& names) { WriteRegString("RecentFiles", ToAnsi(names.join(';'))); }

void TfmTuvo::AddRecentFile(const QString& fileName) {
  // Put in front before the loop, so the newest spelling of a name is the one that is kept.
  recentList_.prepend(fileName);
  QStringList kept;
  for (const QString& name : recentList_) {
    // At most 6 names remain. Adding "A.kpf" to "b.kpf;a.kpf" gives "A.kpf;b.kpf", because the
    // comparison ignores case.
    if (kept.size() == 6) break;
    if (!kept.contains(name, Qt::CaseInsensitive)) kept << name;
  }
  // Stored first, then read back: LoadRecentFiles builds the list and the menu from the stored
  // value alone.
  WriteRecentFiles(kept);
  LoadRecentFiles();
}

void TfmTuvo::RecentFileClick(QAction* item) {
  // The name is copied out first, because rebuilding the menu below destroys its entries.
  const QString name = item->text();
  if (!QFileInfo(name).isFile()) {
    // Gone since the menu was built: say so and drop it from the list.
    AskUser().Message(FromAnsi(EFOpenError(ToAnsi(name)).what()), MessageKind::Error);
    QStringList kept;
    for (const QString& n : recentList_)
      if (n.compare(name, Qt::CaseInsensitive) != 0) kept << n;
    WriteRecentFiles(kept);
    LoadRecentFiles();
    return;
  }
  OpenProject(name);
}

void TfmTuvo::RecentFilesChanged() { LoadRecentFiles(); }

// ---- languages ----

void TfmTuvo::BuildLanguageMenu() {
  ListLanguages(languages_);
  // The built-in language goes in front, so the positions used as menu data count it as 0.
  languages_.insert(languages_.begin(), {"English - Default", ""});
  languageMenu_->clear();
  auto* languageGroup = new QActionGroup(languageMenu_);  // one language at a time
  languageGroup->setExclusive(true);
  const QString chosen = FromAnsi(CurrentLanguageFile());
  for (size_t k = 0; k < languages_.size(); ++k) {
    QAction* item = languageMenu_->addAction(FromAnsi(languages_[k].first));
    item->setCheckable(true);
    languageGroup->addAction(item);
    // The position in languages_, which LanguageClick reads back; the vector must not be reordered
    // while this menu is in use.
    item->setData(static_cast<int>(k));
    item->setChecked(FromAnsi(languages_[k].second).compare(chosen, Qt::CaseInsensitive) == 0);
    connect(item, &QAction::triggered, this, [this, item] { LanguageClick(item); });
  }
}

void TfmTuvo::LanguageClick(QAction* item) {
  for (QAction* a : languageMenu_->actions()) a->setChecked(false);
  item->setChecked(true);
  // Shown before the language file is changed, so the message is asked for while the earlier
  // choice still holds.
  AskUser().Message(TranslateQText(QStringLiteral("Please close application to change setting")) +
                        QLatin1Char('\n') + TranslateQText(QStringLiteral("The new language is used from the next start.")),
                    MessageKind::Information);
  const int k = item->data().toInt();
  // Protects the index below: an entry without a valid position changes nothing.
  if (k < 0 || k >= static_cast<int>(languages_.size())) return;
  // Sets the choice for this run and stores it, because the constructor reads AppLanguage at the
  // next start.
  SetCurrentLanguageFile(languages_[static_cast<size_t>(k)].second);
  WriteRegString("AppLanguage", languages_[static_cast<size_t>(k)].second);
}

// ---- activation, timer, closing ----

void TfmTuvo::FormActivate() {
  // Two ways lead here, the first activation and the timer set on Show, and both may happen. The
  // flag is raised before any dialog opens, as a dialog brings further activations.
  if (activated_) return;
  activated_ = true;
  // value(0) gives an empty string when there are no arguments, so that case needs no test.
  const QString first = arguments_.value(0);
  const bool project = QFileInfo(first).suffix().toUpper() == QLatin1String("KPF");
  // A project on the command line takes the place of the welcome screen; otherwise the stored tick
  // decides.
  if (ReadRegInteger("DONOTSHOW", 0) == 0 && !project) actWelcomeScreenExecute();
  if (project) OpenProject(first);
}

void TfmTuvo::OtherInstanceStarted(const QStringList& arguments) {
  // A minimized window would stay out of sight when raised, so it is restored first.
  if (isMinimized()) showNormal();
  raise();
  activateWindow();
  const QString first = arguments.value(0);
  if (QFileInfo(first).suffix().toUpper() == QLatin1String("KPF")) OpenProject(first);
}

void TfmTuvo::TimerTimer() {
  // Asks for the player itself instead of trusting the last command, so a player that ended
  // without a message is noticed too.
  actClosePreview->setEnabled(previewRunning && previewRunning());
  if (ProjectWindows().empty()) {
    SetEnabled({actPreview, actPreviewSCR}, false);
  } else {
    // Preview and Close Preview exclude each other: while a player runs, no second one can be
    // started from here.
    actPreview->setEnabled(!actClosePreview->isEnabled());
    actPreviewSCR->setEnabled(actPreview->isEnabled());
  }
}

void TfmTuvo::PreviewClosedMessage() {
  // Called when the player announces its end, so the actions change without waiting for the next
  // timer tick.
  actClosePreview->setEnabled(false);
  SetEnabled({actPreview, actPreviewSCR}, true);
}

bool TfmTuvo::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::WindowActivate: {
      // The base class finishes the activation first, because FormActivate may open a modal window
      // and return much later.
      const bool r = QMainWindow::event(event);
      FormActivate();
      return r;
    }
    case QEvent::Show:
      // Without a window manager no activation may ever come; the start still happens.
      QTimer::singleShot(0, this, [this] { FormActivate(); });
      return QMainWindow::event(event);
    case QEvent::StatusTip:  // the application's hint goes into the second panel
      panels_[1]->setText(static_cast<QStatusTipEvent*>(event)->tip());
      // Returning true ends the event here, so the tip is not shown a second time as a temporary
      // status message.
      return true;
    default: return QMainWindow::event(event);
  }
}

void TfmTuvo::closeEvent(QCloseEvent* event) {
  // One project that refuses to close keeps the whole editor open, though others may have closed
  // by then.
  if (!CloseProjectWindows()) {
    event->ignore();
    return;
  }
  event->accept();
}

}  // namespace tuvo
