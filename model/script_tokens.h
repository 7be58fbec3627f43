// Parameter tokens of a script line: each token is an Int32 kind followed by a
// value whose encoding the kind fixes (Int32, ZString, one byte or nothing), and
// the conversions between a line's bytes and its decoded arrays.
#pragma once

#include <cstdint>
#include <vector>

#include "model/script.h"

namespace tuvo {

class TKPF;

// Token kinds.
constexpr int32_t pkInteger = 0;
constexpr int32_t pkText = 1;
constexpr int32_t pkAnimation = 2;  // or "<RANDOM FROM SAME EVENT>", "<RANDOM FROM ALL EVENT>"
constexpr int32_t pkPlaylist = 5;
constexpr int32_t pkSound = 6;
constexpr int32_t pkSoundMode = 7;
constexpr int32_t pkForm = 8;
constexpr int32_t pkFormShowMode = 9;
constexpr int32_t pkScript = 12;  // 0 = none chosen
constexpr int32_t pkStringVariable = 13;
constexpr int32_t pkIntegerVariable = 14;
constexpr int32_t pkStringExpression = 15;
constexpr int32_t pkIntegerExpression = 16;
constexpr int32_t pkCondition = 17;
constexpr int32_t pkVariable = 18;
constexpr int32_t pkProperty = 19;
constexpr int32_t pkVariableText = 20;
constexpr int32_t pkObjectType = 21;
constexpr int32_t pkPenMode = 22;
constexpr int32_t pkPenStyle = 23;
constexpr int32_t pkBrushStyle = 24;
constexpr int32_t pkFontStyle = 25;
constexpr int32_t pkNumber = 26;
constexpr int32_t pkText2 = 27;
constexpr int32_t pkPlayProperty = 28;
constexpr int32_t pkObjectName = 29;  // form name "." object name
constexpr int32_t pkSet = 30;
constexpr int32_t pkVariableRef = 0xFFFF;
// A variable reference whose variable is gone; carries no value.
constexpr int32_t pkDeletedRef = -1;

enum class TTokenValue { None, Integer, Text, Byte };
// How a kind's value is stored; kinds the table does not know carry nothing.
TTokenValue TokenValueOf(int32_t kind);
// Whether the kind is one the writers produce (including the deleted reference -1).
bool IsKnownTokenKind(int32_t kind);

// Rebuilds line's Strings, Ints and Kinds from its parameter bytes. Variable
// references are looked up in project's variables by id (first match). A token whose
// kind or value would run past the end ends the decoding; nothing is read beyond.
void UnpackActionParams(const TKPF& project, TKPFExeAction& line);
// Writes line's parameter bytes from its arrays, then unpacks them again.
void PackActionParams(const TKPF& project, TKPFExeAction& line);

// For readers that must refuse damaged lines: raises EReadError for a kind the
// writers never produce, a value that runs past the end or a text without its 0 byte.
void CheckActionParams(const std::vector<uint8_t>& params);

}  // namespace tuvo
