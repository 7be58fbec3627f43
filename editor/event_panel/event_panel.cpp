/*
 * Shows one animation in editable fields and reports the user's changes to its owner.
 * ShowAnimation stores the animation and fills the properties, the event table and the frame strip
 * from it. An edit usually goes through pneedIDExit, which compares the control with the
 * animation, hands a changed control to OnPropertyChange and then fills the fields again from the
 * animation. The panel never writes to the animation itself; the callbacks do that. The shared
 * flag Updating is set during fills, and the handlers for edits and frame choices do nothing while
 * it is set.
 */
#include "editor/event_panel/event_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "editor/data_module.h"
#include "editor/event_panel/rollout_section.h"
#include "editor/translate_form.h"
#include "editor/user_prompts.h"
#include "editor/widgets/thumbnail_browser.h"
#include "model/records.h"
#include "model/script.h"
#include "model/target_settings.h"
#include "util/file_helpers.h"
#include "util/rv_bitmap.h"
#include "util/settings.h"

namespace tuvo {

namespace {

// These two convert byte for character as Latin-1, so a name read from the animation compares
// equal when it comes back unchanged from a field. Characters outside Latin-1 do not survive
// ToAnsi.
QString FromAnsi(const std::string& s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }
std::string ToAnsi(const QString& s) { return s.toLatin1().toStdString(); }

constexpr int kGridRowHeight = 21;
constexpr int kFirstCursorEntry = 2;  // entries 0 and 1 are "Add (32x32).." and "Default"

// Sets Updating for the time of a fill, also when a step throws.
class UpdatingGuard {
 public:
  // Keeps the earlier value so that guards can nest: when RefreshThumbnails runs inside
  // ShowAnimation, its guard puts back true, and only the outer one ends the fill.
  explicit UpdatingGuard(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
  ~UpdatingGuard() { flag_ = was_; }
  UpdatingGuard(const UpdatingGuard&) = delete;
  UpdatingGuard& operator=(const UpdatingGuard&) = delete;

 private:
  bool& flag_;
  bool was_;
};

// Names a new widget and returns it with its own type. With the default tag of -1 no property is
// set, and ControlTag then also answers -1.
template <class T>
T* Named(T* widget, const char* name, int tag = -1) {
  widget->setObjectName(QString::fromLatin1(name));
  if (tag >= 0) SetControlTag(widget, tag);
  return widget;
}

}  // namespace

int ControlTag(const QObject* control) {
  if (!control) return -1;
  const QVariant v = control->property("Tag");
  return v.isValid() ? v.toInt() : -1;
}

void SetControlTag(QObject* control, int tag) { control->setProperty("Tag", tag); }

TButtonEdit::TButtonEdit(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(1);
  edit_ = new QLineEdit(this);
  row->addWidget(edit_, 1);
  button_ = new QToolButton(this);
  button_->setText(QStringLiteral("..."));
  row->addWidget(button_);
  // Focus given to the pair goes to its text field; JVGPMovementClick relies on this.
  setFocusProxy(edit_);
}

QString TButtonEdit::Text() const { return edit_->text(); }
void TButtonEdit::SetText(const QString& text) { edit_->setText(text); }

// Builds the controls, connects them and opens the Properties section. cbunlimited and
// SBBrowseCursor get no tag because they are never sent to the owner themselves: their clicks are
// sent as pneedLoop and pneOpenPictureDialog1.
TfmPNEvent::TfmPNEvent(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("fmPNEvent"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  PNMain = Named(new QWidget(this), "PNMain");
  outer->addWidget(PNMain);
  auto* mainRow = new QHBoxLayout(PNMain);
  mainRow->setContentsMargins(0, 0, 0, 0);

  PNEvent = Named(new QWidget(PNMain), "PNEvent");
  PNEvent->setFixedWidth(250);
  auto* sections = new QVBoxLayout(PNEvent);
  sections->setContentsMargins(0, 0, 0, 0);
  sections->setSpacing(1);
  mainRow->addWidget(PNEvent);

  // Properties.
  JVROProperties = Named(new TRollOut(QStringLiteral("Properties"), PNEvent), "JVROProperties");
  JVROProperties->Header()->setObjectName(QStringLiteral("JVGPProperties"));
  sections->addWidget(JVROProperties);
  auto* props = new QFormLayout(JVROProperties->Body());
  props->setContentsMargins(4, 2, 4, 2);
  pneedID = Named(new QLineEdit, "pneedID", 0);
  props->addRow(QStringLiteral("ID:"), pneedID);
  pneCBEvents = Named(new QComboBox, "pneCBEvents", 1);
  props->addRow(QStringLiteral("Events:"), pneCBEvents);
  auto* loopRow = new QHBoxLayout;
  pneedLoop = Named(new QSpinBox, "pneedLoop", 2);
  // 0 means looping without end; FillProperties then ticks cbunlimited and disables this field.
  pneedLoop->setRange(0, INT16_MAX);
  loopRow->addWidget(pneedLoop, 1);
  cbunlimited = Named(new QCheckBox(QStringLiteral("Continous")), "cbunlimited");
  loopRow->addWidget(cbunlimited);
  props->addRow(QStringLiteral("Loop:"), loopRow);
  pneedAlpha = Named(new QSpinBox, "pneedAlpha", 3);
  pneedAlpha->setRange(0, 255);
  props->addRow(QStringLiteral("Alpha:"), pneedAlpha);
  auto* cursorRow = new QHBoxLayout;
  pneCBCursorImage = Named(new QComboBox, "pneCBCursorImage", 11);
  pneCBCursorImage->setIconSize(QSize(16, 16));
  cursorRow->addWidget(pneCBCursorImage, 1);
  SBBrowseCursor = Named(new QToolButton, "SBBrowseCursor");
  SBBrowseCursor->setText(QStringLiteral("..."));
  pneSBSelectHotspot = Named(new QToolButton, "pneSBSelectHotspot", 10);
  pneSBSelectHotspot->setText(QStringLiteral("+"));
  pneSBDeleteCursor = Named(new QToolButton, "pneSBDeleteCursor", 9);
  pneSBDeleteCursor->setText(QStringLiteral("x"));
  for (QToolButton* b : {SBBrowseCursor, pneSBSelectHotspot, pneSBDeleteCursor}) {
    b->hide();
    cursorRow->addWidget(b);
  }
  props->addRow(QStringLiteral("Cursor:"), cursorRow);
  pneOpenPictureDialog1 = Named(new TPictureFileChoice(this), "pneOpenPictureDialog1", 8);

  // Movement and position.
  JVROMovement = Named(new TRollOut(QStringLiteral("Movement && Position"), PNEvent), "JVROMovement");
  JVROMovement->Header()->SetCaption(QStringLiteral("Movement & Position"));
  JVROMovement->Header()->setObjectName(QStringLiteral("JVGPMovement"));
  sections->addWidget(JVROMovement);
  auto* moves = new QFormLayout(JVROMovement->Body());
  moves->setContentsMargins(4, 2, 4, 2);
  pneCEMovement = Named(new TButtonEdit, "pneCEMovement", 6);
  // The text is only a caption of the movement type, set by ShowMovementCaption; the movement is
  // changed through the button.
  pneCEMovement->Edit()->setReadOnly(true);
  moves->addRow(QStringLiteral("Movement:"), pneCEMovement);
  pneCETop = Named(new TButtonEdit, "pneCETop", 5);
  moves->addRow(QStringLiteral("Top:"), pneCETop);
  pneCELeft = Named(new TButtonEdit, "pneCELeft", 4);
  moves->addRow(QStringLiteral("Left:"), pneCELeft);

  // Event to script table.
  JVROEvents = Named(new TRollOut(QStringLiteral("Events"), PNEvent), "JVROEvents");
  JVROEvents->Header()->setObjectName(QStringLiteral("JVGPEvents"));
  sections->addWidget(JVROEvents);
  auto* events = new QVBoxLayout(JVROEvents->Body());
  events->setContentsMargins(0, 0, 0, 0);
  JVGrid = Named(new QTableWidget(0, 2, JVROEvents->Body()), "JVGrid");
  JVGrid->horizontalHeader()->hide();
  JVGrid->verticalHeader()->hide();
  JVGrid->verticalHeader()->setDefaultSectionSize(kGridRowHeight);
  JVGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  JVGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  JVGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  JVGrid->setColumnWidth(0, 100);
  JVGrid->setColumnWidth(1, 120);
  events->addWidget(JVGrid, 1);
  // The list and the button are children of the viewport, so the rectangle that visualRect returns
  // can be used as their geometry without conversion.
  pneCBScriptList = Named(new QComboBox(JVGrid->viewport()), "pneCBScriptList", 7);
  pneCBScriptList->hide();
  pnebtnEditScript = Named(new QToolButton(JVGrid->viewport()), "pnebtnEditScript");
  pnebtnEditScript->setText(QStringLiteral("..."));
  pnebtnEditScript->hide();
  sections->addStretch(0);

  // Frame thumbnails under their tool bar (the project window puts the actions in).
  PNImages = Named(new QWidget(PNMain), "PNImages");
  mainRow->addWidget(PNImages, 1);
  auto* images = new QVBoxLayout(PNImages);
  images->setContentsMargins(0, 0, 0, 0);
  FrameToolBar = Named(new QToolBar(PNImages), "TBXFrameToolbar");
  FrameToolBar->setIconSize(QSize(16, 16));
  images->addWidget(FrameToolBar);
  frameThumbnails_ = Named(new TRVThumbnail(PNImages), "FrameThumbnails");
  frameThumbnails_->ImageList = &DM().ImageList;
  images->addWidget(frameThumbnails_, 1);
  frameGrid_.MaxRow = 0;
  frameGrid_.MaxColumn = 65535;  // all frames in one row
  frameGrid_.SetSortItem(false);  // frames keep their order
  frameGrid_.SetPanelSize(108, 135);
  frameGrid_.OnGetThumbnail = [this](TRVThumbnailItem* item, QRect& bounds, const QRect& rect, QImage& target) {
    GetFrameThumbnail(item, bounds, rect, target);
  };
  frameGrid_.OnSelectItem = [this](TRVThumbnailItem* item, bool selected) { FrameSelected(item, selected); };
  frameThumbnails_->SetGrid(&frameGrid_);

  // Only the user's own changes reach the handlers; the handlers check Updating as well.
  connect(pneedID, &QLineEdit::editingFinished, this, [this] { pneedIDExit(pneedID); });
  connect(pneedLoop, &QSpinBox::editingFinished, this, [this] { pneedIDExit(pneedLoop); });
  connect(pneedAlpha, &QSpinBox::editingFinished, this, [this] { pneedIDExit(pneedAlpha); });
  connect(pneCBEvents, &QComboBox::activated, this, [this] { pneedIDExit(pneCBEvents); });
  connect(pneCBScriptList, &QComboBox::activated, this, [this] { pneedIDExit(pneCBScriptList); });
  connect(cbunlimited, &QCheckBox::clicked, this, [this] { cbunlimitedClick(); });
  connect(pneCBCursorImage, &QComboBox::activated, this, [this] { pneCBCursorImageChange(); });
  connect(SBBrowseCursor, &QToolButton::clicked, this, [this] { SBBrowseCursorClick(); });
  connect(pneSBSelectHotspot, &QToolButton::clicked, this, [this] { pneSBSelectHotspotClick(); });
  connect(pneSBDeleteCursor, &QToolButton::clicked, this, [this] { pneSBDeleteCursorClick(); });
  for (TButtonEdit* e : {pneCELeft, pneCETop}) {
    // The position is sent on each keystroke, while the ID, loop and alpha fields wait until
    // editing is finished.
    connect(e->Edit(), &QLineEdit::textEdited, this, [this, e] { AnimationChanged(e); });
    connect(e->Button(), &QToolButton::clicked, this, [this, e] { MySelectPosition(e); });
  }
  connect(pneCEMovement->Button(), &QToolButton::clicked, this, [this] { MySelectMovement(pneCEMovement); });
  connect(pnebtnEditScript, &QToolButton::clicked, this, [this] { pnebtnEditScriptClick(); });
  // A change of the current row during a fill moves the list as well, but must not pull the
  // keyboard focus into it.
  connect(JVGrid, &QTableWidget::currentCellChanged, this, [this] {
    PlaceScriptEditor();
    if (!Updating && !pneCBScriptList->isHidden()) pneCBScriptList->setFocus();
  });
  connect(JVGrid->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { PlaceScriptEditor(); });
  // The list and its button ride on the grid's rows.
  connect(JVGrid->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { PlaceScriptEditor(); });
  connect(JVROProperties->Header(), &TRollOutHeader::clicked, this, [this] { JVGPPropertiesClick(); });
  connect(JVROMovement->Header(), &TRollOutHeader::clicked, this, [this] { JVGPMovementClick(); });
  connect(JVROEvents->Header(), &TRollOutHeader::clicked, this, [this] { JVGPEventsClick(); });
  connect(JVROEvents, &TRollOut::expanded, this, [this] {
    JVGrid->show();
    PlaceScriptEditor();
    JVROProperties->Collapse();
    JVROMovement->Collapse();
  });
  connect(JVROEvents, &TRollOut::collapsed, this, [this] {
    JVGrid->hide();
    pneCBScriptList->hide();
    pnebtnEditScript->hide();
  });
  // Movement has no such connection here; JVGPMovementClick closes the other two sections instead.
  connect(JVROProperties, &TRollOut::expanded, this, [this] {
    JVROMovement->Collapse();
    JVROEvents->Collapse();
  });

  TranslateForm(this);
  JVROProperties->Expand();
  JVROMovement->Collapse();
  JVROEvents->Collapse();
}

// Child widgets are deleted by the QWidget base destructor, after this class's own members are
// gone. The view therefore has to let go of the grid here.
TfmPNEvent::~TfmPNEvent() {
  // The view goes with the panel; the grid must not call back into it meanwhile.
  frameThumbnails_->SetGrid(nullptr);
  frameGrid_.OnChanged = nullptr;
  frameGrid_.OnCleared = nullptr;
}

// Shares ownership of the settings but does not refill anything: the event kinds, movement caption
// and table rows change with the next fill.
void TfmPNEvent::SetPlugins(std::shared_ptr<const TKPFPlugins> plugins) { Plugins = std::move(plugins); }

// Gives the script id of an event slot, or -1 for no animation or a slot outside its list, so
// callers may pass any row number.
int32_t TfmPNEvent::EventScriptSlot(const TTuvoEvent* animation, int slot) {
  if (!animation || slot < 0 || static_cast<size_t>(slot) >= animation->EventScripts.size()) return -1;
  return animation->EventScripts[static_cast<size_t>(slot)];
}

// An empty name stands for no script: a negative id, an unset OnGetScript and an id it does not
// find all end here.
std::string TfmPNEvent::ScriptName(int32_t id) const {
  if (id < 0 || !OnGetScript) return {};
  const TTuvoScript* s = OnGetScript(id);
  return s ? s->Name : std::string();
}

// Only the pointer is kept, so the animation must live for as long as it is shown. Pass null
// before freeing it: the panel is then hidden and its handlers stop at their test for an
// animation.
void TfmPNEvent::ShowAnimation(TTuvoEvent* animation) {
  UpdatingGuard guard(Updating);
  Animation = animation;
  // FillProperties shows the hotspot and delete buttons again when the animation has a cursor; the
  // browse button stays hidden until "Add (32x32).." is chosen.
  for (QToolButton* b : {SBBrowseCursor, pneSBSelectHotspot, pneSBDeleteCursor}) b->hide();
  if (!animation) {
    PNMain->hide();
    return;
  }
  PNMain->show();
  FillProperties();
  FillEventGrid();
  RefreshThumbnails();
}

// Needs an animation, as it is used without a test. Both callers hold Updating during the call.
void TfmPNEvent::FillProperties() {
  const TTuvoEvent& a = *Animation;
  pneedID->setText(FromAnsi(a.Name));
  pneCBEvents->clear();
  if (Plugins)
    for (const TKPFEventItem& kind : Plugins->EventList) pneCBEvents->addItem(FromAnsi(kind.Caption));
  // The group is the place in EventList. A group past its end, or any group without Plugins,
  // leaves the list with nothing selected.
  pneCBEvents->setCurrentIndex(a.Group < pneCBEvents->count() ? a.Group : -1);
  pneedLoop->setValue(a.LoopCount);
  pneedLoop->setEnabled(a.LoopCount != 0);
  cbunlimited->setChecked(a.LoopCount == 0);
  pneedAlpha->setValue(a.Alpha);
  pneCELeft->SetText(FromAnsi(a.StartX));
  pneCETop->SetText(FromAnsi(a.StartY));
  // Cursor 0 is entry 1, "Default"; cursor 3 is entry 4, which FillCursorCombo labels "3". A
  // cursor without an entry leaves nothing selected.
  const int entry = a.Cursor + 1;
  pneCBCursorImage->setCurrentIndex(entry < pneCBCursorImage->count() ? entry : -1);
  pneSBSelectHotspot->setVisible(a.Cursor != 0);
  pneSBDeleteCursor->setVisible(a.Cursor != 0);
  ShowMovementCaption();
}

void TfmPNEvent::ShowMovementCaption() {
  QString caption;
  if (Animation && Plugins) {
    try {
      caption = FromAnsi(Plugins->MovementCaption(Animation->MovementType));
    } catch (const EListError&) {
      // A kind these target settings do not name: shown as its number.
      caption = QString::number(Animation->MovementType);
    }
  }
  pneCEMovement->SetText(caption);
}

// Row numbers are also slot numbers in EventScripts, so the rows must stay in the order of
// FrameEventData. Without Plugins the table is empty.
void TfmPNEvent::FillEventGrid() {
  const int rows = Plugins ? static_cast<int>(Plugins->FrameEventData.size()) : 0;
  JVGrid->setRowCount(rows);
  JVGrid->setColumnWidth(0, 100);
  JVGrid->setColumnWidth(1, 120);
  for (int i = 0; i < rows; ++i) {
    auto* name = new QTableWidgetItem(FromAnsi(Plugins->FrameEventData[static_cast<size_t>(i)]));
    // The table takes ownership of the item and deletes the one it replaces, so refilling leaves
    // nothing behind.
    JVGrid->setItem(i, 0, name);
    // Rows past the animation's slots show no script.
    JVGrid->setItem(i, 1, new QTableWidgetItem(FromAnsi(ScriptName(EventScriptSlot(Animation, i)))));
  }
  PlaceScriptEditor();
}

// Lays the script list and its button over the second cell of the current row. It runs again after
// a row change, a scroll, a column resize and a fill, because the two do not follow the cell by
// themselves.
void TfmPNEvent::PlaceScriptEditor() {
  const int row = JVGrid->currentRow();
  // isHidden tests the grid's own flag, not whether it is on screen, so the editor can be placed
  // before the window is shown.
  if (!Animation || row < 0 || row >= JVGrid->rowCount() || JVGrid->isHidden()) {
    pneCBScriptList->hide();
    pnebtnEditScript->hide();
    return;
  }
  UpdatingGuard guard(Updating);
  const QRect cell = JVGrid->visualRect(JVGrid->model()->index(row, 1));
  const int buttonWidth = cell.height();
  // The button takes a square at the right end of the cell: a cell 120 wide and 21 high leaves 99
  // for the list. In a narrow column the list keeps 20 pixels and the button moves past the cell's
  // edge.
  pneCBScriptList->setGeometry(cell.left(), cell.top(), std::max(20, cell.width() - buttonWidth), cell.height());
  pneCBScriptList->clear();
  std::vector<std::string> names;
  if (OnGetScriptList) OnGetScriptList(names);
  for (const std::string& n : names) pneCBScriptList->addItem(FromAnsi(n));
  const int32_t id = EventScriptSlot(Animation, row);
  // A slot without a script selects the first entry. A script whose name is not in the list
  // selects nothing, as findText then returns -1.
  pneCBScriptList->setCurrentIndex(id >= 0 ? pneCBScriptList->findText(FromAnsi(ScriptName(id))) : 0);
  pneCBScriptList->show();
  pnebtnEditScript->setGeometry(pneCBScriptList->geometry().right() + 1, cell.top(), buttonWidth, cell.height());
  // Tells the receiver of OnEditEventScript which slot the button stands for.
  SetControlTag(pnebtnEditScript, row);
  pnebtnEditScript->show();
}

// Needs an animation. Controls not named here, such as the hotspot and delete buttons and the
// picture choice, count as changed, because using them is itself the request.
bool TfmPNEvent::DiffersFromAnimation(QObject* control) const {
  const TTuvoEvent& a = *Animation;
  if (control == pneedID) return ToAnsi(pneedID->text()) != a.Name;
  if (control == pneCBEvents)
    return !Plugins || Plugins->EventIndexByCaption(ToAnsi(pneCBEvents->currentText())) != a.Group;
  if (control == pneedLoop) return SafeStrToInt(ToAnsi(pneedLoop->cleanText())) != a.LoopCount;
  if (control == pneedAlpha) return SafeStrToInt(ToAnsi(pneedAlpha->cleanText())) != a.Alpha;
  // The script list speaks for the row it was placed over, only while it is shown.
  if (control == pneCBScriptList)
    return !pneCBScriptList->isHidden() &&
           ToAnsi(pneCBScriptList->currentText()) != ScriptName(EventScriptSlot(Animation, JVGrid->currentRow()));
  // Entries 0 and 1 never count as a change. For the others the cursor number is one less than the
  // entry: entry 3 with Cursor 2 is unchanged, entry 4 is sent.
  if (control == pneCBCursorImage) {
    const int entry = pneCBCursorImage->currentIndex();
    return entry >= kFirstCursorEntry && entry - 1 != a.Cursor;
  }
  return true;
}

void TfmPNEvent::Send(QObject* control) {
  if (OnPropertyChange) OnPropertyChange(control);
}

// The common way out for edits. After Enter, a field finishes editing once more when it loses the
// focus; by then it has been refilled and agrees with the animation, so the edit is not sent
// twice.
void TfmPNEvent::pneedIDExit(QObject* sender) {
  // Leaving a field unchanged sends nothing: focus moves are not edits.
  if (Updating || !Animation || !DiffersFromAnimation(sender)) return;
  // The owner may show another animation or none during this call, so Animation has to be tested
  // again afterwards.
  Send(sender);
  // Show what the animation holds now (a refused rename shows the old name again).
  if (!Animation) return;
  UpdatingGuard guard(Updating);
  FillProperties();
  FillEventGrid();
}

// Sends without comparing or refilling. A refill would replace the text and move the text cursor
// while the user is still typing.
void TfmPNEvent::AnimationChanged(QObject* sender) {
  if (Updating || !Animation) return;
  Send(sender);
}

// Ticking sets the loop count to 0; clearing the tick sets it to 1, not to the count before. The
// loop field is then sent as if the user had typed the number.
void TfmPNEvent::cbunlimitedClick() {
  {
    // This guard must end before pneedIDExit is called, which would otherwise see Updating set and
    // send nothing.
    UpdatingGuard guard(Updating);
    pneedLoop->setValue(cbunlimited->isChecked() ? 0 : 1);
    pneedLoop->setEnabled(!cbunlimited->isChecked());
  }
  pneedIDExit(pneedLoop);
}

// The first two entries only switch the buttons and send nothing: "Add (32x32).." offers the
// browse button, "Default" hides all three. A real cursor is sent.
void TfmPNEvent::pneCBCursorImageChange() {
  if (Updating || !Animation) return;
  const int entry = pneCBCursorImage->currentIndex();
  if (entry < kFirstCursorEntry) {
    pneSBSelectHotspot->hide();
    pneSBDeleteCursor->hide();
    SBBrowseCursor->setVisible(entry == 0);
    return;
  }
  SBBrowseCursor->hide();
  pneSBSelectHotspot->show();
  pneSBDeleteCursor->show();
  pneedIDExit(pneCBCursorImage);
}

// Selects an entry from code without sending it, and sets the buttons to match. An entry past the
// end selects nothing and hides all three.
void TfmPNEvent::SelectCursorEntry(int entry) {
  UpdatingGuard guard(Updating);
  pneCBCursorImage->setCurrentIndex(entry < pneCBCursorImage->count() ? entry : -1);
  const bool cursor = pneCBCursorImage->currentIndex() >= kFirstCursorEntry;
  SBBrowseCursor->hide();
  pneSBSelectHotspot->setVisible(cursor);
  pneSBDeleteCursor->setVisible(cursor);
}

void TfmPNEvent::SBBrowseCursorClick() {
  if (Updating || !Animation) return;
  const QString folder = FromAnsi(ReadRegString("FrameDir", ""));
  const QString name = Dialogs().AskFileName(this, FileQuestion::Open, folder, QStringLiteral("BMP Files (32x32)|*.BMP"));
  if (name.isEmpty()) return;
  // The folder is stored before the picture is sent, so the next question starts there even if the
  // owner refuses this file.
  WriteRegString("FrameDir", ToAnsi(QFileInfo(name).absolutePath()));
  // The picture choice carries the file name to the owner, so it must be filled before it is sent.
  pneOpenPictureDialog1->FileName = name;
  pneedIDExit(pneOpenPictureDialog1);
}

void TfmPNEvent::pneSBSelectHotspotClick() { pneedIDExit(pneSBSelectHotspot); }

// Checks for an animation before asking, so that the question appears only when its answer can be
// carried out.
void TfmPNEvent::pneSBDeleteCursorClick() {
  if (Updating || !Animation) return;
  if (!AskUser().Confirm(TranslateQText(QStringLiteral("Delete current selected cursor")))) return;
  pneedIDExit(pneSBDeleteCursor);
}

// Updating stays set while the owner edits the position, so changes to the two fields in that time
// are not sent as typing. Both coordinates are read back, whichever button was pressed.
void TfmPNEvent::MySelectPosition(TButtonEdit* edit) {
  UpdatingGuard guard(Updating);
  if (OnEditPosition) OnEditPosition(edit);
  if (!Animation) return;
  pneCELeft->SetText(FromAnsi(Animation->StartX));
  pneCETop->SetText(FromAnsi(Animation->StartY));
}

// Needs no guard, because setting the caption from code does not emit the signals that send edits.
void TfmPNEvent::MySelectMovement(TButtonEdit* edit) {
  if (OnEditMovement) OnEditMovement(edit);
  ShowMovementCaption();
}

void TfmPNEvent::pnebtnEditScriptClick() {
  if (OnEditEventScript) OnEditEventScript(pnebtnEditScript);
}

void TfmPNEvent::JVGPPropertiesClick() { JVROProperties->Toggle(); }
void TfmPNEvent::JVGPEventsClick() { JVROEvents->Toggle(); }

void TfmPNEvent::JVGPMovementClick() {
  JVROMovement->Toggle();
  if (!JVROMovement->Expanded()) return;
  JVROProperties->Collapse();
  JVROEvents->Collapse();
  // Works only once the section is open, since a hidden field cannot take the focus.
  pneCELeft->setFocus();
  JVGrid->hide();
  pneCBScriptList->hide();
  pnebtnEditScript->hide();
}

// Image i becomes entry i + 2 with the label i + 1, which is the number stored in Cursor. Clearing
// drops the selection, so it is set again from the animation.
void TfmPNEvent::FillCursorCombo(const std::vector<QImage>& images) {
  UpdatingGuard guard(Updating);
  pneCBCursorImage->clear();
  pneCBCursorImage->addItem(QStringLiteral("Add (32x32).."));
  pneCBCursorImage->addItem(QStringLiteral("Default"));
  for (size_t i = 0; i < images.size(); ++i)
    pneCBCursorImage->addItem(QIcon(QPixmap::fromImage(images[i])), QString::number(i + 1));
  if (Animation) pneCBCursorImage->setCurrentIndex(Animation->Cursor + 1 < pneCBCursorImage->count() ? Animation->Cursor + 1 : -1);
}

// Rebuilds the strip from the animation's frames. The selected index is read before Clear and set
// again after EndUpdate, when the new items are in place.
void TfmPNEvent::RefreshThumbnails() {
  // Re-selecting the remembered frame is part of the fill, not a choice of the user.
  UpdatingGuard guard(Updating);
  frameGrid_.BeginUpdate();
  const int32_t selected = frameGrid_.SelectedIndex();
  frameGrid_.Clear();
  if (Animation) {
    for (size_t i = 0; i < Animation->Frames.size(); ++i) {
      const TTuvoFrame& f = *Animation->Frames[i];
      TRVThumbnailItem* item = frameGrid_.AddItem();
      // GetFrameThumbnail only compares this pointer with the live frame and does not read through
      // it, so it may outlast the frame.
      item->Data = const_cast<TTuvoFrame*>(&f);
      item->Tag = static_cast<int32_t>(i);
      item->Caption = "#" + std::to_string(i);
      // The delay counts hundredths of a second: 25 is shown as "[0.25 sec]".
      item->Line2 = "[" + QString::number(f.Delay / 100.0, 'f', 2).toStdString() + " sec]";
      // The two pictures mark frames that have sounds and frames that have a script; -1 means no
      // picture.
      item->CaptionImage = f.Sounds.empty() ? -1 : 63;
      item->ImageIndex = f.ScriptId != -1 ? 35 : -1;
    }
  }
  frameGrid_.EndUpdate();
  frameGrid_.SelectIndex(selected);
}

// Selects from code, so OnFrameSelect is not called. The range test keeps ScrollIntoView from
// getting an index without an item.
void TfmPNEvent::SelectFrameThumbnail(int32_t index) {
  UpdatingGuard guard(Updating);
  frameGrid_.SelectIndex(index);
  if (index >= 0 && index < frameGrid_.Count()) frameGrid_.ScrollIntoView(index);
}

void TfmPNEvent::GetFrameThumbnail(TRVThumbnailItem* item, QRect& bounds, const QRect& rect, QImage& target) {
  // A panel may outlive its frame until the next refill: only a live one is drawn.
  if (!item || !Animation || item->Tag < 0 || static_cast<size_t>(item->Tag) >= Animation->Frames.size()) return;
  // The index alone is not enough. After frame 2 is deleted, an old panel with tag 2 finds the
  // former frame 3 there; the pointers differ, so nothing is drawn.
  TTuvoFrame* f = Animation->Frames[static_cast<size_t>(item->Tag)].get();
  if (f != item->Data || !f->Picture) return;
  DrawFrameThumbnail(*f->Picture, f->Transparent != 0, target, rect, bounds);
}

// Passes on only choices by the user: deselections and selections made during a fill are dropped.
// The tag is the frame's index.
void TfmPNEvent::FrameSelected(TRVThumbnailItem* item, bool selected) {
  if (Updating || !selected || !item) return;
  if (OnFrameSelect) OnFrameSelect(item->Tag, item);
}

}  // namespace tuvo
