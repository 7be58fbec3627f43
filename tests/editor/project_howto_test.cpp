/*
 * Exercises the project window's how-to list and its animation tabs, with the fixture answering
 * downloads in place of the network. A click on reload passes the configured address to the
 * installed download object. What comes back is kept in a user file and shown in the list,
 * filtered by the code last given to FilterHowTo. Later windows read that same file, so the tests
 * check both the rows and the bytes on disk.
 */
#include <gtest/gtest.h>

#include <QListWidget>
#include <QTabBar>

#include "editor/howto_download.h"
#include "editor/project_window.h"
#include "editor_test_support.h"
#include "util/settings.h"

namespace tuvo {
namespace {

// Only the third entry carries a Flag, so it shows for code 18, while the two without one show for
// codes 0 and 5.
const char kList[] =
    "<data><TRVHowTo><List>"
    "<o><ID>1</ID><Caption>General</Caption><URL>http://a/1</URL></o>"
    "<o><ID>2</ID><Caption>Local</Caption><URL>file:///etc/passwd</URL></o>"
    "<o><ID>3</ID><Caption>Animations</Caption><URL>https://a/3</URL><Flag>18</Flag></o>"
    "</List></TRVHowTo></data>";

struct FakeDownload : IHowToDownload {
  std::vector<THowToRequest> requests;
  bool ok = true;
  std::string body;
  std::string error = "Could not resolve host";
  // Calls done before returning, so a test can check the outcome right after the click without
  // running an event loop.
  void Get(const THowToRequest& r, QObject*, Done done) override {
    requests.push_back(r);
    done(ok, std::vector<uint8_t>(body.begin(), body.end()), error);
  }
};

class ProjectHowToTest : public test::EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    old = SetHowToDownload(&download);
  }
  void TearDown() override {
    // The installed object is a member of this fixture, so the previous one goes back before the
    // fixture is destroyed.
    SetHowToDownload(old);
    EditorFixture::TearDown();
  }
  QStringList Rows(TfmProject& p) {
    QStringList out;
    for (int i = 0; i < p.HowToList()->count(); ++i) out << p.HowToList()->item(i)->text();
    return out;
  }
  FakeDownload download;
  IHowToDownload* old = nullptr;
};

TEST_F(ProjectHowToTest, TheDownloadGoesToTheUserFolderAndRefillsForTheLastCode) {
  TfmProject p("");
  p.FilterHowTo(18, 1, 2);
  EXPECT_TRUE(Rows(p).isEmpty());  // nothing shipped in the test
  download.body = kList;
  // Written after the window was built: the address is read no earlier than the click.
  WriteRegString("HowToURL", "https://tips.example/howto.xml");
  p.SBReloadHelpClick();
  ASSERT_EQ(download.requests.size(), 1u);
  EXPECT_EQ(download.requests[0].url, "https://tips.example/howto.xml");
  EXPECT_TRUE(ask.messages.empty());
  // The refill reuses code 18 from the FilterHowTo call above, although that call had found no
  // rows.
  EXPECT_EQ(Rows(p), QStringList({"Animations"}));
  EXPECT_TRUE(TfmProject::UserHowToFile().startsWith(Path("config")));
  EXPECT_EQ(ReadFile(TfmProject::UserHowToFile()), QByteArray(kList));
  EXPECT_GT(ReadRegInteger("LastHowTo", 0), 0);
  // A filled list stays as it is.
  p.FilterHowTo(5, 0, 0);
  EXPECT_EQ(Rows(p), QStringList({"Animations"}));
  // A new window reads the downloaded list.
  TfmProject q("");
  q.FilterHowTo(5, 0, 0);
  EXPECT_EQ(Rows(q), QStringList({"General", "Local"}));
}

TEST_F(ProjectHowToTest, AFailedDownloadSaysSoAndKeepsTheList) {
  download.body = kList;
  TfmProject p("");
  p.SBReloadHelpClick();
  // FilterHowTo leaves a filled list alone, so it is emptied before asking for code 0.
  p.ClearHowTo();
  p.FilterHowTo(0, 0, 0);
  const QStringList before = Rows(p);
  ASSERT_EQ(before.size(), 2);
  const QByteArray file = ReadFile(TfmProject::UserHowToFile());
  struct Case {
    bool ok;
    const char* body;
  } cases[] = {{false, ""}, {true, "<not xml"}};
  // A transfer that fails and one that delivers unreadable XML must end alike: one message, with
  // the rows and the stored file untouched.
  for (const Case& c : cases) {
    ask.messages.clear();
    download.ok = c.ok;
    download.body = c.body;
    p.SBReloadHelpClick();
    ASSERT_EQ(ask.messages.size(), 1u);
    EXPECT_TRUE(ask.messages[0].startsWith("Failed to update Help\r"));
    EXPECT_EQ(Rows(p), before);
    EXPECT_EQ(ReadFile(TfmProject::UserHowToFile()), file);
  }
  ask.messages.clear();
  WriteRegString("HowToURL", "file:///etc/passwd");
  const size_t asked = download.requests.size();
  p.SBReloadHelpClick();
  // The file address is turned down before the download object is asked, hence one message and no
  // new request.
  EXPECT_EQ(download.requests.size(), asked);
  EXPECT_EQ(ask.messages.size(), 1u);
}

TEST_F(ProjectHowToTest, OnlyWebLinksAreOpened) {
  download.body = kList;
  TfmProject p("");
  std::vector<std::string> opened;
  p.openUrl = [&](const std::string& url) {
    opened.push_back(url);
    return true;
  };
  p.SBReloadHelpClick();
  p.ClearHowTo();
  p.FilterHowTo(0, 0, 0);
  p.LVHowtoClick(0);
  p.LVHowtoClick(1);  // file:///etc/passwd
  // Only two rows are shown, so row 7 is out of range and must open nothing.
  p.LVHowtoClick(7);
  EXPECT_EQ(opened, std::vector<std::string>({"http://a/1"}));
}

}  // namespace
}  // namespace tuvo

namespace tuvo {
namespace {

TEST_F(ProjectHowToTest, ShowProjectGivesEveryAnimationATabThatSelectsIt) {
  TfmProject p("");
  for (const char* name : {"Idle", "Walk", "Sleep"}) p.Project().NewAnimation(0, name);
  p.ShowProject();
  QTabBar* tabs = p.AnimationTabs();
  ASSERT_EQ(tabs->count(), 3);
  QStringList names;
  for (int i = 0; i < 3; ++i) names << tabs->tabText(i);
  EXPECT_EQ(names, QStringList({"Idle", "Sleep", "Walk"}));  // the model keeps them by name
  EXPECT_FALSE(p.IsModified());
  // Tabs follow the sorted order, so tab 2 is Walk although Sleep was added last.
  p.JvAnmBarTabSelected(2);
  EXPECT_EQ(p.Project().CurrentAnimation()->Name, "Walk");
  TfmProject empty("");
  empty.ShowProject();
  EXPECT_EQ(empty.AnimationTabs()->count(), 0);
  EXPECT_EQ(empty.CurrentAnimationIndex(), -1);
}

}  // namespace
}  // namespace tuvo
