// The script editor: the modal dialog in which the user writes one script, its name,
// trigger and action lines, picked from the action catalogue's tree and given their
// parameters in the parameter panel. It changes the project only through variable
// commands (script-file import, taken back unless the dialog ends with OK), the
// breakpoint list and the next script id a new script takes; the caller applies the
// result through the script commands.
#pragma once

#include <QDialog>
#include <QListWidget>
#include <QTreeWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/script.h"
#include "model/script_edit/script_lines.h"

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QMimeData;
class QPushButton;
class QTimer;
class QToolBar;
class QToolButton;

namespace tuvo {

class TActionScripts;
class TKPFEditor;
class TParameterPanel;
struct TScriptEditorChoice;

// MIME types of a dragged catalogue action and of copied script lines (the
// action-list stream, so another editor process can paste them).
inline constexpr const char* kActionMimeType = "application/x-screentuvo-action";
inline constexpr const char* kScriptLinesMimeType = "application/x-screentuvo-script-lines";

// Where a drop lands relative to the line under the mouse.
enum class TDropPlace { Above, On, Below, End };

class TScriptLineList : public QListWidget {
 public:
  explicit TScriptLineList(QWidget* parent);
  std::function<void(const QMimeData* Data, int Row, TDropPlace Place, bool FromSelf)> OnDrop;
  // A drop at Position of the viewport: the line there and where on it.
  void DropAt(const QPoint& Position, const QMimeData* Data, bool FromSelf);

 protected:
  QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override;
  QStringList mimeTypes() const override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
};

class TScriptActionTree : public QTreeWidget {
 public:
  explicit TScriptActionTree(QWidget* parent);

 protected:
  QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
  QStringList mimeTypes() const override;
};

class TfmScriptEditor : public QDialog {
 public:
  explicit TfmScriptEditor(QWidget* parent = nullptr);
  ~TfmScriptEditor() override;

  // Prepares the dialog for Script (null: a new one) and shows it modally unless it is
  // visible already; the dialog's result.
  int Execute(TKPFEditor& Editor, const TTuvoScript* Script);
  // The preparation alone.
  void Prepare(TKPFEditor& Editor, const TTuvoScript* Script);

  // Filled by the caller before Execute.
  std::vector<std::string> PlayProperties;
  std::function<void(const std::string& Name)> OnNameChange;
  int32_t* RequestingTag = nullptr;  // set to 0 when "[Create New Script]" is chosen

  // What the caller reads after OK.
  std::string ScriptName() const;
  int32_t Trigger() const;
  const TKPFExeActionList& Lines() const { return lines_; }
  // The script's id; a new script's is the one it will take when added.
  int32_t ScriptId() const { return scriptId_; }

  // ---- commands (the actions and buttons run these) ----
  // Adds a line of catalogue item Index before the focused line, or at the end.
  void AddAction(int32_t CatalogueIndex, bool Append = false);
  void InsertActionAt(int32_t CatalogueIndex, int32_t Before);
  void DeleteSelected(bool TakeUndo = true);
  void CutSelected();
  void CopySelected();
  void Paste();
  void MoveUp();
  void MoveDown();
  void MoveSelectedBefore(int32_t Before);
  void CommentSelected(bool Commented);
  void ToggleBreakpoints();
  void Undo();
  void RefreshScript();
  void SyntaxCheck();
  void SaveScriptToFile();
  void LoadScriptFromFile();
  void ApplyParameters();
  void ResetParameters();
  void OkClick();
  void NameChosen(const QString& Text);
  // Selection and focus of the line list as the commands see them.
  void SelectLines(const TLineSelection& Selection, int32_t Focused);
  TLineSelection SelectedLines() const;
  int32_t FocusedLine() const;
  // The text, colour and image a line shows, as the list draws them.
  QString LineText(int Row) const;

  // Widgets by their role.
  QComboBox* CBScriptName;
  QComboBox* CBScriptEvents;
  TScriptActionTree* ScriptTree;
  TScriptLineList* ActionList;
  QLabel* lblError;
  TParameterPanel* PNParameter;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QToolBar* ToolBar;
  QMenu* PUMenu;
  QMenu* PUAddScript;
  QTimer* Timer;
  QAction *actAddScript, *actRefreshScript, *actMoveUp, *actMoveDown, *actSaveScript, *actLoadScript, *actCut,
      *actCopy, *actPaste, *actDelete, *actSyntaxCheck, *actUndo, *actCommentCode, *actUncommentCode,
      *actNewScript, *actToggleBreakpoint;

  void done(int Result) override;
  void reject() override;

 private:
  void BuildActionTree();
  void RebuildList(const TLineSelection& Selection = {}, int32_t Focused = -1);
  void FocusChanged();
  void UpdateActions();
  void SaveUndo();
  void Changed() ;
  void SetEnabledAll(bool Enabled);
  void DropOnList(const QMimeData* Data, int Row, TDropPlace Place, bool FromSelf);
  const TActionScripts& Catalogue() const;
  bool ClipboardHasLines() const;

  TKPFEditor* editor_ = nullptr;
  std::shared_ptr<const TActionScripts> catalogue_;
  TKPFExeActionList lines_;
  TLineUndo undo_;
  int32_t scriptId_ = -1;
  // What the dialog changed in the project that a way out other than OK takes back.
  int32_t firstNewVariableId_ = -1;
  int32_t nextScriptIdAtOpen_ = -1;
  int32_t reservedScriptId_ = -1;
  bool treeBuilt_ = false;
  bool preparing_ = false;
};

// The project dialogs' script editor: fills the dialog from the choice, runs it and on
// OK leaves name, trigger and lines in the choice. After OK on a new script the
// project's next script id is the id the dialog gave it (its breakpoints use it), so
// adding the script through the script command keeps them; after any other way out
// the next script id is what it was before.
bool RunScriptEditor(QWidget* Parent, TScriptEditorChoice& Choice);

// Lines copied by any script editor of this program.
TKPFExeActionList& ScriptClipboard();

}  // namespace tuvo
