/*
 * Turns lines of tagged text into one flat list of items, without matching start tags to end tags:
 * an end tag is simply a tag whose name begins with "/". The parser collects characters across
 * lines into a tag or a text buffer and hands each finished buffer to the item's own setter. A tag
 * is cut at blanks into parameters, which split themselves into key and value. A text is folded
 * first and decoded afterwards.
 */
#include "util/html_pars.h"

#include <array>
#include <cctype>
#include <cstdint>

namespace tuvo::html_pars {
namespace {

// The cast to unsigned char matters: toupper is undefined for negative values, which 8-bit letters
// can be in a plain char.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Names of the Latin-1 characters 160..255, in code order.
constexpr std::array<const char*, 96> kLatin1Names = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",   "ordf",
    "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",   "acute",  "micro",
    "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave",
    "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",
    "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",
    "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute",
    "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave",
    "iacute", "icirc",  "iuml",   "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide",
    "oslash", "ugrave", "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};

// The code of a named reference written with its ";", or -1.
int NamedCode(const std::string& ref) {
  // A name ended by a blank fails here, as only ";" is accepted. Names are compared with their
  // case, because "Agrave" and "agrave" are different characters.
  if (ref.size() < 3 || ref.front() != '&' || ref.back() != ';') return -1;
  const std::string name = ref.substr(1, ref.size() - 2);
  if (name == "quot") return 34;
  if (name == "amp") return 38;
  if (name == "lt") return 60;
  if (name == "gt") return 62;
  // The position in the table gives the code: "copy" is at index 9, so 169.
  for (size_t i = 0; i < kLatin1Names.size(); ++i)
    if (name == kLatin1Names[i]) return static_cast<int>(160 + i);
  return -1;
}

// The code of a numeric reference, or -1 when it is not one this reader decodes.
int NumericCode(const std::string& ref) {
  if (ref.size() <= 2 || ref[1] != '#') return -1;
  std::string digits = ref.substr(2);
  // The terminator goes; a reference cut off by the end of the text has none.
  if (digits.back() == ';' || digits.back() == ' ') digits.pop_back();
  int base = 10;
  if (!digits.empty() && (digits[0] == 'x' || digits[0] == 'X')) {
    base = 16;
    digits.erase(0, 1);
  }
  // Three digits at most keep value small (0xFFF is 4095), so it cannot overflow. It also means
  // that "&#0065;" is not decoded.
  if (digits.empty() || digits.size() > 3) return -1;
  int value = 0;
  for (const char c : digits) {
    const auto u = static_cast<unsigned char>(c);
    int d;
    if (std::isdigit(u))
      d = c - '0';
    else if (base == 16 && std::isxdigit(u))
      d = std::tolower(u) - 'a' + 10;
    else
      return -1;
    // For "x41" this gives 4 and then 4 * 16 + 1 = 65.
    value = value * base + d;
  }
  return value <= 255 ? value : -1;
}

}  // namespace

// Works in place, with i moving past each character it has produced, so a decoded "&" is not read
// again. "&amp;lt;" first becomes "&#38;lt;", then "&lt;", and stays that way.
std::string DecodeCharacterReferences(const std::string& Text) {
  std::string s = Text;
  size_t i = 0;
  while ((i = s.find('&', i)) != std::string::npos) {
    size_t end = s.find_first_of("; ", i + 1);
    // The end lies one past the terminator, so a blank that ends a numeric reference is consumed
    // with it: "&#65 B" becomes "AB".
    end = end == std::string::npos ? s.size() : end + 1;
    const std::string ref = s.substr(i, end - i);
    if (ref.size() > 2 && ref[1] == '#') {
      const int code = NumericCode(ref);
      if (code >= 0) {
        // Control codes and the no-break space become a plain blank; other codes become one byte.
        const char c = (code < 32 || code == 160) ? ' ' : static_cast<char>(static_cast<uint8_t>(code));
        s.replace(i, ref.size(), 1, c);
      }
      ++i;  // past the decoded character or the kept "&"
      continue;
    }
    const int named = NamedCode(ref);
    if (named >= 0) {
      // Written as its numeric reference, which the next round decodes.
      s.replace(i, ref.size(), "&#" + std::to_string(named) + ";");
      continue;
    }
    ++i;
  }
  return s;
}

// Splits at the first "=", so a value may hold more of them: href="a=b" gives HREF and a=b. Quotes
// are removed only when they stand at both ends. Without "=" there is just a key.
void THTMLParam::SetParam(const std::string& Text) {
  Raw = Text;
  const size_t eq = Text.find('=');
  if (eq == std::string::npos) {
    Key = Upper(Text);
    Value.clear();
    return;
  }
  Key = Upper(Text.substr(0, eq));
  Value = Text.substr(eq + 1);
  if (Value.size() >= 2 && Value.front() == '"' && Value.back() == '"') Value = Value.substr(1, Value.size() - 2);
}

void THTMLTag::SetTag(const std::string& Text) {
  Raw = Text;
  Params.clear();
  const size_t blank = Text.find(' ');
  // Without a blank the count is npos, and the whole text is the name.
  Name = Upper(Text.substr(0, blank));
  if (blank == std::string::npos) return;
  std::string piece;
  bool quoted = false;
  // Repeated blanks leave an empty piece, which adds no parameter.
  auto flush = [&] {
    if (!piece.empty()) {
      THTMLParam param;
      param.SetParam(piece);
      Params.push_back(std::move(param));
    }
    piece.clear();
  };
  for (size_t i = blank + 1; i < Text.size(); ++i) {
    const char c = Text[i];
    // The quotes stay in the piece for SetParam to strip. An unclosed quote makes the rest of the
    // tag one parameter.
    if (c == '"') quoted = !quoted;
    if (c == ' ' && !quoted)
      flush();
    else
      piece += c;
  }
  flush();
}

// Line breaks count as blanks, and a run of blanks becomes one. A single leading or trailing blank
// is kept, as it separates words from the neighbouring items.
void THTMLText::SetText(const std::string& Text_) {
  Raw = Text_;
  std::string folded;
  folded.reserve(Text_.size());
  for (char c : Text_) {
    if (c == '\n') c = ' ';
    if (c == ' ' && !folded.empty() && folded.back() == ' ') continue;
    folded += c;
  }
  // Decoding comes after folding, so the blanks from "&nbsp;&nbsp;" both survive.
  Text = DecodeCharacterReferences(folded);
}

void THTMLParser::Execute() {
  std::string text, tag;
  bool inTag = false;
  auto addText = [&] {
    THTMLText item;
    item.SetText(text);
    Items.emplace_back(std::move(item));
    text.clear();
  };
  auto addTag = [&] {
    THTMLTag item;
    item.SetTag(tag);
    Items.emplace_back(std::move(item));
    tag.clear();
  };
  for (const std::string& line : Lines) {
    for (const char c : line) {
      if (c == '<') {
        // A "<" inside an open tag starts the tag afresh and drops what was collected: "<a <b>"
        // yields only the tag B.
        if (!inTag && !text.empty()) addText();
        inTag = true;
        tag.clear();
      } else if (c == '>' && inTag) {
        addTag();
        inTag = false;
      } else if (inTag) {
        tag += c;
      } else {
        // A ">" with no tag open ends up here too, as ordinary text.
        text += c;
      }
    }
    // The break is added only behind pending text, so empty lines and lines that end with a tag
    // bring no blank of their own.
    if (!inTag && !text.empty()) text += '\n';
  }
  // A tag left open at the end still becomes an item. Text is flushed when a tag opens, so at most
  // one of these two calls happens.
  if (inTag) addTag();
  if (!text.empty()) addText();
}

}  // namespace tuvo::html_pars
