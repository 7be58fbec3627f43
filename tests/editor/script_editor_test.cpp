// The script editor window, offscreen: the catalogue tree and the line list, line
// commands, clipboard between editors, the parameter panel, script files, and what
// each way out of the dialog leaves in the project.
#include "editor/script_editor/script_editor.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include "editor/action_pictures.h"
#include "editor/project_dialogs.h"
#include "editor/script_editor/parameter_panel.h"
#include "editor_test_support.h"
#include "model/breakpoints.h"
#include "model/script_edit/script_file.h"
#include "model/script_edit/script_lines.h"
#include "model/script_tokens.h"
#include "model/script_edit_fixtures.h"
#include "util/settings.h"

namespace tuvo {
namespace {

using test::Line;
using test::Tokens;

// Takes the bytes as Latin-1, one character each, and stops at the first zero byte.
QString Q(const std::string& s) { return QString::fromLatin1(s.c_str()); }

// Gives each test a project with the small action catalogue, the variable Count (id 1) and the
// script Greet (id 2), whose three lines are a condition, a commented-out wait and the end of the
// condition. Tests open a TfmScriptEditor on it with Prepare and drive its actions directly, or
// let RunScriptEditor open it and act from `dialogs.modal`. ProjectBytes then shows whether the
// project itself has changed.
class ScriptEditorTest : public test::EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    // Both clipboards belong to the process and outlive a test; lines left by an earlier one would
    // otherwise be pasted here.
    QApplication::clipboard()->clear();
    ScriptClipboard().clear();
    editor_.ActionCatalogue = std::make_shared<TActionScripts>(test::SmallCatalogue());
    editor_.AddSystemVariables();
    test::AddVar(editor_, 1, "Count", vtInteger, "0");
    script_ = test::AddScript(editor_, 2, "Greet");
    script_->Trigger = 2;
    script_->Lines.push_back(Line(27, Tokens().Text(17, "<%Count%> > 1"), "If"));
    // The commented-out state is a flag bit (0x8000) in the action id, so the line keeps its
    // action and parameters and can be restored by clearing the bit.
    script_->Lines.push_back(Line(4 | kActionCommentedOut, Tokens().Text(16, "10"), "Wait"));
    script_->Lines.push_back(Line(29, {}, "End If"));
  }
  // Writes the project to memory, so that two states can be compared byte for byte.
  std::vector<uint8_t> ProjectBytes() {
    TMemoryStream out;
    EXPECT_TRUE(editor_.WriteProject(out, false, true, 255, false, false));
    return out.TakeBytes();
  }
  // The catalogue index of an action id in the small catalogue.
  int32_t IndexOf(int32_t id) { return ActionIndexById(editor_.ActionCatalogue->KPFActionList, id); }
  // The ids include the commented-out bit, so one comparison covers the order of the lines and
  // their comment state.
  std::vector<int32_t> Ids(const TfmScriptEditor& d) {
    std::vector<int32_t> ids;
    for (const auto& l : d.Lines()) ids.push_back(l->ActionId);
    return ids;
  }

  TKPFEditor editor_;
  TTuvoScript* script_ = nullptr;
};

TEST_F(ScriptEditorTest, OpensOnAScriptWithIndentedLinesAndCommentedOnesInGreyItalics) {
  TfmScriptEditor d;
  d.Prepare(editor_, script_);
  EXPECT_EQ(d.windowTitle(), "Script Editor");
  EXPECT_EQ(d.CBScriptName->currentText(), "Greet");
  ASSERT_EQ(d.ActionList->count(), 3);
  EXPECT_EQ(d.LineText(0), "If <%Count%> > 1");
  EXPECT_EQ(d.LineText(1), "   Wait 10");  // commented out, and still shown with its text
  EXPECT_EQ(d.LineText(2), "End If");
  EXPECT_TRUE(d.ActionList->item(1)->font().italic());
  EXPECT_EQ(d.ActionList->item(1)->foreground().color(), QColor(128, 128, 128));
  EXPECT_FALSE(d.ActionList->item(0)->font().italic());
  EXPECT_EQ(d.ActionList->item(1)->background().color(), QColor(240, 240, 240));
  // With nothing changed yet OK stays off, and with no line selected there is nothing to delete or
  // to show in the parameter panel.
  EXPECT_FALSE(d.btnOK->isEnabled());
  EXPECT_FALSE(d.actDelete->isEnabled());
  EXPECT_FALSE(d.PNParameter->isVisibleTo(&d));
  // The project's own script is not touched while the dialog edits its copy.
  d.SelectLines({0, 1, 2}, 0);
  // All lines go from the dialog's list, yet the project's script must keep its three until the
  // caller stores the result.
  d.DeleteSelected();
  EXPECT_EQ(script_->Lines.size(), 3u);
}

TEST_F(ScriptEditorTest, TheTreeOffersTheCatalogueByCategoryAndOnlyLeavesDrag) {
  // Four entries are altered, one for each rule: the first moves into a subcategory, the second
  // into another category, the third is invisible and the fourth has QC 0, which keeps it out of
  // the tree.
  editor_.ActionCatalogue = std::make_shared<TActionScripts>([] {
    TActionScripts c = test::SmallCatalogue();
    c.KPFActionList[0].SubCategory = "Play";
    c.KPFActionList[1].Category = "Time";
    c.KPFActionList[2].Invisible = 1;
    c.KPFActionList[3].QC = 0;
    return c;
  }());
  TfmScriptEditor d;
  d.Prepare(editor_, script_);
  QStringList tops;
  for (int i = 0; i < d.ScriptTree->topLevelItemCount(); ++i) tops << d.ScriptTree->topLevelItem(i)->text(0);
  EXPECT_EQ(tops, (QStringList{"Test", "Time"}));
  QTreeWidgetItem* test = d.ScriptTree->topLevelItem(0);
  ASSERT_GE(test->childCount(), 1);
  QTreeWidgetItem* play = test->child(0);
  EXPECT_EQ(play->text(0), "Play");
  ASSERT_EQ(play->childCount(), 1);
  EXPECT_EQ(play->child(0)->text(0), "Play Animation");
  // Starts at 1 because child 0 is the "Play" group, whose own leaf was checked above.
  QStringList leaves;
  for (int k = 1; k < test->childCount(); ++k) leaves << test->child(k)->text(0);
  EXPECT_FALSE(leaves.contains("Run Script"));  // invisible
  EXPECT_FALSE(leaves.contains("If"));          // not offered
  EXPECT_TRUE(leaves.contains("Else"));
  EXPECT_EQ(test->background(0).color(), QColor(240, 240, 240));

  QAbstractItemModel* model = d.ScriptTree->model();
  // Read from the inside out: first category, then its first group, then that group's first leaf.
  // This is catalogue entry 0, and that index is what the drag data carries.
  QModelIndex leaf = model->index(0, 0, model->index(0, 0, model->index(0, 0)));
  std::unique_ptr<QMimeData> data(d.ScriptTree->model()->mimeData({leaf}));
  ASSERT_TRUE(data);
  EXPECT_EQ(data->data(kActionMimeType).toInt(), 0);
  // A category gives either no data at all or data without the action format; both mean it can't
  // be dropped as a line.
  std::unique_ptr<QMimeData> none(d.ScriptTree->model()->mimeData({d.ScriptTree->model()->index(0, 0)}));
  EXPECT_FALSE(none && none->hasFormat(kActionMimeType));
}

TEST_F(ScriptEditorTest, LeavesAddLinesBeforeTheFocusedOneOrWhereTheyAreDropped) {
  TfmScriptEditor d;
  d.Prepare(editor_, script_);
  d.SelectLines({1}, 1);
  // The new line takes position 1 and pushes the old focused line down; focus and selection move
  // to the new line.
  d.AddAction(IndexOf(41));  // before the focused line
  EXPECT_EQ(Ids(d), (std::vector<int32_t>{27, 41, 4 | 0x8000, 29}));
  EXPECT_EQ(d.FocusedLine(), 1);
  EXPECT_EQ(d.SelectedLines(), (TLineSelection{1}));
  EXPECT_TRUE(d.btnOK->isEnabled());
  EXPECT_EQ(d.Lines()[1]->Name, "Set Number");
  // A new line starts with its parameters present but unset: number 0 for the variable and an
  // empty text.
  EXPECT_EQ(d.Lines()[1]->Params, std::vector<uint8_t>(Tokens().Int(14, 0).Text(16, "")));

  QMimeData drop;
  drop.setData(kActionMimeType, QByteArray::number(IndexOf(28)));
  // `at` is where the dropped line should land among the four lines already there. Dropping on a
  // row acts like dropping above it.
  struct Case {
    int row;
    TDropPlace place;
    int at;
  } cases[] = {{0, TDropPlace::Above, 0}, {0, TDropPlace::On, 0}, {0, TDropPlace::Below, 1},
               {-1, TDropPlace::End, 5}};
  for (const Case& c : cases) {
    TfmScriptEditor e;
    e.Prepare(editor_, script_);
    // Appending makes four lines, so the drop brings five and the last index is 4. The 5 in the
    // table means "at the end" and is mapped to 4 below.
    e.AddAction(IndexOf(41), true);  // the New Script menu appends
    ASSERT_EQ(e.Lines().back()->ActionId, 41);
    // The last argument says whether the drag began in this list; false means a new line is added
    // rather than lines moved.
    e.ActionList->OnDrop(&drop, c.row, c.place, false);
    ASSERT_EQ(e.Lines().size(), 5u);
    EXPECT_EQ(e.Lines()[static_cast<size_t>(c.at == 5 ? 4 : c.at)]->ActionId, 28) << c.at;
  }
  // The tree's double click adds the leaf's action.
  QTreeWidgetItem* leaf = d.ScriptTree->topLevelItem(0)->child(0);
  // The signal is emitted directly, so no mouse position is needed. `d` holds four lines by now
  // and gets a fifth.
  emit d.ScriptTree->itemDoubleClicked(leaf, 0);
  EXPECT_EQ(d.Lines().size(), 5u);
}

TEST_F(ScriptEditorTest, LineCommandsMoveCommentDeleteAndUndo) {
  TfmScriptEditor d;
  d.Prepare(editor_, script_);
  d.SelectLines({1, 2}, 1);
  EXPECT_TRUE(d.actMoveUp->isEnabled());
  // The selection already reaches the last line, so it can't go further down.
  EXPECT_FALSE(d.actMoveDown->isEnabled());
  EXPECT_FALSE(d.actCommentCode->isEnabled());  // the focused line is commented out
  EXPECT_TRUE(d.actUncommentCode->isEnabled());
  d.actMoveUp->trigger();
  EXPECT_EQ(Ids(d), (std::vector<int32_t>{4 | 0x8000, 29, 27}));
  EXPECT_EQ(d.SelectedLines(), (TLineSelection{0, 1}));
  EXPECT_EQ(d.FocusedLine(), 0);
  EXPECT_FALSE(d.actMoveUp->isEnabled());
  EXPECT_TRUE(d.actMoveDown->isEnabled());
  d.SelectLines({0, 1}, 1);
  EXPECT_TRUE(d.actCommentCode->isEnabled());
  d.actCommentCode->trigger();
  // Commenting sets the bit and doesn't toggle it: the line that was already commented out stays
  // so.
  EXPECT_EQ(Ids(d), (std::vector<int32_t>{4 | 0x8000, 29 | 0x8000, 27}));
  EXPECT_TRUE(d.actUncommentCode->isEnabled());
  d.actUncommentCode->trigger();
  EXPECT_EQ(Ids(d), (std::vector<int32_t>{4, 29, 27}));
  d.actDelete->trigger();
  EXPECT_EQ(Ids(d), (std::vector<int32_t>{27}));
  ASSERT_TRUE(d.actUndo->isEnabled());
  // There is one undo step for the whole series. Move, comment, uncomment and delete are all
  // reverted together, and nothing is left to undo after that.
  d.actUndo->trigger();  // back to before the first change
  EXPECT_EQ(Ids(d), (std::vector<int32_t>{27, 4 | 0x8000, 29}));
  EXPECT_FALSE(d.actUndo->isEnabled());

  // Dragging lines inside the list moves them.
  d.SelectLines({0}, 0);
  QMimeData dragged;
  // The data is empty because the list moves its own selected lines when the last argument of
  // OnDrop is true; only the format has to match.
  dragged.setData(kScriptLinesMimeType, QByteArray());
  d.ActionList->OnDrop(&dragged, 2, TDropPlace::Below, true);
  EXPECT_EQ(Ids(d), (std::vector<int32_t>{4 | 0x8000, 29, 27}));
  EXPECT_EQ(d.SelectedLines(), (TLineSelection{2}));
}

TEST_F(ScriptEditorTest, LinesCopiedInOneEditorPasteInAnotherAndFromTheSystemClipboard) {
  {
    TfmScriptEditor first;
    first.Prepare(editor_, script_);
    // The two lines aren't next to each other; they are pasted later as one block in the same
    // order.
    first.SelectLines({0, 2}, 0);
    first.actCut->trigger();
    EXPECT_EQ(first.Lines().size(), 1u);
    // A cut takes no snapshot of its own.
    EXPECT_FALSE(first.actUndo->isEnabled());
  }
  TTuvoScript* other = test::AddScript(editor_, 3, "Other");
  other->Lines.push_back(Line(4, Tokens().Text(16, "1"), "Wait"));
  TfmScriptEditor second;
  second.Prepare(editor_, other);
  // The first editor is already destroyed, so the lines must come from a clipboard that isn't part
  // of it.
  EXPECT_TRUE(second.actPaste->isEnabled());
  second.SelectLines({0}, 0);
  second.actPaste->trigger();
  // Pasted lines go before the focused line and become the selection, with focus on the first of
  // them.
  EXPECT_EQ(Ids(second), (std::vector<int32_t>{27, 29, 4}));
  EXPECT_EQ(second.SelectedLines(), (TLineSelection{0, 1}));
  EXPECT_EQ(second.FocusedLine(), 0);

  // Lines another editor process put on the clipboard.
  TKPFExeActionList foreign;
  foreign.push_back(Line(144, Tokens().Int(18, 1), "For"));
  // Allocated with new because the system clipboard takes ownership of the data in setMimeData.
  auto* data = new QMimeData;
  const std::vector<uint8_t> bytes = LinesToBytes(foreign);
  data->setData(kScriptLinesMimeType, QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size())));
  QApplication::clipboard()->setMimeData(data);
  // With no focused line the paste goes to the end.
  second.SelectLines({}, -1);
  second.actPaste->trigger();
  EXPECT_EQ(Ids(second).back(), 144);
  // Damaged bytes fall back to this program's own copy.
  auto* bad = new QMimeData;
  // The length is given because the bytes contain zeros, where a plain string would end.
  bad->setData(kScriptLinesMimeType, QByteArray("\x05\x00\x00\x00", 4));
  QApplication::clipboard()->setMimeData(bad);
  const size_t before = second.Lines().size();
  second.actPaste->trigger();
  // Two more lines are the pair cut in the first editor. The foreign "For" line never became part
  // of this program's own copy, or the count would grow by one.
  EXPECT_EQ(second.Lines().size(), before + 2);
}

TEST_F(ScriptEditorTest, TheParameterPanelShowsTheFocusedLineAndApplyWritesIt) {
  script_->Lines.push_back(Line(41, Tokens().Int(14, 1).Text(16, "2"), "Set Number"));
  TfmScriptEditor d;
  d.Prepare(editor_, script_);
  d.SelectLines({3}, 3);
  ASSERT_TRUE(d.PNParameter->isVisibleTo(&d));
  EXPECT_EQ(d.PNParameter->HintLabel()->text(), "Set Number hint");
  EXPECT_EQ(d.PNParameter->RowLabel(0)->text(), "Variable");
  EXPECT_EQ(d.PNParameter->Box(0)->currentText(), "<%Count%>");
  EXPECT_EQ(d.PNParameter->Box(1)->currentText(), "2");
  // The action has two parameters, so the third row stays hidden.
  EXPECT_FALSE(d.PNParameter->Box(2)->isVisibleTo(&d));
  EXPECT_FALSE(d.PNParameter->ApplyButton()->isEnabled());
  // A variable may be typed by its bare name. Applying turns "count * 3" into "<%count%> * 3",
  // keeping the letter case as typed, and leaves the variable row at id 1.
  d.PNParameter->Box(1)->setEditText("count * 3");
  EXPECT_TRUE(d.PNParameter->ApplyButton()->isEnabled());
  d.PNParameter->ApplyButton()->click();
  EXPECT_EQ(d.Lines()[3]->Params, std::vector<uint8_t>(Tokens().Int(14, 1).Text(16, "<%count%> * 3")));
  EXPECT_EQ(d.LineText(3), "<%count%> := <%count%> * 3");
  // Apply goes off again because box and line agree; OK goes on because the script now differs.
  EXPECT_FALSE(d.PNParameter->ApplyButton()->isEnabled());
  EXPECT_TRUE(d.btnOK->isEnabled());
  EXPECT_TRUE(ask.messages.empty());

  // A condition without a comparison is refused with a message and stored empty.
  d.SelectLines({0}, 0);
  // A variable on its own compares nothing. The message shows it already wrapped in its markers,
  // so the name is recognised before the condition is checked.
  d.PNParameter->Box(0)->setEditText("Count");
  d.ApplyParameters();
  ASSERT_EQ(ask.messages.size(), 1u);
  EXPECT_EQ(ask.messages[0], "<%Count%> is not valid boolean expression");
  EXPECT_EQ(d.Lines()[0]->Params, std::vector<uint8_t>(Tokens().Text(17, "")));
  EXPECT_EQ(d.lblError->text(), "Invalid boolean expression");
  const QImage error = DM().ImageList.Icon(iiLineError).pixmap(16).toImage();
  const QImage fine = DM().ImageList.Icon(iiLineOk).pixmap(16).toImage();
  // If the two pictures were equal, the icon checks below would pass whatever the list showed.
  ASSERT_NE(error, fine);
  EXPECT_EQ(d.ActionList->item(0)->icon().pixmap(16).toImage(), error);
  EXPECT_EQ(d.ActionList->item(2)->icon().pixmap(16).toImage(), fine);
}

TEST_F(ScriptEditorTest, ABrowseButtonFillsAColourRow) {
  editor_.ActionCatalogue = std::make_shared<TActionScripts>([] {
    TActionScripts c = test::SmallCatalogue();
    // The added action has a single colour parameter, the kind of row that gets a browse button.
    c.KPFActionList.push_back(test::Item(80, "Pen Colour", "Pen __0", "Colour", "26"));
    return c;
  }());
  script_->Lines.push_back(Line(80, Tokens().Int(26, 0), "Pen Colour"));
  // The pickers are shared by the whole process, so the original set is kept and put back at the
  // end.
  TParameterPickers saved = ParameterPickers();
  // Answers for the colour dialog: it sets the value and returns true for OK.
  ParameterPickers().Colour = [](QWidget*, int32_t& colour) {
    colour = 0x00FF8040;
    return true;
  };
  TfmScriptEditor d;
  d.Prepare(editor_, script_);
  d.SelectLines({3}, 3);
  // The browse button serves the row being edited, so a row has to be entered before it is
  // clicked.
  d.PNParameter->EnterRow(0);
  EXPECT_FALSE(d.PNParameter->BrowseButton()->isHidden());
  d.PNParameter->BrowseClick();
  d.ApplyParameters();
  // The picked number must come back from the row's text unchanged.
  EXPECT_EQ(d.Lines()[3]->Params, std::vector<uint8_t>(Tokens().Int(26, 0x00FF8040)));
  ParameterPickers() = saved;
}

TEST_F(ScriptEditorTest, ANewScriptKeepsItsIdAndBreakpointsOnOkAndGivesThemBackOnCancel) {
  // Fixes the id the new script will take: opening the dialog uses 4 and moves the counter to 5.
  editor_.NextScriptId = 4;
  TScriptEditorChoice choice;
  // `Script` is left unset, which asks the editor for a new script.
  choice.Editor = &editor_;
  dialogs.modal = [&](QDialog& dlg) {
    auto& d = static_cast<TfmScriptEditor&>(dlg);
    EXPECT_EQ(d.CBScriptName->currentText(), "Script_0");
    EXPECT_EQ(d.ScriptId(), 4);
    EXPECT_EQ(editor_.NextScriptId, 5);
    d.AddAction(IndexOf(41));
    d.AddAction(IndexOf(29), true);
    d.SelectLines({1}, 1);
    d.actToggleBreakpoint->trigger();
    // A line with a breakpoint is drawn in red.
    EXPECT_EQ(d.ActionList->item(1)->foreground().color(), QColor(255, 0, 0));
    d.btnOK->click();
    return d.result();
  };
  ASSERT_TRUE(ProjectDialogs().EditScript(nullptr, choice));
  EXPECT_EQ(choice.Name, "Script_0");
  EXPECT_EQ(choice.Lines.size(), 2u);
  // What the chooser then does: the script is added with the id its breakpoint names.
  const int32_t id = editor_.AddScript(choice.Name, "", &choice.Lines, choice.Trigger);
  // AddScript has to give out 4, the id the dialog worked under, or the breakpoint would point to
  // another script.
  EXPECT_EQ(id, 4);
  EXPECT_EQ(BreakPointIndexOf(editor_.Breakpoints, 4, 1), 0);

  // Cancelled: the id goes back, and no breakpoint is left for the next script to take.
  const std::vector<uint8_t> before = ProjectBytes();
  dialogs.modal = [&](QDialog& dlg) {
    auto& d = static_cast<TfmScriptEditor&>(dlg);
    EXPECT_EQ(d.ScriptId(), 5);
    d.AddAction(IndexOf(41));
    d.SelectLines({0}, 0);
    d.ToggleBreakpoints();
    ask.answer = UserAnswer::No;  // "Save script"? No
    d.btnCancel->click();
    return d.result();
  };
  TScriptEditorChoice cancelled;
  cancelled.Editor = &editor_;
  EXPECT_FALSE(ProjectDialogs().EditScript(nullptr, cancelled));
  // The counter is back at 5, and the one breakpoint left is that of the first script.
  EXPECT_EQ(editor_.NextScriptId, 5);
  EXPECT_EQ(editor_.Breakpoints.size(), 1u);
  EXPECT_EQ(ProjectBytes(), before);
}

TEST_F(ScriptEditorTest, OkRefusesABadNameAndAsksAboutParametersNotApplied) {
  TfmScriptEditor d;
  d.Prepare(editor_, script_);
  // A name that starts with a digit is refused: the message appears and the dialog stays open.
  d.CBScriptName->setEditText("1st");
  d.btnOK->click();
  EXPECT_EQ(ask.messages, (std::vector<QString>{"Invalid script name"}));
  EXPECT_NE(d.result(), QDialog::Accepted);

  d.CBScriptName->setEditText("Greet2");
  d.SelectLines({1}, 1);
  // The text is changed but not applied, so OK first has to ask what to do with it.
  d.PNParameter->Box(0)->setEditText("25");
  ask.answer = UserAnswer::Cancel;
  // Cancel at that question returns to the dialog with the edit still in the box. The second click
  // asks again, and Yes applies the 25 before closing.
  d.btnOK->click();
  EXPECT_EQ(ask.questions, (std::vector<QString>{"Apply script changes"}));
  EXPECT_NE(d.result(), QDialog::Accepted);
  ask.answer = UserAnswer::Yes;
  d.btnOK->click();
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_EQ(d.ScriptName(), "Greet2");
  EXPECT_EQ(d.Lines()[1]->Params, std::vector<uint8_t>(Tokens().Text(16, "25")));
  EXPECT_EQ(d.Trigger(), 0);  // set by the caller; the dialog leaves it
}

TEST_F(ScriptEditorTest, ScriptFilesSaveAndLoadWithTheirVariables) {
  TfmScriptEditor d;
  d.Prepare(editor_, script_);
  // Index 2 in the event box stands for trigger 2, the value expected in the file and after
  // loading.
  d.CBScriptEvents->setCurrentIndex(2);
  const QString file = Path("scripts/greet");
  QDir().mkpath(Path("scripts"));
  // The name has no extension; the editor adds ".KSF", as the file read below shows.
  dialogs.fileNames = {file};
  d.actSaveScript->trigger();
  EXPECT_EQ(dialogs.fileFilters, (std::vector<QString>{"Screen Tuvo Script Files (*.KSF)|*.KSF"}));
  TMemoryStream expected;
  // The expected bytes come from the same writer, so this checks which name, trigger and lines the
  // editor passes on, not the file format.
  WriteScriptFile(expected, "Greet", 2, d.Lines(), editor_);
  EXPECT_EQ(ReadFile(file + ".KSF"), QByteArray(reinterpret_cast<const char*>(expected.Memory()),
                                                 int(expected.Size())));
  // The folder of the saved script is remembered in the settings.
  EXPECT_EQ(Q(ReadRegString("ScriptsDir", "")), QFileInfo(file).absolutePath());

  // Into another project: the variable it lacks is added, taken back on Cancel.
  TKPFEditor target;
  target.ActionCatalogue = editor_.ActionCatalogue;
  // Id 1 is taken in the target by another variable, while Count has id 1 in the project the file
  // came from.
  test::AddVar(target, 1, "Other", vtString, "x");
  // The baseline for the check after cancelling, written before an editor has opened on the
  // target.
  const std::vector<uint8_t> before = [&] {
    TMemoryStream out;
    EXPECT_TRUE(target.WriteProject(out, false, true, 255, false, false));
    return out.TakeBytes();
  }();
  const int32_t nextId = target.NextVariableId;
  {
    TfmScriptEditor e;
    // No script is given, so this editor works on a new one; name, trigger and lines come from the
    // file.
    e.Prepare(target, nullptr);
    dialogs.fileNames = {file + ".KSF"};
    e.actLoadScript->trigger();
    EXPECT_EQ(e.CBScriptName->currentText(), "Greet");
    EXPECT_EQ(e.Trigger(), 2);
    ASSERT_EQ(e.Lines().size(), 3u);
    EXPECT_TRUE(e.btnOK->isEnabled());
    const TTuvoVariable* count = target.VariableByName("Count");
    ASSERT_TRUE(count);
    EXPECT_EQ(e.LineText(0), "If <%Count%> > 1");
    // No to the question about saving, so reject() must undo the variable that loading added,
    // including the id it used up.
    ask.answer = UserAnswer::No;
    e.reject();  // the window's close box or Escape
  }
  EXPECT_FALSE(target.VariableByName("Count"));
  EXPECT_EQ(target.NextVariableId, nextId);
  EXPECT_EQ([&] {
    TMemoryStream out;
    EXPECT_TRUE(target.WriteProject(out, false, true, 255, false, false));
    return out.TakeBytes();
  }(), before);

  // A damaged file says so and changes nothing.
  QByteArray bytes = ReadFile(file + ".KSF");
  // Cutting off the last three bytes leaves a file that starts correctly but can't be read to its
  // end.
  const QString broken = WriteFile("scripts/broken.KSF", bytes.left(bytes.size() - 3));
  TfmScriptEditor e;
  e.Prepare(target, nullptr);
  // A line of its own, so the test can tell that a failed load keeps the lines already there.
  e.AddAction(IndexOf(28));
  dialogs.fileNames = {broken};
  ask.messages.clear();
  e.actLoadScript->trigger();
  EXPECT_EQ(ask.messages, (std::vector<QString>{"Error in loading file " + broken}));
  EXPECT_EQ(e.Lines().size(), 1u);
  EXPECT_FALSE(target.VariableByName("Count"));
}

TEST_F(ScriptEditorTest, TheNameBoxSwitchesScriptsAndOffersNoneOrANewOne) {
  TTuvoScript* other = test::AddScript(editor_, 3, "Other");
  other->Trigger = 5;
  other->Lines.push_back(Line(28, {}, "Else"));
  // The request as the chooser passes it: script id 2 plus 2.
  int32_t tag = 4;
  std::vector<std::string> names;
  TfmScriptEditor d;
  d.RequestingTag = &tag;
  d.OnNameChange = [&](const std::string& n) { names.push_back(n); };
  // The caller fills the name list before Prepare, which then only has to show the current name.
  d.CBScriptName->addItems({"[Select None]", "[Create New Script]", "Greet", "Other"});
  d.Prepare(editor_, script_);
  // Choosing another name loads that script's lines, id and trigger in place of the ones shown.
  d.NameChosen("Other");
  EXPECT_EQ(Ids(d), (std::vector<int32_t>{28}));
  EXPECT_EQ(d.ScriptId(), 3);
  EXPECT_EQ(d.Trigger(), 5);

  d.NameChosen("[Select None]");
  EXPECT_TRUE(d.Lines().empty());
  // With no script chosen there is nothing to edit, so the event box, the list and the menu for
  // new lines are switched off.
  EXPECT_FALSE(d.CBScriptEvents->isEnabled());
  EXPECT_FALSE(d.ActionList->isEnabled());
  EXPECT_FALSE(d.actNewScript->isEnabled());

  const int32_t next = editor_.NextScriptId;
  d.NameChosen("[Create New Script]");
  // The caller's tag changes at once, whereas the new script is set up a little later from the
  // event loop, so the next check waits for its id for up to five seconds.
  EXPECT_EQ(tag, 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return d.ScriptId() == next; }, 5000));
  EXPECT_TRUE(d.ActionList->isEnabled());
  EXPECT_EQ(d.CBScriptName->currentText(), "Script_0");
  d.CBScriptName->setEditText("Renamed");
  // Typing in the name box reaches the caller too, not only choosing from the list.
  EXPECT_EQ(names.back(), "Renamed");
  EXPECT_TRUE(d.btnOK->isEnabled());
  ask.answer = UserAnswer::No;
  d.reject();
  // Rejecting gives the id of the unused new script back.
  EXPECT_EQ(editor_.NextScriptId, next);
}

}  // namespace
}  // namespace tuvo

namespace tuvo {
namespace {

TEST_F(ScriptEditorTest, OkOnAScriptHandsBackWhatTheScriptCommandThenStores) {
  std::vector<uint8_t> codes;
  // Records the commands the project sends, to show that the dialog sends none and that storing
  // the script sends exactly one.
  editor_.OnCommand = [&](const void*, uint8_t code, const CommandParam&, const CommandParam&) {
    codes.push_back(code);
  };
  std::vector<std::string> names;
  TScriptEditorChoice choice;
  choice.Editor = &editor_;
  choice.Script = script_;
  choice.Names = {"[Select None]", "[Create New Script]", "Greet"};
  choice.Trigger = script_->Trigger;
  choice.OnNameChange = [&](const std::string& n) { names.push_back(n); };
  const std::vector<uint8_t> before = ProjectBytes();
  dialogs.modal = [&](QDialog& dlg) {
    auto& d = static_cast<TfmScriptEditor&>(dlg);
    EXPECT_EQ(d.Trigger(), 2);
    d.SelectLines({0}, 0);
    d.actDelete->trigger();
    // The event box index becomes the trigger, here 4 in place of 2.
    d.CBScriptEvents->setCurrentIndex(4);
    d.btnOK->click();
    return d.result();
  };
  ASSERT_TRUE(RunScriptEditor(nullptr, choice));
  EXPECT_EQ(names, (std::vector<std::string>{"Greet"}));  // the caller follows the name box
  // Nothing of the project changed inside the dialog.
  EXPECT_TRUE(codes.empty());
  // The dialog's deletion and new trigger are only in `choice` at this point; the project is
  // written just as before.
  EXPECT_EQ(ProjectBytes(), before);
  EXPECT_EQ(choice.Trigger, 4);
  // The caller's part: it stores the choice in the script through the project's command.
  editor_.ModifyScript(script_->Id, choice.Name, &choice.Lines, choice.Trigger, script_->Description);
  EXPECT_EQ(codes, (std::vector<uint8_t>{ecModifyScript}));
  ASSERT_EQ(script_->Lines.size(), 2u);
  EXPECT_EQ(script_->Lines[0]->ActionId, 4 | kActionCommentedOut);
  EXPECT_EQ(script_->Trigger, 4);
}

// Works with real mouse positions, whereas the earlier drop test names the row and the place
// itself.
TEST_F(ScriptEditorTest, DropsOnTheListLandAboveOnOrBelowTheLineUnderTheMouse) {
  struct Case {
    const char* name;
    int row;        // -1: below the last line
    // Near the top and in the middle the line goes before row 1; at 0.95 it goes after it, to
    // index 2.
    double within;  // where in the row's height
    size_t at;
  } cases[] = {
      {"top of a line", 1, 0.05, 1},
      {"middle of a line", 1, 0.5, 1},
      {"bottom of a line", 1, 0.95, 2},
      {"below every line", -1, 0, 3},
  };
  for (const Case& c : cases) {
    TfmScriptEditor d;
    d.Prepare(editor_, script_);
    // The list has to be shown and laid out before visualRect returns usable positions.
    d.show();
    QApplication::processEvents();
    QPoint pos;
    if (c.row >= 0) {
      const QRect r = d.ActionList->visualRect(d.ActionList->model()->index(c.row, 0));
      // The height less one keeps the point inside the row even for values near 1.
      pos = QPoint(r.center().x(), r.top() + int(c.within * (r.height() - 1)));
    } else {
      const QRect r = d.ActionList->visualRect(d.ActionList->model()->index(2, 0));
      // Twenty pixels under the last row is empty space, where a drop appends at index 3.
      pos = QPoint(r.center().x(), r.bottom() + 20);
    }
    QMimeData data;
    data.setData(kActionMimeType, QByteArray::number(IndexOf(28)));
    d.ActionList->DropAt(pos, &data, false);
    ASSERT_EQ(d.Lines().size(), 4u) << c.name;
    EXPECT_EQ(d.Lines()[c.at]->ActionId, 28) << c.name;
    EXPECT_EQ(d.ActionList->count(), 4) << c.name;
    d.hide();
  }
}

TEST_F(ScriptEditorTest, TheOptionsDialogSetsTheNamesOfASetParameter) {
  // The value is a set of bits, one for each option in order: 2 is bit 1 alone, shown as
  // "[italic]".
  script_->Lines.push_back(Line(53, Tokens().Int(30, 2), "Font"));
  TfmScriptEditor d;
  d.Prepare(editor_, script_);
  d.SelectLines({3}, 3);
  EXPECT_EQ(d.PNParameter->Box(0)->currentText(), "[italic]");
  dialogs.modal = [](QDialog& dlg) {
    auto* list = dlg.findChild<QListWidget*>("CLBOptions");
    EXPECT_TRUE(list);
    // Returns by hand when the list is missing, because the fatal ASSERT macros can't be used in a
    // lambda that returns a value.
    if (!list) return int(QDialog::Rejected);
    EXPECT_EQ(list->count(), 4);
    EXPECT_EQ(list->item(1)->checkState(), Qt::Checked);
    list->item(1)->setCheckState(Qt::Unchecked);
    list->item(0)->setCheckState(Qt::Checked);
    list->item(3)->setCheckState(Qt::Checked);
    return int(QDialog::Accepted);
  };
  d.PNParameter->EnterRow(0);
  d.PNParameter->BrowseClick();
  // The dialog's answer goes into the box only; the line itself changes when the parameters are
  // applied.
  EXPECT_EQ(d.PNParameter->Box(0)->currentText(), "[bold,strikeout]");
  EXPECT_TRUE(d.PNParameter->ApplyButton()->isEnabled());
  d.ApplyParameters();
  // Options 0 and 3 are ticked and 1 is cleared, so the number is 1 + 8 = 9.
  EXPECT_EQ(d.Lines()[3]->Params, std::vector<uint8_t>(Tokens().Int(30, 9)));
  EXPECT_EQ(d.LineText(3), "Font [bold,strikeout]");
}

}  // namespace
}  // namespace tuvo
