/*
 * Checks how a how-to list is loaded from XML, how its entries are picked for an animation code,
 * and how web addresses and proxy texts are judged. The loading and filtering cases share kList,
 * which goes through LoadFromXml into a list built afresh in each test; the address and proxy
 * cases are tables run against free functions.
 */
#include "model/howto.h"

#include <gtest/gtest.h>

namespace tuvo {
namespace {

// Entry 4 has no Flag element and must come out with Flag 0, just like entry 1, which states it.
const char kList[] =
    "<?xml version=\"1.0\"?>\n"
    "<data PropFormat=\"node\"><TRVHowTo><List>"
    "<o><ID>1</ID><Caption>Start here</Caption><URL>http://a/1</URL><Flag>0</Flag></o>"
    "<o><ID>2</ID><Caption>About animations</Caption><URL>https://a/2</URL><Flag>18</Flag><Param1>3</Param1></o>"
    "<o><ID>3</ID><Caption>More animations</Caption><URL>http://a/3</URL><Flag>18</Flag></o>"
    "<o><ID>4</ID><Caption>General too</Caption><URL>http://a/4</URL></o>"
    "</List></TRVHowTo></data>";

TEST(HowTo, TheListIsReadFromItsPublishedProperties) {
  TRVHowTo h;
  ASSERT_TRUE(h.LoadFromXml(kList));
  ASSERT_EQ(h.List.size(), 4u);
  EXPECT_EQ(h.List[1].ID, 2);
  EXPECT_EQ(h.List[1].Caption, "About animations");
  EXPECT_EQ(h.List[1].URL, "https://a/2");
  EXPECT_EQ(h.List[1].Flag, 18);
  EXPECT_EQ(h.List[1].Param1, 3);
  EXPECT_EQ(h.List[3].Flag, 0);
}

TEST(HowTo, BadDocumentsKeepTheList) {
  TRVHowTo h;
  ASSERT_TRUE(h.LoadFromXml(kList));
  // A failed load, whether from empty text or from a document cut off inside an open element, must
  // leave the four entries already held untouched.
  EXPECT_FALSE(h.LoadFromXml(""));
  EXPECT_FALSE(h.LoadFromXml("<data><TRVHowTo><List><o>"));
  EXPECT_EQ(h.List.size(), 4u);
  const std::string text(kList);
  for (size_t n = 0; n < text.size(); n += 7) {
    TRVHowTo t;
    (void)t.LoadFromXml(text.substr(0, n));  // never crashes
  }
  EXPECT_FALSE(h.LoadFromFile("/nonexistent/howto.xml"));
}

TEST(HowTo, TipsFollowTheCodeOrFallBackToTheGeneralOnes) {
  TRVHowTo h;
  ASSERT_TRUE(h.LoadFromXml(kList));
  struct Case {
    uint8_t code;
    std::vector<int> ids;
  } cases[] = {{18, {2, 3}}, {5, {1, 4}}, {0, {1, 4}}};
  // Code 18 finds entries 2 and 3 by their Flag. Code 5 matches none, so the entries with Flag 0,
  // which are 1 and 4, come back instead.
  for (const Case& c : cases) {
    std::vector<int> ids;
    for (const TRVHowToItem* i : FilterHowTo(h, c.code)) ids.push_back(i->ID);
    EXPECT_EQ(ids, c.ids) << int(c.code);
  }
  TRVHowTo specific;
  // The only entry has Flag 18, so code 3 has no match and no general entry to fall back to: the
  // result is empty.
  specific.List.push_back({7, "x", "http://x", "", 18, 0, 0});
  EXPECT_TRUE(FilterHowTo(specific, 3).empty());
}

TEST(HowTo, OnlyWebAddressesCount) {
  struct Case {
    const char* url;
    bool web;
  } cases[] = {{"http://example.org/", true}, {"HTTPS://example.org/x", true}, {"http://", false},
               {"file:///etc/passwd", false},  {"javascript:alert(1)", false},   {"/usr/bin/xterm", false},
               {"", false},                    {"ftp://example.org", false},     {" http://x", false}};
  // The scheme is compared without regard to case, something must follow the slashes, and a
  // leading space is not skipped.
  for (const Case& c : cases) EXPECT_EQ(IsWebAddress(c.url), c.web) << c.url;
}

TEST(HowTo, TheProxyTextSplitsIntoHostAndPort) {
  struct Case {
    const char* text;
    const char* host;
    const char* port;
  } cases[] = {{"proxy.lan:8080", "proxy.lan", "8080"}, {"proxy.lan:0", "proxy.lan", ""},
               {"proxy.lan:junk", "proxy.lan", ""},     {"proxy.lan", "", ""},
               {"", "", ""},                            {"http://proxy.lan:3128", "http://proxy.lan", "3128"},
               {"HTTP://proxy.lan", "HTTP://proxy.lan", ""}};
  for (const Case& c : cases) {
    std::string host = "?", port = "?";
    SplitProxy(c.text, host, port);
    EXPECT_EQ(host, c.host) << c.text;
    EXPECT_EQ(port, c.port) << c.text;
  }
}

}  // namespace
}  // namespace tuvo
