// The comma-text reader lives apart from the target settings' XML reader, so a
// program that only splits texts (the player's forms and scripts) does not take the
// XML library with it.
#include <string>

#include "model/target_settings.h"

namespace tuvo {

TStrings ParseCommaText(const std::string& text) {
  TStrings items;
  size_t p = 0;
  const size_t n = text.size();
  auto blank = [&](size_t i) { return i < n && static_cast<unsigned char>(text[i]) <= ' '; };
  while (blank(p)) ++p;
  while (p < n) {
    std::string item;
    if (text[p] == '"') {
      ++p;
      while (p < n) {
        if (text[p] == '"') {
          if (p + 1 < n && text[p + 1] == '"') {
            item += '"';
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        item += text[p++];
      }
    } else {
      while (p < n && static_cast<unsigned char>(text[p]) > ' ' && text[p] != ',') item += text[p++];
    }
    items.push_back(item);
    while (blank(p)) ++p;
    if (p < n && text[p] == ',') {
      if (p + 1 == n) items.emplace_back();
      ++p;
      while (blank(p)) ++p;
    }
  }
  return items;
}

}  // namespace tuvo
