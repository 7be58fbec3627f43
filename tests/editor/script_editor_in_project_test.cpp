// The script editor opened from a project window's scripts page: what reaches the
// project after OK, and that every other way out leaves it as it was.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QComboBox>
#include <QPushButton>

#include "editor/pages/scripts_page.h"
#include "editor/script_editor/parameter_panel.h"
#include "editor/script_editor/script_editor.h"
#include "model/breakpoints.h"
#include "model/script_edit/script_file.h"
#include "model/script_edit_fixtures.h"
#include "pages_test_support.h"

namespace tuvo {
namespace {

using test::Line;
using test::Tokens;

// Joins the real script editor to a real project window. The page asks for a script, the
// `editScript` hook runs the editor dialog, and `dialogs.modal` acts in the dialog in place of a
// user. Its return value is the dialog's result, so each callback ends by returning d.result().
class ScriptEditorInProjectTest : public test::PagesTest {
 protected:
  void SetUp() override {
    PagesTest::SetUp();
    // The catalogue has to be in place before an editor opens, since AddAction takes an index into
    // it. IndexOf turns an action id into that index.
    E().ActionCatalogue = std::make_shared<TActionScripts>(test::SmallCatalogue());
    pageDialogs.editScript = [](TScriptEditorChoice& c) { return RunScriptEditor(nullptr, c); };
  }
  TScriptsPage& Page() { return *project->ScriptsPage(); }
  int32_t IndexOf(int32_t id) { return ActionIndexById(E().ActionCatalogue->KPFActionList, id); }
};

TEST_F(ScriptEditorInProjectTest, ANewScriptIsAddedWithTheIdItsBreakpointUses) {
  // The id the new script should get, read before the editor opens and takes it.
  const int32_t next = E().NextScriptId;
  dialogs.modal = [&](QDialog& dlg) {
    auto& d = static_cast<TfmScriptEditor&>(dlg);
    // Without the second argument a line goes before the focused one; with true it goes to the
    // end. The lines therefore end up as 4, 28.
    d.AddAction(IndexOf(4));
    d.AddAction(IndexOf(28), true);
    // The breakpoint goes on the second line, so its Param2 is the line index 1, while Param1 is
    // the script's id. That id is given out before the script exists in the project and must still
    // fit after OK.
    d.SelectLines({1}, 1);
    d.ToggleBreakpoints();
    d.btnOK->click();
    return d.result();
  };
  Page().NewScript();
  const TTuvoScript* made = E().ScriptByName("Script_0");
  ASSERT_TRUE(made);
  EXPECT_EQ(made->Id, next);
  ASSERT_EQ(made->Lines.size(), 2u);
  EXPECT_EQ(made->Lines[0]->ActionId, 4);
  EXPECT_EQ(E().NextScriptId, next + 1);
  ASSERT_EQ(E().Breakpoints.size(), 1u);
  EXPECT_EQ(E().Breakpoints[0].MessageID, TKPFEvent::OnExecuteScript);
  EXPECT_EQ(E().Breakpoints[0].Param1, made->Id);
  EXPECT_EQ(E().Breakpoints[0].Param2, 1);
}

TEST_F(ScriptEditorInProjectTest, OkOnTheSelectedScriptStoresItsLinesThroughTheScriptCommand) {
  Page().SelectId(1);
  dialogs.modal = [&](QDialog& dlg) {
    auto& d = static_cast<TfmScriptEditor&>(dlg);
    EXPECT_EQ(d.ScriptName(), "Hello");
    EXPECT_EQ(d.Trigger(), 2);
    // Hello starts without lines, so these two are all it holds afterwards. The trigger isn't
    // touched and has to come back as the 2 it had.
    d.AddAction(IndexOf(30));
    d.AddAction(IndexOf(31), true);
    d.btnOK->click();
    return d.result();
  };
  Page().SBModifyScriptClick();
  const TTuvoScript* hello = E().ScriptById(1);
  ASSERT_TRUE(hello);
  ASSERT_EQ(hello->Lines.size(), 2u);
  EXPECT_EQ(hello->Lines[0]->ActionId, 30);
  EXPECT_EQ(hello->Lines[1]->ActionId, 31);
  EXPECT_EQ(hello->Trigger, 2);
  EXPECT_TRUE(E().Modified);
}

TEST_F(ScriptEditorInProjectTest, CancelAfterLoadingAScriptFileLeavesTheProjectAsItWas) {
  // A script file from another project whose variable this one lacks.
  TKPF source;
  // The file carries the variable along with the line that uses it, so loading has something to
  // add to a project that lacks it.
  test::AddVar(source, 1, "Mood", vtString, "happy");
  TKPFExeActionList lines;
  lines.push_back(Line(40, Tokens().Int(13, 1).Text(15, "<%Mood%>!"), "Set Text"));
  TMemoryStream file;
  WriteScriptFile(file, "Imported", 1, lines, source);
  const QString name = Path("mood.KSF");
  file.SaveToFile(name.toStdString());

  E().Modified = false;
  // The flag is cleared before this baseline is taken. The id counters are compared separately
  // below.
  const test::ProjectContent before = test::WrittenProject(E());
  const int32_t nextScript = E().NextScriptId;
  const int32_t nextVariable = E().NextVariableId;
  struct Way {
    const char* name;
    std::function<void(TfmScriptEditor&)> leave;
  } ways[] = {
      {"Cancel, not saved", [&](TfmScriptEditor& d) {
         ask.answer = UserAnswer::No;
         d.btnCancel->click();
       }},
      {"closed, not saved", [&](TfmScriptEditor& d) {
         ask.answer = UserAnswer::No;
         d.reject();
       }},
      {"OK, parameter changes not applied", [&](TfmScriptEditor& d) {
         d.SelectLines({0}, 0);
         d.PNParameter->Box(1)->setEditText("changed");
         ask.answer = UserAnswer::No;  // "Apply script changes"? No closes as Cancel
         d.btnOK->click();
       }},
  };
  // The project isn't rebuilt between the ways out, so anything one of them leaves behind also
  // spoils the checks of the next.
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    dialogs.modal = [&](QDialog& dlg) {
      auto& d = static_cast<TfmScriptEditor&>(dlg);
      dialogs.fileNames = {name};
      d.actLoadScript->trigger();
      // The variable enters the project as soon as the file is loaded, not at OK, so every refused
      // exit has to take it out again.
      EXPECT_TRUE(E().VariableByName("Mood"));
      EXPECT_EQ(d.LineText(0), "<%mood%> := <%Mood%>!");
      d.SelectLines({0}, 0);
      // A breakpoint is a second change made to the project while the dialog is open, and has to
      // be withdrawn too.
      d.ToggleBreakpoints();
      way.leave(d);
      return d.result();
    };
    Page().NewScript();
    EXPECT_FALSE(E().VariableByName("Mood"));
    EXPECT_FALSE(E().ScriptByName("Imported"));
    EXPECT_EQ(E().NextScriptId, nextScript);
    EXPECT_EQ(E().NextVariableId, nextVariable);
    EXPECT_TRUE(E().Breakpoints.empty());
    // Comparing the written project catches leftovers that the named checks above don't look at.
    EXPECT_EQ(test::WrittenProject(E()), before);
  }
}

}  // namespace
}  // namespace tuvo
