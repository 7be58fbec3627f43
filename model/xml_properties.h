// Reading objects from XML documents whose element names are the published property
// names of the reading classes: the target settings, the wizard's templates.
#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "util/stream_io.h"

namespace tuvo {

// ASCII letter case ignored.
bool SameText(const char* a, const char* b);
// A decimal Int32 with optional blanks around and an optional '+'.
bool ParseInt32(std::string text, int32_t& out);
// XML text is UTF-8; the model holds 8-bit (Windows-1252 / Latin-1) text.
std::string FromUtf8(const char* s);
// Every "{currdir}" (letter case ignored) replaced by folder.
std::string ReplaceCurrDir(const std::string& value, const std::string& folder);
// The items of a comma text (defined with the target settings).
TStrings ParseCommaText(const std::string& text);

// The published-property reading: properties are child elements named after the
// property ("node" form) or attributes of the object's element ("attr" form).
class TXmlPropertyReader {
 public:
  enum class Form { Auto, Attributes, Nodes };
  explicit TXmlPropertyReader(Form form) : form_(form) {}
  // The form a document names in its root's PropFormat ("node", "attr" or "auto").
  static Form FormOf(pugi::xml_node root) {
    const char* f = root.attribute("PropFormat").value();
    if (SameText(f, "attr")) return Form::Attributes;
    if (SameText(f, "auto")) return Form::Auto;
    return Form::Nodes;
  }

  bool Text(pugi::xml_node owner, const char* name, std::string& value) const {
    if (form_ != Form::Attributes) {
      if (pugi::xml_node n = Find(owner, name)) {
        value = FromUtf8(n.text().get());
        return true;
      }
    }
    if (form_ != Form::Nodes) {
      for (pugi::xml_attribute a : owner.attributes())
        if (SameText(a.name(), name)) {
          value = FromUtf8(a.value());
          return true;
        }
    }
    return false;
  }

  void String(pugi::xml_node owner, const char* name, std::string& value) const {
    std::string v;
    if (Text(owner, name, v)) value = v;
  }
  void Integer(pugi::xml_node owner, const char* name, int32_t& value) const {
    std::string v;
    int32_t parsed = 0;
    if (Text(owner, name, v) && ParseInt32(v, parsed)) value = parsed;
  }
  void Comma(pugi::xml_node owner, const char* name, TStrings& value) const {
    std::string v;
    if (Text(owner, name, v)) value = ParseCommaText(v);
  }
  // A string list: Count attribute, then elements l0, l1, ... (missing lines empty).
  void Lines(pugi::xml_node owner, const char* name, TStrings& value) const {
    pugi::xml_node n = Find(owner, name);
    if (!n) return;
    int32_t count = 0;
    pugi::xml_attribute c = n.attribute("Count");
    if (!c || !ParseInt32(c.value(), count) || count < 0 || count > 100000) return;
    TStrings lines(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) Text(n, ("l" + std::to_string(i)).c_str(), lines[static_cast<size_t>(i)]);
    value = std::move(lines);
  }
  // A collection: one "o" element per item.
  template <typename Item, typename ReadItem>
  void Collection(pugi::xml_node owner, const char* name, std::vector<Item>& items, ReadItem read) const {
    pugi::xml_node n = Find(owner, name);
    if (!n) return;
    std::vector<Item> out;
    for (pugi::xml_node o : n.children())
      if (o.type() == pugi::node_element && std::string(o.name()) == "o") {
        Item item;
        read(o, item);
        out.push_back(std::move(item));
      }
    items = std::move(out);
  }

  static pugi::xml_node Find(pugi::xml_node owner, const char* name) {
    for (pugi::xml_node n : owner.children())
      if (n.type() == pugi::node_element && SameText(n.name(), name)) return n;
    return {};
  }

 private:
  Form form_;
};


}  // namespace tuvo
