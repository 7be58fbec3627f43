/*
 * Shows the parameters of one script action as labelled combo boxes and turns the user's edits
 * back into tokens. ShowParameterEditors builds the row model from the catalogue and the project,
 * FillBox copies a row into its widgets, and ReadBoxes copies the widgets back before the model is
 * used. While code writes to the boxes, filling_ mutes the change handler, so only user edits
 * enable Apply, whose enabled state is also the pending flag. The panel keeps pointers to the
 * project and the catalogue, so both must outlive its use of them.
 */
#include "editor/script_editor/parameter_panel.h"

#include <algorithm>

#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFontDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

#include "editor/dialogs/set_of.h"
#include "editor/translate_form.h"
#include "editor/user_prompts.h"
#include "model/action_list.h"
#include "model/kpf.h"
#include "model/script.h"
#include "model/script_tokens.h"
#include "model/variant.h"

namespace tuvo {

namespace {

// Latin-1 maps each byte to one character, so model strings survive the trip through Q and S
// unchanged. Typed characters outside Latin-1 cannot be kept by S.
QString Q(const std::string& s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }
std::string S(const QString& s) { return s.toLatin1().toStdString(); }

// Keeps empty parts and does not trim: "a,,b" gives three parts, and an empty text gives one empty
// part, which callers have to allow for.
std::vector<std::string> SplitComma(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(',', start);
    parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  return parts;
}

// Red sits in the low byte: red 255, green 128, blue 0 becomes 255 + 128 * 256 = 33023. The way
// back ignores any bits above the low 24.
int32_t ToScreenColour(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }
QColor FromScreenColour(int32_t v) { return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF); }

}  // namespace

// The reference is not const, so a caller can put other pickers in place of the standard dialogs.
// A picker returns false on cancel and then leaves its argument as it was.
TParameterPickers& ParameterPickers() {
  static TParameterPickers pickers{
      [](QWidget* parent, int32_t& colour) {
        const QColor c = QColorDialog::getColor(FromScreenColour(colour), parent);
        if (!c.isValid()) return false;
        colour = ToScreenColour(c);
        return true;
      },
      [](QWidget* parent, QFont& font) {
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, font, parent);
        if (ok) font = chosen;
        return ok;
      }};
  return pickers;
}

// With Names a, b, c and Text "[a,c]", a and c start checked; checking b too gives "[a,b,c]". The
// result follows the order of Names, drops held entries that are not among them, and is "[]" when
// nothing is checked. Cancelling leaves Text untouched.
bool ChooseSetOptions(QWidget* parent, const std::vector<std::string>& Names, std::string& Text) {
  TfmSetof dialog(parent);
  QListWidget* list = dialog.CLBOptions;
  std::string body = Text;
  if (!body.empty() && body.front() == '[') body.erase(0, 1);
  if (!body.empty() && body.back() == ']') body.pop_back();
  const std::vector<std::string> held = SplitComma(body);
  for (const std::string& name : Names) {
    auto* item = new QListWidgetItem(Q(name), list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // Whole names only, as the written mask takes them.
    const bool checked = !name.empty() && std::find(held.begin(), held.end(), name) != held.end();
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
  }
  if (Dialogs().RunModal(dialog) != QDialog::Accepted) return false;
  std::string joined;
  for (int i = 0; i < list->count(); ++i) {
    if (list->item(i)->checkState() != Qt::Checked) continue;
    if (!joined.empty()) joined += ',';
    joined += S(list->item(i)->text());
  }
  Text = "[" + joined + "]";
  return true;
}

TParameterPanel::TParameterPanel(QWidget* parent) : QWidget(parent) {
  setObjectName("PNParameter");
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(4, 4, 4, 4);
  hint_ = new QLabel(this);
  hint_->setObjectName("lblhint");
  hint_->setWordWrap(true);
  hint_->setAutoFillBackground(true);
  QPalette pal = hint_->palette();
  pal.setColor(QPalette::Window, palette().color(QPalette::ToolTipBase));
  hint_->setPalette(pal);
  hint_->setMinimumHeight(36);
  grid->addWidget(hint_, 0, 0, 1, 3);
  const char* labelNames[] = {"lblParam1", "lblParam2", "lblparam3", "lblparam4"};
  for (int r = 0; r < kParameterRows; ++r) {
    auto* label = new QLabel(this);
    label->setObjectName(labelNames[r]);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* box = new QComboBox(this);
    box->setObjectName(QString("CB%1").arg(r + 1));
    // The filter tells the panel which box gets the focus, which decides where the browse button
    // appears.
    box->installEventFilter(this);
    labels_[static_cast<size_t>(r)] = label;
    boxes_[static_cast<size_t>(r)] = box;
    grid->addWidget(label, r + 1, 0);
    grid->addWidget(box, r + 1, 1);
    // Both signals are needed: a list row reports only a new index, while typing in an editable
    // row changes just the text.
    connect(box, &QComboBox::currentIndexChanged, this, [this, r] { ParameterChange(r); });
    connect(box, &QComboBox::editTextChanged, this, [this, r] { ParameterChange(r); });
  }
  grid->setColumnStretch(1, 1);
  browse_ = new QToolButton(this);
  browse_->setObjectName("SBBrowse");
  browse_->setText("...");
  browseFont_ = new QToolButton(this);
  browseFont_->setObjectName("SBBrowseFont");
  browseFont_->setText("F");
  connect(browse_, &QToolButton::clicked, this, [this] { BrowseClick(); });
  connect(browseFont_, &QToolButton::clicked, this, [this] { BrowseFontClick(); });
  auto* buttons = new QHBoxLayout;
  apply_ = new QPushButton("Apply", this);
  apply_->setObjectName("btnApply");
  reset_ = new QPushButton("Reset", this);
  reset_->setObjectName("btnReset");
  buttons->addStretch(1);
  buttons->addWidget(apply_);
  buttons->addWidget(reset_);
  grid->addLayout(buttons, kParameterRows + 1, 0, 1, 3);
  connect(apply_, &QPushButton::clicked, this, [this] {
    if (OnApply) OnApply();
  });
  connect(reset_, &QPushButton::clicked, this, [this] {
    if (OnReset) OnReset();
  });
  Clear();
}

// Drops unapplied edits along with the rows. Emptying the boxes emits change signals, so filling_
// is set around it.
void TParameterPanel::Clear() {
  filling_ = true;
  rows_.clear();
  hint_->clear();
  for (int r = 0; r < kParameterRows; ++r) {
    labels_[static_cast<size_t>(r)]->hide();
    boxes_[static_cast<size_t>(r)]->hide();
    boxes_[static_cast<size_t>(r)]->clear();
  }
  HideBrowseButtons();
  apply_->setEnabled(false);
  filling_ = false;
}

// Resetting browseRow_ makes BrowseClick do nothing until a row is entered again.
void TParameterPanel::HideBrowseButtons() {
  browse_->hide();
  browseFont_->hide();
  browseRow_ = -1;
}

// Clearing first means that an action missing from the catalogue leaves an empty panel with Apply
// off. Otherwise the rows are created from the action's definition, then take the line's values,
// and only then reach the boxes.
void TParameterPanel::ShowParameterEditors(const TKPFExeAction& Line, const TActionScripts& Catalogue,
                                           const TKPF& Project, const std::vector<std::string>& PlayProperties) {
  Clear();
  project_ = &Project;
  catalogue_ = &Catalogue;
  playProperties_ = PlayProperties;
  const TKPFActionItem* item =
      ActionItem(Catalogue.KPFActionList, ActionIndexById(Catalogue.KPFActionList, Line.ActionId));
  if (!item) return;
  const TParameterContext context{Project, Catalogue, PlayProperties};
  rows_ = SetUpParameterRows(*item, context);
  LoadParameterValues(rows_, Line.Params, context);
  hint_->setText(TranslateQText(Q(item->Hint)));
  for (size_t r = 0; r < rows_.size(); ++r) FillBox(static_cast<int>(r));
  apply_->setEnabled(false);
}

// Row indexes rows_, labels_ and boxes_ alike and is not checked here. The previous filling_ value
// is restored at the end, so the call also works inside another fill.
void TParameterPanel::FillBox(int Row) {
  const TParameterRow& row = rows_[static_cast<size_t>(Row)];
  QLabel* label = labels_[static_cast<size_t>(Row)];
  QComboBox* box = boxes_[static_cast<size_t>(Row)];
  const bool wasFilling = filling_;
  filling_ = true;
  label->setText(Q(row.Label));
  label->show();
  box->clear();
  // A List row offers a fixed choice held in ItemIndex. A ReadOnly row is still made editable,
  // with its line edit locked, so it can show a text that is not among its items.
  box->setEditable(row.Style != TRowStyle::List);
  if (box->lineEdit()) box->lineEdit()->setReadOnly(row.Style == TRowStyle::ReadOnly);
  for (const std::string& item : row.Items) box->addItem(Q(item));
  box->setProperty("tag", row.Kind);
  box->setToolTip(Q(row.Flag));
  if (row.Style == TRowStyle::List) {
    box->setCurrentIndex(row.ItemIndex);
  } else {
    // Adding items to an empty box selects the first one, so the selection is removed again. The
    // text comes last because changing the index would overwrite it.
    box->setCurrentIndex(-1);
    box->setEditText(Q(row.Text));
  }
  box->setEnabled(row.Enabled);
  box->show();
  filling_ = wasFilling;
}

// A List row keeps its choice in ItemIndex alone, so its Text stays as loaded.
void TParameterPanel::ReadBoxes() {
  for (size_t r = 0; r < rows_.size(); ++r) {
    QComboBox* box = boxes_[r];
    rows_[r].ItemIndex = box->currentIndex();
    if (rows_[r].Style != TRowStyle::List) rows_[r].Text = S(box->currentText());
  }
}

const std::vector<TParameterRow>& TParameterPanel::Rows() {
  ReadBoxes();
  return rows_;
}

// Gives no tokens until ShowParameterEditors has set the project and the catalogue. It reads the
// boxes as they stand, applied or not.
std::vector<uint8_t> TParameterPanel::Tokens(std::vector<std::string>& Messages) {
  ReadBoxes();
  if (!project_ || !catalogue_) return {};
  return WriteEditorTokens(rows_, TParameterContext{*project_, *catalogue_, playProperties_}, Messages);
}

// Clear and ShowParameterEditors turn Apply off; clicking the button does not do so by itself.
bool TParameterPanel::Pending() const { return apply_->isEnabled(); }

// A change in an object type row also alters what other rows offer. The boxes are read first so
// that ObjectTypeChanged works on the current entries.
void TParameterPanel::ParameterChange(int Row) {
  if (filling_ || Row >= static_cast<int>(rows_.size())) return;
  apply_->setEnabled(true);
  if (rows_[static_cast<size_t>(Row)].Kind != pkObjectType || !project_ || !catalogue_) return;
  ReadBoxes();
  ObjectTypeChanged(rows_, static_cast<size_t>(Row), TParameterContext{*project_, *catalogue_, playProperties_});
  // FillBox mutes the change signals, so refilling these rows does not lead back into this
  // handler.
  for (int r = 1; r < 3 && r < static_cast<int>(rows_.size()); ++r) FillBox(r);
}

// The event is passed on, so the box still handles its focus as usual.
bool TParameterPanel::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn)
    for (int r = 0; r < kParameterRows; ++r)
      if (watched == boxes_[static_cast<size_t>(r)]) EnterRow(r);
  return QWidget::eventFilter(watched, event);
}

// The two buttons are shared by all rows and move to the focused one; the hint takes grid row 0,
// hence Row + 1. Only a box gaining focus runs this, so going from the box to the button keeps
// browseRow_.
void TParameterPanel::EnterRow(int Row) {
  HideBrowseButtons();
  if (Row < 0 || Row >= static_cast<int>(rows_.size())) return;
  const int32_t kind = rows_[static_cast<size_t>(Row)].Kind;
  auto* grid = static_cast<QGridLayout*>(layout());
  QToolButton* button = kind == pkNumber || kind == pkSet ? browse_ : kind == pkText2 ? browseFont_ : nullptr;
  if (!button) return;
  grid->addWidget(button, Row + 1, 2);
  button->show();
  browseRow_ = Row;
}

// A number row is edited as a colour and gets it back in decimal, so pure green is written as
// 65280. A set row takes its options from the catalogue by its Flag.
void TParameterPanel::BrowseClick() {
  if (browseRow_ < 0 || browseRow_ >= static_cast<int>(rows_.size())) return;
  ReadBoxes();
  TParameterRow& row = rows_[static_cast<size_t>(browseRow_)];
  QComboBox* box = boxes_[static_cast<size_t>(browseRow_)];
  if (row.Kind == pkNumber) {
    int32_t colour = TextToIntSafe(row.Text);
    if (!ParameterPickers().Colour || !ParameterPickers().Colour(this, colour)) return;
    box->setEditText(QString::number(colour));
  } else if (row.Kind == pkSet && catalogue_) {
    std::vector<std::string> names;
    const std::string values = catalogue_->SetOfValues(row.Flag);
    // Splitting an empty string would give one nameless option.
    if (!values.empty()) names = SplitComma(values);
    std::string text = row.Text;
    if (!ChooseSetOptions(this, names, text)) return;
    box->setEditText(Q(text));
  } else {
    return;
  }
  // Needed for a picked value equal to the old one, which emits no change signal.
  apply_->setEnabled(true);
}

// Works on fixed positions whichever row has the focus: row 0 is the family, row 2 the size and
// row 3 the style. The rows' present values preset the chooser.
void TParameterPanel::BrowseFontClick() {
  ReadBoxes();
  QFont font;
  if (!rows_.empty()) font.setFamily(Q(rows_[0].ValueText()));
  // QFont accepts only sizes above zero, so any other text keeps the default size.
  if (rows_.size() > 2 && TextToIntSafe(rows_[2].ValueText()) > 0) font.setPointSize(TextToIntSafe(rows_[2].ValueText()));
  if (!ParameterPickers().Font || !ParameterPickers().Font(this, font)) return;
  // The style is a sum of bits: bold and underlined gives 1 + 4 = 5.
  const int style = (font.bold() ? 1 : 0) | (font.italic() ? 2 : 0) | (font.underline() ? 4 : 0);
  // Row 2's colour stays: the font chooser has none of its own.
  const QString values[] = {font.family(), QString(), QString::number(font.pointSize()), QString::number(style)};
  // Mutes the change handler while the rows are set together; Apply is enabled by hand afterwards.
  filling_ = true;
  for (int r = 0; r < static_cast<int>(rows_.size()) && r < kParameterRows; ++r) {
    if (r == 1 || values[r].isNull()) continue;
    QComboBox* box = boxes_[static_cast<size_t>(r)];
    if (rows_[static_cast<size_t>(r)].Style == TRowStyle::List) {
      // In a style list the bit sum is itself the item index, so bold italic picks item 3. Other
      // lists are searched by text without regard to case, and a value that is not found leaves
      // nothing selected.
      const int at = r == 3 ? style : box->findText(values[r], Qt::MatchFixedString);
      box->setCurrentIndex(at < box->count() ? at : -1);
    } else {
      box->setEditText(values[r]);
    }
  }
  filling_ = false;
  apply_->setEnabled(true);
}

}  // namespace tuvo
