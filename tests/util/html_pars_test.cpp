/*
 * Checks the tokenizer that cuts HTML lines into a list of tag and text items. A test fills Lines,
 * calls Execute and looks at Items, or calls SetTag and SetText directly to check one item. The
 * last test runs it on cut and altered input.
 */
#include "util/html_pars.h"

#include <gtest/gtest.h>

namespace tuvo::html_pars {
namespace {

// "T:" + text or "<" + name + ">" per item.
TStrings Describe(const std::vector<THTMLItem>& items) {
  // Turns the items into plain strings, so one comparison covers kind, order and content.
  // Parameters are left out and need checks of their own.
  TStrings out;
  for (const THTMLItem& item : items) {
    if (const auto* tag = std::get_if<THTMLTag>(&item))
      out.push_back("<" + tag->Name + ">");
    else
      out.push_back("T:" + std::get<THTMLText>(item).Text);
  }
  return out;
}

TEST(HtmlTokenizer, CutsTagsAndTextsInOrder) {
  THTMLParser p;
  p.Lines = {"<b>Bold</b> plain<br><a href=x>link</a>", "after"};
  p.Execute();
  // The line end after "after" leaves a space at the end of that text, but the line end before it
  // adds none in front.
  EXPECT_EQ(Describe(p.Items), (TStrings{"<B>", "T:Bold", "</B>", "T: plain", "<BR>", "<A>", "T:link", "</A>",
                                         "T:after "}));
}

TEST(HtmlTokenizer, TextAfterTheLastTagAndAnOpenTagBecomeItems) {
  THTMLParser p;
  p.Lines = {"x<font face=\"A B\""};
  p.Execute();
  // Has to be fatal, because the next line takes item 1 and expects it to be a tag.
  ASSERT_EQ(Describe(p.Items), (TStrings{"T:x", "<FONT>"}));
  const auto& tag = std::get<THTMLTag>(p.Items[1]);
  ASSERT_EQ(tag.Params.size(), 1u);
  EXPECT_EQ(tag.Params[0].Key, "FACE");
  EXPECT_EQ(tag.Params[0].Value, "A B");
}

// Items is not cleared by Execute, so a second run on the same lines doubles the list.
TEST(HtmlTokenizer, ExecuteAppends) {
  THTMLParser p;
  p.Lines = {"<i>a"};
  p.Execute();
  p.Execute();
  EXPECT_EQ(Describe(p.Items), (TStrings{"<I>", "T:a ", "<I>", "T:a "}));
}

TEST(HtmlTokenizer, TagParameters) {
  struct Case {
    const char* text;
    const char* name;
    std::vector<std::pair<std::string, std::string>> params;
  };
  const Case cases[] = {
      {"font color=red face=\"Times New Roman\"", "FONT", {{"COLOR", "red"}, {"FACE", "Times New Roman"}}},
      {"a  href=x", "A", {{"HREF", "x"}}},
      {"hr noshade", "HR", {{"NOSHADE", ""}}},
      {"body bgcolor=\"\"", "BODY", {{"BGCOLOR", ""}}},
      {"p x=\"", "P", {{"X", "\""}}},
      {"/b", "/B", {}},
  };
  // Names and keys are put in upper case, values stay as written, and Raw keeps the source. A lone
  // quote with no partner is itself the value.
  for (const Case& c : cases) {
    THTMLTag tag;
    tag.SetTag(c.text);
    EXPECT_EQ(tag.Name, c.name) << c.text;
    EXPECT_EQ(tag.Raw, c.text);
    ASSERT_EQ(tag.Params.size(), c.params.size()) << c.text;
    for (size_t i = 0; i < c.params.size(); ++i) {
      EXPECT_EQ(tag.Params[i].Key, c.params[i].first) << c.text;
      EXPECT_EQ(tag.Params[i].Value, c.params[i].second) << c.text;
    }
  }
}

TEST(HtmlTokenizer, CharacterReferences) {
  struct Case {
    const char* raw;
    std::string text;
  };
  const Case cases[] = {
      {"&amp;", "&"},
      {"A&amp;B", "A&B"},
      {"&#65;", "A"},
      {"&#x41;", "A"},
      {"&#X6a;", "j"},
      {"&#256;", "&#256;"},
      {"&#1000;", "&#1000;"},
      {"&#9;x", " x"},
      {"&#160;", " "},
      {"&nbsp;", " "},
      {"&lt;b&gt;", "<b>"},
      {"&quot;", "\""},
      {"&copy;", "\xA9"},
      {"&yuml;", "\xFF"},
      {"&Agrave;&agrave;", "\xC0\xE0"},
      {"&euro;", "&euro;"},
      {"&amp x", "&amp x"},
      {"&amp;lt;", "&lt;"},
      {"&#65", "A"},
      {"&#6z;", "&#6z;"},
      {"&", "&"},
      {"&#;", "&#;"},
      {"a  \n  b", "a b"},
  };
  // A decoded character is one byte, so &#255; would be the last possible number and &#256; stays
  // as text. Decoding runs once: &amp;lt; becomes &lt; and not <.
  for (const Case& c : cases) {
    THTMLText t;
    t.SetText(c.raw);
    EXPECT_EQ(t.Text, c.text) << c.raw;
    EXPECT_EQ(t.Raw, c.raw);
  }
}

TEST(HtmlTokenizer, TruncatedAndFlippedTextNeverFails) {
  const std::string sample =
      "<body bgcolor=\"#FFFF00\"><h1>T&amp;T</h1><font face=\"A B\" color=red>&#65;&#x42;&eacute;</font>"
      "<a href=\"x y\">l&nbsp;k</a><pre> a\n b</pre><hr>&#;&#999;&zz;";
  for (size_t n = 0; n <= sample.size(); ++n) {
    for (const int flip : {0, 0x01, 0x20, 0x80}) {
      std::string s = sample.substr(0, n);
      // Changes the middle byte of the prefix. 0x20 swaps the case of a letter, and 0x80 moves an
      // ASCII byte out of the ASCII range.
      if (flip && n > 0) s[n / 2] = static_cast<char>(s[n / 2] ^ flip);
      THTMLParser p;
      p.Lines = {s, s};
      p.Execute();
      for (const THTMLItem& item : p.Items) {
        if (const auto* text = std::get_if<THTMLText>(&item)) {
          // A reference is never shorter than the character it stands for, and runs of white space
          // shrink, so decoded text cannot grow.
          EXPECT_LE(text->Text.size(), text->Raw.size());
        }
      }
    }
  }
}

}  // namespace
}  // namespace tuvo::html_pars
