/*
 * Checks the parts the expression parser is built from, without the parser itself. A sorted
 * collection that owns its items is tried with plain numbers first, then as the list of words that
 * ignores letter case. The remaining tests build single words: constants, variables, string
 * operators and functions. They check the value, type and volatility that each word reports, and
 * the errors raised when a word is built from bad input.
 */
#include "util/expression_words.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tuvo {
namespace {

// A sorted list of plain numbers, to watch the search and insertion rules.
struct Number {
  int key;
};
// Supplies the two hooks the collection needs, the order of keys and the key of an item. Keys
// copies the stored order so that a test can compare it in one step.
class NumberList : public TSortedCollection<Number, int> {
 public:
  int32_t CompareKeys(const int& a, const int& b) const override { return a < b ? -1 : (a > b ? 1 : 0); }
  int ItemKey(const Number* item) const override { return item->key; }
  std::vector<int> Keys() const {
    std::vector<int> keys;
    for (int32_t i = 0; i < Count(); ++i) keys.push_back(At(i)->key);
    return keys;
  }
};

TEST(SortedCollection, InsertsInOrderAndRefusesEqualKeys) {
  NumberList list;
  // InsertItem returns null when it took the item and gives the item back when it refused it, so
  // ownership is clear either way.
  for (int k : {5, 1, 3, 9, 7}) EXPECT_EQ(list.InsertItem(std::make_unique<Number>(Number{k})), nullptr);
  EXPECT_EQ(list.Keys(), (std::vector<int>{1, 3, 5, 7, 9}));
  auto refused = list.InsertItem(std::make_unique<Number>(Number{3}));
  ASSERT_NE(refused, nullptr);  // stays with the caller
  EXPECT_EQ(list.Count(), 5);
  // FindKey sets the index on a miss too, to the place where the key would be inserted: 2 for 4,
  // between 3 and 5, and 5 for 10, the end of the list.
  int32_t index = -1;
  EXPECT_TRUE(list.FindKey(7, index));
  EXPECT_EQ(index, 3);
  EXPECT_FALSE(list.FindKey(4, index));
  EXPECT_EQ(index, 2);  // where 4 would go
  EXPECT_FALSE(list.FindKey(10, index));
  EXPECT_EQ(index, 5);
  EXPECT_EQ(list.IndexOfItem(list.At(4)), 4);
  EXPECT_EQ(list.IndexOfItem(refused.get()), 1);  // same key, found by key
}

TEST(SortedCollection, DuplicatesAndReinsert) {
  NumberList list;
  list.Duplicates = true;
  for (int k : {2, 2, 2, 1}) EXPECT_EQ(list.InsertItem(std::make_unique<Number>(Number{k})), nullptr);
  EXPECT_EQ(list.Keys(), (std::vector<int>{1, 2, 2, 2}));
  // With duplicates the walk finds the very item.
  for (int32_t i = 1; i < 4; ++i) EXPECT_EQ(list.IndexOfItem(list.At(i)), i);
  // Has a stored key but is not in the list. With duplicates allowed the item itself must match,
  // so the answer is -1 and not the position of an equal key.
  Number stranger{2};
  EXPECT_EQ(list.IndexOfItem(&stranger), -1);
  // Equal items already stored stay in place; the flag affects only what is inserted from now on.
  // ReinsertItem first takes out an item with the same key, then inserts the new one under this
  // rule.
  list.Duplicates = false;
  {
    // Two equal keys remain after the first is taken out: the new one is refused.
    auto r = list.ReinsertItem(std::make_unique<Number>(Number{2}));
    EXPECT_NE(r.removed, nullptr);
    EXPECT_NE(r.refused, nullptr);
    EXPECT_EQ(list.Keys(), (std::vector<int>{1, 2, 2}));
  }
  {
    auto r = list.ReinsertItem(std::make_unique<Number>(Number{1}));
    EXPECT_NE(r.removed, nullptr);
    EXPECT_EQ(r.refused, nullptr);
    EXPECT_EQ(list.Keys(), (std::vector<int>{1, 2, 2}));
    auto fresh = list.ReinsertItem(std::make_unique<Number>(Number{8}));
    EXPECT_EQ(fresh.removed, nullptr);
    EXPECT_EQ(fresh.refused, nullptr);
    EXPECT_EQ(list.Keys(), (std::vector<int>{1, 2, 2, 8}));
  }
  list.DeleteAt(0);
  EXPECT_EQ(list.Keys(), (std::vector<int>{2, 2, 8}));
  list.DisposeAll();
  EXPECT_EQ(list.Count(), 0);
}

// The batch is unsorted and reaches past both ends of the list, with 5 before the first item and
// 60 after the last.
TEST(SortedCollection, MergeKeepsOrder) {
  NumberList list;
  for (int k : {10, 30, 50}) list.InsertItem(std::make_unique<Number>(Number{k}));
  std::vector<std::unique_ptr<Number>> batch;
  for (int k : {60, 5, 40, 20}) batch.push_back(std::make_unique<Number>(Number{k}));
  list.MergeItems(std::move(batch));
  EXPECT_EQ(list.Keys(), (std::vector<int>{5, 10, 20, 30, 40, 50, 60}));
}

TEST(ExpressList, NamesIgnoreLetterCase) {
  TExpressList list(30);
  EXPECT_EQ(list.InsertItem(std::make_unique<TGeneratedVariable>("Speed")), nullptr);
  EXPECT_EQ(list.At(0)->Name(), "speed");  // names are stored in lower case
  auto again = list.InsertItem(std::make_unique<TGeneratedVariable>("SPEED"));
  EXPECT_NE(again, nullptr);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Find("sPeEd"), list.At(0));
  // The result is exactly -1, 0 or 1, and a text that is the beginning of another sorts before it.
  EXPECT_EQ(CompareTextAscii("abc", "ABD"), -1);
  EXPECT_EQ(CompareTextAscii("ab", "AB"), 0);
  EXPECT_EQ(CompareTextAscii("abc", "ab"), 1);
}

TEST(ExprWords, Constants) {
  // An empty text means no value yet and gives NaN, while other texts that are not numbers throw.
  TDoubleConstant empty("e", "");
  EXPECT_TRUE(std::isnan(*empty.ValueAddress()));
  EXPECT_EQ(TDoubleConstant("a", "1,5", ',').Value(), 1.5);
  EXPECT_EQ(TDoubleConstant("a", "-2e3").Value(), -2000);
  EXPECT_THROW(TDoubleConstant("a", "abc"), EExprConvertError);
  // Without a third argument the decimal separator is the dot, so the comma is refused here.
  EXPECT_THROW(TDoubleConstant("a", "1,5"), EExprConvertError);
  EXPECT_THROW(TDoubleConstant("a", "nan"), EExprConvertError);
  try {
    // The whole text must be a number; a valid beginning such as the 1 is not enough.
    TextToFloat("1x", '.');
    FAIL();
  } catch (const EExprConvertError& e) {
    EXPECT_STREQ(e.what(), "'1x' is not a valid floating point value");
  }
  TGeneratedVariable var("V");
  EXPECT_TRUE(std::isnan(var.Value()));
  EXPECT_TRUE(var.Volatile());
  EXPECT_EQ(var.WordType(), wtNumber);
  TConstant pi("pi", 3.14, "help");
  EXPECT_FALSE(pi.Volatile());
  EXPECT_EQ(pi.HelpText(), "help");
  EXPECT_EQ(TBooleanConstant("", 1).WordType(), wtBoolean);
}

// The apostrophes go only as a pair. A text with one at a single end keeps it, and a lone
// apostrophe is too short to be a pair.
TEST(ExprWords, StringConstantsStripBothApostrophesOnly) {
  EXPECT_EQ(TStringConstant("'abc'").TextValue(), "abc");
  EXPECT_EQ(TStringConstant("'abc").TextValue(), "'abc");
  EXPECT_EQ(TStringConstant("abc'").TextValue(), "abc'");
  EXPECT_EQ(TStringConstant("''").TextValue(), "");
  EXPECT_EQ(TStringConstant("'").TextValue(), "'");
  EXPECT_EQ(TStringConstant("'a'").WordType(), wtString);
}

// Runs one operator as a call list would: the routine finds its operands through record.word and
// leaves the answer in record.result. All words are locals here, so they outlive the call.
double RunStringOper(const char* op, const char* left, const char* right) {
  TStringConstant a(left), b(right);
  TLogicalStringOper word(op, &a, &b);
  TCallRecord record;
  record.word = &word;
  word.Routine()(record);
  return record.result;
}

// These operands skip the parser, which folds texts to lower case, so here "ab" and "AB" differ.
// For in, the right side is cut at commas and a part must match in full: an empty text matches the
// gap in "a,,c", but "a,b" matches neither part of "a,b".
TEST(ExprWords, StringOperators) {
  const struct {
    const char* op;
    const char* left;
    const char* right;
    double result;
  } cases[] = {
      {"=", "ab", "ab", 1},  {"=", "ab", "AB", 0},  {"<>", "ab", "AB", 1}, {">", "b", "a", 1},
      {">", "a", "b", 0},    {"<", "A", "a", 1},    {">=", "a", "a", 1},   {">=", "a", "b", 0},
      {"<=", "a", "a", 1},   {"<=", "b", "a", 0},   {"in", "b", "a,b,c", 1}, {"in", "b", "a, b,c", 0},
      {"in", "", "a,,c", 1}, {"in", "a,b", "a,b", 0}, {"in", "c", "c", 1}, {"IN", "x", "a,b", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(RunStringOper(c.op, c.left, c.right), c.result) << c.op << " " << c.left;
  TStringConstant a("a");
  try {
    TLogicalStringOper bad("+", &a, &a);
    FAIL();
  } catch (const EParserException& e) {
    EXPECT_STREQ(e.what(), "+ is not a valid string operand");
  }
  TLogicalStringOper eq("=", &a, &a);
  EXPECT_EQ(eq.WordType(), wtBoolean);
  // The two texts are given to the constructor and held by the word, so it takes no operands from
  // a list.
  EXPECT_EQ(eq.OperandCount(), 0);
  EXPECT_FALSE(eq.Volatile());
  TGeneratedVariable v("v");
  // One varying operand is enough to make the whole comparison volatile.
  EXPECT_TRUE(TLogicalStringOper("=", &a, &v).Volatile());
}

// Seven arguments are too many for either constructor, and the error comes when the word is built,
// not when it is called.
TEST(ExprWords, Functions) {
  EXPECT_THROW(TFunction("f", 7, nullptr, "h"), EParserException);
  try {
    TFunction("f", 10, true, 7, nullptr);
    FAIL();
  } catch (const EParserException& e) {
    EXPECT_STREQ(e.what(), "Too many arguments");
  }
  TFunction named("Sqrt", 1, nullptr, "the square root of a number");
  EXPECT_EQ(named.Name(), "sqrt");
  EXPECT_FALSE(named.OperatorSyntax());
  EXPECT_EQ(named.Precedence(), 0);
  EXPECT_EQ(named.HelpText(), "the square root of a number");
  TFunction op("+", 40, true, 2, nullptr);
  EXPECT_TRUE(op.OperatorSyntax());
  EXPECT_EQ(op.Precedence(), 40);
  EXPECT_EQ(op.OperandCount(), 2);
  EXPECT_TRUE(TVaryingFunction("random", 0, nullptr, "").Volatile());
  EXPECT_EQ(TBooleanFunction("=", 50, true, 2, nullptr).WordType(), wtBoolean);
  EXPECT_EQ(TLeftBracket("(").WordType(), wtLeftBracket);
  EXPECT_EQ(TRightBracket(")").WordType(), wtRightBracket);
  EXPECT_EQ(TComma(",").WordType(), wtSeparator);
  // A separator carries no value, so there is no address to read from.
  EXPECT_EQ(TComma(",").ValueAddress(), nullptr);
}

}  // namespace
}  // namespace tuvo
