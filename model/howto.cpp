/*
 * Turns the XML text of the how-to list into items, picks those that fit a notification code and
 * examines the address texts that go with them. A file is read whole and handed to the text
 * loader, so both ways of loading follow the same rules. The filter returns pointers into the
 * loaded list, so its result must be dropped before that list is changed or reloaded.
 */
#include "model/howto.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <pugixml.hpp>

#include "model/xml_properties.h"

namespace tuvo {

bool TRVHowTo::LoadFromXml(const std::string& xmlText) {
  pugi::xml_document doc;
  if (!doc.load_buffer(xmlText.data(), xmlText.size())) return false;
  pugi::xml_node root = doc.document_element();
  if (!root) return false;
  const TXmlPropertyReader r(TXmlPropertyReader::FormOf(root));
  // The object may be the root itself or be looked up from it. A well-formed document without one
  // still counts as loaded, and List keeps its items.
  pugi::xml_node obj = SameText(root.name(), "TRVHowTo") ? root : TXmlPropertyReader::Find(root, "TRVHowTo");
  if (!obj) return true;
  r.Collection(obj, "List", List, [&](pugi::xml_node o, TRVHowToItem& item) {
    r.Integer(o, "ID", item.ID);
    r.String(o, "Caption", item.Caption);
    r.String(o, "URL", item.URL);
    r.String(o, "Hint", item.Hint);
    r.Integer(o, "Flag", item.Flag);
    r.Integer(o, "Param1", item.Param1);
    r.Integer(o, "Param2", item.Param2);
  });
  return true;
}

bool TRVHowTo::LoadFromFile(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return false;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return LoadFromXml(text);
}

std::vector<const TRVHowToItem*> FilterHowTo(const TRVHowTo& howTo, uint8_t code) {
  std::vector<const TRVHowToItem*> out;
  for (const auto& item : howTo.List)
    if (item.Flag == code) out.push_back(&item);
  // General tips stand in when no item carries the code, so the two kinds are not mixed.
  if (out.empty())
    for (const auto& item : howTo.List)
      if (item.Flag == 0) out.push_back(&item);
  return out;
}

namespace {
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}
}  // namespace

bool IsWebAddress(const std::string& url) {
  const std::string l = Lower(url);
  return (l.rfind("http://", 0) == 0 && l.size() > 7) || (l.rfind("https://", 0) == 0 && l.size() > 8);
}

void SplitProxy(const std::string& proxy, std::string& host, std::string& port) {
  host.clear();
  port.clear();
  if (Lower(proxy).rfind("http://", 0) != 0) {
    const size_t colon = proxy.find(':');
    if (colon == std::string::npos) return;
    host = proxy.substr(0, colon);
    int32_t value = 0;
    // Text that is no number counts as 0, which leaves the port empty: "proxy:abc" gives the host
    // "proxy" alone.
    if (!ParseInt32(proxy.substr(colon + 1), value)) value = 0;
    if (value != 0) port = std::to_string(value);
    return;
  }
  const size_t colon = proxy.find(':', 6);
  if (colon == std::string::npos) {
    host = proxy;
    return;
  }
  host = proxy.substr(0, colon);
  port = proxy.substr(colon + 1, 255);
}

}  // namespace tuvo
