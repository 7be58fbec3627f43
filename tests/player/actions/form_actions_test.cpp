// Script actions on dialog forms, their objects, project sounds and pop-up items.
#include "player/actions/form_actions.h"

#include <gtest/gtest.h>

#include "action_test_support.h"
#include "model/forms/form_objects.h"
#include "model/variables.h"
#include "player/actions/http_actions.h"
#include "player/forms/custom_form.h"
#include "player/player_test_support.h"

namespace tuvo {
namespace {

using testing::E;
using testing::Num;
using testing::P;
using testing::S;

// Makes an object, names it and moves it into the list, which owns it from then on. The returned
// pointer stays good while the list holds the object, even when later adds make the vector grow,
// because the object itself sits on the heap.
template <class T>
T* Add(TMyObjectList& list, const std::string& name) {
  auto o = std::make_unique<T>();
  o->Name = name;
  // Taken before the move, since o is null afterwards.
  T* raw = o.get();
  list.push_back(std::move(o));
  return raw;
}

// Builds the byte form of a one-edit form: the form object goes first, its edit after it, and the
// list is written out as a stream. The objects die with the list on return, so tests change a
// form's objects through the player. An edit nobody has touched reads "start".
std::vector<uint8_t> FormRecords(const std::string& form, const std::string& edit) {
  TMyObjectList l;
  auto* f = Add<TMyForm>(l, form);
  f->Width = 200;
  f->Height = 100;
  auto* e = Add<TMyEdit>(l, edit);
  e->Text = "start";
  e->Height = 20;
  return WriteFormStream(l);
}

// Runs script actions against a player with two forms, Form1 holding Edit1 and Form2 holding
// Other. A test builds a line through make, and the outcome shows in script variables, in the
// player's own lists and in SystemValues(), which is shared by the whole process.
class FormActions : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ResetPlayerProcess();
    e = std::make_unique<testing::RecordingPlayer>();
    e->AfterConstruction();
    AddForm(1, "Form1", "Edit1");
    AddForm(2, "Form2", "Other");
    // The menu tests look straight into e->Popup->Root, so the menu has to exist before they run.
    e->BuildPopupMenu();
    make = std::make_unique<testing::ScriptMaker>(*e, e->Runner());
    // Cleared last, so that an error left by the steps above can't be taken for one from the
    // action under test.
    SystemValues().LastError = 0;
  }
  // Windows are closed while the player that owns their forms is still alive. A form that was not
  // shown has no window, so its cast gives null and it is passed over. The script maker was given
  // the player and its runner, so it goes before them.
  void TearDown() override {
    for (const auto& f : e->Forms)
      if (auto* w = dynamic_cast<TfmCustomForm*>(f->Window.get())) w->Close();
    make.reset();
    e.reset();
  }
  // The id is what the show, hide and close actions ask for, while the name serves for finding
  // objects, as in "form2.other".
  void AddForm(int32_t id, const std::string& name, const std::string& edit) {
    auto f = std::make_unique<TTuvoForm>();
    f->Id = id;
    f->Name = name;
    f->SetRecords(FormRecords(name, edit));
    e->Forms.push_back(std::move(f));
  }
  // Adds a script of one line to the project. The parameters are encoded to bytes and then decoded
  // by the runner, which has to happen before the script can run. The reference stays valid when
  // more scripts are added, since the vector holds pointers.
  TTuvoScript& NamedScript(const std::string& name, int32_t id, int32_t action, const std::vector<testing::Tok>& toks) {
    auto s = std::make_unique<TTuvoScript>();
    s->Id = id;
    s->Name = name;
    auto line = NewExeAction();
    line->ActionId = action;
    line->Flag = 1;
    line->Params = testing::EncodeTokens(toks);
    e->Runner().DecodeLine(*line);
    s->Lines.push_back(std::move(line));
    e->Scripts.push_back(std::move(s));
    return *e->Scripts.back();
  }
  // Reads one property through the script action and returns it as text. The kind picks what the
  // name refers to: 0 an object on a form, 1 a menu item, 2 a sound, 3 the menu item whose script
  // is running. RESULT is reused by each call, so a "0" after an earlier "15" shows that a failed
  // get writes 0 and doesn't leave the old value.
  std::string Get(int32_t kind, const std::string& name, int32_t code) {
    make->Run(scGetItemProperty, {Num(kind), S(name), Num(code), make->TV("RESULT")});
    return make->Text("RESULT");
  }
  // Items added by script come in at the top, so the newest one is in front. The menu must not be
  // empty here, as front() has no meaning then.
  TPlayerMenuItem* TopItem() { return e->Popup->Root.Items.front().get(); }

  // Declared before make, so that make is destroyed first even without TearDown.
  std::unique_ptr<testing::RecordingPlayer> e;
  std::unique_ptr<testing::ScriptMaker> make;
};

// Follows a form through its three states: shown, hidden with its window kept, and closed with its
// window gone. The form's record stays in e->Forms after the close, which is why f can still be
// read.
TEST_F(FormActions, ShowHideAndCloseFollowTheFormsShownMark) {
  TTuvoForm& f = *e->Forms[0];
  make->Run(scShowForm, {Num(1), Num(0)});
  EXPECT_TRUE(f.Shown);
  auto* w = dynamic_cast<TfmCustomForm*>(f.Window.get());
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->IsVisible());
  make->Run(scHideForm, {Num(1)});
  EXPECT_FALSE(f.Shown);
  EXPECT_FALSE(w->IsVisible());

  // 0x102 is 258 and its low byte is 2, so the form is shown in mode 2 and the upper byte changes
  // nothing.
  make->Run(scShowForm, {Num(1), Num(0x102)});  // only the low byte is the mode
  make->Run(scShowForm, {Num(2), Num(0)});
  make->Run(scHideAllForms);
  EXPECT_FALSE(e->Forms[0]->Shown);
  EXPECT_FALSE(e->Forms[1]->Shown);
  EXPECT_EQ(e->VisibleFormCount(), 0);
  EXPECT_EQ(SystemValues().LastError, 0);

  make->Run(scCloseForm, {Num(1)});
  EXPECT_EQ(f.Window, nullptr);
  EXPECT_FALSE(f.Shown);
  make->Run(scShowForm, {Num(1), Num(0)});  // a closed form is gone for good
  EXPECT_EQ(f.Window, nullptr);
  EXPECT_FALSE(f.Shown);
  EXPECT_EQ(SystemValues().LastError, 1);
  // Its objects are no longer found either.
  EXPECT_EQ(Get(0, "Edit1", 0), "0");
}

// No form has the id 77. LastError is cleared on each pass, otherwise the 1 left by the first
// action would let the next two pass without having set it.
TEST_F(FormActions, FormIdsThatNameNothingSetLastError) {
  // The casts give the list a single element type, which the loop needs.
  for (int32_t action : {int32_t(scShowForm), int32_t(scHideForm), int32_t(scCloseForm)}) {
    SystemValues().LastError = 0;
    make->Run(action, {Num(77), Num(0)});
    EXPECT_EQ(SystemValues().LastError, 1) << action;
  }
  EXPECT_EQ(e->VisibleFormCount(), 0);
}

// Code 0 is the edit's text, the "start" written by FormRecords. The failed calls are mixed with
// reads of Edit1, to show that a name or code that fits nothing doesn't spill over onto another
// object.
TEST_F(FormActions, ObjectPropertiesAreReadAndSetByName) {
  // A name without a form part is looked for across the forms.
  make->Run(scSetItemProperty, {Num(0), S("Edit1"), Num(0), S("hello")});
  EXPECT_EQ(Get(0, "Edit1", 0), "hello");
  // The part before the dot names the form and the part after it the object, letter case ignored.
  EXPECT_EQ(Get(0, "form2.other", 0), "start");  // found on the form that has it
  // Numeric codes are evaluated again as integer expressions.
  make->Run(scSetItemProperty, {Num(0), S("Edit1"), Num(4), S("10+5")});
  EXPECT_EQ(Get(0, "Edit1", 4), "15");
  // Names that name nothing: a get gives 0, a set changes nothing.
  EXPECT_EQ(Get(0, "Nothing", 0), "0");
  make->Run(scSetItemProperty, {Num(0), S("Nothing"), Num(0), S("x")});
  EXPECT_EQ(Get(0, "Edit1", 0), "hello");
  // Kinds 1 and 2 have nothing to read; codes far out of range do nothing.
  EXPECT_EQ(Get(1, "Menu", 0), "0");
  EXPECT_EQ(Get(2, "s.wav", 0), "0");
  EXPECT_EQ(Get(0, "Edit1", 100000), "0");
  // A negative code is refused like one that is too large, and the text set earlier stays.
  make->Run(scSetItemProperty, {Num(0), S("Edit1"), Num(-5), S("x")});
  EXPECT_EQ(Get(0, "Edit1", 0), "hello");
  // A refused set says so in its own words, not as a missing script.
  EXPECT_EQ(SystemValues().LastError, 1);
  EXPECT_EQ(SystemValues().LastErrorText, "The property could not be set");
}

// A token counts only at the very start of the text: its value then replaces the whole text, and
// what follows the token is dropped. With NAME holding "Ann", "<%name%> and more" gives "Ann",
// while "plain <%NAME%>" comes back untouched. A variable that doesn't exist gives an empty text,
// or 0 when a number is asked for.
TEST_F(FormActions, AValueBeginningWithAVariableTokenSetsOnlyThatVariablesValue) {
  make->Variable("NAME", vtString).SetValue(TVariant(std::string("Ann")));
  EXPECT_EQ(ResolveVariableRef(*e, "<%name%> and more"), "Ann");
  EXPECT_EQ(ResolveVariableRef(*e, "<%MISSING%>"), "");
  EXPECT_EQ(ResolveVariableRef(*e, "plain <%NAME%>"), "plain <%NAME%>");
  make->Variable("COUNT").SetValue(TVariant(int32_t{42}));
  // The "x" behind the token is dropped before the number is read, so this is 42 and not a failed
  // conversion.
  EXPECT_EQ(ResolveVariableNumber(*e, "<%COUNT%>x"), 42);
  EXPECT_EQ(ResolveVariableNumber(*e, "<%NONE%>"), 0);
  EXPECT_EQ(ResolveVariableNumber(*e, "17"), 17);
  // Text that is neither a token nor a number counts as 0.
  EXPECT_EQ(ResolveVariableNumber(*e, "junk"), 0);
  // Straight through the set routine (the line's own evaluation would put the value in).
  ASSERT_TRUE(SetItemProperty(*e, 0, "Edit1", "<%NAME%> trailing", 0));
  EXPECT_EQ(Get(0, "Edit1", 0), "Ann");
}

// These actions put up with an object that can't do what is asked: neither an edit box nor a name
// that matches nothing sets LastError. That differs from scSetItemProperty, which reports a
// refused set.
TEST_F(FormActions, HtmlAndBrowserActionsReachTheObject) {
  make->Run(scSetObjectHTML, {S("Edit1"), S("<b>x</b>")});
  // The variable for the result comes first here and the object second, while the set action
  // starts with the object.
  make->Run(scGetObjectHTML, {make->TV("HTML"), S("Edit1")});
  // An edit box is no web page: whatever the form gives for code 14, the line runs.
  EXPECT_EQ(SystemValues().LastError, 0);
  for (int32_t action : {int32_t(scClearObjectHTML), int32_t(scBrowserBack), int32_t(scBrowserForward),
                         int32_t(scBrowserHome), int32_t(scBrowserStop), int32_t(scBrowserRefresh)})
    make->Run(action, {P("NoSuchObject")});
  EXPECT_EQ(SystemValues().LastError, 0);
}

// Takes one menu item through its life by property codes of kind 1: 0 adds, 4 gives the script, 1
// sets the caption, 2 enables, 6 shows and 3 removes.
TEST_F(FormActions, AMenuItemAddedByScriptRunsTheScriptCodeFourGaveIt) {
  NamedScript("Clicked", 900, scSetNumber, {make->V("CLICKS"), E("<%CLICKS%>+1")});
  // The menu may already hold items of its own, so the counts below are relative to this one.
  const size_t before = e->Popup->Root.Items.size();
  // An empty name with code 0 asks for a new item, and the value becomes its name and caption.
  make->Run(scSetItemProperty, {Num(1), S(""), Num(0), S("Extra")});
  ASSERT_EQ(e->Popup->Root.Items.size(), before + 1);
  TPlayerMenuItem* item = TopItem();
  EXPECT_EQ(item->Caption, "Extra");
  // The tag equals the number of menu records once the new one has been added.
  EXPECT_EQ(item->Tag, static_cast<int32_t>(e->Menus.size()));
  item->Click();
  EXPECT_EQ(make->Value("CLICKS"), 0);  // no script yet
  // Both lookups ignore letter case: "extra" finds the item Extra and "CLICKED" the script
  // Clicked.
  make->Run(scSetItemProperty, {Num(1), S("extra"), Num(4), S("CLICKED")});
  item->Click();
  EXPECT_EQ(make->Value("CLICKS"), 1);

  // Changes the caption but not the name, which is why the calls below still ask for "Extra".
  make->Run(scSetItemProperty, {Num(1), S("Extra"), Num(1), S("Renamed")});
  make->Run(scSetItemProperty, {Num(1), S("Extra"), Num(2), S("0")});
  make->Run(scSetItemProperty, {Num(1), S("Extra"), Num(6), S("0")});
  EXPECT_EQ(item->Caption, "Renamed");
  EXPECT_FALSE(item->Enabled);
  EXPECT_FALSE(item->Visible);
  // A name no record has does nothing; a script name no script has fails.
  make->Run(scSetItemProperty, {Num(1), S("Nobody"), Num(3), S("")});
  EXPECT_EQ(e->Popup->Root.Items.size(), before + 1);
  EXPECT_EQ(SystemValues().LastError, 0);
  // Unlike an unknown item name, an unknown script name is reported.
  make->Run(scSetItemProperty, {Num(1), S("Extra"), Num(4), S("NoScript")});
  EXPECT_EQ(SystemValues().LastError, 1);
  EXPECT_EQ(SystemValues().LastErrorText, "No script of that name");
  // Removes the item, so the pointer item must not be used after this line.
  make->Run(scSetItemProperty, {Num(1), S("Extra"), Num(3), S("")});
  EXPECT_EQ(e->Popup->Root.Items.size(), before);
}

// Kind 3 takes no name: the item is the one whose click started the script. Code 9 reads whether
// it is visible and code 11 reads its tag.
TEST_F(FormActions, InsideAMenuItemsScriptKindThreeIsThatItem) {
  NamedScript("Report", 901, scGetItemProperty, {Num(3), S(""), Num(9), make->V("VISIBLE")});
  NamedScript("Tag", 902, scGetItemProperty, {Num(3), S(""), Num(11), make->V("TAG")});
  make->Run(scSetItemProperty, {Num(1), S(""), Num(0), S("Item")});
  // Code 5 writes the tag that code 11 reads back, here 33.
  make->Run(scSetItemProperty, {Num(1), S("Item"), Num(5), S("33")});
  make->Run(scSetItemProperty, {Num(1), S("Item"), Num(4), S("Report")});
  TPlayerMenuItem* item = TopItem();
  item->Click();
  EXPECT_EQ(make->Value("VISIBLE"), 1);
  // Set directly on the item, without the lookup by name that code 4 makes.
  item->ScriptId = 902;
  item->Click();
  EXPECT_EQ(make->Value("TAG"), 33);
  // Outside a menu item's script kind 3 has nothing to read.
  EXPECT_EQ(Get(3, "", 9), "0");
}

// The match ignores letter case and doesn't stop at the first hit, so "a.wav" reaches both "a.wav"
// and "A.WAV" but leaves "b.wav" alone.
TEST_F(FormActions, SoundsOfThatNameGetTheTemporaryFile) {
  for (const char* name : {"a.wav", "A.WAV", "b.wav"}) {
    auto s = std::make_unique<TTuvoSound>();
    s->FileName = name;
    e->Sounds.push_back(std::move(s));
  }
  make->Run(scSetItemProperty, {Num(2), S("a.wav"), Num(0), S("/tmp/x.wav")});
  EXPECT_EQ(e->Sounds[0]->TempFile, "/tmp/x.wav");
  EXPECT_EQ(e->Sounds[1]->TempFile, "/tmp/x.wav");
  EXPECT_EQ(e->Sounds[2]->TempFile, "");
}

}  // namespace
}  // namespace tuvo

namespace tuvo {
namespace {

// Adds a third form with an image named Photo, and keeps a copy of the process-wide transfer
// function so that a test may put its own in place.
class FormPictures : public FormActions {
 protected:
  void SetUp() override {
    FormActions::SetUp();
    TMyObjectList l;
    auto* f = Add<TMyForm>(l, "Form3");
    f->Width = 100;
    f->Height = 100;
    Add<TMyImage>(l, "Photo");
    auto form = std::make_unique<TTuvoForm>();
    form->Id = 3;
    form->Name = "Form3";
    form->SetRecords(WriteFormStream(l));
    e->Forms.push_back(std::move(form));
    savedTransfer = HttpTransfer();
  }
  // The transfer is put back first, so a test's own function doesn't outlast the test.
  void TearDown() override {
    HttpTransfer() = savedTransfer;
    FormActions::TearDown();
  }
  // Finds the form that holds the object, then the object on it, letter case ignored. Nothing here
  // checks for null or for the type, so it may be called only while Form3 and its image are in the
  // project.
  TMyImage* Photo() { return static_cast<TMyImage*>(FindProjectForm(*e, "Photo")->FindObject("PHOTO")); }
  THttpTransfer savedTransfer;
};

// Property 21 takes a GIF and 20 a JPEG, and the second picture replaces the first. The picture is
// read again after the two refused calls, to show that the JPEG is still there.
TEST_F(FormPictures, APictureFromMemoryGoesToTheImageOfThatName) {
  // Just the head of a GIF: the signature, then width 1 and height 1 as little-endian 16-bit
  // numbers. The test compares stored bytes, so no real picture is needed.
  const std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0};
  ASSERT_TRUE(SetObjectPictureBytes(*e, "photo", 21, gif));
  EXPECT_EQ(Photo()->Image.Kind, kPictureGif);
  EXPECT_EQ(Photo()->Image.Data, gif);
  // The start and end markers of a JPEG with nothing between them.
  const std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xD9};
  ASSERT_TRUE(SetObjectPictureBytes(*e, "Photo", 20, jpeg));
  EXPECT_EQ(Photo()->Image.Kind, kPictureJpeg);
  EXPECT_EQ(Photo()->Image.Data, jpeg);
  // No object of that name, or a property that is no picture: refused, nothing changed.
  EXPECT_FALSE(SetObjectPictureBytes(*e, "Nobody", 20, gif));
  EXPECT_FALSE(SetObjectPictureBytes(*e, "Photo", 14, gif));
  EXPECT_EQ(Photo()->Image.Data, jpeg);
}

TEST_F(FormPictures, ADownloadedPictureReachesTheImageAndRunsTheSuccessScript) {
  const std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 2, 0, 2, 0};
  // The bytes are captured by copy. Another address gets the result as it was made, without Ok,
  // which counts as a failure.
  HttpTransfer() = [gif](const THttpRequestSpec& spec) {
    THttpResult r;
    if (spec.URL != "http://host/pic.gif") return r;
    r.Ok = true;
    r.Status = 200;
    r.Body = gif;
    return r;
  };
  NamedScript("Ok", 901, scSetNumber, {make->V("OKS"), E("<%OKS%>+1")});
  NamedScript("Failed", 902, scSetNumber, {make->V("FAILS"), E("<%FAILS%>+1")});
  make->Run(scDownloadPicture, {S("http://host/pic.gif"), Num(901), Num(902), S("Photo")});
  EXPECT_EQ(make->Value("OKS"), 1);
  EXPECT_EQ(make->Value("FAILS"), 0);
  EXPECT_EQ(Photo()->Image.Kind, kPictureGif);
  EXPECT_EQ(Photo()->Image.Data, gif);
  // The transfer itself succeeds here, but the picture finds no object to go to, so the error
  // script runs.
  make->Run(scDownloadPicture, {S("http://host/pic.gif"), Num(901), Num(902), S("Nobody")});
  EXPECT_EQ(make->Value("FAILS"), 1);
}

}  // namespace
}  // namespace tuvo

namespace tuvo {
namespace {

// Adds a form with a Flash object whose four download events each start a counting script. The
// transfer is replaced by one with three outcomes: a movie, a 404 from the server, and no
// connection.
class FlashDownloads : public FormActions {
 protected:
  void SetUp() override {
    FormActions::SetUp();
    TMyObjectList l;
    auto* f = Add<TMyForm>(l, "Form4");
    f->Width = 100;
    f->Height = 100;
    auto* movie = Add<TMyFlash>(l, "Movie");
    movie->Scripts[ssOnDownloadStart] = 911;
    movie->Scripts[ssOnDownloadData] = 912;
    movie->Scripts[ssOnDownloadEnd] = 913;
    movie->Scripts[ssOnDownloadError] = 914;
    auto form = std::make_unique<TTuvoForm>();
    form->Id = 4;
    form->Name = "Form4";
    form->SetRecords(WriteFormStream(l));
    e->Forms.push_back(std::move(form));
    // Each script adds one to the variable of its own name, so the counters show which events ran
    // and how often. The first pair is spelled out so that the type of the list can be worked out.
    for (const auto& [id, name] : {std::pair{911, "BEGIN"}, {912, "DATA"}, {913, "END"}, {914, "ERR"}})
      NamedScript(name, id, scSetNumber, {make->V(name), E(std::string("<%") + name + "%>+1")});
    savedTransfer = HttpTransfer();
    HttpTransfer() = [](const THttpRequestSpec& spec) {
      THttpResult r;
      if (spec.URL == "http://host/m.swf") {
        r.Ok = true;
        r.Status = 200;
        r.Body = {'F', 'W', 'S', 6};
      } else if (spec.URL == "http://host/gone.swf") {
        r.Status = 404;
        r.Error = "Not Found";
      } else {
        r.Error = "Could not connect";
      }
      return r;
    };
    make->Run(scShowForm, {Num(4), Num(0)});
  }
  void TearDown() override {
    HttpTransfer() = savedTransfer;
    FormActions::TearDown();
  }
  // The order is start, data, end, error.
  std::vector<int32_t> Counts() { return {make->Value("BEGIN"), make->Value("DATA"), make->Value("END"), make->Value("ERR")}; }
  THttpTransfer savedTransfer;
};

// The counters are not reset between the steps, so each expected list includes the runs before it:
// {1, 1, 1, 0} after the movie, then {1, 1, 1, 1} once the 404 has added its error.
TEST_F(FlashDownloads, AMovieAtAnAddressIsFetchedWhileItsDownloadScriptsReport) {
  // Code 7 is the movie's address. Setting it starts the fetch, and the same code reads the
  // address back.
  make->Run(scSetItemProperty, {Num(0), S("Movie"), Num(7), S("http://host/m.swf")});
  EXPECT_EQ(Counts(), (std::vector<int32_t>{1, 1, 1, 0}));
  EXPECT_EQ(Get(0, "Movie", 7), "http://host/m.swf");
  // The server refuses: the error script runs and LAST_ERROR is its status.
  make->Run(scSetItemProperty, {Num(0), S("Movie"), Num(7), S("http://host/gone.swf")});
  EXPECT_EQ(Counts(), (std::vector<int32_t>{1, 1, 1, 1}));
  EXPECT_EQ(SystemValues().LastError, 404);
  // No connection at all: no movie and no script, but LAST_ERROR says so.
  make->Run(scSetItemProperty, {Num(0), S("Movie"), Num(7), S("http://nowhere/x.swf")});
  EXPECT_EQ(Counts(), (std::vector<int32_t>{1, 1, 1, 1}));
  // With no answer there is no status to report, so -1 tells a missing connection apart from a
  // refusal such as 404.
  EXPECT_EQ(SystemValues().LastError, -1);
}

}  // namespace
}  // namespace tuvo
