// The variable dialog's rules: names, clashes with other variables and the text value's
// way through the text editor's lines.
#include "model/variable_edit.h"

#include <gtest/gtest.h>

#include <memory>

namespace tuvo {
namespace {

// A name starts with an ASCII letter and goes on with letters, digits and underscores. The words
// mod and div are refused in any mix of case, but only as the whole name: "Divide" and "MODX"
// pass. Blanks at the ends make a name invalid here, so trimming has to come first.
TEST(VariableNames, Validity) {
  struct Case {
    const char* name;
    bool valid;
  };
  const Case cases[] = {
      {"a", true},       {"Z", true},          {"Count", true},      {"my_var_2", true}, {"X9", true},
      {"A_", true},      {"Mode", true},       {"Divide", true},     {"MODX", true},     {"", false},
      {"9lives", false}, {"_hidden", false},   {"two words", false}, {"a-b", false},     {"a.b", false},
      {"MOD", false},    {"div", false},       {"Div", false},       {"mOd", false},     {" a", false},
      {"a ", false},     {"\xE9t\xE9", false}, {"a\xE9", false},     {"a$", false},      {"a\tb", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidVariableName(c.name), c.valid) << '"' << c.name << '"';
}

// Names are compared without regard to case, and system variables block a name just as user
// variables do.
TEST(VariableNames, ClashesWithOtherVariablesOnly) {
  TTuvoVariableList vars;
  auto add = [&](const char* name, uint8_t kind) {
    auto v = std::make_unique<TTuvoVariable>();
    v->Name = name;
    v->Kind = kind;
    vars.push_back(std::move(v));
  };
  add("Score", vkUser);
  add("Lives", vkUser);
  add("SCREEN_WIDTH", vkSystemFixed);
  struct Case {
    const char* what;
    const char* name;
    const char* oldName;
    bool taken;
  };
  // An empty old name stands for a new variable. Otherwise the variable with the old name is left
  // out of the comparison, so "Score" can become "SCORE" but not "Lives".
  const Case cases[] = {
      {"a new name", "Health", "", false},
      {"a user variable's name, other case", "score", "", true},
      {"a system variable's name", "Screen_Width", "", true},
      {"renamed to itself in other case", "SCORE", "Score", false},
      {"renamed onto another variable", "Lives", "Score", true},
      {"kept name", "Lives", "Lives", false},
  };
  for (const Case& c : cases) EXPECT_EQ(VariableNameTaken(vars, c.name, c.oldName), c.taken) << c.what;
}

// Tabs count as blanks, and blanks inside the text stay.
TEST(VariableNames, TrimBlanks) {
  EXPECT_EQ(TrimBlanks("  Score \t"), "Score");
  EXPECT_EQ(TrimBlanks("a b"), "a b");
  EXPECT_EQ(TrimBlanks("   "), "");
  EXPECT_EQ(TrimBlanks(""), "");
}

// A break ends a line and does not open a new one, so a final break adds no empty line. CR LF
// counts as one break, but LF CR as two.
TEST(TextValue, LinesOfAText) {
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", {}},
      {"one", {"one"}},
      {"one\r\ntwo", {"one", "two"}},
      {"one\r\ntwo\r\n", {"one", "two"}},
      {"one\ntwo\n", {"one", "two"}},
      {"one\rtwo", {"one", "two"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\r\n\r\n", {"a", ""}},
      {"\r\n", {""}},
      {"\n\r", {"", ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(TextValueLines(c.text), c.lines) << c.text;
}

// Writing ends each line with CR LF, so "one" gains a break in the first round. From then on the
// text must stay the same, or it would grow each time the dialog is opened and confirmed.
TEST(TextValue, RoundTripsGainNoLineBreaks) {
  struct Case {
    const char* text;
    const char* after;  // after the first round
  };
  const Case cases[] = {
      {"", ""},
      {"one", "one\r\n"},
      {"one\r\ntwo", "one\r\ntwo\r\n"},
      {"one\r\ntwo\r\n", "one\r\ntwo\r\n"},
      {"one\ntwo", "one\r\ntwo\r\n"},
      {"a\r\n\r\n", "a\r\n\r\n"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    text = LinesTextValue(TextValueLines(text));
    EXPECT_EQ(text, c.after) << c.text;
    // More rounds than one, to catch growth that a single extra pass might hide.
    for (int round = 0; round < 5; ++round) text = LinesTextValue(TextValueLines(text));
    EXPECT_EQ(text, c.after) << c.text << ": later rounds";
  }
}

}  // namespace
}  // namespace tuvo
