// Words of the expression parser (operators, functions, constants, brackets,
// separators and unknown names), the owning lists that hold them, and the call
// record through which a compiled expression runs.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace tuvo {

// Syntax errors of an expression.
class EParserException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A number literal that is not a valid floating-point text.
class EExprConvertError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// Math errors, raised at compile time for constant operands, else at run time.
class EMathError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
class EZeroDivide : public EMathError {  // "/" by zero, logarithm of zero
 public:
  EZeroDivide() : EMathError("Floating point division by zero") {}
};
class EInvalidOp : public EMathError {  // out of a function's domain, NaN where a whole number is needed
 public:
  EInvalidOp() : EMathError("Invalid floating point operation") {}
};
class EOverflow : public EMathError {
 public:
  EOverflow() : EMathError("Floating point overflow") {}
};
class EDivByZero : public EMathError {  // "div" and "mod" by zero
 public:
  EDivByZero() : EMathError("Division by zero") {}
};

// ---------------------------------------------------------------------------
// Lists

// Owns its items.
template <class T>
class TOCollection {
 public:
  explicit TOCollection(size_t capacity = 0) { items_.reserve(capacity); }
  virtual ~TOCollection() = default;
  TOCollection(const TOCollection&) = delete;
  TOCollection& operator=(const TOCollection&) = delete;

  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  T* At(int32_t index) const { return items_.at(static_cast<size_t>(index)).get(); }
  T* Add(std::unique_ptr<T> item) {
    items_.push_back(std::move(item));
    return items_.back().get();
  }
  void Insert(int32_t index, std::unique_ptr<T> item) {
    items_.insert(items_.begin() + index, std::move(item));
  }
  // Removes the item from the list and disposes it.
  void DeleteAt(int32_t index) { items_.erase(items_.begin() + index); }
  // Removes the item and hands it to the caller.
  std::unique_ptr<T> Extract(int32_t index) {
    std::unique_ptr<T> item = std::move(items_.at(static_cast<size_t>(index)));
    items_.erase(items_.begin() + index);
    return item;
  }
  void DisposeAll() { items_.clear(); }

 protected:
  std::vector<std::unique_ptr<T>> items_;
};

// Refers to items that live elsewhere.
template <class T>
class TNoOwnerCollection {
 public:
  explicit TNoOwnerCollection(size_t capacity = 0) { items_.reserve(capacity); }
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  T* At(int32_t index) const { return items_.at(static_cast<size_t>(index)); }
  void Add(T* item) { items_.push_back(item); }
  void DeleteAt(int32_t index) { items_.erase(items_.begin() + index); }
  void DisposeAll() { items_.clear(); }
  std::vector<T*>& Items() { return items_; }
  const std::vector<T*>& Items() const { return items_; }

 private:
  std::vector<T*> items_;
};

// Kept in key order; without Duplicates a second item of an equal key is refused.
template <class T, class Key = const T*>
class TSortedCollection : public TOCollection<T> {
 public:
  using TOCollection<T>::TOCollection;
  bool Duplicates = false;

  virtual int32_t CompareKeys(const Key& key1, const Key& key2) const = 0;
  virtual Key ItemKey(const T* item) const {
    if constexpr (std::is_convertible_v<const T*, Key>) return item;
    else return Key{};
  }

  // Binary search; Index is the match or where the key would go.
  bool FindKey(const Key& key, int32_t& index) const {
    int32_t lo = 0, hi = this->Count() - 1;
    bool found = false;
    while (lo <= hi) {
      const int32_t mid = lo + (hi - lo) / 2;
      const int32_t c = CompareKeys(ItemKey(this->items_[static_cast<size_t>(mid)].get()), key);
      if (c < 0) {
        lo = mid + 1;
      } else {
        hi = mid - 1;
        if (c == 0) {
          found = true;
          if (!Duplicates) lo = mid;
        }
      }
    }
    index = lo;
    return found;
  }

  // Returns nullptr when inserted; otherwise the item comes back to the caller.
  std::unique_ptr<T> InsertItem(std::unique_ptr<T> item) {
    int32_t index = 0;
    if (!FindKey(ItemKey(item.get()), index) || Duplicates) {
      this->Insert(index, std::move(item));
      return nullptr;
    }
    return item;
  }

  // Takes out the entry of the same key (handed back, not disposed), then inserts.
  // When the list still holds an equal key the new item is refused and comes back too.
  struct Reinserted {
    std::unique_ptr<T> removed;
    std::unique_ptr<T> refused;
  };
  Reinserted ReinsertItem(std::unique_ptr<T> item) {
    Reinserted r;
    int32_t index = 0;
    if (FindKey(ItemKey(item.get()), index)) r.removed = this->Extract(index);
    r.refused = InsertItem(std::move(item));
    return r;
  }

  int32_t IndexOfItem(const T* item) const {
    int32_t index = 0;
    if (!FindKey(ItemKey(item), index)) return -1;
    if (Duplicates) {
      while (index < this->Count() && this->items_[static_cast<size_t>(index)].get() != item) ++index;
    }
    return index < this->Count() ? index : -1;
  }

  // Adds many items whose keys are not in the list in one merge (linear in the list's
  // size), so that a text with thousands of new names does not cost a move per name.
  void MergeItems(std::vector<std::unique_ptr<T>> items);
};

template <class T, class Key>
void TSortedCollection<T, Key>::MergeItems(std::vector<std::unique_ptr<T>> items) {
  if (items.empty()) return;
  auto less = [this](const std::unique_ptr<T>& a, const std::unique_ptr<T>& b) {
    return CompareKeys(ItemKey(a.get()), ItemKey(b.get())) < 0;
  };
  std::stable_sort(items.begin(), items.end(), less);
  std::vector<std::unique_ptr<T>> merged;
  merged.reserve(this->items_.size() + items.size());
  size_t i = 0, j = 0;
  while (i < this->items_.size() || j < items.size()) {
    if (j == items.size() || (i < this->items_.size() && !less(items[j], this->items_[i]))) {
      merged.push_back(std::move(this->items_[i++]));
    } else {
      merged.push_back(std::move(items[j++]));
    }
  }
  this->items_ = std::move(merged);
}

// ---------------------------------------------------------------------------
// Words and the call record

class TExprWord;
struct TCallRecord;
using TExprFunc = void (*)(TCallRecord& record);
using TStringFunc = double (*)(std::string_view text1, std::string_view text2);

inline constexpr int kMaxOperands = 6;

// One compiled operation. Operand i is read through operands[i]: a constant's
// value or an earlier record's result.
struct TCallRecord {
  TExprFunc routine = nullptr;
  TCallRecord* next = nullptr;
  double result = 0;
  TExprWord* word = nullptr;
  double* operands[kMaxOperands] = {};
};

enum TWordType : uint8_t {
  wtNumber = 0,
  wtBoolean = 1,
  wtString = 2,
  wtLeftBracket = 3,
  wtRightBracket = 4,
  wtSeparator = 5,
};

// What a word is, for the compiler's checks (cheaper than asking the type system).
enum TWordClass : uint8_t {
  wcConstant = 1,        // a TDoubleConstant or one of its descendants
  wcLiteral = 2,         // a number literal (exactly TDoubleConstant)
  wcGenerated = 4,       // a TGeneratedVariable
  wcString = 8,          // a TStringConstant
  wcFunction = 16,       // a TFunction or one of its descendants
  wcStringFunction = 32, // a TSimpleStringFunction or one of its descendants
};

class TExprWord {
 public:
  TExprWord(std::string_view name, TExprFunc routine);
  virtual ~TExprWord() = default;
  TExprWord(const TExprWord&) = delete;
  TExprWord& operator=(const TExprWord&) = delete;

  const std::string& Name() const { return name_; }
  TExprFunc Routine() const { return routine_; }
  bool Is(uint8_t wordClass) const { return (class_ & wordClass) != 0; }

  // Written between or beside its operands, not as name(arguments).
  virtual bool OperatorSyntax() const { return false; }
  virtual const std::string& TextValue() const;
  // The value can change between runs: never folded into a constant.
  virtual bool Volatile() const { return false; }
  virtual uint8_t WordType() const { return wtNumber; }
  virtual int32_t OperandCount() const { return 0; }
  virtual std::string HelpText() const { return {}; }
  virtual double* ValueAddress() { return nullptr; }

 protected:
  std::string name_;
  TExprFunc routine_;
  uint8_t class_ = 0;
};

class TDoubleConstant : public TExprWord {
 public:
  // The value text is read with the given decimal separator; an empty text gives NaN.
  TDoubleConstant(std::string_view name, std::string_view valueText, char decimalSeparator = '.');
  TDoubleConstant(std::string_view name, double value);
  double* ValueAddress() override { return &value_; }
  double Value() const { return value_; }

 protected:
  double value_;
};

class TConstant : public TDoubleConstant {
 public:
  TConstant(std::string_view name, double value, const char* helpText);
  std::string HelpText() const override { return helpText_; }

 private:
  const char* helpText_;
};

class TBooleanConstant : public TDoubleConstant {
 public:
  TBooleanConstant(std::string_view name, double value) : TDoubleConstant(name, value) { class_ = wcConstant; }
  uint8_t WordType() const override { return wtBoolean; }
};

// An unknown name met in an expression: NaN until an expression assigns it.
class TGeneratedVariable : public TDoubleConstant {
 public:
  explicit TGeneratedVariable(std::string_view name);
  const std::string& TextValue() const override { return text_; }
  bool Volatile() const override { return true; }
  uint8_t WordType() const override { return typeByte_; }
  void SetText(std::string text) { text_ = std::move(text); }
  void SetTypeByte(uint8_t type) { typeByte_ = type; }

 private:
  std::string text_;
  uint8_t typeByte_ = wtNumber;
};

class TStringConstant : public TExprWord {
 public:
  // 'abc' keeps abc; a text without both apostrophes is kept whole.
  explicit TStringConstant(std::string_view text);
  const std::string& TextValue() const override { return text_; }
  uint8_t WordType() const override { return wtString; }
  // A string has no number; a bare string used as a number reads NaN.
  double* ValueAddress() override { return &nan_; }

 private:
  std::string text_;
  double nan_;
};

class TLeftBracket : public TExprWord {
 public:
  explicit TLeftBracket(std::string_view name) : TExprWord(name, nullptr) {}
  uint8_t WordType() const override { return wtLeftBracket; }
};

class TRightBracket : public TExprWord {
 public:
  explicit TRightBracket(std::string_view name) : TExprWord(name, nullptr) {}
  uint8_t WordType() const override { return wtRightBracket; }
};

class TComma : public TExprWord {
 public:
  explicit TComma(std::string_view name) : TExprWord(name, nullptr) {}
  uint8_t WordType() const override { return wtSeparator; }
};

class TFunction : public TExprWord {
 public:
  // A named function: precedence 0, no operator syntax. More than 6 operands raise
  // "Too many arguments".
  TFunction(std::string_view name, int32_t operandCount, TExprFunc routine, const char* helpText);
  TFunction(std::string_view name, int32_t precedence, bool operatorSyntax, int32_t operandCount,
            TExprFunc routine);
  bool OperatorSyntax() const override { return operatorFlag_ != 0; }
  int32_t OperandCount() const override { return operandCount_; }
  std::string HelpText() const override { return helpText_ ? helpText_ : ""; }
  int32_t Precedence() const { return precedence_; }

 protected:
  uint8_t operatorFlag_;
  int32_t precedence_;
  int32_t operandCount_;
  const char* helpText_;
};

class TVaryingFunction : public TFunction {
 public:
  using TFunction::TFunction;
  bool Volatile() const override { return true; }
};

class TBooleanFunction : public TFunction {
 public:
  using TFunction::TFunction;
  uint8_t WordType() const override { return wtBoolean; }
};

// A function of one or two string words, bound to its operands when compiled.
class TSimpleStringFunction : public TFunction {
 public:
  TSimpleStringFunction(std::string_view name, TExprWord* operand1, TExprWord* operand2,
                        TStringFunc stringRoutine, const char* helpText);
  bool Volatile() const override;
  TExprWord* Operand1() const { return operand1_; }
  TExprWord* Operand2() const { return operand2_; }
  TStringFunc StringRoutine() const { return stringRoutine_; }
  const char* HelpTextPtr() const { return helpText_; }
  // A new word of the same class and routine, bound to other operands.
  virtual std::unique_ptr<TSimpleStringFunction> Bind(TExprWord* operand1, TExprWord* operand2) const;

 protected:
  TExprWord* operand1_;
  TExprWord* operand2_;
  TStringFunc stringRoutine_;
};

class TVaryingStringFunction : public TSimpleStringFunction {
 public:
  using TSimpleStringFunction::TSimpleStringFunction;
  bool Volatile() const override { return true; }
  std::unique_ptr<TSimpleStringFunction> Bind(TExprWord* operand1, TExprWord* operand2) const override;
};

// Text1 op Text2 for = > < >= <= <> and "in"; any other name raises
// "<name> is not a valid string operand".
class TLogicalStringOper : public TSimpleStringFunction {
 public:
  TLogicalStringOper(std::string_view operatorName, TExprWord* left, TExprWord* right);
  uint8_t WordType() const override { return wtBoolean; }
};

// ASCII lower case, as expression texts and names are folded.
std::string LowerCaseAscii(std::string_view text);
// Byte-wise comparison after folding ASCII letters.
int32_t CompareTextAscii(std::string_view a, std::string_view b);

// The parser's vocabulary, sorted by name without regard to case.
class TExpressList : public TSortedCollection<TExprWord, std::string_view> {
 public:
  using TSortedCollection::TSortedCollection;
  int32_t CompareKeys(const std::string_view& key1, const std::string_view& key2) const override {
    return CompareTextAscii(key1, key2);
  }
  std::string_view ItemKey(const TExprWord* item) const override { return item->Name(); }
  TExprWord* Find(std::string_view name) const;
};

// The token list of one expression; does not own its words.
class TExprCollection : public TNoOwnerCollection<TExprWord> {
 public:
  using TNoOwnerCollection::TNoOwnerCollection;
};

// Reads a floating-point text ("1.5", "-2e3", ".5") with the given decimal separator;
// anything else raises EExprConvertError.
double TextToFloat(std::string_view text, char decimalSeparator);

}  // namespace tuvo
