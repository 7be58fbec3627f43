/*
 * Exercises the custom-menu page by selecting a tree node, calling a button handler and comparing
 * the stored menu list, the tree or the serialized project. The project under test starts with
 * four items in one flat list: File, Open (a child of File), a separator and Quit, so indexes 0 to
 * 3 count nested items too. Handlers act on the current selection, so SelectIndex comes before the
 * click. Dialog answers are supplied through pageDialogs.editMenuItem, and refusals show up in
 * ask.messages. Comparing written projects before and after a command reveals any stored change,
 * not just the fields a test names.
 */
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTreeWidget>

#include "editor/pages/menu_page.h"
#include "pages_test_support.h"
#include "util/colors.h"

namespace tuvo {
namespace {

// The callback installed by Answer captures its values by copy but the fixture by pointer, because
// it runs later, inside the page's click handler, and has to bump the menus counter.
class MenuPageTest : public test::PagesTest {
 protected:
  TMenuPage& Page() { return *project->MenuPage(); }
  // Answers the menu dialog once with these values.
  void Answer(const std::string& caption, int parent = 0, bool transparent = false) {
    pageDialogs.editMenuItem = [=, this](TMenuItemChoice& f) {
      ++menus;
      f.Caption = caption;
      f.ParentIndex = parent;
      f.Transparent = transparent;
      return true;
    };
  }
  int menus = 0;
  // Gives names in stored order, ignoring nesting, so a change of position shows even when the
  // parents stay the same.
  std::vector<std::string> Names() const {
    std::vector<std::string> n;
    for (const auto& m : project->Project().Menus) n.push_back(m->Name);
    return n;
  }
};

// Top-level rows carry list indexes 0, 2 and 3, not 0, 1 and 2, because Open occupies index 1
// beneath File. Code that maps a row to a menu item must read Qt::UserRole instead of the row
// number.
TEST_F(MenuPageTest, TheTreeShowsEveryItemUnderItsParentWithItsIndex) {
  QTreeWidget& tree = *Page().LBCustomMenu;
  ASSERT_EQ(tree.topLevelItemCount(), 3);
  const char* top[] = {"File", "-", "Quit"};
  const int index[] = {0, 2, 3};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(tree.topLevelItem(i)->text(0), QString::fromLatin1(top[i]));
    EXPECT_EQ(tree.topLevelItem(i)->data(0, Qt::UserRole).toInt(), index[i]);
  }
  ASSERT_EQ(tree.topLevelItem(0)->childCount(), 1);
  EXPECT_EQ(tree.topLevelItem(0)->child(0)->text(0), QStringLiteral("Open"));
  EXPECT_EQ(tree.topLevelItem(0)->child(0)->data(0, Qt::UserRole).toInt(), 1);
}

// Up and down follow the flat list, not the siblings: Open is the sole child of File, yet both
// moves are enabled at index 1 because it has neighbours at 0 and 2. With no selection (-1) all
// five buttons are disabled.
TEST_F(MenuPageTest, ButtonsFollowTheSelectedNode) {
  struct Case {
    int32_t index;
    bool remove, modify, up, down;
  } cases[] = {
      {-1, false, false, false, false},
      {0, true, true, false, true},
      {1, true, true, true, true},
      {2, true, false, true, true},  // a separator is not modified and has no sub-items
      {3, true, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    Page().SelectIndex(c.index);
    EXPECT_EQ(Page().SBRemoveMenu->isEnabled(), c.remove);
    EXPECT_EQ(Page().SBEditMenu->isEnabled(), c.modify);
    EXPECT_EQ(Page().SBAddSubMenu->isEnabled(), c.modify);
    EXPECT_EQ(Page().SBMoveUpMenu->isEnabled(), c.up);
    EXPECT_EQ(Page().SBMoveDownMenu->isEnabled(), c.down);
  }
  Page().SelectIndex(0);
  EXPECT_EQ(Page().SBAddSubMenu->toolTip(), QStringLiteral("Add sub-menu inside File"));
}

// The two-pixel bitmap has the key colour on the left. Without mfTransparent that pixel keeps its
// value; with the flag it becomes 0, alpha included. The right pixel is the same in both cases.
TEST_F(MenuPageTest, PicturesAreMaskedByTheirKeyColourOnlyWhenTransparent) {
  const uint32_t key = 0xFF102030u;
  TTuvoMenu m;
  m.Name = "Pic";
  m.Picture.Bytes() = test::BitmapBytes({key, 0xFFABCDEFu});
  // The stored colour is not in pixel layout, so the key goes through PixelToColor before it can
  // match the left pixel.
  m.TransparentColor = static_cast<int32_t>(PixelToColor(key));
  struct Case {
    int32_t flags;
    uint32_t first;
  } cases[] = {{mfVisible | mfEnabled, key}, {mfVisible | mfEnabled | mfTransparent, 0u}};
  for (const Case& c : cases) {
    m.Flags = c.flags;
    const QImage image = MenuItemImage(m);
    ASSERT_EQ(image.size(), QSize(2, 1));
    EXPECT_EQ(image.pixel(0, 0), c.first);
    EXPECT_EQ(image.pixel(1, 0), 0xFFABCDEFu);
  }
  m.Picture.Clear();
  EXPECT_TRUE(MenuItemImage(m).isNull());
  m.Picture.Bytes() = {'B', 'M', 1, 2};  // not a bitmap: no picture, no failure
  EXPECT_TRUE(MenuItemImage(m).isNull());
}

TEST_F(MenuPageTest, ANewItemIsWrittenWithItsFlagsColourScriptAndParent) {
  Page().SelectIndex(0);
  pageDialogs.editMenuItem = [](TMenuItemChoice& f) {
    // The parent list starts with the top-menu entry and leaves out the separator, so its
    // positions differ from list indexes: File is item 0 but choice 1.
    EXPECT_EQ(f.Parents, (std::vector<std::string>{"<Top Menu>", "File", "Open", "Quit"}));
    EXPECT_EQ(f.ParentIndex, 1);  // Add Sub Menu starts under the selected item
    EXPECT_TRUE(f.Visible);
    EXPECT_TRUE(f.Enabled);
    f.Caption = "Save";
    f.Enabled = false;
    f.Transparent = true;
    f.KeyColour = 0x00FF00;
    f.ScriptId = 1;
    return true;
  };
  Page().SBAddMenuClick(true);
  ASSERT_EQ(Names(), (std::vector<std::string>{"File", "Open", "-", "Quit", "Save"}));
  EXPECT_EQ(E().Menus[4]->Parent, "File");
  EXPECT_TRUE(project->IsModified());
  // The new item is checked in two sections, both led by the item count and listing items in the
  // same order. Section 132 holds the names; section 137 holds flags, colour and script for each
  // item, with -1 where no script was set. Clearing Enabled while setting Transparent leaves
  // mfVisible | mfTransparent for Save.
  const auto written = test::WrittenProject(E()).bytes;
  EXPECT_TRUE(test::Contains(written, test::Section(132, [](TStream& s) {
    WriteInteger(5, s);
    for (const char* n : {"File", "Open", "-", "Quit", "Save"}) {
      WriteString(n, s);
      WriteInteger(0, s);
    }
  })));
  EXPECT_TRUE(test::Contains(written, test::Section(137, [](TStream& s) {
    WriteInteger(5, s);
    for (int i = 0; i < 4; ++i) {
      WriteInteger(mfVisible | mfEnabled, s);
      WriteInteger(0, s);
      WriteInteger(-1, s);
    }
    WriteInteger(mfVisible | mfTransparent, s);
    WriteInteger(0x00FF00, s);
    WriteInteger(1, s);
  })));
  ASSERT_EQ(Page().LBCustomMenu->topLevelItem(0)->childCount(), 2);
}

TEST_F(MenuPageTest, ASubMenuWithoutSelectionOffersTheTopMenuAndStaysTopLevel) {
  Page().SelectIndex(-1);
  int offered = -1;
  pageDialogs.editMenuItem = [&](TMenuItemChoice& f) {
    offered = f.ParentIndex;
    f.Caption = "Help";
    return true;
  };
  Page().SBAddMenuClick(true);
  EXPECT_EQ(offered, 0);
  EXPECT_EQ(E().Menus.back()->Parent, "");
}

// Adding and modifying treat a clash differently: adding reports it and reopens the dialog, so the
// second answer, Quit2, is accepted, while modifying reports it and stops. The message count of 2
// at the end includes the one from the add.
TEST_F(MenuPageTest, ATakenNameIsRefusedAndTheDialogShowsAgain) {
  int shown = 0;
  pageDialogs.editMenuItem = [&](TMenuItemChoice& f) {
    f.Caption = ++shown == 1 ? "Quit" : "Quit2";
    return true;
  };
  Page().SBAddMenuClick(false);
  EXPECT_EQ(shown, 2);
  ASSERT_EQ(ask.messages.size(), 1u);
  EXPECT_EQ(ask.messages[0], QStringLiteral("Menu name already exists"));
  EXPECT_EQ(E().Menus.back()->Name, "Quit2");

  // Modify: the clash ends the command without a change.
  Page().SelectIndex(3);
  Answer("File");
  const auto before = test::WrittenProject(E());
  Page().LBCustomMenuDblClick();
  EXPECT_EQ(test::WrittenProject(E()), before);
  EXPECT_EQ(ask.messages.size(), 2u);
}

// The separator becomes a sibling of the selection, not its child, and is appended to the list
// instead of being inserted beside it. Its name "-" may repeat, unlike the captions entered in the
// dialog.
TEST_F(MenuPageTest, ASeparatorGoesUnderTheSelectedItemsParentAtTheEnd) {
  Page().SelectIndex(1);  // Open, under File
  Page().SBAddSeparatorClick();
  ASSERT_EQ(E().Menus.size(), 5u);
  EXPECT_EQ(E().Menus[4]->Name, "-");
  EXPECT_EQ(E().Menus[4]->Parent, "File");
  Page().SelectIndex(-1);
  Page().SBAddSeparatorClick();
  EXPECT_EQ(E().Menus[5]->Parent, "");
}

TEST_F(MenuPageTest, AnItemWithSubItemsIsNotRemoved) {
  Page().SelectIndex(0);
  Page().SBRemoveMenuClick();
  EXPECT_EQ(E().Menus.size(), 4u);
  ASSERT_EQ(ask.messages.size(), 1u);
  EXPECT_EQ(ask.messages[0], QStringLiteral("Please delete children menu first"));
}

// Items refer to their parent by name, so a rename has to rewrite Parent in the children too;
// otherwise Open would still point at File and lose its place in the tree.
TEST_F(MenuPageTest, RenamingAnItemTakesItsSubItemsAlong) {
  Page().SelectIndex(0);
  Answer("Document");
  Page().LBCustomMenuDblClick();
  EXPECT_EQ(E().Menus[0]->Name, "Document");
  EXPECT_EQ(E().Menus[1]->Parent, "Document");
  ASSERT_EQ(Page().LBCustomMenu->topLevelItem(0)->childCount(), 1);
}

TEST_F(MenuPageTest, MovingSwapsWithTheNeighbourAndKeepsTheItemSelected) {
  Page().SelectIndex(3);
  Page().SBMoveUpMenuClick();
  EXPECT_EQ(Names(), (std::vector<std::string>{"File", "Open", "Quit", "-"}));
  EXPECT_EQ(Page().SelectedIndex(), 2);
  Page().SBMoveDownMenuClick();
  EXPECT_EQ(Names(), (std::vector<std::string>{"File", "Open", "-", "Quit"}));
  EXPECT_EQ(Page().SelectedIndex(), 3);
  Page().SBMoveDownMenuClick();  // at the end nothing moves
  EXPECT_EQ(Names(), (std::vector<std::string>{"File", "Open", "-", "Quit"}));
}

// One undo scenario: selected is the list index chosen before act runs, and kind is the undo
// record that act must leave behind.
struct MenuUndoCase {
  const char* name;
  int kind;
  int32_t selected;
  std::function<void(TMenuPage&)> act;
};

TEST_F(MenuPageTest, EveryMenuUndoGivesBackTheProjectByteForByte) {
  const MenuUndoCase cases[] = {
      {"new item", 9, -1, [this](TMenuPage& p) { Answer("New", 0, true), p.SBAddMenuClick(false); }},
      {"new sub-item", 9, 0, [this](TMenuPage& p) { Answer("Sub", 1), p.SBAddMenuClick(true); }},
      {"separator", 9, 1, [](TMenuPage& p) { p.SBAddSeparatorClick(); }},
      {"move up", 10, 3, [](TMenuPage& p) { p.SBMoveUpMenuClick(); }},
      {"move down", 11, 0, [](TMenuPage& p) { p.SBMoveDownMenuClick(); }},
      {"remove an item with its own flags, colour and picture", 12, 3, [](TMenuPage& p) { p.SBRemoveMenuClick(); }},
      {"rename a parent and change its flags", 13, 0,
       [this](TMenuPage& p) {
         pageDialogs.editMenuItem = [](TMenuItemChoice& f) {
           EXPECT_EQ(f.Caption, "File");
           EXPECT_EQ(f.ScriptId, 1);
           EXPECT_TRUE(f.Picture && f.Picture->Width == 1);
           f.Caption = "Document";
           f.Visible = false;
           f.Transparent = true;
           f.KeyColour = 0x123456;
           f.Picture.reset();
           f.ScriptId = 2;
           return true;
         };
         p.LBCustomMenuDblClick();
       }},
  };
  for (const MenuUndoCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh project, so records and edits from the previous one can't leak in.
    // The references to Quit and File are taken after SetUp because they point into the new
    // project.
    TearDown();
    SetUp();
    TTuvoMenu& quit = *E().Menus[3];
    quit.Flags = mfEnabled | mfTransparent;
    quit.TransparentColor = 0x0000FF;
    quit.Picture.Bytes() = test::BitmapBytes({0xFFFF0000u, 0xFF00FF00u});
    TTuvoMenu& file = *E().Menus[0];
    file.Picture.Bytes() = test::BitmapBytes({0xFF0000FFu});
    file.ScriptId = 1;
    // The items were edited directly, so the menus are rebuilt before the page is used and the
    // reference bytes are taken.
    E().RebuildMenus();
    Page().SelectIndex(c.selected);
    const auto before = test::WrittenProject(E());
    c.act(Page());
    // Checking the kind first proves a record exists; kind 0 means there is nothing to undo.
    ASSERT_EQ(project->Undo().kind, c.kind);
    EXPECT_NE(test::WrittenProject(E()), before);
    project->PUUndoClick();
    EXPECT_EQ(project->Undo().kind, 0);
    EXPECT_EQ(test::WrittenProject(E()), before);
    EXPECT_EQ(Page().LBCustomMenu->topLevelItemCount(), 3);
    // A second undo finds no record and must leave the project as it is.
    project->PUUndoClick();
    EXPECT_EQ(test::WrittenProject(E()), before);
  }
}

TEST_F(MenuPageTest, AStaleMenuUndoTouchesNoOtherItem) {
  Answer("New");
  Page().SBAddMenuClick(false);
  // The list changes behind the record.
  E().Menus.erase(E().Menus.begin() + 3);
  const auto before = test::WrittenProject(E());
  project->PUUndoClick();
  EXPECT_EQ(test::WrittenProject(E()), before);

  Page().SelectIndex(2);
  Page().SBMoveDownMenuClick();
  // After the move the list is File, Open, New, separator. The swap disturbs the first two, and
  // the rename changes the separator at index 3, so the record no longer matches and undo must
  // leave the order alone.
  std::swap(E().Menus[0], E().Menus[1]);
  E().Menus[3]->Name = "Other";  // not the item that moved
  const auto moved = test::WrittenProject(E());
  project->PUUndoClick();
  EXPECT_EQ(test::WrittenProject(E()), moved);
}

TEST_F(MenuPageTest, ACancelledDialogChangesNothing) {
  const auto before = test::WrittenProject(E());
  // The comma expression counts the call and then returns false, which means cancel. Three calls
  // for three commands show that a cancelled dialog is not reopened.
  pageDialogs.editMenuItem = [this](TMenuItemChoice&) { return ++menus, false; };
  Page().SelectIndex(0);
  Page().SBAddMenuClick(false);
  Page().SBAddMenuClick(true);
  Page().LBCustomMenuDblClick();
  EXPECT_EQ(menus, 3);
  EXPECT_EQ(test::WrittenProject(E()), before);
  EXPECT_EQ(project->Undo().kind, 0);
  EXPECT_FALSE(project->IsModified());
}

}  // namespace
}  // namespace tuvo
