/*
 * Turns the packed parameter tokens of a script line into rows that an editor panel can show, and
 * turns the edited rows back into tokens. SetUpParameterRows builds the rows from the action's
 * label, type and flag texts, LoadParameterValues then fills them from the stored bytes, and
 * WriteEditorTokens produces one token per row in the same order. Setup has to come first, because
 * loading selects among choices the rows already hold. Several rows keep only a position in a list
 * taken from the project, so the project's lists must not change between setting rows up and
 * writing them.
 */
#include "model/script_edit/parameter_rows.h"

#if TUVO_DESIGN_TIME

#include <algorithm>
#include <cctype>

#include "model/action_list.h"
#include "model/forms/tuvo_form.h"
#include "model/kpf.h"
#include "model/script_edit/line_check.h"
#include "model/script_edit/script_lines.h"
#include "model/script_tokens.h"
#include "model/variant.h"
#include "util/stream_io.h"

namespace tuvo {

const std::vector<std::string> kPenModeNames = {
    "pmBlack", "pmWhite", "pmNop", "pmNot", "pmCopy", "pmNotCopy", "pmMergePenNot", "pmMaskPenNot",
    "pmMergeNotPen", "pmMaskNotPen", "pmMerge", "pmNotMerge", "pmMask", "pmNotMask", "pmXor", "pmNotXor"};
const std::vector<std::string> kPenStyleNames = {"psSolid", "psDash", "psDot", "psDashDot",
                                                 "psDashDotDot", "psClear", "psInsideFrame"};
const std::vector<std::string> kBrushStyleNames = {"bsSolid", "bsClear", "bsHorizontal", "bsVertical",
                                                   "bsFDiagonal", "bsBDiagonal", "bsCross", "bsDiagCross"};
const std::vector<std::string> kFontStyleNames = {"Regular", "Bold", "Italic", "Bold italic",
                                                  "Regular underline", "Bold underline", "Italic underline",
                                                  "Bold italic underline"};
const std::vector<std::string> kFormObjectProperties = {
    "Caption", "Cursor", "Enabled", "Filename", "Height", "Left", "Top", "URL", "Value", "Visible", "Width",
    "Tag", "Name", "Stay On Top", "HTML", "Items", "ItemsCount", "ItemsAdd", "ItemsDelete",
    "backbuttonstatus", "forwardbuttonstatus", "busy"};
const std::vector<std::string> kMenuObjectProperties = {"Add", "Caption", "Enabled", "Remove",
                                                        "Script", "Tag", "Visible"};

namespace {

// CheckToken accepts sound modes up to 3, the last position here, so a longer list needs that
// limit raised too.
const std::vector<std::string> kSoundModes = {"Play once", "Re-Play when loop", "Continous Loop",
                                              "Play forever (Not for WAV Format)"};
const std::vector<std::string> kFormShowModes = {"Show", "Showmodal (Stop until close)", "Show and lost focus"};
// The position is the number stored in the token, and ObjectTypeChanged compares these texts
// literally. Reordering changes the meaning of stored lines, and renaming an entry here alone
// stops the object and property rows from being filled.
const std::vector<std::string> kObjectTypes = {"Form", "Popup Menu", "Sound", "Current Object"};

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// Empty parts are kept so that positions stay aligned: "a||b" gives "a", "" and "b". The result
// has at least one part, since an empty text yields one empty part.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  return parts;
}

std::string WithoutFolder(const std::string& path) {
  const size_t at = path.find_last_of("/\\");
  return at == std::string::npos ? path : path.substr(at + 1);
}

std::string Ref(const std::string& name) { return "<%" + name + "%>"; }

bool In(int32_t kind, std::initializer_list<int32_t> kinds) {
  return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// Items are added in the "<%name%>" form, which is what WriteEditorTokens recognises as a variable
// when the row is written back.
void AppendVariables(std::vector<std::string>& items, const TKPF& project, uint8_t valueType) {
  for (const auto& v : project.Variables)
    if (v->ValueType == valueType) items.push_back(Ref(v->Name));
}

// The member pointer lets one walk over the forms serve the different getters of control names.
// Names come in form order, and a name used on two forms is listed twice.
void AppendControlNames(std::vector<std::string>& items, const TKPF& project,
                        TStrings (TTuvoForm::*names)() const) {
  for (const auto& form : project.Forms)
    for (const std::string& name : ((*form).*names)()) items.push_back(name);
}

// A text that the box takes: a choose-only box chooses the item of that text.
void SetRowText(TParameterRow& row, const std::string& text) {
  if (row.Style == TRowStyle::List)
    row.Select(text, true);
  else
    row.Text = text;
}

// A position outside the list becomes -1, no choice, so a damaged number from a stored line cannot
// index past the items.
void SelectIndex(TParameterRow& row, int32_t index) {
  row.ItemIndex = index >= 0 && index < static_cast<int32_t>(row.Items.size()) ? index : -1;
}

// Flag parts: "|" and blanks both separate them, as a comma text would.
std::vector<std::string> FlagParts(const std::string& flags) {
  // Each separator outside quotes ends a part, even an empty one, and the quotes themselves are
  // dropped: a|"b c"| gives "a", "b c" and "". The caller matches part r to row r, so empty parts
  // must not be skipped. An empty text gives no parts.
  std::vector<std::string> parts;
  std::string part;
  bool quoted = false;
  for (char c : flags) {
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && (c == '|' || c == ',' || c == ' ')) {
      parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty() || !parts.empty()) parts.push_back(part);
  return parts;
}

const TTuvoVariable* VariableByRef(const TKPF& project, const std::string& text, bool ignoreCase) {
  // The loop does not stop at a match, so among variables with equal references the last one wins.
  const TTuvoVariable* found = nullptr;
  for (const auto& v : project.Variables) {
    const std::string ref = Ref(v->Name);
    if (ignoreCase ? Lower(ref) == Lower(text) : ref == text) found = v.get();
  }
  return found;
}

}  // namespace

std::string TParameterRow::ValueText() const {
  if (Style != TRowStyle::List) return Text;
  // The items can be replaced after a choice was made, so the index is checked against the current
  // list.
  if (ItemIndex < 0 || ItemIndex >= static_cast<int32_t>(Items.size())) return {};
  return Items[static_cast<size_t>(ItemIndex)];
}

void TParameterRow::Select(const std::string& Value, bool IgnoreCase) {
  // The old choice is dropped first, so a missing value leaves no item chosen. The first equal
  // item wins when several match.
  ItemIndex = -1;
  const std::string wanted = IgnoreCase ? Lower(Value) : Value;
  for (size_t i = 0; i < Items.size(); ++i)
    if ((IgnoreCase ? Lower(Items[i]) : Items[i]) == wanted) {
      ItemIndex = static_cast<int32_t>(i);
      return;
    }
}

TParameterRow SetUpParameterRow(const std::string& TypePart, const std::string& Flag,
                                const TParameterContext& Context) {
  const TKPF& project = Context.Project;
  TParameterRow row;
  // Only the first colon splits, so a default may contain colons itself: "1:a:b" gives kind 1 and
  // the text "a:b". Without a colon the whole part is the kind and the default is empty.
  const size_t colon = TypePart.find(':');
  row.Kind = TextToIntSafe(TypePart.substr(0, colon));
  row.Text = colon == std::string::npos ? std::string() : TypePart.substr(colon + 1);
  row.Flag = Flag;
  const int32_t kind = row.Kind;
  if (In(kind, {0, 1, 15, 16, 17, 20, 26, 27}))
    row.Style = TRowStyle::Editable;
  else if (kind == pkSet)
    row.Style = TRowStyle::ReadOnly;
  else
    row.Style = TRowStyle::List;
  auto& items = row.Items;
  switch (kind) {
    case pkAnimation:
      items = {"<RANDOM FROM SAME EVENT>", "<RANDOM FROM ALL EVENT>"};
      for (const auto& a : project.Animations) items.push_back(a->Name);
      break;
    case pkPlaylist:
      for (const auto& p : project.Playlists) items.push_back(p->Name);
      break;
    case pkSound:
      for (const auto& s : project.Sounds) items.push_back(WithoutFolder(s->FileName));
      break;
    case pkSoundMode: items = kSoundModes; break;
    case pkForm:
      // Forms must stay in project order: loading and writing both use the row's index as an index
      // into project.Forms.
      for (const auto& f : project.Forms) items.push_back(f->Name);
      break;
    case pkFormShowMode: items = kFormShowModes; break;
    case pkScript:
      items = {"<None>"};
      for (const auto& s : project.Scripts) items.push_back(s->Name);
      break;
    case pkObjectType: items = kObjectTypes; break;
    case pkPenMode: items = kPenModeNames; break;
    case pkPenStyle: items = kPenStyleNames; break;
    case pkBrushStyle: items = kBrushStyleNames; break;
    case pkFontStyle: items = kFontStyleNames; break;
    case pkPlayProperty: items = Context.PlayProperties; break;
    case pkObjectName: AppendControlNames(items, project, &TTuvoForm::GetHTMLControlNames); break;
    default: break;
  }
  // Kinds 17, 18 and 20 are in both lists and so offer integer and string variables alike.
  if (In(kind, {0, 14, 16, 17, 18, 20, 26, 30})) AppendVariables(items, project, vtInteger);
  if (In(kind, {1, 2, 5, 12, 13, 15, 17, 18, 20, 27})) AppendVariables(items, project, vtString);
  // Sorting must come before the default is chosen below, because a choice is kept as an index.
  // Kinds whose index itself is stored, such as 7, 9 or 22, are left out here; sorting them would
  // change what the number means.
  if (In(kind, {0, 1, 2, 5, 12, 13, 14, 15, 16, 17, 18, 20, 26, 27, 30}))
    std::stable_sort(items.begin(), items.end(),
                     [](const std::string& a, const std::string& b) { return Lower(a) < Lower(b); });
  if (row.Style == TRowStyle::List) SetRowText(row, row.Text);
  return row;
}

std::vector<TParameterRow> SetUpParameterRows(const TKPFActionItem& Item, const TParameterContext& Context) {
  std::vector<std::string> labels = Split(Item.ParamsLabel, '|');
  // The labels decide how many rows there are. A closing "|" adds no row, so "A|B|" gives two, and
  // an empty label text gives none. Missing types or flags count as empty.
  if (!labels.empty() && labels.back().empty()) labels.pop_back();
  const std::vector<std::string> types = Split(Item.ParamsType, '|');
  const std::vector<std::string> flags = FlagParts(Item.ParamsFlag());
  std::vector<TParameterRow> rows;
  for (size_t r = 0; r < labels.size() && r < kParameterRows; ++r) {
    const std::string flag = r < flags.size() ? flags[r] : std::string();
    TParameterRow row = SetUpParameterRow(r < types.size() ? types[r] : std::string(), flag, Context);
    row.Label = labels[r];
    // These names go to the end of the list, so a default already chosen keeps its index.
    if (Lower(flag) == "images") AppendControlNames(row.Items, Context.Project, &TTuvoForm::GetImageControlNames);
    rows.push_back(std::move(row));
  }
  return rows;
}

void LoadParameterValues(std::vector<TParameterRow>& Rows, const std::vector<uint8_t>& Params,
                         const TParameterContext& Context) {
  const TKPF& project = Context.Project;
  const int32_t size = static_cast<int32_t>(std::min<size_t>(Params.size(), INT32_MAX));
  int32_t pos = 0;
  for (size_t r = 0; r < Rows.size(); ++r) {
    // A token is a four-byte kind followed by its value. With four bytes or fewer left there is no
    // value to show, so loading ends.
    if (size - pos <= 4) break;
    TParameterRow& row = Rows[r];
    const int32_t kind = ReadIntegerFromBuffer(Params.data(), size, pos);
    // A value cut off leaves the row (and the rows after it) as set up.
    int32_t number = 0;
    std::string text;
    // The stored kind, not the row's, decides how many bytes follow. A row of another kind may
    // hold a variable reference, and reading by the row's kind would put the later tokens out of
    // step.
    switch (TokenValueOf(kind)) {
      case TTokenValue::Integer:
        if (size - pos < 4) return;
        number = ReadIntegerFromBuffer(Params.data(), size, pos);
        break;
      case TTokenValue::Text: {
        const auto begin = Params.begin() + pos;
        // A text runs up to a zero byte, which has to lie inside the buffer. With the kind in
        // bytes 0 to 3 and "ab" in 4 and 5, the zero is at 6 and the next token starts at 7.
        const auto end = std::find(begin, Params.begin() + size, uint8_t{0});
        if (end == Params.begin() + size) return;
        text.assign(begin, end);
        pos = static_cast<int32_t>(end - Params.begin()) + 1;
        break;
      }
      case TTokenValue::Byte:
        if (pos >= size) return;
        number = Params[static_cast<size_t>(pos++)];
        break;
      case TTokenValue::None:
        break;
    }
    switch (kind) {
      case 0: case 26:
        SetRowText(row, std::to_string(number));
        break;
      case 1: case 5: case 15: case 16: case 17: case 20: case 27:
        SetRowText(row, text);
        break;
      case 2: case 6: case 29:
        row.Select(text, true);
        break;
      case 7: case 9: case 19: case 22: case 23: case 24: case 25: case 28:
        SelectIndex(row, number);
        break;
      case pkForm: {
        int32_t index = -1;
        // The token holds a form id while the row needs a position, so the id is searched for; an
        // id without a form leaves nothing chosen.
        for (size_t i = 0; i < project.Forms.size(); ++i)
          if (project.Forms[i]->Id == number) index = static_cast<int32_t>(i);
        SelectIndex(row, index);
        break;
      }
      case pkScript: {
        const TTuvoScript* s = project.ScriptById(number);
        if (s) row.Select(s->Name, false);
        else if (number == 0) row.Select("<None>", false);
        else row.ItemIndex = -1;
        break;
      }
      case 13: case 14: case 18: {
        const TTuvoVariable* v = project.VariableById(number);
        if (v) row.Select(Ref(v->Name), false);
        else row.ItemIndex = -1;
        break;
      }
      case pkObjectType:
        // The type must be selected before the call, which reads it back as text. The call also
        // refills the object and property rows and clears their choices, so it has to run before
        // the tokens of those rows are loaded.
        SelectIndex(row, number);
        ObjectTypeChanged(Rows, r, Context);
        break;
      case pkSet: {
        // The row's flag names the set-of list that gives the bits their names; without that list
        // the mask shows as empty text.
        const TKPFSetOfItem* set = FindSetOf(Context.Catalogue.KPFSetOf, row.Flag);
        row.Text = set ? SetOfMaskText(*set, static_cast<uint32_t>(number)) : std::string();
        break;
      }
      case pkVariableRef:
        // A reference to a variable that no longer exists leaves the row as it was set up.
        if (const TTuvoVariable* v = project.VariableById(number)) {
          if (row.Style == TRowStyle::List) row.Select(Ref(v->Name), false);
          else row.Text = Ref(v->Name);
        }
        break;
      default:
        break;
    }
  }
}

void ObjectTypeChanged(std::vector<TParameterRow>& Rows, size_t Index, const TParameterContext& Context) {
  // The object and property rows are at fixed positions 1 and 2 whatever Index is, so fewer than
  // three rows cannot be handled.
  if (Index >= Rows.size() || Rows.size() < 3) return;
  const TKPF& project = Context.Project;
  const std::string type = Rows[Index].ValueText();
  TParameterRow& object = Rows[1];
  TParameterRow& property = Rows[2];
  object.Enabled = type != "Current Object";
  // The property choice is cleared for any type, even an unknown one. The object row's items are
  // replaced only at the end, so "Current Object" and unknown types leave them as they are.
  property.Items.clear();
  property.ItemIndex = -1;
  std::vector<std::string> objects;
  if (type == "Form") {
    AppendControlNames(objects, project, &TTuvoForm::GetControlNames);
    AppendVariables(objects, project, vtString);
    property.Items = kFormObjectProperties;
  } else if (type == "Popup Menu") {
    for (const auto& m : project.Menus) objects.push_back(m->Name);
    AppendVariables(objects, project, vtString);
    property.Items = kMenuObjectProperties;
  } else if (type == "Sound") {
    for (const auto& s : project.Sounds) objects.push_back(WithoutFolder(s->FileName));
    AppendVariables(objects, project, vtString);
    property.Items = {"Filename"};
  } else if (type == "Current Object") {
    property.Items = kFormObjectProperties;
    return;
  } else {
    return;
  }
  object.Items = std::move(objects);
  object.ItemIndex = -1;
}

std::string MarkVariableNames(const std::string& Text, const TKPF& Project) {
  // Since "<" and ">" are delimiters, a reference already marked is cut into "<", "%count%" and
  // ">". "%count%" is no variable name, so it passes through unchanged, while a bare "count+1"
  // becomes "<%count%>+1".
  static const std::string kDelimiters = " ()*+-/<=>";
  std::string out, token;
  auto flush = [&] {
    if (token.empty()) return;
    const std::string trimmed = Trim(token);
    bool named = false;
    for (const auto& v : Project.Variables)
      if (!trimmed.empty() && Lower(v->Name) == Lower(trimmed)) named = true;
    out += named ? Ref(trimmed) : token;
    token.clear();
  };
  for (char c : Text) {
    if (kDelimiters.find(c) != std::string::npos) {
      flush();
      out += c;
    } else {
      token += c;
    }
  }
  // The last name has no delimiter behind it and would be lost without this call.
  flush();
  return out;
}

uint32_t SetTextToMask(const std::string& Text, const std::string& ListId, const TActionScripts& Catalogue) {
  const TKPFSetOfItem* set = FindSetOf(Catalogue.KPFSetOf, ListId);
  if (!set) return 0;
  // Whole names only: "Visible" is not set by "Invisible".
  std::vector<std::string> named;
  std::string body = Trim(Text);
  // Both brackets are optional, so "[a,b]" and "a,b" give the same mask.
  if (!body.empty() && body.front() == '[') body.erase(0, 1);
  if (!body.empty() && body.back() == ']') body.pop_back();
  for (const std::string& part : Split(body, ',')) named.push_back(Trim(part));
  const std::vector<std::string> options = Split(set->Value, ',');
  uint32_t mask = 0;
  // An empty option still uses up its bit, which keeps later options in place. The limit of 32
  // keeps the shift within the mask's width. With the options "a,b,c", the text "[a,c]" sets bits
  // 0 and 2, which is 5.
  for (size_t i = 0; i < options.size() && i < 32; ++i)
    if (!options[i].empty() && std::find(named.begin(), named.end(), options[i]) != named.end())
      mask |= 1u << i;
  return mask;
}

std::vector<uint8_t> WriteEditorTokens(const std::vector<TParameterRow>& Rows, const TParameterContext& Context,
                                       std::vector<std::string>& Messages) {
  const TKPF& project = Context.Project;
  std::vector<TRawToken> tokens;
  for (const TParameterRow& row : Rows) {
    std::string v = row.ValueText();
    const int32_t kind = row.Kind;
    TRawToken t;
    t.Kind = kind;
    // A value that starts as a reference is stored as a variable id instead of the row's own kind,
    // with -1 for an unknown name. The excluded kinds handle references themselves: 13, 14 and 18
    // store the id under their own kind, while 15, 16, 17 and 20 keep the text.
    if (!(kind >= 13 && kind <= 18) && kind != 20 && kind != 30 && v.rfind("<%", 0) == 0) {
      const TTuvoVariable* var = VariableByRef(project, v, true);
      t.Kind = pkVariableRef;
      t.Number = var ? var->Id : -1;
      tokens.push_back(std::move(t));
      continue;
    }
    // Marking comes before the comparison test, so the stored condition has its references: "count
    // > 3" is kept as "<%count%> > 3".
    if (kind == pkIntegerExpression || kind == pkCondition) v = MarkVariableNames(v, project);
    switch (kind) {
      case 0: case 26:
        t.Number = TextToIntSafe(v);
        break;
      case 7: case 9: case 19: case 22: case 23: case 24: case 25: case 28:
        // A row without a choice is written as 0, the first entry.
        t.Number = std::max(row.ItemIndex, 0);
        break;
      case pkForm:
        t.Number = row.ItemIndex >= 0 && row.ItemIndex < static_cast<int32_t>(project.Forms.size())
                       ? project.Forms[static_cast<size_t>(row.ItemIndex)]->Id
                       : -1;
        break;
      case pkScript:
        // The "<None>" entry matches no script name in the usual case and keeps 0, the number that
        // loading shows as "<None>". Of several scripts with the same name the first is taken.
        t.Number = 0;
        for (const auto& s : project.Scripts)
          if (s->Name == v) {
            t.Number = s->Id;
            break;
          }
        break;
      case 13: case 14: case 18: {
        const TTuvoVariable* var = VariableByRef(project, v, false);
        t.Number = var ? var->Id : -1;
        break;
      }
      case pkCondition:
        // A rejected condition still yields a token, with empty text, so the tokens after it stay
        // lined up with their rows.
        if (IsBooleanText(v)) {
          t.Text = v;
        } else {
          Messages.push_back(v + " is not valid boolean expression");
        }
        break;
      case pkObjectType:
        t.Number = row.ItemIndex;
        break;
      case pkSet:
        t.Number = static_cast<int32_t>(SetTextToMask(v, row.Flag, Context.Catalogue));
        break;
      default:
        t.Text = v;
        break;
    }
    tokens.push_back(std::move(t));
  }
  return EncodeTokens(tokens);
}

}  // namespace tuvo

#endif
