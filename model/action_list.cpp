/*
 * Loads the catalogue of script actions from XML and turns an action's stored parameter bytes into
 * readable text. Each catalogue item carries a display template; rendering walks the bytes token
 * by token, looks names up in the project or the option sets, and puts them into the template's
 * placeholders. The editor's shared catalogue is loaded once, sorted and then handed out as const,
 * and the build can read it through a hook. Lookups return pointers into the lists, which hold
 * until a list is loaded again or sorted.
 */
#include "model/action_list.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include <pugixml.hpp>

#include "model/kpf.h"
#include "model/script_tokens.h"
#include "model/xml_properties.h"
#include "util/settings.h"
#include "util/stream.h"

namespace tuvo {

namespace {

std::string Lower(std::string s) {
  // The cast is needed because tolower is undefined for negative values, which a plain char above
  // 127 can have.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Empty parts are kept, since callers go by position: "a||b" gives "a", "" and "b", and an empty
// text gives one empty part.
TStrings Split(const std::string& text, char separator) {
  TStrings parts;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  return parts;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so a replacement that contains the searched text
  // cannot loop. The searched text must not be empty.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// Kind 19 names, by the object kind the template speaks of.
const char* const kFormProperties[] = {"caption", "cursor", "enabled", "filename", "height", "left", "top",
                                       "url", "value", "visible", "width", "tag", "name", "stayontop",
                                       "html", "items", "itemscount", "itemsadd", "itemsdelete"};
// The stored number is the position in the table, so the order is part of the data format.
const char* const kMenuProperties[] = {"add", "caption", "enabled", "remove", "script", "tag", "visible"};

// The template decides the table: number 3 is "filename" where it speaks of "Form." and "remove"
// for "Popup." or "Sound.". A number outside the table gives an empty name.
std::string PropertyName(const std::string& display, int32_t n) {
  if (display.find("Form.") != std::string::npos) {
    if (n >= 0 && n < static_cast<int32_t>(std::size(kFormProperties))) return kFormProperties[n];
    return {};
  }
  if (display.find("Popup.") != std::string::npos || display.find("Sound.") != std::string::npos) {
    if (n >= 0 && n < static_cast<int32_t>(std::size(kMenuProperties))) return kMenuProperties[n];
  }
  return {};
}

std::string Quoted(const std::string& text) {
  if (text.empty()) return "\"\"";
  // Text that holds a variable reference such as <%name%> stays bare, so that it reads as an
  // expression and not as a literal.
  if (text.find("<%") == std::string::npos) return "\"" + text + "\"";
  return text;
}

// Beside the editor; a build tree keeps the shipped files in bin/ beside the programs' folders.
std::string CatalogueFile(const std::string& folder) {
  namespace fs = std::filesystem;
  // With an error code, a folder that cannot be read counts as a miss and does not throw.
  std::error_code ec;
  for (const char* sub : {"", "../bin"}) {
    const fs::path p = fs::path(folder) / sub / "lib" / "actionscript.xml";
    if (fs::is_regular_file(p, ec)) return p.lexically_normal().string();
  }
  // When neither place has the file, the usual path is returned, so opening it fails with a
  // meaningful name.
  return (fs::path(folder) / "lib" / "actionscript.xml").string();
}

}  // namespace

// The raw text and its parts are set together here, so ParamFlag agrees with the text it was split
// from.
void TKPFActionItem::SetParamsFlag(const std::string& Value) {
  paramsFlag_ = Value;
  flags_ = Split(Value, '|');
}

std::string TKPFActionItem::ParamFlag(int32_t I) const {
  if (I < 0 || I >= static_cast<int32_t>(flags_.size())) return {};
  return flags_[static_cast<size_t>(I)];
}

bool TActionScripts::LoadFromXml(const std::string& Text) {
  pugi::xml_document doc;
  // Both failures return before the lists are cleared, so text that cannot be parsed leaves a
  // loaded catalogue as it was.
  if (!doc.load_buffer(Text.data(), Text.size())) return false;
  pugi::xml_node root = doc.document_element();
  if (!root) return false;
  const TXmlPropertyReader r(TXmlPropertyReader::FormOf(root));

  KPFActionList.clear();
  KPFSetOf.clear();
  pugi::xml_node obj =
      SameText(root.name(), "TActionScripts") ? root : TXmlPropertyReader::Find(root, "TActionScripts");
  // Well-formed XML without the object counts as loaded, with both lists empty.
  if (!obj) return true;
  auto byte = [&](pugi::xml_node o, const char* name, uint8_t& value) {
    // Goes through a 32-bit value that starts from the field's present one; storing it keeps the
    // low 8 bits, so 256 would become 0.
    int32_t v = value;
    r.Integer(o, name, v);
    value = static_cast<uint8_t>(v);
  };
  r.Collection(obj, "KPFActionList", KPFActionList, [&](pugi::xml_node o, TKPFActionItem& item) {
    r.Integer(o, "ID", item.ID);
    r.String(o, "Category", item.Category);
    r.String(o, "SubCategory", item.SubCategory);
    r.String(o, "Caption", item.Caption);
    r.String(o, "Display", item.Display);
    r.String(o, "LibraryUnit", item.LibraryUnit);
    r.String(o, "ParamsLabel", item.ParamsLabel);
    r.String(o, "ParamsType", item.ParamsType);
    std::string flags;
    r.String(o, "ParamsFlag", flags);
    item.SetParamsFlag(flags);
    r.String(o, "Hint", item.Hint);
    byte(o, "Invisible", item.Invisible);
    byte(o, "QC", item.QC);
    r.Integer(o, "ActionIndex", item.ActionIndex);
  });
  r.Collection(obj, "KPFSetOf", KPFSetOf, [&](pugi::xml_node o, TKPFSetOfItem& item) {
    r.String(o, "ID", item.ID);
    r.String(o, "Value", item.Value);
  });
  return true;
}

void TActionScripts::LoadFromFile(const std::string& FileName) {
  // Binary mode hands the parser the bytes as stored, without line-end translation.
  std::ifstream in(FileName, std::ios::binary);
  if (!in) throw EFOpenError(FileName);
  std::ostringstream text;
  text << in.rdbuf();
  LoadFromXml(text.str());
}

const TKPFActionItem* TActionScripts::ActionById(int32_t Id) const {
  const TKPFActionItem* found = nullptr;
  for (const auto& item : KPFActionList)
    if (item.ID == Id) found = &item;
  return found;
}

std::string TActionScripts::ActionText(int32_t Id, const uint8_t* Bytes, size_t Size, const TKPF& Project) const {
  const TKPFActionItem* item = ActionById(Id);
  return item ? RenderActionText(*item, Bytes, Size, KPFSetOf, Project) : std::string();
}

std::string TActionScripts::SetOfValues(const std::string& ListId) const {
  const TKPFSetOfItem* set = FindSetOf(KPFSetOf, ListId);
  return set ? set->Value : std::string();
}

std::string TActionScripts::SetOfMaskText(const std::string& ListId, uint32_t Mask) const {
  const TKPFSetOfItem* set = FindSetOf(KPFSetOf, ListId);
  // The qualifier is needed: the member of the same name hides the free function.
  return set ? tuvo::SetOfMaskText(*set, Mask) : std::string();
}

void TActionScripts::SortByActionIndex() {
  // Items with equal indices keep their order from the file. Sorting moves items, so positions and
  // pointers taken earlier no longer match.
  std::stable_sort(KPFActionList.begin(), KPFActionList.end(),
                   [](const TKPFActionItem& a, const TKPFActionItem& b) { return a.ActionIndex < b.ActionIndex; });
}

std::vector<TBuildFeatureFacts::CatalogueAction> TActionScripts::BuildActions() const {
  std::vector<TBuildFeatureFacts::CatalogueAction> out;
  out.reserve(KPFActionList.size());
  for (const auto& item : KPFActionList) out.push_back({item.ID, item.LibraryUnit});
  return out;
}

int32_t ActionIndexById(const TKPFActionList& List, int32_t Id) {
  for (size_t i = 0; i < List.size(); ++i)
    if (List[i].ID == (Id & 0x7FFF)) return static_cast<int32_t>(i);
  return -1;
}

const TKPFActionItem* ActionItem(const TKPFActionList& List, int32_t Index) {
  if (Index < 0 || Index >= static_cast<int32_t>(List.size())) return nullptr;
  return &List[static_cast<size_t>(Index)];
}

const TKPFSetOfItem* FindSetOf(const TKPFSetofList& Lists, const std::string& ListId) {
  const std::string wanted = Lower(ListId);
  const TKPFSetOfItem* found = nullptr;
  for (const auto& set : Lists)
    if (Lower(set.ID) == wanted) found = &set;
  return found;
}

std::string SetOfName(const TKPFSetofList& Lists, int32_t Index) {
  if (Index < 0 || Index >= static_cast<int32_t>(Lists.size())) return {};
  return Lists[static_cast<size_t>(Index)].ID;
}

// Bit i selects option i: "a,b,c" with mask 5 gives "[a,c]", and mask 0 gives "[]". Bits beyond
// the last option are ignored.
std::string SetOfMaskText(const TKPFSetOfItem& SetItem, uint32_t Mask) {
  std::string names;
  const TStrings options = Split(SetItem.Value, ',');
  // The limit of 32 matters because shifting a 32-bit value by 32 or more is undefined.
  for (size_t i = 0; i < options.size() && i < 32; ++i) {
    if (!(Mask & (1u << i))) continue;
    if (!names.empty()) names += ',';
    names += options[i];
  }
  return "[" + names + "]";
}

// Token n fills the first "_&" still left and each "__n". Take "_& = __1" with an integer 5 of
// kind 0 and the text abc of kind 6: the first token gives "5 = __1", the second 5 = "abc".
std::string RenderActionText(const TKPFActionItem& Item, const uint8_t* Bytes, size_t Size,
                             const TKPFSetofList& Lists, const TKPF& Project) {
  std::string result = Item.Display;
  // Without bytes no token is read and the template comes back as it is.
  if (!Bytes) Size = 0;
  // The read position is a 32-bit signed number, so the size is capped to match it.
  const int32_t size = static_cast<int32_t>(std::min<size_t>(Size, INT32_MAX));
  int32_t pos = 0;
  // A token whose kind or value runs past the end ends the rendering.
  for (int32_t n = 0; size - pos >= 4; ++n) {
    const int32_t kind = ReadIntegerFromBuffer(Bytes, size, pos);
    int32_t number = 0;
    std::string text;
    // The value is read before the kind is looked at for display. Even a kind that shows nothing
    // must use up its bytes, or the next token would start in the wrong place.
    switch (TokenValueOf(kind)) {
      case TTokenValue::Integer:
        // An early return keeps what was filled in so far and leaves the later placeholders
        // visible.
        if (size - pos < 4) return result;
        number = ReadIntegerFromBuffer(Bytes, size, pos);
        break;
      case TTokenValue::Text:
        text = ReadStringFromBuffer(Bytes, size, pos);
        break;
      case TTokenValue::Byte:
        if (pos >= size) return result;
        number = Bytes[pos++];
        break;
      case TTokenValue::None:
        break;
    }
    std::string v;
    switch (kind) {
      case 0: case 26:
        v = std::to_string(number);
        break;
      case 8:
        // A form that is not found leaves the text empty, whereas a missing script or variable
        // shows as "null".
        if (const TTuvoForm* form = Project.FormById(number)) v = form->Name;
        break;
      case 12: {
        const TTuvoScript* script = Project.ScriptById(number);
        v = script ? script->Name : "null";
        break;
      }
      case 1: case 2: case 5: case 17: case 20: case 27: case 29:
        v = text;
        break;
      case 6: case 15:
        v = Quoted(text);
        break;
      case 16:
        // An empty value is shown as 0 so that the placeholder does not vanish.
        v = text.empty() ? "0" : text;
        break;
      case 7: {
        static const char* const modes[] = {"Play_Once", "Replay_On_Loop", "Loop_Forever", "Play_In_Background"};
        v = number < 4 ? modes[number] : "Unknown";
        break;
      }
      case 9: {
        static const char* const modes[] = {"Show", "Showmodal (Stop until close)", "Show and lost focus"};
        if (number < 3) v = modes[number];
        break;
      }
      case 13: case 14: case 18: {
        const TTuvoVariable* variable = Project.VariableById(number);
        // Written as a reference, in lower case: a variable Score shows as <%score%>.
        v = variable ? "<%" + Lower(variable->Name) + "%>" : "null";
        break;
      }
      case 19:
        v = PropertyName(Item.Display, number);
        break;
      case 21: {
        static const char* const objects[] = {"Form", "Popup", "Sound", "Current Object"};
        if (number >= 0 && number < 4) v = objects[number];
        break;
      }
      case 22: case 23: case 24: case 25: case 28:
        v = std::to_string(number);
        break;
      case 30:
        // The option set is named by the parameter flag at the token's own position: with "||Days"
        // token 2 uses the set Days. An unknown set shows nothing.
        if (const TKPFSetOfItem* set = FindSetOf(Lists, Item.ParamFlag(n)))
          v = SetOfMaskText(*set, static_cast<uint32_t>(number));
        break;
      case pkVariableRef:
        // Here the bare name is shown in its own case, without the reference marks.
        if (const TTuvoVariable* variable = Project.VariableById(number)) v = variable->Name;
        break;
      default:
        break;
    }
    const size_t first = result.find("_&");
    // An empty value still replaces its marker, so the following token gets the next one.
    if (first != std::string::npos) result.replace(first, 2, v);
    ReplaceAll(result, "__" + std::to_string(n), v);
  }
  return result;
}

std::shared_ptr<const TActionScripts> EditorActionCatalogue() {
  // Threads that arrive together wait for a single load and share its result. Later changes to the
  // file are not seen while the program runs.
  static std::once_flag once;
  static std::shared_ptr<const TActionScripts> catalogue;
  std::call_once(once, [] {
    auto loaded = std::make_shared<TActionScripts>();
    try {
      loaded->LoadFromFile(CatalogueFile(GetProgramFolder()));
    } catch (const EStreamError&) {
      // Without its catalogue the editor offers no actions; projects still open.
    }
    loaded->SortByActionIndex();
    // Set even when the file could not be opened, so callers then get an empty catalogue and not a
    // null pointer.
    catalogue = std::move(loaded);
  });
  return catalogue;
}

void InstallCatalogueBuildHook(std::shared_ptr<const TActionScripts> Catalogue) {
  // The hook holds its own share of the catalogue, which therefore lives as long as the hook does.
  // A null catalogue yields an empty list, and installing again replaces the earlier hook.
  BuildHooks().CatalogueActions = [Catalogue = std::move(Catalogue)] {
    return Catalogue ? Catalogue->BuildActions() : std::vector<TBuildFeatureFacts::CatalogueAction>();
  };
}

}  // namespace tuvo
