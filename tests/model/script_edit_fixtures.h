// Small catalogues, projects and token bytes for the script editor's tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/action_list.h"
#include "model/forms/form_objects.h"
#include "model/forms/tuvo_form.h"
#include "model/kpf_editor.h"
#include "model/script.h"

namespace tuvo::test {

// Token bytes as script lines store them: Int32 kind, then the kind's value.
class Tokens {
 public:
  // Adds 8 bytes, so Int(14, 3) gives 0E 00 00 00 03 00 00 00. Returning the object lets calls be
  // chained in token order.
  Tokens& Int(int32_t kind, int32_t value) {
    Put(kind);
    Put(value);
    return *this;
  }
  // No length is stored; the 0 byte alone marks the end. Text(15, "x") takes 4 + 1 + 1 = 6 bytes,
  // and a 0 inside the text would end it early for a reader.
  Tokens& Text(int32_t kind, const std::string& text) {
    Put(kind);
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(0);
    return *this;
  }
  Tokens& Byte(int32_t kind, uint8_t value) {
    Put(kind);
    bytes.push_back(value);
    return *this;
  }
  Tokens& Bare(int32_t kind) {
    Put(kind);
    return *this;
  }
  std::vector<uint8_t> bytes;
  // Lets a whole chain be passed where a byte vector is expected. The bytes are copied, so the
  // vector outlives the temporary chain.
  operator std::vector<uint8_t>() const { return bytes; }

 private:
  void Put(int32_t x) {
    // Lowest byte first, whatever the machine's own order. The shift works on the unsigned value,
    // so a negative number such as -1 gives four FF bytes.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(x) >> (8 * i)));
  }
};

inline TKPFActionItem Item(int32_t id, const std::string& caption, const std::string& display,
                           const std::string& labels = "", const std::string& types = "",
                           const std::string& flags = "") {
  TKPFActionItem item;
  item.ID = id;
  item.Category = "Test";
  item.Caption = caption;
  item.Display = display;
  item.ParamsLabel = labels;
  item.ParamsType = types;
  item.SetParamsFlag(flags);
  item.Hint = caption + " hint";
  item.QC = 1;
  return item;
}

// Flow actions and a few with parameters, ids as the interpreter has them.
inline TActionScripts SmallCatalogue() {
  TActionScripts c;
  // Labels and types are lists split by "|", with one part for each __n in the display text: item
  // 32 shows __0 to __3 and has the four types 21, 29, 19 and 18. Keep the three in step when
  // adding an item.
  c.KPFActionList = {
      Item(1, "Play Animation", "Play __0", "Animation", "2"),
      Item(4, "Wait", "Wait __0", "Time", "16"),
      Item(20, "Run Script", "Run Script __0", "Script", "12"),
      Item(27, "If", "If __0", "Condition", "17"),
      Item(28, "Else", "Else"),
      Item(29, "End If", "End If"),
      Item(30, "While", "While __0", "Condition", "17"),
      Item(31, "End While", "End While"),
      Item(32, "Get Item Property", "Get __0 __1 __2 __3", "Object type|Object|Property|Variable", "21|29|19|18"),
      Item(33, "Set Item Property", "Set __0 __1 __2 __3", "Object type|Object|Property|Text", "21|29|19|15"),
      Item(40, "Set Text", "__0 := __1", "Variable|Text", "13|15"),
      Item(41, "Set Number", "__0 := __1", "Variable|Number", "14|16"),
      Item(50, "Show Form", "Show __0 __1", "Form|Mode", "8|9"),
      Item(51, "Play Sound", "Sound __0 __1", "Sound|Mode", "6|7"),
      Item(52, "Playlist", "Playlist __0", "Playlist", "5"),
      Item(53, "Font", "Font __0", "Style", "30", "fontstyle"),
      Item(144, "For", "For __0", "Variable", "18"),
      Item(145, "End For", "End For"),
  };
  // The key matches the flag given to item 53, which is how that parameter is tied to its four
  // style names.
  c.KPFSetOf = {{"fontstyle", "bold,italic,underline,strikeout"}};
  return c;
}

// Without a name the line gets one from its id: Line(20) is called "line20".
inline std::unique_ptr<TKPFExeAction> Line(int32_t id, std::vector<uint8_t> params = {},
                                           const std::string& name = "") {
  auto l = NewExeAction();
  l->ActionId = id;
  l->Name = name.empty() ? "line" + std::to_string(id) : name;
  l->Params = std::move(params);
  return l;
}

// Neither the id nor the name is checked against those already present, so a test must pick free
// ones. The project owns the variable; the returned pointer is valid only while the variable stays
// in its list.
inline TTuvoVariable* AddVar(TKPF& p, int32_t id, const std::string& name, uint8_t type,
                             const std::string& value = "") {
  auto v = std::make_unique<TTuvoVariable>();
  v->Id = id;
  v->Name = name;
  v->ValueType = type;
  // An integer without a value starts as "0", since empty text is no number; other types keep the
  // empty text.
  v->SetValue(TVariant(value.empty() && type == vtInteger ? std::string("0") : value));
  TTuvoVariable* raw = v.get();
  p.Variables.push_back(std::move(v));
  // Keeps the next id above those in use: adding id 5 to a new project leaves 6, and adding id 2
  // afterwards changes nothing.
  if (p.NextVariableId <= id) p.NextVariableId = id + 1;
  return raw;
}

inline TTuvoScript* AddScript(TKPF& p, int32_t id, const std::string& name) {
  auto s = std::make_unique<TTuvoScript>();
  s->Id = id;
  s->Name = name;
  // Taken before the move, which leaves s empty.
  TTuvoScript* raw = s.get();
  p.Scripts.push_back(std::move(s));
  if (p.NextScriptId <= id) p.NextScriptId = id + 1;
  return raw;
}

// A dialog form with an edit box "Edit1", a web page "Web1" and a picture "Pic".
inline TTuvoForm* AddForm(TKPF& p, int32_t id, const std::string& name) {
  // The form object goes in first and its controls follow. The list is turned into stream bytes,
  // so the project's form holds the records as stored and not these objects.
  TMyObjectList list;
  auto form = std::make_unique<TMyForm>();
  form->Name = "Form1";
  list.push_back(std::move(form));
  auto edit = std::make_unique<TMyEdit>();
  edit->Name = "Edit1";
  list.push_back(std::move(edit));
  auto page = std::make_unique<TMyHTML>();
  page->Name = "Web1";
  list.push_back(std::move(page));
  auto image = std::make_unique<TMyImage>();
  image->Name = "Pic";
  list.push_back(std::move(image));
  auto f = std::make_unique<TTuvoForm>();
  f->Id = id;
  f->Name = name;
  f->SetRecords(WriteFormStream(list));
  TTuvoForm* raw = f.get();
  p.Forms.push_back(std::move(f));
  if (p.NextFormId <= id) p.NextFormId = id + 1;
  return raw;
}

}  // namespace tuvo::test
