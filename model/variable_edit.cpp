/*
 * Names are checked by fixed ASCII rules, and text values are converted to editor lines and back.
 * Reading accepts three kinds of line end but writing produces only CR LF, so a round trip unifies
 * the line ends and adds a missing last one.
 */
#include "model/variable_edit.h"

#include "model/kpf.h"

namespace tuvo {
namespace {

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool IsValidVariableName(const std::string& name) {
  if (name.empty() || !IsAsciiLetter(name.front())) return false;
  for (char c : name)
    if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != '_') return false;
  return !SameText(name, "MOD") && !SameText(name, "DIV");
}

bool VariableNameTaken(const TTuvoVariableList& variables, const std::string& name, const std::string& oldName) {
  // Must come before the loop, because the list may still hold the variable under its old name.
  if (SameText(name, oldName)) return false;
  for (const auto& v : variables)
    if (SameText(v->Name, name)) return true;
  return false;
}

std::string TrimBlanks(const std::string& text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && blank(text[begin])) ++begin;
  while (end > begin && blank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// "a", CR LF, CR LF, "b" gives three lines, the middle one empty. "a" and LF give one line, and an
// empty text gives none.
std::vector<std::string> TextValueLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  bool open = false;  // a line has started and not yet ended
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(std::move(line));
      line.clear();
      open = false;
      // Skips the LF of a CR LF pair, which would otherwise add an empty line.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
      open = true;
    }
  }
  if (open) lines.push_back(std::move(line));
  return lines;
}

std::string LinesTextValue(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

}  // namespace tuvo
