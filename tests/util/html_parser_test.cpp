/*
 * Checks the page reader that collects pictures, links, title and meta data from HTML lines. A
 * test fills HTML, sets the callbacks it needs, calls Parse and reads the lists in Parsed.
 * Callbacks run during Parse and here mostly append to local vectors. The helpers for URLs and
 * attributes are tested directly with tables.
 */
#include "util/html_parser.h"

#include <gtest/gtest.h>

namespace tuvo::html_parser {
namespace {

// Returns a copy of the results, since the parser ends with this function. The callback is set
// only when the caller passes a vector for the texts.
TParsed ParseLines(const TStrings& lines, std::vector<std::string>* texts = nullptr) {
  THTMLParser p;
  p.HTML = lines;
  if (texts) p.OnFoundText = [texts](const std::string& t) { texts->push_back(t); };
  p.Parse();
  return p.Parsed;
}

TEST(HtmlPageReader, PictureNamesReadTheSameQuotedUnquotedOrFollowed) {
  // Four spellings of one name: quoted, unquoted up to the closing bracket, unquoted with another
  // attribute after it, and quoted behind another attribute.
  const TParsed parsed = ParseLines({"<IMG src=\"pics/a.gif\"><img SRC=pics/a.gif>",
                                     "<img src=pics/a.gif width=\"10\"><img alt=\"x y\" src=\"pics/a.gif\" >"});
  EXPECT_EQ(parsed.Images, (TStrings{"pics/a.gif", "pics/a.gif", "pics/a.gif", "pics/a.gif"}));
}

TEST(HtmlPageReader, LinksAreSortedBySchemeAndDocumentKind) {
  std::vector<std::string> other;
  THTMLParser p;
  p.HTML = {"<a href=\"mailto:me@x.org\">m</a><a href=http://x.org/a.htm>h</a>",
            "<a href=ftp://x.org/f.zip>f</a><a href=pics/b.JPG>l</a><a href=\"news://g\">n</a>",
            "<a href=s.php3>p</a><a href=run.cgi>c</a>"};
  // Gets just the link whose scheme has no list of its own, here news. The other six go to the
  // mail, HTTP, FTP or local lists.
  p.OnFoundHyperlink = [&](const std::string& l) { other.push_back(l); };
  p.Parse();
  const TParsed& r = p.Parsed;
  // The mailto: prefix is removed in this list but kept in Hyperlinks, which holds the links of
  // each sort in page order.
  EXPECT_EQ(r.EMails, TStrings{"me@x.org"});
  EXPECT_EQ(r.HTTPlinks, TStrings{"http://x.org/a.htm"});
  EXPECT_EQ(r.FTPlinks, TStrings{"ftp://x.org/f.zip"});
  EXPECT_EQ(r.Locallinks, (TStrings{"pics/b.JPG", "s.php3", "run.cgi"}));
  EXPECT_EQ(other, TStrings{"news://g"});
  EXPECT_EQ(r.Hyperlinks, (TStrings{"mailto:me@x.org", "http://x.org/a.htm", "ftp://x.org/f.zip", "pics/b.JPG",
                                    "news://g", "s.php3", "run.cgi"}));
  EXPECT_EQ(r.HTML.Remote, TStrings{"http://x.org/a.htm"});
  // The extension is matched without regard to case, while the name is stored as written. A link
  // to a picture goes into this pair as well as into Locallinks.
  EXPECT_EQ(r.Image.Local, TStrings{"pics/b.JPG"});
  EXPECT_EQ(r.PHP.Local, TStrings{"s.php3"});
  EXPECT_EQ(r.PERL.Local, TStrings{"run.cgi"});
  EXPECT_TRUE(r.Media.Local.empty());
}

TEST(HtmlPageReader, TitleMetaFramesAndComments) {
  std::vector<std::string> comments, tags;
  THTMLParser p;
  p.HTML = {"<title>My <b>page</b></title><meta name=\"keyword\" content=\"a b\">",
            "<meta name=description content=\"about\"><frame src=left.htm><!-- note -->x"};
  p.OnFoundComment = [&](const std::string& c) { comments.push_back(c); };
  p.OnFoundTag = [&](const std::string& t) { tags.push_back(t); };
  p.Parse();
  EXPECT_EQ(p.Parsed.Title, "page</b>");  // each text inside the title replaces what came before
  EXPECT_EQ(p.Parsed.Keyword, "a b");
  EXPECT_EQ(p.Parsed.Description, "about");
  EXPECT_EQ(p.Parsed.FramePages, TStrings{"left.htm"});
  EXPECT_EQ(comments, TStrings{"note"});
  // Tag names are reported as written in the page, not in upper case.
  EXPECT_EQ(tags.front(), "title");
  // The comment reaches its own callback and must not be reported as a tag too.
  for (const auto& t : tags) EXPECT_EQ(t.find("!--"), std::string::npos);
  EXPECT_EQ(p.LineCount, 2);
  EXPECT_EQ(p.LastLine, 2);
}

// The name has to be exactly "keyword", as in the test above. The plural form is ignored.
TEST(HtmlPageReader, KeywordsWithSSetsNoKeyword) {
  EXPECT_EQ(ParseLines({"<meta name=keywords content=x>"}).Keyword, "");
}

TEST(HtmlPageReader, TextAfterTheLastTagIsNotReportedAndLinesJoin) {
  std::vector<std::string> texts;
  // The lines are joined without a space, so "tw" and "o" form one word and the tag p may close on
  // the next line. The text "tail" has no tag after it and is not reported.
  ParseLines({"one<br>tw", "o<p", ">tail"}, &texts);
  EXPECT_EQ(texts, (TStrings{"one", "two"}));
}

TEST(HtmlPageReader, ListsAreEmptiedOnEachParse) {
  THTMLParser p;
  p.HTML = {"<img src=a.gif><a href=b.htm>b</a>"};
  p.Parse();
  p.Parse();
  EXPECT_EQ(p.Parsed.Images, TStrings{"a.gif"});
  EXPECT_EQ(p.Parsed.Hyperlinks, TStrings{"b.htm"});
  // Images and Hyperlinks start empty on each Parse, but these lists grow: two runs over one link
  // give two entries.
  EXPECT_EQ(p.Parsed.HTML.Local.size(), 2u) << "the pairs keep their contents";
}

TEST(HtmlPageReader, SplitUrlParts) {
  struct Case {
    const char* url;
    const char *protocol, *path, *params, *document;
  };
  const Case cases[] = {
      {"HTTP://X.ORG/A/B.HTM", "HTTP", "X.ORG/A/", "", "B.HTM"},
      {"HTTP://X.ORG/S.PHP?Q=1", "HTTP", "X.ORG/", "Q=1", "S.PHP"},
      {"HTTP://X.ORG/DIR", "HTTP", "X.ORG/DIR/", "", ""},
      {"MAILTO:ME@X.ORG", "MAILTO:", "", "", "ME@X.ORG"},
      {"PAGE.HTM", "http", "", "", "PAGE.HTM"},
  };
  for (const Case& c : cases) {
    // The old values show that protocol and path are overwritten even when the URL has none.
    // Without a scheme the protocol becomes "http", and MAILTO: keeps its colon. A last part
    // without a dot, such as DIR, counts as a folder and gets a slash.
    std::string protocol = "old", path = "old", params, document;
    SplitURL(c.url, protocol, path, params, document);
    EXPECT_EQ(protocol, c.protocol) << c.url;
    EXPECT_EQ(path, c.path) << c.url;
    EXPECT_EQ(params, c.params) << c.url;
    EXPECT_EQ(document, c.document) << c.url;
  }
}

TEST(HtmlPageReader, AttributeHelpers) {
  struct Case {
    const char *tag, *name, *attribute, *value;
  };
  const Case cases[] = {
      {"img SRC=\"a b.gif\" w=1", "src", "SRC=\"a b.gif\"", "a b.gif"},
      {"img src=a.gif w=1", "src", "src=a.gif", "a.gif"},
      {"img src=a.gif>", "src", "src=a.gif", "a.gif"},
      {"img src=\"open", "src", "src=\"open", "open"},
      {"img", "src", "", ""},
      {"img src", "src", "src", ""},
  };
  for (const Case& c : cases) {
    // The attribute comes back as written, in its own case and with its quotes, and ends at white
    // space or at the closing bracket. An absent one gives an empty string, which AttributeValue
    // must accept.
    EXPECT_EQ(FindAttribute(c.tag, c.name), c.attribute) << c.tag;
    EXPECT_EQ(AttributeValue(FindAttribute(c.tag, c.name)), c.value) << c.tag;
  }
  EXPECT_EQ(TextBetween("a|b|c", '|'), "b");
  // With a single separator the text after it is returned up to the end, and with none the whole
  // text.
  EXPECT_EQ(TextBetween("a|b", '|'), "b");
  EXPECT_EQ(TextBetween("abc", '|'), "abc");
}

TEST(HtmlPageReader, TruncatedAndFlippedPagesNeverFail) {
  const std::string page =
      "<html><title>T</title><meta name=\"keyword\" content=\"k\"><a href=\"mailto:x\">m</a>"
      "<img src=\"p.gif\"><frame src=f.htm><!-- c --><a href=http://h/x.php?a=1>t</a></html>";
  for (size_t n = 0; n <= page.size(); ++n) {
    for (const int flip : {0, 0x01, 0x20, 0x80}) {
      std::string s = page.substr(0, n);
      if (flip && n > 0) s[n / 2] = static_cast<char>(s[n / 2] ^ flip);
      THTMLParser p;
      // The page is given twice, which is why up to two pictures are allowed below. The empty
      // callbacks make sure that the paths which call them run on damaged input too.
      p.HTML = {s, s};
      p.OnFoundHyperlink = [](const std::string&) {};
      p.OnFoundComment = [](const std::string&) {};
      p.Parse();
      EXPECT_LE(p.Parsed.Images.size(), 2u);
    }
  }
}

}  // namespace
}  // namespace tuvo::html_parser
