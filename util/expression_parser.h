// Compiles numeric and Boolean expression texts into call lists and runs them.
// The player evaluates script expressions, conditions and start positions with it;
// the editor checks their syntax.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "util/expression_words.h"

namespace tuvo {

struct TParserSeparators {
  char decimal = '.';
  char argument = ',';
};

// The desktop's decimal separator, and a list separator that does not clash with it.
TParserSeparators SystemParserSeparators();
// Scripts are written with these whatever the desktop's locale is; the player and the
// editor pin them so that a script evaluates alike on every machine.
inline constexpr TParserSeparators kScriptSeparators{'.', ','};

// One step of a compiled expression's program: an operation coded for the evaluator's
// own loop, reading its operands through a, b and c or from the step before, or a
// record whose routine is called. The result goes to the record.
struct TProgramStep {
  uint8_t code = 0;
  const double* a = nullptr;
  const double* b = nullptr;
  const double* c = nullptr;
  TCallRecord* record = nullptr;
};

// A compiled expression: records in run order, each linked to the next, and the
// program that runs them.
struct TCallList {
  std::vector<TCallRecord> records;
  std::vector<TProgramStep> program;
  // The values of the unknown names the records read or assign, each once.
  std::vector<double*> generated;
  bool booleanResult = false;  // the last record's word gives a Boolean
  TCallRecord* First() { return records.empty() ? nullptr : &records.front(); }
  TCallRecord* Last() { return records.empty() ? nullptr : &records.back(); }
};

class TCustomExpressionParser {
 public:
  explicit TCustomExpressionParser(TParserSeparators separators);
  virtual ~TCustomExpressionParser();
  TCustomExpressionParser(const TCustomExpressionParser&) = delete;
  TCustomExpressionParser& operator=(const TCustomExpressionParser&) = delete;

  char HexChar() const { return hexChar_; }
  char DecimalSeparator() const { return decimalSeparator_; }
  char ArgumentSeparator() const { return argumentSeparator_; }
  bool Folding = true;

  // Points every use of Old at New; both must take the same number of operands.
  virtual void ReplaceWord(TExprWord* oldWord, TExprWord* newWord);
  virtual void FillExpressList() = 0;
  virtual void CurrentText(std::string& text) = 0;
  // Compiles a non-empty text (0); an empty text gives -1.
  virtual int32_t AddExpression(const std::string& text);
  virtual void ClearExpressions();

  // Compiles Text into the current list; raises on a malformed text.
  bool Compile(const std::string& text);
  // No list: NaN. Otherwise every record in order; the last one's result.
  static double RunCallList(TCallList* list);
  // The same by calling each record's routine in turn, as the program stands for.
  static double RunCallRecords(TCallList* list);
  // Makes the list's program from its records again.
  static void BuildProgram(TCallList& list);
  double RunCurrent() { return RunCallList(currentList_); }
  bool IsBooleanResult() const;
  TCallList* CurrentList() const { return currentList_; }

  TExpressList& Vocabulary() { return vocabulary_; }
  TOCollection<TExprWord>& OwnedWords() { return ownedWords_; }

 protected:
  // Inserts a string function; one of the same name is replaced and freed.
  void RegisterStringFunction(std::unique_ptr<TSimpleStringFunction> word);
  // Compiles into a new list without touching the current one.
  std::unique_ptr<TCallList> CompileList(const std::string& text);
  static void PatchList(TCallList& list, TExprWord* oldWord, TExprWord* newWord);

  TCallList* currentList_ = nullptr;
  std::unique_ptr<TCallList> ownList_;  // the base class's single compiled list

 private:
  struct Tree;
  std::vector<TExprWord*> Tokenize(const std::string& lowerText);
  std::vector<TExprWord*> CheckTokens(const std::vector<TExprWord*>& tokens);
  void BuildTree(const std::vector<TExprWord*>& tokens, Tree& tree);
  void VerifyTree(Tree& tree);
  void FoldConstants(Tree& tree);
  std::unique_ptr<TCallList> LinkCalls(Tree& tree);
  TExprWord* Own(std::unique_ptr<TExprWord> word) { return ownedWords_.Add(std::move(word)); }

  char hexChar_ = '$';
  char decimalSeparator_;
  char argumentSeparator_;
  TOCollection<TExprWord> ownedWords_{10};
  TExpressList vocabulary_{30};
};

class TExpressionParser : public TCustomExpressionParser {
 public:
  // The desktop's separators; scripts pass kScriptSeparators.
  TExpressionParser();
  explicit TExpressionParser(TParserSeparators separators);
  ~TExpressionParser() override;

  void ReplaceWord(TExprWord* oldWord, TExprWord* newWord) override;
  void FillExpressList() override;
  void CurrentText(std::string& text) override;
  // Index of Text in the cache (any letter case); compiled and appended when absent.
  int32_t AddExpression(const std::string& text) override;
  void ClearExpressions() override;

  double EvaluateExpression(int32_t index);
  // The compiled list of a cached expression; stays put until the cache is cleared.
  TCallList* ListAt(int32_t index) { return cache_.at(static_cast<size_t>(index)).list.get(); }
  // "True"/"False" for a Boolean result near 1/0, else the value with 10 significant digits.
  std::string EvaluateAsString(int32_t index);
  int32_t CurrentIndex() const { return currentIndex_; }
  int32_t ExpressionCount() const { return static_cast<int32_t>(cache_.size()); }

 private:
  struct CacheEntry {
    std::string text;
    std::unique_ptr<TCallList> list;
  };
  std::vector<CacheEntry> cache_;
  std::unordered_map<std::string, int32_t> cacheIndex_;  // lower-case text -> entry
  int32_t currentIndex_ = -1;
};

// A number as Delphi's "%.10g" writes it: up to 10 significant digits, fixed
// notation from 1E-5 up to 10 digits before the separator, else "1.5E20" style.
std::string FormatGeneral10(double value, char decimalSeparator);

}  // namespace tuvo
