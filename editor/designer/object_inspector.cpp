/*
 * Turns an object's property table into a grid of live editors and carries values both ways.
 * Inspect builds the rows and Refresh fills them through Text and ShowValue. An edit goes from a
 * row's widget to SetText or Edit, which write to the object and then let Changed reread the rows
 * and tell the listener. OnChanging runs before a write is attempted, so it also precedes edits
 * that are then refused or cancelled. The object and the design are held as plain pointers, so
 * Clear or another Inspect must come before either is destroyed.
 */
#include "editor/designer/object_inspector.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>

#include "editor/designer/property_editors.h"
#include "editor/translate_form.h"
#include "editor/user_prompts.h"

namespace tuvo::editor {

namespace {

// Model strings are handled as Latin-1, one byte to one character, so stored bytes survive the
// round trip through a widget; typed characters outside Latin-1 do not.
QString Text8(const std::string& s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }
std::string From8(const QString& s) { return s.toLatin1().toStdString(); }

enum class EditorKind { Line, Choice, Button };

// A colour is told by its ObjectClass and not by its kind, so it gets a button here although
// SetText can still parse it as a number.
EditorKind KindOf(const TPublishedProperty& p) {
  switch (p.Kind) {
    case TPropertyKind::Boolean:
    case TPropertyKind::Enumeration: return EditorKind::Choice;
    case TPropertyKind::Set:
    case TPropertyKind::Class:
    case TPropertyKind::Method: return EditorKind::Button;
    default: return p.ObjectClass == kColorClass ? EditorKind::Button : EditorKind::Line;
  }
}

// The result must be checked before value is used. With colour set, a leading $ means hexadecimal,
// read as 32 unsigned bits and reinterpreted as signed: $FF000010 becomes -16777200. Other text is
// read as a decimal number.
bool ParseInteger(const QString& text, bool colour, int64_t& value) {
  bool ok = false;
  const QString t = text.trimmed();
  if (colour && t.startsWith(QLatin1Char('$')))
    value = static_cast<int64_t>(static_cast<int32_t>(t.mid(1).toUInt(&ok, 16)));
  else
    value = t.toLongLong(&ok);
  return ok;
}

}  // namespace

TObjectInspector::TObjectInspector(QWidget* parent) : QTableWidget(parent) {
  setObjectName("Properties");
  setColumnCount(2);
  setHorizontalHeaderLabels({TranslateQText(QStringLiteral("Property")), TranslateQText(QStringLiteral("Value"))});
  horizontalHeader()->setStretchLastSection(true);
  verticalHeader()->hide();
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::NoSelection);
}

void TObjectInspector::Clear() {
  object_ = nullptr;
  design_ = nullptr;
  // The table owns the cell widgets and destroys them with its rows, so the pointers to them are
  // dropped first. An edit signalled during the teardown then finds no row and is ignored.
  rows_.clear();
  setRowCount(0);
}

void TObjectInspector::Inspect(TMyObject* object, const TFormDesign* design) {
  Clear();
  object_ = object;
  design_ = design;
  if (!object) return;
  const TPropertyTable& table = FormObjectProperties(object->Kind());
  setRowCount(static_cast<int>(table.size()));
  for (size_t i = 0; i < table.size(); ++i) {
    const TPublishedProperty& p = table[i];
    const int r = static_cast<int>(i);
    setItem(r, 0, new QTableWidgetItem(Text8(p.Name)));
    QWidget* editor = nullptr;
    // The handlers capture their own copy of the name and look the row up when they run, because
    // pointers into rows_ would not survive its growth in this loop.
    const std::string name = p.Name;
    switch (KindOf(p)) {
      case EditorKind::Line: {
        auto* line = new QLineEdit;
        // editingFinished also comes when the field merely loses focus. Comparing with the stored
        // text keeps an untouched field from counting as a change.
        connect(line, &QLineEdit::editingFinished, line, [this, name, line] {
          if (line->text() != Text(name)) SetText(name, line->text());
        });
        editor = line;
        break;
      }
      case EditorKind::Choice: {
        auto* box = new QComboBox;
        if (p.Kind == TPropertyKind::Boolean)
          box->addItems({QStringLiteral("False"), QStringLiteral("True")});
        else
          for (const auto& v : p.ValueNames) box->addItem(Text8(v));
        // activated is sent for the user's choice only, so ShowValue selecting an entry does not
        // write the property back.
        connect(box, &QComboBox::activated, box, [this, name, box](int) { SetText(name, box->currentText()); });
        editor = box;
        break;
      }
      case EditorKind::Button: {
        auto* button = new QPushButton;
        button->setStyleSheet(QStringLiteral("text-align: left"));
        connect(button, &QPushButton::clicked, button, [this, name] { Edit(name); });
        editor = button;
        break;
      }
    }
    editor->setObjectName(Text8(p.Name));
    setCellWidget(r, 1, editor);
    // The row keeps the address of the table entry, so the property table must stay in place for
    // as long as its rows are shown.
    rows_.push_back({&p, editor});
  }
  Refresh();
}

const TObjectInspector::Row* TObjectInspector::Find(const std::string& name) const {
  for (const Row& r : rows_)
    if (r.Property->Name == name) return &r;
  return nullptr;
}

QWidget* TObjectInspector::Editor(const std::string& name) const {
  const Row* r = Find(name);
  return r ? r->Editor : nullptr;
}

// An unknown name and an empty inspector both give an empty text, which callers cannot tell from
// an empty value.
QString TObjectInspector::Text(const std::string& name) const {
  const Row* r = Find(name);
  if (!r || !object_) return {};
  const TDesignedObject d(*object_, design_);
  return Text8(PropertyText(d, *r->Property, ScriptName));
}

// Showing a value is not an edit, so the widget's signals are blocked while it is filled. A choice
// whose text is not in its list ends up with nothing selected.
void TObjectInspector::ShowValue(const Row& row) {
  const QString text = Text(row.Property->Name);
  const QSignalBlocker quiet(row.Editor);
  if (auto* line = qobject_cast<QLineEdit*>(row.Editor))
    line->setText(text);
  else if (auto* box = qobject_cast<QComboBox*>(row.Editor))
    box->setCurrentIndex(box->findText(text));
  else if (auto* button = qobject_cast<QPushButton*>(row.Editor))
    button->setText(text);
}

void TObjectInspector::Refresh() {
  for (const Row& r : rows_) ShowValue(r);
}

// Rereads all rows and not just the edited one, since a setter may adjust the value or affect
// other properties. The listener runs last and sees an up-to-date grid.
void TObjectInspector::Changed() {
  Refresh();
  if (OnChanged) OnChanged();
}

// Converts the text according to the property's kind. Only EPropertyValueError is turned into a
// message; an unknown name, an empty inspector, a string without a setter and the kinds that need
// Edit return false silently.
bool TObjectInspector::SetText(const std::string& name, const QString& text) {
  const Row* r = Find(name);
  if (!r || !object_) return false;
  const TPublishedProperty& p = *r->Property;
  TDesignedObject d(*object_, design_);
  if (OnChanging) OnChanging();
  try {
    switch (p.Kind) {
      case TPropertyKind::String:
        if (!p.SetString) return false;
        p.SetString(d, From8(text));
        break;
      case TPropertyKind::Boolean: {
        const QString t = text.trimmed();
        if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
          p.SetOrdinal(d, 1);
        else if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
          p.SetOrdinal(d, 0);
        else
          throw EPropertyValueError("Invalid property value");
        break;
      }
      case TPropertyKind::Enumeration: {
        // -1 stands for no match. Names are compared without regard to case or surrounding blanks.
        int64_t index = -1;
        for (size_t i = 0; i < p.ValueNames.size(); ++i)
          if (text.trimmed().compare(Text8(p.ValueNames[i]), Qt::CaseInsensitive) == 0) index = static_cast<int64_t>(i);
        if (index < 0) throw EPropertyValueError("Invalid property value");
        p.SetOrdinal(d, index);
        break;
      }
      case TPropertyKind::Set: {
        QString t = text.trimmed();
        if (!t.startsWith(QLatin1Char('[')) || !t.endsWith(QLatin1Char(']')))
          throw EPropertyValueError("Invalid property value");
        // Starts from zero, so names left out of the brackets are cleared. A name's position is
        // its bit: with the names A, B, C the text [A, C] gives 1 + 4 = 5, and [] gives 0. One
        // unknown name refuses the whole text.
        int64_t bits = 0;
        for (const QString& part : t.mid(1, t.size() - 2).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
          bool found = false;
          for (size_t i = 0; i < p.ValueNames.size(); ++i)
            if (part.trimmed().compare(Text8(p.ValueNames[i]), Qt::CaseInsensitive) == 0) {
              bits |= int64_t{1} << i;
              found = true;
            }
          if (!found) throw EPropertyValueError("Invalid property value");
        }
        p.SetOrdinal(d, bits);
        break;
      }
      case TPropertyKind::Integer: {
        int64_t v = 0;
        if (!ParseInteger(text, p.ObjectClass == kColorClass, v))
          throw EPropertyValueError("'" + From8(text) + "' is not a valid integer value");
        p.SetOrdinal(d, v);
        break;
      }
      default: return false;
    }
  } catch (const EPropertyValueError& e) {
    AskUser().Message(TranslateQText(Text8(e.what())), MessageKind::Error);
    Refresh();
    return false;
  }
  Changed();
  return true;
}

// Scripts, sets and colours are edited as a local value and stored through the setter on success;
// the other parts are edited in place. The part lookups are tried in turn, and a name that matches
// none of them changes nothing.
bool TObjectInspector::Edit(const std::string& name) {
  const Row* r = Find(name);
  if (!r || !object_) return false;
  const TPublishedProperty& p = *r->Property;
  TMyObject& o = *object_;
  TDesignedObject d(o, design_);
  QWidget* parent = window();
  bool changed = false;
  // This has to come before the editors open, because the in-place ones write straight into the
  // object and the old state is gone afterwards.
  if (OnChanging) OnChanging();
  if (p.Kind == TPropertyKind::Method) {
    auto id = static_cast<int32_t>(p.GetOrdinal(d));
    if (OnEditScript && OnEditScript(id)) {
      p.SetOrdinal(d, id);
      changed = true;
    }
  } else if (p.Kind == TPropertyKind::Set) {
    QMenu menu(this);
    const int64_t bits = p.GetOrdinal(d);
    for (size_t i = 0; i < p.ValueNames.size(); ++i) {
      QAction* a = menu.addAction(Text8(p.ValueNames[i]));
      a->setCheckable(true);
      a->setChecked(bits & (int64_t{1} << i));
      a->setData(static_cast<int>(i));
    }
    // Each opening toggles one flag: with bits 5, choosing the second entry gives 7 and choosing
    // the third gives 1. Dismissing the menu returns null and changes nothing.
    if (QAction* chosen = menu.exec(r->Editor->mapToGlobal(QPoint(0, r->Editor->height())))) {
      p.SetOrdinal(d, bits ^ (int64_t{1} << chosen->data().toInt()));
      changed = true;
    }
  } else if (p.ObjectClass == kColorClass) {
    TColor c = o.Color;
    if (EditColour(parent, c)) {
      p.SetOrdinal(d, c);
      changed = true;
    }
  } else if (TMyFont* font = FontProperty(o, name)) {
    changed = EditFont(parent, *font);
  } else if (TStrings* lines = StringsProperty(o, name)) {
    changed = EditStrings(parent, Text8(name), *lines);
  } else if (TMyFormBackground* picture = PictureProperty(o, name)) {
    changed = EditPicture(parent, *picture);
  } else if (TMyHTMLFile* page = PageProperty(o, name)) {
    changed = EditPage(parent, *page);
  } else if (TMyFlashFile* movie = MovieProperty(o, name)) {
    changed = EditMovie(parent, *movie);
  }
  if (changed)
    Changed();
  else
    Refresh();
  return changed;
}

}  // namespace tuvo::editor
