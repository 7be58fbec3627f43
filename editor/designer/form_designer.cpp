/*
 * Runs the form designer window, where a form and its objects are placed, edited, previewed and
 * saved. The design, its selection and its Modified flag live in design_; canvas callbacks,
 * actions and the inspector change it, and the handlers then bring the object list, the inspector
 * and the canvas back in line, with RepaintDesign also updating the actions. RunFormDesigner gives
 * the order of use: set the members, read the records if there are any, call Prepare, then show
 * the window. The caller's choice changes only after a save.
 */
#include "editor/designer/form_designer.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QToolBar>
#include <QVBoxLayout>

#include "editor/designer/design_canvas.h"
#include "editor/designer/object_inspector.h"
#include "editor/project_dialogs.h"
#include "editor/translate_form.h"
#include "editor/user_prompts.h"
#include "editor/widgets/balloon_hint.h"
#include "model/kpf_editor.h"
#include "player/forms/custom_form.h"

namespace tuvo::editor {

namespace {

QString Text8(const std::string& s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }
std::string From8(const QString& s) { return s.toLatin1().toStdString(); }

// The name becomes the action's object name. An empty hint is handed to MakeAction as null, so no
// tips are set and Qt falls back to the text for the tool tip.
struct ToolItem {
  const char* name;
  const char* text;
  const char* hint;
};
// By tool number.
constexpr ToolItem kTools[kToolCount] = {
    {"TBXItem1", "Label", "Create text label on your form"},
    {"TBXItem2", "Image", "Show an image on your form"},
    {"TBXItem3", "Edit", "Create standard text entry field"},
    {"TBXItem4", "Button", "Create standard button for your form"},
    {"TBXItem5", "ComboBox", "Create a drop down menu for your form"},
    {"TBXItem6", "RadioGroup", ""},
    {"TBXItem7", "ListBox", ""},
    {"TBXItem8", "CheckBox", ""},
    {"TBXItem9", "Memo", ""},
    {"TBXItem10", "HTML", "Show HTML viewer in your form this function required Internet Explorer"},
    {"TBXItem11", "Flash", "Show Flash Player on your form this function required Macromedia Flash Player"},
    {"SelectMode", "Select",
     "Select or resize object mode please use the left button to put object on your form"},
    {"TBXItem15", "Bevel", ""},
    {"TBXItem16", "Button Image", "Create shapeless button"},
};

QAction* MakeAction(QObject* owner, const char* name, const char* text, const char* hint = nullptr) {
  auto* a = new QAction(QString::fromLatin1(text), owner);
  a->setObjectName(QString::fromLatin1(name));
  if (hint) {
    a->setStatusTip(QString::fromLatin1(hint));
    a->setToolTip(QString::fromLatin1(hint));
  }
  return a;
}

}  // namespace

TfmEditForm::TfmEditForm(QWidget* parent) : QDialog(parent) {
  setObjectName("fmEditForm");
  setWindowTitle(QStringLiteral("Dynamic Form Editor"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  // The menus, the tool bar and the context menu share these action objects, so enabling one in
  // UpdateActions takes effect wherever it appears.
  actDeleteObject = MakeAction(this, "actDeleteObject", "Delete Object", "Delete current selected object");
  actSaveForm = MakeAction(this, "actSaveForm", "Save Form");
  actPreviewForm = MakeAction(this, "actPreviewForm", "Preview Form");
  actSendtoback = MakeAction(this, "actSendtoback", "Send to back");
  actBringToFront = MakeAction(this, "actBringToFront", "Bring to Front");
  connect(actDeleteObject, &QAction::triggered, this, [this] { DeleteObject(); });
  connect(actSaveForm, &QAction::triggered, this, [this] { SaveForm(); });
  connect(actPreviewForm, &QAction::triggered, this, [this] { PreviewForm(); });
  connect(actSendtoback, &QAction::triggered, this, [this] { SendToBack(); });
  connect(actBringToFront, &QAction::triggered, this, [this] { BringToFront(); });

  auto* menu = new QMenuBar(this);
  QMenu* formMenu = menu->addMenu(QStringLiteral("&Form"));
  formMenu->addAction(actSaveForm);
  formMenu->addAction(actPreviewForm);
  QMenu* objectMenu = menu->addMenu(QStringLiteral("&Object"));
  objectMenu->addAction(actDeleteObject);
  objectMenu->addAction(actSendtoback);
  objectMenu->addAction(actBringToFront);
  layout->setMenuBar(menu);

  auto* top = new QWidget(this);
  top->setObjectName("PNTop");
  top->setAutoFillBackground(true);
  QPalette white = top->palette();
  white.setColor(QPalette::Window, Qt::white);
  top->setPalette(white);
  auto* topLayout = new QVBoxLayout(top);
  auto* title = new QLabel(QStringLiteral("Create dynamic form"), top);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  topLayout->addWidget(title);
  topLayout->addWidget(new QLabel(
      QStringLiteral("With this tools you can design your own form for being used on your Deskling application."), top));
  layout->addWidget(top);

  CurrentObject = new QToolBar(this);
  CurrentObject->setObjectName("CurrentObject");
  // The group is exclusive, so checking one tool unchecks the one before, and the rest of the code
  // only ever calls setChecked(true).
  auto* group = new QActionGroup(this);
  for (int t = 0; t < kToolCount; ++t) {
    const ToolItem& item = kTools[t];
    QAction* a = MakeAction(this, item.name, item.text, *item.hint ? item.hint : nullptr);
    a->setCheckable(true);
    a->setData(t);
    group->addAction(a);
    CurrentObject->addAction(a);
    connect(a, &QAction::triggered, this, [this, t] { SelectTool(t); });
    // Actions are added in tool order, so the index in ToolItems is the tool number; SelectTool
    // and Prepare rely on that.
    ToolItems.push_back(a);
  }
  CurrentObject->addSeparator();
  CurrentObject->addAction(actSaveForm);
  CurrentObject->addAction(actPreviewForm);
  layout->addWidget(CurrentObject);

  auto* body = new QHBoxLayout;
  auto* left = new QWidget(this);
  left->setObjectName("PNProperties");
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->addWidget(new QLabel(QStringLiteral(" Object Properties"), left));
  CBObjects = new QComboBox(left);
  CBObjects->setObjectName("CBObjects");
  leftLayout->addWidget(CBObjects);
  Properties = new TObjectInspector(left);
  leftLayout->addWidget(Properties);
  left->setFixedWidth(260);
  body->addWidget(left);

  PNFormPreview = new QScrollArea(this);
  PNFormPreview->setObjectName("PNFormPreview");
  PNFormPreview->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  QPalette back = PNFormPreview->palette();
  back.setColor(QPalette::Window, ColorToQColor(16776176));
  PNFormPreview->setPalette(back);
  PNFormPreview->setBackgroundRole(QPalette::Window);
  // The canvas keeps a reference to design_ and draws from it directly; the scroll area takes the
  // widget over in setWidget below.
  Canvas = new TDesignCanvas(design_);
  Canvas->setObjectName("Preview");
  PNFormPreview->setWidget(Canvas);
  body->addWidget(PNFormPreview, 1);
  layout->addLayout(body, 1);

  PU = new QMenu(this);
  PU->setObjectName("PU");
  PU->addAction(actDeleteObject);
  PU->addAction(actSendtoback);
  PU->addAction(actBringToFront);

  Canvas->OnPress = [this](int x, int y) { CanvasPress(x, y); };
  Canvas->OnMove = [this](bool held, int x, int y) { CanvasMove(held, x, y); };
  Canvas->OnRelease = [this] { CanvasRelease(); };
  Canvas->OnNudge = [this](int dx, int dy) { CanvasNudge(dx, dy); };
  Canvas->OnDeleteKey = [this] {
    // The key is ignored while an object is being placed and when none is selected; DeleteObject
    // still asks before it deletes.
    if (!design_.Placing && design_.Selected()) DeleteObject();
  };
  Canvas->OnContextMenu = [this](const QPoint& at) { PU->popup(at); };

  // The activated signal comes from the user's choice alone, so the setCurrentIndex calls in this
  // class do not come back into ChooseListEntry.
  connect(CBObjects, &QComboBox::activated, this, [this](int index) { ChooseListEntry(index); });
  Properties->ScriptName = [this](int32_t id, std::string& name) { name = ScriptName(id); };
  Properties->OnEditScript = [this](int32_t& id) { return EditScript(id); };
  // An edit in the inspector may have changed the name, so the object's list entry is rewritten in
  // place. Filling the list again would lose the current entry.
  Properties->OnChanged = [this] {
    if (TMyObject* o = Properties->Inspected()) {
      const int entry = design_.ListIndexOf(o);
      if (entry >= 0 && entry < CBObjects->count()) CBObjects->setItemText(entry, Text8(o->Name));
    }
    design_.Modified = true;
    RepaintDesign();
  };

  resize(900, 560);
  QList<QAction*> listed = {actDeleteObject, actSaveForm, actPreviewForm, actSendtoback, actBringToFront};
  for (QAction* a : ToolItems) listed << a;
  TranslateActions(listed);
  TranslateForm(this);
  design_.NewLabelCaption = From8(TranslateQText(QStringLiteral("Enter Text")));
}

// Members such as design_ are destroyed before Qt deletes the child widgets, so the inspector must
// let go of its object while that object still exists.
TfmEditForm::~TfmEditForm() { Properties->Clear(); }

// The inspector and the renderer hold pointers to the old objects, so both are emptied before the
// design replaces them. An EReadError goes on to the caller, with the inspector already empty.
void TfmEditForm::ReadFormStream(const std::vector<uint8_t>& records) {
  Properties->Clear();
  Canvas->Renderer.Clear();
  design_.ReadFormStream(records);
  FillList();
  RepaintDesign();
}

// Must run before the window is shown, and after ReadFormStream when there are records: it makes a
// new form only if none was read.
void TfmEditForm::Prepare() {
  design_.Tool = kSelectTool;
  design_.SelectedIndex = -1;
  design_.LastX = design_.LastY = -1;
  design_.DragMode = dzUnknown;
  if (!design_.FormObject) design_.NewForm(FormId);
  ToolItems[kSelectTool]->setChecked(true);
  FillList();
  CBObjects->setCurrentIndex(0);
  ShowInspected(design_.FormObject.get());
  // Cleared after the steps above, so that closing an untouched form asks nothing, and before the
  // repaint, which sets the Save action from this flag.
  design_.Modified = false;
  RepaintDesign();
}

// Entry 0 is the form and entry i + 1 is DesignObjects[i]. Refilling makes the first entry
// current, so a caller with an object selected has to set the index again.
void TfmEditForm::FillList() {
  CBObjects->clear();
  if (!design_.FormObject) return;
  CBObjects->addItem(Text8(design_.FormObject->Name));
  for (const auto& o : design_.DesignObjects) CBObjects->addItem(Text8(o->Name));
}

void TfmEditForm::ShowInspected(TMyObject* o) {
  // An object already shown is only refreshed; the inspector is set up anew just for a different
  // one.
  if (Properties->Inspected() != o) Properties->Inspect(o, &design_);
  else Properties->Refresh();
}

bool TfmEditForm::Modified() const { return design_.Modified; }

// The list runs from back to front. With three objects last is 2: object 0 can only come forward,
// object 2 can only go back, and object 1 can do both. With no objects last is -1, and nothing is
// selected.
void TfmEditForm::UpdateActions() {
  const int last = static_cast<int>(design_.DesignObjects.size()) - 1;
  const bool selected = design_.Selected() != nullptr;
  actDeleteObject->setEnabled(selected);
  actSaveForm->setEnabled(design_.Modified);
  actSendtoback->setEnabled(selected && design_.SelectedIndex > 0);
  actBringToFront->setEnabled(selected && design_.SelectedIndex < last);
}

void TfmEditForm::RepaintDesign() {
  Canvas->Redraw();
  UpdateActions();
}

std::string TfmEditForm::ScriptName(int32_t id) const {
  return GetScriptName(id, [this](int32_t scriptId, std::string& name) {
    // Without an editor, or with an id it does not know, the name reads "[none]".
    const TTuvoScript* s = Editor ? Editor->ScriptById(scriptId) : nullptr;
    name = s ? s->Name : "[none]";
  });
}

// The request gets a shifted number, 0 for id -1 and 7 for id 5, and answers in the same variable.
// An answer of 0 means no choice and leaves id alone; any other value is stored as the new id
// without shifting it back.
bool TfmEditForm::EditScript(int32_t& id) {
  if (!OnEditScriptRequest) return false;
  int32_t tag = id == -1 ? 0 : id + 2;
  OnEditScriptRequest(tag);
  if (tag == 0) return false;
  id = tag;
  return true;
}

void TfmEditForm::SelectTool(int tool) {
  // A number outside the tool range selects the Select tool, which also keeps the index below
  // within ToolItems.
  design_.Tool = tool >= 0 && tool < kToolCount ? tool : kSelectTool;
  ToolItems[static_cast<size_t>(design_.Tool)]->setChecked(true);
}

void TfmEditForm::CanvasPress(int x, int y) {
  design_.Press(x, y);
  // The tool bar returns to Select after each press. setChecked does not emit triggered, so
  // SelectTool does not run and only the button changes here.
  ToolItems[kSelectTool]->setChecked(true);
  if (TMyObject* o = design_.Selected()) {
    // The press may have put a new object on the form, so the list is filled again before the
    // index is looked up.
    FillList();
    CBObjects->setCurrentIndex(design_.ListIndexOf(o));
    ShowInspected(o);
  } else {
    CBObjects->setCurrentIndex(0);
    ShowInspected(design_.FormObject.get());
  }
  RepaintDesign();
  // The canvas needs the focus for Delete and Ctrl with the arrow keys to reach it after a click.
  Canvas->setFocus();
}

// When Move reports a change the design is drawn again. Otherwise the cursor follows the hover
// zone, but not while the button is held or an object is being placed. The zone starts as
// dzInside, which gives the arrow.
void TfmEditForm::CanvasMove(bool held, int x, int y) {
  int zone = dzInside;
  if (design_.Move(held, x, y, &zone)) {
    RepaintDesign();
  } else if (!held && !design_.Placing) {
    Canvas->setCursor(ZoneCursor(zone));
  }
}

void TfmEditForm::CanvasRelease() {
  design_.Release();
  // The values in the inspector are read again once a drag is over; while it lasts, CanvasMove
  // only repaints.
  if (design_.Selected()) Properties->Refresh();
  RepaintDesign();
}

void TfmEditForm::CanvasNudge(int dx, int dy) {
  if (!design_.Nudge(dx, dy)) return;
  RepaintDesign();
  Properties->Refresh();
}

// Index 0, or -1 for no entry, stands for the form; entry 3 is DesignObjects[2]. DeleteObject
// calls this with 0 to fall back to the form.
void TfmEditForm::ChooseListEntry(int index) {
  if (index <= 0) {
    design_.Select(-1);
    ShowInspected(design_.FormObject.get());
  } else {
    design_.Select(index - 1);
    ShowInspected(design_.Selected());
  }
  if (CBObjects->currentIndex() != std::max(index, 0)) CBObjects->setCurrentIndex(std::max(index, 0));
  RepaintDesign();
}

void TfmEditForm::DeleteObject() {
  TMyObject* o = design_.Selected();
  if (!o) return;
  if (!AskUser().Confirm(TranslateQText(QStringLiteral("Delete selected object")))) return;
  // The pointer may still have the resize shape of the object that is about to go.
  Canvas->unsetCursor();
  // The inspector and the renderer's cache must drop the object before DeleteSelected, as both
  // know it by its address.
  if (Properties->Inspected() == o) Properties->Clear();
  Canvas->Renderer.Forget(o);
  design_.DeleteSelected();
  FillList();
  ChooseListEntry(0);
}

void TfmEditForm::SendToBack() {
  if (!design_.SendToBack()) return;
  // The object has a new place in the order and the list follows that order, so it is filled again
  // and the object's new entry made current.
  FillList();
  CBObjects->setCurrentIndex(design_.ListIndexOf(design_.Selected()));
  RepaintDesign();
}

void TfmEditForm::BringToFront() {
  if (!design_.BringToFront()) return;
  FillList();
  CBObjects->setCurrentIndex(design_.ListIndexOf(design_.Selected()));
  RepaintDesign();
}

// Saving means leaving the records in ResultStream and closing with Accepted; handing them on is
// the work of RunFormDesigner.
void TfmEditForm::SaveForm() {
  ResultStream = design_.WriteFormStream();
  design_.Modified = false;
  UpdateActions();
  accept();
}

void TfmEditForm::PreviewForm() {
  TfmCustomForm preview;
  try {
    // The preview loads the records a save would produce, so it shows unsaved changes and works on
    // a copy, leaving the design and its Modified flag alone.
    preview.LoadFromStream(design_.WriteFormStream());
  } catch (const EReadError& e) {
    AskUser().Message(QString::fromLocal8Bit(e.what()), MessageKind::Error);
    return;
  }
  // Declared outside the condition so that the balloon lives until ShowForm has returned.
  std::unique_ptr<TRVHint> balloon;
  if (PreviewNeedsCloseHint(*design_.FormObject)) {
    balloon = std::make_unique<TRVHint>(this);
    const QPoint at = preview.Widget()->pos();
    balloon->Show(From8(TranslateQText(QStringLiteral("Press Alt+F4 to close Preview"))), at.x(), at.y());
  }
  bool told = false;
  // Used here as a hook rather than to end anything: it returns false every time, so it never asks
  // for the preview to close, and told lets OnPreviewShown run only on the first call.
  preview.EndModal = [&] {
    if (!told) {
      told = true;
      if (OnPreviewShown) OnPreviewShown(preview, balloon.get());
    }
    return false;
  };
  preview.ShowForm(1);
}

bool TfmEditForm::MayClose() {
  if (!design_.Modified) return true;
  switch (AskUser().Choose(TranslateQText(QStringLiteral("Save modified form")))) {
    // SaveForm has already closed the dialog through accept(), so the answer is false to keep
    // reject() from closing it a second time as cancelled.
    case UserAnswer::Yes: SaveForm(); return false;  // saving closes with OK
    case UserAnswer::No: return true;
    // Any other answer keeps the window open with the changes in place.
    default: return false;
  }
}

// Escape and the window's close button both arrive here in a QDialog, so neither can drop changes
// without the question.
void TfmEditForm::reject() {
  if (MayClose()) QDialog::reject();
}

// Returns true only after a save that produced records. On false, after a read error or a cancel,
// choice is as the caller passed it.
bool RunFormDesigner(QWidget* parent, TFormDesignerChoice& choice) {
  TfmEditForm designer(parent);
  // FormId has to be set before Prepare, which uses it to create a new form when there are no
  // records.
  designer.FormId = choice.NextFormId;
  designer.Editor = choice.Editor;
  designer.OnEditScriptRequest = choice.ChooseScript;
  if (!choice.Records.empty()) {
    try {
      designer.ReadFormStream(choice.Records);
    } catch (const EReadError& e) {
      AskUser().Message(QString::fromLocal8Bit(e.what()), MessageKind::Error);
      return false;
    }
    // The caller's name wins over the one in the records. It is set before Prepare so that the
    // object list and the inspector show it.
    if (!choice.Name.empty()) designer.FormObject()->Name = choice.Name;
  }
  designer.Prepare();
  if (Dialogs().RunModal(designer) != QDialog::Accepted || designer.ResultStream.empty()) return false;
  choice.Records = designer.ResultStream;
  choice.Name = designer.FormObject()->Name;
  return true;
}

}  // namespace tuvo::editor
