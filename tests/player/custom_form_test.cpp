// Run-time dialog forms: lookups, the property codes, submitting, placement, the
// controls on the screen and their scripts, picture buttons, and the engine's forms.
#include "player/forms/custom_form.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QTest>
#include <QTimer>

#include "model/fake_desktop.h"
#include "player/forms/img_btn.h"
#include "player_test_support.h"

namespace tuvo {
namespace {

// One call of OnScript as a test saw it. The defaulted comparison lets a test compare whole call
// lists, so an extra, missing or reordered call fails.
struct Ran {
  int32_t id;
  std::string form, object;
  bool operator==(const Ran&) const = default;
};

// Makes an object, gives it its name and hands it to the list, which owns it from then on. The
// returned pointer is for filling in the object and is good only while the list keeps it.
template <class T>
T* Add(TMyObjectList& list, const std::string& name) {
  auto o = std::make_unique<T>();
  o->Name = name;
  // Taken before the move, which leaves o empty.
  T* raw = o.get();
  list.push_back(std::move(o));
  return raw;
}

// Form1 with an edit box, a list box, a label, a check box and two buttons.
std::vector<uint8_t> SampleForm() {
  // The order of the objects matters: the submit query lists them in this order. Form1, Edit1 and
  // Send keep their default of taking part in a submit; the others are switched off one by one.
  TMyObjectList l;
  auto* form = Add<TMyForm>(l, "Form1");
  form->ActionURL = "http://example.org/post";
  form->SetScript(ssOnShow, 40);
  form->SetScript(ssOnClose, 41);
  form->Width = 300;
  form->Height = 200;
  auto* edit = Add<TMyEdit>(l, "Edit1");
  // The space and the ampersand are there to be escaped: the submit test expects a%20b%26c.
  edit->Text = "a b&c";
  edit->SetScript(ssOnChange, 12);
  auto* list = Add<TMyListBox>(l, "List1");
  list->Items = {"one", "two"};
  list->IncludeOnSubmit = false;
  auto* label = Add<TMyLabel>(l, "Label1");
  label->Text = "hello";
  label->IncludeOnSubmit = false;
  auto* check = Add<TMyCheckBox>(l, "Check1");
  check->CheckedValue = "yes";
  check->IncludeOnSubmit = false;
  auto* button = Add<TMyButton>(l, "Button1");
  button->Left = 10;
  button->Top = 100;
  button->SetScript(ssOnClick, 7);
  button->IncludeOnSubmit = false;
  auto* submit = Add<TMyButton>(l, "Send");
  submit->Mode = bmSubmitForm;
  submit->SubmitValue = "go";
  submit->Left = 100;
  submit->Top = 100;
  submit->SetScript(ssOnClick, 8);
  // Only the bytes leave this function. Each form that loads them builds objects of its own, so
  // tests can change one form without touching another.
  return WriteFormStream(l);
}

// Gives each test a fresh form loaded with SampleForm. Scripts the form wants to run land in ran
// and addresses it wants to open land in opened, so nothing is really run or opened.
class CustomFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::App();
    form = std::make_unique<TfmCustomForm>();
    form->OnScript = [this](int32_t id, void*, const std::string& f, const std::string& o) {
      ran.push_back({id, f, o});
    };
    form->OpenTarget = [this](const std::string& t) {
      opened.push_back(t);
      return true;
    };
    // Loaded after the callbacks are set, so a call made during the load would be recorded too.
    // The form is not shown here; tests that need controls call ShowForm first.
    form->LoadFromStream(SampleForm());
  }
  // Closing a shown form runs its close script, and the callback writes to ran. Members are
  // destroyed in reverse order, ran before form, so the form has to be closed while the vectors
  // still exist.
  void TearDown() override { form->Close(); }

  // The success flag of GetObjectProperty is dropped, so tests see just the value that ends up in
  // v.
  TVariant Get(const std::string& name, uint8_t code) {
    TVariant v;
    form->GetObjectProperty(name, code, v);
    return v;
  }

  // Declared first, so it outlives the form. A test can change its screen and work area before it
  // loads a form of its own.
  test::FakeDesktop desktop;
  std::unique_ptr<TfmCustomForm> form;
  std::vector<Ran> ran;
  std::vector<std::string> opened;
};

// Names match in any letter case, with or without the form's name and a dot in front. The prefix
// is checked: Form2.Edit1 finds nothing although Edit1 exists.
TEST_F(CustomFormTest, ObjectsAreFoundByTheirOwnOrTheirFormQualifiedName) {
  ASSERT_NE(form->FindObject("edit1"), nullptr);
  EXPECT_EQ(form->FindObject("edit1")->Kind(), okEdit);
  EXPECT_EQ(form->FindObject("FORM1.EDIT1"), form->FindObject("Edit1"));
  EXPECT_EQ(form->FindObject("Form1"), form->FormObject);
  EXPECT_EQ(form->FindObject("Form2.Edit1"), nullptr);
  // The form's name is kept in capitals although the stream says Form1. Scripts therefore get
  // FORM1 as the form, while other objects keep their spelling, as in Button1.
  EXPECT_EQ(form->FormName, "FORM1");
}

// Codes pick the property and the text is read by the rules of that code. The same value can mean
// opposite things: "2" disables an object under code 2 but shows it under code 9.
TEST_F(CustomFormTest, SettingPropertiesFollowsTheCodeTable) {
  struct Case {
    const char* object;
    uint8_t code;
    std::string value;
    bool result;
    // Left empty in rows where the returned result is all there is to test.
    std::function<void(TfmCustomForm&)> check;
  };
  // The rows run in order on one form and build on each other. List1 becomes a, b c, d; deleting
  // index 1 leaves a, d; a count of 0 empties it; a count of 3 gives three empty lines; one added
  // line makes 4. Label1 is called Renamed in the rows after its renaming, so moving a row can
  // break later ones.
  const std::vector<Case> cases = {
      {"Edit1", 2, "2", true, [](TfmCustomForm& f) { EXPECT_FALSE(f.FindObject("Edit1")->Enabled); }},
      {"Edit1", 2, "1", true, [](TfmCustomForm& f) { EXPECT_TRUE(f.FindObject("Edit1")->Enabled); }},
      {"Edit1", 9, "0", true, [](TfmCustomForm& f) { EXPECT_FALSE(f.FindObject("Edit1")->Visible); }},
      {"Edit1", 9, "2", true, [](TfmCustomForm& f) { EXPECT_TRUE(f.FindObject("Edit1")->Visible); }},
      {"Form1", 13, "-1", true, [](TfmCustomForm& f) { EXPECT_TRUE(f.FormObject->AlwaysOnTop); }},
      {"Form1", 7, "mailto:me@x", true, [](TfmCustomForm& f) { EXPECT_EQ(f.ActionURL, "mailto:me@x"); }},
      {"List1", 15, "a,\"b c\", d", true,
       [](TfmCustomForm& f) { EXPECT_EQ(*f.FindObject("List1")->ItemList(), (TStrings{"a", "b c", "d"})); }},
      {"List1", 18, "zz", false,
       [](TfmCustomForm& f) { EXPECT_EQ(f.FindObject("List1")->ItemList()->size(), 3u); }},
      {"List1", 18, "5", false, nullptr},
      {"List1", 18, "1", true,
       [](TfmCustomForm& f) { EXPECT_EQ(*f.FindObject("List1")->ItemList(), (TStrings{"a", "d"})); }},
      {"List1", 16, "0", true, [](TfmCustomForm& f) { EXPECT_TRUE(f.FindObject("List1")->ItemList()->empty()); }},
      {"List1", 16, "3", true,
       [](TfmCustomForm& f) { EXPECT_EQ(*f.FindObject("List1")->ItemList(), (TStrings{"", "", ""})); }},
      {"List1", 17, "x", true, [](TfmCustomForm& f) { EXPECT_EQ(f.FindObject("List1")->ItemList()->size(), 4u); }},
      {"Label1", 3, "f.html", false, nullptr},  // a file only for Flash and web pages
      {"Label1", 7, "http://x", false, nullptr},
      {"Label1", 13, "1", true, nullptr},  // codes that do nothing for a kind still succeed
      {"Label1", 99, "", true, nullptr},
      {"Label1", 0, "Caption!", true, [](TfmCustomForm& f) { EXPECT_EQ(f.FindObject("Label1")->Text, "Caption!"); }},
      {"Label1", 12, "Renamed", true, [](TfmCustomForm& f) { EXPECT_NE(f.FindObject("Renamed"), nullptr); }},
      {"Renamed", 12, "bad name", false, nullptr},
      {"Renamed", 12, "edit1", false, nullptr},  // another object has that name
      {"Check1", 8, "yes", true, [](TfmCustomForm& f) {
         // The cast relies on SampleForm making Check1 a TMyCheckBox. Its CheckedValue is "yes",
         // and setting exactly that value ticks the box.
         EXPECT_TRUE(static_cast<TMyCheckBox*>(f.FindObject("Check1"))->Checked);
       }},
      {"Nobody", 0, "x", false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.object) + " code " + std::to_string(c.code) + " " + c.value);
    EXPECT_EQ(form->SetObjectProperty(c.object, c.code, c.value), c.result);
    // Calling an empty std::function would throw, so rows without a check are passed over.
    if (c.check) c.check(*form);
  }
}

// The type of the answer depends on the code and on the object, so the expected values spell out
// text, integer or boolean.
TEST_F(CustomFormTest, ReadingPropertiesGivesTextsBooleansAndEmptyForNothing) {
  EXPECT_EQ(Get("Label1", 7), BooleanValue(true));  // a label has no address
  EXPECT_EQ(Get("Label1", 14), TVariant(std::string()));
  EXPECT_EQ(Get("Label1", 0), TVariant(std::string("hello")));
  // Enabled reads back as the text "1", the same text that switches it on when set.
  EXPECT_EQ(Get("Edit1", 2), TVariant(std::string("1")));
  EXPECT_EQ(Get("Send", 5), TVariant(std::string("100")));
  EXPECT_EQ(Get("Form1", 7), TVariant(std::string("http://example.org/post")));
  // Code 13 gives a boolean on the form but the integer 0 on an edit box, which has no such
  // property.
  EXPECT_EQ(Get("Form1", 13), BooleanValue(false));
  EXPECT_EQ(Get("Edit1", 13), TVariant(int32_t{0}));
  // Items come back as one text joined by commas, while code 16 gives their count as an integer.
  EXPECT_EQ(Get("List1", 15), TVariant(std::string("one,two")));
  EXPECT_EQ(Get("List1", 16), TVariant(int32_t{2}));
  EXPECT_EQ(Get("Edit1", 17), TVariant(std::string("0")));
  EXPECT_EQ(Get("Edit1", 25), BooleanValue(true));
  // An unknown object reads as an empty text, although setting a property on it fails.
  EXPECT_EQ(Get("Nobody", 0), TVariant(std::string()));
}

TEST_F(CustomFormTest, SubmitSendsEncodedValuesOnlyToWebAndMailAddresses) {
  form->Submit();
  ASSERT_EQ(opened.size(), 1u);
  // Values are percent-encoded, since a bare ampersand in Edit1 would start a new pair. The form
  // itself takes part with an empty value, and Send adds its SubmitValue.
  EXPECT_EQ(opened[0], "http://example.org/post?Form1=&Edit1=a%20b%26c&Send=go");
  // Each address lacks an http, https or mailto scheme, including the empty one, so Submit must
  // not call OpenTarget at all.
  for (const char* action : {"SMTP", "smtp", "file:///etc/passwd", "javascript:alert(1)", "/usr/bin/xterm", ""}) {
    SCOPED_TRACE(action);
    // Emptied each time round, as the first submit above left one entry and a leftover would hide
    // which address got through.
    opened.clear();
    form->SetObjectProperty("Form1", 7, std::string(action));
    form->Submit();
    EXPECT_TRUE(opened.empty());
  }
}

TEST(SubmitQuery, NamesAndValuesJoinWithAmpersands) {
  TMyObjectList l;
  Add<TMyEdit>(l, "N1")->Text = "a";
  Add<TMyEdit>(l, "N2")->Text = "b";
  // An object left out must not leave a stray ampersand behind either.
  Add<TMyEdit>(l, "Off")->IncludeOnSubmit = false;
  EXPECT_EQ(BuildSubmitQuery(l), "N1=a&N2=b");
  // The scheme is recognised in any letter case, and the address keeps its own spelling in the
  // result.
  EXPECT_EQ(SubmitTarget("HTTPS://x/y", "q=1"), "HTTPS://x/y?q=1");
  EXPECT_EQ(SubmitTarget("mailto:a@b", "s=1"), "mailto:a@b?s=1");
}

// A pure calculation with a 100 x 100 form. The work area is 40 lower in height than the screen,
// so the two bottom rows differ: above the taskbar y is 760 - 100 = 660, at the screen's bottom
// 800 - 100 = 700. Centred x is (1000 - 100) / 2 = 450 and right-hand x is 1000 - 100 = 900. An
// unknown code such as 17 falls back to the designed place, like fpoDesigned.
TEST(FormPlacementTest, PositionsAgainstTheScreenAndItsWorkArea) {
  const platform::Rect screen{0, 0, 1000, 800}, work{0, 0, 1000, 760};
  struct Case {
    uint8_t position;
    platform::Point at;
  };
  const Case cases[] = {
      {fpoAboveTaskbarLeft, {0, 660}},   {fpoAboveTaskBarCenter, {450, 660}}, {fpoAboveTaskbarRight, {900, 660}},
      {fpoTopLeftScreen, {0, 0}},        {fpoTopCenterScreen, {450, 0}},      {fpoTopRightScreen, {900, 0}},
      {fpoBottomLeftScreen, {0, 700}},   {fpoBottomCenterScreen, {450, 700}}, {fpoBottomRightScreen, {900, 700}},
      {fpoDesigned, {7, 9}},             {17, {7, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.position));
    EXPECT_EQ(FormPlacement(c.position, 100, 100, screen, work, {7, 9}), c.at);
  }
}

TEST_F(CustomFormTest, AFormIsPlacedOnTheFakeScreen) {
  // Set before the load, because the widget's position is checked right after it, without showing
  // the form.
  desktop.screen = {0, 0, 800, 600};
  desktop.workArea = {0, 0, 800, 560};
  TMyObjectList l;
  auto* f = Add<TMyForm>(l, "Corner");
  f->Position = fpoAboveTaskbarRight;
  f->Width = 200;
  f->Height = 100;
  TfmCustomForm placed;
  placed.LoadFromStream(WriteFormStream(l));
  // x is 800 - 200 = 600 and y is 560 - 100 = 460, measured from the work area and not from the
  // screen's 600.
  EXPECT_EQ(placed.Widget()->pos(), QPoint(600, 460));
  EXPECT_EQ(placed.Widget()->size(), QSize(200, 100));
}

TEST_F(CustomFormTest, UnknownKindsAreSkippedAndAnyTagIsRead) {
  std::vector<uint8_t> bytes = SampleForm();
  // A record of kind 15 in front of the end mark, and the form's tag 65535.
  const std::vector<uint8_t> extra = {6, 0, 0, 0, 15, 0, 1, 2, 3, 4};
  // Inserting before the last six bytes keeps the end mark last, so the reader has to step over
  // the extra record and still finish properly.
  bytes.insert(bytes.end() - 6, extra.begin(), extra.end());
  TfmCustomForm f;
  TMyForm* fo = f.LoadFromStream(bytes);
  ASSERT_NE(fo, nullptr);
  // The seven objects of SampleForm; the unknown record adds none and loses none.
  EXPECT_EQ(f.Objects.size(), 7u);
  f.SetObjectProperty("Form1", 11, std::string("65535"));
  // 65535 has to come back whole. Kept in a signed 16-bit field it would turn into -1.
  EXPECT_EQ(f.FormObject->Tag, 65535);
}

TEST_F(CustomFormTest, AShownFormShowsItsControlsAndAClickRunsTheScript) {
  form->ShowForm(0);
  ASSERT_TRUE(form->IsVisible());
  // For a script of the form itself, the object name is the form's name in capitals too.
  EXPECT_EQ(ran, (std::vector<Ran>{{40, "FORM1", "FORM1"}}));
  auto* button = qobject_cast<QPushButton*>(form->Control(form->FindObject("Button1")));
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(button->isVisible());
  EXPECT_EQ(button->geometry().topLeft(), QPoint(10, 100));
  // The control's top-level window must be the form's own widget; otherwise the button would float
  // as a separate window.
  EXPECT_EQ(button->window(), form->Widget());
  // The button paints where the form puts it.
  const QImage shot = form->Widget()->grab().toImage();
  EXPECT_FALSE(shot.isNull());
  ran.clear();
  // The test click is delivered straight to the widget and handled before the call returns, so ran
  // can be checked on the next line without waiting.
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(ran, (std::vector<Ran>{{7, "FORM1", "Button1"}}));

  // Typing into the edit box changes its value and runs its change script.
  ran.clear();
  auto* edit = qobject_cast<QLineEdit*>(form->Control(form->FindObject("Edit1")));
  ASSERT_NE(edit, nullptr);
  QTest::keyClicks(edit, "!");
  // Read from the form's object and not from the QLineEdit, which shows that typing is carried
  // back to the object.
  EXPECT_EQ(VarToText(form->FindObject("Edit1")->GetValue()), "a b&c!");
  EXPECT_EQ(ran, (std::vector<Ran>{{12, "FORM1", "Edit1"}}));

  // A submit button submits, then runs its click script.
  ran.clear();
  QTest::mouseClick(qobject_cast<QPushButton*>(form->Control(form->FindObject("Send"))), Qt::LeftButton);
  // Nothing before this click submits, so exactly one address means one submit per click.
  EXPECT_EQ(opened.size(), 1u);
  EXPECT_EQ(ran, (std::vector<Ran>{{8, "FORM1", "Send"}}));

  // Showing again makes no new controls; closing runs the close script.
  form->ShowForm(0);
  // The same pointer as before: controls are made at the first showing and kept, so pointers a
  // test or a script's caller holds stay good.
  EXPECT_EQ(form->Control(form->FindObject("Button1")), button);
  ran.clear();
  form->Close();
  EXPECT_FALSE(form->IsVisible());
  EXPECT_EQ(ran, (std::vector<Ran>{{41, "FORM1", "FORM1"}}));
}

TEST_F(CustomFormTest, ResetRestoresValuesAndTheControlsFollow) {
  form->ShowForm(0);
  form->SetObjectProperty("Edit1", 8, std::string("changed"));
  // The pointer is fetched once and used after the reset as well, so Reset must update the
  // existing control and not replace it.
  auto* edit = qobject_cast<QLineEdit*>(form->Control(form->FindObject("Edit1")));
  EXPECT_EQ(edit->text(), "changed");
  form->Reset();
  EXPECT_EQ(edit->text(), "a b&c");
  EXPECT_EQ(VarToText(form->FindObject("Send")->GetValue()), "");  // submit values empty on a reset
}

// The form is destroyed while Qt is still inside the mouse handling of one of its buttons.
// Whatever runs after the script returns must not touch the form, and the button has to outlive
// the click.
TEST_F(CustomFormTest, AScriptThatFreesItsFormFromAClickIsSafe) {
  auto doomed = std::make_unique<TfmCustomForm>();
  doomed->LoadFromStream(SampleForm());
  doomed->ShowForm(0);
  // Set after ShowForm, so the show script goes unseen. The callback is a member of the form it
  // frees, so it does nothing more after the reset.
  doomed->OnScript = [&](int32_t id, void*, const std::string&, const std::string&) {
    if (id == 7) doomed.reset();
  };
  QTest::mouseClick(qobject_cast<QPushButton*>(doomed->Control(doomed->FindObject("Button1"))), Qt::LeftButton);
  EXPECT_EQ(doomed, nullptr);
  // Runs deferred deletes now, within the test, so that an object freed twice or too early shows
  // up here and not in a later test.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(CustomFormTest, AStoredPageShowsItsTitleAndItsLinkClicksCanBeKept) {
  TMyObjectList l;
  Add<TMyForm>(l, "Web");
  auto* page = Add<TMyHTML>(l, "Page");
  // The stored path is in Windows form. The page is served from a local file that keeps just the
  // last part of the name, index.html.
  page->HTML.FileName = "C:\\site\\index.html";
  page->HTML.Lines = {"<html><head><title>Welcome</title></head>",
                      "<body><a href=\"next.html\">next</a></body></html>"};
  page->SetScript(ssOnComplete, 30);
  page->SetScript(ssOnClick, 31);
  page->Width = 200;
  page->Height = 100;
  TfmCustomForm web;
  bool keep = true;
  web.OnScript = [&](int32_t id, void*, const std::string& f, const std::string& o) {
    if (id != -1) ran.push_back({id, f, o});  // the form's own show runs nothing
    // The click script keeps the browser on its page.
    if (id == 31 && keep) web.SetObjectProperty("Page", 19, std::string());
  };
  web.LoadFromStream(WriteFormStream(l));
  web.ShowForm(0);
  // Lets queued events run, so that the page's title and completion script are there to be
  // checked.
  QCoreApplication::processEvents();
  auto* o = static_cast<TMyHTML*>(web.FindObject("Page"));
  EXPECT_EQ(o->Text, "Welcome");
  EXPECT_EQ(ran, (std::vector<Ran>{{30, "WEB", "Page"}}));
  auto* browser = qobject_cast<QTextBrowser*>(web.Control(o));
  ASSERT_NE(browser, nullptr);
  // Remembered to prove that a kept link leaves the browser where it was.
  const QUrl before = browser->source();
  EXPECT_TRUE(before.isLocalFile());
  EXPECT_TRUE(before.toLocalFile().endsWith("/index.html"));

  ran.clear();
  // Emitting the signal stands for a click on the link without having to find its place in the
  // laid-out page.
  emit browser->anchorClicked(QUrl("next.html"));
  EXPECT_EQ(ran, (std::vector<Ran>{{31, "WEB", "Page"}}));
  // The script set property 19 while the click was being handled, so the link was neither stored
  // nor followed.
  EXPECT_EQ(o->LastLink, "");
  EXPECT_EQ(browser->source(), before);
  // A link the script lets through is what the link property reads back.
  keep = false;
  emit browser->anchorClicked(QUrl("next.html"));
  TVariant link;
  web.GetObjectProperty("Page", 14, link);
  EXPECT_EQ(link, TVariant(std::string("next.html")));
  web.Close();

  // Text a script gives a page before the form is first shown is what it shows.
  TfmCustomForm later;
  later.LoadFromStream(WriteFormStream(l));
  // No controls exist before the first showing, so the object has to hold the text until ShowForm
  // makes the browser.
  EXPECT_TRUE(later.SetObjectProperty("Page", 14, std::string("<p>from a script</p>")));
  later.ShowForm(0);
  auto* shown = qobject_cast<QTextBrowser*>(later.Control(later.FindObject("Page")));
  ASSERT_NE(shown, nullptr);
  // The paragraph tags are gone, so the text was taken as HTML.
  EXPECT_EQ(shown->toPlainText(), "from a script");
  later.Close();
}

TEST_F(CustomFormTest, PicturesComeFromTheScriptsMemoryStreams) {
  TMyObjectList l;
  Add<TMyForm>(l, "P");
  Add<TMyImage>(l, "Pic");
  TfmCustomForm f;
  f.LoadFromStream(WriteFormStream(l));
  // The picture's kind can only be told from these bytes. Three of them are enough, and they are
  // stored unchanged without being decoded.
  const std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF};
  // Returns a pointer to the test's own vector, so the form needs no stream of its own. Null
  // stands for a number without a stream, and setting the property then fails.
  f.StreamByNumber = [&](int32_t n) { return n == 3 ? &jpeg : nullptr; };
  EXPECT_FALSE(f.SetObjectProperty("Pic", 20, std::string("4")));  // no such stream
  EXPECT_TRUE(f.SetObjectProperty("Pic", 20, std::string("3")));
  auto* pic = static_cast<TMyImage*>(f.FindObject("Pic"));
  EXPECT_EQ(pic->Image.Kind, kPictureJpeg);
  EXPECT_EQ(pic->Image.Data, jpeg);
  // Showing the form through its visible property makes its controls.
  EXPECT_TRUE(f.SetObjectProperty("P", 9, std::string("1")));
  EXPECT_TRUE(f.IsVisible());
  EXPECT_NE(f.Control(pic), nullptr);
  // The same property hides the form again, so a script needs no other call to close it.
  EXPECT_TRUE(f.SetObjectProperty("P", 9, std::string("0")));
  EXPECT_FALSE(f.IsVisible());
}

TEST_F(CustomFormTest, ABalloonFormIsCutToItsBodyAndTail) {
  TMyObjectList l;
  auto* f = Add<TMyForm>(l, "Hint");
  f->BorderStyle = fbsHint;
  f->Width = 160;
  f->Height = 60;
  TfmCustomForm balloon;
  balloon.LoadFromStream(WriteFormStream(l));
  EXPECT_EQ(balloon.Widget()->size(), QSize(160, 68));  // room for the tail below
  // A widget without a mask is a plain rectangle and gives an empty region here, so that is ruled
  // out before single points are tested.
  const QRegion shape = balloon.Widget()->mask();
  ASSERT_FALSE(shape.isEmpty());
  EXPECT_FALSE(shape.contains(QPoint(0, 0)));      // a rounded corner
  EXPECT_TRUE(shape.contains(QPoint(80, 30)));     // the body
  // A sixteenth of 160 is 10; two pixels further right lies inside the tail, and row 63 is below
  // the 60 pixel body.
  EXPECT_TRUE(shape.contains(QPoint(10 + 2, 63)));  // the tail at a sixteenth of the width
  EXPECT_FALSE(shape.contains(QPoint(100, 64)));   // beside the tail
}

// Picture 0 is the resting one, 1 is for the mouse over the button and 2 for the button held down.
// Held only shows while the mouse is over it, so leaving gives 0 and coming back gives 2 again.
TEST(PictureButton, PicturesFollowTheMouseAndTheButton) {
  testing::App();
  TImgBtn b;
  int changes = 0, clicks = 0;
  b.OnChange = [&] { ++changes; };
  b.OnClick = [&] { ++clicks; };
  b.MouseEntered();
  EXPECT_EQ(b.Shown(), 1);
  b.ButtonPressed();
  EXPECT_EQ(b.Shown(), 2);
  b.MouseLeft();
  EXPECT_EQ(b.Shown(), 0);
  b.MouseEntered();
  EXPECT_EQ(b.Shown(), 2);  // still held
  b.ButtonReleased();
  EXPECT_EQ(b.Shown(), 1);
  // The five calls take the picture through 1, 2, 0, 2, 1. Each one changes it, so OnChange runs
  // once per call.
  EXPECT_EQ(changes, 5);

  TImgBtn off;
  off.Supported = false;
  // Gives the click at (5, 5) a place inside the control.
  off.resize(10, 10);
  off.OnChange = [&] { ++changes; };
  off.OnClick = [&] { ++clicks; };
  changes = 0;
  QTest::mouseClick(&off, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(off.Shown(), 0);
  EXPECT_EQ(changes, 0);
  // The counter was never set back, so 1 also shows that the direct press and release on the first
  // button called no OnClick.
  EXPECT_EQ(clicks, 1);  // clicks still reach the handler
}

// ---- the engine's forms ----

class EngineFormsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // State shared by the whole process is put back first, so an earlier test's engine has no say
    // in this one.
    testing::ResetPlayerProcess();
    engine = std::make_unique<testing::RecordingPlayer>();
    engine->AfterConstruction();
    auto f = std::make_unique<TTuvoForm>();
    f->Id = 1;
    f->Name = "SSCONFIG";
    // The engine's form holds just the raw records; its window is built from them when FormWindow
    // is first called.
    f->SetRecords(SampleForm());
    engine->Forms.push_back(std::move(f));
  }
  // Windows are closed while the engine their callbacks reach still exists. The hooks are global,
  // so they go back to defaults for the next test.
  void TearDown() override {
    engine->CloseFormWindows();
    player::Hooks() = player::ApplicationHooks{};
  }
  std::unique_ptr<testing::RecordingPlayer> engine;
};

TEST_F(EngineFormsTest, VisibleFormsAreCountedClosedAndOwnTheirKeys) {
  EXPECT_EQ(engine->VisibleFormCount(), 0);
  TfmCustomForm* w = engine->FormWindow(engine->Forms[0].get());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(engine->FormWindow(engine->Forms[0].get()), w);  // built once
  w->ShowForm(0);
  // The window was shown directly and not through the engine, so the flag is set by hand to have
  // something for the closing to clear.
  engine->Forms[0]->Shown = true;
  EXPECT_EQ(engine->VisibleFormCount(), 1);
  // Input counts as the engine's own when its target is a control anywhere inside one of its
  // forms.
  EXPECT_TRUE(engine->OwnsInputTarget(w->Control(w->FindObject("Edit1"))));
  QWidget stranger;
  EXPECT_FALSE(engine->OwnsInputTarget(&stranger));
  engine->CloseFormWindows();
  EXPECT_EQ(engine->VisibleFormCount(), 0);
  EXPECT_FALSE(engine->Forms[0]->Shown);  // the close callback clears it
}

// Records the scripts the engine starts.
class KeyPlayer : public testing::RecordingPlayer {
 public:
  std::vector<int32_t> started;
  // Notes the id and runs nothing, so a test sees which scripts a key sets off without needing any
  // script text.
  void RunScriptById(int32_t Id, void*) override { started.push_back(Id); }
};

TEST(EngineFormKeys, AKeyTypedIntoAFormIsTheCharactersKeyPress) {
  testing::ResetPlayerProcess();
  KeyPlayer engine;
  engine.AfterConstruction();
  auto script = std::make_unique<TTuvoScript>();
  script->Id = 9;
  script->Trigger = stKeypress;
  engine.Scripts.push_back(std::move(script));
  auto f = std::make_unique<TTuvoForm>();
  f->Name = "Keys";
  f->SetRecords(SampleForm());
  engine.Forms.push_back(std::move(f));
  TfmCustomForm* w = engine.FormWindow(engine.Forms[0].get());
  w->ShowForm(0);
  // ApplicationMessage is told the target by its native window, which a widget has only once it is
  // created, here through ShowForm.
  ASSERT_NE(w->Widget()->windowHandle(), nullptr);
  engine.ApplicationMessage(WM_KEYDOWN, 65, 0, w->Widget()->windowHandle());
  EXPECT_EQ(engine.started, std::vector<int32_t>{9});
  QWidget stranger;
  // Shown so that it gets a native window as well; the message is then turned down for its window
  // and not for a null handle.
  stranger.show();
  engine.ApplicationMessage(WM_KEYDOWN, 65, 0, stranger.windowHandle());
  EXPECT_EQ(engine.started, std::vector<int32_t>{9});  // another program's window: not ours
  engine.CloseFormWindows();
}

TEST_F(EngineFormsTest, StayOnTopOfTheCharacterCoversItsForms) {
  TfmCustomForm* w = engine->FormWindow(engine->Forms[0].get());
  engine->SetFormsStayOnTop(true);
  EXPECT_TRUE(w->Widget()->windowFlags() & Qt::WindowStaysOnTopHint);
  engine->SetFormsStayOnTop(false);
  EXPECT_FALSE(w->Widget()->windowFlags() & Qt::WindowStaysOnTopHint);
  // The form's own wish and the engine's setting are combined: either one keeps the window on top.
  w->FormObject->AlwaysOnTop = true;  // a form that asks for it stays on top anyway
  engine->SetFormsStayOnTop(false);
  EXPECT_TRUE(w->Widget()->windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST_F(EngineFormsTest, TheConfigurationFormIsShownModallyUntilItCloses) {
  engine->ScreenSaverConfigure = true;
  bool wasVisible = false;
  // Started before RunStartup, which does not return until the form closes. The timer fires inside
  // that modal wait, notes that the form is visible and closes it; without it the test would hang.
  QTimer::singleShot(50, [&] {
    TfmCustomForm* w = dynamic_cast<TfmCustomForm*>(engine->Forms[0]->Window.get());
    wasVisible = w && w->IsVisible();
    if (w) w->Close();
  });
  // False tells the caller that there is no character to go on with after configuring.
  EXPECT_FALSE(engine->RunStartup());
  EXPECT_TRUE(wasVisible);
  EXPECT_EQ(engine->VisibleFormCount(), 0);
}

TEST_F(EngineFormsTest, CloseFromTheMenuAsksOpenFormsFirst) {
  engine->FormWindow(engine->Forms[0].get())->ShowForm(0);
  // The result is the number of visible forms that were asked to close.
  EXPECT_EQ(engine->PostCloseToVisibleForms(), 1);
  // The requests are handled by the event loop, so the count is read after it has run.
  QCoreApplication::processEvents();
  EXPECT_EQ(engine->VisibleFormCount(), 0);
}

}  // namespace
}  // namespace tuvo
