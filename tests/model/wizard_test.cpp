// The new-project wizard's templates: the command lines, name checks, what the build
// commands make of a project, where they may read and write, and the shipped templates.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "model/forms/form_objects.h"
#include "model/forms/tuvo_form.h"
#include "model/kpf_editor.h"
#include "model/wizard.h"
#include "model/xml_properties.h"
#include "util/report.h"
#include "util/stream_io.h"

namespace tuvo {
namespace {

// Checks the project wizard, from parsing one command line up to building projects from the
// template file. The build tests give a TKPFWizardItem its inputs and commands, call Run, then
// load the saved file into a fresh TKPFEditor, so they judge what reached the disk. WizardRunTest
// gives its tests a temporary folder each, with the output in a subfolder of it. Quiet swaps in a
// report handler that collects messages and puts the former one back when destroyed, so a test can
// demand that a run reported nothing.
struct Quiet {
  std::vector<std::string> messages;
  ReportHandler previous;
  Quiet() {
    // The handler holds this object's address, so a Quiet must stay where it was built for as long
    // as the handler is installed.
    previous = SetReportHandler([this](ReportKind, const std::string& t) { messages.push_back(t); });
  }
  ~Quiet() { SetReportHandler(previous); }
};

// The name ends at the first colon or underscore, further underscores split the arguments, and all
// of it is lower-cased. With a reference such as %1%, Value is that input in its own case; without
// one it is the whole line in lower case.
TEST(WizardCommandTest, LinesGiveNameArgumentsAndTheReferencedValue) {
  const TStrings values = {"First", "My Form", "http://Example.com/"};
  struct Case {
    std::string line;
    int index;
    std::string name;
    std::vector<std::string> args;
    int reference;
    std::string value;
  };
  // An unknown command gets index 0 but is still split into name and arguments. A reference past
  // the three inputs, such as 7, keeps its number and yields an empty value.
  const std::vector<Case> cases = {
      {"AddForm:%1%", 1, "addform", {}, 1, "My Form"},
      {"updateVariable_Score", 20, "updatevariable", {"score"}, -1, "updatevariable_score"},
      {"updatevariable_home_2", 20, "updatevariable", {"home", "2"}, -1, "updatevariable_home_2"},
      {"action_20_5_b1", 6, "action", {"20", "5", "b1"}, -1, "action_20_5_b1"},
      {"resizeimageobject_0:$2%", 14, "resizeimageobject", {"0"}, 2, "http://Example.com/"},
      {"copyfile_{currdir}\\a.txt_1", 23, "copyfile", {"{currdir}\\a.txt", "1"}, -1, "copyfile_{currdir}\\a.txt_1"},
      {"nosuchcommand_1", 0, "nosuchcommand", {"1"}, -1, "nosuchcommand_1"},
      {"addform:%7%", 1, "addform", {}, 7, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const TWizardCommand w = ParseWizardCommand(c.line, values);
    EXPECT_EQ(w.Index, c.index);
    EXPECT_EQ(w.Name, c.name);
    EXPECT_EQ(w.Args, c.args);
    EXPECT_EQ(w.Reference, c.reference);
    EXPECT_EQ(w.Value, c.value);
  }
  EXPECT_EQ(WizardCommandIndex("updatevariable"), 20);
  EXPECT_EQ(WizardCommandIndex("includefile"), 25);
}

// A name starts with a letter and goes on with letters, digits or underscores. The accented letter
// shows that letters outside ASCII are refused too.
TEST(WizardCommandTest, FormNamesAreIdentifiers) {
  for (const char* valid : {"a", "myform", "Form_2", "x_"}) EXPECT_FALSE(IsInvalidName(valid)) << valid;
  for (const char* invalid : {"", "1form", "_a", "my form", "a-b", "é"}) EXPECT_TRUE(IsInvalidName(invalid)) << invalid;
}

class WizardRunTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  Quiet quiet;
  // The trailing slash lets callers append a relative name directly.
  std::string Folder() const { return dir.path().toStdString() + "/"; }
  // Creates the parent folders first, because opening a QFile for writing does not. The file is
  // flushed and closed when f goes out of scope, so the content is on disk once the caller has the
  // path.
  std::string Write(const QString& name, const QByteArray& bytes) {
    const QString p = dir.filePath(name);
    QDir().mkpath(QFileInfo(p).absolutePath());
    QFile f(p);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return p.toStdString();
  }
  // Makes the out folder on the way, which does no harm when it exists already. OpenDocument is
  // left unset; a test that needs it fills it in on its copy.
  TWizardRunContext Context() const {
    TWizardRunContext c;
    c.EditorFolder = Folder();
    c.TargetFolder = Folder() + "out/";
    QDir().mkpath(QString::fromStdString(c.TargetFolder));
    return c;
  }
  static bool Exists(const std::string& f) { return QFile::exists(QString::fromStdString(f)); }
};

// Validation goes on after a failure and a later message replaces an earlier one: with "" and
// "2nd" both wrong, the second form's message comes back. Blank text inputs pass, and inputs
// missing from the list count as blank.
TEST_F(WizardRunTest, ValidationNamesTheLastFailingFormInput) {
  TKPFWizardItem item(Folder());
  item.EditList = {{"Form name", kInputFormName, ""}, {"Other", kInputText, ""}, {"Second form", kInputFormName, ""}};
  EXPECT_EQ(item.Validate({"ok", "", "fine"}), "");
  EXPECT_EQ(item.Validate({"", "", "fine"}), "Form name cannot be blank");
  EXPECT_EQ(item.Validate({"", "", "2nd"}), "Second form is invalid");
  EXPECT_EQ(item.Validate({}), "Second form cannot be blank");
}

TEST_F(WizardRunTest, CommandsBuildFormsScriptsAndVariables) {
  TKPFWizardItem item(Folder());
  auto v = std::make_unique<TTuvoVariable>();
  v->Id = 1;
  v->Name = "Width";
  // The variable has to be in the editor before Run, since updatevariable_width sets an existing
  // variable by name, without regard to case.
  item.Editor->Variables.push_back(std::move(v));
  item.Editor->NextScriptId = 4;
  // Order matters here, as each command works on what earlier ones left behind: objects go to the
  // form just added, getformwidth supplies the value updatevariable stores, and each newaction is
  // filled by the action line and then committed by addaction. The unknown command at the end is
  // passed over without a report.
  item.BuildCommand = {"addform:%0%",     "addeditobject",  "addbuttonobject", "saveform",
                       "getformwidth",    "updatevariable_width", "newstartupscript", "newaction",
                       "action_20_5_b1",  "addaction",      "newaction",       "action_39",
                       "addaction",       "unknowncommand"};
  const std::string target = Folder() + "out/made.kpf";
  item.Run(target, {"Greeter"}, Context());
  // The streamed text is evaluated only when the check fails, so front() is not reached on an
  // empty list.
  EXPECT_TRUE(quiet.messages.empty()) << quiet.messages.front();

  TKPFEditor back;
  back.LoadFromFile(target);
  ASSERT_EQ(back.Forms.size(), 1u);
  const TTuvoForm& form = *back.Forms[0];
  EXPECT_EQ(form.Name, "Greeter");
  EXPECT_EQ(form.Id, 1);
  EXPECT_EQ(back.NextFormId, 2);
  const TFormStreamContent& content = form.Content();
  // The commands add two objects, so the form already held one, and the edit box and button follow
  // it at 1 and 2.
  ASSERT_EQ(content.Objects.size(), 3u);
  ASSERT_NE(content.FormObject, nullptr);
  const int32_t width = content.FormObject->Width;
  EXPECT_EQ(content.Objects[1]->Kind(), okEdit);
  EXPECT_EQ(content.Objects[1]->Left, 2);
  EXPECT_EQ(content.Objects[1]->Top, 4);
  // The sizes derive from the form's width. At a width of 200 the edit box spans 2 to 157 and the
  // button 160 to 195, leaving a gap of 3 and a right margin of 5.
  EXPECT_EQ(content.Objects[1]->Width, width - 45);
  EXPECT_EQ(content.Objects[2]->Kind(), okButton);
  EXPECT_EQ(content.Objects[2]->Left, width - 40);
  EXPECT_EQ(content.Objects[2]->Width, 35);
  EXPECT_EQ(content.Objects[2]->GetCaption(), "Go");
  ASSERT_NE(back.VariableByName("width"), nullptr);
  EXPECT_EQ(back.VariableByName("width")->AsInteger(), width);

  const TTuvoScript* script = back.ScriptByName("showform");
  ASSERT_NE(script, nullptr);
  EXPECT_EQ(script->Id, 5);  // the counter 4, plus one
  EXPECT_EQ(script->Description, "Show Form");
  EXPECT_EQ(script->Trigger, stStartup);
  EXPECT_GT(back.NextScriptId, 5);
  ASSERT_EQ(script->Lines.size(), 2u);
  EXPECT_EQ(script->Lines[0]->ActionId, 20);
  // A plain argument becomes four bytes, lowest first, and one with a b prefix a single byte: 5
  // and b1 give 5, 0, 0, 0, 1.
  EXPECT_EQ(script->Lines[0]->Params, (std::vector<uint8_t>{5, 0, 0, 0, 1}));
  EXPECT_EQ(script->Lines[1]->ActionId, 39);
  EXPECT_TRUE(script->Lines[1]->Params.empty());
}

TEST_F(WizardRunTest, TemplatesComeFromTheTemplatesFolderAndCopiesStayInside) {
  // A base project in the templates folder.
  {
    TKPFEditor base;
    auto a = NewTuvoEvent();
    a->Id = 3;
    a->Name = "Stand";
    base.Animations.push_back(std::move(a));
    TMemoryStream s;
    ASSERT_TRUE(base.WriteProject(s, false, true, 255, false, false));
    QDir().mkpath(dir.filePath("templates"));
    s.SaveToFile(Folder() + "templates/base.kpf");
  }
  Write("templates/readme.txt", "read me");
  Write("templates/pics/a.gif", "A");
  Write("templates/pics/b.gif", "B");
  Write("secret.txt", "not for templates");
  const std::string target = Folder() + "out/made.kpf";

  TKPFWizardItem item(Folder());
  // The three commands read from the templates folder in different ways: loadtemplate takes a name
  // relative to it, while the other two spell out the path through {currdir}. In copyfile, 0 picks
  // the input that holds the destination folder and copied/ is the subfolder below it.
  item.BuildCommand = {"loadtemplate_base.kpf", "includefile_{currdir}/templates/readme.txt",
                       "copyfile_{currdir}/templates/pics/*.gif_0_copied/"};
  QDir().mkpath(dir.filePath("dest/copied"));
  item.Run(target, {Folder() + "dest"}, Context());
  TKPFEditor back;
  back.LoadFromFile(target);
  ASSERT_EQ(back.Animations.size(), 1u);
  EXPECT_EQ(back.Animations[0]->Name, "Stand");
  EXPECT_TRUE(Exists(Folder() + "out/readme.txt"));
  EXPECT_TRUE(Exists(Folder() + "dest/copied/a.gif"));
  EXPECT_TRUE(Exists(Folder() + "dest/copied/b.gif"));

  // Anything that would reach outside stops the run before anything is saved.
  const std::vector<TStrings> refused = {
      {"loadtemplate_../secret.txt"},
      {"includefile_{currdir}/secret.txt"},
      {"includefile_{currdir}/templates/../secret.txt"},
      {"copyfile_/etc/passwd_0"},
      {"copyfile_{currdir}/templates/readme.txt_0_../../escape/"},
      {"loadtemplate_missing.kpf"},
      {"addeditobject"},  // no form yet
  };
  // A fresh item for each case keeps one failed run from affecting the next.
  for (const auto& commands : refused) {
    SCOPED_TRACE(commands.front());
    TKPFWizardItem bad(Folder());
    bad.BuildCommand = commands;
    const std::string badTarget = Folder() + "out/refused.kpf";
    EXPECT_THROW(bad.Run(badTarget, {Folder() + "dest"}, Context()), std::exception);
    EXPECT_FALSE(Exists(badTarget));
  }
  // An included file lands in the out folder under its own name, as readme.txt did, so this is
  // where a wrongly accepted secret.txt would appear.
  EXPECT_FALSE(Exists(Folder() + "out/secret.txt"));
}

// The number after shellexecute picks an input. The shell path is skipped without ending the run,
// so the mail address after it still arrives.
TEST_F(WizardRunTest, OnlyWebAndMailAddressesAreOpened) {
  std::vector<std::string> opened;
  TWizardRunContext c = Context();
  // The callback only records, so the test starts no browser or mail program.
  c.OpenDocument = [&](const std::string& t) { opened.push_back(t); };
  TKPFWizardItem item(Folder());
  item.BuildCommand = {"shellexecute_0", "shellexecute_1", "shellexecute_2"};
  item.Run(Folder() + "out/x.kpf", {"https://example.com/", "/bin/sh", "mailto:a@example.com"}, c);
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.com/", "mailto:a@example.com"}));
}

TEST(WizardTemplatesTest, ATemplateFileGivesItsTemplatesAndABrokenOneIsAnError) {
  TKPFWizard wizard;
  // List entries are the numbered elements l0 and l1, with their number in Count. The second
  // template has no lists at all and still loads, with empty ones.
  wizard.LoadFromXml(R"(<data PropFormat="node"><TKPFWizard><WizardList>
      <o><Caption>One</Caption><EditList><o><Caption>Name</Caption><ObjectType>editform</ObjectType>
        <DefaultValue>x</DefaultValue></o></EditList><BuildCommand Count="2"><l0>addform:%0%</l0><l1>saveform</l1>
        </BuildCommand></o>
      <o><Caption>Two</Caption></o></WizardList></TKPFWizard></data>)",
                     "/nowhere");
  ASSERT_EQ(wizard.WizardList.size(), 2u);
  EXPECT_EQ(wizard.WizardList[0]->Caption, "One");
  ASSERT_EQ(wizard.WizardList[0]->EditList.size(), 1u);
  EXPECT_EQ(wizard.WizardList[0]->EditList[0].ObjectType, "editform");
  EXPECT_EQ(wizard.WizardList[0]->BuildCommand, (TStrings{"addform:%0%", "saveform"}));
  EXPECT_TRUE(wizard.WizardList[1]->BuildCommand.empty());
  // Three separate failures share one exception type: XML that is cut off, well-formed XML without
  // the wizard element, and a file that does not exist.
  EXPECT_THROW(wizard.LoadFromXml("<data><TKPFWizard>", "/nowhere"), EReadError);
  EXPECT_THROW(wizard.LoadFromXml("<data/>", "/nowhere"), EReadError);
  EXPECT_THROW(wizard.LoadFromFile("/nowhere/template.xml", "/nowhere"), EReadError);
}

// Every shipped template, with its default inputs, makes a project that loads with
// a playable animation.
TEST(WizardTemplatesTest, EveryShippedTemplateMakesAProjectThatLoads) {
  Quiet quiet;
  const std::string bin = std::string(TUVO_BINARY_DIR) + "/bin/";
  TKPFWizard wizard;
  wizard.LoadFromFile(bin + "lib/template.xml", bin);
  // Without this check an empty list would skip the loop and the test would pass having tried
  // nothing.
  ASSERT_FALSE(wizard.WizardList.empty());
  QTemporaryDir dir;
  for (auto& item : wizard.WizardList) {
    SCOPED_TRACE(item->Caption);
    TStrings values;
    for (const auto& e : item->EditList) {
      // ReplaceCurrDir gets the folder without its final slash, so a default like {currdir}/x does
      // not end up with two.
      std::string v = ReplaceCurrDir(e.DefaultValue, bin.substr(0, bin.size() - 1));
      // Form names and addresses get fixed values in place of the template's default. One value is
      // pushed per input, in order, because commands refer to inputs by position.
      if (e.ObjectType == kInputFormName) v = "myform";
      if (e.ObjectType == kInputAddress) v = kDefaultWizardAddress;
      values.push_back(v);
    }
    EXPECT_EQ(item->Validate(values), "");
    TWizardRunContext c;
    c.EditorFolder = bin;
    c.TargetFolder = dir.path().toStdString() + "/";
    const std::string target = c.TargetFolder + "made.kpf";
    item->Run(target, values, c);
    TKPFEditor back;
    back.LoadFromFile(target);
    // Messages are not cleared between templates, so a report from one also fails this check for
    // those after it.
    EXPECT_TRUE(quiet.messages.empty()) << quiet.messages.front();
    ASSERT_FALSE(back.Animations.empty());
    EXPECT_FALSE(back.Animations[0]->Frames.empty());
    EXPECT_TRUE(back.BuildIcon);
    for (const auto& f : back.Forms) EXPECT_TRUE(f->ReadError().empty());
  }
}

}  // namespace
}  // namespace tuvo
