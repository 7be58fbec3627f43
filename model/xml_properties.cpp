/*
 * Helpers beneath the XML property reader that compare names, parse numbers, convert text and
 * expand the folder token. TXmlPropertyReader matches element and attribute names through
 * SameText, passes what it finds through FromUtf8 and hands integer fields on to ParseInt32.
 */
#include "model/xml_properties.h"

#include <cctype>
#include <charconv>

namespace tuvo {

bool SameText(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
      return false;
  // Equal only when both texts end together, so "ab" against "abc" fails.
  return *a == *b;
}

bool ParseInt32(std::string text, int32_t& out) {
  size_t b = 0, e = text.size();
  while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
  // std::from_chars rejects a leading '+', so it is skipped here.
  if (b < e && text[b] == '+') ++b;
  if (b == e) return false;
  int32_t v = 0;
  auto [ptr, ec] = std::from_chars(text.data() + b, text.data() + e, v);
  // Trailing characters or overflow fail and leave out untouched.
  if (ec != std::errc() || ptr != text.data() + e) return false;
  out = v;
  return true;
}

// XML text is UTF-8; the settings hold 8-bit (Windows-1252 / Latin-1) text.
std::string FromUtf8(const char* s) {
  std::string out;
  const auto* p = reinterpret_cast<const unsigned char*>(s);
  while (*p) {
    unsigned c = *p;
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++p;
    } else if ((c & 0xE0) == 0xC0 && (p[1] & 0xC0) == 0x80) {
      // The bytes C3 A9 give (3 << 6) | 0x29 = 0xE9; code points from 0x100 up become '?'.
      unsigned cp = ((c & 0x1F) << 6) | (p[1] & 0x3F);
      out += cp < 0x100 ? static_cast<char>(cp) : '?';
      p += 2;
    } else {
      out += '?';
      ++p;
      while ((*p & 0xC0) == 0x80) ++p;
    }
  }
  return out;
}

std::string ReplaceCurrDir(const std::string& value, const std::string& folder) {
  static const std::string kToken = "{currdir}";
  std::string out;
  size_t i = 0;
  while (i < value.size()) {
    if (value.size() - i >= kToken.size() && SameText(value.substr(i, kToken.size()).c_str(), kToken.c_str())) {
      // The inserted folder is not scanned again, so a token inside it stays as it is.
      out += folder;
      i += kToken.size();
    } else {
      out += value[i++];
    }
  }
  return out;
}


}  // namespace tuvo
