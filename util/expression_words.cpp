/*
 * Implements the words a compiled expression is built from, the string comparisons behind them,
 * and the reading of number texts. Each constructor passes a routine to the base word and sets a
 * class mask; later, running a record calls that routine, which stores its answer in the record's
 * result. Constants use a plain copy of their value, while string functions reach through the
 * record's word to their operand words and read the texts there. Names are folded to ASCII lower
 * case on construction, and vocabulary lookup compares with the same folding.
 */
#include "util/expression_words.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace tuvo {

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Needs operands[0] to be linked before the record runs, since it is read without a check.
void CopyValue(TCallRecord& r) { r.result = *r.operands[0]; }

// The word's own string routine over its operand words' texts.
void RunStringFunction(TCallRecord& r) {
  // The cast holds because the string function constructor is what installs this routine, so the
  // record's word must be of that class. Texts are fetched on each run, so a generated variable
  // given a new text is seen the next time. An absent operand counts as an empty text.
  const auto* word = static_cast<const TSimpleStringFunction*>(r.word);
  const TExprWord* w1 = word->Operand1();
  const TExprWord* w2 = word->Operand2();
  r.result = word->StringRoutine()(w1 ? std::string_view(w1->TextValue()) : std::string_view(),
                                   w2 ? std::string_view(w2->TextValue()) : std::string_view());
}

double StrEqual(std::string_view a, std::string_view b) { return a == b ? 1 : 0; }
// Ordering is by byte value and minds letter case: "B" (66) is less than "a" (97), and a prefix is
// less than the longer text.
double StrGreater(std::string_view a, std::string_view b) { return a.compare(b) > 0 ? 1 : 0; }
double StrLess(std::string_view a, std::string_view b) { return a.compare(b) < 0 ? 1 : 0; }
double StrGreaterEqual(std::string_view a, std::string_view b) { return a.compare(b) >= 0 ? 1 : 0; }
double StrLessEqual(std::string_view a, std::string_view b) { return a.compare(b) <= 0 ? 1 : 0; }
double StrNotEqual(std::string_view a, std::string_view b) { return a != b ? 1 : 0; }
// Parts are taken exactly as written: "a, b" has the part " b".
double StrIn(std::string_view a, std::string_view list) {
  // With list "x,,y" the parts are "x", "" and "y", so an empty text is found in it. An empty list
  // still has one empty part, and a trailing comma adds one too.
  size_t start = 0;
  while (true) {
    const size_t comma = list.find(',', start);
    const std::string_view part =
        list.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    if (part == a) return 1;
    if (comma == std::string_view::npos) return 0;
    start = comma + 1;
  }
}

// Matches the exact spelling, so the caller folds the name first to make "IN" work.
TStringFunc StringOperRoutine(std::string_view name) {
  if (name == "=") return StrEqual;
  if (name == ">") return StrGreater;
  if (name == "<") return StrLess;
  if (name == ">=") return StrGreaterEqual;
  if (name == "<=") return StrLessEqual;
  if (name == "<>") return StrNotEqual;
  if (name == "in") return StrIn;
  throw EParserException(std::string(name) + " is not a valid string operand");
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string LowerCaseAscii(std::string_view text) {
  std::string s(text);
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// Bytes are compared unsigned, so those above 127 sort after ASCII whatever the sign of char. On a
// common prefix the shorter text comes first: "sin" before "SINH". The vocabulary's binary search
// depends on this order staying consistent.
int32_t CompareTextAscii(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    auto ca = static_cast<unsigned char>(a[i]);
    auto cb = static_cast<unsigned char>(b[i]);
    if (ca >= 'A' && ca <= 'Z') ca = static_cast<unsigned char>(ca - 'A' + 'a');
    if (cb >= 'A' && cb <= 'Z') cb = static_cast<unsigned char>(cb - 'A' + 'a');
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// Checks the syntax by hand while rebuilding the number in s with '.' as the separator, the form
// std::from_chars expects. Outer spaces are dropped; inner ones make the text fail.
double TextToFloat(std::string_view text, char decimalSeparator) {
  auto fail = [&]() -> double {
    throw EExprConvertError("'" + std::string(text) + "' is not a valid floating point value");
  };
  std::string_view t = text;
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  std::string s;
  s.reserve(t.size());
  size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
    // A leading plus is accepted but not copied, because from_chars rejects it.
    if (t[i] == '-') s += '-';
    ++i;
  }
  size_t digits = 0;
  // It tells overflow from underflow later: "1e400" gives 1 + 400 = 401, "0.001e-400" gives -2 -
  // 400 = -402.
  int64_t magnitude = 0;  // decimal exponent of the leading digit, roughly
  bool leading = true;
  while (i < t.size() && IsDigit(t[i])) {
    if (t[i] != '0') leading = false;
    if (!leading) ++magnitude;
    s += t[i++], ++digits;
  }
  if (i < t.size() && t[i] == decimalSeparator) {
    s += '.';
    ++i;
    while (i < t.size() && IsDigit(t[i])) {
      if (leading && t[i] == '0') --magnitude;
      if (t[i] != '0') leading = false;
      s += t[i++], ++digits;
    }
  }
  // Digits on one side of the separator are enough, so "5." and ".5" pass while "." and "-" fail.
  if (digits == 0) return fail();
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    s += 'e';
    ++i;
    bool negativeExp = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negativeExp = t[i] == '-', s += t[i++];
    size_t expDigits = 0;
    int64_t exp = 0;
    while (i < t.size() && IsDigit(t[i])) {
      // Growth stops once exp reaches 100000000, so a very long exponent cannot overflow the
      // integer; s still receives every digit.
      if (exp < 100000000) exp = exp * 10 + (t[i] - '0');
      s += t[i++], ++expDigits;
    }
    if (expDigits == 0) return fail();
    magnitude += negativeExp ? -exp : exp;
  }
  // Leftover characters are an error, such as the comma in "1,5" when the separator is '.'.
  if (i != t.size()) return fail();
  double value = 0;
  const auto res = std::from_chars(s.data(), s.data() + s.size(), value);
  // from_chars reports both extremes with the same code and leaves value untouched, so the
  // magnitude has to decide.
  if (res.ec == std::errc::result_out_of_range) {
    // Too small underflows to zero; too large is no valid value.
    if (magnitude > 0) return fail();
    return 0.0;
  }
  if (res.ec != std::errc() || res.ptr != s.data() + s.size() || !std::isfinite(value)) return fail();
  return value;
}

// ---------------------------------------------------------------------------

TExprWord::TExprWord(std::string_view name, TExprFunc routine)
    : name_(LowerCaseAscii(name)), routine_(routine) {}

// Returned by reference, so the empty text must outlive the call; one static string serves all
// words without a text.
const std::string& TExprWord::TextValue() const {
  static const std::string empty;
  return empty;
}

// A malformed text throws from the initializer, so no half-made constant results.
TDoubleConstant::TDoubleConstant(std::string_view name, std::string_view valueText, char decimalSeparator)
    : TExprWord(name, CopyValue),
      value_(valueText.empty() ? kNaN : TextToFloat(valueText, decimalSeparator)) {
  class_ = wcConstant | wcLiteral;
}

TDoubleConstant::TDoubleConstant(std::string_view name, double value)
    : TExprWord(name, CopyValue), value_(value) {
  class_ = wcConstant | wcLiteral;
}

TConstant::TConstant(std::string_view name, double value, const char* helpText)
    : TDoubleConstant(name, value), helpText_(helpText) {
  // Replaces the mask set by the base constructor, which drops wcLiteral: a named constant is not
  // taken for a number literal.
  class_ = wcConstant;
}

TGeneratedVariable::TGeneratedVariable(std::string_view name) : TDoubleConstant(name, kNaN) {
  class_ = wcConstant | wcGenerated;
}

static std::string_view StripApostrophes(std::string_view text) {
  // The length check keeps a lone apostrophe from counting as both quotes; '' becomes an empty
  // text.
  if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'') return text.substr(1, text.size() - 2);
  return text;
}

// The name keeps the apostrophes and is lower-cased, while text_ keeps the original letter case.
TStringConstant::TStringConstant(std::string_view text)
    : TExprWord(text, CopyValue), text_(StripApostrophes(text)), nan_(kNaN) {
  class_ = wcString;
}

TFunction::TFunction(std::string_view name, int32_t operandCount, TExprFunc routine, const char* helpText)
    : TExprWord(name, routine),
      operatorFlag_(0),
      precedence_(0),
      operandCount_(operandCount),
      helpText_(helpText) {
  // A record has kMaxOperands operand slots, so a larger count would run past the array.
  if (operandCount > kMaxOperands) throw EParserException("Too many arguments");
  class_ = wcFunction;
}

TFunction::TFunction(std::string_view name, int32_t precedence, bool operatorSyntax, int32_t operandCount,
                     TExprFunc routine)
    : TExprWord(name, routine),
      operatorFlag_(operatorSyntax ? 1 : 0),
      precedence_(precedence),
      operandCount_(operandCount),
      helpText_(nullptr) {
  if (operandCount > kMaxOperands) throw EParserException("Too many arguments");
  class_ = wcFunction;
}

// Passes an operand count of 0 to the base, because the operands are bound words held here and not
// values in the record. The words are not owned and must outlive this one.
TSimpleStringFunction::TSimpleStringFunction(std::string_view name, TExprWord* operand1, TExprWord* operand2,
                                             TStringFunc stringRoutine, const char* helpText)
    : TFunction(name, 0, RunStringFunction, helpText),
      operand1_(operand1),
      operand2_(operand2),
      stringRoutine_(stringRoutine) {
  class_ = wcFunction | wcStringFunction;
}

// A function of fixed texts can be folded, but one volatile operand, such as a generated variable,
// makes the whole call volatile.
bool TSimpleStringFunction::Volatile() const {
  return (operand1_ && operand1_->Volatile()) || (operand2_ && operand2_->Volatile());
}

std::unique_ptr<TSimpleStringFunction> TSimpleStringFunction::Bind(TExprWord* operand1,
                                                                   TExprWord* operand2) const {
  return std::make_unique<TSimpleStringFunction>(name_, operand1, operand2, stringRoutine_, helpText_);
}

// Overridden so that the bound copy keeps this class; the base version would make a word whose
// volatility depends on its operands alone.
std::unique_ptr<TSimpleStringFunction> TVaryingStringFunction::Bind(TExprWord* operand1,
                                                                    TExprWord* operand2) const {
  return std::make_unique<TVaryingStringFunction>(name_, operand1, operand2, stringRoutine_, helpText_);
}

// The routine is looked up during construction, so an unknown operator throws before the word
// exists. Folding here also means the error message shows the name in lower case.
TLogicalStringOper::TLogicalStringOper(std::string_view operatorName, TExprWord* left, TExprWord* right)
    : TSimpleStringFunction(operatorName, left, right, StringOperRoutine(LowerCaseAscii(operatorName)),
                            nullptr) {}

// Gives nullptr for an absent name; the list keeps ownership of a word it returns.
TExprWord* TExpressList::Find(std::string_view name) const {
  int32_t index = 0;
  return FindKey(name, index) ? At(index) : nullptr;
}

}  // namespace tuvo
