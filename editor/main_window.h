// The editor's MDI frame window: menus, tool bar, status bar, every action of the
// editor, the recent-files and language menus, the one-second preview poll, and
// EditorNotify, which every project editor reports its changes to.
#pragma once

#include <QMainWindow>
#include <QStringList>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "editor/project_window.h"
#include "model/edit_commands.h"
#include "util/translation.h"

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTimer;
class QToolBar;

namespace tuvo {


class TfmTuvo : public QMainWindow {
  Q_OBJECT
 public:
  // arguments: the command line without the program name.
  explicit TfmTuvo(QStringList arguments, QWidget* parent = nullptr);
  ~TfmTuvo() override;

  // The handler of every project editor's notifications; also called directly.
  void EditorNotify(const void* sender, uint8_t code, const CommandParam& param1, const CommandParam& param2);
  CommandNotify Notifier();
  void ProjectWindowActivate(QObject* sender);

  void LoadRecentFiles();
  void AddRecentFile(const QString& fileName);
  void RecentFileClick(QAction* item);
  void RecentFilesChanged();
  void LanguageClick(QAction* item);

  // The first activation's work; runs once (later calls do nothing).
  void FormActivate();
  // Every second: whether a preview player runs.
  void TimerTimer();
  // WM_USER with SC_CLOSE: a preview player has closed.
  void PreviewClosedMessage();
  // A second start of the editor handed over its command line.
  void OtherInstanceStarted(const QStringList& arguments);

  // Opens a project file in a new project window (the other windows are asked to
  // close first); a file that is already open comes to the front.
  bool OpenProject(const QString& fileName);
  // New Deskling using Wizard: the wizard makes and saves a project, which is opened
  // (and previewed when the user asked for it).
  void NewProjectWithWizard();
  // Menu commands (main_commands.cpp).
  void actSaveAsExecute();
  void actSaveAllExecute();
  void actSaveToOldFormatExecute();
  void actPreviewExecute();
  void actPreviewSCRExecute();
  void actClosePreviewExecute();
  void actImportExecutableExecute();
  void actImportKPFExecute();
  // tag 0: by name; otherwise by event type, then name.
  void actSortByNameExecute(int tag);
  void actBuildExecute();
  void actHelpExecute();
  void actAboutExecute();
  void actWelcomeScreenExecute();
  // Takes animations and sounds of another project into a project window; unset, the
  // project window's own import does (tests replace it).
  std::function<void(TfmProject& target, TKPFEditor& source)> importResources;
  // Flips the current animation, or its current frame, of the active project.
  void FlipExecute(bool wholeAnimation, bool horizontal);
  // Opens a web page of the maker with the desktop's browser (replaced by tests).
  std::function<void(const std::string& address)> openAddress;
  // Runs the installer compiler on a script (replaced by tests).
  std::function<bool(const std::string& compiler, const std::string& script, std::string* why)> runInstallerCompiler;

  // Save Project: a window without a file asks for one first (".kpf" added when the
  // name has no extension). True when the project was written.
  bool SaveProject(TfmProject* project);
  // Adds a project window as an MDI child and wires its activation, saving and closing.
  QMdiSubWindow* AddProjectWindow(QWidget* window);
  std::vector<IProjectWindow*> ProjectWindows() const;
  IProjectWindow* ActiveProjectWindow() const;
  // Asks every project window to close, in MDI order; true when none is left.
  bool CloseProjectWindows();

  QAction* Action(const QString& name) const;
  const std::vector<QAction*>& Actions() const { return actions_; }
  QMenu* RecentFilesMenu() const { return recentMenu_; }
  QMenu* LanguageMenu() const { return languageMenu_; }
  const QStringList& RecentList() const { return recentList_; }
  const LanguageList& Languages() const { return languages_; }
  QString StatusText(int panel) const;

  // Whether a preview player window exists: one titled "Screen Tuvo Viewer"
  // (replaced by tests).
  std::function<bool()> previewRunning;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QAction* MakeAction(const char* name, const char* caption, const char* hint, const char* shortcut, int image);
  void BuildActions();
  void BuildMenus();
  void BuildLanguageMenu();
  void ConnectCommands();
  void SetEnabled(std::initializer_list<QAction*> actions, bool on);
  void NotifyCode(IProjectWindow* p, uint8_t code, const CommandParam& param1, const CommandParam& param2);
  void UpdateActionStates(const void* sender, uint8_t code, int32_t param1, int32_t param2);
  void NewProjectWindow(const QString& fileName);
  void WriteRecentFiles(const QStringList& names);

  QStringList arguments_;
  bool activated_ = false;
  QMdiArea* mdi_ = nullptr;
  QWidget* closingWindow_ = nullptr;  // the project window that reports its closing
  std::vector<QAction*> actions_;
  std::map<QString, QAction*> byName_;
  QMenu* recentMenu_ = nullptr;
  QMenu* languageMenu_ = nullptr;
  QMenu* toolsImportMenu_ = nullptr;
  QToolBar* toolbar_ = nullptr;
  QLabel* panels_[2] = {nullptr, nullptr};
  QTimer* timer_ = nullptr;
  QStringList recentList_;
  LanguageList languages_;

 public:
  // Actions, named as the window's components.
  QAction *actNew, *actNewWizard, *actLoad, *actClose, *actImportKPF, *actSave, *actSaveAs, *actSaveAll,
      *actSaveToOldFormat, *actExit, *actLanguage;
  QAction *actUndo, *actAddFrames, *actAddURL, *actModifyAction, *actResizeCanvas, *actCut, *actCopy, *actPaste,
      *actDelete, *actGlobalSetting, *actMoveLeft, *actMoveRight, *actProperties;
  QAction *actPreview, *actPreviewSCR, *actClosePreview, *actBuild;
  QAction *actImportExecutable, *actSortByName, *actSortByTools, *actImportfromKPF, *actFlipHorizontal,
      *actFlipVertical, *actFlipFrameHorizontal, *actFlipFrameVertical, *actAddAnimation, *actDeleteEvent,
      *actModifyEvent, *actCopyEvent, *actAddSound, *actRemoveSound;
  QAction *actHelp, *actUpdateHelp, *actWelcomeScreen, *actContactAuthor, *actVisitSamples, *actVisitForum,
      *actAbout;
};

// The main window of this run (null before it exists).
TfmTuvo* fmTuvo();

}  // namespace tuvo
