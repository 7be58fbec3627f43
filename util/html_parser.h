// Reader of a whole page: reports its tags, texts and comments and sorts its links,
// pictures, frames and meta data into lists. The dialog-form page takes the pictures
// it packs from here.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "util/stream_io.h"

namespace tuvo::html_parser {

struct TLocalRemote {
  TStrings Local;   // links without "HTTP://"
  TStrings Remote;  // links with it
};

struct TParsed {
  TStrings Hyperlinks, Images, EMails, HTTPlinks, FTPlinks, Locallinks, FramePages;
  TLocalRemote HTML, Image, Media, Java, ActiveX, ASP, PHP, PERL;
  std::string Title, Keyword, Description;
};

using TOnParsing = std::function<void(int32_t Line, int32_t LineCount)>;
using TOnFoundTag = std::function<void(const std::string& Tag)>;
using TOnFoundText = std::function<void(const std::string& Text)>;
using TOnFoundComment = std::function<void(const std::string& Comment)>;
using TOnFoundHyperlink = std::function<void(const std::string& Link)>;

class THTMLParser {
 public:
  TStrings HTML;  // the page's lines
  TParsed Parsed;
  TOnParsing OnParsing;
  TOnFoundTag OnFoundTag;
  TOnFoundText OnFoundText;
  TOnFoundComment OnFoundComment;
  TOnFoundHyperlink OnFoundHyperlink;
  int32_t LineCount = 0, CurrentLine = 0, LastLine = 0;

  // Empties the link, picture and frame lists (the pairs, title and meta texts
  // keep theirs) and walks the lines again. Text after the page's last tag is not
  // reported.
  void Parse();

 private:
  void FoundText(const std::string& text);
  void FoundTag(const std::string& tag);
  void FoundLink(const std::string& link);

  bool inTitle_ = false;
  std::string awaitedEnd_;
  std::string titleText_;
};

// Protocol and Path start empty; Params and Document keep what the caller passed
// unless the URL gives them.
void SplitURL(const std::string& URL, std::string& Protocol, std::string& Path, std::string& Params,
              std::string& Document);
// The text after the first Delimiter up to the next one (or the end); all of S when
// Delimiter does not occur.
std::string TextBetween(const std::string& S, char Delimiter);
// From Name's first occurrence in Tag (without case) to the first blank outside
// double quotes, a ">" or the end; empty when Name does not occur.
std::string FindAttribute(const std::string& Tag, const std::string& Name);
// The value after the first "=": up to the closing double quote when quoted, else
// up to the first blank.
std::string AttributeValue(const std::string& Attribute);

}  // namespace tuvo::html_parser
