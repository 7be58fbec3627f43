/*
 * Drives the expression parser from text to result: AddExpression compiles a text into a cached
 * call list and returns its index, EvaluateExpression runs that list, and EvaluateAsString gives
 * the result as text. One large table pairs texts with a value or an expected error, and a later
 * test feeds the same table to two ways of running a list and compares them. Other tests follow
 * what a parser keeps between calls: variables, cached lists, the current list and the vocabulary.
 * The last groups use deep, huge and random texts. Parsers are built afresh per test or per case,
 * because variables and cached lists outlive a single expression.
 */
#include "util/expression_parser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <typeinfo>
#include <limits>
#include <random>

namespace tuvo {
namespace {

// Marks a NaN result in the tables. NaN is unequal even to itself, so such rows must go through
// SameValue rather than ==.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kPi = 3.14159265358979323846;

// The table uses ZeroDivide for real division and poles such as 1/0 and ln(0), and DivByZero for
// div and mod, whose operands are rounded first: in 1 mod 0.4 the 0.4 becomes 0. InvalidOp covers
// results that do not exist, such as sqrt(-1) or 0/0.
enum class Expect { Value, Parser, Convert, ZeroDivide, DivByZero, InvalidOp, Overflow, TooManyArgs };

// Only one of the last two fields counts per row: value is read for Value, message for Parser. The
// other kinds leave both at their defaults.
struct Case {
  const char* text;
  Expect expect;
  double value = 0;         // for Value (NaN and inf compare as such)
  const char* message = "";  // for Parser: the exact message
};

constexpr Expect V = Expect::Value;
constexpr Expect P = Expect::Parser;

// Each row runs in a parser of its own, so x is unset (NaN) unless the row assigns it. Some
// results need care: -7 div 2 is -3 because the quotient is cut toward zero, 3!! is (3!)! = 720,
// and not turns 0 into 1, 1 into 0 and 2 into 3. A new row is also picked up by
// TheProgramGivesWhatTheRecordsGive, so it should give the same result on every run.
const Case kCases[] = {
    // precedence and associativity
    {"1 + 2 * 3", V, 7},
    {"(1 + 2) * 3", V, 9},
    {"10 - 4 - 3", V, 3},
    {"12 / 4 / 3", V, 1},
    {"2 * 3 + 1", V, 7},
    {"1 * 2 + 3 * 4", V, 14},
    {"1 + 2 * 3 - 4", V, 3},
    {"2 * 3 ^ 2", V, 18},
    {"2 ^ 3 ^ 2", V, 64},  // groups from the left
    {"1 + 2 = 3", V, 1},
    {"2 * 3 + 1 > 6", V, 1},
    {"1 < 2 and 3 > 2", V, 1},
    {"1 and 2 > 1", V, 1},
    {"1 < 2 = 1", V, 1},
    {"x := 2 + 3 * 4", V, 14},
    {"(((1)))", V, 1},
    {"1 + max(2, 3) * 2", V, 7},
    // signs and not
    {"-(-2)", V, 2},
    {"3 - -2", V, 5},
    {"- - 2", V, 2},
    {"+-+2", V, -2},
    {"2 * -3", V, -6},
    {"2 + -3 * 4", V, -10},
    {"-2 ^ 2", V, 4},  // the sign binds before the power
    {"2 ^ -1", V, 0.5},
    {"not not 1", V, 1},
    {"not 1", V, 0},
    {"not 0", V, 1},
    {"not 2", V, 3},
    {"not not not 0", V, 1},
    {"not 1 and 0", V, 0},
    // each operator
    {"2^3", V, 8},
    {"2^3.0", V, 8},
    {"2^$3", V, 8},
    {"2^0.5", V, std::sqrt(2.0)},
    {"7 / 2", V, 3.5},
    {"7 div 2", V, 3},
    {"-7 div 2", V, -3},
    {"2.5 div 1", V, 2},  // operands round half to even
    {"3.5 div 1", V, 4},
    {"-7 mod 3", V, -1},
    {"7 mod -3", V, 1},
    {"5!", V, 120},
    {"0!", V, 1},
    {"1.4!", V, 1},
    {"-5!", V, 1},
    {"3!!", V, 720},
    {"170! > 7.25e306", V, 1},
    {"50%", V, 0.5},
    {"200% * 3", V, 6},
    {"5++", V, 6},
    {"++5", V, 6},
    {"5--", V, 4},
    {"1 = 1", V, 1},
    {"1 = 1.5", V, 0},
    {"1 <> 1", V, 0},
    {"1 <> 2", V, 1},
    {"2 > 1", V, 1},
    {"1 > 1", V, 0},
    {"1 >= 1", V, 1},
    {"1 <= 1", V, 1},
    {"2 <= 1", V, 0},
    {"1 < 1", V, 0},
    {"1 in 1", V, 1},
    {"5 or 2", V, 7},
    {"6 and 3", V, 2},
    {"6 xor 3", V, 5},
    {"x := 4", V, 4},
    // constants and functions
    {"pi", V, kPi},
    {"PI * 2", V, 2 * kPi},
    {"exp(1)", V, std::exp(1.0)},
    {"if(1, 2, 3)", V, 2},
    {"if(0, 2, 3)", V, 3},
    {"if(256, 2, 3)", V, 3},  // only the low 8 bits count
    {"sqr(3)", V, 9},
    {"sqrt(16)", V, 4},
    {"abs(-2.5)", V, 2.5},
    {"round(2.5)", V, 2},
    {"round(3.5)", V, 4},
    {"round(-2.5)", V, -2},
    {"trunc(-2.7)", V, -2},
    {"ln(exp(2))", V, 2},
    {"log10(1000)", V, 3},
    {"logN(2, 8)", V, 3},
    {"LOGN(10, 100)", V, 2},
    {"power(2, 10)", V, 1024},
    {"pow(9, 0.5)", V, 3},
    {"intpower(2, 3.2)", V, 8},
    {"intpower(2, -2)", V, 0.25},
    {"max(1, 2)", V, 2},
    {"max(2, 1)", V, 2},
    {"min(1, 2)", V, 1},
    {"min(2, 1)", V, 1},
    {"sin(0)", V, 0},
    {"SIN(pi / 2)", V, 1},
    {"cos(0)", V, 1},
    {"tan(0)", V, 0},
    {"arcsin(1)", V, kPi / 2},
    {"arccos(1)", V, 0},
    {"arctan2(1, 0)", V, kPi / 2},
    {"arctan2(0, 1)", V, 0},
    {"arctan(1)", V, kPi / 4},
    {"sinh(0)", V, 0},
    {"cosh(0)", V, 1},
    {"tanh(0)", V, 0},
    {"arcsinh(0)", V, 0},
    {"arccosh(1)", V, 0},
    {"arctanh(0)", V, 0},
    {"degtorad(180)", V, kPi},
    {"radtodeg(pi)", V, 180},
    {"randg(5, 0)", V, 5},
    {"sin(cos(0) - 1)", V, 0},
    // strings (texts are folded to lower case with the expression)
    {"pos('b', 'abc')", V, 2},
    {"pos('x', 'abc')", V, 0},
    {"pos('bc', 'abcbc') + 1", V, 3},
    {"'a' = 'a'", V, 1},
    {"'a' = 'b'", V, 0},
    {"'ABC' = 'abc'", V, 1},
    {"'b' > 'a'", V, 1},
    {"'a' < 'b'", V, 1},
    {"'a' >= 'a'", V, 1},
    {"'a' <= 'b'", V, 1},
    {"'b' <= 'a'", V, 0},
    {"'a' <> 'b'", V, 1},
    {"'b' in 'a,b,c'", V, 1},
    {"'b' in 'a, b,c'", V, 0},  // the part keeps its blank
    {"'d' in 'a,b,c'", V, 0},
    {"'a' + 'b'", P, 0, "+ is not a valid string operand"},
    {"'a'", V, kNaN},
    // literals
    {"$ff", V, 255},
    {"$10 + 1", V, 17},
    {"$FFFFFFFF", V, 4294967295.0},
    {"1e3", V, 1000},
    {"1.5e-1", V, 0.15},
    {".5", V, 0.5},
    {"1.", V, 1},
    {"1e", Expect::Convert},
    {"1e+", Expect::Convert},
    {"1e400", Expect::Convert},
    {"1e-400", V, 0},
    {"0.000e999", V, 0},
    {"$11112222333344445", Expect::Convert},
    // parser variables
    {"x", V, kNaN},
    {"x + 1", V, kNaN},
    {"$xyz", V, kNaN},
    // syntax errors
    {"1 + (2", P, 0, "Unequal brackets"},
    {"(1 + 2))", P, 0, "Unequal brackets"},
    {")1(", P, 0, "Unequal brackets"},
    {"1 2", P, 0, "Error in math expression: 1 two space limited variables/constants"},
    {"x pi", P, 0, "Error in math expression: x two space limited variables/constants"},
    {"'a' 'b'", P, 0, "Error in math expression: 'a' two space limited variables/constants"},
    {"foo(1)", P, 0, "Error in math expression: foo is an unknown function"},
    {"()", P, 0, "Error in math expression: Empty brackets ()"},
    {"1 + ()", P, 0, "Error in math expression: Empty brackets ()"},
    {"sin()", P, 0, "Error in math expression: Empty brackets ()"},
    {"(1)(2)", P, 0, "Error in math expression: Missing operand between )("},
    {"(1) 2", P, 0, "Error in math expression: Missing operand between ) and constant/variable"},
    {"2 (1)", P, 0, "Error in math expression: Missing operand between constant/variable and ("},
    {"pi(1)", P, 0, "Error in math expression: Missing operand between constant/variable and ("},
    {"sin 0", P, 0, "Error in math expression: Syntax error: function or operand has too few arguments"},
    {"sin", P, 0, "Error in math expression: Syntax error: function or operand has too few arguments"},
    {"1 +", P, 0, "Error in math expression: Syntax error: function or operand has too few arguments"},
    {"-", P, 0, "Error in math expression: Syntax error: function or operand has too few arguments"},
    {"max(1)", P, 0, "Error in math expression: Syntax error: function or operand has too few arguments"},
    {"max(1,)", P, 0, "Error in math expression: Syntax error: function or operand has too few arguments"},
    {"(1, 2)", P, 0, "Error in math expression: Syntax error in expression "},
    {"pos(1, 2)", P, 0, "Error in math expression: Syntax error in expression "},
    {" ", P, 0, "Error in math expression: Syntax error in expression "},
    {",", P, 0, "Error in math expression: Can not find operand/function"},
    {"max(1, 2, 3, 4, 5, 6, 7)", Expect::TooManyArgs},
    // math errors raised while folding
    {"1/0", Expect::ZeroDivide},
    {"0/0", Expect::InvalidOp},
    {"1 div 0", Expect::DivByZero},
    {"1 mod 0.4", Expect::DivByZero},
    {"1e30 div 1", Expect::InvalidOp},
    {"sqrt(-1)", Expect::InvalidOp},
    {"ln(0)", Expect::ZeroDivide},
    {"ln(-1)", Expect::InvalidOp},
    {"log10(0)", Expect::ZeroDivide},
    {"logN(1, 1)", Expect::InvalidOp},
    {"logN(1, 2)", Expect::ZeroDivide},
    {"arcsin(2)", Expect::InvalidOp},
    {"arccosh(0)", Expect::InvalidOp},
    {"arctanh(1)", Expect::ZeroDivide},
    {"0 ^ -1", Expect::ZeroDivide},
    {"(-8) ^ 0.5", Expect::InvalidOp},
    {"exp(1000)", Expect::Overflow},
    {"1e308 * 10", Expect::Overflow},
    {"10 ^ 400", Expect::Overflow},
    {"171!", Expect::Overflow},
    {"1e9!", Expect::Overflow},
    {"(1 + 170)! - 1", Expect::Overflow},
    {"x div 1", Expect::InvalidOp},  // NaN has no whole value
    {"if(x, 1, 2)", Expect::InvalidOp},
    {"x!", Expect::InvalidOp},
};

// Compares with a tolerance that is absolute up to 1 and relative above it: for 1024 a difference
// of about 1e-9 passes, for 0.15 only 1e-12. Infinities are compared directly, since inf - inf is
// NaN and the last test would then be false even for equal values.
bool SameValue(double got, double want) {
  if (std::isnan(want)) return std::isnan(got);
  if (std::isinf(want)) return got == want;
  return std::fabs(got - want) <= 1e-12 * std::max(1.0, std::fabs(want));
}

TEST(ExpressionParser, TableOfExpressions) {
  for (const Case& c : kCases) {
    // Adds the row's text to every failure message below, as the checks themselves do not name the
    // row.
    SCOPED_TRACE(c.text);
    // A shared parser would let "x := 4" change the later rows that expect an unset x.
    TExpressionParser parser(kScriptSeparators);
    // Compiling and running are wrapped together because an error may come from either step:
    // constant parts fail while they are folded, varying parts when the list runs. The table does
    // not tell the two apart.
    auto run = [&] { return parser.EvaluateExpression(parser.AddExpression(c.text)); };
    switch (c.expect) {
      case Expect::Value: {
        double got = 0;
        // An exception here ends the whole test, so the rows after it are not tried.
        ASSERT_NO_THROW(got = run());
        EXPECT_TRUE(SameValue(got, c.value)) << "got " << got << " want " << c.value;
        break;
      }
      case Expect::Parser:
        // The message must match word for word, which EXPECT_THROW cannot check. An exception of
        // another type leaves the handler and fails the test.
        try {
          run();
          ADD_FAILURE() << "no exception";
        } catch (const EParserException& e) {
          EXPECT_EQ(std::string(e.what()), c.message);
        }
        break;
      case Expect::TooManyArgs:
        try {
          run();
          ADD_FAILURE() << "no exception";
        } catch (const EParserException& e) {
          EXPECT_EQ(std::string(e.what()), "Too many arguments");
        }
        break;
      // These kinds check the type alone; EXPECT_THROW also accepts a type derived from the named
      // one.
      case Expect::Convert: EXPECT_THROW(run(), EExprConvertError); break;
      case Expect::ZeroDivide: EXPECT_THROW(run(), EZeroDivide); break;
      case Expect::DivByZero: EXPECT_THROW(run(), EDivByZero); break;
      case Expect::InvalidOp: EXPECT_THROW(run(), EInvalidOp); break;
      case Expect::Overflow: EXPECT_THROW(run(), EOverflow); break;
    }
  }
}

// Numbers are written with ten significant digits: 2/3 ends in a rounded 7, and 12345678901 loses
// its last digit and then the trailing zero, giving 1.23456789E10. Small values turn to exponent
// form between 0.00001 and 0.000001. A truth value prints as True or False, but not 2 gives 3 and
// prints as a number. 0 * -1 is a negative zero in floating point and must still print as a plain
// 0.
TEST(ExpressionParser, ResultTexts) {
  const struct {
    const char* text;
    const char* result;
  } cases[] = {
      {"1 = 1", "True"},     {"1 = 2", "False"},         {"not 0", "True"},
      {"'a' = 'a'", "True"}, {"not 2", "3"},             {"7 / 2", "3.5"},
      {"2 + 3", "5"},        {"-1.5", "-1.5"},           {"1/3", "0.3333333333"},
      {"2/3", "0.6666666667"}, {"1e20", "1E20"},         {"1.5e-7", "1.5E-7"},
      {"0.00001", "0.00001"}, {"0.000001", "1E-6"},      {"1234567890", "1234567890"},
      {"12345678901", "1.23456789E10"}, {"x", "NAN"},
      {"0 * -1", "0"},
  };
  for (const auto& c : cases) {
    TExpressionParser parser(kScriptSeparators);
    EXPECT_EQ(parser.EvaluateAsString(parser.AddExpression(c.text)), c.result) << c.text;
  }
  // The first character is the decimal separator, the second parts the arguments. The decimal one
  // also shapes the output, so 3.5 is written as 3,5.
  TExpressionParser comma({',', ';'});
  EXPECT_EQ(comma.EvaluateAsString(comma.AddExpression("7 / 2")), "3,5");
  // No expression of finite numbers gives an infinity (it overflows); the text of one.
  EXPECT_EQ(FormatGeneral10(std::numeric_limits<double>::infinity(), '.'), "INF");
  EXPECT_EQ(FormatGeneral10(-std::numeric_limits<double>::infinity(), '.'), "-INF");
}

// The flag describes the expression added last and is ready without evaluating it.
TEST(ExpressionParser, BooleanResultFollowsTheLastWord) {
  TExpressionParser parser(kScriptSeparators);
  parser.AddExpression("1 = 1");
  EXPECT_TRUE(parser.IsBooleanResult());
  parser.AddExpression("1 + 1");
  EXPECT_FALSE(parser.IsBooleanResult());
  // With folding on, 1 = 1 shrinks to a constant that must still count as boolean; with it off,
  // the comparison itself stays in the list. Both ways have to report the same kind.
  parser.Folding = false;
  parser.AddExpression("2 > 1");
  EXPECT_TRUE(parser.IsBooleanResult());
}

TEST(ExpressionParser, EmptyTextAndBadIndex) {
  TExpressionParser parser(kScriptSeparators);
  // An empty text is no error: it gives index -1, which EvaluateExpression answers with NaN. A
  // single blank, in contrast, raises a syntax error, as the table shows.
  EXPECT_EQ(parser.AddExpression(""), -1);
  EXPECT_TRUE(std::isnan(parser.EvaluateExpression(-1)));
  // Of the indexes outside the list only -1 is tolerated here; 3 in an empty parser throws.
  EXPECT_THROW(parser.EvaluateExpression(3), std::out_of_range);
  EXPECT_TRUE(std::isnan(TCustomExpressionParser::RunCallList(nullptr)));
}

// One parser is used throughout, because x lives in it and not in a single list. The index of x *
// 2 gives 8 after x := 4, 10 after x := 5 and 3 once 1.5 is written straight into the variable.
TEST(ExpressionParser, VariablesLiveAcrossExpressions) {
  TExpressionParser parser(kScriptSeparators);
  EXPECT_EQ(parser.EvaluateExpression(parser.AddExpression("x := 4")), 4);
  const int32_t twice = parser.AddExpression("x * 2");
  EXPECT_EQ(parser.EvaluateExpression(twice), 8);
  // The cached list reads the variable anew: no re-parse, new value.
  const int32_t assign = parser.AddExpression("x := 5");
  parser.EvaluateExpression(assign);
  // Taken after both texts are cached, so it stays equal below only if "X * 2" finds the entry of
  // "x * 2".
  const int32_t count = parser.ExpressionCount();
  EXPECT_EQ(parser.EvaluateExpression(twice), 10);
  EXPECT_EQ(parser.AddExpression("X * 2"), twice);
  EXPECT_EQ(parser.ExpressionCount(), count);
  EXPECT_EQ(parser.EvaluateExpression(twice), 10);
  // The name joined the vocabulary as a variable.
  auto* x = dynamic_cast<TGeneratedVariable*>(parser.Vocabulary().Find("x"));
  ASSERT_NE(x, nullptr);
  *x->ValueAddress() = 1.5;
  // The list reads the variable's own storage, so a value written through ValueAddress shows up at
  // once: 1.5 * 2 = 3.
  EXPECT_EQ(parser.EvaluateExpression(twice), 3);
  // Unlike postfix ++ in C++, the operator gives the new value, 2.5, and also stores it in x.
  EXPECT_EQ(parser.EvaluateExpression(parser.AddExpression("x++")), 2.5);
  EXPECT_EQ(x->Value(), 2.5);
}

// A text is looked up without regard to letter case, so "1 + Y" shares the entry of "1 + y". Every
// successful lookup or compile also moves the current index, which the checks on CurrentText and
// CurrentList rely on.
TEST(ExpressionParser, CacheCompilesEachTextOnce) {
  TExpressionParser parser(kScriptSeparators);
  const int32_t a = parser.AddExpression("1 + y");
  const int32_t b = parser.AddExpression("2 + y");
  EXPECT_EQ(parser.AddExpression("1 + y"), a);
  EXPECT_EQ(parser.AddExpression("1 + Y"), a);
  EXPECT_NE(a, b);
  EXPECT_EQ(parser.ExpressionCount(), 2);
  std::string text;
  // The entry of "2 + y" was compiled last, but asking again for "1 + y" made the older entry
  // current.
  parser.CurrentText(text);
  EXPECT_EQ(text, "1 + y");
  // A failed compile adds nothing and leaves no current list; a valid index restores one.
  EXPECT_THROW(parser.AddExpression("1 +"), EParserException);
  EXPECT_EQ(parser.ExpressionCount(), 2);
  EXPECT_EQ(parser.CurrentList(), nullptr);
  // Evaluating by index makes that list current again after the failed compile had cleared it.
  parser.EvaluateExpression(b);
  EXPECT_NE(parser.CurrentList(), nullptr);
  parser.ClearExpressions();
  EXPECT_EQ(parser.ExpressionCount(), 0);
  EXPECT_EQ(parser.CurrentIndex(), -1);
  // The string still holds "1 + y" from above, so this shows that CurrentText overwrites it when
  // nothing is current.
  parser.CurrentText(text);
  EXPECT_EQ(text, "");
}

// The message quotes the text that is current when the error is raised, which is still the one
// added before. That is why the same error ends in a bare blank in the table, where each parser
// has no earlier text.
TEST(ExpressionParser, SyntaxErrorNamesTheCurrentText) {
  TExpressionParser parser(kScriptSeparators);
  parser.AddExpression("1 + 1");
  try {
    parser.AddExpression("pos(1, 2)");
    FAIL();
  } catch (const EParserException& e) {
    EXPECT_EQ(std::string(e.what()), "Error in math expression: Syntax error in expression 1 + 1");
  }
}

// Counts the records left in a list. 1 + 2 * 3 needs two calls unfolded and one constant folded; x
// + 2 * 3 keeps only the sum, with 6 as a ready operand. random is a call of its own, hence 3 and
// 2, and a lone constant or variable still takes one record.
TEST(ExpressionParser, FoldingLeavesOnlyVaryingParts) {
  const struct {
    const char* text;
    size_t folded, unfolded;
  } cases[] = {
      {"1 + 2 * 3", 1, 2},  {"x + 2 * 3", 1, 2}, {"2 * 3 + x", 1, 2},   {"random + 1 * 2", 2, 3},
      {"sin(x) + 1", 2, 2}, {"pi", 1, 1},        {"pos('a', 'b')", 1, 1}, {"x", 1, 1},
  };
  for (const auto& c : cases) {
    for (bool folding : {true, false}) {
      TExpressionParser parser(kScriptSeparators);
      parser.Folding = folding;
      parser.AddExpression(c.text);
      ASSERT_NE(parser.CurrentList(), nullptr);
      EXPECT_EQ(parser.CurrentList()->records.size(), folding ? c.folded : c.unfolded)
          << c.text << (folding ? " folded" : "");
    }
  }
  // Math errors of constant parts come at compile time, of varying parts at run time.
  TExpressionParser parser(kScriptSeparators);
  // y has no value yet, and NaN / 0 is NaN without an error. The same list throws once y is 1, so
  // the divisor must not be judged at compile time.
  const int32_t i = parser.AddExpression("y / 0");
  EXPECT_TRUE(std::isnan(parser.EvaluateExpression(i)));
  parser.EvaluateExpression(parser.AddExpression("y := 1"));
  EXPECT_THROW(parser.EvaluateExpression(i), EZeroDivide);
  // y is 1 by now, so the divisor y - 1 becomes 0 only while the list runs.
  const int32_t j = parser.AddExpression("y div (y - 1)");
  EXPECT_THROW(parser.EvaluateExpression(j), EDivByZero);
  parser.Folding = false;
  // Without folding nothing is computed in advance, so even an error between two constants waits
  // for the evaluation.
  EXPECT_NO_THROW(parser.AddExpression("1 / 0"));
  EXPECT_THROW(parser.EvaluateExpression(parser.CurrentIndex()), EZeroDivide);
}

// One cached list must draw a new number on each run. Were random folded like a constant, each run
// would repeat the first value.
TEST(ExpressionParser, RandomStaysInRangeAndVaries) {
  TExpressionParser parser(kScriptSeparators);
  const int32_t i = parser.AddExpression("random");
  double first = parser.EvaluateExpression(i);
  bool varied = false;
  for (int k = 0; k < 200; ++k) {
    const double r = parser.EvaluateExpression(i);
    EXPECT_GE(r, 0);
    EXPECT_LT(r, 1);
    // A single differing draw is enough; 200 draws all equal to the first would be practically
    // impossible for a working generator.
    varied = varied || r != first;
  }
  EXPECT_TRUE(varied);
}

TEST(ExpressionParser, SeparatorsCanBePinned) {
  TExpressionParser comma({',', ';'});
  EXPECT_EQ(comma.DecimalSeparator(), ',');
  EXPECT_EQ(comma.EvaluateExpression(comma.AddExpression("1,5 + 1")), 2.5);
  // With the comma as decimal separator this has two arguments, 1.5 and 2. Split at the comma as
  // well, it would have three.
  EXPECT_EQ(comma.EvaluateExpression(comma.AddExpression("max(1,5; 2)")), 2);
  EXPECT_EQ(comma.EvaluateExpression(comma.AddExpression("pos('b'; 'abc')")), 2);
  EXPECT_EQ(comma.EvaluateExpression(comma.AddExpression("2^3,0")), 8);
  TExpressionParser dot(kScriptSeparators);
  EXPECT_EQ(dot.EvaluateExpression(dot.AddExpression("max(1.5, 2)")), 2);
  // The system's separators depend on the machine, so only their difference can be checked. If
  // they were equal, 1,5 could mean one number or two arguments.
  const TParserSeparators sys = SystemParserSeparators();
  EXPECT_NE(sys.decimal, sys.argument);
}

// The list is compiled with v unset and never added again. After the swap the same index reads w,
// so it gives 10 + 1 = 11.
TEST(ExpressionParser, ReplaceWordRedirectsCachedLists) {
  TExpressionParser parser(kScriptSeparators);
  const int32_t i = parser.AddExpression("v + 1");
  TExprWord* v = parser.Vocabulary().Find("v");
  ASSERT_NE(v, nullptr);
  // The unique_ptr hands the word over to the parser, and w merely points at it. The cached list
  // reads it after the swap, so the word has to live as long as the list.
  TExprWord* w = parser.OwnedWords().Add(std::make_unique<TDoubleConstant>("w", 10.0));
  parser.ReplaceWord(v, w);
  EXPECT_EQ(parser.EvaluateExpression(i), 11);
  TExprWord* sinWord = parser.Vocabulary().Find("sin");
  try {
    // sin takes one argument and w takes none; swapping them would leave cached calls with the
    // wrong number of operands, so the request is refused. The handler for EParserException stands
    // first so that this type is reported as a failure and does not reach the message check.
    parser.ReplaceWord(sinWord, w);
    FAIL();
  } catch (const EParserException&) {
    FAIL() << "a plain exception is expected";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()),
              "Error in math expression: Cannot replace variable/function NFuntionArg doesn't match");
  }
}

// The list names the full built-in vocabulary. With an equal count and every name found, no
// further word can be present, so a new built-in must be added here too.
TEST(ExpressionParser, VocabularyHoldsEveryWordOnce) {
  TExpressionParser parser(kScriptSeparators);
  const char* names[] = {"(", ")", ",", "pi", "random", "!", "++", "--", "%", "-@", "+@", "^", "^@", "*", "/",
                         "div", "mod", "+", "-", ">", ">=", "<=", "<", "<>", "=", "in", "not", "or", "and",
                         "xor", ":=", "exp", "if", "randg", "sqr", "sqrt", "abs", "round", "trunc", "ln",
                         "log10", "logn", "power", "pow", "intpower", "max", "min", "sin", "cos", "tan",
                         "arcsin", "arccos", "arctan2", "arctan", "sinh", "cosh", "tanh", "arcsinh", "arccosh",
                         "arctanh", "degtorad", "radtodeg", "pos"};
  EXPECT_EQ(parser.Vocabulary().Count(), static_cast<int32_t>(std::size(names)));
  for (const char* n : names) EXPECT_NE(parser.Vocabulary().Find(n), nullptr) << n;
  // Strictly rising names prove two things at once: the list is sorted, and no name occurs twice,
  // even in another letter case.
  for (int32_t k = 1; k < parser.Vocabulary().Count(); ++k) {
    EXPECT_LT(CompareTextAscii(parser.Vocabulary().At(k - 1)->Name(), parser.Vocabulary().At(k)->Name()), 0);
  }
  EXPECT_EQ(parser.Vocabulary().Find("sqrt")->HelpText(), "the square root of a number");
  EXPECT_EQ(parser.Vocabulary().Find("PI")->HelpText(), "pi = 3.1415926535897932385");
  auto* plus = dynamic_cast<TFunction*>(parser.Vocabulary().Find("+"));
  ASSERT_NE(plus, nullptr);
  EXPECT_EQ(plus->Precedence(), 40);
  EXPECT_TRUE(plus->OperatorSyntax());
  EXPECT_EQ(parser.Vocabulary().Find("=")->WordType(), wtBoolean);
  // Its result varies even when both arguments are constant, so it has to be marked volatile to be
  // kept out of folding.
  EXPECT_TRUE(parser.Vocabulary().Find("randg")->Volatile());
  EXPECT_FALSE(parser.Vocabulary().Find("sin")->OperatorSyntax());
}

// ---------------------------------------------------------------------------
// Hostile texts: deep nesting, huge texts and noise never crash or hang.

std::string Repeat(const std::string& s, size_t n) {
  std::string out;
  // Reserving the full size up front avoids regrowing the string while up to a megabyte is
  // appended. With n = 0 the result is empty.
  out.reserve(s.size() * n);
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

// Ten thousand open levels would strain the call stack if each level took a nested call. Both
// folding modes are run, since they leave very different lists behind.
TEST(ExpressionParser, DeepNestingNeedsNoDeepStack) {
  // The number must stay even: ten thousand minus signs cancel out and give 1. The row with not
  // repeats it n + 1 times, an odd count, so 0 turns into 1.
  const size_t n = 10000;
  const struct {
    std::string text;
    double value;
  } cases[] = {
      {Repeat("(", n) + "1" + Repeat(")", n), 1},
      {Repeat("-(", n) + "1" + Repeat(")", n), 1},
      {Repeat("sin(", n) + "0" + Repeat(")", n), 0},
      {Repeat("1+(", n) + "1" + Repeat(")", n), double(n + 1)},
      {Repeat("x+(", n) + "1" + Repeat(")", n), kNaN},
      {Repeat("- ", n) + "1", 1},
      {Repeat("+ - ", n) + "1", 1},
      {Repeat("not ", n + 1) + "0", 1},
  };
  for (const auto& c : cases) {
    for (bool folding : {true, false}) {
      TExpressionParser parser(kScriptSeparators);
      parser.Folding = folding;
      // SameValue is needed because x is never set and that row ends in NaN. Only the first 20
      // characters are printed on failure, as the texts run to tens of thousands.
      EXPECT_TRUE(SameValue(parser.EvaluateExpression(parser.AddExpression(c.text)), c.value))
          << c.text.substr(0, 20);
    }
  }
  TExpressionParser parser(kScriptSeparators);
  // One closing bracket short: the mismatch must be reported at this depth as well.
  EXPECT_THROW(parser.AddExpression(Repeat("(", n) + "1" + Repeat(")", n - 1)), EParserException);
}

// Kept apart from the other megabyte texts: each test stays short in the sanitizer build.
TEST(ExpressionParser, MegabyteSumFoldsToOneConstant) {
  const size_t n = 250000;  // 1 MB of text
  TExpressionParser parser(kScriptSeparators);
  // The text holds 500000 times "+1" after the first 1, so the sum is 500001.
  EXPECT_EQ(parser.EvaluateExpression(parser.AddExpression("1" + Repeat("+1", n * 2))), double(2 * n + 1));
}

TEST(ExpressionParser, MegabyteTexts) {
  const size_t n = 250000;  // 1 MB of text
  {
    TExpressionParser parser(kScriptSeparators);
    // Keeps the product as 125000 separate multiplications, so a long list is really run.
    parser.Folding = false;
    // y must be set first, as an unset y would make the whole product NaN. With 1 the product
    // stays 1 at any length.
    EXPECT_EQ(parser.EvaluateExpression(parser.AddExpression("y:=1")), 1);
    EXPECT_EQ(parser.EvaluateExpression(parser.AddExpression("y" + Repeat("*y", n / 2))), 1);
  }
  {
    // Builds a sum of 31250 different names. Each one joins the vocabulary as an unset variable,
    // so the sum is NaN and a12345 can be found afterwards.
    std::string text = "a0";
    for (size_t i = 1; i < n / 8; ++i) text += "+a" + std::to_string(i);
    TExpressionParser parser(kScriptSeparators);
    EXPECT_TRUE(std::isnan(parser.EvaluateExpression(parser.AddExpression(text))));
    EXPECT_NE(parser.Vocabulary().Find("a12345"), nullptr);
  }
  {
    TExpressionParser parser(kScriptSeparators);
    // 'a' is the second character of 'ba', so each of the 15625 calls adds 2 and the sum is 31250.
    // The closing 0 gives the last + its operand.
    EXPECT_EQ(parser.EvaluateExpression(parser.AddExpression(Repeat("pos('a','ba')+", n / 16) + "0")), double(n / 16 * 2));
  }
  TExpressionParser parser(kScriptSeparators);
  EXPECT_THROW(parser.AddExpression(std::string(n * 4, '(')), EParserException);
  // Two constants with only a blank between them are an error, and it must be raised on a text
  // this long too.
  EXPECT_THROW(parser.AddExpression(Repeat("1 ", n / 2)), EParserException);
  // An unterminated text runs to the end: one string word, no number.
  EXPECT_TRUE(std::isnan(parser.EvaluateExpression(parser.AddExpression("'" + std::string(n * 4, 'a')))));
}

// The evaluator runs a program of coded and fused steps; calling each record's routine
// in turn is what the program stands for. Both must give the same bits and the same
// errors, over every operation the program codes, each operand order, fused pairs, and
// values at the edges (zero, signs, NaN, infinities, overflow).
TEST(ExpressionParser, TheProgramGivesWhatTheRecordsGive) {
  const char* unary[] = {"-", "sqr", "sqrt", "abs", "exp", "ln", "sin", "cos", "tan", "round", "not", "log10"};
  const char* binary[] = {"+", "-", "*", "/", "^", "<", ">", "<=", ">=", "<>", "=", "div", "mod", "and"};
  const char* functions2[] = {"max", "min", "power", "intpower", "logn", "arctan2"};
  // x and y stand twice so that five of the nine leaves are variables. With more literals, folding
  // would turn more of the trees into a single constant.
  const char* leaves[] = {"x", "y", "z", "2", "0", "1.5", "-3", "x", "y"};
  // A fixed seed, so that a failure comes back on the next run.
  std::mt19937 rng(5);
  auto pick = [&](auto& list) { return std::string(list[rng() % std::size(list)]); };
  // A random expression tree of up to depth levels.
  std::function<std::string(int)> make = [&](int depth) -> std::string {
    // A branch ends at depth 0 or by chance one time in four, which gives trees of uneven shape.
    if (depth == 0 || rng() % 4 == 0) return pick(leaves);
    // Half of the inner nodes are binary operators, a quarter one-argument forms and a quarter
    // two-argument functions.
    switch (rng() % 4) {
      case 0: {
        const std::string f = pick(unary);
        return f == "-" ? "-(" + make(depth - 1) + ")" : f + "(" + make(depth - 1) + ")";
      }
      case 1: return pick(functions2) + "(" + make(depth - 1) + ", " + make(depth - 1) + ")";
      default: return "(" + make(depth - 1) + " " + pick(binary) + " " + make(depth - 1) + ")";
    }
  };
  std::vector<std::string> texts = {
      "a + b * c", "(a + b) * (c - 1.5) / 2", "a * a + b * b - 2 * a * b", "sin(a) * cos(b) + sqrt(c)",
      "exp(-a) * ln(b + 1)", "max(a, b) + min(b, c)", "abs(a - c) > 1", "(a < b) + (b >= c) + (a <> c)",
      "sqrt(a ^ 2 + b ^ 2)", "sin(cos(tan(a / 10)) + 2) * 3", "x / y", "x / (y - y)", "(x * y) / z",
      "z - sqrt(x * y)", "ln(x - y) + z", "(x ++) + y", "(x := y * 2) + x", "x ^ 2 * y", "-(x + y) * z",
  };
  // Rows with syntax errors may stay in, since texts that do not compile are skipped below. No row
  // calls random, whose draws could differ between the two runs.
  for (const Case& c : kCases) texts.push_back(c.text);
  for (int i = 0; i < 1000; ++i) texts.push_back(make(4));
  // 1e308 overflows when doubled, and 1e-320 lies below the normal range of a double, where
  // precision is lost.
  const double values[] = {0.0, 1.0, -1.0, 2.5, -0.5, 3.5, 1e308, -1e308, 1e-320, kNaN,
                           std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  // Turns a run into a text so that values and errors can be compared alike. The %a format writes
  // a double exactly and keeps the sign of zero apart; all NaNs become one word, as their bits
  // carry no meaning here. An exception is described by its type and message.
  auto outcome = [](auto run) {
    try {
      const double v = run();
      if (std::isnan(v)) return std::string("nan");
      char buffer[40];
      std::snprintf(buffer, sizeof buffer, "%a", v);
      return std::string(buffer);
    } catch (const std::exception& e) {
      return std::string(typeid(e).name()) + ": " + e.what();
    }
  };
  // Count what was really tested, so the final checks can tell when too few texts compiled or
  // hardly any steps were fused.
  int compiled = 0, fusedSeen = 0;
  for (const std::string& text : texts) {
    for (bool folding : {true, false}) {
      for (int round = 0; round < 4; ++round) {
        double set[6];
        // Drawn once per round and used for both ways; drawing inside the loop below would compare
        // runs on different inputs.
        for (double& v : set) v = values[rng() % std::size(values)];
        // A fresh parser for each way: "++", "--" and ":=" may change even a literal's value.
        std::string got[2];
        bool fused = false, failed = false;
        for (int way = 0; way < 2 && !failed; ++way) {
          TExpressionParser parser(kScriptSeparators);
          parser.Folding = folding;
          int32_t index = -1;
          try {
            index = parser.AddExpression(text);
          } catch (const std::exception&) {
            failed = true;
            break;
          }
          TCallList* list = parser.ListAt(index);
          ASSERT_FALSE(list->program.empty());
          ASSERT_LE(list->program.size(), list->records.size() + 1);  // a fused step only ever joins two
          // Fewer steps than records + 1 means that at least one pair was joined.
          fused = list->program.size() < list->records.size() + 1;
          size_t k = 0;
          for (const char* name : {"a", "b", "c", "x", "y", "z"}) {
            // Find gives null for a name the text does not use. k moves on regardless, so each
            // name gets the same value in both ways. The values go in after compiling, because
            // only then do the variables exist.
            if (TExprWord* w = parser.Vocabulary().Find(name)) *w->ValueAddress() = set[k];
            ++k;
          }
          got[way] = outcome([&] {
            return way == 0 ? TCustomExpressionParser::RunCallList(list) : TCustomExpressionParser::RunCallRecords(list);
          });
        }
        // Whether a text compiles does not depend on the values, so further rounds would fail
        // alike.
        if (failed) break;
        ASSERT_EQ(got[0], got[1]) << text << (folding ? "" : " (not folded)");
        // Counts each text once per folding mode, not once for each of the four rounds.
        if (round == 0) {
          ++compiled;
          fusedSeen += fused ? 1 : 0;
        }
      }
    }
  }
  EXPECT_GT(compiled, 1000);
  EXPECT_GT(fusedSeen, 100);
}

// Patching a word changes the records; the program follows them.
TEST(ExpressionParser, ReplacedWordsReachTheProgram) {
  TExpressionParser parser(kScriptSeparators);
  const int32_t i = parser.AddExpression("v * 2 + 1");
  TExprWord* v = parser.Vocabulary().Find("v");
  TExprWord* w = parser.OwnedWords().Add(std::make_unique<TDoubleConstant>("w", 10.0));
  parser.ReplaceWord(v, w);
  EXPECT_EQ(parser.EvaluateExpression(i), 21);
  EXPECT_TRUE(parser.ListAt(i)->generated.empty());  // no unknown name is read any more
  const int32_t j = parser.AddExpression("u < 3");
  // Only u counts as an unknown name; the literal 3 does not.
  EXPECT_EQ(parser.ListAt(j)->generated.size(), 1u);
  EXPECT_TRUE(parser.ListAt(j)->booleanResult);
}

// Random texts may fail, but only with the three exception types caught below. Any other, such as
// an out_of_range from a wrong index, leaves the loop and fails the test.
TEST(ExpressionParser, NoiseGivesOnlyTheParsersErrors) {
  const char* pieces[] = {"(", ")", ",", "1", "2.5", "$f", "x", "y", "pi", "'a'", "'b,a'", "+", "-", "*", "/",
                          "^", "!", "%", "++", "--", ":=", "=", "<>", "<=", ">", "not", "and", "div", "mod",
                          "in", "sin", "max", "if", "pos", "random", "logn", "  ", "@", "&&", "1e", "#"};
  std::mt19937 rng(7);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const int len = 1 + static_cast<int>(rng() % 12);
    // The blank after each piece keeps neighbours apart, so that ":" and "=" signs or digits of
    // two pieces do not run together into another word.
    for (int k = 0; k < len; ++k) text += std::string(pieces[rng() % std::size(pieces)]) + " ";
    for (bool folding : {true, false}) {
      TExpressionParser parser(kScriptSeparators);
      parser.Folding = folding;
      try {
        const int32_t i = parser.AddExpression(text);
        parser.EvaluateExpression(i);
        // Goes through the text output as well, so odd results such as NaN are also formatted.
        parser.EvaluateAsString(i);
      } catch (const EParserException&) {
      } catch (const EExprConvertError&) {
      } catch (const EMathError&) {
      }
    }
  }
  // A generator of its own keeps these texts the same when the number of draws above changes.
  std::mt19937 bytes(11);
  for (int round = 0; round < 2000; ++round) {
    // One to 24 bytes of any value, including zero bytes and those above 127. The text is never
    // empty, so it does not take the -1 path.
    std::string text(1 + bytes() % 24, ' ');
    for (char& ch : text) ch = static_cast<char>(bytes() % 256);
    TExpressionParser parser(kScriptSeparators);
    try {
      parser.EvaluateExpression(parser.AddExpression(text));
    } catch (const EParserException&) {
    } catch (const EExprConvertError&) {
    } catch (const EMathError&) {
    }
  }
}

}  // namespace
}  // namespace tuvo
