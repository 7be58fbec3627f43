// Tokenizer of text with tags: a list of tag and text items in text order, with
// character references decoded. The editor's balloon window lays out its small HTML
// subset from these items.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "util/stream_io.h"

namespace tuvo::html_pars {

struct THTMLParam {
  std::string Raw;
  std::string Key;  // upper case
  std::string Value;
  void SetParam(const std::string& Text);
};

struct THTMLTag {
  std::string Name;  // upper case
  std::string Raw;
  std::vector<THTMLParam> Params;
  void SetTag(const std::string& Text);
};

struct THTMLText {
  std::string Raw;
  std::string Text;  // blanks folded, character references decoded (8-bit)
  void SetText(const std::string& Text);
};

using THTMLItem = std::variant<THTMLTag, THTMLText>;

class THTMLParser {
 public:
  TStrings Lines;
  std::vector<THTMLItem> Items;
  // Appends the items of Lines; Items is not emptied first.
  void Execute();
};

// The character references of Text decoded: numeric ones of codes 0..255 and the
// named ones of the double quote, ampersand, less-than, greater-than and Latin-1
// 160..255; anything else is kept as written.
std::string DecodeCharacterReferences(const std::string& Text);

}  // namespace tuvo::html_pars
