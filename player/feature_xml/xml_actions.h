// Script actions on XML documents, the XML feature of the player. Each character
// keeps named documents, one of them current; scripts hold elements and attributes
// as handles in integer variables. A handle of a deleted element or attribute, or of
// a freed document, names nothing, so a line that uses it fails.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <pugixml.hpp>

#include "model/script.h"

namespace tuvo {

class TScriptRunner;

class TXmlActions {
 public:
  explicit TXmlActions(TScriptRunner& runner);
  ~TXmlActions();
  TXmlActions(const TXmlActions&) = delete;
  TXmlActions& operator=(const TXmlActions&) = delete;

  // One line of the family; raises when the line fails.
  int32_t Execute(TTuvoScript& script, TKPFExeAction& line);

  // An empty name means "DEFAULT"; names compare in upper case. A name without a
  // document gets a new empty one. Either way it becomes current.
  void SelectXMLDocument(const std::string& name);
  // Frees the current document; none is current afterwards.
  void FreeXMLDocument();
  // Frees every document; an empty "DEFAULT" is current again.
  void Reset();
  bool HasCurrentDocument() const { return current_ >= 0; }
  // Replaces the current document's content; raises when the text is no document.
  void LoadText(const char* data, size_t size) { Load(data, size); }
  // The current document as text; empty without one.
  std::string XmlText() const;

 private:
  struct Document {
    std::string Name;  // upper case
    pugi::xml_document Xml;
  };

  Document& Current() const;
  pugi::xml_node Root() const;
  // Replaces the current document's content with parsed text; raises on a parse error.
  void Load(const char* data, size_t size);

  int32_t HandleOf(pugi::xml_node node);
  int32_t HandleOf(pugi::xml_attribute attribute);
  pugi::xml_node Element(int32_t handle) const;
  pugi::xml_attribute Attribute(int32_t handle) const;
  // Handles of the node, its attributes and everything below it name nothing from now on.
  void Forget(pugi::xml_node node);
  void Forget(pugi::xml_attribute attribute);
  void DeleteChild(pugi::xml_node parent, pugi::xml_node child);
  void DeleteAttribute(pugi::xml_node element, pugi::xml_attribute attribute);

  // The n-th root child whose upper-cased name is upperName (n from 0), or none.
  pugi::xml_node NthRootChild(const std::string& upperName, int32_t n) const;
  int32_t ValueAction(TKPFExeAction& line, bool write);

  TScriptRunner& r_;
  std::vector<std::unique_ptr<Document>> documents_;
  int current_ = -1;
  std::unordered_map<const void*, int32_t> handles_;  // one handle per live node or attribute
};

// Lets every character's runner of this program carry XML documents.
void InstallXmlFeature();

// ---- pieces the actions are built from ----

// A document element's name and namespace prefix ("a:b" holds prefix "a", name "b").
std::string XmlLocalName(const char* fullName);
std::string XmlPrefix(const char* fullName);
// FindXMLElement: depth first, the first element of the name in each list that holds
// one; skip passes over that many such lists.
pugi::xml_node FindXmlElement(const std::string& name, pugi::xml_node parent, int32_t& skip);

}  // namespace tuvo
