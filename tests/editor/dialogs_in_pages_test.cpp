// The project window's pages with the real dialogs: each page command opens its
// dialog, the user's steps there reach the project, and Cancel changes nothing.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>
#include <functional>

#include "editor/dialogs/add_playlist.h"
#include "editor/dialogs/assign_sound.h"
#include "editor/dialogs/edit_variable.h"
#include "editor/dialogs/new_menu.h"
#include "editor/pages/menu_page.h"
#include "editor/pages/playlist_page.h"
#include "editor/pages/sounds_page.h"
#include "editor/pages/variables_page.h"
#include "pages_test_support.h"

namespace tuvo {
namespace {

// A test first calls User() to store the steps and then runs a page command. The command opens its
// dialog, dialogs.modal runs the steps on it, and the command has finished with the answer by the
// time it returns.
class DialogsInPagesTest : public test::PagesTest {
 protected:
  void SetUp() override {
    PagesTest::SetUp();
    SetProjectDialogs(nullptr);  // the editor's own dialogs, not the fixture's stand-ins
  }
  // The dialog runs modally with the user's steps and closes with its own result;
  // dialogs opens counts them.
  template <typename D>
  void User(std::function<void(D&)> steps) {
    // The steps are copied into the stored function, so they outlive this call. A later User()
    // call replaces them.
    dialogs.modal = [this, steps](QDialog& d) {
      ++opens;
      // The dialog is shown without an event loop of its own, so the steps run straight through.
      // It has to be visible first, because visibility is how a closed dialog is recognised below.
      d.show();
      // The reference cast throws std::bad_cast when the command opened a dialog of another type,
      // so the steps never run on the wrong one.
      steps(dynamic_cast<D&>(d));
      // A dialog that is still visible was neither accepted nor rejected by the steps, for
      // instance because OK refused the input. It counts as Rejected, as if the user had given up.
      // Otherwise result() holds what the clicked button set.
      const int r = d.isVisible() ? int(QDialog::Rejected) : d.result();
      d.hide();
      return r;
    };
  }
  // The button is found by its object name, so i = 1 looks for "RGPlayProperties1". The result is
  // null if no child has that name.
  static QRadioButton* Radio(QWidget* d, int i) {
    return d->findChild<QRadioButton*>(QStringLiteral("RGPlayProperties%1").arg(i));
  }
  void SelectPlaylist(int row) { project->PlaylistPage()->PlayList->setCurrentRow(row); }
  // Compares the name exactly, including case, and returns null if no menu has it. The project
  // keeps ownership, so look the item up again after a command instead of keeping the pointer.
  const TTuvoMenu* Menu(const std::string& name) {
    for (const auto& m : E().Menus)
      if (m->Name == name) return m.get();
    return nullptr;
  }
  const TPlayList* Playlist(const std::string& name) {
    for (const auto& p : E().Playlists)
      if (p->Name == name) return p.get();
    return nullptr;
  }
  // Set to 0 before each case runs, so that a count of 1 proves the command opened one dialog,
  // neither none nor two.
  int opens = 0;
};

// One row per page command: the user's steps in its dialog, then what the project
// holds afterwards.
TEST_F(DialogsInPagesTest, EachPageCommandOpensItsDialogAndTheAnswerChangesTheProject) {
  // run has to store the steps before it calls the page command, because the dialog runs inside
  // that call.
  struct Case {
    const char* what;
    std::function<void()> run;  // selects, sets the user's steps, runs the command
    std::function<void()> check;
  };
  // The lambdas capture the fixture and look up project when they are called. That is why this
  // table can be built once although the loop below replaces the project for each case.
  const Case cases[] = {
      {"Assign Sound gives Walk's first frame the sound",
       [this] {
         project->SoundsPage()->SelectIndex(0);
         User<TfmAssignSound>([](TfmAssignSound& d) {
           EXPECT_EQ(d.lblSound->text(), "beep.wav");
           // Row 1 belongs to Animations[1]. Row 0 stays unticked, and the check makes sure that
           // Animations[0] gets no sound.
           d.CBAnimation->setCurrentRow(1);
           d.CBAnimation->item(1)->setCheckState(Qt::Checked);
           Radio(&d, 1)->click();
           d.btnOK->click();
         });
         project->SoundsPage()->SBAssignSoundClick();
       },
       [this] {
         const TTuvoFrame& f = *E().Animations[1]->Frames[0];
         ASSERT_EQ(f.Sounds.size(), 1u);
         EXPECT_EQ(f.Sounds[0]->Index, 0);
         EXPECT_EQ(f.Sounds[0]->FileName, "beep.wav");
         // The click on radio button 1 is stored as mode 2.
         EXPECT_EQ(f.Sounds[0]->Mode, 2);
         EXPECT_TRUE(E().Animations[0]->Frames[0]->Sounds.empty());
         EXPECT_TRUE(project->IsModified());
       }},
      {"New Popup Menu adds an item with its caption, parent, flags and script",
       [this] {
         User<TfmNewMenu>([this](TfmNewMenu& d) {
           EXPECT_EQ(d.CBSubMenu->itemText(0), "<Top Menu>");
           d.edMenuCaption->setText("Settings");
           d.CBSubMenu->setCurrentIndex(d.CBSubMenu->findText("File"));
           d.CBVisible->setChecked(true);
           d.CBEnabled->setChecked(false);
           // The id is set on the dialog directly, so no second dialog opens to choose a script
           // and opens stays at 1.
           d.ScriptId = E().ScriptByName("Bye")->Id;
           d.btnOK->click();
         });
         project->MenuPage()->SBAddMenuClick(false);
       },
       [this] {
         const TTuvoMenu* m = Menu("Settings");
         ASSERT_NE(m, nullptr);
         EXPECT_EQ(m->Parent, "File");
         EXPECT_EQ(m->ScriptId, E().ScriptByName("Bye")->Id);
         // Masking with both flags and expecting mfVisible alone proves that one is set and the
         // other cleared. Other flag bits are not looked at.
         EXPECT_EQ(m->Flags & (mfVisible | mfEnabled), mfVisible);
         EXPECT_EQ(project->Undo().kind, 9);
       }},
      {"Modify Menu renames an item and its sub-items follow",
       [this] {
         project->MenuPage()->SelectIndex(0);
         User<TfmNewMenu>([](TfmNewMenu& d) {
           EXPECT_EQ(d.edMenuCaption->text(), "File");
           d.edMenuCaption->setText("Document");
           d.btnOK->click();
         });
         project->MenuPage()->LBCustomMenuDblClick();
       },
       [this] {
         ASSERT_NE(Menu("Document"), nullptr);
         EXPECT_EQ(Menu("File"), nullptr);
         // An item names its parent by caption, so a rename has to be written into the sub-items
         // too. Otherwise "Open" would still point to "File", which no longer exists.
         EXPECT_EQ(Menu("Open")->Parent, "Document");
         EXPECT_EQ(project->Undo().kind, 13);
       }},
      {"Add Playlist stores the title, entries and random order",
       [this] {
         User<TfmAddPlaylist>([](TfmAddPlaylist& d) {
           EXPECT_EQ(d.edPlaylistTitle->text(), "Playlist - 3");
           d.edPlaylistTitle->setText("Dance");
           d.Description->setPlainText("moves");
           d.LBAvail->setCurrentRow(1);
           // Two clicks with the same row selected add "Walk" twice: an animation stays available
           // after it was added, and a playlist may repeat it.
           d.btnAdd->click();
           d.btnAdd->click();
           d.CBPlayRandom->setChecked(true);
           d.btnOK->click();
         });
         project->PlaylistPage()->SBAddPlaylistClick(false);
       },
       [this] {
         const TPlayList* p = Playlist("Dance");
         ASSERT_NE(p, nullptr);
         EXPECT_EQ(p->Entries, (TStrings{"Walk", "Walk"}));
         EXPECT_EQ(p->Description, "moves");
         EXPECT_EQ(p->PlayRandom, 1);
       }},
      {"Modify Playlist changes its entries",
       [this] {
         SelectPlaylist(0);
         User<TfmAddPlaylist>([](TfmAddPlaylist& d) {
           EXPECT_EQ(d.edPlaylistTitle->text(), "Short");
           d.LBSelected->setCurrentRow(0);
           d.btnRemove->click();
           d.LBAvail->setCurrentRow(1);
           d.btnAdd->click();
           d.btnOK->click();
         });
         // The argument chooses between changing the current playlist (true) and adding a new one
         // (false), so a row must be selected first.
         project->PlaylistPage()->SBAddPlaylistClick(true);
       },
       [this] { EXPECT_EQ(Playlist("Short")->Entries, (TStrings{"Walk"})); }},
      {"Add Variable adds a text variable through the edit commands",
       [this] {
         User<TfmEditVariable>([](TfmEditVariable& d) {
           // The spaces around the name must not be stored; the check looks for "Greeting".
           d.edVariableName->setText(" Greeting ");
           d.CBVariableType->setCurrentIndex(1);
           d.edTextDefaultValue->setText("Hi");
           d.btnOK->click();
         });
         project->VariablesPage()->SBAddVariableClick(false);
       },
       [this] {
         const TTuvoVariable* v = E().VariableByName("Greeting");
         ASSERT_NE(v, nullptr);
         EXPECT_EQ(v->ValueType, vtString);
         EXPECT_EQ(v->AsText(), "Hi");
         EXPECT_EQ(project->Undo().kind, 21);
       }},
      {"Modify Variable renames it in other case and sets its number",
       [this] {
         project->VariablesPage()->SelectId(E().VariableByName("Speed")->Id);
         User<TfmEditVariable>([](TfmEditVariable& d) {
           EXPECT_EQ(d.edVariableName->text(), "Speed");
           EXPECT_EQ(d.edNumberDefaultValue->value(), 5);
           // The new name equals the variable's own name except for case, which must not be
           // refused as a duplicate.
           d.edVariableName->setText("SPEED");
           d.edNumberDefaultValue->setValue(12);
           d.btnOK->click();
         });
         project->VariablesPage()->SBAddVariableClick(true);
       },
       [this] {
         const TTuvoVariable* v = E().VariableByName("SPEED");
         ASSERT_NE(v, nullptr);
         // If the lookup above ignored case, it would also find an unchanged "Speed", so the
         // stored name is compared as well.
         EXPECT_EQ(v->Name, "SPEED");
         EXPECT_EQ(v->AsInteger(), 12);
         EXPECT_EQ(project->Undo().kind, 22);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The framework has already called SetUp() once, so each case first takes that state down and
    // then builds a fresh project. The framework's own TearDown() at the end then matches the last
    // SetUp() here.
    TearDown();
    SetUp();
    opens = 0;
    c.run();
    EXPECT_EQ(opens, 1);
    // An ASSERT that fails inside check only leaves that lambda, so the remaining cases still run.
    c.check();
  }
}

TEST_F(DialogsInPagesTest, CancelInEveryDialogChangesNothing) {
  const struct {
    const char* what;
    std::function<void()> run;
  } cases[] = {
      {"assign sound",
       [this] {
         project->SoundsPage()->SelectIndex(0);
         User<TfmAssignSound>([](TfmAssignSound& d) {
           // The box is ticked before Cancel, so a dialog that wrote straight into the project
           // would be caught.
           d.CBAnimation->item(0)->setCheckState(Qt::Checked);
           d.btnCancel->click();
         });
         project->SoundsPage()->SBAssignSoundClick();
       }},
      {"new menu",
       [this] {
         User<TfmNewMenu>([](TfmNewMenu& d) {
           d.edMenuCaption->setText("x");
           d.btnCancel->click();
         });
         project->MenuPage()->SBAddMenuClick(false);
       }},
      {"modify menu",
       [this] {
         project->MenuPage()->SelectIndex(3);
         User<TfmNewMenu>([](TfmNewMenu& d) {
           d.edMenuCaption->setText("x");
           d.btnCancel->click();
         });
         project->MenuPage()->LBCustomMenuDblClick();
       }},
      {"playlist",
       [this] {
         SelectPlaylist(1);
         User<TfmAddPlaylist>([](TfmAddPlaylist& d) {
           // Removing an entry and then cancelling proves that the dialog edits its own list and
           // not the playlist's.
           d.LBSelected->setCurrentRow(0);
           d.btnRemove->click();
           d.btnCancel->click();
         });
         project->PlaylistPage()->SBAddPlaylistClick(true);
       }},
      {"a playlist whose title was emptied cannot be stored",
       [this] {
         User<TfmAddPlaylist>([](TfmAddPlaylist& d) {
           d.edPlaylistTitle->clear();
           // OK is clicked here, not Cancel. If the dialog stays open because of the empty title,
           // User() reports it as Rejected.
           d.btnOK->click();
         });
         project->PlaylistPage()->SBAddPlaylistClick(false);
       }},
      {"variable",
       [this] {
         User<TfmEditVariable>([](TfmEditVariable& d) {
           d.edVariableName->setText("Fresh");
           d.btnCancel->click();
         });
         project->VariablesPage()->SBAddVariableClick(false);
       }},
      {"a variable named like a system variable is refused",
       [this] {
         // This runs after the project was written for comparison, so the case also relies on
         // system variables neither appearing in the written project nor marking it as modified.
         E().AddSystemVariables();  // as every loaded project has them
         User<TfmEditVariable>([](TfmEditVariable& d) {
           d.edVariableName->setText("Screen_Width");
           d.btnOK->click();
         });
         project->VariablesPage()->SBAddVariableClick(false);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    // Clears whatever SetUp left behind, so that the check below sees only what the command did.
    project->SetModified(false);
    // Comparing the project as written covers more than the one record the dialog edits.
    const test::ProjectContent before = test::WrittenProject(E());
    opens = 0;
    c.run();
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(test::WrittenProject(E()), before);
    EXPECT_FALSE(project->IsModified());
    // Kind 0 is the empty undo record: a cancelled command must not offer anything to undo.
    EXPECT_EQ(project->Undo().kind, 0);
  }
}

}  // namespace
}  // namespace tuvo
