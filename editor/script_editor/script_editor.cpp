/*
 * Runs the dialog that edits one script's lines, its name and its event. Prepare loads a script,
 * or reserves an id for a new one, and edits then change lines_, from which RebuildList makes the
 * visible list again. An edit goes in a fixed order: SaveUndo, change lines_, RebuildList,
 * Changed. FocusChanged passes the focused line to the parameter panel and the error label.
 * Breakpoints, script ids and imported variables go straight into the project, so done() settles
 * them on every way out.
 */
#include "editor/script_editor/script_editor.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <map>

#include "editor/action_pictures.h"
#include "editor/data_module.h"
#include "editor/project_dialogs.h"
#include "editor/script_editor/parameter_panel.h"
#include "editor/translate_form.h"
#include "editor/user_prompts.h"
#include "model/action_list.h"
#include "model/breakpoints.h"
#include "model/kpf_editor.h"
#include "model/script_edit/line_check.h"
#include "model/script_edit/script_file.h"
#include "util/settings.h"

namespace tuvo {

namespace {

// Script text is kept as Latin-1 bytes, so Q and S convert both ways without loss for those
// characters. A character outside Latin-1 typed into a box does not survive S.
QString Q(const std::string& s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }
std::string S(const QString& s) { return s.toLatin1().toStdString(); }

std::string Lower(std::string s) {
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // Latin-1 letters above 127 give where char is signed.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Tree leaves carry their index into KPFActionList under this role. Category nodes carry nothing,
// so an invalid QVariant means "not an action"; index 0 is a real action.
constexpr int kCatalogueIndexRole = Qt::UserRole + 1;
const QColor kStripe(240, 240, 240);

QIcon Picture(int index) { return DM().ImageList.Icon(index); }

QByteArray ToQBytes(const std::vector<uint8_t>& b) {
  return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}
std::vector<uint8_t> FromQBytes(const QByteArray& b) {
  return std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(b.constData()),
                              reinterpret_cast<const uint8_t*>(b.constData()) + b.size());
}

// Lets Catalogue() return a reference even before Prepare has run or when the editor has no
// catalogue. The object is static so that the reference stays valid.
const TActionScripts& EmptyCatalogue() {
  static const TActionScripts empty;
  return empty;
}

}  // namespace

// One list for the whole program, so lines copied in one dialog can be pasted in a later one.
// Paste turns to it when the system clipboard has no readable lines.
TKPFExeActionList& ScriptClipboard() {
  static TKPFExeActionList lines;
  return lines;
}

// ---- line list ----

TScriptLineList::TScriptLineList(QWidget* parent) : QListWidget(parent) {
  setObjectName("ActionList");
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setDragDropMode(QAbstractItemView::DragDrop);
  setDefaultDropAction(Qt::MoveAction);
  setAcceptDrops(true);
  setDragEnabled(true);
  setDropIndicatorShown(true);
}

QStringList TScriptLineList::mimeTypes() const { return {kActionMimeType, kScriptLinesMimeType}; }

QMimeData* TScriptLineList::mimeData(const QList<QListWidgetItem*>&) const {
  // The list holds only display items, so UpdateActions leaves the selected lines in the
  // "dragBytes" property, serialised, each time it runs. A drag therefore carries the selection as
  // of the last UpdateActions.
  auto* data = new QMimeData;
  // The dialog knows the lines; the drop from this list moves the selection.
  data->setData(kScriptLinesMimeType, property("dragBytes").toByteArray());
  return data;
}

void TScriptLineList::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasFormat(kActionMimeType) || event->mimeData()->hasFormat(kScriptLinesMimeType))
    event->acceptProposedAction();
  else
    event->ignore();
}

void TScriptLineList::dragMoveEvent(QDragMoveEvent* event) {
  // The base class goes first because it scrolls and draws the drop indicator. It may also refuse
  // the position, so acceptance is set again after it.
  QListWidget::dragMoveEvent(event);
  if (event->mimeData()->hasFormat(kActionMimeType) || event->mimeData()->hasFormat(kScriptLinesMimeType))
    event->acceptProposedAction();
}

// Splits a row into a top quarter (Above), a bottom quarter (Below) and the middle (On). For a row
// with top 40 and height 20 the margin is 5: y 40 to 44 is Above, 45 to 54 is On and 55 to 59 is
// Below. A point under the last row has row -1 and stays End.
void TScriptLineList::DropAt(const QPoint& Position, const QMimeData* Data, bool FromSelf) {
  const int row = indexAt(Position).row();
  TDropPlace place = TDropPlace::End;
  if (row >= 0) {
    const QRect r = visualRect(model()->index(row, 0));
    if (Position.y() - r.top() < r.height() / 4)
      place = TDropPlace::Above;
    else if (r.bottom() - Position.y() < r.height() / 4)
      place = TDropPlace::Below;
    else
      place = TDropPlace::On;
  }
  if (OnDrop) OnDrop(Data, row, place, FromSelf);
}

void TScriptLineList::dropEvent(QDropEvent* event) {
  // source() is this widget only for a drag that began in this very list. A drag from another
  // editor window counts as foreign, so its bytes are read instead of the selection being moved.
  DropAt(event->position().toPoint(), event->mimeData(), event->source() == this);
  // A copy: the list is rebuilt from the lines, the view must not remove rows itself.
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

// ---- action tree ----

TScriptActionTree::TScriptActionTree(QWidget* parent) : QTreeWidget(parent) {
  setObjectName("ScriptTree");
  setHeaderHidden(true);
  setDragEnabled(true);
  setDragDropMode(QAbstractItemView::DragOnly);
}

QStringList TScriptActionTree::mimeTypes() const { return {kActionMimeType}; }

QMimeData* TScriptActionTree::mimeData(const QList<QTreeWidgetItem*>& items) const {
  // Returning null keeps Qt from starting a drag, so category nodes cannot be dropped on the
  // script.
  if (items.isEmpty() || items.front()->childCount() > 0) return nullptr;
  const QVariant index = items.front()->data(0, kCatalogueIndexRole);
  if (!index.isValid()) return nullptr;
  auto* data = new QMimeData;
  // The payload is the catalogue index as decimal text, for example "12", which DropOnList reads
  // back with toInt.
  data->setData(kActionMimeType, QByteArray::number(index.toInt()));
  return data;
}

// ---- dialog ----

TfmScriptEditor::TfmScriptEditor(QWidget* parent) : QDialog(parent) {
  setObjectName("fmScriptEditor");
  setWindowTitle("Script Editor");
  setFont(QFont("Verdana", 8));
  resize(611, 486);

  // Adding each action to the dialog makes its shortcut work there, and also puts it in actions(),
  // which the shortcut context loop below walks.
  auto makeAction = [this](const char* name, const char* caption, const char* hint, bool enabled) {
    auto* a = new QAction(caption, this);
    a->setObjectName(name);
    if (hint) a->setToolTip(hint);
    a->setEnabled(enabled);
    addAction(a);
    return a;
  };
  actAddScript = makeAction("actAddScript", "Add Script", nullptr, true);
  actRefreshScript = makeAction("actRefreshScript", "Refresh Script", nullptr, true);
  actMoveUp = makeAction("actMoveUp", "Move Up", nullptr, false);
  actMoveDown = makeAction("actMoveDown", "Move Down", nullptr, false);
  actSaveScript = makeAction("actSaveScript", "Save Script to file", "Save current script to file", true);
  actLoadScript = makeAction("actLoadScript", "Load Script from file", "Load script from file", true);
  actCut = makeAction("actCut", "Cut", "Cut current selected actions", false);
  actCopy = makeAction("actCopy", "Copy", "Copy Selected Action to clipboard", false);
  actPaste = makeAction("actPaste", "Paste", "Paste action from clipboard", false);
  actDelete = makeAction("actDelete", "Delete", "Delete current selected script", false);
  actSyntaxCheck = makeAction("actSyntaxCheck", "Syntax Check", "Check syntax for error", true);
  actUndo = makeAction("actUndo", "Undo", "Undo last modified script", false);
  actCommentCode = makeAction("actCommentCode", "Comment Code", "Comment current action code", false);
  actUncommentCode = makeAction("actUncommentCode", "Uncomment Code", "Uncomment current action code", false);
  actNewScript = makeAction("actNewScript", "New Script", nullptr, true);
  actToggleBreakpoint = makeAction("actToggleBreakpoint", "Toggle Breakpoint", nullptr, true);
  const std::pair<QAction*, int> icons[] = {
      {actNewScript, iiNew},      {actUndo, iiUndo},         {actCut, iiCut},
      {actCopy, iiCopy},          {actPaste, iiPaste},       {actDelete, iiDelete},
      {actMoveUp, iiMoveLeft},    {actMoveDown, iiMoveRight}, {actCommentCode, iiText},
      {actUncommentCode, iiText}, {actToggleBreakpoint, iiBreakpoint}, {actSaveScript, iiSave},
      {actLoadScript, iiOpen}};
  for (const auto& [a, i] : icons) a->setIcon(Picture(i));
  // The dialog's actions work while the line list has the focus, not in the boxes.
  for (QAction* a : actions()) a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  actCut->setShortcut(QKeySequence::Cut);
  actCopy->setShortcut(QKeySequence::Copy);
  actPaste->setShortcut(QKeySequence::Paste);
  actDelete->setShortcut(QKeySequence::Delete);
  actUndo->setShortcut(QKeySequence::Undo);

  // Left: the catalogue.
  auto* left = new QFrame(this);
  left->setObjectName("PNLeft");
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  auto* leftCaption = new QLabel(" Script List", left);
  leftLayout->addWidget(leftCaption);
  ScriptTree = new TScriptActionTree(left);
  leftLayout->addWidget(ScriptTree);

  // Right: the script.
  auto* right = new QFrame(this);
  right->setObjectName("PNRight");
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  rightLayout->addWidget(new QLabel(" Script Properties", right));
  auto* boxes = new QGridLayout;
  CBScriptName = new QComboBox(right);
  CBScriptName->setObjectName("CBScriptName");
  CBScriptName->setEditable(true);
  // Without NoInsert, pressing Enter on a typed name would add it to the drop-down as if such a
  // script existed.
  CBScriptName->setInsertPolicy(QComboBox::NoInsert);
  CBScriptEvents = new QComboBox(right);
  CBScriptEvents->setObjectName("CBScriptEvents");
  // Captions go in by trigger number, so the box's index is the trigger itself; Trigger() and the
  // setCurrentIndex calls depend on this order.
  for (const char* caption : kTriggerCaptions) CBScriptEvents->addItem(caption);
  boxes->addWidget(new QLabel("Script Name", right), 0, 0);
  boxes->addWidget(CBScriptName, 0, 1);
  boxes->addWidget(new QLabel("Script Event", right), 1, 0);
  boxes->addWidget(CBScriptEvents, 1, 1);
  rightLayout->addLayout(boxes);

  PUAddScript = new QMenu(this);
  PUAddScript->setObjectName("PUAddScript");
  ToolBar = new QToolBar(right);
  ToolBar->setObjectName("ToolBar");
  auto* newScriptButton = new QToolButton(ToolBar);
  newScriptButton->setDefaultAction(actNewScript);
  newScriptButton->setMenu(PUAddScript);
  // A click opens the PUAddScript menu, which BuildActionTree fills, instead of triggering the
  // button's action.
  newScriptButton->setPopupMode(QToolButton::InstantPopup);
  ToolBar->addWidget(newScriptButton);
  ToolBar->addAction(actUndo);
  ToolBar->addAction(actCut);
  ToolBar->addAction(actCopy);
  ToolBar->addAction(actPaste);
  ToolBar->addAction(actDelete);
  ToolBar->addSeparator();
  ToolBar->addAction(actMoveUp);
  ToolBar->addAction(actMoveDown);
  ToolBar->addAction(actCommentCode);
  ToolBar->addAction(actUncommentCode);
  ToolBar->addSeparator();
  ToolBar->addAction(actToggleBreakpoint);
  ToolBar->addSeparator();
  ToolBar->addAction(actSaveScript);
  ToolBar->addAction(actLoadScript);
  rightLayout->addWidget(ToolBar);

  ActionList = new TScriptLineList(right);
  ActionList->setContextMenuPolicy(Qt::CustomContextMenu);
  rightLayout->addWidget(ActionList, 1);
  lblError = new QLabel(right);
  lblError->setObjectName("lblError");
  lblError->setAutoFillBackground(true);
  QPalette errorPalette = lblError->palette();
  errorPalette.setColor(QPalette::WindowText, QColor(255, 0, 0));
  errorPalette.setColor(QPalette::Window, palette().color(QPalette::ToolTipBase));
  lblError->setPalette(errorPalette);
  rightLayout->addWidget(lblError);
  PNParameter = new TParameterPanel(right);
  PNParameter->hide();
  rightLayout->addWidget(PNParameter);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btnOK = new QPushButton("&OK", right);
  btnOK->setObjectName("btnOK");
  // The enabled state of OK doubles as the "something changed" mark: Changed() sets it, Prepare
  // clears it and reject() reads it to decide whether to ask about saving.
  btnOK->setEnabled(false);
  btnOK->setAutoDefault(false);
  btnCancel = new QPushButton("Cancel", right);
  btnCancel->setObjectName("btnCancel");
  btnCancel->setAutoDefault(false);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  rightLayout->addLayout(buttons);

  auto* main = new QHBoxLayout(this);
  main->addWidget(left, 2);
  main->addWidget(right, 5);

  PUMenu = new QMenu(this);
  PUMenu->setObjectName("PUMenu");
  QMenu* addActions = PUMenu->addMenu("Add Script");
  // BuildActionTree finds this menu by its object name and uses the result without a null check,
  // so the two strings must stay the same.
  addActions->setObjectName("TBXAddActions");
  PUMenu->addSeparator();
  PUMenu->addActions({actToggleBreakpoint, actMoveUp, actMoveDown, actCommentCode, actUncommentCode});
  PUMenu->addSeparator();
  PUMenu->addActions({actCut, actCopy, actPaste, actDelete});
  PUMenu->addSeparator();
  PUMenu->addAction(actSyntaxCheck);

  // Started by NameChosen for a new script. The short delay lets the combo box finish handling the
  // choice before Prepare replaces its text.
  Timer = new QTimer(this);
  Timer->setSingleShot(true);
  Timer->setInterval(100);
  connect(Timer, &QTimer::timeout, this, [this] {
    if (editor_) Prepare(*editor_, nullptr);
  });

  connect(actMoveUp, &QAction::triggered, this, [this] { MoveUp(); });
  connect(actMoveDown, &QAction::triggered, this, [this] { MoveDown(); });
  connect(actSaveScript, &QAction::triggered, this, [this] { SaveScriptToFile(); });
  connect(actLoadScript, &QAction::triggered, this, [this] { LoadScriptFromFile(); });
  connect(actCut, &QAction::triggered, this, [this] { CutSelected(); });
  connect(actCopy, &QAction::triggered, this, [this] { CopySelected(); });
  connect(actPaste, &QAction::triggered, this, [this] { Paste(); });
  connect(actDelete, &QAction::triggered, this, [this] { DeleteSelected(); });
  connect(actSyntaxCheck, &QAction::triggered, this, [this] { SyntaxCheck(); });
  connect(actUndo, &QAction::triggered, this, [this] { Undo(); });
  connect(actCommentCode, &QAction::triggered, this, [this] { CommentSelected(true); });
  connect(actUncommentCode, &QAction::triggered, this, [this] { CommentSelected(false); });
  connect(actToggleBreakpoint, &QAction::triggered, this, [this] { ToggleBreakpoints(); });
  connect(actRefreshScript, &QAction::triggered, this, [this] { RefreshScript(); });
  connect(actAddScript, &QAction::triggered, this, [this] {
    if (QTreeWidgetItem* item = ScriptTree->currentItem(); item && item->childCount() == 0)
      if (const QVariant v = item->data(0, kCatalogueIndexRole); v.isValid()) AddAction(v.toInt());
  });
  connect(ScriptTree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    if (item->childCount() > 0) return;
    if (const QVariant v = item->data(0, kCatalogueIndexRole); v.isValid()) AddAction(v.toInt());
  });
  auto folderIcon = [](QTreeWidgetItem* item, bool expanded) {
    if (item->childCount() > 0) item->setIcon(0, Picture(iiFolder));
  };
  connect(ScriptTree, &QTreeWidget::itemExpanded, this, [folderIcon](QTreeWidgetItem* i) { folderIcon(i, true); });
  connect(ScriptTree, &QTreeWidget::itemCollapsed, this, [folderIcon](QTreeWidgetItem* i) { folderIcon(i, false); });
  // Selection and focus are separate in an extended-selection list. A changed selection only needs
  // the actions updated, while a changed current row also reloads the parameter panel.
  connect(ActionList, &QListWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
  connect(ActionList, &QListWidget::currentRowChanged, this, [this] { FocusChanged(); });
  connect(ActionList, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { PUMenu->popup(ActionList->viewport()->mapToGlobal(p)); });
  ActionList->OnDrop = [this](const QMimeData* d, int row, TDropPlace place, bool self) {
    DropOnList(d, row, place, self);
  };
  // activated comes only from a choice by the user, so the setEditText calls in Prepare do not
  // lead back into NameChosen.
  connect(CBScriptName, &QComboBox::activated, this,
          [this](int index) { NameChosen(CBScriptName->itemText(index)); });
  connect(CBScriptName, &QComboBox::editTextChanged, this, [this](const QString& text) {
    // The caller follows every name the box shows, also the one a preparation puts in.
    if (OnNameChange) OnNameChange(S(text));
    if (!preparing_) Changed();
  });
  connect(CBScriptEvents, &QComboBox::currentIndexChanged, this, [this] {
    if (!preparing_) Changed();
  });
  connect(btnOK, &QPushButton::clicked, this, [this] { OkClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
  PNParameter->OnApply = [this] { ApplyParameters(); };
  PNParameter->OnReset = [this] { ResetParameters(); };
  // A copy made in another window or program can enable or disable Paste here while the dialog is
  // open.
  connect(QApplication::clipboard(), &QClipboard::dataChanged, this, [this] { UpdateActions(); });

  // Runs once all fixed widgets exist. The tree and the action menus are filled later, so
  // BuildActionTree translates its own texts.
  TranslateForm(this);
  actPaste->setEnabled(ClipboardHasLines());
}

TfmScriptEditor::~TfmScriptEditor() = default;

const TActionScripts& TfmScriptEditor::Catalogue() const { return catalogue_ ? *catalogue_ : EmptyCatalogue(); }

std::string TfmScriptEditor::ScriptName() const { return S(CBScriptName->currentText()); }
// The result is -1 when no event is chosen, as after "[select none]" or after loading a file with
// an unknown trigger.
int32_t TfmScriptEditor::Trigger() const { return CBScriptEvents->currentIndex(); }

// If the dialog is already on screen it is only loaded with the script and the present result is
// returned; a second modal loop is not started. Otherwise the call lasts until the dialog closes.
int TfmScriptEditor::Execute(TKPFEditor& Editor, const TTuvoScript* Script) {
  Prepare(Editor, Script);
  if (isVisible()) return result();
  return Dialogs().RunModal(*this);
}

// Loads the dialog with Script, or with an empty new script when it is null. It can run several
// times in one session, from Execute, NameChosen and Timer. The event box is left as it is, so
// callers set the trigger themselves.
void TfmScriptEditor::Prepare(TKPFEditor& Editor, const TTuvoScript* Script) {
  // While this is set, the handlers of the name and event boxes do not call Changed, so loading
  // does not count as an edit.
  preparing_ = true;
  SetEnabledAll(true);
  editor_ = &Editor;
  catalogue_ = Editor.ActionCatalogue;
  // Both marks are taken only on the first call. Later calls may come after an import or a
  // reserved id has raised the counters, and done() needs the values from the opening.
  if (firstNewVariableId_ < 0) firstNewVariableId_ = Editor.NextVariableId;
  if (nextScriptIdAtOpen_ < 0) nextScriptIdAtOpen_ = Editor.NextScriptId;
  if (Script) {
    scriptId_ = Script->Id;
    CBScriptName->setEditText(Q(Script->Name));
    CopyActionList(Script->Lines, lines_);
  } else {
    // The new script takes its id now, so breakpoints can be set on its lines.
    if (reservedScriptId_ < 0) {
      CBScriptName->setEditText(Q(NewScriptName(Editor)));
      reservedScriptId_ = Editor.NextScriptId++;
    } else {
      // A later new script in the same session reuses the reserved id. NextScriptId is put back
      // for a moment so that NewScriptName sees the same next id as the first time. With 7
      // reserved and the counter at 8, it sees 7, and the counter is 8 again afterwards.
      const int32_t next = Editor.NextScriptId;
      Editor.NextScriptId = reservedScriptId_;
      CBScriptName->setEditText(Q(NewScriptName(Editor)));
      Editor.NextScriptId = next;
    }
    scriptId_ = reservedScriptId_;
    lines_.clear();
  }
  // Undo must not bring back the lines of the script shown before. This precedes RebuildList,
  // which sets the Undo button from undo_.
  undo_.Clear();
  if (!treeBuilt_) BuildActionTree();
  RebuildList();
  btnOK->setEnabled(false);
  preparing_ = false;
}

// The name box is left out on purpose of this group: after "[select none]" it is the way to pick a
// script again, and Prepare then enables the rest.
void TfmScriptEditor::SetEnabledAll(bool Enabled) {
  CBScriptEvents->setEnabled(Enabled);
  ScriptTree->setEnabled(Enabled);
  ActionList->setEnabled(Enabled);
  actNewScript->setEnabled(Enabled);
}

// Fills the tree and both action menus in one pass over the catalogue. The maps remember the
// category and sub-category nodes already made, so items of one category need not be neighbours in
// the catalogue. Prepare calls it once per dialog.
void TfmScriptEditor::BuildActionTree() {
  treeBuilt_ = true;
  ScriptTree->clear();
  QMenu* menus[] = {PUMenu->findChild<QMenu*>("TBXAddActions"), PUAddScript};
  for (QMenu* m : menus) m->clear();
  std::map<std::string, QTreeWidgetItem*> categories;
  // Sub-category nodes and menus by category and name.
  std::map<std::pair<std::string, std::string>, QTreeWidgetItem*> subNodes;
  std::map<std::string, QMenu*> categoryMenus[2];
  std::map<std::pair<std::string, std::string>, QMenu*> subMenus[2];
  const TKPFActionList& list = Catalogue().KPFActionList;
  for (size_t i = 0; i < list.size(); ++i) {
    const TKPFActionItem& item = list[i];
    // Skipped items still count in i, so the stored index stays a true position in KPFActionList,
    // not a position among the visible entries.
    if (item.Invisible != 0 || item.QC != 1) continue;
    // operator[] puts a null pointer in the map for a new category. Holding it by reference means
    // that the node made below is stored there and found by the next item.
    QTreeWidgetItem*& top = categories[item.Category];
    if (!top) {
      top = new QTreeWidgetItem(ScriptTree, {TranslateQText(Q(item.Category))});
      top->setBackground(0, kStripe);
      top->setFlags(top->flags() & ~Qt::ItemIsDragEnabled);
    }
    QTreeWidgetItem* parent = top;
    if (!item.SubCategory.empty()) {
      // The key holds the category too, so the same sub-category name under two categories gives
      // two separate nodes.
      QTreeWidgetItem*& sub = subNodes[{item.Category, item.SubCategory}];
      if (!sub) {
        sub = new QTreeWidgetItem(top, {TranslateQText(Q(item.SubCategory))});
        sub->setFlags(sub->flags() & ~Qt::ItemIsDragEnabled);
      }
      parent = sub;
    }
    auto* leaf = new QTreeWidgetItem(parent, {TranslateQText(Q(item.Caption))});
    leaf->setData(0, kCatalogueIndexRole, static_cast<int>(i));
    leaf->setIcon(0, Picture(iiFile));
    leaf->setFlags(leaf->flags() | Qt::ItemIsDragEnabled);
    for (int m = 0; m < 2; ++m) {
      QMenu*& categoryMenu = categoryMenus[m][item.Category];
      if (!categoryMenu) {
        categoryMenu = menus[m]->addMenu(Picture(iiFolder), TranslateQText(Q(item.Category)));
      }
      QMenu* target = categoryMenu;
      if (!item.SubCategory.empty()) {
        QMenu*& sub = subMenus[m][{item.Category, item.SubCategory}];
        if (!sub) sub = categoryMenu->addMenu(Picture(iiFolder), TranslateQText(Q(item.SubCategory)));
        target = sub;
      }
      QAction* a = target->addAction(Picture(iiFile), TranslateQText(Q(item.Caption)));
      a->setData(static_cast<int>(i));
      const bool append = m == 1;  // the New Script menu always appends
      // i and append are captured by value because the loop variables are gone when the menu entry
      // is triggered.
      connect(a, &QAction::triggered, this, [this, i, append] { AddAction(static_cast<int32_t>(i), append); });
    }
  }
  // Folder icons wait for a second pass, since under a category only a child count above zero
  // tells a sub-category from an action, and the counts are final only now.
  for (int i = 0; i < ScriptTree->topLevelItemCount(); ++i) {
    QTreeWidgetItem* top = ScriptTree->topLevelItem(i);
    top->setIcon(0, Picture(iiFolder));
    for (int k = 0; k < top->childCount(); ++k)
      if (top->child(k)->childCount() > 0) top->child(k)->setIcon(0, Picture(iiFolder));
  }
}

QString TfmScriptEditor::LineText(int Row) const {
  QListWidgetItem* item = ActionList->item(Row);
  return item ? item->text() : QString();
}

// Throws all list items away and makes them again from lines_, then puts back the given selection
// and focus. Rows and lines_ indices match afterwards, which the index-based methods here depend
// on.
void TfmScriptEditor::RebuildList(const TLineSelection& Selection, int32_t Focused) {
  // Prepare calls this with preparing_ already set, so the old value is restored at the end
  // instead of false.
  const bool wasPreparing = preparing_;
  preparing_ = true;
  // clear() and the selection calls would otherwise fire handlers while the list is half filled.
  // With the signals blocked, FocusChanged has to be called by hand at the end.
  const QSignalBlocker block(ActionList);
  ActionList->clear();
  const TKPF* project = editor_;
  const std::vector<int32_t> levels = IndentLevels(lines_);
  for (size_t i = 0; i < lines_.size(); ++i) {
    const TKPFExeAction& line = *lines_[i];
    auto* item = new QListWidgetItem(ActionList);
    if (project) {
      item->setText(Q(LineDisplayText(line, levels[i], Catalogue(), *project)));
      // CheckLine returns the error text, so an empty string means the line is in order.
      item->setIcon(Picture(CheckLine(line, Catalogue(), *project).empty() ? iiLineOk : iiLineError));
    }
    const bool breakpoint =
        editor_ && BreakPointIndexOf(editor_->Breakpoints, scriptId_, static_cast<int32_t>(i)) >= 0;
    if (line.CommentedOut()) {
      QFont f = item->font();
      f.setItalic(true);
      item->setFont(f);
      item->setForeground(QColor(128, 128, 128));
    }
    // Set after the grey of commented-out lines so that a breakpoint wins: a commented-out line
    // with a breakpoint is red and still italic.
    if (breakpoint) item->setForeground(QColor(255, 0, 0));
    if (i % 2 == 1) item->setBackground(kStripe);
  }
  // item(i) is used without a null check, so the selection first goes through NormalSelection
  // together with the line count.
  for (int32_t i : NormalSelection(Selection, static_cast<int32_t>(lines_.size())))
    ActionList->item(i)->setSelected(true);
  // NoUpdate moves only the focus. The plain setCurrentRow would select this row alone and lose
  // the multiple selection just restored.
  if (Focused >= 0 && Focused < ActionList->count())
    ActionList->setCurrentRow(Focused, QItemSelectionModel::NoUpdate);
  preparing_ = wasPreparing;
  FocusChanged();
}

// Rows are visited from the top, so the result is ascending and free of duplicates. MoveUp and
// MoveDown rely on that for their binary search.
TLineSelection TfmScriptEditor::SelectedLines() const {
  TLineSelection sel;
  for (int i = 0; i < ActionList->count(); ++i)
    if (ActionList->item(i)->isSelected()) sel.push_back(i);
  return sel;
}

// Checked against lines_ as well as the list, because callers use the result directly as an index
// into lines_. The two can differ for a moment, as when NameChosen has cleared lines_ but not yet
// rebuilt the list.
int32_t TfmScriptEditor::FocusedLine() const {
  const int row = ActionList->currentRow();
  return row >= 0 && row < static_cast<int>(lines_.size()) ? row : -1;
}

// The inner block ends the signal blocking before FocusChanged runs, so the panel is loaded once,
// with selection and focus both final.
void TfmScriptEditor::SelectLines(const TLineSelection& Selection, int32_t Focused) {
  {
    const QSignalBlocker block(ActionList);
    ActionList->clearSelection();
    for (int32_t i : NormalSelection(Selection, static_cast<int32_t>(lines_.size())))
      ActionList->item(i)->setSelected(true);
    ActionList->setCurrentRow(Focused, QItemSelectionModel::NoUpdate);
  }
  FocusChanged();
}

// Reloading the panel replaces whatever its boxes hold, so parameter changes not yet applied are
// lost when the focus moves or the list is rebuilt.
void TfmScriptEditor::FocusChanged() {
  const int32_t focused = FocusedLine();
  if (focused >= 0 && editor_) {
    const TKPFExeAction& line = *lines_[static_cast<size_t>(focused)];
    PNParameter->ShowParameterEditors(line, Catalogue(), *editor_, PlayProperties);
    PNParameter->show();
    lblError->setText(Q(CheckLine(line, Catalogue(), *editor_)));
  } else {
    PNParameter->Clear();
    PNParameter->hide();
    lblError->clear();
  }
  UpdateActions();
}

// True if either source that Paste can use has lines. The system format is only checked for
// presence, not read, so damaged data still enables Paste.
bool TfmScriptEditor::ClipboardHasLines() const {
  const QMimeData* data = QApplication::clipboard()->mimeData();
  if (data && data->hasFormat(kScriptLinesMimeType)) return true;
  return !ScriptClipboard().empty();
}

// Brings all edit actions in line with the present focus, selection, clipboard and undo state.
// Comment and uncomment follow the focused line alone, though they act on the whole selection.
void TfmScriptEditor::UpdateActions() {
  const int32_t focused = FocusedLine();
  const TLineSelection sel = SelectedLines();
  const bool has = focused >= 0;
  actDelete->setEnabled(has);
  actCopy->setEnabled(has);
  actCut->setEnabled(has);
  actToggleBreakpoint->setEnabled(has);
  actMoveUp->setEnabled(has && CanMoveUp(sel));
  actMoveDown->setEnabled(has && CanMoveDown(sel, static_cast<int32_t>(lines_.size())));
  // The test of has must come first: focused is -1 without a focus and would index outside lines_.
  const bool commented = has && lines_[static_cast<size_t>(focused)]->CommentedOut();
  actCommentCode->setEnabled(has && !commented);
  actUncommentCode->setEnabled(commented);
  actPaste->setEnabled(ClipboardHasLines());
  actUndo->setEnabled(undo_.CanUndo());
  // What the dragged lines carry to another editor window.
  ActionList->setProperty("dragBytes", ToQBytes(LinesToBytes(CopyLines(lines_, sel))));
}

// Must be called before lines_ changes, as it stores the lines as they are now. Methods call it
// after their early returns, so a refused command leaves the stored state alone.
void TfmScriptEditor::SaveUndo() {
  undo_.Save(lines_);
  actUndo->setEnabled(true);
}

void TfmScriptEditor::Changed() { btnOK->setEnabled(true); }

void TfmScriptEditor::AddAction(int32_t CatalogueIndex, bool Append) {
  // -1 stands for the end of the script. FocusedLine() also gives -1 without a focus, so an
  // insertion then appends too.
  InsertActionAt(CatalogueIndex, Append ? -1 : FocusedLine());
}

void TfmScriptEditor::InsertActionAt(int32_t CatalogueIndex, int32_t Before) {
  const TKPFActionItem* item = ActionItem(Catalogue().KPFActionList, CatalogueIndex);
  if (!item || !editor_) return;
  SaveUndo();
  TKPFExeActionList one;
  one.push_back(NewLineFor(*item));
  const TLineSelection sel = InsertCopies(lines_, Before, one);
  // The new line becomes both selection and focus, so its parameters open at once for editing.
  // front() is valid because exactly one line was inserted.
  RebuildList(sel, sel.front());
  Changed();
}

// With TakeUndo false the stored undo state is left as it was.
void TfmScriptEditor::DeleteSelected(bool TakeUndo) {
  const TLineSelection sel = SelectedLines();
  if (sel.empty()) return;
  if (TakeUndo) SaveUndo();
  DeleteLines(lines_, sel);
  RebuildList();
  Changed();
}

void TfmScriptEditor::CopySelected() {
  const TLineSelection sel = SelectedLines();
  if (sel.empty()) return;
  // The lines go to two places: the program's own list and, as bytes, the system clipboard, where
  // another running editor can read them. setMimeData takes over ownership of data.
  ScriptClipboard() = CopyLines(lines_, sel);
  auto* data = new QMimeData;
  data->setData(kScriptLinesMimeType, ToQBytes(LinesToBytes(ScriptClipboard())));
  QApplication::clipboard()->setMimeData(data);
  actPaste->setEnabled(true);
}

void TfmScriptEditor::CutSelected() {
  CopySelected();
  DeleteSelected(false);
}

// Inserts before the focused line, or at the end without a focus. Lines on the system clipboard
// come first. If there are none, for instance because text was copied since, the program's own
// list is used.
void TfmScriptEditor::Paste() {
  TKPFExeActionList source;
  const QMimeData* data = QApplication::clipboard()->mimeData();
  bool fromSystem = false;
  if (data && data->hasFormat(kScriptLinesMimeType)) {
    try {
      source = LinesFromBytes(FromQBytes(data->data(kScriptLinesMimeType)));
      // Set only after LinesFromBytes has returned, so a failed read leaves it false and the own
      // copy is chosen.
      fromSystem = true;
    } catch (const EStreamError&) {
      // Damaged lines from elsewhere: this program's own copy still counts.
    }
  }
  const TKPFExeActionList& lines = fromSystem ? source : ScriptClipboard();
  if (lines.empty()) return;
  SaveUndo();
  const TLineSelection sel = InsertCopies(lines_, FocusedLine(), lines);
  RebuildList(sel, sel.front());
  Changed();
}

void TfmScriptEditor::MoveUp() {
  const TLineSelection sel = SelectedLines();
  if (!CanMoveUp(sel)) return;
  SaveUndo();
  const int32_t focused = FocusedLine();
  const TLineSelection after = MoveLinesUp(lines_, sel);
  const bool focusMoved = std::binary_search(sel.begin(), sel.end(), focused);
  // The focus follows its line if that line is part of the selection: with rows 2 and 3 selected
  // and the focus on 3, the focus goes to 2. A focus outside the selection keeps its row number.
  RebuildList(after, focusMoved ? focused - 1 : focused);
  Changed();
}

void TfmScriptEditor::MoveDown() {
  const TLineSelection sel = SelectedLines();
  if (!CanMoveDown(sel, static_cast<int32_t>(lines_.size()))) return;
  SaveUndo();
  const int32_t focused = FocusedLine();
  const TLineSelection after = MoveLinesDown(lines_, sel);
  const bool focusMoved = std::binary_search(sel.begin(), sel.end(), focused);
  RebuildList(after, focusMoved ? focused + 1 : focused);
  Changed();
}

// Before is a row number counted before the move, with the selected lines still in place; the line
// count means the end.
void TfmScriptEditor::MoveSelectedBefore(int32_t Before) {
  const TLineSelection sel = SelectedLines();
  if (sel.empty()) return;
  SaveUndo();
  const TLineSelection after = MoveLinesBefore(lines_, sel, Before);
  RebuildList(after, after.front());
  Changed();
}

// Handles three kinds of drop: a catalogue action, this list's own lines and lines from another
// window. Row is -1 when Place is End, so each branch tests End before it uses Row.
void TfmScriptEditor::DropOnList(const QMimeData* Data, int Row, TDropPlace Place, bool FromSelf) {
  const int32_t count = static_cast<int32_t>(lines_.size());
  if (Data->hasFormat(kActionMimeType)) {
    bool ok = false;
    const int index = Data->data(kActionMimeType).toInt(&ok);
    if (!ok) return;
    const int32_t before = Place == TDropPlace::End ? count : Place == TDropPlace::Below ? Row + 1 : Row;
    InsertActionAt(index, before);
    return;
  }
  if (!Data->hasFormat(kScriptLinesMimeType)) return;
  if (FromSelf) {
    // Own lines dropped on a row go behind it, while actions and foreign lines go in front.
    // Dropped on row 4, own lines are moved before 5 and an action is inserted before 4.
    const int32_t before = Place == TDropPlace::End ? count : Place == TDropPlace::Above ? Row : Row + 1;
    MoveSelectedBefore(before);
    return;
  }
  TKPFExeActionList source;
  try {
    source = LinesFromBytes(FromQBytes(Data->data(kScriptLinesMimeType)));
  } catch (const EStreamError&) {
    // Unreadable bytes end the drop before SaveUndo, so neither the lines nor the undo state
    // change. Unlike Paste, there is no second source to turn to.
    return;
  }
  if (source.empty()) return;
  SaveUndo();
  const int32_t before = Place == TDropPlace::End ? count : Place == TDropPlace::Below ? Row + 1 : Row;
  const TLineSelection sel = InsertCopies(lines_, before, source);
  RebuildList(sel, sel.front());
  Changed();
}

// Gives all selected lines the same state, even if they were mixed before. Line positions stay the
// same, so the old selection and focus can be restored as they are.
void TfmScriptEditor::CommentSelected(bool Commented) {
  const TLineSelection sel = SelectedLines();
  if (sel.empty()) return;
  SaveUndo();
  const int32_t focused = FocusedLine();
  SetCommented(lines_, sel, Commented);
  RebuildList(sel, focused);
  Changed();
}

void TfmScriptEditor::ToggleBreakpoints() {
  if (!editor_) return;
  const TLineSelection sel = SelectedLines();
  const int32_t focused = FocusedLine();
  // Breakpoints live in the project under script id and line index, not in lines_, so this takes
  // effect at once and no undo state is saved.
  for (int32_t i : sel) ToggleBreakpoint(editor_->Breakpoints, scriptId_, i);
  RebuildList(sel, focused);
  Changed();
}

void TfmScriptEditor::Undo() {
  if (!undo_.Undo(lines_)) return;
  RebuildList();
  actUndo->setEnabled(false);
}

// Both arguments are evaluated before RebuildList clears the list, so the present selection
// survives the rebuild.
void TfmScriptEditor::RefreshScript() { RebuildList(SelectedLines(), FocusedLine()); }

void TfmScriptEditor::SyntaxCheck() {
  const int32_t focused = FocusedLine();
  if (focused < 0 || !editor_) return;
  lblError->setText(Q(CheckLine(*lines_[static_cast<size_t>(focused)], Catalogue(), *editor_)));
}

// Takes the panel's values into the focused line. Messages are shown to the user but do not stop
// the change.
void TfmScriptEditor::ApplyParameters() {
  const int32_t focused = FocusedLine();
  if (focused < 0 || !editor_) return;
  std::vector<std::string> messages;
  // The tokens are read before RebuildList, which sets the panel up anew from the line and would
  // overwrite the boxes.
  std::vector<uint8_t> bytes = PNParameter->Tokens(messages);
  for (const std::string& m : messages) AskUser().Message(Q(m), MessageKind::Error);
  SaveUndo();
  TKPFExeAction& line = *lines_[static_cast<size_t>(focused)];
  line.Params = std::move(bytes);
  // The stored display text and image belong to the old parameters, so they are dropped together
  // with them.
  line.DisplayText.clear();
  line.ImageIndex = -1;
  RebuildList(SelectedLines(), focused);
  PNParameter->ApplyButton()->setEnabled(false);
  Changed();
}

void TfmScriptEditor::ResetParameters() {
  const int32_t focused = FocusedLine();
  if (focused < 0 || !editor_) return;
  // The line still holds its old values until Apply, so loading the panel from it again undoes
  // what was typed.
  PNParameter->ShowParameterEditors(*lines_[static_cast<size_t>(focused)], Catalogue(), *editor_, PlayProperties);
}

namespace {

// The folder last used for saving or loading a script, or "Scripts" beside the program if none has
// been stored yet.
std::string ScriptsFolder() {
  const std::string fallback = S(QDir(QCoreApplication::applicationDirPath()).filePath("Scripts"));
  return ReadRegString("ScriptsDir", fallback);
}

std::string WithKsfExtension(const std::string& name) {
  const QString q = Q(name);
  // Only a name without a suffix is extended: "intro" becomes "intro.KSF", while "intro.txt" and
  // "my.script" are kept.
  return QFileInfo(q).suffix().isEmpty() ? name + ".KSF" : name;
}

const char* const kScriptFilter = "Screen Tuvo Script Files (*.KSF)|*.KSF";

}  // namespace

// Writes the dialog's present lines, name and event, including edits not yet confirmed with OK.
// Values still waiting for Apply in the panel are not part of lines_ and are left out.
void TfmScriptEditor::SaveScriptToFile() {
  if (!editor_) return;
  const QString chosen = Dialogs().AskFileName(this, FileQuestion::Save, Q(ScriptsFolder()), kScriptFilter);
  if (chosen.isEmpty()) return;
  const std::string file = WithKsfExtension(S(chosen));
  try {
    // The script is built in memory first, so an error while writing it out does not touch a file
    // already on disk.
    TMemoryStream out;
    WriteScriptFile(out, ScriptName(), Trigger(), lines_, *editor_);
    out.SaveToFile(file);
    // Comes after the save, so a failed attempt does not change the remembered folder.
    WriteRegString("ScriptsDir", S(QFileInfo(Q(file)).absolutePath()));
  } catch (const std::exception&) {
    AskUser().Message(Q("Error in saving file " + file), MessageKind::Error);
  }
}

void TfmScriptEditor::LoadScriptFromFile() {
  if (!editor_) return;
  const QString chosen = Dialogs().AskFileName(this, FileQuestion::Open, Q(ScriptsFolder()), kScriptFilter);
  if (chosen.isEmpty()) return;
  const std::string file = S(chosen);
  try {
    TMemoryStream in;
    in.LoadFromFile(file);
    TScriptFile script;
    ReadScriptFile(in, script);
    // The file is whole: only now does anything of the dialog or the project change.
    SaveUndo();
    // Must come before script.Lines is moved into lines_, as it works on these lines too.
    // Variables added here are taken back by done() unless the dialog ends with OK.
    ImportScriptVariables(*editor_, script.Lines, script.Variables);
    preparing_ = true;
    CBScriptName->setEditText(Q(script.Name));
    // A trigger outside 0 to kTriggerCount - 1 leaves the event box with nothing chosen.
    CBScriptEvents->setCurrentIndex(script.Trigger >= 0 && script.Trigger < kTriggerCount ? script.Trigger : -1);
    preparing_ = false;
    lines_ = std::move(script.Lines);
    WriteRegString("ScriptsDir", S(QFileInfo(chosen).absolutePath()));
  } catch (const std::exception&) {
    // The error may have come while preparing_ was set. Left on, it would keep later edits of the
    // name and event from enabling OK.
    preparing_ = false;
    AskUser().Message(TranslateQText("Error in loading file") + " " + chosen, MessageKind::Error);
    RebuildList();
    return;
  }
  RebuildList();
  Changed();
}

// Closes with Accepted only if the name is valid and no parameter change is left open. Yes applies
// the change first, No closes the whole dialog as Rejected, and any other answer keeps it open.
void TfmScriptEditor::OkClick() {
  if (!IsValidScriptName(ScriptName())) {
    AskUser().Message(TranslateQText("Invalid script name"), MessageKind::Error);
    CBScriptName->setFocus();
    return;
  }
  if (PNParameter->Pending()) {
    switch (AskUser().Choose(TranslateQText("Apply script changes"))) {
      case UserAnswer::Yes:
        ApplyParameters();
        break;
      case UserAnswer::No:
        btnOK->setEnabled(false);
        done(QDialog::Rejected);
        return;
      default:
        return;
    }
  }
  btnOK->setEnabled(false);
  done(QDialog::Accepted);
}

// Cancel, Escape and the window's close button all arrive here. With unsaved changes, Yes goes
// through OkClick, which may still keep the dialog open, for example over an invalid name. An
// answer other than Yes or No returns to editing.
void TfmScriptEditor::reject() {
  if (btnOK->isEnabled()) {
    switch (AskUser().Choose(TranslateQText("Save script"))) {
      case UserAnswer::Yes:
        OkClick();
        return;
      case UserAnswer::No:
        btnOK->setEnabled(false);
        break;
      default:
        return;
    }
  }
  done(QDialog::Rejected);
}

// Both OK and reject() end here, so the project's ids, variables and breakpoints are settled in
// this one place. Say the dialog opened with next id 7 and reserved it, raising the counter to 8.
// Cancelling or accepting the new script puts it back to 7; accepting an existing script chosen
// later leaves it at 8.
void TfmScriptEditor::done(int Result) {
  if (editor_) {
    // True only if the accepted script is the new one; the user may have reserved an id and then
    // switched to an existing script.
    const bool keptNew = Result == QDialog::Accepted && reservedScriptId_ >= 0 && scriptId_ == reservedScriptId_;
    if (Result != QDialog::Accepted) {
      // Every way out but OK takes back the variables an import added.
      RemoveImportedVariables(*editor_, firstNewVariableId_);
    }
    // The reserved id gets no script in this case, so breakpoints set under it are removed.
    // Otherwise they would attach to whichever script receives that id later.
    if (reservedScriptId_ >= 0 && !keptNew) {
      auto& bps = editor_->Breakpoints;
      bps.erase(std::remove_if(bps.begin(), bps.end(),
                               [&](const TKPFBreakPointItem& b) {
                                 return b.MessageID == TKPFEvent::OnExecuteScript && b.Param1 == reservedScriptId_;
                               }),
                bps.end());
      if (Result != QDialog::Accepted) editor_->NextScriptId = nextScriptIdAtOpen_;
    }
    // The caller adds the new script with the next id: the one its breakpoints use.
    if (keptNew) editor_->NextScriptId = reservedScriptId_;
  }
  QDialog::done(Result);
}

// Switches the dialog to the entry picked in the name list, replacing the lines shown so far. A
// name that matches no script empties the list, and the two bracketed entries then do their own
// work.
void TfmScriptEditor::NameChosen(const QString& Text) {
  if (!editor_) return;
  if (TTuvoScript* script = editor_->ScriptByName(S(Text))) {
    Prepare(*editor_, script);
    // Prepare has cleared the flag again, so it is set once more to keep the script's own event
    // from counting as an edit.
    preparing_ = true;
    CBScriptEvents->setCurrentIndex(script->Trigger >= 0 && script->Trigger < kTriggerCount ? script->Trigger : 0);
    preparing_ = false;
    return;
  }
  lines_.clear();
  RebuildList();
  const std::string lower = Lower(S(Text));
  if (lower == "[select none]") {
    // preparing_ is not set here, so dropping a chosen event counts as a change and enables OK.
    CBScriptEvents->setCurrentIndex(-1);
    SetEnabledAll(false);
  } else if (lower == "[create new script]") {
    if (RequestingTag) *RequestingTag = 0;
    // Prepare runs from the timer, after this handler has returned, and gives the dialog a new
    // name and an empty script.
    Timer->start();
  }
}

// Shows the editor for Choice and returns true only on OK. Name, Trigger and Lines of Choice are
// written only then, so a cancelled dialog leaves them as they were.
bool RunScriptEditor(QWidget* Parent, TScriptEditorChoice& Choice) {
  if (!Choice.Editor) return false;
  TfmScriptEditor dialog(Parent);
  // Filled before OnNameChange is set, because the first item added to an empty box becomes its
  // current text and would be reported to the caller as a chosen name.
  for (const std::string& name : Choice.Names) dialog.CBScriptName->addItem(Q(name));
  dialog.PlayProperties = Choice.PlayProperties;
  dialog.OnNameChange = Choice.OnNameChange;
  dialog.RequestingTag = Choice.ChooserTag;
  // Done before Execute because Prepare does not touch the event box. Any change this marks is
  // cleared when Prepare disables OK.
  dialog.CBScriptEvents->setCurrentIndex(Choice.Trigger >= 0 && Choice.Trigger < kTriggerCount ? Choice.Trigger : 0);
  if (dialog.Execute(*Choice.Editor, Choice.Script) != QDialog::Accepted) return false;
  Choice.Name = dialog.ScriptName();
  Choice.Trigger = dialog.Trigger();
  // The lines belong to the dialog, which is destroyed on return, so they are copied out first.
  CopyActionList(dialog.Lines(), Choice.Lines);
  return true;
}

}  // namespace tuvo
