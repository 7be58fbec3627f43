// The inspector's view of dialog-form objects: which properties each kind publishes,
// what they show, what they refuse, and how the page, movie and picture choosers'
// answers reach the objects.
#include "model/forms/form_properties.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "model/forms/form_choices.h"
#include "model/forms/form_design.h"

namespace tuvo {
namespace {

// The table's order is kept, so comparing the result with a list checks the order of the
// properties as well as which ones there are.
std::vector<std::string> Names(int16_t kind) {
  std::vector<std::string> names;
  for (const auto& p : FormObjectProperties(kind)) names.push_back(p.Name);
  return names;
}

// The expected list is built in three parts: "Name", the kind's own properties, then the nine
// common ones. A bevel, for example, gives Name, Shape and Style and then Left to Tag, twelve
// names in all.
TEST(FormProperties, EachKindPublishesItsOwnThenTheCommonOnes) {
  const std::vector<std::string> common = {"Left", "Top", "Width", "Height", "Visible", "Enabled", "Cursor",
                                           "IncludeOnSubmit", "Tag"};
  const struct {
    int16_t kind;
    // Holds just the middle part of the list; the loop below adds "Name" in front and the common
    // names behind.
    std::vector<std::string> own;
  } cases[] = {
      {okForm,
       {"Caption", "Color", "BorderStyle", "Position", "BorderIcons", "Background", "Borderless", "ActionURL",
        "AlwaysOnTop", "FullScreen", "Dragable", "Showpopup", "_OnShow", "_OnClose", "_OnClick"}},
      {okLabel, {"Caption", "Font", "WordWrap", "AutoSize", "Transparent", "_OnClick"}},
      {okImage, {"Image", "_OnClick"}},
      {okEdit, {"Text", "Font", "PasswordField", "_OnChange"}},
      {okButton, {"Caption", "Font", "Mode", "SubmitValue", "_OnClick"}},
      {okComboBox, {"Font", "Items", "ItemIndex", "Mode", "Sorted", "_OnClick"}},
      {okRadioGroup, {"Caption", "Color", "Font", "Items", "_OnClick"}},
      {okListBox, {"Font", "Items", "_OnClick"}},
      {okCheckBox, {"Caption", "CheckedValue", "Checked", "Font", "_OnClick"}},
      {okMemo, {"Font", "Lines", "_OnClick", "_OnChange"}},
      {okHTML, {"HTML", "_OnComplete", "_OnClick"}},
      {okFlash, {"FlashFile", "_OnDownloadStart", "_OnDownloadData", "_OnDownloadEnd", "_OnDownloadError"}},
      {okBevel, {"Shape", "Style"}},
      {okBitBtn, {"Mode", "SubmitValue", "_IdleBitmap", "_HoverBitmap", "_ClickBitmap", "_OnClick", "_OnChangeBitmap"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> expected = {"Name"};
    expected.insert(expected.end(), c.own.begin(), c.own.end());
    expected.insert(expected.end(), common.begin(), common.end());
    EXPECT_EQ(Names(c.kind), expected) << c.kind;
  }
  // A number that is no object kind gives an empty list, without even "Name" or the common
  // properties.
  EXPECT_TRUE(FormObjectProperties(0).empty());
  EXPECT_TRUE(FormObjectProperties(15).empty());
}

// Addresses are compared, not values: a lookup must return the object's own member, so that an
// edit through the pointer changes the object. A property the kind does not have gives null.
TEST(FormProperties, ObjectValuedPartsReachTheRightField) {
  TMyBitBtn b;
  EXPECT_EQ(PictureProperty(b, "_HoverBitmap"), &b.HoverBitmap);
  // The lower-case spelling must find the same member, since property names are matched without
  // case.
  EXPECT_EQ(PictureProperty(b, "_clickbitmap"), &b.ClickBitmap);
  // "Image" is a picture property of the image object, but the picture button does not publish it.
  EXPECT_EQ(PictureProperty(b, "Image"), nullptr);
  EXPECT_EQ(FontProperty(b, "Font"), nullptr);  // the picture button shows no text
  TMyForm f;
  EXPECT_EQ(PictureProperty(f, "Background"), &f.Background);
  TMyImage i;
  EXPECT_EQ(PictureProperty(i, "Image"), &i.Image);
  TMyMemo m;
  EXPECT_EQ(StringsProperty(m, "Lines"), &m.Lines);
  // The memo calls its strings Lines; Items belongs to the list-like kinds and must not reach the
  // same field.
  EXPECT_EQ(StringsProperty(m, "Items"), nullptr);
  TMyRadioGroup r;
  EXPECT_EQ(StringsProperty(r, "Items"), &r.Items);
  EXPECT_EQ(FontProperty(r, "Font"), &r.Font);
  TMyHTML h;
  EXPECT_EQ(PageProperty(h, "HTML"), &h.HTML);
  TMyFlash fl;
  EXPECT_EQ(MovieProperty(fl, "FlashFile"), &fl.FlashFile);
  EXPECT_EQ(MovieProperty(h, "FlashFile"), nullptr);
  // Every class-typed property of every kind has its part.
  for (int16_t k = kFirstObjectKind; k <= kLastObjectKind; ++k) {
    auto o = NewMyObject(k);
    for (const auto& p : FormObjectProperties(k)) {
      if (p.Kind != TPropertyKind::Class) continue;
      // One non-null answer from the five lookups is enough. A class-typed property added to a
      // kind without a matching lookup fails here, and the message names the class and the
      // property.
      const bool found = FontProperty(*o, p.Name) || StringsProperty(*o, p.Name) || PictureProperty(*o, p.Name) ||
                         PageProperty(*o, p.Name) || MovieProperty(*o, p.Name);
      EXPECT_TRUE(found) << o->ClassName() << "." << p.Name;
    }
  }
}

// The result describes the property and holds no value of it, which is why callers pass d again
// when they read or set one.
const TPublishedProperty& Prop(const TDesignedObject& d, const std::string& name) {
  const TPublishedProperty* p = d.FindProperty(name);
  EXPECT_NE(p, nullptr) << name;
  return *p;
}

TEST(FormProperties, TheInspectorShowsEveryKindOfValueAsText) {
  // What is not set below keeps the value of a new form, which is where the expected Width of 423
  // and the False of Dragable come from.
  TMyForm f;
  f.BorderStyle = fbsHint;
  f.BorderIcons = biSystemMenu | biMaximize;
  f.Color = 0x00112233;
  f.Borderless = true;
  // Just the show event gets a script, so that _OnClose can demonstrate the "[none]" text of an
  // event without one.
  f.SetScript(ssOnShow, 4);
  TDesignedObject d(f);
  // The inspector knows scripts by number; this callback supplies the name to show, turning 4 into
  // "Script4".
  auto names = [](int32_t id, std::string& name) { name = "Script" + std::to_string(id); };
  const struct {
    const char* property;
    const char* text;
  } cases[] = {
      {"BorderStyle", "fbsHint"}, {"BorderIcons", "[biSystemMenu,biMaximize]"}, {"Color", "$00112233"},
      {"Borderless", "True"},     {"Dragable", "False"},                          {"Width", "423"},
      {"_OnShow", "Script4"},     {"_OnClose", "[none]"},                         {"Background", "(TMyFormBackground)"},
  };
  for (const auto& c : cases) EXPECT_EQ(PropertyText(d, Prop(d, c.property), names), c.text) << c.property;

  TMyHTML h;
  TDesignedObject dh(h);
  // Set after dh was made, so the text has to be read from the object itself and not from a copy
  // taken at construction.
  h.HTML.FileName = "page.htm";
  EXPECT_EQ(PropertyText(dh, Prop(dh, "HTML")), "page.htm");
  // The mode decides which of the two stored texts is shown: 2 shows the address although FileName
  // still holds "page.htm".
  h.HTML.Mode = 2;
  h.HTML.URL = "http://example.com/";
  EXPECT_EQ(PropertyText(dh, Prop(dh, "HTML")), "http://example.com/");
  // With mode 0 nothing is shown, even though a file name and an address are both still stored.
  h.HTML.Mode = 0;
  EXPECT_EQ(PropertyText(dh, Prop(dh, "HTML")), "");
  TMyFlash fl;
  fl.FlashFile.FileName = "m.swf";
  TDesignedObject df(fl);
  EXPECT_EQ(PropertyText(df, Prop(df, "FlashFile")), "m.swf");
}

// A refusal has two halves: the setter throws EPropertyValueError, and the design is left exactly
// as it was. The same object then takes a series of valid values.
TEST(FormProperties, SettersRefuseWhatTheObjectCannotTake) {
  TFormDesign design;
  design.NewForm(1);
  TMyObject& a = *design.AddObject(okButton, 0, 0);
  design.AddObject(okLabel, 0, 0);
  // Handing over the design as well lets a new name be compared with the names of the form and of
  // the other objects.
  TDesignedObject d(a, &design);
  // The limits at work here: sizes may not be negative, 1 << 40 does not fit in 32 bits, 40000 is
  // above the 16-bit maximum of 32767, and a name must be unique, not empty, free of spaces and
  // not start with a digit.
  const struct {
    const char* property;
    // Wrapped in a function so that the setter runs, and throws, inside EXPECT_THROW and not while
    // the table is being built.
    std::function<void()> set;
  } refused[] = {
      {"Width", [&] { Prop(d, "Width").SetOrdinal(d, -1); }},
      {"Height", [&] { Prop(d, "Height").SetOrdinal(d, -25); }},
      {"Width", [&] { Prop(d, "Width").SetOrdinal(d, int64_t{1} << 40); }},
      {"Name", [&] { Prop(d, "Name").SetString(d, "text2"); }},  // the label's, without case
      {"Name", [&] { Prop(d, "Name").SetString(d, "Form1"); }},
      {"Name", [&] { Prop(d, "Name").SetString(d, "2nd"); }},
      {"Name", [&] { Prop(d, "Name").SetString(d, "a b"); }},
      {"Name", [&] { Prop(d, "Name").SetString(d, ""); }},
      {"Mode", [&] { Prop(d, "Mode").SetOrdinal(d, 3); }},
      {"Cursor", [&] { Prop(d, "Cursor").SetOrdinal(d, 40000); }},
  };
  // The written form serves as a snapshot of the whole design, so a change to some other streamed
  // field is noticed too.
  const std::vector<uint8_t> before = design.WriteFormStream();
  for (const auto& c : refused) {
    EXPECT_THROW(c.set(), EPropertyValueError) << c.property;
    // Compared after each attempt, so a partial change is reported against the setter that made
    // it.
    EXPECT_EQ(design.WriteFormStream(), before) << c.property;
  }
  // What it can take goes in.
  Prop(d, "Name").SetString(d, "Button1");  // its own name again
  Prop(d, "Name").SetString(d, "OkButton");
  // Zero is the smallest size accepted; -1 was refused above.
  Prop(d, "Width").SetOrdinal(d, 0);
  Prop(d, "Left").SetOrdinal(d, -20);  // off the form's left edge is a place
  Prop(d, "Mode").SetOrdinal(d, bmSubmitForm);
  // Caption is the published name, while the value lands in the object's Text field, as checked
  // below.
  Prop(d, "Caption").SetString(d, "Go");
  Prop(d, "Enabled").SetOrdinal(d, 0);
  // An event property is set by script number, the same number that Script(ssOnClick) returns.
  Prop(d, "_OnClick").SetOrdinal(d, 9);
  EXPECT_EQ(a.Name, "OkButton");
  EXPECT_EQ(a.Width, 0);
  EXPECT_EQ(a.Left, -20);
  EXPECT_EQ(static_cast<TMyButton&>(a).Mode, bmSubmitForm);
  EXPECT_EQ(a.Text, "Go");
  EXPECT_FALSE(a.Enabled);
  EXPECT_EQ(a.Script(ssOnClick), 9);
}

// ---- the choosers' answers ----

class ChoiceFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number keeps test processes that run at the same time out of each other's
    // directory.
    dir = std::filesystem::temp_directory_path() / ("tuvo-choice-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string p = (dir / name).string();
    // Binary mode keeps "\r\n" and zero bytes as given. The unnamed stream is closed at the end of
    // the statement, so the file is complete before its path is returned.
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  // Only the top-left pixel can differ from the rest, which lets a test tell whether a colour was
  // taken from that corner.
  std::string Picture(const std::string& name, const char* format, QRgb topLeft, QRgb rest) {
    QImage img(5, 4, QImage::Format_RGB32);
    img.fill(rest);
    img.setPixel(0, 0, topLeft);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    EXPECT_TRUE(img.save(&buf, format));
    return Write(name, bytes.toStdString());
  }
  std::filesystem::path dir;
};

TEST_F(ChoiceFiles, APageFileThatExistsBecomesThePage) {
  TMyHTMLFile page;
  // The page starts out as an address with a resource, so the switch to a file has something to
  // replace.
  page.Mode = 2;
  page.URL = "http://old/";
  page.Resources = {1, 0, 0, 0};
  // Both "\r\n" and a bare "\n" end a line, the empty line is kept, and the last line counts
  // without a line end: four lines in all.
  const std::string file = Write("a.htm", "<html>\r\n<b>hi</b>\n\nend");
  // The parts of a choice are the file option, the file name and the address. With the file option
  // set the address is not looked at.
  EXPECT_TRUE(ApplyHTMLChoice(page, {true, file, "ignored"}));
  EXPECT_EQ(page.Mode, 1);
  EXPECT_EQ(page.FileName, file);
  EXPECT_EQ(page.Lines, (TStrings{"<html>", "<b>hi</b>", "", "end"}));
  EXPECT_TRUE(page.Resources.empty());
  EXPECT_EQ(page.URL, "http://old/");
}

TEST_F(ChoiceFiles, AMissingPageFileChangesOnlyTheFileName) {
  TMyHTMLFile page;
  page.Lines = {"<p>kept</p>"};
  page.FileName = "old.htm";
  // The file cannot be read, yet the result is true, because the new name is stored and counts as
  // a change.
  EXPECT_TRUE(ApplyHTMLChoice(page, {true, (dir / "gone.htm").string(), ""}));
  EXPECT_EQ(page.Lines, (TStrings{"<p>kept</p>"}));
  EXPECT_EQ(page.FileName, (dir / "gone.htm").string());
  EXPECT_EQ(page.Mode, 1);
}

TEST_F(ChoiceFiles, AnEmptyFileNameKeepsThePage) {
  TMyHTMLFile page;
  page.Lines = {"<p>kept</p>"};
  page.FileName = "old.htm";
  page.URL = "whatever";
  // False tells the caller that nothing changed; the address given along with the empty file name
  // is ignored too.
  EXPECT_FALSE(ApplyHTMLChoice(page, {true, "", "http://somewhere/"}));
  EXPECT_EQ(page.Mode, 1);
  EXPECT_EQ(page.Lines, (TStrings{"<p>kept</p>"}));
  EXPECT_EQ(page.FileName, "old.htm");
  EXPECT_EQ(page.URL, "whatever");
  // The address option takes the address, even an empty one.
  EXPECT_TRUE(ApplyHTMLChoice(page, {false, "", "http://somewhere/"}));
  EXPECT_EQ(page.Mode, 2);
  EXPECT_EQ(page.URL, "http://somewhere/");
}

TEST_F(ChoiceFiles, AMovieIsReadOrItsAddressKept) {
  TMyFlashFile movie;
  // The length is given explicitly because the data ends in a zero byte; taken as a plain C string
  // it would stop after four bytes.
  const std::string file = Write("m.swf", std::string("FWS\x05\x00", 5));
  EXPECT_TRUE(ApplyFlashChoice(movie, {true, file, ""}));
  EXPECT_EQ(movie.Movie, (std::vector<uint8_t>{'F', 'W', 'S', 5, 0}));
  EXPECT_EQ(movie.Mode, 1);
  // A missing movie is an error, unlike a missing page. The file must be read before any field is
  // assigned, or the checks that follow would find a half-changed movie.
  EXPECT_THROW(ApplyFlashChoice(movie, {true, (dir / "none.swf").string(), ""}), EFOpenError);
  EXPECT_EQ(movie.FileName, file);  // unchanged by the failed read
  EXPECT_EQ(movie.Movie.size(), 5u);
  EXPECT_FALSE(ApplyFlashChoice(movie, {true, "", ""}));
  EXPECT_TRUE(ApplyFlashChoice(movie, {false, "", "http://m/"}));
  EXPECT_EQ(movie.Mode, 2);
  EXPECT_EQ(movie.URL, "http://m/");
}

TEST_F(ChoiceFiles, OpeningAStoredPictureKeepsItsKeyColour) {
  const std::string bmp = Picture("p.bmp", "BMP", qRgb(1, 2, 3), qRgb(200, 100, 50));
  TPictureChoice choice;
  choice.Load(bmp);
  TMyFormBackground stored;
  choice.ApplyTo(stored);
  // Differs on purpose from the top-left pixel (1, 2, 3), which would give 0x00030201. If Open
  // took the corner again, as Load does, the user's colour would be lost.
  stored.TransparentColor = 0x00326496;  // picked by the user: (150, 100, 50)

  TPictureChoice again;
  again.Open(stored);
  EXPECT_EQ(again.KeyColour, 0x00326496);
  EXPECT_EQ(again.SizeText(), "5x4");
  // Starting from a copy, applying the reopened choice must write back equal values for a user who
  // changed nothing.
  TMyFormBackground after = stored;
  again.ApplyTo(after);
  EXPECT_EQ(after, stored);
}

TEST_F(ChoiceFiles, ANewPictureTakesItsTopLeftPixelAsKeyColour) {
  const struct {
    const char* name;
    const char* format;
    int16_t kind;
  } cases[] = {{"p.bmp", "BMP", 51}, {"p.png", "PNG", 54}, {"p.jpg", "JPG", 52}};
  for (const auto& c : cases) {
    const std::string file = Picture(c.name, c.format, qRgb(0, 0, 255), qRgb(0, 0, 255));
    TPictureChoice choice;
    choice.Load(file);
    EXPECT_EQ(choice.PictureKind, c.kind) << c.name;
    EXPECT_EQ(choice.SizeText(), "5x4") << c.name;  // a PNG is shown too
    // JPEG is lossy, so the decoded corner need not be exactly the blue that was saved.
    if (c.kind != 52) {
      EXPECT_EQ(choice.KeyColour, 0x00FF0000) << c.name;  // blue as 0x00BBGGRR
    }
    TMyFormBackground stored;
    choice.ApplyTo(stored);
    EXPECT_EQ(stored.Kind, c.kind);
    EXPECT_EQ(stored.Data, choice.PictureStream);
  }
}

TEST_F(ChoiceFiles, PickingAPixelInsideThePictureOnly) {
  TPictureChoice choice;
  choice.Load(Picture("p.png", "PNG", qRgb(10, 20, 30), qRgb(40, 50, 60)));
  // Valid positions in the 5x4 picture run from 0 to 4 across and 0 to 3 down. At (4, 3) the pixel
  // is (40, 50, 60), or 28, 32, 3C in hex, which reads 0x003C3228 with blue first.
  const struct {
    int x, y;
    bool picked;
    TColor colour;
  } cases[] = {
      {4, 3, true, 0x003C3228}, {0, 0, true, 0x001E140A}, {0, 3, true, 0x003C3228}, {5, 0, false, 0x001E140A},
      {0, 4, false, 0x001E140A}, {-1, 0, false, 0x001E140A},
  };
  for (const auto& c : cases) {
    // For a hit the colour starts at 0, so the expected value must come from the pick. For a miss
    // it starts at the expected value, which must survive.
    choice.KeyColour = c.picked ? 0 : 0x001E140A;
    EXPECT_EQ(choice.Pick(c.x, c.y), c.picked) << c.x << "," << c.y;
    EXPECT_EQ(choice.KeyColour, c.colour) << c.x << "," << c.y;
  }
}

TEST_F(ChoiceFiles, ClearingStoresNoPicture) {
  TPictureChoice choice;
  choice.Load(Picture("p.bmp", "BMP", qRgb(1, 2, 3), qRgb(1, 2, 3)));
  choice.Clear();
  EXPECT_EQ(choice.PictureKind, 0);
  EXPECT_EQ(choice.SizeText(), "0x0");
  EXPECT_EQ(choice.KeyColour, 0xFFFFFF);
  TMyFormBackground stored;
  // The target already holds a picture, so applying the cleared choice has to erase it and not
  // merely skip it.
  stored.Data = {1, 2, 3};
  stored.Kind = 51;
  stored.TransparentColor = 7;
  choice.ApplyTo(stored);
  EXPECT_FALSE(stored.HasData());
  EXPECT_EQ(stored.Kind, 0);
}

TEST_F(ChoiceFiles, AFileOfAnotherKindLoadsButShowsNothing) {
  TPictureChoice choice;
  choice.Load(Write("x.txt", "not a picture"));
  EXPECT_EQ(choice.PictureKind, 0);
  EXPECT_EQ(choice.SizeText(), "0x0");
  EXPECT_EQ(choice.KeyColour, 0xFFFFFF);
  // A broken picture file of a known kind shows nothing either, and picks nothing.
  choice.Load(Write("bad.png", "\x89PNG broken"));
  // The kind is known although the picture could not be decoded, so a kind other than 0 does not
  // mean there are pixels to pick from.
  EXPECT_EQ(choice.PictureKind, 54);
  EXPECT_EQ(choice.SizeText(), "0x0");
  EXPECT_FALSE(choice.Pick(0, 0));
  EXPECT_THROW(choice.Load((dir / "missing.bmp").string()), EFOpenError);
}

}  // namespace
}  // namespace tuvo
