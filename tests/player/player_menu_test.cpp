/*
 * Builds the player's popup menu in-process, from menu records a test supplies, and compares it
 * with a one-line text picture of the visible tree. A test makes a player with its options off,
 * changes titles, captions, options or sounds, and then builds, because the menu is built and
 * adjusted once per player. Clicks are checked through the script ids the player would have run.
 * The later tests click the startup item and read back both places it writes, a registry value and
 * an autostart file, after environment variables have pointed those at a temporary folder.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/registry.h"
#include "platform/shell.h"
#include "player/kpf_player.h"
#include "player/menu_pictures.h"
#include "player/run_on_startup.h"
#include "player_test_support.h"

namespace tuvo {
namespace {

using testing::RecordingPlayer;

// Notes the id of a requested script instead of running it, so a click can be checked without any
// real script in the project.
class MenuPlayer : public RecordingPlayer {
 public:
  std::vector<int32_t> ran;
  void RunScriptById(int32_t Id, void*) override { ran.push_back(Id); }
};

// An empty parent puts the item at the top level. The defaults give a visible, enabled item, so a
// test spells out flags or a script id just where they matter.
struct MenuRecord {
  std::string name, parent;
  int32_t flags = mfVisible | mfEnabled;
  int32_t script = -1;
};

// The visible tree as text: items separated by ",", children in brackets; a disabled
// item carries "~", a checked one "*".
std::string Render(const TPlayerMenuItem& item) {
  // Hidden items are skipped with their whole subtree. The brackets depend on having children at
  // all, not visible ones, so an item A whose children are all hidden comes out as "A[]". An
  // enabled A over a disabled B gives "A[B~]".
  std::string out;
  for (const auto& child : item.Items) {
    if (!child->Visible) continue;
    if (!out.empty()) out += ",";
    out += child->Caption;
    if (!child->Enabled) out += "~";
    if (child->Checked) out += "*";
    if (!child->Items.empty()) out += "[" + Render(*child) + "]";
  }
  return out;
}

// What remains with the options off, no sounds and the built-in captions. The dashes are separator
// items, which carry "-" as their caption. Project items add their own separator in front of this.
const std::string kStandard = "Hide,-,About,Run On Startup,-,Close";

class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ResetPlayerProcess();
  }
  // Records are appended in the order given, which the expected item order depends on. The menu is
  // not built yet, so a test can still set whatever the build reads.
  std::unique_ptr<MenuPlayer> Make(const std::vector<MenuRecord>& records) {
    auto e = std::make_unique<MenuPlayer>();
    e->AfterConstruction();
    testing::AllOptionsOff(*e);
    for (const auto& r : records) {
      auto m = std::make_unique<TTuvoMenu>();
      m->Name = r.name;
      m->Parent = r.parent;
      m->Flags = r.flags;
      m->ScriptId = r.script;
      e->Menus.push_back(std::move(m));
    }
    return e;
  }
  // The adjusting step works on the items the build step creates, so it comes second and the tree
  // is rendered after both.
  static std::string Build(MenuPlayer& e) {
    e.BuildPopupMenu();
    e.UpdateStandardMenuItems();
    return Render(e.Popup->Root);
  }
};

struct TreeCase {
  const char* name;
  std::vector<MenuRecord> records;
  std::string expected;
};

TEST_F(MenuTest, ProjectItemsAboveTheStandardOnes) {
  // Top items keep record order, but children come out reversed: B1 then B2 under A gives
  // "A[B2,B1]". A record whose parent matches no placed caption is dropped, as with "b" under "a".
  // In the pure cycle neither record has an empty parent, so nothing is placed, yet the separator
  // still appears. In the cycle below a top item, the second A ends the chain because B is already
  // placed and is not placed again.
  const TreeCase cases[] = {
      {"no project items", {}, kStandard},
      {"top-level items in record order", {{"One", ""}, {"Two", ""}}, "One,Two,-," + kStandard},
      {"a child under its parent", {{"A", ""}, {"B", "A"}}, "A[B],-," + kStandard},
      {"children in reverse record order", {{"A", ""}, {"B1", "A"}, {"B2", "A"}}, "A[B2,B1],-," + kStandard},
      {"nested two deep", {{"A", ""}, {"B", "A"}, {"C", "B"}}, "A[B[C]],-," + kStandard},
      {"parent caption compares with letter case", {{"A", ""}, {"b", "a"}}, "A,-," + kStandard},
      {"hidden and disabled items",
       {{"Shown", ""}, {"Gone", "", mfEnabled}, {"Grey", "", mfVisible}},
       "Shown,Grey~,-," + kStandard},
      {"an item that is its own parent", {{"X", ""}, {"X", "X"}}, "X[X],-," + kStandard},
      {"a cycle is never reached", {{"A", "B"}, {"B", "A"}}, "-," + kStandard},
      {"a cycle below a top item ends", {{"A", ""}, {"B", "A"}, {"A", "B"}}, "A[B[A]],-," + kStandard},
  };
  for (const auto& c : cases) {
    auto e = Make(c.records);
    EXPECT_EQ(Build(*e), c.expected) << c.name;
  }
}

TEST_F(MenuTest, TagsAndClicks) {
  auto e = Make({{"A", "", mfVisible | mfEnabled, 11}, {"B", "A", mfVisible | mfEnabled, 12}});
  Build(*e);
  TPlayerMenuItem* a = e->Popup->Root.Items[0].get();
  ASSERT_EQ(a->Caption, "A");
  // Tags follow the position in the record list counted from 1, and are separate from the script
  // ids 11 and 12.
  EXPECT_EQ(a->Tag, 1);
  ASSERT_EQ(a->Items.size(), 1u);
  TPlayerMenuItem* b = a->Items[0].get();
  EXPECT_EQ(b->Tag, 2);
  // An item with children runs nothing; a leaf runs its script.
  a->Click();
  EXPECT_TRUE(e->ran.empty());
  b->Click();
  EXPECT_EQ(e->ran, std::vector<int32_t>{12});
}

TEST_F(MenuTest, CaptionsFromTheProjectNeedAllEight) {
  auto seven = Make({});
  // One caption short, so the whole list is passed over and no built-in caption is replaced.
  seven->MenuCaptions = {"Info", "Quit", "Silent", "Autostart", "Away", "Front", "Remove"};
  EXPECT_EQ(Build(*seven), kStandard);
  auto eight = Make({});
  // List order is not menu order: the fifth caption is the hide item, the first About, the fourth
  // Run On Startup and the second Close. The eighth replaces the fifth while the character is
  // hidden.
  eight->MenuCaptions = {"Info", "Quit", "Silent", "Autostart", "Away", "Front", "Remove", "Back"};
  EXPECT_EQ(Build(*eight), "Away,-,Info,Autostart,-,Quit");
  eight->HideCharacter();
  EXPECT_EQ(eight->HideItem->Caption, "Back");
  eight->ShowCharacter();
  EXPECT_EQ(eight->HideItem->Caption, "Away");
}

TEST_F(MenuTest, OptionsAdjustTheStandardItems) {
  auto e = Make({});
  testing::SetOption(*e, poStayOnTop, true);
  // One sound is enough to bring in the Mute item, which is absent from the standard text.
  e->Sounds.push_back(std::make_unique<TTuvoSound>());
  std::vector<std::string> log;
  e->log = &log;
  EXPECT_EQ(Build(*e), "Hide,Mute,-,About,Run On Startup,Stay On Top*,-,Close");
  EXPECT_EQ(e->style, TFormStyle::fsStayOnTop);

  auto hidden = Make({});
  testing::SetOption(*hidden, poStayOnTop, true);
  testing::SetOption(*hidden, poHideStayOnTopItem, true);
  testing::SetOption(*hidden, poHideHideItem, true);
  testing::SetOption(*hidden, poHideMuteItem, true);
  hidden->Sounds.push_back(std::make_unique<TTuvoSound>());
  // The separator after the hide item stays although nothing is left above it.
  EXPECT_EQ(Build(*hidden), "-,About,Run On Startup,-,Close");
  EXPECT_EQ(hidden->style, TFormStyle::fsStayOnTop);  // still on top, only the item is gone

  auto dragging = Make({});
  testing::SetOption(*dragging, poDragging, true);
  Build(*dragging);
  EXPECT_TRUE(dragging->DragAllowed);
}

TEST_F(MenuTest, AboutHiddenForStartedProcessesAndByTheBuildFlag) {
  auto started = Make({});
  // A numbered title of this form is what script-started players carry; it alone removes About.
  started->Title = "ZEMI_GAGAH2";
  EXPECT_EQ(Build(*started), "Hide,-,Run On Startup,-,Close");
  auto flagged = Make({});
  flagged->TrailerFlags = 1;
  EXPECT_EQ(Build(*flagged), "Hide,-,Run On Startup,-,Close");
}

TEST_F(MenuTest, BuiltOnceAndAdjustedOnce) {
  auto e = Make({{"A", ""}});
  Build(*e);
  TPlayerPopupMenu* first = e->Popup.get();
  // A change made by hand serves as a marker: it survives if the second round of calls leaves the
  // existing items alone.
  e->HideItem->Visible = false;
  e->BuildPopupMenu();
  e->UpdateStandardMenuItems();
  EXPECT_EQ(e->Popup.get(), first);
  EXPECT_FALSE(e->HideItem->Visible);
}

TEST_F(MenuTest, BadPictureCostsOnlyTheImage) {
  TMemoryStream junk;
  junk.WriteBuffer("not a bitmap", 12);
  EXPECT_TRUE(MenuPicture(junk, false, 0).isNull());
  EXPECT_TRUE(MenuPicture(TMemoryStream(), false, 0).isNull());
  // A real picture with its key colour see-through.
  QImage picture(2, 1, QImage::Format_RGB32);
  picture.setPixel(0, 0, qRgb(255, 0, 0));
  picture.setPixel(1, 0, qRgb(0, 0, 255));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "BMP");
  TMemoryStream bmp(std::vector<uint8_t>(bytes.begin(), bytes.end()));
  // The key's low byte is red, so the red pixel turns fully transparent and the blue one stays
  // opaque.
  const QImage keyed = MenuPicture(bmp, true, 0x0000FF);  // 0x00BBGGRR: red
  ASSERT_FALSE(keyed.isNull());
  EXPECT_EQ(qAlpha(keyed.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(keyed.pixel(1, 0)), 255);

  auto e = Make({{"Pic", ""}});
  e->Menus[0]->Picture.WriteBuffer("broken", 6);
  // Asks for the key colour as well, so the unreadable picture is tried with transparency on.
  e->Menus[0]->Flags |= mfTransparent;
  EXPECT_EQ(Build(*e), "Pic,-," + kStandard);
  EXPECT_TRUE(e->Popup->Root.Items[0]->Picture.isNull());
}

// Run on startup against a registry and a configuration folder of the test's own.
class RunOnStartupTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    ASSERT_TRUE(dir.isValid());
    Save("TUVO_REGISTRY_DIR", dir.path().toStdString() + "/registry");
    Save("XDG_CONFIG_HOME", dir.path().toStdString() + "/config");
  }
  void TearDown() override {
    for (auto& [name, value] : saved) {
      // An empty saved value stands for a variable that was not set, so it is removed rather than
      // set to nothing.
      if (value.empty())
        unsetenv(name.c_str());
      else
        setenv(name.c_str(), value.c_str(), 1);
    }
  }
  void Save(const std::string& name, const std::string& value) {
    // The old value is copied before setenv, which may invalidate the pointer getenv returned.
    const char* old = std::getenv(name.c_str());
    saved.emplace_back(name, old ? old : "");
    setenv(name.c_str(), value.c_str(), 1);
  }
  static std::string RunValue(const std::string& title) {
    platform::TRegistry reg(platform::RootKey::LocalMachine);
    // Opens without creating the key, so looking leaves no trace. A missing key and a missing
    // value both read as "(none)", which keeps them apart from an empty value.
    if (!reg.OpenKey("\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", false) || !reg.ValueExists(title))
      return "(none)";
    return reg.ReadString(title);
  }
  QTemporaryDir dir;
  std::vector<std::pair<std::string, std::string>> saved;
};

TEST_F(RunOnStartupTest, OnWritesRunValueAndAutostartEntryOffRemovesThem) {
  SetRunOnStartup("/opt/chars/pal", "Pal", true);
  EXPECT_EQ(RunValue("Pal"), "/opt/chars/pal");
  EXPECT_TRUE(std::filesystem::exists(platform::AutostartFileName("Pal")));
  EXPECT_TRUE(IsRunOnStartup("/opt/chars/pal", "Pal"));
  EXPECT_TRUE(IsRunOnStartup("/OPT/Chars/PAL", "Pal"));  // letter case aside
  // The title matches but the path does not: both have to agree.
  EXPECT_FALSE(IsRunOnStartup("/opt/other/pal", "Pal"));
  SetRunOnStartup("/opt/chars/pal", "Pal", false);
  EXPECT_EQ(RunValue("Pal"), "(none)");
  EXPECT_FALSE(std::filesystem::exists(platform::AutostartFileName("Pal")));
  EXPECT_FALSE(IsRunOnStartup("/opt/chars/pal", "Pal"));
}

TEST_F(RunOnStartupTest, MenuItemTogglesAndShowsWhatWasWritten) {
  auto e = Make({});
  // The title names the Run value, so it has to match what RunValue looks up.
  e->Title = "Pal";
  Build(*e);
  e->RunOnStartupClick();
  EXPECT_TRUE(e->RunOnStartupItem->Checked);
  EXPECT_EQ(RunValue("Pal"), player::ProgramPath());
  e->RunOnStartupClick();
  EXPECT_FALSE(e->RunOnStartupItem->Checked);
  EXPECT_EQ(RunValue("Pal"), "(none)");
}

TEST_F(RunOnStartupTest, FailedWriteShowsNoCheckMark) {
  // The autostart folder cannot be made: a file stands in its place.
  std::filesystem::create_directories(dir.path().toStdString() + "/config");
  // The temporary stream closes at the end of this statement, so the file is in place before the
  // click.
  std::ofstream(dir.path().toStdString() + "/config/autostart") << "in the way";
  auto e = Make({});
  e->Title = "Pal";
  Build(*e);
  e->RunOnStartupClick();
  EXPECT_FALSE(e->RunOnStartupItem->Checked);
  EXPECT_EQ(RunValue("Pal"), "(none)");  // no half-made entry is left
}

TEST_F(RunOnStartupTest, PreviewWritesNothing) {
  auto e = Make({});
  e->Title = "Pal";
  e->IsPreview = true;
  Build(*e);
  e->RunOnStartupClick();
  EXPECT_FALSE(e->RunOnStartupItem->Checked);
  EXPECT_EQ(RunValue("Pal"), "(none)");
  EXPECT_FALSE(std::filesystem::exists(platform::AutostartFileName("Pal")));
}

}  // namespace
}  // namespace tuvo
