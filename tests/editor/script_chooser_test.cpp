/*
 * Tests the list of scripts in a project and the one integer through which a caller asks for a
 * script and receives the answer. The tag goes into SBAddScriptClick as a request, the script
 * editor is replaced by a callback that fills in the choice, and the tag comes out as a script id,
 * -1 for none, or unchanged or 0 after a cancel. The remaining tests change the project through
 * the scripts page and read the result from the project's model. They start from the scripts Hello
 * (id 1) and Bye (id 2).
 */
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTreeWidget>

#include "editor/pages/scripts_page.h"
#include "model/script_tokens.h"
#include "pages_test_support.h"

namespace tuvo {
namespace {

class ScriptChooserTest : public test::PagesTest {
 protected:
  TScriptsPage& Page() { return *project->ScriptsPage(); }
  std::vector<std::string> Names() const {
    std::vector<std::string> n;
    for (const auto& s : project->Project().Scripts) n.push_back(s->Name);
    return n;
  }
  // A line calling script id.
  static std::unique_ptr<TKPFExeAction> CallLine(int32_t id) {
    // The parameters are a token kind followed by the script id. The deletion test builds its
    // expected bytes in the same order.
    auto line = NewExeAction();
    line->Name = "Run script";
    line->ActionId = scRunScript;
    TMemoryStream s;
    WriteInteger(pkScript, s);
    WriteInteger(id, s);
    line->Params = s.TakeBytes();
    return line;
  }
};

enum class Answer { Ok, Cancel, SelectNone, CreateNew };

// One request and one way of answering it. `shown` false means the request must be settled without
// opening the editor, so `answer` and `typed` play no part there.
struct ChooserCase {
  const char* name;
  int32_t tag;      // in: 0 new, 1 the selected script (Hello), id + 2
  Answer answer;
  const char* typed;  // the name the editor ends with (OK and "[Create New Script]")
  bool shown;
  int32_t out;  // the tag afterwards; 100 = the id of the script made
  std::vector<std::string> names;
};

TEST_F(ScriptChooserTest, TheTagCarriesTheRequestInAndTheAnswerOut) {
  // Hello is id 1, Bye id 2; the next id is 3.
  const std::vector<std::string> both{"Hello", "Bye"};
  const ChooserCase cases[] = {
      {"new, OK", 0, Answer::Ok, "Wave", true, 100, {"Hello", "Bye", "Wave"}},
      {"new, cancelled", 0, Answer::Cancel, "", true, 0, both},
      {"edit selected, OK renames it", 1, Answer::Ok, "Hi", true, 1, {"Hi", "Bye"}},
      {"edit selected, cancelled", 1, Answer::Cancel, "", true, 1, both},
      {"choose Bye, OK", 2 + 2, Answer::Ok, "Bye", true, 2, both},
      {"choose Bye, another script picked by name", 2 + 2, Answer::Ok, "Hello", true, 1, both},
      {"choose Bye, cancelled", 2 + 2, Answer::Cancel, "", true, 0, both},
      {"choose Bye, [Select None]", 2 + 2, Answer::SelectNone, "[Select None]", true, -1, both},
      {"choose Bye, [Create New Script]", 2 + 2, Answer::CreateNew, "Fresh", true, 100, {"Hello", "Bye", "Fresh"}},
      {"choose a missing script", 9 + 2, Answer::Ok, "Bye", false, -1, both},
      {"edit without a selection", 1, Answer::Ok, "Bye", false, 1, both},
  };
  for (const ChooserCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one test, so the fixture is rebuilt by hand; a script added or renamed by
    // one case would otherwise change the ids and names of the next.
    TearDown();
    SetUp();
    int scripts = 0;
    // The case "edit without a selection" also has tag 1 but isn't shown, so it deliberately gets
    // no selection here.
    if (c.tag == 1 && c.shown) Page().SelectId(1);
    TScriptEditorChoice seen;
    // Stands in for the editor window. It copies what the chooser offered before overwriting it,
    // then hands back a name, one line and trigger 4. These are filled in even when it cancels, so
    // a cancel that stored them would show up.
    pageDialogs.editScript = [&](TScriptEditorChoice& f) {
      ++scripts;
      seen.Names = f.Names;
      seen.Name = f.Name;
      seen.Trigger = f.Trigger;
      f.Name = c.typed;
      f.Lines.push_back(NewExeAction());
      f.Trigger = 4;
      // Picking "[Create New Script]" turns the request into one for a new script while the editor
      // is open, by setting the caller's tag to 0.
      if (c.answer == Answer::CreateNew) *f.ChooserTag = 0;
      return c.answer != Answer::Cancel;
    };
    // Read before the click, since making a script moves the counter on. The 100 in the table
    // stands for this value.
    const int32_t nextId = E().NextScriptId;
    int32_t tag = c.tag;
    project->SBAddScriptClick(tag);
    EXPECT_EQ(scripts, c.shown ? 1 : 0);
    EXPECT_EQ(tag, c.out == 100 ? nextId : c.out);
    EXPECT_EQ(Names(), c.names);
    EXPECT_EQ(E().NextScriptId, c.out == 100 ? nextId + 1 : nextId);
    // Requests of 2 and above choose among existing scripts: tag 4 means id 4 - 2 = 2, so the
    // editor must open on Bye with the two bracketed entries ahead of the script names.
    if (c.tag >= 2 && c.shown) {
      ASSERT_GE(seen.Names.size(), 2u);
      EXPECT_EQ(seen.Names[0], "[Create New Script]");
      EXPECT_EQ(seen.Names[1], "[Select None]");
      EXPECT_EQ(seen.Name, "Bye");
    }
    if (c.tag == 1 && c.shown) {
      EXPECT_EQ(seen.Trigger, 2);  // Hello's trigger
    }
    // An accepted script is looked up by the id the tag returned, which proves that the lines and
    // the trigger went to that script and not to the one first asked for.
    if (c.answer == Answer::Ok && c.shown && c.out > 0) {
      const TTuvoScript* s = E().ScriptById(c.out == 100 ? nextId : c.out);
      ASSERT_NE(s, nullptr);
      EXPECT_EQ(s->Lines.size(), 1u);
      EXPECT_EQ(s->Trigger, 4);
    }
    if (c.answer == Answer::Cancel || !c.shown) {
      EXPECT_FALSE(project->IsModified());
    }
  }
}

TEST_F(ScriptChooserTest, ANewScriptNamedLikeAnotherGetsAFreeNameInsteadOfReplacingIt) {
  pageDialogs.editScript = [](TScriptEditorChoice& f) {
    // It differs from "Hello" only in case and still counts as taken, so the new script becomes
    // "hello2" and Hello keeps its description and its empty list of lines.
    f.Name = "hello";
    f.Lines.push_back(NewExeAction());
    return true;
  };
  Page().NewScript();
  EXPECT_EQ(Names(), (std::vector<std::string>{"Hello", "Bye", "hello2"}));
  EXPECT_TRUE(E().Scripts[0]->Lines.empty());
  EXPECT_EQ(E().Scripts[0]->Description, "says hello");
  EXPECT_EQ(project->Undo().kind, 19);
  // Undo removes just the new script.
  project->PUUndoClick();
  EXPECT_EQ(Names(), (std::vector<std::string>{"Hello", "Bye"}));
}

TEST_F(ScriptChooserTest, TheListShowsNameDescriptionAndTrigger) {
  QTreeWidget& list = *Page().ScriptsList;
  ASSERT_EQ(list.topLevelItemCount(), 2);
  EXPECT_EQ(list.topLevelItem(0)->text(0), QStringLiteral("Hello"));
  EXPECT_EQ(list.topLevelItem(0)->text(1), QStringLiteral("says hello"));
  EXPECT_EQ(list.topLevelItem(0)->text(2), QStringLiteral("Startup"));
  EXPECT_TRUE(Page().SBSortScript->isEnabled());
  // Numbers with no text of their own, such as 10, read the same as no trigger at all. 65535 and
  // 0x10006 show that the lookup goes beyond the small consecutive numbers.
  const std::pair<int32_t, const char*> triggers[] = {
      {0, "<none>"},      {1, "Close Application"}, {3, "Every Draw a Frame"}, {5, "Keypressed"},
      {9, "On Get Message"}, {65535, "Custom Event"}, {0x10006, "Left Click"},   {10, "<none>"}};
  for (const auto& [trigger, text] : triggers) EXPECT_EQ(TScriptsPage::TriggerText(trigger), QString::fromLatin1(text));
}

TEST_F(ScriptChooserTest, DeletingAScriptClearsEveryReferenceToIt) {
  // Script 1 is referred to from a frame, an animation event, a menu item and a line of another
  // script. The references to script 2 are controls that must survive the deletion.
  E().Animations[0]->Frames[1]->ScriptId = 1;
  E().Animations[1]->EventScripts[3] = 1;
  E().Animations[1]->EventScripts[4] = 2;
  E().Menus[3]->ScriptId = 1;
  E().Scripts[1]->Lines.push_back(CallLine(1));
  E().Scripts[1]->Lines.push_back(CallLine(2));
  Page().SelectId(1);
  ask.answer = UserAnswer::Yes;
  project->Undo().kind = 22;
  Page().SBDeleteScriptClick();
  // The first question is about deleting at all; the second comes because the script is in use,
  // and lists where.
  ASSERT_EQ(ask.questions.size(), 2u);
  EXPECT_EQ(ask.questions[0], QStringLiteral("Delete Script Hello"));
  EXPECT_TRUE(ask.questions[1].startsWith(QStringLiteral("This script is used by\r\r")));
  EXPECT_EQ(Names(), std::vector<std::string>{"Bye"});
  EXPECT_EQ(E().Animations[0]->Frames[1]->ScriptId, -1);
  EXPECT_EQ(E().Animations[1]->EventScripts[3], -1);
  EXPECT_EQ(E().Animations[1]->EventScripts[4], 2);
  EXPECT_EQ(E().Menus[3]->ScriptId, -1);
  // A call whose script is gone keeps its line; only the id in its parameters turns into -1. Bye
  // has moved to index 0 by now.
  TMemoryStream none;
  WriteInteger(pkScript, none);
  WriteInteger(-1, none);
  EXPECT_EQ(E().Scripts[0]->Lines[0]->Params, none.Bytes());
  EXPECT_NE(E().Scripts[0]->Lines[1]->Params, none.Bytes());
  EXPECT_EQ(project->Undo().kind, 0);  // nothing left to undo
  EXPECT_TRUE(project->IsModified());
}

TEST_F(ScriptChooserTest, DeletingAsksAndNoKeepsTheScript) {
  // The script is in use here, and a No must leave the reference as well as the script.
  E().Animations[0]->Frames[0]->ScriptId = 2;
  Page().SelectId(2);
  ask.answer = UserAnswer::No;
  Page().SBDeleteScriptClick();
  EXPECT_EQ(Names(), (std::vector<std::string>{"Hello", "Bye"}));
  EXPECT_EQ(E().Animations[0]->Frames[0]->ScriptId, 2);
}

TEST_F(ScriptChooserTest, SortingComparesNamesWithoutRegardToCase) {
  for (const char* n : {"beta", "Alpha", "alpha2", "Gamma"}) E().AddScript(n, "", nullptr, 0);
  ask.answer = UserAnswer::Yes;
  project->Undo().kind = 19;
  Page().actSortScriptExecute();
  // Plain byte order would put all capitals first: Alpha, Bye, Gamma, Hello, alpha2, beta.
  // Ignoring case places "beta" before "Bye" and "alpha2" right after "Alpha".
  EXPECT_EQ(Names(), (std::vector<std::string>{"Alpha", "alpha2", "beta", "Bye", "Gamma", "Hello"}));
  EXPECT_EQ(Page().ScriptsList->topLevelItem(0)->text(0), QStringLiteral("Alpha"));
  // Sorting drops the pending undo.
  EXPECT_EQ(project->Undo().kind, 0);
}

TEST_F(ScriptChooserTest, AFrameGivesItsScriptThroughTheChooser) {
  // A frame's script: its id + 2 in, the chosen id out; a frame without one asks for a new one.
  TTuvoFrame& frame = *E().Animations[0]->Frames[0];
  frame.ScriptId = 2;
  int scripts = 0;
  pageDialogs.editScript = [&](TScriptEditorChoice& f) {
    ++scripts;
    f.Name = "[Select None]";
    return true;
  };
  // Id 2 goes in as 4. The callback answers "[Select None]", which comes back as -1.
  int32_t tag = frame.ScriptId + 2;
  project->SBAddScriptClick(tag);
  EXPECT_EQ(tag, -1);
  frame.ScriptId = 7;  // a script that no longer exists
  // Id 7 goes in as 9; no such script exists, so the answer is -1 straight away.
  tag = frame.ScriptId + 2;
  project->SBAddScriptClick(tag);
  EXPECT_EQ(tag, -1);
  EXPECT_EQ(scripts, 1);  // no window for the missing one
}

}  // namespace
}  // namespace tuvo
