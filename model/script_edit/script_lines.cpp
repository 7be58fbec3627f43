/*
 * Holds the script editor's operations on a list of lines and the coding of a line's parameter
 * bytes. The operations that change or copy selected lines first bring the selection into order
 * with NormalSelection, which lets them walk it safely from either end. Moves shift the line
 * pointers, while copies and insertions make new lines through DeepCopy. DecodeTokens and
 * EncodeTokens work on the bytes of a single line; undo and clipboard use the action-list stream
 * for whole lists.
 */
#include "model/script_edit/script_lines.h"

#if TUVO_DESIGN_TIME

#include <algorithm>
#include <cctype>

#include "model/action_list.h"
#include "model/kpf.h"
#include "model/script_tokens.h"
#include "model/variant.h"
#include "util/stream_io.h"

namespace tuvo {

namespace {

// Empty parts are kept, since a part's position counts: "0:5||1" gives three parts and "1|" gives
// two. An empty text gives none.
std::vector<std::string> SplitBar(const std::string& text) {
  std::vector<std::string> parts;
  if (text.empty()) return parts;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find('|', start);
    parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  return parts;
}

// Copies the stored fields only. Strings, Ints and Kinds are left as NewExeAction makes them, so a
// copy needs UnpackActionParams before those arrays are read.
std::unique_ptr<TKPFExeAction> DeepCopy(const TKPFExeAction& line) {
  auto c = NewExeAction();
  c->Name = line.Name;
  c->Text = line.Text;
  c->ActionId = line.ActionId;
  c->Flag = line.Flag;
  c->Params = line.Params;
  return c;
}

}  // namespace

TLineSelection NormalSelection(TLineSelection Selection, int32_t Count) {
  // Sorting has to come first, because unique drops only neighbouring duplicates. With Count 5,
  // {4, 1, 4, -1, 9} becomes {1, 4}.
  std::sort(Selection.begin(), Selection.end());
  Selection.erase(std::unique(Selection.begin(), Selection.end()), Selection.end());
  Selection.erase(std::remove_if(Selection.begin(), Selection.end(),
                                 [&](int32_t i) { return i < 0 || i >= Count; }),
                  Selection.end());
  return Selection;
}

std::vector<int32_t> IndentLevels(const TKPFExeActionList& Lines) {
  std::vector<int32_t> levels;
  levels.reserve(Lines.size());
  int32_t depth = 0;
  for (const auto& line : Lines) {
    const int32_t id = line->ActionId;
    // These lines are drawn at the level of the line that opened their block: If, x, Else, y,
    // EndIf get 0, 1, 0, 1, 0. A closing line too many leaves the depth at 0. The commented-out
    // bit makes an id differ from these constants, so such lines change nothing.
    const bool outer = id == scElse || id == scEndIf || id == scEndWhile || id == scEndFor;
    levels.push_back(outer ? std::max(depth - 1, 0) : depth);
    if (id == scIf || id == scWhile || id == scFor) ++depth;
    if (id == scEndIf || id == scEndWhile || id == scEndFor) depth = std::max(depth - 1, 0);
  }
  return levels;
}

std::string LineDisplayText(const TKPFExeAction& Line, int32_t Level, const TActionScripts& Catalogue,
                            const TKPF& Project) {
  // The catalogue knows the action by its id without the commented-out bit.
  const int32_t id = Line.ActionId < 0 ? Line.ActionId : (Line.ActionId & kActionIdMask);
  return std::string(static_cast<size_t>(std::max(Level, 0)) * 3, ' ') +
         Catalogue.ActionText(id, Line.Params.data(), Line.Params.size(), Project);
}

// "0:5|1:abc" gives kind 0 and the number 5 (8 bytes), then kind 1 and "abc" with its 0 byte (8
// bytes).
std::vector<uint8_t> DefaultTokens(const std::string& ParamsType) {
  TMemoryStream s;
  for (const std::string& part : SplitBar(ParamsType)) {
    const size_t colon = part.find(':');
    const int32_t kind = TextToIntSafe(part.substr(0, colon));
    // Only the first colon splits, so a default text may contain colons itself, but no bar.
    const std::string d = colon == std::string::npos ? std::string() : part.substr(colon + 1);
    WriteInteger(kind, s);
    // For kinds 0 to 30 these lists must agree with TokenValueOf; if they differ, DecodeTokens and
    // UnpackActionParams lose their place in the bytes of a new line.
    switch (kind) {
      case 0: case 8: case 12: case 13: case 14: case 18: case 21: case 26: case 30:
        WriteInteger(TextToIntSafe(d), s);
        break;
      case 1: case 2: case 5: case 6: case 15: case 16: case 17: case 20: case 27: case 29:
        WriteString(d, s);
        break;
      case 7: case 9: case 19: case 22: case 23: case 24: case 25: case 28:
        WriteByte(static_cast<uint8_t>(TextToIntSafe(d) & 0xFF), s);
        break;
      default:
        break;
    }
  }
  return s.TakeBytes();
}

std::unique_ptr<TKPFExeAction> NewLineFor(const TKPFActionItem& Item) {
  auto line = NewExeAction();
  line->Name = Item.Caption;
  line->ActionId = Item.ID;
  line->Text = Item.Hint;
  line->Params = DefaultTokens(Item.ParamsType);
  return line;
}

// Looks only at the first entry, so the selection must be in ascending order; CanMoveDown relies
// on the last one in the same way.
bool CanMoveUp(const TLineSelection& Selection) { return !Selection.empty() && Selection.front() > 0; }

bool CanMoveDown(const TLineSelection& Selection, int32_t Count) {
  return !Selection.empty() && Selection.back() < Count - 1;
}

TLineSelection MoveLinesUp(TKPFExeActionList& Lines, const TLineSelection& Selection) {
  TLineSelection sel = NormalSelection(Selection, static_cast<int32_t>(Lines.size()));
  if (!CanMoveUp(sel)) return sel;
  // Top to bottom, so a block moves as one: in A B C with {1, 2}, the swaps give B A C and then B
  // C A, and the selection becomes {0, 1}.
  for (int32_t& i : sel) {
    std::swap(Lines[static_cast<size_t>(i)], Lines[static_cast<size_t>(i - 1)]);
    --i;
  }
  return sel;
}

TLineSelection MoveLinesDown(TKPFExeActionList& Lines, const TLineSelection& Selection) {
  const int32_t count = static_cast<int32_t>(Lines.size());
  TLineSelection sel = NormalSelection(Selection, count);
  if (!CanMoveDown(sel, count)) return sel;
  // Bottom to top for the same reason: in A B C with {0, 1}, the swaps give A C B and then C A B.
  // Starting at the top would carry A past both others.
  for (auto it = sel.rbegin(); it != sel.rend(); ++it) {
    std::swap(Lines[static_cast<size_t>(*it)], Lines[static_cast<size_t>(*it + 1)]);
    ++*it;
  }
  return sel;
}

TLineSelection MoveLinesBefore(TKPFExeActionList& Lines, const TLineSelection& Selection, int32_t Before) {
  const int32_t count = static_cast<int32_t>(Lines.size());
  const TLineSelection sel = NormalSelection(Selection, count);
  if (sel.empty()) return sel;
  Before = std::clamp(Before, 0, count);
  TKPFExeActionList moved, rest;
  int32_t at = 0;  // where the moved lines go among the others
  for (int32_t i = 0; i < count; ++i) {
    // Before counts all lines, while the insertion point counts only those that stay. For A B C D
    // E with {1, 3} and Before 4, A and C stay ahead of it, so at is 2 and the result is A C B D E
    // with selection {2, 3}.
    if (i == Before) at = static_cast<int32_t>(rest.size());
    if (std::binary_search(sel.begin(), sel.end(), i))
      moved.push_back(std::move(Lines[static_cast<size_t>(i)]));
    else
      rest.push_back(std::move(Lines[static_cast<size_t>(i)]));
  }
  // The loop ends before index count, so a move to the end is settled here.
  if (Before >= count) at = static_cast<int32_t>(rest.size());
  TLineSelection result;
  for (size_t k = 0; k < moved.size(); ++k) result.push_back(at + static_cast<int32_t>(k));
  rest.insert(rest.begin() + at, std::make_move_iterator(moved.begin()), std::make_move_iterator(moved.end()));
  Lines = std::move(rest);
  return result;
}

void SetCommented(TKPFExeActionList& Lines, const TLineSelection& Selection, bool Commented) {
  for (int32_t i : NormalSelection(Selection, static_cast<int32_t>(Lines.size()))) {
    TKPFExeAction& line = *Lines[static_cast<size_t>(i)];
    if (line.ActionId < 0) continue;  // no action to switch off
    if (Commented)
      line.ActionId |= kActionCommentedOut;
    else
      line.ActionId &= ~kActionCommentedOut;
  }
}

void DeleteLines(TKPFExeActionList& Lines, const TLineSelection& Selection) {
  const TLineSelection sel = NormalSelection(Selection, static_cast<int32_t>(Lines.size()));
  // Erasing from the back keeps the smaller indexes valid.
  for (auto it = sel.rbegin(); it != sel.rend(); ++it) Lines.erase(Lines.begin() + *it);
}

TKPFExeActionList CopyLines(const TKPFExeActionList& Lines, const TLineSelection& Selection) {
  TKPFExeActionList copy;
  for (int32_t i : NormalSelection(Selection, static_cast<int32_t>(Lines.size())))
    copy.push_back(DeepCopy(*Lines[static_cast<size_t>(i)]));
  return copy;
}

TLineSelection InsertCopies(TKPFExeActionList& Lines, int32_t Before, const TKPFExeActionList& Source) {
  const int32_t count = static_cast<int32_t>(Lines.size());
  // A negative Before means the end here, whereas MoveLinesBefore clamps it to the start.
  if (Before < 0 || Before > count) Before = count;
  TKPFExeActionList copies;
  // All copies are made before the insertion, so Source may be the same list as Lines.
  for (const auto& line : Source) copies.push_back(DeepCopy(*line));
  TLineSelection sel;
  for (size_t k = 0; k < copies.size(); ++k) sel.push_back(Before + static_cast<int32_t>(k));
  Lines.insert(Lines.begin() + Before, std::make_move_iterator(copies.begin()), std::make_move_iterator(copies.end()));
  return sel;
}

std::string NewScriptName(const TKPF& Project) {
  auto used = [&](int64_t n) {
    const std::string name = "Script_" + std::to_string(n);
    return std::any_of(Project.Scripts.begin(), Project.Scripts.end(),
                       [&](const auto& s) { return s->Name == name; });
  };
  // Holds the start of the free run that reaches up to NextScriptId. With NextScriptId 6 and
  // Script_0 and Script_3 in use, the run from 1 is dropped at 3 and a new one starts at 4, giving
  // "Script_4". If 5 is in use, no run is left and the count starts at 6.
  int64_t found = -1;
  for (int64_t n = 0; n < Project.NextScriptId; ++n) {
    if (!used(n)) {
      if (found < 0) found = n;
    } else {
      found = -1;
    }
  }
  int64_t n = found >= 0 ? found : std::max<int64_t>(Project.NextScriptId, 0);
  // A name in use would turn the new script into a change of that one.
  while (used(n)) ++n;
  return "Script_" + std::to_string(n);
}

bool IsValidScriptName(const std::string& Name) {
  std::string lower = Name;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // These two entries of the name box would fail the character rules below, so they are accepted
  // first.
  if (lower == "[select none]" || lower == "[create new script]") return true;
  if (lower.empty()) return false;
  auto letter = [](char c) { return c >= 'a' && c <= 'z'; };
  if (lower[0] != '_' && !letter(lower[0])) return false;
  return std::all_of(lower.begin() + 1, lower.end(),
                     [&](char c) { return c == '_' || letter(c) || (c >= '0' && c <= '9'); });
}

void TLineUndo::Save(const TKPFExeActionList& Lines) {
  // Snapshots are appended one behind the other; the oldest stays at the start, where Undo reads.
  stream_.Seek(0, SeekOrigin::End);
  WriteActionList(Lines, stream_);
}

bool TLineUndo::Undo(TKPFExeActionList& Lines) {
  if (!CanUndo()) return false;
  stream_.SetPosition(0);
  // Read into a separate list first, so that an exception while reading leaves Lines untouched.
  TKPFExeActionList restored;
  ReadActionList(restored, stream_);
  Lines = std::move(restored);
  // Drops the later snapshots too, so one Undo takes back every change saved since the previous
  // one.
  stream_.Clear();
  return true;
}

std::vector<TRawToken> DecodeTokens(const std::vector<uint8_t>& Params, bool* Complete, size_t* Used) {
  std::vector<TRawToken> tokens;
  const int32_t size = static_cast<int32_t>(std::min<size_t>(Params.size(), INT32_MAX));
  const uint8_t* data = Params.data();
  int32_t pos = 0;
  // Moves on only after a whole token, while pos may already be past the kind of a damaged one.
  // For an 8-byte token followed by a kind without its value, pos reaches 12 but used stays 8.
  int32_t used = 0;
  bool complete = true;
  while (pos < size) {
    if (size - pos < 4) {
      complete = false;
      break;
    }
    TRawToken t;
    t.Kind = ReadIntegerFromBuffer(data, size, pos);
    bool cut = false;
    switch (TokenValueOf(t.Kind)) {
      case TTokenValue::Integer:
        if (size - pos < 4) cut = true;
        else t.Number = ReadIntegerFromBuffer(data, size, pos);
        break;
      case TTokenValue::Text: {
        const auto end = std::find(Params.begin() + pos, Params.begin() + size, uint8_t{0});
        // Without a 0 byte the text counts as cut off. A 0 byte right after the kind is a valid
        // empty text.
        if (end == Params.begin() + size) {
          cut = true;
        } else {
          t.Text.assign(Params.begin() + pos, end);
          pos = static_cast<int32_t>(end - Params.begin()) + 1;
        }
        break;
      }
      case TTokenValue::Byte:
        if (pos >= size) cut = true;
        else t.Number = data[pos++];
        break;
      case TTokenValue::None:
        break;
    }
    if (cut) {
      complete = false;
      break;
    }
    tokens.push_back(std::move(t));
    used = pos;
  }
  if (Complete) *Complete = complete;
  if (Used) *Used = static_cast<size_t>(used);
  return tokens;
}

// Gives back the first Used bytes that DecodeTokens read; the caller must append any rest itself.
// One-byte values keep their low 8 bits, so 300 is stored as 44.
std::vector<uint8_t> EncodeTokens(const std::vector<TRawToken>& Tokens) {
  TMemoryStream s;
  for (const TRawToken& t : Tokens) {
    WriteInteger(t.Kind, s);
    switch (TokenValueOf(t.Kind)) {
      case TTokenValue::Integer: WriteInteger(t.Number, s); break;
      case TTokenValue::Text: WriteString(t.Text, s); break;
      case TTokenValue::Byte: WriteByte(static_cast<uint8_t>(t.Number & 0xFF), s); break;
      case TTokenValue::None: break;
    }
  }
  return s.TakeBytes();
}

std::vector<uint8_t> LinesToBytes(const TKPFExeActionList& Lines) {
  TMemoryStream s;
  WriteActionList(Lines, s);
  return s.TakeBytes();
}

TKPFExeActionList LinesFromBytes(const std::vector<uint8_t>& Bytes) {
  TMemoryStream s(Bytes);
  TKPFExeActionList lines;
  ReadActionList(lines, s);
  // In TLineUndo further snapshots may follow a list, but here bytes left over mean the data is
  // not one whole list.
  if (s.Remaining() != 0) throw EReadError("Bytes after the script lines");
  return lines;
}

}  // namespace tuvo

#endif
