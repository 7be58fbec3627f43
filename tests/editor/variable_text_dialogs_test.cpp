// The variable, text, option and breakpoint dialogs: the name checks of the variable
// dialog with their messages, the text value's round trip through the text editor,
// its files, and the two plain dialogs.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "editor/dialogs/add_breakpoint.h"
#include "editor/dialogs/edit_text.h"
#include "editor/dialogs/edit_variable.h"
#include "editor/dialogs/set_of.h"
#include "editor/editor_startup.h"
#include "editor_test_support.h"
#include "model/kpf.h"
#include "model/variable_edit.h"

namespace tuvo {
namespace {

// Both texts are compared with what the dialog reports, and kDefined also serves as the key of a
// language file entry below, so it must match the dialog's own text exactly.
const char* const kInvalidName = "Invalid variable name, variable can only contain 'A'-'Z','0'-'9' and '_' character";
const char* const kDefined = "Variable name already defined";

// The project holds the system variables and one user variable, "Score", so a typed name can clash
// with either kind. Messages land in ask and modal dialogs are answered through dialogs, so no
// test waits for a user.
class VariableDialogsTest : public test::EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    project.AddSystemVariables();
    auto v = std::make_unique<TTuvoVariable>();
    v->Id = 1;
    v->Name = "Score";
    project.Variables.push_back(std::move(v));
  }
  TKPF project;
};

TEST_F(VariableDialogsTest, OpensOnANumberAndTheTypeSwitchesTheValueEditor) {
  TfmEditVariable fm;
  EXPECT_EQ(fm.windowTitle(), "Add Variable");
  EXPECT_EQ(fm.CBVariableType->currentIndex(), 0);
  EXPECT_EQ(fm.CBVariableType->itemText(1), "Text");
  // The dialog is not shown here, so isVisible would be false for its children in any case;
  // isHidden tells whether a child was hidden explicitly.
  EXPECT_FALSE(fm.edNumberDefaultValue->isHidden());
  EXPECT_TRUE(fm.edTextDefaultValue->isHidden());
  EXPECT_TRUE(fm.SBBrowseText->isHidden());
  fm.CBVariableType->setCurrentIndex(1);
  EXPECT_TRUE(fm.edNumberDefaultValue->isHidden());
  EXPECT_FALSE(fm.edTextDefaultValue->isHidden());
  EXPECT_FALSE(fm.SBBrowseText->isHidden());
  // The number editor has no limits of its own.
  fm.edNumberDefaultValue->setValue(-2147483647 - 1);
  // A spin box starts with the range 0 to 99 and clamps what it is given, so reading the extremes
  // back proves the range was widened. The lowest int is written as a subtraction because
  // 2147483648 does not fit an int.
  EXPECT_EQ(fm.edNumberDefaultValue->value(), -2147483647 - 1);
  fm.edNumberDefaultValue->setValue(2147483647);
  EXPECT_EQ(fm.edNumberDefaultValue->value(), 2147483647);
}

TEST_F(VariableDialogsTest, OkAcceptsOnlyAValidNameNoOtherVariableCarries) {
  struct Case {
    const char* what;
    const char* typed;
    const char* oldName;
    const char* message;  // nullptr: accepted
    const char* shown;    // the name edit afterwards
  };
  // Trimming comes before the checks: three blanks become an empty name and are refused as
  // invalid. "div" has valid characters but is refused as an operator word. "SCORE" clashes with
  // "Score", so names are compared without regard to case. With OldName "Score" the variable's own
  // entry does not count, which lets "score" through, while another variable's name is still
  // refused.
  const Case cases[] = {
      {"a new name, blanks trimmed", "  Lives ", "", nullptr, "Lives"},
      {"one letter", "x", "", nullptr, "x"},
      {"an empty name", "   ", "", kInvalidName, ""},
      {"a digit first", "1up", "", kInvalidName, "1up"},
      {"an underscore first", "_a", "", kInvalidName, "_a"},
      {"a blank inside", "my var", "", kInvalidName, "my var"},
      {"an operator", "div", "", kInvalidName, "div"},
      {"a user variable's name", "SCORE", "", kDefined, "SCORE"},
      {"a system variable's name", "Screen_Width", "", kDefined, "Screen_Width"},
      {"renamed to itself in other case", "score", "Score", nullptr, "score"},
      {"renamed onto another variable", "Screen_Width", "Score", kDefined, "Screen_Width"},
  };
  for (const Case& c : cases) {
    // The recorder is shared by the whole loop, so without this a message from an earlier case
    // would count in the next one.
    ask.messages.clear();
    TfmEditVariable fm;
    fm.Project = &project;
    // An empty old name stands for a variable being added, so no existing name is exempt from the
    // clash check.
    fm.OldName = c.oldName;
    fm.show();
    fm.edVariableName->setText(c.typed);
    fm.btnOK->click();
    EXPECT_EQ(fm.edVariableName->text(), c.shown) << c.what;
    if (c.message) {
      ASSERT_EQ(ask.messages.size(), 1u) << c.what;
      EXPECT_EQ(ask.messages[0], c.message) << c.what;
      // Zero is also the value of QDialog::Rejected, so the visibility check below is what tells
      // an open dialog from a cancelled one.
      EXPECT_EQ(fm.result(), 0) << c.what << ": the dialog stays open";
      EXPECT_TRUE(fm.isVisible()) << c.what;
    } else {
      EXPECT_TRUE(ask.messages.empty()) << c.what;
      EXPECT_EQ(fm.result(), QDialog::Accepted) << c.what;
    }
  }
}

TEST_F(VariableDialogsTest, CancelClosesWithoutChecking) {
  TfmEditVariable fm;
  fm.Project = &project;
  fm.show();
  // The name breaks two rules, a digit first and a blank inside, so OK would have given a message.
  fm.edVariableName->setText("9 bad");
  fm.btnCancel->click();
  EXPECT_EQ(fm.result(), QDialog::Rejected);
  EXPECT_TRUE(ask.messages.empty());
}

TEST_F(VariableDialogsTest, TheMessagesAreTranslated) {
  // The key is built from kDefined, so the entry follows the constant if its text changes.
  WriteFile("language/fr.ini", QByteArray("[Language]\r\nName=Fr\r\n[STRINGS]\r\n") + kDefined +
                                   "=D\xE9j\xE0 d\xE9"
                                   "fini\r\nAdd Variable=Ajouter\r\n");
  SetCurrentLanguageFile("fr.ini");
  // The dialog must be made after the language is chosen, since its title is already translated
  // once the constructor returns.
  TfmEditVariable fm;
  EXPECT_EQ(fm.windowTitle(), "Ajouter");
  fm.Project = &project;
  fm.edVariableName->setText("Score");
  fm.btnOK->click();
  ASSERT_EQ(ask.messages.size(), 1u);
  EXPECT_EQ(ask.messages[0], QString::fromLatin1("D\xE9j\xE0 d\xE9"
                                                 "fini"));
}

TEST_F(VariableDialogsTest, ATextValueComesBackFromTheTextEditorWithoutGrowing) {
  TfmEditVariable fm;
  fm.CBVariableType->setCurrentIndex(1);
  // The value starts without a final line break, so the first round trip shows the one change that
  // is allowed.
  fm.edTextDefaultValue->setText("Hello\r\nWorld");
  std::vector<QString> seen;
  // The hook stands in for the modal loop: it receives the dialog about to run and its return
  // value becomes the answer. The cast to a reference throws if some other dialog is opened, so a
  // wrong window cannot pass unnoticed.
  dialogs.modal = [&](QDialog& d) {
    auto& text = dynamic_cast<TfmEditText&>(d);
    seen.push_back(text.TextValue->toPlainText());
    return int(QDialog::Accepted);
  };
  fm.SBBrowseText->click();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], "Hello\nWorld") << "line breaks split the text into lines";
  // Accepting writes a CR LF after each line, the last one included, so two lines come back with
  // two breaks.
  EXPECT_EQ(fm.edTextDefaultValue->text(), "Hello\r\nWorld\r\n");
  // A final break ends the last line and does not start an empty one. "Hello\r\nWorld\r\n"
  // therefore splits into two lines again and is written back the same; otherwise a break would be
  // added at each pass.
  for (int i = 0; i < 3; ++i) fm.SBBrowseText->click();
  EXPECT_EQ(fm.edTextDefaultValue->text(), "Hello\r\nWorld\r\n");
  EXPECT_EQ(seen.back(), "Hello\nWorld");

  // The user's edit comes back; Cancel keeps the value.
  dialogs.modal = [](QDialog& d) {
    dynamic_cast<TfmEditText&>(d).TextValue->setPlainText("one\n\nthree");
    return int(QDialog::Accepted);
  };
  fm.SBBrowseText->click();
  // The empty middle line survives as a lone CR LF between the two others.
  EXPECT_EQ(fm.edTextDefaultValue->text(), "one\r\n\r\nthree\r\n");
  dialogs.modal = [](QDialog& d) {
    dynamic_cast<TfmEditText&>(d).TextValue->setPlainText("dropped");
    return int(QDialog::Rejected);
  };
  fm.SBBrowseText->click();
  EXPECT_EQ(fm.edTextDefaultValue->text(), "one\r\n\r\nthree\r\n");
}

// ---- text editor files ----------------------------------------------------------

TEST_F(VariableDialogsTest, TheTextEditorLoadsAndSavesLines) {
  TfmEditText fm;
  EXPECT_EQ(fm.windowTitle(), "Edit Text Value");
  // Line ends are mixed on purpose: CR LF and a bare LF must both split, and the last one must not
  // add an empty line.
  const QString in = WriteFile("in.txt", "first\r\nsecond\nthird\n");
  dialogs.fileNames = {in};
  fm.TBXItem2->trigger();
  EXPECT_EQ(fm.TextValue->toPlainText(), "first\nsecond\nthird");
  EXPECT_EQ(dialogs.fileFilters.back(),
            "Plain Text File|*.txt|XML File|*.xml|HTML File|*.html;*.htm;*.css|All File|*.*");

  dialogs.fileNames = {Path("out")};
  fm.TBXItem1->trigger();
  // The chosen name had no extension, so ".TXT" is appended. Lines read with mixed ends are
  // written with CR LF throughout.
  EXPECT_EQ(ReadFile(Path("out.TXT")), "first\r\nsecond\r\nthird\r\n") << "the default extension is added";
  EXPECT_EQ(dialogs.fileFilters.back(), "TXT File|*.TXT|XML File|*.XML|HTML File|*.HTM;*.HTML;*.CSS|All Files|*.*");
  dialogs.fileNames = {Path("page.html")};
  fm.TBXItem1->trigger();
  // A name that already has an extension is used as it is.
  EXPECT_EQ(ReadFile(Path("page.html")), "first\r\nsecond\r\nthird\r\n");

  // Cancelled questions change nothing.
  fm.TBXItem2->trigger();
  // No file name was supplied for these two calls, which makes the open and save questions end as
  // cancelled.
  fm.TBXItem1->trigger();
  EXPECT_EQ(fm.TextValue->toPlainText(), "first\nsecond\nthird");
  EXPECT_TRUE(ask.messages.empty());
}

TEST_F(VariableDialogsTest, TextFileErrorsAreReportedAndKeepTheText) {
  TfmEditText fm;
  fm.TextValue->setPlainText("kept");
  EXPECT_FALSE(fm.LoadFromFile(Path("missing.txt")));
  ASSERT_EQ(ask.messages.size(), 1u);
  // Only the start of the message is compared, up to the quoted path, so the wording after it may
  // vary.
  EXPECT_TRUE(ask.messages[0].startsWith("Cannot open file \"" + Path("missing.txt") + "\""))
      << ask.messages[0].toStdString();
  EXPECT_FALSE(fm.SaveToFile(Path("no/such/folder/x.txt")));
  ASSERT_EQ(ask.messages.size(), 2u);
  EXPECT_TRUE(ask.messages[1].startsWith("Cannot create file")) << ask.messages[1].toStdString();
  // Neither failure may touch the memo, so a user can try again without losing text.
  EXPECT_EQ(fm.TextValue->toPlainText(), "kept");
}

TEST_F(VariableDialogsTest, AnEmptyMemoIsAnEmptyValue) {
  TfmEditText fm;
  // A plain text edit holds one empty block even when blank, so this state has to be mapped to no
  // lines instead of one empty line.
  EXPECT_TRUE(fm.Lines().empty());
  fm.SetLines({});
  EXPECT_EQ(LinesTextValue(fm.Lines()), "");
  fm.SetLines({"a", "", "c"});
  EXPECT_EQ(fm.Lines(), (std::vector<std::string>{"a", "", "c"}));
  // 8-bit text keeps its bytes.
  fm.SetLines({"caf\xE9"});
  EXPECT_EQ(fm.Lines(), (std::vector<std::string>{"caf\xE9"}));
}

// ---- options and breakpoints -------------------------------------------------------

TEST_F(VariableDialogsTest, TheOptionsDialogIsAPlainCheckList) {
  TfmSetof fm;
  EXPECT_EQ(fm.windowTitle(), "Options");
  EXPECT_EQ(fm.size(), QSize(241, 217));
  for (const char* o : {"Bold", "Italic"}) {
    // Giving the list as parent both adds the item and hands its ownership to the list.
    auto* item = new QListWidgetItem(o, fm.CLBOptions);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  dialogs.modal = [](QDialog& d) {
    dynamic_cast<TfmSetof&>(d).CLBOptions->item(1)->setCheckState(Qt::Checked);
    return int(QDialog::Accepted);
  };
  EXPECT_EQ(Dialogs().RunModal(fm), QDialog::Accepted);
  EXPECT_EQ(fm.CLBOptions->item(0)->checkState(), Qt::Unchecked);
  EXPECT_EQ(fm.CLBOptions->item(1)->checkState(), Qt::Checked);
  fm.show();
  // Escape reaches the standard QDialog handling, which rejects; the dialog needs no code of its
  // own for it.
  QTest::keyClick(&fm, Qt::Key_Escape);
  EXPECT_EQ(fm.result(), QDialog::Rejected);
}

TEST_F(VariableDialogsTest, TheBreakpointDialogIsMadeOnceAndRunsItsStyleHandlerOnActivation) {
  EXPECT_EQ(fmAddBreakpoint(), nullptr);
  CreateLongLivedWindows();
  TfmAddBreakpoint* fm = fmAddBreakpoint();
  ASSERT_NE(fm, nullptr);
  // The second call must keep the existing dialog, since a replacement would leave earlier
  // pointers to it dangling.
  CreateLongLivedWindows();
  EXPECT_EQ(fmAddBreakpoint(), fm);
  EXPECT_EQ(fm->windowTitle(), "Add Breakpoint");
  fm->show();  // no handler attached: nothing runs
  fm->hide();
  int runs = 0;
  fm->OnBreakpointStyleChange = [&] { ++runs; };
  fm->show();
  EXPECT_EQ(runs, 1);
  fm->CBBreakpointStyle->addItems({"On Execute Script", "On Play Animation"});
  // Filling an empty combo box can itself change the current index and run the handler, so the
  // count is taken afresh before the one change under test.
  const int afterFill = runs;
  fm->CBBreakpointStyle->setCurrentIndex(1);
  EXPECT_EQ(runs, afterFill + 1);
  fm->hide();
  // The dialog outlives this test's locals unless destroyed here, and its handler refers to runs.
  // The pointer fm must not be used after this call.
  DestroyLongLivedWindows();
  EXPECT_EQ(fmAddBreakpoint(), nullptr);
}

}  // namespace
}  // namespace tuvo
