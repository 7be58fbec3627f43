// What the script editor does to its working lines, without a window: block
// indentation and display texts, the default tokens of a new line, moves, comments,
// copies, the name of a new script and the one-step undo of the line list.
#pragma once

#if TUVO_DESIGN_TIME

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/script.h"
#include "util/stream.h"

namespace tuvo {

class TActionScripts;
class TKPF;
class TKPFActionItem;

// A selection: line indexes in ascending order, each once.
using TLineSelection = std::vector<int32_t>;
// Sorted, without duplicates or indexes outside 0..Count-1.
TLineSelection NormalSelection(TLineSelection Selection, int32_t Count);

// Actions that open, split and close a block.
constexpr int32_t scIf = 27;
constexpr int32_t scElse = 28;
constexpr int32_t scEndIf = 29;
constexpr int32_t scWhile = 30;
constexpr int32_t scEndWhile = 31;
constexpr int32_t scFor = 144;
constexpr int32_t scEndFor = 145;

// The block depth each line is drawn at. A commented-out line opens or closes no block.
std::vector<int32_t> IndentLevels(const TKPFExeActionList& Lines);
// Three blanks per level, then the catalogue's text of the line; a commented-out line
// keeps the text of its action.
std::string LineDisplayText(const TKPFExeAction& Line, int32_t Level, const TActionScripts& Catalogue,
                            const TKPF& Project);

// The tokens a new line starts with, one per "|" part of ParamsType ("kind" or
// "kind:default").
std::vector<uint8_t> DefaultTokens(const std::string& ParamsType);
// A new line of the catalogue item: its caption, id, hint and default tokens.
std::unique_ptr<TKPFExeAction> NewLineFor(const TKPFActionItem& Item);

// Line operations. Each returns the selection afterwards.
bool CanMoveUp(const TLineSelection& Selection);
bool CanMoveDown(const TLineSelection& Selection, int32_t Count);
// Each selected line changes places with its upper (lower) neighbour; nothing moves
// when the first (last) line is selected.
TLineSelection MoveLinesUp(TKPFExeActionList& Lines, const TLineSelection& Selection);
TLineSelection MoveLinesDown(TKPFExeActionList& Lines, const TLineSelection& Selection);
// The selected lines, in their order, go before the line that stood at Before
// (Count or more: to the end); a drag inside the line list.
TLineSelection MoveLinesBefore(TKPFExeActionList& Lines, const TLineSelection& Selection, int32_t Before);
void SetCommented(TKPFExeActionList& Lines, const TLineSelection& Selection, bool Commented);
void DeleteLines(TKPFExeActionList& Lines, const TLineSelection& Selection);
// Deep copies (name, text, id, flag, parameter bytes) of the selected lines.
TKPFExeActionList CopyLines(const TKPFExeActionList& Lines, const TLineSelection& Selection);
// Deep copies of Source before Before (negative or past the end: appended).
TLineSelection InsertCopies(TKPFExeActionList& Lines, int32_t Before, const TKPFExeActionList& Source);

// The name box of a new script: "Script_" and the first free number after the last
// one in use among 0 .. NextScriptId - 1; never a name a script already has.
std::string NewScriptName(const TKPF& Project);
// "[select none]", "[create new script]" (any case), or "_" or a letter first and
// then digits, "_" and letters a-z only.
bool IsValidScriptName(const std::string& Name);

// Snapshots of the line list: Undo goes back to the state before the first change
// saved since the last Undo.
class TLineUndo {
 public:
  void Save(const TKPFExeActionList& Lines);
  bool CanUndo() const { return !stream_.Bytes().empty(); }
  // False (Lines unchanged) when there is nothing to undo.
  bool Undo(TKPFExeActionList& Lines);
  void Clear() { stream_.Clear(); }

 private:
  TMemoryStream stream_;
};

// One parameter token as stored, variable references kept whatever their id.
struct TRawToken {
  int32_t Kind = 0;
  int32_t Number = 0;  // Int32 and one-byte values
  std::string Text;
};
// The tokens of a line's parameter bytes; a token that runs past the end (and
// everything after it) is left out, and Complete says so; Used receives the bytes the
// tokens returned take.
std::vector<TRawToken> DecodeTokens(const std::vector<uint8_t>& Params, bool* Complete = nullptr,
                                    size_t* Used = nullptr);
std::vector<uint8_t> EncodeTokens(const std::vector<TRawToken>& Tokens);

// Clipboard of copied lines: the bytes of an action-list stream, which another
// editor process reads back with LinesFromBytes.
std::vector<uint8_t> LinesToBytes(const TKPFExeActionList& Lines);
// Raises EReadError for a damaged list; lines of ids the editor does not know stay.
TKPFExeActionList LinesFromBytes(const std::vector<uint8_t>& Bytes);

}  // namespace tuvo

#endif
