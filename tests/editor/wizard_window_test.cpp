// The wizard window: its pages, the checks on the way through and what Finish makes.
#include <QButtonGroup>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>

#include "editor/dialogs/wizard.h"
#include "editor_test_support.h"
#include "model/kpf_editor.h"
#include "util/settings.h"

namespace tuvo {
namespace {

// The first template has three inputs and builds a form; the second fails because the file it
// loads does not exist. Inputs are numbered from 0, so %2% is the third one, the form name.
// {currdir} becomes the folder given to the wizard, which turns the default picture into
// "editor/pic.png" below the test folder.
const char* kTemplates = R"(<data PropFormat="node"><TKPFWizard><WizardList>
  <o><Caption>Form only</Caption>
    <EditList>
      <o><Caption>Animations</Caption><ObjectType>anm</ObjectType></o>
      <o><Caption>Picture</Caption><ObjectType>edfilename</ObjectType><DefaultValue>{currdir}/pic.png</DefaultValue></o>
      <o><Caption>Form name</Caption><ObjectType>editform</ObjectType></o>
    </EditList>
    <BuildCommand Count="2"><l0>addform:%2%</l0><l1>saveform</l1></BuildCommand></o>
  <o><Caption>Broken</Caption><BuildCommand Count="1"><l0>loadtemplate_missing.kpf</l0></BuildCommand></o>
</WizardList></TKPFWizard></data>)";

class WizardWindowTest : public test::EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    WriteFile("editor/lib/template.xml", kTemplates);
    QDir().mkpath(Path("projects"));
  }
  // The wizard gets the folder above "lib" and finds lib/template.xml below it, matching the path
  // written in SetUp.
  std::string Folder() { return Path("editor").toStdString(); }
  // findChildren does not promise screen order, so the edits are sorted by their height in the
  // window and index 0 is the topmost. An index past the end gives nullptr; a negative one is not
  // handled.
  QLineEdit* Input(TfmWizard& w, int index) {
    QList<QLineEdit*> edits = w.SB->widget()->findChildren<QLineEdit*>();
    std::sort(edits.begin(), edits.end(), [](QLineEdit* a, QLineEdit* b) {
      return a->mapTo(a->window(), QPoint()).y() < b->mapTo(b->window(), QPoint()).y();
    });
    return index < edits.size() ? edits[index] : nullptr;
  }
};

TEST_F(WizardWindowTest, TheWayThroughThePagesChecksNameAndInputs) {
  TfmWizard w(Folder());
  EXPECT_EQ(w.windowTitle(), "Wizard");
  EXPECT_EQ(w.edLocation->text(), Path("editor/KPF"));
  ASSERT_EQ(w.TemplateButtons->buttons().size(), 2);
  // The first template is chosen from the start, so the user can go on without touching the
  // buttons.
  EXPECT_EQ(w.ChosenTemplate()->Caption, "Form only");
  EXPECT_FALSE(w.btnBack->isEnabled());

  w.btnNextClick();
  EXPECT_EQ(w.CurrentPage(), 0);
  ASSERT_EQ(ask.messages.size(), 1u);
  EXPECT_EQ(ask.messages[0], "Please enter the project name");

  w.edProjectName->setText("My Pet");
  w.edLocation->setText(Path("projects"));
  w.btnNextClick();
  EXPECT_EQ(w.CurrentPage(), 1);
  // The missing extension is added to the edit itself, so the user sees the final file name.
  EXPECT_EQ(w.edProjectName->text(), "My Pet.kpf");
  EXPECT_TRUE(w.btnBack->isEnabled());
  // The file input sits by its index, not below the animation panel.
  auto* panel = w.SB->widget()->findChild<TfmAddAnm*>();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->pos(), QPoint(10, 5));
  QLineEdit* picture = Input(w, 0);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->parentWidget()->pos(), QPoint(5, 59));
  EXPECT_EQ(picture->text(), Path("editor/pic.png"));
  QLineEdit* form = Input(w, 1);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->text(), "myform");

  // A form name may not begin with a digit; the page must stay and the message names the input's
  // caption.
  form->setText("2nd");
  w.btnNextClick();
  EXPECT_EQ(w.CurrentPage(), 1);
  EXPECT_EQ(ask.messages.back(), "Form name is invalid");
  form->setText("Greeter");
  w.btnNextClick();
  // This template leads from page 1 straight to page 4. Back has to take the same jump, landing on
  // 1 and not on 3.
  EXPECT_EQ(w.CurrentPage(), 4);
  EXPECT_EQ(w.btnNext->text(), "Finish");
  EXPECT_TRUE(w.rbPreview->isChecked());
  w.btnBackClick();
  EXPECT_EQ(w.CurrentPage(), 1);
  w.btnBackClick();
  EXPECT_EQ(w.CurrentPage(), 0);
  // Going forward again runs the checks a second time. The name already ends in ".kpf" and no
  // project file exists before Finish, so nothing stops the way.
  w.btnNextClick();
  w.btnNextClick();
  EXPECT_EQ(w.CurrentPage(), 4);
  // The edit is looked up afresh instead of through form, so the check holds even if the page was
  // rebuilt.
  EXPECT_EQ(Input(w, 1)->text(), "Greeter");  // the inputs were kept

  w.btnNextClick();  // Finish
  EXPECT_EQ(w.result(), QDialog::Accepted);
  // Finish also stores the chosen location in the settings.
  EXPECT_EQ(ReadRegString("KPFDir", ""), Path("projects").toStdString());
  TKPFEditor made;
  // Loading the written file proves that the build commands ran and that their result was saved,
  // not just held in memory.
  made.LoadFromFile(Path("projects/My Pet.kpf").toStdString());
  ASSERT_EQ(made.Forms.size(), 1u);
  EXPECT_EQ(made.Forms[0]->Name, "Greeter");
}

TEST_F(WizardWindowTest, AnExistingFileIsOverwrittenOnlyWhenTheUserSaysSo) {
  WriteFile("projects/x.KPF", "old");
  TfmWizard w(Folder());
  w.edProjectName->setText("x.KPF");
  w.edLocation->setText(Path("projects"));
  // Refusing must keep the first page so that another name can be typed; the same click with Yes
  // then moves on.
  ask.answer = UserAnswer::No;
  w.btnNextClick();
  EXPECT_EQ(w.CurrentPage(), 0);
  EXPECT_EQ(w.edProjectName->text(), "x.KPF");  // its extension is ".kpf" already
  ASSERT_EQ(ask.questions.size(), 1u);
  EXPECT_EQ(ask.questions[0], "File already exist, would you like to overwrite it");
  ask.answer = UserAnswer::Yes;
  w.btnNextClick();
  EXPECT_EQ(w.CurrentPage(), 1);
}

TEST_F(WizardWindowTest, AFailingTemplateSaysWhyAndMakesNothing) {
  TfmWizard w(Folder());
  // Button ids follow the order of the templates, so 1 picks "Broken".
  w.TemplateButtons->button(1)->setChecked(true);
  w.edProjectName->setText("broken");
  w.edLocation->setText(Path("projects"));
  w.btnNextClick();
  // This template has no inputs, so its page passes without checks; the missing file only matters
  // once the commands run at Finish.
  w.btnNextClick();
  ASSERT_EQ(w.CurrentPage(), 4);
  w.btnNextClick();
  EXPECT_EQ(w.result(), QDialog::Rejected);
  ASSERT_FALSE(ask.messages.empty());
  EXPECT_TRUE(ask.messages.back().contains("missing.kpf"));
  EXPECT_FALSE(QFile::exists(Path("projects/broken.kpf")));
}

TEST_F(WizardWindowTest, AMissingTemplateFileStopsTheWizard) {
  // The templates are read in the constructor, so the error arrives before there is a window to
  // show.
  EXPECT_THROW(TfmWizard(Path("nowhere").toStdString()), EReadError);
}

}  // namespace
}  // namespace tuvo
