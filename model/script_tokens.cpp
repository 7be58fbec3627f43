/*
 * Splits a script line's parameter bytes into tokens and converts between them and the line's
 * decoded arrays. Unpacking, packing and checking share TokenValueOf, so they agree on what
 * follows a kind. Unpacking stops quietly at damage, whereas CheckActionParams throws; packing
 * ends with an unpack, so that the arrays match the bytes just written.
 */
#include "model/script_tokens.h"

#include <string>

#include "model/kpf.h"
#include "util/stream_io.h"

namespace tuvo {

TTokenValue TokenValueOf(int32_t kind) {
  switch (kind) {
    case 0: case 8: case 12: case 13: case 14: case 18: case 21: case 26: case 30: case pkVariableRef:
      return TTokenValue::Integer;
    case 1: case 2: case 5: case 6: case 15: case 16: case 17: case 20: case 27: case 29:
      return TTokenValue::Text;
    case 7: case 9: case 19: case 22: case 23: case 24: case 25: case 28:
      return TTokenValue::Byte;
    // Nothing follows such a kind, the deleted reference -1 included, so the next token starts
    // right behind its four bytes.
    default:
      return TTokenValue::None;
  }
}

bool IsKnownTokenKind(int32_t kind) {
  return (kind >= 0 && kind <= 30) || kind == pkVariableRef || kind == pkDeletedRef;
}

void UnpackActionParams(const TKPF& project, TKPFExeAction& line) {
  line.Strings.clear();
  line.Ints.clear();
  line.Kinds.clear();
  const uint8_t* data = line.Params.data();
  const int32_t size = line.ParamSize();
  int32_t pos = 0;
  while (pos < size) {
    if (size - pos < 4) break;
    // The entry is made with the kind; a value cut off ends the decoding and
    // leaves it 0 and empty.
    const int32_t kind = ReadIntegerFromBuffer(data, size, pos);
    // The three arrays grow together, so one index means the same token in each. The references
    // taken below stay valid because nothing more is added until the next round.
    line.Kinds.push_back(kind);
    line.Ints.push_back(0);
    line.Strings.emplace_back();
    int32_t& entryKind = line.Kinds.back();
    int32_t& number = line.Ints.back();
    std::string& text = line.Strings.back();
    switch (TokenValueOf(kind)) {
      case TTokenValue::Integer: {
        if (size - pos < 4) return;
        number = ReadIntegerFromBuffer(data, size, pos);
        if (kind == pkVariableRef) {
          const TTuvoVariable* v = project.VariableById(number);
          if (v) {
            text = v->Name;
          } else {
            // Changes the arrays only; Params keep the old id. Once PackActionParams writes the
            // line, the token is kind -1 without a number and the id is lost.
            entryKind = pkDeletedRef;
            number = -1;
          }
        } else if (kind != pkStringVariable && kind != pkIntegerVariable && kind != pkVariable) {
          // Other numbers also get a decimal text, such as "42"; for the three variable kinds left
          // out here the text stays empty.
          text = std::to_string(number);
        }
        break;
      }
      case TTokenValue::Text:
        text = ReadStringFromBuffer(data, size, pos);
        break;
      case TTokenValue::Byte:
        if (pos >= size) return;
        number = data[pos++];
        break;
      case TTokenValue::None:
        break;
    }
  }
}

void PackActionParams(const TKPF& project, TKPFExeAction& line) {
  TMemoryStream s;
  for (size_t i = 0; i < line.Kinds.size(); ++i) {
    int32_t kind = line.Kinds[i];
    // Kinds decides how many tokens are written; a shorter Ints or Strings array counts as 0 or an
    // empty text.
    int32_t number = i < line.Ints.size() ? line.Ints[i] : 0;
    WriteInteger(kind, s);
    switch (TokenValueOf(kind)) {
      case TTokenValue::Integer:
        WriteInteger(number, s);
        break;
      case TTokenValue::Text:
        WriteString(i < line.Strings.size() ? line.Strings[i] : std::string(), s);
        break;
      case TTokenValue::Byte:
        WriteByte(static_cast<uint8_t>(number & 0xFF), s);
        break;
      case TTokenValue::None:
        break;
    }
  }
  line.Params = s.TakeBytes();
  UnpackActionParams(project, line);
}

void CheckActionParams(const std::vector<uint8_t>& params) {
  const int32_t size = static_cast<int32_t>(params.size());
  int32_t pos = 0;
  while (pos < size) {
    int32_t kind = ReadIntegerFromBuffer(params.data(), size, pos);
    if (!IsKnownTokenKind(kind)) throw EReadError("Unknown script parameter kind");
    switch (TokenValueOf(kind)) {
      case TTokenValue::Integer:
        // Read only to step over the number; its value is not checked.
        ReadIntegerFromBuffer(params.data(), size, pos);
        break;
      case TTokenValue::Text: {
        while (pos < size && params[static_cast<size_t>(pos)] != 0) ++pos;
        // The 0 byte must lie within the parameters; pos then moves past it to the next kind.
        if (pos >= size) throw EReadError("Script parameter text without its end");
        ++pos;
        break;
      }
      case TTokenValue::Byte:
        if (pos >= size) throw EReadError();
        ++pos;
        break;
      case TTokenValue::None:
        break;
    }
  }
}

}  // namespace tuvo
