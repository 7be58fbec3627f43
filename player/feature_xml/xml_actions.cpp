/*
 * Carries out the script actions on XML documents, using pugixml. Execute picks the action from
 * the line, evaluates its parameters and works on the current document, one of several kept under
 * upper-case names. Scripts refer to elements and attributes by numbers from the runner's handle
 * table, and handles_ remembers which number a node already has. Whatever removes nodes must call
 * Forget on them first, or a script's handle would point at freed memory. InstallXmlFeature
 * creates one such object per runner and connects it to the runner's hooks.
 */
#include "player/feature_xml/xml_actions.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

#include "model/variables.h"
#include "player/action_table.h"
#include "player/actions/stream_actions.h"
#include "player/script_runner.h"
#include "util/file_helpers.h"
#include "util/settings.h"

namespace tuvo {
namespace {

// Changes ASCII letters only; the bytes of other UTF-8 letters stay as they are, so accented names
// match only in the same case.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::string Slashes(std::string s) {
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

bool IsElement(const pugi::xml_node& n) { return n.type() == pugi::node_element; }

// Text, comments and other nodes between elements are passed over, here and in the two functions
// below. A null node is the answer when there is none, and asking a null node for children is
// harmless in pugixml.
pugi::xml_node FirstElement(pugi::xml_node n) {
  for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
    if (IsElement(c)) return c;
  return {};
}

pugi::xml_node NextElement(pugi::xml_node n) {
  for (pugi::xml_node c = n.next_sibling(); c; c = c.next_sibling())
    if (IsElement(c)) return c;
  return {};
}

pugi::xml_node PreviousElement(pugi::xml_node n) {
  for (pugi::xml_node c = n.previous_sibling(); c; c = c.previous_sibling())
    if (IsElement(c)) return c;
  return {};
}

// Gives a list of its own, so positions count elements only and a loop over it does not depend on
// sibling links that an action may change.
std::vector<pugi::xml_node> Elements(pugi::xml_node parent) {
  std::vector<pugi::xml_node> out;
  for (pugi::xml_node c = FirstElement(parent); c; c = NextElement(c)) out.push_back(c);
  return out;
}

std::vector<pugi::xml_attribute> Attributes(pugi::xml_node element) {
  std::vector<pugi::xml_attribute> out;
  for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) out.push_back(a);
  return out;
}

// Names are compared and reported without their prefix: "x:item" counts as "item".
std::string NameOf(const pugi::xml_node& n) { return XmlLocalName(n.name()); }
std::string NameOf(const pugi::xml_attribute& a) { return XmlLocalName(a.name()); }

// A new local name keeps the prefix; a new prefix keeps the local name.
std::string Joined(const std::string& prefix, const std::string& name) {
  return prefix.empty() ? name : prefix + ":" + name;
}

template <typename T>
void Rename(T item, const std::string& name) {
  // Renaming "a:b" to "c" gives "a:c".
  item.set_name(Joined(XmlPrefix(item.name()), name).c_str());
}

template <typename T>
void SetPrefix(T item, const std::string& prefix) {
  // Giving "a:b" the prefix "x" makes it "x:b"; an empty prefix leaves "b".
  item.set_name(Joined(prefix, XmlLocalName(item.name())).c_str());
}

// The platform's lookup by name: the first of the list with exactly that name.
pugi::xml_node ChildNamed(pugi::xml_node parent, const std::string& name) {
  // The comparison respects case, unlike the actions that pass both names through Upper.
  for (pugi::xml_node c = FirstElement(parent); c; c = NextElement(c))
    if (NameOf(c) == name) return c;
  return {};
}

pugi::xml_attribute AttributeNamed(pugi::xml_node element, const std::string& name) {
  for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute())
    if (NameOf(a) == name) return a;
  return {};
}

// Positions count from 0. One outside the list throws, and Execute does not catch it, so it
// reaches the caller of the action.
template <typename T>
T At(const std::vector<T>& list, int32_t position) {
  if (position < 0 || position >= static_cast<int32_t>(list.size())) throw std::out_of_range("List index out of bounds");
  return list[static_cast<size_t>(position)];
}

void SetText(TTuvoVariable& v, const std::string& text) { v.SetValue(TVariant(text)); }
void SetNumber(TTuvoVariable& v, int32_t n) { v.SetValue(TVariant(n)); }

}  // namespace

// Splits at the first colon: "a:b:c" has the local name "b:c" and the prefix "a". A name without a
// colon is all local name, and null counts as empty.
std::string XmlLocalName(const char* fullName) {
  const std::string s = fullName ? fullName : "";
  const size_t colon = s.find(':');
  return colon == std::string::npos ? s : s.substr(colon + 1);
}

std::string XmlPrefix(const char* fullName) {
  const std::string s = fullName ? fullName : "";
  const size_t colon = s.find(':');
  return colon == std::string::npos ? std::string() : s.substr(0, colon);
}

// Looks at one list of children after another and takes at most the first match of each; skip is
// how many matching lists to pass over, and the caller sees it count down. Take a root holding p
// and q, each with a child b: looking for b with skip 1, the list of p lowers skip to 0 and the
// list of q yields its b. A list that matched is not descended into, even when it was skipped.
pugi::xml_node FindXmlElement(const std::string& name, pugi::xml_node parent, int32_t& skip) {
  // Depth first without recursion: a deep document must not exhaust the stack.
  struct List {
    pugi::xml_node next;  // the element whose children are searched next
  };
  std::vector<List> stack;
  auto enter = [&](pugi::xml_node listParent) -> pugi::xml_node {
    if (pugi::xml_node found = ChildNamed(listParent, name)) {
      if (skip <= 0) return found;
      --skip;  // this list counts; its elements are not searched
      return {};
    }
    stack.push_back(List{FirstElement(listParent)});
    return {};
  };
  if (pugi::xml_node found = enter(parent)) return found;
  while (!stack.empty()) {
    pugi::xml_node current = stack.back().next;
    if (!current) {
      stack.pop_back();
      continue;
    }
    // Step to the sibling before entering: enter may push a new list, and back() would then be
    // that one.
    stack.back().next = NextElement(current);
    if (pugi::xml_node found = enter(current)) return found;
  }
  return {};
}

// ---------------------------------------------------------------------------

TXmlActions::TXmlActions(TScriptRunner& runner) : r_(runner) { SelectXMLDocument("DEFAULT"); }

// The runner's table outlives this object, while the nodes its handles point to are destroyed with
// the documents.
TXmlActions::~TXmlActions() {
  for (const auto& [object, handle] : handles_) r_.Handles.Remove(handle);
}

// No document is current after FreeXMLDocument until one is selected; actions that need one then
// end with this exception.
TXmlActions::Document& TXmlActions::Current() const {
  if (current_ < 0) throw std::runtime_error("No XML document");
  return *documents_[static_cast<size_t>(current_)];
}

// Never returns null: a document without a root element gets a nameless one, so callers can append
// to the result at once.
pugi::xml_node TXmlActions::Root() const {
  Document& d = Current();
  pugi::xml_node root = d.Xml.document_element();
  if (!root) root = d.Xml.append_child(pugi::node_element);
  return root;
}

// Selecting also creates: an unknown name adds a document and makes it current. Names ignore case,
// so "Main" and "MAIN" are one document, and an empty name means DEFAULT.
void TXmlActions::SelectXMLDocument(const std::string& name) {
  const std::string key = Upper(name.empty() ? std::string("DEFAULT") : name);
  for (size_t i = 0; i < documents_.size(); ++i)
    if (documents_[i]->Name == key) {
      current_ = static_cast<int>(i);
      return;
    }
  auto d = std::make_unique<Document>();
  d->Name = key;
  d->Xml.append_child(pugi::node_element);  // the root, nameless until named
  documents_.push_back(std::move(d));
  current_ = static_cast<int>(documents_.size() - 1);
}

void TXmlActions::FreeXMLDocument() {
  if (current_ < 0) return;
  Document& d = Current();
  // The handles go while the nodes still exist, since Forget walks the tree that erase is about to
  // destroy.
  for (pugi::xml_node n = d.Xml.first_child(); n; n = n.next_sibling()) Forget(n);
  documents_.erase(documents_.begin() + current_);
  // Erasing shifts the later documents down by one, so the old index would mean another document.
  // The script has to select one again.
  current_ = -1;
}

// FreeXMLDocument frees only the current document, so the first is made current on each pass.
// Afterwards the state is that of a new object: a single DEFAULT document.
void TXmlActions::Reset() {
  while (!documents_.empty()) {
    current_ = 0;
    FreeXMLDocument();
  }
  SelectXMLDocument("DEFAULT");
}

void TXmlActions::Load(const char* data, size_t size) {
  Document& d = Current();
  // load_buffer destroys the old tree even if parsing then fails, so its handles are withdrawn
  // beforehand.
  for (pugi::xml_node n = d.Xml.first_child(); n; n = n.next_sibling()) Forget(n);
  const pugi::xml_parse_result result = d.Xml.load_buffer(data, size, pugi::parse_default, pugi::encoding_auto);
  if (!result || !d.Xml.document_element()) {
    // A failed parse may leave part of a tree. It is replaced by a nameless root, so the document
    // stays usable after the exception.
    d.Xml.reset();
    d.Xml.append_child(pugi::node_element);
    throw std::runtime_error(result ? "No root element" : result.description());
  }
}

std::string TXmlActions::XmlText() const {
  // Without a current document the text is simply empty; Current() would throw.
  if (current_ < 0) return {};
  std::ostringstream out;
  Current().Xml.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
  return out.str();
}

// Gives a node the same number for as long as that number is valid, so scripts can compare
// handles. A null node gives 0.
int32_t TXmlActions::HandleOf(pugi::xml_node node) {
  if (!node) return 0;
  const void* key = node.internal_object();
  const auto it = handles_.find(key);
  // The table is asked as well, because the number may have been released there; a new one then
  // replaces the entry.
  if (it != handles_.end() && r_.Handles.Resolve(it->second, THandleKind::XmlElement)) return it->second;
  const int32_t h = r_.Handles.Add(THandleKind::XmlElement, node.internal_object());
  if (h != 0) handles_[key] = h;
  return h;
}

// Elements and attributes share handles_, keyed by address, and the kind given to Resolve tells
// them apart.
int32_t TXmlActions::HandleOf(pugi::xml_attribute attribute) {
  if (!attribute) return 0;
  const void* key = attribute.internal_object();
  const auto it = handles_.find(key);
  if (it != handles_.end() && r_.Handles.Resolve(it->second, THandleKind::XmlAttribute)) return it->second;
  const int32_t h = r_.Handles.Add(THandleKind::XmlAttribute, attribute.internal_object());
  if (h != 0) handles_[key] = h;
  return h;
}

// The table stores only pugixml's internal pointer, which is wrapped again here. It stays valid
// because nodes are forgotten before they are removed.
pugi::xml_node TXmlActions::Element(int32_t handle) const {
  return pugi::xml_node(static_cast<pugi::xml_node_struct*>(r_.Handles.Require(handle, THandleKind::XmlElement)));
}

pugi::xml_attribute TXmlActions::Attribute(int32_t handle) const {
  return pugi::xml_attribute(
      static_cast<pugi::xml_attribute_struct*>(r_.Handles.Require(handle, THandleKind::XmlAttribute)));
}

void TXmlActions::Forget(pugi::xml_attribute attribute) {
  const auto it = handles_.find(attribute.internal_object());
  if (it == handles_.end()) return;
  r_.Handles.Remove(it->second);
  // pugixml may use the freed memory for a new node. An entry left behind would then give that
  // node the old number.
  handles_.erase(it);
}

void TXmlActions::Forget(pugi::xml_node node) {
  if (!node || handles_.empty()) return;  // no script holds a handle: nothing to walk
  // Every node below, without recursion.
  pugi::xml_node n = node;
  // Visits a node, then goes down to its first child or, without one, climbs until there is a next
  // sibling. For a holding b and d, with c inside b, the order is a, b, c, d.
  for (;;) {
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) Forget(a);
    const auto it = handles_.find(n.internal_object());
    if (it != handles_.end()) {
      r_.Handles.Remove(it->second);
      handles_.erase(it);
    }
    if (n.first_child()) {
      n = n.first_child();
      continue;
    }
    while (n != node && !n.next_sibling()) n = n.parent();
    // Back at the start, everything below has been seen. This test comes before the step to a
    // sibling, so the siblings of the starting node keep their handles.
    if (n == node) break;
    n = n.next_sibling();
  }
}

void TXmlActions::DeleteChild(pugi::xml_node parent, pugi::xml_node child) {
  // Forget reads the child and its subtree, so it must run before remove_child frees them.
  Forget(child);
  parent.remove_child(child);
}

void TXmlActions::DeleteAttribute(pugi::xml_node element, pugi::xml_attribute attribute) {
  Forget(attribute);
  element.remove_attribute(attribute);
}

// n counts from 0 among the root's children of that name: with A, B, A, asking for A and 1 gives
// the third child. The name must already be in upper case. A null node means there is no such
// child.
pugi::xml_node TXmlActions::NthRootChild(const std::string& upperName, int32_t n) const {
  const auto children = Elements(Root());
  if (n < 0 || n >= static_cast<int32_t>(children.size())) return {};
  for (const auto& c : children) {
    if (Upper(NameOf(c)) != upperName) continue;
    if (n == 0) return c;
    --n;
  }
  return {};
}

// Parameters are the element name, attribute name, occurrence and, last, the new value or the
// variable that receives it. All children of that name are gone through, and occurrences of the
// attribute are counted across them: with two item elements that both have id, occurrence 1 is the
// id of the second.
int32_t TXmlActions::ValueAction(TKPFExeAction& line, bool write) {
  const std::string en = Upper(r_.EvalString(TScriptRunner::Str(line, 0)));
  const std::string an = r_.EvalString(TScriptRunner::Str(line, 1));
  int32_t n = r_.EvalInteger(TScriptRunner::Str(line, 2));
  const std::string value = write ? r_.EvalString(TScriptRunner::Str(line, 3)) : std::string();
  const auto children = Elements(Root());
  if (n < 0 || n >= static_cast<int32_t>(children.size())) return ccNext;
  const std::string upperAn = Upper(an);
  for (pugi::xml_node c : children) {
    if (Upper(NameOf(c)) != en) continue;
    if (c.first_attribute()) {
      for (pugi::xml_attribute a : Attributes(c)) {
        if (Upper(NameOf(a)) != upperAn) continue;
        if (n == 0) {
          if (write)
            a.set_value(value.c_str());
          else
            SetText(r_.Var(line, 3), a.value());
        }
        // Counting goes on after a hit, so n turns negative and later matches are left alone.
        --n;
      }
      if (write && n > 0) c.append_attribute(an.c_str()).set_value(value.c_str());
    } else if (an.empty()) {
      // For an element without any attributes the value is its text, and only an empty attribute
      // name asks for it.
      if (write)
        c.text().set(value.c_str());
      else
        SetText(r_.Var(line, 3), c.text().get());
    }
  }
  return ccNext;
}

// Each action ends with ccNext; failures either run a script named in the line or leave as
// exceptions.
int32_t TXmlActions::Execute(TTuvoScript&, TKPFExeAction& line) {
  TScriptRunner& r = r_;
  auto S = [&](int i) { return r.EvalString(TScriptRunner::Str(line, i)); };
  auto N = [&](int i) { return r.EvalInteger(TScriptRunner::Str(line, i)); };
  auto I = [&](int i) { return TScriptRunner::Int(line, i); };
  auto V = [&](int i) -> TTuvoVariable& { return r.Var(line, i); };
  auto E = [&](int i) { return Element(V(i).AsInteger()); };
  auto A = [&](int i) { return Attribute(V(i).AsInteger()); };

  switch (line.ActionId & kActionIdMask) {
    // ---- documents, files and text ----
    case scLoadXMLFile: {
      const std::string file = r.LocateFile(S(0), S(0));
      if (file.empty()) {
        // A file that is not found is told apart from one that cannot be read: the last error is
        // 404 here and 1 below. Both run the failure script.
        TScriptRunner::SetLastError(404);
        r.RunActionScript(I(2));
        return ccNext;
      }
      bool ok = true;
      // An exception while reading the file comes before Load, so the old document survives it; a
      // parse error leaves the empty document that Load sets up.
      try {
        TMemoryStream data;
        data.LoadFromFile(file);
        Load(reinterpret_cast<const char*>(data.Memory()), static_cast<size_t>(data.Size()));
      } catch (const std::exception&) {
        ok = false;
      }
      TScriptRunner::SetLastError(ok ? 0 : 1);
      r.RunActionScript(ok ? I(1) : I(2));
      return ccNext;
    }
    case scSaveXMLFile: {
      std::string path = S(0);
      // Folder tokens are expanded first, as they may produce a full path. What is still relative
      // then goes below the documents folder: "notes\a.xml" ends up in its notes folder.
      if (path.find('{') != std::string::npos) path = r.ExpandFolderTokens(path);
      path = Slashes(path);
      if (path.empty() || path.front() != '/') path = GetMyDocumentsFolder() + "/" + path;
      const size_t dot = path.find_last_of('.');
      // Only names ending in .xml, in any case, are written; for others the action does nothing.
      if (dot != std::string::npos && Upper(path.substr(dot)) == ".XML") {
        if (!Current().Xml.save_file(path.c_str(), "  ", pugi::format_default, pugi::encoding_utf8))
          throw std::runtime_error("Cannot write " + path);
      }
      return ccNext;
    }
    case scFreeXMLDocument: FreeXMLDocument(); return ccNext;
    case scSelectXMLDocument: SelectXMLDocument(S(0)); return ccNext;
    case scLoadXMLFromStream: {
      bool ok = true;
      try {
        // Fetching the stream is inside the try block too, so a bad stream handle also leads to
        // the failure script.
        TMemoryStream& s = r.Streams().Get(V(0).AsInteger());
        Load(reinterpret_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
      } catch (const std::exception&) {
        ok = false;
      }
      TScriptRunner::SetLastError(ok ? 0 : 1);
      r.RunActionScript(ok ? I(1) : I(2));
      return ccNext;
    }
    case scLoadXMLFromText: {
      const std::string text = S(0);
      // This action has no failure script, so a parse error leaves Execute as an exception.
      Load(text.data(), text.size());
      return ccNext;
    }
    case scGetXMLText: SetText(V(0), XmlText()); return ccNext;

    // ---- the root's children by name and occurrence ----
    case scGetXMLValue: return ValueAction(line, false);
    case scSetXMLValue: return ValueAction(line, true);
    case scCountXMLElements: {
      const std::string en = Upper(S(0));
      int32_t count = 0;
      for (const auto& c : Elements(Root())) count += Upper(NameOf(c)) == en ? 1 : 0;
      SetNumber(V(1), count);
      return ccNext;
    }
    case scCountXMLAttributes: {
      const pugi::xml_node e = NthRootChild(Upper(S(0)), N(1));
      // A missing element counts as having no attributes.
      SetNumber(V(2), e ? static_cast<int32_t>(Attributes(e).size()) : 0);
      return ccNext;
    }
    case scAddXMLElement: {
      pugi::xml_node root = Root();
      // A new document's root has no name, so adding the first element names it.
      if (std::string(root.name()).empty()) root.set_name("tuvosxml");
      pugi::xml_node e = root.append_child(S(0).c_str());
      // The parameter is tested as written, before evaluation: an empty one means that no
      // attribute is wanted.
      if (!TScriptRunner::Str(line, 1).empty()) e.append_attribute(S(1).c_str()).set_value(S(2).c_str());
      return ccNext;
    }
    case scDeleteXMLElement: {
      if (pugi::xml_node e = NthRootChild(Upper(S(0)), N(1))) DeleteChild(Root(), e);
      return ccNext;
    }
    case scSetXMLAttribute: {
      pugi::xml_node e = NthRootChild(Upper(S(0)), N(2));
      if (!e) return ccNext;
      // Existing attributes are matched without regard to case and keep their spelling. One that
      // has to be added gets the upper-case name: "Id" becomes ID.
      const std::string name = Upper(S(1));
      const std::string value = S(3);
      for (auto& a : Attributes(e))
        if (Upper(NameOf(a)) == name) {
          a.set_value(value.c_str());
          return ccNext;
        }
      e.append_attribute(name.c_str()).set_value(value.c_str());
      return ccNext;
    }
    case scGetXMLAttributeNameAt: {
      const pugi::xml_node e = NthRootChild(Upper(S(0)), N(1));
      if (!e) return ccNext;
      const auto attributes = Attributes(e);
      const int32_t m = N(2);
      // A position outside the attributes gives an empty text, while a missing element leaves the
      // variable as it was.
      SetText(V(3), m >= 0 && m < static_cast<int32_t>(attributes.size())
                        ? NameOf(attributes[static_cast<size_t>(m)])
                        : std::string());
      return ccNext;
    }
    case scGetXMLRootChildName: {
      const auto children = Elements(Root());
      const int32_t position = SafeStrToInt(S(0));
      // Outside the range the variable keeps its value.
      if (position >= 0 && position < static_cast<int32_t>(children.size()))
        SetText(V(1), NameOf(children[static_cast<size_t>(position)]));
      return ccNext;
    }
    case scDeleteXMLAttributeAt: {
      pugi::xml_node e = NthRootChild(Upper(S(0)), N(1));
      if (!e) return ccNext;
      const auto attributes = Attributes(e);
      const int32_t m = N(2);
      if (m >= 0 && m < static_cast<int32_t>(attributes.size())) DeleteAttribute(e, attributes[static_cast<size_t>(m)]);
      return ccNext;
    }

    // ---- element and attribute handles ----
    case scGetXMLRoot: {
      const pugi::xml_node root = Root();
      // A root that was never named is reported as 0, as if there were none.
      SetNumber(V(0), std::string(root.name()).empty() ? 0 : HandleOf(root));
      return ccNext;
    }
    case scNameXMLRoot: {
      pugi::xml_node root = Root();
      Rename(root, S(1));
      SetNumber(V(0), HandleOf(root));
      return ccNext;
    }
    case scSetXMLRootName: Rename(Root(), S(0)); return ccNext;
    case scGetXMLRootName: SetText(V(0), NameOf(Root())); return ccNext;
    case scFindXMLElement: {
      const pugi::xml_node root = Root();
      const std::string name = S(1);
      int32_t skip = N(2);
      // The root itself is tried first, ignoring case, and then skip plays no part. Below it the
      // name must match exactly.
      if (Upper(NameOf(root)) == Upper(name)) {
        SetNumber(V(0), HandleOf(root));
      } else {
        SetNumber(V(0), HandleOf(FindXmlElement(name, root, skip)));
      }
      return ccNext;
    }
    case scGetXMLChildCount: SetNumber(V(0), static_cast<int32_t>(Elements(E(1)).size())); return ccNext;
    case scGetXMLChild: SetNumber(V(0), HandleOf(At(Elements(E(1)), N(2)))); return ccNext;
    case scGetXMLFirstChild: {
      const pugi::xml_node c = FirstElement(E(1));
      // Having no child is an error here, as with a bad position in scGetXMLChild; it is not
      // answered with 0.
      if (!c) throw std::out_of_range("No child");
      SetNumber(V(0), HandleOf(c));
      return ccNext;
    }
    case scGetXMLLastChild: {
      const auto children = Elements(E(1));
      if (children.empty()) throw std::out_of_range("No child");
      SetNumber(V(0), HandleOf(children.back()));
      return ccNext;
    }
    case scGetXMLParent: {
      const pugi::xml_node parent = E(1).parent();
      // The root's parent is the document, which is no element, so scripts get 0 for it.
      SetNumber(V(0), IsElement(parent) ? HandleOf(parent) : 0);
      return ccNext;
    }
    case scGetXMLNextSibling:
    case scGetXMLPreviousSibling: {
      const pugi::xml_node e = E(1);
      // Nodes beside the root belong to the document and are not offered. Without a sibling
      // element the variable keeps its old value.
      if (!IsElement(e.parent())) return ccNext;
      const pugi::xml_node other =
          (line.ActionId & kActionIdMask) == scGetXMLNextSibling ? NextElement(e) : PreviousElement(e);
      if (other) SetNumber(V(0), HandleOf(other));
      return ccNext;
    }
    case scFindXMLChildByName:
    case scFindXMLChildByValue: {
      const bool byName = (line.ActionId & kActionIdMask) == scFindXMLChildByName;
      TTuvoVariable& result = V(0);
      SetNumber(result, 0);
      const pugi::xml_node e = E(1);
      const std::string wanted = S(2);
      int32_t n = N(3);
      for (const auto& c : Elements(e)) {
        if ((byName ? NameOf(c) : std::string(c.text().get())) != wanted) continue;
        // Lets n matches pass and takes the next one: with n = 1 the second match is returned. A
        // negative n never comes to 0, so nothing is found.
        if (n-- == 0) {
          SetNumber(result, HandleOf(c));
          break;
        }
      }
      return ccNext;
    }
    case scGetXMLChildValue: {
      const pugi::xml_node c = ChildNamed(E(1), S(2));
      // A missing child reads as an empty text, so a script cannot tell it from an empty child
      // here.
      SetText(V(0), c ? c.text().get() : "");
      return ccNext;
    }
    case scAddXMLChild: {
      // A missing or negative variable index means that no parent was given, and the root is used.
      const bool hasParent = line.Ints.size() > 1 && line.Ints[1] >= 0;
      pugi::xml_node parent = hasParent ? E(1) : Root();
      pugi::xml_node c = parent.append_child(S(2).c_str());
      c.text().set(S(3).c_str());
      SetNumber(V(0), HandleOf(c));
      return ccNext;
    }
    case scGetXMLElementName: SetText(V(0), NameOf(E(1))); return ccNext;
    case scSetXMLElementName: Rename(E(0), S(1)); return ccNext;
    case scGetXMLElementValue: SetText(V(0), E(1).text().get()); return ccNext;
    case scSetXMLElementValue: E(0).text().set(S(1).c_str()); return ccNext;
    case scSetXMLElementPrefix: SetPrefix(E(0), S(1)); return ccNext;
    case scGetXMLElementPrefix: SetText(V(0), XmlPrefix(E(1).name())); return ccNext;
    case scDeleteXMLChildAt: {
      pugi::xml_node e = E(0);
      DeleteChild(e, At(Elements(e), N(1)));
      return ccNext;
    }
    case scDeleteXMLChildByName: {
      pugi::xml_node e = E(0);
      if (pugi::xml_node c = ChildNamed(e, S(1))) DeleteChild(e, c);
      return ccNext;
    }
    case scDeleteXMLElementByHandle: {
      pugi::xml_node e = E(0);
      // The root is not deleted this way, since its parent is the document.
      if (IsElement(e.parent())) DeleteChild(e.parent(), e);
      return ccNext;
    }
    case scGetXMLAttributeCount: SetNumber(V(0), static_cast<int32_t>(Attributes(E(1)).size())); return ccNext;
    case scGetXMLAttributeAt: SetNumber(V(0), HandleOf(At(Attributes(E(1)), N(2)))); return ccNext;
    case scFindXMLAttribute: SetNumber(V(0), HandleOf(AttributeNamed(E(1), S(2)))); return ccNext;
    case scFindXMLAttributeByValue: {
      TTuvoVariable& result = V(0);
      SetNumber(result, 0);
      const std::string value = S(2);
      pugi::xml_attribute last;
      // The loop has no break, so the last match wins: with a="1" and b="1", looking for 1 gives
      // b.
      for (const auto& a : Attributes(E(1)))
        if (value == a.value()) last = a;
      if (last) SetNumber(result, HandleOf(last));
      return ccNext;
    }
    case scSetXMLElementAttribute: {
      pugi::xml_node e = E(0);
      const std::string name = S(1);
      const std::string value = S(2);
      // Here the name is matched exactly and a new attribute is named as written, unlike in
      // scSetXMLAttribute.
      if (pugi::xml_attribute a = AttributeNamed(e, name))
        a.set_value(value.c_str());
      else
        e.append_attribute(name.c_str()).set_value(value.c_str());
      return ccNext;
    }
    case scDeleteXMLElementAttributeAt: {
      pugi::xml_node e = E(0);
      DeleteAttribute(e, At(Attributes(e), N(1)));
      return ccNext;
    }
    case scDeleteXMLElementAttributeByName: {
      pugi::xml_node e = E(0);
      if (pugi::xml_attribute a = AttributeNamed(e, S(1))) DeleteAttribute(e, a);
      return ccNext;
    }
    case scSetXMLAttributeValue: A(0).set_value(S(1).c_str()); return ccNext;
    case scGetXMLAttributeValue: SetText(V(0), A(1).value()); return ccNext;
    case scGetXMLAttributeName: SetText(V(0), NameOf(A(1))); return ccNext;
    case scSetXMLAttributeName: Rename(A(0), S(1)); return ccNext;
    case scSetXMLAttributePrefix: SetPrefix(A(0), S(1)); return ccNext;
    case scGetXMLAttributePrefix: SetText(V(0), XmlPrefix(A(1).name())); return ccNext;

    default: return ccNext;
  }
}

// Registers a factory that runs for each runner. The returned handler owns the TXmlActions object,
// while the hooks stored in the runner hold weak pointers and so do not prolong its life.
void InstallXmlFeature() {
  XmlDocumentActions() = [](TScriptRunner& runner) -> TActionHandler {
    auto actions = std::make_shared<TXmlActions>(runner);
    std::weak_ptr<TXmlActions> weak = actions;
    runner.ScriptObjectResets.push_back([weak] {
      if (auto a = weak.lock()) a->Reset();
    });
    runner.LoadXmlDocument = [weak](const char* data, size_t size) {
      auto a = weak.lock();
      // Without an object or a current document the caller gets an exception, since its data would
      // have nowhere to go.
      if (!a || !a->HasCurrentDocument()) throw std::runtime_error("No XML document");
      a->LoadText(data, size);
    };
    runner.XmlDocumentText = [weak] {
      auto a = weak.lock();
      // Asking for the text is milder than loading: once the object is gone the answer is empty.
      return a ? a->XmlText() : std::string();
    };
    // This captured shared pointer is what keeps the object alive after the factory returns; when
    // the last copy of the handler goes, its destructor withdraws the handles.
    return [actions](TTuvoScript& script, TKPFExeAction& line) { return actions->Execute(script, line); };
  };
}

}  // namespace tuvo
