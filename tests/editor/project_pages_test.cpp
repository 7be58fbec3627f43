/*
 * Tests the pages of the project window by calling their click handlers and changing their
 * widgets, then comparing the model, the rows shown and the recorded undo. Dialogs are answered by
 * callbacks on pageDialogs, and yes/no questions by ask.answer. Undo tests take the written
 * project before a command and expect the same bytes after PUUndoClick. The cases lean on the
 * fixture's project: animations Idle and Walk, the sound beep.wav, playlists Short and Long, the
 * form Setup, and the variables Speed and Name.
 */
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

#include "editor/pages/events_page.h"
#include "editor/pages/forms_page.h"
#include <QLabel>
#include "editor/pages/playlist_page.h"
#include "editor/pages/settings_page.h"
#include "editor/pages/sounds_page.h"
#include "editor/pages/variables_page.h"
#include "model/kpf_editor.h"
#include "model/target_settings.h"
#include "pages_test_support.h"
#include "util/settings.h"

namespace tuvo {
namespace {

using test::WrittenProject;

class ProjectPagesTest : public test::PagesTest {};

// ---- events ----

TEST_F(ProjectPagesTest, TheEventsPageMovesAnimationsBetweenKinds) {
  TEventsPage& page = *project->EventsPage();
  const auto& kinds = E().Plugins->EventList;
  ASSERT_EQ(page.EventList->count(), static_cast<int>(kinds.size()));
  ASSERT_GT(page.EventList->count(), 3);
  page.EventList->setCurrentRow(3);
  EXPECT_EQ(page.PNInfoEvents->text(), QStringLiteral(" ") + QString::fromLatin1(kinds[3].Caption.c_str()) +
                                           QStringLiteral(" : ") + QString::fromLatin1(kinds[3].Hint.c_str()));
  ASSERT_EQ(page.CLBAnimations->count(), 2);
  EXPECT_EQ(page.CLBAnimations->item(1)->text(), QStringLiteral("Walk"));
  EXPECT_EQ(page.CLBAnimations->item(1)->checkState(), Qt::Unchecked);
  // The steps build on each other, so their order matters. Walk goes to group 3 and, when unticked
  // there, to group 0. Idle starts in group 0, is unticked into group 3 and is then ticked into
  // group 2.
  struct Step {
    int kind, row;
    Qt::CheckState mark;
    uint16_t group;
  } steps[] = {
      {3, 1, Qt::Checked, 3},    // Walk joins kind 3
      {3, 1, Qt::Unchecked, 0},  // leaving group 3 goes to group 0
      {0, 0, Qt::Unchecked, 3},  // leaving any other goes to group 3
      {2, 0, Qt::Checked, 2},
  };
  for (const Step& s : steps) {
    page.EventList->setCurrentRow(s.kind);
    page.CLBAnimations->item(s.row)->setCheckState(s.mark);
    EXPECT_EQ(E().Animations[static_cast<size_t>(s.row)]->Group, s.group) << s.kind << " " << s.row;
    // Checked after the page has handled the change: a tick is right only when the animation's
    // group equals the selected kind, which is also the row number in EventList.
    EXPECT_EQ(page.CLBAnimations->item(s.row)->checkState(), s.group == s.kind ? Qt::Checked : Qt::Unchecked);
  }
  EXPECT_TRUE(project->IsModified());
}

TEST_F(ProjectPagesTest, AGroupChangeGivesASharedNameANumber) {
  E().Animations[0]->Name = "Walk";
  TEventsPage& page = *project->EventsPage();
  page.EventList->setCurrentRow(2);
  // The animation being moved takes the number: row 0 becomes Walk1 while the one already called
  // Walk keeps its name, and the row text follows the model.
  page.CLBAnimations->item(0)->setCheckState(Qt::Checked);
  EXPECT_EQ(E().Animations[0]->Name, "Walk1");
  EXPECT_EQ(E().Animations[1]->Name, "Walk");
  EXPECT_EQ(page.CLBAnimations->item(0)->text(), QStringLiteral("Walk1"));
}

// ---- sounds ----

TEST_F(ProjectPagesTest, SoundsAreListedWithTheirSizes) {
  QTreeWidget& list = *project->SoundsPage()->LBSound;
  ASSERT_EQ(list.topLevelItemCount(), 1);
  EXPECT_EQ(list.topLevelItem(0)->text(0), QStringLiteral("beep.wav"));
  EXPECT_EQ(list.topLevelItem(0)->text(1), QStringLiteral("5"));
  EXPECT_FALSE(project->SoundsPage()->SBPlaySound->isEnabled());
  project->SoundsPage()->SelectIndex(0);
  EXPECT_TRUE(project->SoundsPage()->SBAssignSound->isEnabled());
}

TEST_F(ProjectPagesTest, AnAddedSoundIsAssignedAndItsUndoRemovesIt) {
  const QString file = WriteFile("music/ding.wav", QByteArray("RIFFdata", 8));
  dialogs.fileNames = {file};
  int assigned = -1;
  pageDialogs.assignSound = [&](TAssignSoundChoice& c) {
    // The assign dialog opens once the sound is in the project, so it gets index 1, behind
    // beep.wav at 0.
    assigned = c.SoundIndex;
    EXPECT_EQ(c.FileName, file.toStdString());
    EXPECT_EQ(c.Animations.size(), 2u);
    return true;
  };
  const auto before = WrittenProject(E());
  project->SoundsPage()->SBAddSoundClick();
  ASSERT_EQ(E().Sounds.size(), 2u);
  EXPECT_EQ(E().Sounds[1]->Size, 8);
  EXPECT_EQ(assigned, 1);
  EXPECT_EQ(dialogs.fileFilters.at(0), QString::fromLatin1(TSoundsPage::kSoundFilter));
  // The folder of the chosen file is remembered under SoundDir, without the file name.
  EXPECT_EQ(ReadRegString("SoundDir", ""), Path("music").toStdString());
  EXPECT_EQ(project->SoundsPage()->LBSound->topLevelItemCount(), 2);
  ASSERT_EQ(project->Undo().kind, 5);
  project->PUUndoClick();
  EXPECT_EQ(WrittenProject(E()), before);
}

TEST_F(ProjectPagesTest, ASoundThatCannotBeReadLeavesNothingToUndo) {
  dialogs.fileNames = {Path("missing.wav")};
  project->SoundsPage()->SBAddSoundClick();
  EXPECT_EQ(E().Sounds.size(), 1u);
  // Kind 0 means no undo was recorded; a failed read must not leave an entry that would later
  // remove a sound never added.
  EXPECT_EQ(project->Undo().kind, 0);
  EXPECT_EQ(ask.messages.size(), 1u);
  EXPECT_EQ(pageDialogs.opened, 0);  // nothing to assign
}

TEST_F(ProjectPagesTest, DeletingASoundRemovesItsRowAndTheFramesReferences) {
  // The frame refers to the sound by name and index. Deleting the sound has to drop this reference
  // too, or the frame would point at index 0 of an empty list.
  auto ref = NewTuvoSound();
  ref->FileName = "beep.wav";
  ref->Index = 0;
  E().Animations[0]->Frames[0]->Sounds.push_back(std::move(ref));
  TKPF::ConfirmDeleteSound = [](const std::string&) { return true; };
  project->SoundsPage()->SelectIndex(0);
  project->SoundsPage()->SBDeleteSoundClick();
  // The hook is static and outlives the test, so it is cleared for the tests that follow.
  TKPF::ConfirmDeleteSound = nullptr;
  EXPECT_TRUE(E().Sounds.empty());
  EXPECT_TRUE(E().Animations[0]->Frames[0]->Sounds.empty());
  EXPECT_EQ(project->SoundsPage()->LBSound->topLevelItemCount(), 0);
  EXPECT_FALSE(project->SoundsPage()->SBDeleteSound->isEnabled());
}

// ---- playlists ----

TEST_F(ProjectPagesTest, ANewPlaylistIsOfferedEveryAnimationAndPlaylist) {
  // With two playlists present the proposed title is "Playlist - 3". Playlist names are wrapped in
  // << >> to tell them from animation names in the same list.
  pageDialogs.editPlaylist = [](TPlaylistChoice& f) {
    EXPECT_EQ(f.Title, "Playlist - 3");
    EXPECT_EQ(f.Available, (TStrings{"Idle", "Walk", "<<Short>>", "<<Long>>"}));
    f.Selected = {"Walk", "<<Long>>"};
    f.PlayRandom = true;
    f.Reserved = 7;
    return true;
  };
  // The argument picks the command: false adds a playlist, true modifies the selected one.
  project->PlaylistPage()->SBAddPlaylistClick(false);
  ASSERT_EQ(E().Playlists.size(), 3u);
  const TPlayList& p = *E().Playlists[2];
  EXPECT_EQ(p.Name, "Playlist - 3");
  EXPECT_EQ(p.Entries, (TStrings{"Walk", "<<Long>>"}));
  EXPECT_EQ(p.PlayRandom, 1);
  EXPECT_EQ(p.Reserved, 7);
  EXPECT_EQ(project->PlaylistPage()->PlayList->count(), 3);
  EXPECT_TRUE(project->IsModified());
}

TEST_F(ProjectPagesTest, APlaylistIsNeverOfferedOneThatLeadsBackToIt) {
  // Short <- Long <- Third: every length of cycle is refused.
  AddPlaylist("Third", {"<<Long>>"});
  // Rebuilds the rows from the model, so that row 2 exists for Third.
  project->PlaylistPage()->Fill();
  struct Case {
    int row;
    TStrings offered;
  } cases[] = {
      {0, {"Idle", "Walk"}},                           // Short: both others lead to it
      {1, {"Idle", "Walk", "<<Short>>"}},              // Long: Third leads to it
      {2, {"Idle", "Walk", "<<Short>>", "<<Long>>"}},  // Third: nothing leads to it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    TStrings offered;
    pageDialogs.editPlaylist = [&](TPlaylistChoice& f) {
      offered = f.Available;
      // Answering false cancels the dialog, so each case starts from the same three playlists.
      return false;
    };
    project->PlaylistPage()->PlayList->setCurrentRow(c.row);
    project->PlaylistPage()->SBAddPlaylistClick(true);
    EXPECT_EQ(offered, c.offered);
  }
  // An entry that would close a cycle is dropped even when the dialog returns it.
  project->PlaylistPage()->PlayList->setCurrentRow(0);
  // Third leads to Long, which leads to Short, and Short would contain itself. Both entries are
  // dropped and only Idle is stored.
  pageDialogs.editPlaylist = [](TPlaylistChoice& f) {
    f.Selected = {"Idle", "<<Third>>", "<<Short>>"};
    return true;
  };
  project->PlaylistPage()->SBAddPlaylistClick(true);
  EXPECT_EQ(E().Playlists[0]->Entries, TStrings{"Idle"});
}

TEST_F(ProjectPagesTest, ModifyingUnderANewTitleRenamesThePlaylistAndItsReferences) {
  project->PlaylistPage()->PlayList->setCurrentRow(0);
  pageDialogs.editPlaylist = [](TPlaylistChoice& f) {
    EXPECT_EQ(f.Title, "Short");
    EXPECT_EQ(f.Selected, TStrings{"Idle"});
    f.Title = "Brief";
    f.Selected = {"Walk"};
    return true;
  };
  project->PlaylistPage()->SBAddPlaylistClick(true);
  ASSERT_EQ(E().Playlists.size(), 2u);
  EXPECT_EQ(E().Playlists[0]->Name, "Brief");
  EXPECT_EQ(E().Playlists[0]->Entries, TStrings{"Walk"});
  // Entries refer to playlists by name, so the rename has to reach Long as well: its <<Short>>
  // becomes <<Brief>>, while Walk stays.
  EXPECT_EQ(E().Playlists[1]->Entries, (TStrings{"<<Brief>>", "Walk"}));
  EXPECT_EQ(project->PlaylistPage()->PlayList->item(0)->text(), QStringLiteral("Brief"));
}

TEST_F(ProjectPagesTest, APlaylistTitleThatIsTakenIsRefused) {
  int shown = 0;
  pageDialogs.editPlaylist = [&](TPlaylistChoice& f) {
    // The first answer differs from the existing Long only in case and is still refused, so the
    // dialog is shown a second time and Other is accepted.
    f.Title = ++shown == 1 ? "LONG" : "Other";
    return true;
  };
  project->PlaylistPage()->SBAddPlaylistClick(false);
  EXPECT_EQ(shown, 2);
  ASSERT_EQ(E().Playlists.size(), 3u);
  EXPECT_EQ(E().Playlists[1]->Name, "Long");
  EXPECT_EQ(E().Playlists[2]->Name, "Other");
}

TEST_F(ProjectPagesTest, DeletingAPlaylistRemovesItsRow) {
  project->PlaylistPage()->PlayList->setCurrentRow(1);
  project->PlaylistPage()->SBDeletePlaylistClick();
  ASSERT_EQ(E().Playlists.size(), 1u);
  EXPECT_EQ(E().Playlists[0]->Name, "Short");
  EXPECT_EQ(project->PlaylistPage()->PlayList->count(), 1);
  // The button is off after the delete even though Short is still listed.
  EXPECT_FALSE(project->PlaylistPage()->SBDeletePlaylist->isEnabled());
}

// ---- forms ----

TEST_F(ProjectPagesTest, AddingAndChangingAFormAreUndoneByteForByte) {
  const std::vector<uint8_t> designed = {4, 0, 0, 0, 1, 0, 9, 9, 0, 0, 0, 0, 0xFF, 0xFF};
  struct Case {
    const char* name;
    bool modify;
    int kind;
  } cases[] = {{"add", false, 17}, {"modify", true, 18}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Rebuilds the fixture, so both cases start from the single form with id 1 and an empty undo.
    TearDown();
    SetUp();
    int32_t offeredId = 0;
    pageDialogs.designForm = [&](TFormDesignerChoice& f) {
      offeredId = f.NextFormId;
      if (c.modify) {
        EXPECT_EQ(f.Records, test::EmptyFormRecords());
        EXPECT_EQ(f.Name, "Setup");
      }
      f.Records = designed;
      f.Name = "Chat";
      return true;
    };
    if (c.modify) project->FormsPage()->SelectIndex(0);
    const auto before = WrittenProject(E());
    project->FormsPage()->SBAddFormClick(c.modify);
    // The next id is offered in both cases but used only when adding: the new form takes 2 and
    // NextFormId moves to 3. A modified form keeps id 1 and NextFormId stays 2.
    EXPECT_EQ(offeredId, 2);
    ASSERT_EQ(project->Undo().kind, c.kind);
    const TTuvoForm& f = *E().Forms.back();
    EXPECT_EQ(f.Name, "Chat");
    EXPECT_EQ(f.Records(), designed);
    EXPECT_EQ(f.Id, c.modify ? 1 : 2);
    EXPECT_EQ(E().NextFormId, c.modify ? 2 : 3);
    EXPECT_EQ(project->FormsPage()->FormsList->item(static_cast<int>(E().Forms.size()) - 1)->text(),
              QStringLiteral("Chat"));
    project->PUUndoClick();
    EXPECT_EQ(WrittenProject(E()), before);
    EXPECT_EQ(project->FormsPage()->FormsList->item(0)->text(), QStringLiteral("Setup"));
  }
}

// Second is added at index 1 and then moves to index 0 when Setup is deleted. The form with id 9
// now sits at index 1, so an undo that trusted the recorded index alone would remove the wrong
// form. The undo is expected to change nothing.
TEST_F(ProjectPagesTest, AFormUndoActsOnlyOnTheFormItRecorded) {
  pageDialogs.designForm = [](TFormDesignerChoice& f) {
    f.Records = test::EmptyFormRecords();
    f.Name = "Second";
    return true;
  };
  project->FormsPage()->SBAddFormClick(false);
  // The first form goes: the new one moves to index 0, and another form takes index 1.
  project->FormsPage()->SelectIndex(0);
  ask.answer = UserAnswer::Yes;
  project->FormsPage()->SBDeleteFormClick();
  EXPECT_EQ(ask.questions.back(), QStringLiteral("Delete form Setup"));
  auto other = std::make_unique<TTuvoForm>();
  other->Id = 9;
  other->Name = "Other";
  E().Forms.push_back(std::move(other));
  // Taken after the delete and the insertion, so the comparison covers the undo alone.
  const auto before = WrittenProject(E());
  project->PUUndoClick();
  EXPECT_EQ(WrittenProject(E()), before);
}

TEST_F(ProjectPagesTest, PreviewAndCancelledDesigner) {
  std::vector<std::string> previewed;
  pageDialogs.previewForm = [&](TTuvoForm& f) { previewed.push_back(f.Name); };
  project->FormsPage()->SBPreviewFormClick();  // nothing selected
  EXPECT_TRUE(previewed.empty());
  project->FormsPage()->SelectIndex(0);
  project->FormsPage()->SBPreviewFormClick();
  EXPECT_EQ(previewed, std::vector<std::string>{"Setup"});
  const auto before = WrittenProject(E());
  // No designForm callback is set here, which counts as cancelling: neither the project nor the
  // undo may change.
  project->FormsPage()->SBAddFormClick(true);
  EXPECT_EQ(WrittenProject(E()), before);
  EXPECT_EQ(project->Undo().kind, 0);
}

// ---- variables ----

TEST_F(ProjectPagesTest, VariablesAreListedAndChangedThroughTheirCommands) {
  QTreeWidget& list = *project->VariablesPage()->VariableList;
  ASSERT_EQ(list.topLevelItemCount(), 2);
  EXPECT_EQ(list.topLevelItem(0)->text(0), QStringLiteral("Speed"));
  EXPECT_EQ(list.topLevelItem(0)->text(1), QStringLiteral("Number"));
  EXPECT_EQ(list.topLevelItem(0)->text(2), QStringLiteral("5"));
  EXPECT_EQ(list.topLevelItem(1)->text(1), QStringLiteral("Text"));

  pageDialogs.editVariable = [](TVariableChoice& f) {
    // An empty OldName marks a new variable; when modifying, it holds the name the variable had on
    // opening.
    EXPECT_EQ(f.OldName, "");
    f.Name = "Count";
    f.ValueType = 0;
    f.Value = "12";
    return true;
  };
  project->VariablesPage()->SBAddVariableClick(false);
  ASSERT_EQ(list.topLevelItemCount(), 3);
  EXPECT_EQ(list.topLevelItem(2)->text(2), QStringLiteral("12"));
  EXPECT_EQ(project->Undo().kind, 21);

  // Taken after Count was added, so the undo below must take back only the change to Name and keep
  // Count.
  const auto before = WrittenProject(E());
  project->VariablesPage()->SelectId(E().VariableByName("Name")->Id);
  pageDialogs.editVariable = [](TVariableChoice& f) {
    EXPECT_EQ(f.Name, "Name");
    EXPECT_EQ(f.OldName, "Name");
    EXPECT_EQ(f.ValueType, 1);
    EXPECT_EQ(f.Value, "Tuvo");
    f.Value = "Desk";
    return true;
  };
  project->VariablesPage()->SBAddVariableClick(true);
  EXPECT_EQ(list.topLevelItem(1)->text(2), QStringLiteral("Desk"));
  ASSERT_EQ(project->Undo().kind, 22);
  project->PUUndoClick();
  EXPECT_EQ(WrittenProject(E()), before);

  project->VariablesPage()->SelectId(E().VariableByName("Speed")->Id);
  ask.answer = UserAnswer::Yes;
  project->VariablesPage()->SBDeleteVariableClick();
  EXPECT_EQ(ask.questions.back(), QStringLiteral("Delete Variable Speed"));
  EXPECT_EQ(E().VariableByName("Speed"), nullptr);
  // Three rows become two: Name and Count remain.
  EXPECT_EQ(list.topLevelItemCount(), 2);
}

// ---- settings ----

TEST_F(ProjectPagesTest, TheOptionChecksAreWhatTheProjectWrites) {
  QListWidget& list = *project->SettingsPage()->CLSetting;
  ASSERT_EQ(list.count(), static_cast<int>(E().Plugins->SettingListData.size()));
  // Row i stands for option i, which is why the po constants below serve directly as row numbers.
  for (int i = 0; i < list.count(); ++i)
    EXPECT_EQ(list.item(i)->checkState() == Qt::Checked, E().OptionEnabled(i)) << i;
  list.item(poStayOnTop)->setCheckState(Qt::Checked);
  list.item(poTrayIcon)->setCheckState(Qt::Unchecked);
  EXPECT_TRUE(project->IsModified());
  const QString file = Path("saved.kpf");
  ASSERT_TRUE(E().SaveToFile(file.toStdString()));
  // Reading the file into a second editor shows that the ticks reached the disk and not just the
  // open project. The untouched poDragging must still be on.
  TKPFEditor reread;
  reread.LoadFromFile(file.toStdString());
  EXPECT_TRUE(reread.OptionEnabled(poStayOnTop));
  EXPECT_FALSE(reread.OptionEnabled(poTrayIcon));
  EXPECT_TRUE(reread.OptionEnabled(poDragging));
}

}  // namespace
}  // namespace tuvo
