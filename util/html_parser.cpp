/*
 * Reads a page character by character, reports what it meets through optional callbacks and files
 * links, pictures, frames and meta data in Parsed. Parse cuts the lines into texts and tags,
 * FoundTag acts on the tag's name and pulls out attributes, and FoundLink sorts a link by document
 * type and by scheme. Comparisons use upper-cased copies, while the lists receive links as the
 * page spells them. Between the start and end tags of a title, tags and texts go to the title
 * instead of the callbacks.
 */
#include "util/html_parser.h"

#include <cctype>

namespace tuvo::html_parser {
namespace {

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool Contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// The pair whose list takes a link of this document extension, or none.
TLocalRemote* PairFor(TParsed& parsed, const std::string& ext) {
  // ext must be upper case with its dot. "HTM" is looked for anywhere, so ".HTML" and ".SHTML"
  // match as well, while the tables below need an exact match.
  if (Contains(ext, "HTM")) return &parsed.HTML;
  for (const char* e : {".JPG", ".JPEG", ".GIF", ".TIF", ".PCX", ".PNG", ".BMP"})
    if (ext == e) return &parsed.Image;
  for (const char* e : {".AVI", ".MP3", ".AU", ".MOV", ".MPG", ".MPEG"})
    if (ext == e) return &parsed.Media;
  for (const char* e : {".JS", ".CLASS", ".JAVA"})
    if (ext == e) return &parsed.Java;
  if (ext == ".ASP") return &parsed.ASP;
  if (ext == ".PL" || ext == ".CGI") return &parsed.PERL;
  if (Contains(ext, "PHP")) return &parsed.PHP;
  if (ext == ".CAB") return &parsed.ActiveX;
  return nullptr;
}

}  // namespace

std::string TextBetween(const std::string& S, char Delimiter) {
  const size_t first = S.find(Delimiter);
  if (first == std::string::npos) return S;
  const size_t next = S.find(Delimiter, first + 1);
  // For a,b,c with a comma as delimiter this gives b; for a,b it also gives b, running to the end.
  return S.substr(first + 1, next == std::string::npos ? std::string::npos : next - first - 1);
}

// Returns the name together with its value: for img src="a b.gif" alt=x and "src" the result is
// src="a b.gif", ready for AttributeValue.
std::string FindAttribute(const std::string& Tag, const std::string& Name) {
  if (Name.empty()) return {};
  // Upper changes bytes one for one, so a position found in the copy is valid in Tag.
  const size_t at = Upper(Tag).find(Upper(Name));
  if (at == std::string::npos) return {};
  bool quoted = false;
  size_t end = at;
  for (; end < Tag.size(); ++end) {
    const char c = Tag[end];
    if (c == '"') quoted = !quoted;
    if ((c == ' ' && !quoted) || c == '>') break;
  }
  return Tag.substr(at, end - at);
}

std::string AttributeValue(const std::string& Attribute) {
  const size_t eq = Attribute.find('=');
  if (eq == std::string::npos) return {};
  const std::string rest = Attribute.substr(eq + 1);
  // Within quotes blanks belong to the value. If the closing quote is absent, everything after the
  // opening one is taken.
  if (!rest.empty() && rest[0] == '"') {
    const size_t close = rest.find('"', 1);
    return rest.substr(1, close == std::string::npos ? std::string::npos : close - 1);
  }
  return rest.substr(0, rest.find(' '));
}

void SplitURL(const std::string& URL, std::string& Protocol, std::string& Path, std::string& Params,
              std::string& Document) {
  Protocol.clear();
  Path.clear();
  std::string rest = URL;
  const size_t scheme = rest.find("://");
  if (scheme != std::string::npos) {
    Protocol = rest.substr(0, scheme);
    rest.erase(0, scheme + 3);
  } else if (Contains(rest, "MAILTO:")) {
    // Matched in upper case only; FoundLink passes the link upper-cased. Protocol keeps the colon
    // here, unlike in the "://" case.
    Protocol = "MAILTO:";
    rest.erase(0, 7);
  } else {
    Protocol = "http";
  }
  const size_t slash = rest.rfind('/');
  if (slash != std::string::npos) {
    Path += rest.substr(0, slash + 1);
    rest.erase(0, slash + 1);
  }
  if (!Contains(rest, ".")) {
    Path += rest;
    if (Path.empty() || Path.back() != '/') Path += '/';
  } else if (const size_t q = rest.find('?'); q != std::string::npos) {
    Document = rest.substr(0, q);
    Params = rest.substr(q + 1);
  } else {
    Document = rest;
  }
}

void THTMLParser::Parse() {
  for (TStrings* list : {&Parsed.Hyperlinks, &Parsed.Images, &Parsed.EMails, &Parsed.HTTPlinks, &Parsed.FTPlinks,
                         &Parsed.Locallinks, &Parsed.FramePages})
    list->clear();
  // A title left open by an earlier run must not swallow the new page's tags.
  inTitle_ = false;
  awaitedEnd_.clear();
  titleText_.clear();
  LineCount = static_cast<int32_t>(HTML.size());
  std::string text, tag;
  bool inTag = false;
  for (size_t n = 0; n < HTML.size(); ++n) {
    CurrentLine = static_cast<int32_t>(n + 1);
    for (const char c : HTML[n]) {
      // Called for each character, not once per line, so the handler should be quick. An empty
      // line brings no call.
      if (OnParsing) OnParsing(CurrentLine, LineCount);
      if (c == '<' && !inTag) {
        if (!text.empty()) FoundText(text);
        text.clear();
        inTag = true;
        tag = "<";
      } else if (c == '>' && inTag) {
        inTag = false;
        // A "<" inside an open tag was collected with the rest, and only what follows the last one
        // counts: "<a <b>" reports b. The search succeeds because tag begins with "<".
        FoundTag(tag.substr(tag.rfind('<') + 1));
        tag.clear();
      } else if (inTag) {
        tag += c;
      } else {
        text += c;
      }
    }
    LastLine = CurrentLine;
  }
}

// Title text is held in titleText_ until FoundTag meets the end tag, and OnFoundText does not see
// it.
void THTMLParser::FoundText(const std::string& text) {
  if (inTitle_)
    titleText_ = text;
  else if (OnFoundText)
    OnFoundText(text);
}

void THTMLParser::FoundTag(const std::string& tag) {
  // Used for comparing only. Attributes are read from tag itself, since the case of a link can
  // matter to a server.
  const std::string upper = Upper(tag);
  if (inTitle_ && !Contains(upper, "/TITLE")) {
    titleText_ += "<" + tag + ">";
    return;
  }
  // Comments are kept from OnFoundTag and go to OnFoundComment in the last branch below.
  const bool comment = Contains(tag, "!--");
  if (!comment && OnFoundTag) OnFoundTag(tag);
  const std::string name = upper.substr(0, upper.find(' '));
  if (name == "A") {
    FoundLink(AttributeValue(FindAttribute(tag, "href")));
  } else if (name == "IMG") {
    Parsed.Images.push_back(AttributeValue(FindAttribute(tag, "src")));
  } else if (name == "FRAME") {
    Parsed.FramePages.push_back(AttributeValue(FindAttribute(tag, "src")));
  } else if (name == "META") {
    const std::string which = Upper(AttributeValue(FindAttribute(tag, "name")));
    if (which == "KEYWORD")
      Parsed.Keyword = AttributeValue(FindAttribute(tag, "content"));
    else if (which == "DESCRIPTION")
      Parsed.Description = AttributeValue(FindAttribute(tag, "content"));
  } else if (name == "TITLE") {
    inTitle_ = true;
    awaitedEnd_ = "/TITLE";
  } else if (name == "/TITLE") {
    inTitle_ = false;
    awaitedEnd_.clear();
    // Parsed.Title changes only here, so a page without a title end tag leaves the earlier title
    // in place.
    Parsed.Title = titleText_;
    titleText_.clear();
  } else if (name.rfind("!--", 0) == 0 && OnFoundComment) {
    // Drops "!--" and one character after it, then the last three: "!-- hi --" becomes "hi --" and
    // then "hi". Shorter comments give an empty body.
    std::string body = tag.size() > 4 ? tag.substr(4) : std::string();
    body.resize(body.size() > 3 ? body.size() - 3 : 0);
    OnFoundComment(body);
  }
}

void THTMLParser::FoundLink(const std::string& link) {
  const std::string upper = Upper(link);
  // These start empty, which matters because SplitURL may leave document and params untouched.
  std::string protocol, path, params, document;
  SplitURL(upper, protocol, path, params, document);
  const size_t dot = document.rfind('.');
  const std::string ext = dot == std::string::npos ? std::string() : document.substr(dot);
  if (TLocalRemote* pair = PairFor(Parsed, ext)) (Contains(upper, "HTTP://") ? pair->Remote : pair->Local).push_back(link);
  if (Contains(upper, "MAILTO:"))
    Parsed.EMails.push_back(link.size() > 7 ? link.substr(7) : std::string());
  else if (Contains(upper, "FTP://"))
    Parsed.FTPlinks.push_back(link);
  else if (Contains(upper, "HTTP://"))
    Parsed.HTTPlinks.push_back(link);
  else if (!Contains(upper, "://"))
    Parsed.Locallinks.push_back(link);
  else if (OnFoundHyperlink)
    OnFoundHyperlink(link);
  Parsed.Hyperlinks.push_back(link);
}

}  // namespace tuvo::html_parser
