/*
 * Runs script lines through CheckLine and compares the text it returns with an expected message,
 * where an empty string means the line passed. The fixture fills a small action catalogue and a
 * project with a few named items; a test supplies an action id and hand-made parameter tokens, and
 * Check joins the two. Two tests are tables of such cases, one swaps the translation hook and one
 * cuts the tokens short. The last test needs no project and calls IsBooleanText and IsIntegerText
 * directly.
 */
#include "model/script_edit/line_check.h"

#include <gtest/gtest.h>

#include "model/forms/form_objects.h"
#include "model/forms/tuvo_form.h"
#include "script_edit_fixtures.h"

namespace tuvo {
namespace {

using test::Line;
using test::Tokens;

class LineCheckTest : public testing::Test {
 protected:
  // The tables rely on the ids given here: form 5, script 3, integer variable 7 and string
  // variable 8. Renumbering one turns passing cases such as Int(14, 7) into a missing or wrongly
  // typed variable.
  void SetUp() override {
    catalogue_ = test::SmallCatalogue();
    auto a = NewTuvoEvent();
    // Padded on both sides, so the token "walk  " matches only if both names are trimmed and case
    // is ignored.
    a->Name = " Walk ";
    project_.Animations.push_back(std::move(a));
    auto p = std::make_unique<TPlayList>();
    p->Name = "Morning";
    project_.Playlists.push_back(std::move(p));
    auto s = std::make_unique<TTuvoSound>();
    // Stored with its folder: the token bell.WAV must still match, which needs the path dropped
    // and case ignored.
    s->FileName = "C:\\sounds\\Bell.wav";
    project_.Sounds.push_back(std::move(s));
    test::AddForm(project_, 5, "Options");
    auto m = std::make_unique<TTuvoMenu>();
    m->Name = "Quit";
    project_.Menus.push_back(std::move(m));
    test::AddScript(project_, 3, "Greet");
    test::AddVar(project_, 7, "Count", vtInteger);
    test::AddVar(project_, 8, "Title", vtString);
  }
  std::string Check(int32_t id, const std::vector<uint8_t>& params) {
    return CheckLine(*Line(id, params), catalogue_, project_);
  }
  TActionScripts catalogue_;
  TKPF project_;
};

// Each token gives a parameter kind and a value; kind 0xFFFF refers to a variable by id. A failing
// parameter replaces the message so far and a passing one leaves it. With action 50, form 6 yields
// "Form not found" and mode 3 then overwrites it; with action 51, Horn.wav stays reported although
// mode 1 is valid. The commented-out flag excuses an unknown action but not the bad parameters of
// a known one.
TEST_F(LineCheckTest, EachParameterKindReportsWhatItNamesWrongly) {
  struct Case {
    const char* name;
    int32_t id;
    Tokens tokens;
    std::string message;
  } cases[] = {
      {"unknown action", 99, Tokens(), "Unknown Action"},
      {"unknown commented-out action passes", 99 | kActionCommentedOut, Tokens(), ""},
      {"empty animation", 1, Tokens().Text(2, ""), "No animation defined"},
      {"animation trimmed and in any case", 1, Tokens().Text(2, "walk  "), ""},
      {"random animation", 1, Tokens().Text(2, "<RANDOM FROM SAME EVENT>"), ""},
      {"other random animation", 1, Tokens().Text(2, "<RANDOM FROM ALL EVENT>"), ""},
      {"missing animation", 1, Tokens().Text(2, "Run"), "Animation not found"},
      {"empty playlist", 52, Tokens().Text(5, ""), "No playlist defined"},
      {"playlist in any case", 52, Tokens().Text(5, "MORNING"), ""},
      {"missing playlist", 52, Tokens().Text(5, "Evening"), "Playlist not found"},
      {"empty sound", 51, Tokens().Text(6, "").Byte(7, 0), "Sound not defined"},
      {"sound without its folder", 51, Tokens().Text(6, "bell.WAV").Byte(7, 3), ""},
      {"missing sound", 51, Tokens().Text(6, "Horn.wav").Byte(7, 0), "Sound not found"},
      {"sound mode above 3", 51, Tokens().Text(6, "Bell.wav").Byte(7, 4), "Play Sound mode not defined"},
      {"form by id", 50, Tokens().Int(8, 5).Byte(9, 2), ""},
      {"missing form", 50, Tokens().Int(8, 6).Byte(9, 0), "Form not found"},
      {"form mode above 2", 50, Tokens().Int(8, 5).Byte(9, 3), "Form mode not defined"},
      {"the last message wins", 50, Tokens().Int(8, 6).Byte(9, 3), "Form mode not defined"},
      {"a good parameter after a bad one does not hide it", 51, Tokens().Text(6, "Horn.wav").Byte(7, 1),
       "Sound not found"},
      {"script none", 20, Tokens().Int(12, 0), ""},
      {"script by id", 20, Tokens().Int(12, 3), ""},
      {"missing script", 20, Tokens().Int(12, 4), "Script not found"},
      {"string variable", 40, Tokens().Int(13, 8).Text(15, "x"), ""},
      {"string variable of another type", 40, Tokens().Int(13, 7).Text(15, "x"), "Invalid variable type"},
      {"missing string variable", 40, Tokens().Int(13, 9).Text(15, "x"), "Variable not found"},
      {"integer variable of another type", 41, Tokens().Int(14, 8).Text(16, "1"), "Invalid variable type"},
      {"integer expression with a variable", 41, Tokens().Int(14, 7).Text(16, "<%COUNT%> * 2 + 1"), ""},
      {"empty integer expression", 41, Tokens().Int(14, 7).Text(16, ""), ""},
      {"integer expression naming no variable", 41, Tokens().Int(14, 7).Text(16, "<%nobody%> + 1"),
       "Variable not found"},
      {"malformed integer expression", 41, Tokens().Int(14, 7).Text(16, "3 + * 2"), "Invalid integer expression"},
      {"unbalanced integer expression", 41, Tokens().Int(14, 7).Text(16, "(1 + 2"), "Invalid integer expression"},
      {"condition", 27, Tokens().Text(17, "<%count%> >= 3"), ""},
      {"condition without a comparison", 27, Tokens().Text(17, "<%count%>"), "Invalid boolean expression"},
      {"for variable", 144, Tokens().Int(18, 7), ""},
      {"missing for variable", 144, Tokens().Int(18, 70), "Variable not found"},
      {"variable reference", 4, Tokens().Int(0xFFFF, 7), ""},
      {"reference to a deleted variable", 4, Tokens().Int(0xFFFF, 70), "Variable not found"},
      {"string expressions are not checked", 40, Tokens().Int(13, 8).Text(15, "((("), ""},
      {"a commented-out line is still checked", 27 | kActionCommentedOut, Tokens().Text(17, "x"),
       "Invalid boolean expression"},
  };
  for (const Case& c : cases) EXPECT_EQ(Check(c.id, c.tokens), c.message) << c.name;
}

// Kind 21 decides how the name in kind 29 is looked up: 0 searches forms and their objects
// ignoring case, 1 compares menu items exactly, and 3 accepts an empty name. The values 4 and -1
// are refused. A name given through a variable passes although no object is called that. An empty
// name leaves two blanks in "Object  not found", because it is inserted between the fixed words.
TEST_F(LineCheckTest, ObjectActionsCheckTypeNameAndTargetVariable) {
  struct Case {
    const char* name;
    int32_t id;
    Tokens tokens;
    std::string message;
  } cases[] = {
      {"form", 33, Tokens().Int(21, 0).Text(29, "options").Byte(19, 0).Text(15, "x"), ""},
      {"form object", 33, Tokens().Int(21, 0).Text(29, "OPTIONS.edit1").Byte(19, 0).Text(15, "x"), ""},
      {"object of no form", 33, Tokens().Int(21, 0).Text(29, "Edit1").Byte(19, 0).Text(15, "x"),
       "Object Edit1 not found"},
      {"menu item", 33, Tokens().Int(21, 1).Text(29, "Quit").Byte(19, 0).Text(15, "x"), ""},
      {"menu items compare exactly", 33, Tokens().Int(21, 1).Text(29, "quit").Byte(19, 0).Text(15, "x"),
       "Object quit not found"},
      {"missing object", 33, Tokens().Int(21, 0).Text(29, "Nope").Byte(19, 0).Text(15, "x"), "Object Nope not found"},
      {"empty object name", 33, Tokens().Int(21, 0).Text(29, "").Byte(19, 0).Text(15, "x"), "Object  not found"},
      {"object by variable text", 33, Tokens().Int(21, 0).Text(29, "<%title%>").Byte(19, 0).Text(15, "x"), ""},
      {"object by variable reference", 33, Tokens().Int(21, 0).Int(0xFFFF, 8).Byte(19, 0).Text(15, "x"), ""},
      {"the current object needs no name", 33, Tokens().Int(21, 3).Text(29, "").Byte(19, 0).Text(15, "x"), ""},
      {"object type out of range", 33, Tokens().Int(21, 4).Text(29, "Options").Byte(19, 0).Text(15, "x"),
       "Invalid object type"},
      {"negative object type", 32, Tokens().Int(21, -1).Text(29, "Options").Byte(19, 0).Int(18, 7),
       "Invalid object type"},
      {"get into a variable", 32, Tokens().Int(21, 0).Text(29, "Options").Byte(19, 4).Int(18, 7), ""},
      {"get into a missing variable", 32, Tokens().Int(21, 0).Text(29, "Options").Byte(19, 4).Int(18, 71),
       "Variable not found"},
  };
  for (const Case& c : cases) EXPECT_EQ(Check(c.id, c.tokens), c.message) << c.name;
}

TEST_F(LineCheckTest, MessagesAreTranslated) {
  // The brackets mark which part of a message went through the hook.
  TKPF::Translate = [](const std::string& text) { return "<" + text + ">"; };
  EXPECT_EQ(Check(99, Tokens()), "<Unknown Action>");
  EXPECT_EQ(Check(20, Tokens().Int(12, 4)), "Script not found");  // never translated
  // The object's name stays outside the brackets: just the fixed words are translated, so a user's
  // own name is never altered.
  EXPECT_EQ(Check(33, Tokens().Int(21, 0).Text(29, "Nope")), "Object Nope <not found>");
  // Translate is static and outlives this test; left set, it would put brackets into messages that
  // later tests compare. The checks above do not abort on failure, so this line is still reached.
  TKPF::Translate = nullptr;
}

TEST_F(LineCheckTest, DamagedTokensAreCheckedAsFarAsTheyGo) {
  const std::vector<uint8_t> good = Tokens().Text(6, "Horn.wav").Byte(7, 1);
  for (size_t n = 0; n < good.size(); ++n) {
    // A separate vector of exactly n bytes, so that a read past the cut leaves the allocation,
    // where a memory checker can notice it.
    std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
    const std::string message = Check(51, cut);
    // A cut may hide the missing sound, giving no message, but it must not produce a different
    // complaint.
    EXPECT_TRUE(message.empty() || message == "Sound not found") << n << ": " << message;
  }
}

// The two answers are independent: a comparison also counts as an integer text, and so does an
// empty string, which is no boolean. Spacing matters for a lone sign: "a > b" is boolean and "a>b"
// is not, while "a>=b" passes without blanks.
TEST(BooleanAndIntegerTexts, ComparisonsAndExpressions) {
  struct Case {
    const char* text;
    bool boolean;
    bool integer;
  } cases[] = {
      {"a > b", true, true},   {"a>=b", true, true},  {"1 <= 2", true, true}, {"x <> y", true, true},
      {"a = 1", true, true},   {"a>b", false, true},  {"", false, true},      {"1 + 2 * 3", false, true},
      {"(1 + ", false, false}, {"2 +* 3", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsBooleanText(c.text), c.boolean) << c.text;
    EXPECT_EQ(IsIntegerText(c.text), c.integer) << c.text;
  }
}

}  // namespace
}  // namespace tuvo
