/*
 * Carries out the script lines that show, hide and close dialog forms and that read or set
 * properties of form objects, menu items and sounds. Execute sends property lines through Set or
 * straight to GetItemProperty; these pick the target by kind: 0 a named form object, 1 a menu, 2 a
 * sound, 3 whatever started the script. Menu records and pop-up items are tied by number, an
 * item's Tag being its record's index plus one, so the order of engine.Menus must not change while
 * items exist. A missing target is mostly passed over quietly, while a refused setting becomes the
 * script's last error.
 */
#include "player/actions/form_actions.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <memory>

#include "model/variables.h"
#include "player/action_table.h"
#include "player/actions/stream_actions.h"
#include "player/forms/custom_form.h"
#include "player/kpf_player.h"
#include "player/script_runner.h"
#include "util/file_helpers.h"

namespace tuvo {
namespace {

std::string Upper(std::string s) {
  // The cast to unsigned char is needed because toupper is undefined for negative values, which
  // bytes above 127 can be.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Expects text that starts with "<%". In "<%count%>" the end mark is at 7, so the name is the 5
// characters from 2, "count"; without an end mark the rest of the text is the name, and anything
// after the mark is ignored. The last variable of that name wins, and null means there is none.
const TTuvoVariable* ReferencedVariable(const TCustomKPFPlayer& engine, const std::string& text) {
  const size_t end = text.find("%>", 2);
  const std::string name = Upper(text.substr(2, end == std::string::npos ? std::string::npos : end - 2));
  const TTuvoVariable* found = nullptr;
  for (const auto& v : engine.Variables)
    if (Upper(v->Name) == name) found = v.get();
  return found;
}

bool IsReference(const std::string& text) { return text.size() >= 2 && text.compare(0, 2, "<%") == 0; }

// Visits each item before its children, at every depth. The callback must not add or remove items,
// since the loops are walking those same vectors.
template <typename F>
void ForEachItem(TPlayerMenuItem& item, const F& f) {
  for (auto& child : item.Items) {
    f(*child);
    ForEachItem(*child, f);
  }
}

// Removes every item with that tag, wherever in the tree it hangs.
void DeleteTagged(TPlayerMenuItem& item, int32_t tag) {
  // Erasing an item frees its whole subtree, so the recursion below visits just the items that
  // remain.
  std::erase_if(item.Items, [tag](const std::unique_ptr<TPlayerMenuItem>& i) { return i->Tag == tag; });
  for (auto& child : item.Items) DeleteTagged(*child, tag);
}

TTuvoMenu* MenuOf(TCustomKPFPlayer& engine, const TPlayerMenuItem& item) {
  // Tag 1 is the first record. A Tag of 0 gives -1 and so no record, as does one past the end.
  const int32_t index = item.Tag - 1;
  if (index < 0 || index >= static_cast<int32_t>(engine.Menus.size())) return nullptr;
  return engine.Menus[static_cast<size_t>(index)].get();
}

// Kind 3's form: by "form.object" when the names differ, else by the form's name.
TfmCustomForm* CallerForm(TCustomKPFPlayer& engine) {
  const std::string& form = engine.ScriptFormName;
  const std::string& object = engine.ScriptObjectName;
  if (form.empty() || object.empty()) return nullptr;
  return FindProjectForm(engine, form != object ? form + "." + object : form);
}

// Codes whose value, for a form object, is evaluated to an integer before it is handed over.
bool IsNumericCode(int32_t code) {
  switch (code) {
    case 1: case 2: case 4: case 5: case 6: case 8: case 9: case 10: case 11: case 13: return true;
    default: return false;
  }
}

// Code 0 adds a menu and the other codes change the one called name. False comes back only for
// code 4, when the menu or the script is not found; an unknown menu or an unhandled code otherwise
// counts as done.
bool SetMenuProperty(TCustomKPFPlayer& engine, const std::string& name, int32_t code, const std::string& text,
                     int32_t number) {
  if (code == 0) {
    auto record = NewTuvoMenu();
    record->Name = text;
    engine.Menus.push_back(std::move(record));
    if (!engine.Popup) return true;
    auto item = std::make_unique<TPlayerMenuItem>();
    item->Name = text;
    item->Caption = text;
    // Read after push_back, so the size is already the new record's index plus one: the third
    // record gets tag 3.
    item->Tag = static_cast<int32_t>(engine.Menus.size());
    item->OnClick = [&engine](TPlayerMenuItem* sender) { engine.MenuItemClick(sender); };
    item->Parent = &engine.Popup->Root;
    // The new item goes to the top of the menu, although its record went to the end of the list.
    engine.Popup->Root.Items.insert(engine.Popup->Root.Items.begin(), std::move(item));
    return true;
  }
  int32_t index = -1;
  TTuvoMenu* record = engine.FindMenu(name, index);
  if (!record) return code != 4;
  const int32_t tag = index + 1;
  switch (code) {
    case 4: {
      const TTuvoScript* found = nullptr;
      for (const auto& s : engine.Scripts)
        if (SameText(s->Name, text)) found = s.get();
      if (!found) return false;
      record->ScriptId = found->Id;
      // The items run their own script id: those of this record follow it.
      if (engine.Popup)
        ForEachItem(engine.Popup->Root, [&](TPlayerMenuItem& i) {
          if (i.Tag == tag) i.ScriptId = found->Id;
        });
      return true;
    }
    case 5: record->Tag = number; return true;
    case 1: case 2: case 3: case 6: break;
    default: return true;
  }
  if (!engine.Popup) return true;
  if (code == 3) {
    // The items go but the record stays in engine.Menus; removing it would shift the later indices
    // away from their items' tags.
    DeleteTagged(engine.Popup->Root, tag);
    return true;
  }
  TPlayerMenuItem* last = nullptr;
  ForEachItem(engine.Popup->Root, [&](TPlayerMenuItem& i) {
    // Several items may carry the tag; the last one visited is the one changed.
    if (i.Tag == tag) last = &i;
  });
  if (!last) return true;
  if (code == 1) last->Caption = text;
  if (code == 2) last->Enabled = number != 0;
  if (code == 6) last->Visible = number != 0;
  return true;
}

}  // namespace

// Text that does not start as a reference passes through unchanged. A reference gives the
// variable's whole text, or an empty string when there is no such variable.
std::string ResolveVariableRef(const TCustomKPFPlayer& engine, const std::string& text) {
  if (!IsReference(text)) return text;
  const TTuvoVariable* v = ReferencedVariable(engine, text);
  return v ? v->AsText() : std::string();
}

int32_t ResolveVariableNumber(const TCustomKPFPlayer& engine, const std::string& text) {
  if (!IsReference(text)) return SafeStrToInt(text);
  const TTuvoVariable* v = ReferencedVariable(engine, text);
  return v ? v->AsInteger() : 0;
}

// Finds the open form whose window knows an object of that name, with the name passed in upper
// case. When several do, the last one wins; closed forms are skipped.
TfmCustomForm* FindProjectForm(TCustomKPFPlayer& engine, const std::string& name) {
  const std::string wanted = Upper(name);
  TfmCustomForm* found = nullptr;
  for (const auto& f : engine.Forms) {
    if (f->Closed) continue;
    TfmCustomForm* w = engine.FormWindow(f.get());
    if (w && w->FindObject(wanted)) found = w;
  }
  return found;
}

// ScriptSender is only compared by address, never followed, so a sender that has since been
// deleted from the menu gives null rather than a read of freed memory.
TPlayerMenuItem* SenderMenuItem(TCustomKPFPlayer& engine) {
  if (!engine.ScriptSender || !engine.Popup) return nullptr;
  TPlayerMenuItem* found = nullptr;
  ForEachItem(engine.Popup->Root, [&](TPlayerMenuItem& i) {
    if (&i == engine.ScriptSender) found = &i;
  });
  return found;
}

TVariant GetItemProperty(TCustomKPFPlayer& engine, int32_t kind, const std::string& name, int32_t code) {
  TVariant value = int32_t{0};
  // The code is narrowed to a byte further down; without this check 256 would be taken for 0.
  if (code < 0 || code > 255) return value;
  if (kind == 0) {
    if (TfmCustomForm* f = FindProjectForm(engine, name)) f->GetObjectProperty(name, static_cast<uint8_t>(code), value);
  } else if (kind == 3) {
    if (TPlayerMenuItem* item = SenderMenuItem(engine)) {
      TTuvoMenu* record = MenuOf(engine, *item);
      if (code == 0 && record) value = record->Name;
      if (code == 9) value = int32_t{item->Visible ? 1 : 0};
      if (code == 11 && record) value = record->Tag;
    }
    // Asked after the menu item, so an answer from the form replaces one found above. With
    // neither, the value stays 0.
    if (TfmCustomForm* f = CallerForm(engine))
      f->GetObjectProperty(engine.ScriptObjectName, static_cast<uint8_t>(code), value);
  }
  return value;
}

bool SetItemProperty(TCustomKPFPlayer& engine, int32_t kind, const std::string& name, const std::string& value,
                     int32_t code) {
  if (code < 0 || code > 255) return false;
  // Both readings are made up front because the branches differ in which they use. If variable n
  // holds 5, "<%n%>" gives the text "5" and the number 5.
  std::string text = ResolveVariableRef(engine, value);
  const int32_t number = ResolveVariableNumber(engine, value);
  switch (kind) {
    case 0: {
      TfmCustomForm* f = FindProjectForm(engine, name);
      if (!f) return true;  // no such object: nothing to do
      if (IsNumericCode(code)) text = std::to_string(engine.Runner().EvalInteger(text));
      return f->SetObjectProperty(name, static_cast<uint8_t>(code), TVariant(text));
    }
    case 1: return SetMenuProperty(engine, name, code, text, number);
    case 2:
      // Every sound with that file name is changed, not just the last, and finding none still
      // counts as done.
      for (const auto& s : engine.Sounds)
        if (SameText(s->FileName, name)) s->TempFile = text;
      return true;
    case 3: {
      // When a form object started the script, its form is the only target: the menu item is not
      // tried, even if that form can no longer be found.
      if (!engine.ScriptFormName.empty() && !engine.ScriptObjectName.empty()) {
        TfmCustomForm* f = CallerForm(engine);
        return f ? f->SetObjectProperty(engine.ScriptObjectName, static_cast<uint8_t>(code), TVariant(text)) : true;
      }
      TPlayerMenuItem* item = SenderMenuItem(engine);
      if (!item) return true;
      TTuvoMenu* record = MenuOf(engine, *item);
      if (code == 0) {
        if (record) record->Name = text;
        item->Caption = text;
      }
      if (code == 9) item->Visible = number > 0;
      if (code == 11 && record) record->Tag = number;
      return true;
    }
    default: return true;
  }
}

bool SetObjectPictureBytes(TCustomKPFPlayer& engine, const std::string& name, int32_t property,
                           const std::vector<uint8_t>& data) {
  // The form is checked here because SetItemProperty answers true for an object that does not
  // exist, which would pass for success.
  if ((property != 20 && property != 21) || !FindProjectForm(engine, name)) return false;
  // The object reads pictures from a script stream: lend it one for the call.
  TScriptStreams& streams = engine.Runner().Streams();
  const int32_t handle = streams.New();
  if (handle == 0) return false;
  streams.Get(handle).WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
  // The handle travels as decimal text, since property values are passed as strings. It is valid
  // just until Free below, so the object has to read the picture during this call.
  const bool set = SetItemProperty(engine, 0, name, std::to_string(handle), property);
  streams.Free(handle);
  return set;
}

namespace {

constexpr const char* kNoForm = "No dialog form of that id";
constexpr const char* kNoScript = "No script of that name";
constexpr const char* kNotSet = "The property could not be set";

class TFormActions {
 public:
  TFormActions(TScriptRunner& runner, TCustomKPFPlayer& engine) : r_(runner), e_(engine) {}

  int32_t Execute(TTuvoScript&, TKPFExeAction& line);

 private:
  std::string S(const TKPFExeAction& l, int i) { return r_.EvalString(TScriptRunner::Str(l, i)); }
  // The form a show, hide or close names; a closed one is gone for good.
  TTuvoForm* Form(const TKPFExeAction& l) {
    TTuvoForm* f = e_.FormById(TScriptRunner::Int(l, 0));
    if (!f || f->Closed) {
      TScriptRunner::SetLastError(1, kNoForm);
      return nullptr;
    }
    return f;
  }
  // The one place where a refused setting is turned into the script's last error; the script
  // itself goes on.
  void Set(int32_t kind, const std::string& name, const std::string& value, int32_t code) {
    if (SetItemProperty(e_, kind, name, value, code)) return;
    // Only a menu item's script is looked up by name; every other refusal is the object's.
    TScriptRunner::SetLastError(1, kind == 1 && code == 4 ? kNoScript : kNotSet);
  }

  TScriptRunner& r_;
  TCustomKPFPlayer& e_;
};

int32_t TFormActions::Execute(TTuvoScript&, TKPFExeAction& l) {
  switch (l.ActionId) {
    case scShowForm: {
      TTuvoForm* f = Form(l);
      if (!f) break;
      TfmCustomForm* w = e_.FormWindow(f);
      if (!w) break;
      // Set before the call, so anything that runs inside ShowForm already finds the form marked
      // as shown.
      f->Shown = true;
      w->ShowForm(static_cast<uint8_t>(TScriptRunner::Int(l, 1) & 0xFF));
      break;
    }
    case scHideForm:
    case scCloseForm: {
      TTuvoForm* f = Form(l);
      if (!f) break;
      // A form that has no window yet is simply marked as not shown.
      if (auto* w = dynamic_cast<TfmCustomForm*>(f->Window.get())) w->Close();
      f->Shown = false;
      if (l.ActionId == scCloseForm) {
        // The window may be the one whose script runs this line: free it once the event is done.
        if (f->Window) {
          // release() empties f->Window at once, so nothing reaches the window through the form
          // any more, while the shared pointer in the timer's callback keeps it alive until the
          // event loop runs. With no application object there is no timer, and it is freed at the
          // end of this block.
          std::shared_ptr<TFormWindow> gone(f->Window.release());
          if (QCoreApplication* app = QCoreApplication::instance())
            QTimer::singleShot(0, app, [gone]() mutable { gone.reset(); });
        }
        f->Closed = true;
      }
      break;
    }
    case scHideAllForms:
      // Hides only: Closed stays false and the windows are kept, so scShowForm can bring these
      // forms back.
      for (const auto& f : e_.Forms)
        if (f->Shown) {
          if (auto* w = dynamic_cast<TfmCustomForm*>(f->Window.get())) w->Close();
          f->Shown = false;
        }
      break;
    case scGetItemProperty: {
      TTuvoVariable& v = r_.Var(l, 3);
      v.SetValue(GetItemProperty(e_, TScriptRunner::Int(l, 0), S(l, 1), TScriptRunner::Int(l, 2)));
      break;
    }
    // The operands are kind, name, code and value. Name and value are evaluated, while kind and
    // code are read as stored.
    case scSetItemProperty: Set(TScriptRunner::Int(l, 0), S(l, 1), S(l, 3), TScriptRunner::Int(l, 2)); break;
    case scSetObjectHTML: Set(0, S(l, 0), S(l, 1), 14); break;
    case scGetObjectHTML: {
      TTuvoVariable& v = r_.Var(l, 0);
      v.SetValue(GetItemProperty(e_, 0, S(l, 1), 14));
      break;
    }
    // The name is used as stored here and in the browser actions, without evaluation, unlike in
    // scSetObjectHTML.
    case scClearObjectHTML: Set(0, TScriptRunner::Str(l, 0), std::string(), 19); break;
    case scSetObjectPicture:
    case scSetObjectGIF: {
      const std::string name = S(l, 0);
      // The second operand names a variable that holds a stream handle, not the picture itself.
      const int32_t stream = r_.Var(l, 1).AsInteger();
      Set(0, name, std::to_string(stream), l.ActionId == scSetObjectPicture ? 20 : 21);
      break;
    }
    // Codes 22 to 26 are commands rather than values: the text is empty and, as none of them is a
    // numeric code, reaches the object unevaluated.
    case scBrowserBack: Set(0, TScriptRunner::Str(l, 0), std::string(), 22); break;
    case scBrowserForward: Set(0, TScriptRunner::Str(l, 0), std::string(), 23); break;
    case scBrowserHome: Set(0, TScriptRunner::Str(l, 0), std::string(), 24); break;
    case scBrowserStop: Set(0, TScriptRunner::Str(l, 0), std::string(), 25); break;
    case scBrowserRefresh: Set(0, TScriptRunner::Str(l, 0), std::string(), 26); break;
    default: break;
  }
  return ccNext;
}

}  // namespace

void InstallFormActions(TScriptRunner& runner, TCustomKPFPlayer& engine) {
  // The handler shares ownership of the family, which holds references to runner and engine; both
  // must outlive any call of the handler.
  auto family = std::make_shared<TFormActions>(runner, engine);
  runner.FamilyHandlers[static_cast<size_t>(TActionFamily::Form)] =
      [family](TTuvoScript& script, TKPFExeAction& line) { return family->Execute(script, line); };
}

}  // namespace tuvo
