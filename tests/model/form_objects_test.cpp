// Dialog-form objects: the records of the fourteen kinds, the form record stream
// and the values scripts see.
#include "model/forms/form_objects.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "model/byte_builder.h"
#include "util/temporary_file.h"

namespace tuvo {
namespace {

using test::Bytes;

// Header fields as written for an object at (1,2) 30x40, tag 5, the rest defaults.
Bytes& Header(Bytes& b, const std::string& name, int extension = 0) {
  // Only the length of the extension is written here; the caller must append that many bytes of
  // its own, or the fields after it are read from the wrong place.
  b.Z(name).I32(1).I32(2).I32(30).I32(40).I32(5);
  b.U8(1).I32(0).U8(1).U8(1).U8(0);
  return b.I32(extension);
}

// These are the font values that Place sets. The style 5 is bold (1) plus italic (4).
Bytes& Font(Bytes& b) { return b.Z("Arial").I32(0x112233).I32(10).U8(5).U8(1).I32(-13); }

// The length in front covers the kind and all that follows it in the body.
Bytes& Record(Bytes& b, const std::vector<uint8_t>& body) { return b.I32(static_cast<int64_t>(body.size())).Raw(body); }

// The end of the stream is a zero length together with the kind 0xFFFF; the zero alone is not
// enough.
Bytes& End(Bytes& b) { return b.I32(0).I16(0xFFFF); }

// Gives an object the same values that Header and Font write as bytes. The two sides have to be
// changed together, or the comparisons with hand-built records fail.
void Place(TMyObject& o, const std::string& name) {
  o.Name = name;
  o.Left = 1;
  o.Top = 2;
  o.Width = 30;
  o.Height = 40;
  o.Tag = 5;
  o.Font.Name = "Arial";
  o.Font.Color = 0x112233;
  o.Font.Size = 10;
  o.Font.Bold = true;
  o.Font.Italic = true;
  o.Font.Height = -13;
}

// An exception passes through and takes the partly filled content with it. Tests that look at what
// was read before a fault call ReadFormStream themselves.
TFormStreamContent Read(const std::vector<uint8_t>& bytes) {
  TFormStreamContent c;
  ReadFormStream(bytes, c);
  return c;
}

TEST(FormRecords, LabelCaptionComesBeforeItsHeaderAndFlagsLiveInTheExtension) {
  TMyLabel label;
  Place(label, "Label1");
  label.Text = "Hi";
  label.WordWrap = true;
  label.AutoSize = false;
  label.SetScript(ssOnClick, 7);
  TMyObjectList list;
  list.push_back(std::make_unique<TMyLabel>(label));
  Bytes body;
  body.I16(okLabel).Z("Hi");
  // The label's flags share a single byte, so the extension length is 1.
  Header(body, "Label1", 1).U8(1 | 4);
  // The click script's number comes last, after the font.
  Font(body).I32(7);
  Bytes expected;
  End(Record(expected, body));
  EXPECT_EQ(WriteFormStream(list), expected.get());
}

TEST(FormRecords, ComboBoxAndWebPageCarryTheirExtensions) {
  TMyObjectList list;
  auto combo = std::make_unique<TMyComboBox>();
  Place(*combo, "C");
  combo->Items = {"a", "b"};
  combo->ItemIndex = 1;
  combo->Mode = ddmlist;
  combo->Sorted = true;
  combo->SetScript(ssOnClick, 3);
  list.push_back(std::move(combo));
  auto page = std::make_unique<TMyHTML>();
  Place(*page, "W");
  page->SetScript(ssOnComplete, 8);
  page->SetScript(ssOnClick, 9);
  page->HTML.Mode = 2;
  page->HTML.URL = "http://x/";
  list.push_back(std::move(page));

  Bytes c;
  c.I16(okComboBox);
  // The extension is six bytes: four for the item index and one each for the mode and the sorted
  // flag. The items are not part of it and follow with their own count.
  Header(c, "C", 6).I32(1).U8(1).U8(1);
  c.I32(2).Z("a").Z("b");
  Font(c).I32(3);
  Bytes w;
  w.I16(okHTML);
  // Two script numbers of four bytes make the eight: first the one for ssOnComplete, then the one
  // for ssOnClick, although a page raises other objects' click event too.
  Header(w, "W", 8).I32(8).I32(9);
  w.U8(2).Z("http://x/");  // an address page holds nothing else
  Bytes expected;
  Record(expected, c);
  End(Record(expected, w));
  EXPECT_EQ(WriteFormStream(list), expected.get());
}

// One object of every kind, with its own values in every field it stores.
std::vector<std::function<std::unique_ptr<TMyObject>()>> EveryKind() {
  // The seed changes the first data byte and the transparent colour, so pictures swapped between
  // two fields would show up. The four bytes needn't form a real picture, since the records carry
  // them as they are.
  auto picture = [](uint8_t kind, uint8_t seed) {
    TMyFormBackground p;
    p.Data = {seed, 1, 2, 3};
    p.Kind = kind;
    p.TransparentColor = 0x00FF00 + seed;
    return p;
  };
  // The order is that of the kind numbers, starting at 1, and the round-trip test relies on it by
  // expecting entry k to have kind k + 1. The entries are functions, so a caller gets a new object
  // each time and can't disturb another test.
  return {
      [picture] {
        auto o = std::make_unique<TMyForm>();
        Place(*o, "Form1");
        o->Text = "Caption";
        o->Color = 0x123456;
        o->BorderStyle = fbsHint;
        o->Position = fpoTopRightScreen;
        o->Background = picture(kPictureGif, 1);
        o->Borderless = true;
        o->BorderIcons = biSystemMenu | biHelp;
        o->ActionURL = "http://act/";
        o->AlwaysOnTop = o->FullScreen = o->Dragable = true;
        o->Showpopup = true;
        o->SetScript(ssOnShow, 1);
        o->SetScript(ssOnClose, 2);
        o->SetScript(ssOnClick, 3);
        return o;
      },
      [] {
        auto o = std::make_unique<TMyLabel>();
        Place(*o, "Label1");
        o->Text = "label";
        o->Transparent = false;
        o->SetScript(ssOnClick, 4);
        return o;
      },
      [picture] {
        auto o = std::make_unique<TMyImage>();
        Place(*o, "Image1");
        o->Image = picture(kPictureJpeg, 2);
        o->SetScript(ssOnClick, 5);
        return o;
      },
      [] {
        auto o = std::make_unique<TMyEdit>();
        Place(*o, "Edit1");
        o->Text = "typed";
        o->PasswordField = true;
        // Enabled, Visible and IncludeOnSubmit are each switched off in one of these objects, so a
        // reader that just kept the defaults would be noticed.
        o->Enabled = false;
        o->SetScript(ssOnChange, 6);
        return o;
      },
      [] {
        auto o = std::make_unique<TMyButton>();
        Place(*o, "Button1");
        o->Text = "OK";
        o->SubmitValue = "yes";
        o->Mode = bmSubmitForm;
        o->Visible = false;
        o->SetScript(ssOnClick, 7);
        return o;
      },
      [] {
        auto o = std::make_unique<TMyComboBox>();
        Place(*o, "Combo1");
        o->Items = {"x", "y", "z"};
        o->ItemIndex = 2;
        o->Text = "z";  // the box shows the selected item
        o->Sorted = true;
        o->SetScript(ssOnClick, 8);
        return o;
      },
      [] {
        auto o = std::make_unique<TMyRadioGroup>();
        Place(*o, "Radio1");
        o->Items = {"one", "two"};
        o->Text = "Pick";
        o->Color = 0x0000FF;
        o->SetScript(ssOnClick, 9);
        return o;
      },
      [] {
        auto o = std::make_unique<TMyListBox>();
        Place(*o, "List1");
        o->Items = {"p", "q"};
        o->IncludeOnSubmit = false;
        o->SetScript(ssOnClick, 10);
        return o;
      },
      [] {
        auto o = std::make_unique<TMyCheckBox>();
        Place(*o, "Check1");
        o->Text = "Agree";
        o->CheckedValue = "on";
        o->Checked = true;
        // A negative number shows that the cursor keeps its sign.
        o->Cursor = -21;
        o->SetScript(ssOnClick, 11);
        return o;
      },
      [] {
        auto o = std::make_unique<TMyMemo>();
        Place(*o, "Memo1");
        // The empty line in the middle must survive, so the lines can't be stored in a way that
        // drops blanks.
        o->Lines = {"first", "", "third"};
        o->SetScript(ssOnClick, 12);
        o->SetScript(ssOnChange, 13);
        return o;
      },
      [] {
        auto o = std::make_unique<TMyHTML>();
        Place(*o, "Web1");
        o->HTML.Lines = {"<html>", "<img src=\"a.gif\">"};
        o->HTML.FileName = "C:\\pages\\index.html";
        // One packed picture: the count 1 in four bytes with the lowest first, the name "a" with
        // its closing zero, the length 1 in four bytes, and the single data byte 9.
        o->HTML.Resources = {1, 0, 0, 0, 'a', 0, 1, 0, 0, 0, 9};
        o->SetScript(ssOnComplete, 14);
        o->SetScript(ssOnClick, 15);
        return o;
      },
      [] {
        auto o = std::make_unique<TMyFlash>();
        Place(*o, "Flash1");
        o->FlashFile.Movie = {'F', 'W', 'S'};
        o->FlashFile.FileName = "m.swf";
        o->SetScript(ssOnDownloadError, 16);
        o->SetScript(ssOnDownloadStart, 17);
        o->SetScript(ssOnDownloadData, 18);
        o->SetScript(ssOnDownloadEnd, 19);
        return o;
      },
      [] {
        auto o = std::make_unique<TMyBevel>();
        Place(*o, "Bevel1");
        o->Shape = bsSpacer;
        o->Style = bsLowered;
        return o;
      },
      [picture] {
        auto o = std::make_unique<TMyBitBtn>();
        Place(*o, "Pic1");
        o->Mode = bmResetForm;
        // Three pictures of different kinds and seeds, so mixing up idle, hover and click would
        // change the bytes.
        o->IdleBitmap = picture(kPictureBmp, 3);
        o->HoverBitmap = picture(kPictureGif, 4);
        o->ClickBitmap = picture(kPictureJpeg, 5);
        o->SetScript(ssOnClick, 20);
        o->SetScript(ssOnChange, 21);
        return o;
      },
  };
}

TEST(FormRecords, EveryKindReadsBackWhatItWrote) {
  const auto kinds = EveryKind();
  ASSERT_EQ(kinds.size(), 14u);
  for (size_t k = 0; k < kinds.size(); ++k) {
    SCOPED_TRACE(k + 1);
    TMyObjectList list;
    list.push_back(kinds[k]());
    ASSERT_EQ(list[0]->Kind(), static_cast<int16_t>(k + 1));
    const std::vector<uint8_t> bytes = WriteFormStream(list);
    TFormStreamContent back = Read(bytes);
    ASSERT_EQ(back.Objects.size(), 1u);
    const TMyObject& o = *back.Objects[0];
    EXPECT_EQ(o.Kind(), list[0]->Kind());
    // The fields are compared one by one because equal bytes alone prove too little: a value the
    // writer left out would be missing from both streams, and they would still match.
    EXPECT_EQ(o.Name, list[0]->Name);
    EXPECT_EQ(o.Scripts, list[0]->Scripts);
    EXPECT_EQ(o.Visible, list[0]->Visible);
    EXPECT_EQ(o.Enabled, list[0]->Enabled);
    EXPECT_EQ(o.Cursor, list[0]->Cursor);
    EXPECT_EQ(o.IncludeOnSubmit, list[0]->IncludeOnSubmit);
    EXPECT_EQ(o.Text, list[0]->Text);
    // Every field the kind stores comes back: the second write is byte-identical.
    EXPECT_EQ(WriteFormStream(back.Objects), bytes);
    // The flag must be set by the form and the picture button, which hold a GIF here, and stay
    // clear for the image object, whose picture is a JPEG.
    EXPECT_EQ(back.UsesGif, k + 1 == okForm || k + 1 == okBitBtn);
  }
}

TEST(FormRecords, FontStyleBitsAreBoldUnderlineItalicStrikeOut) {
  TMyFont f;
  f.Bold = f.Italic = true;
  TMemoryStream s;
  f.SaveToStream(s);
  // The font ends with the style byte, one more byte and the four bytes of the height, so the
  // style is sixth from the end. Bold is 1, underline 2 and italic 4, which makes 1 + 4 = 5.
  EXPECT_EQ(s.Bytes()[s.Bytes().size() - 6], 5);
}

TEST(FormRecords, ShortOrMissingExtensionsGiveTheOldDefaults) {
  Bytes label;
  label.I16(okLabel).Z("cap");
  // With no extension there is no flag byte at all, and the label takes the defaults checked
  // below.
  Header(label, "L", 0);
  Font(label).I32(-1);
  Bytes combo;
  combo.I16(okComboBox);
  // Two bytes are too few for the four-byte item index, so the index stays -1 and the mode and
  // sorted flag keep their defaults. The reader must still step over exactly these two bytes to
  // find the item count.
  Header(combo, "C", 2).I16(0);
  combo.I32(1).Z("only");
  Font(combo).I32(-1);
  Bytes longer;  // a newer writer's extra extension bytes are skipped
  longer.I16(okHTML);
  // Eight of the twelve bytes are known. If the reader did not skip the 99 that follows, it would
  // take the page's mode from it.
  Header(longer, "W", 12).I32(4).I32(5).I32(99);
  longer.U8(2).Z("u");
  Bytes all;
  Record(all, label);
  Record(all, combo);
  End(Record(all, longer));
  TFormStreamContent c = Read(all);
  ASSERT_EQ(c.Objects.size(), 3u);
  auto& l = static_cast<TMyLabel&>(*c.Objects[0]);
  EXPECT_EQ(l.Text, "cap");
  EXPECT_TRUE(l.AutoSize);
  EXPECT_TRUE(l.Transparent);
  EXPECT_FALSE(l.WordWrap);
  auto& cb = static_cast<TMyComboBox&>(*c.Objects[1]);
  EXPECT_EQ(cb.ItemIndex, -1);
  EXPECT_EQ(cb.Mode, ddmnormal);
  EXPECT_FALSE(cb.Sorted);
  EXPECT_EQ(cb.Items, TStrings{"only"});
  auto& w = static_cast<TMyHTML&>(*c.Objects[2]);
  EXPECT_EQ(w.Script(ssOnComplete), 4);
  EXPECT_EQ(w.Script(ssOnClick), 5);
  EXPECT_EQ(w.HTML.URL, "u");
}

TEST(FormRecords, FormFlagBytesReadAsTheOldReaderDid) {
  Bytes f;
  f.I16(okForm);
  Header(f, "F");
  f.Z("c").I32(0).U8(3).U8(0);
  f.I32(0).I32(0).U8(0);  // no picture
  // The value 2 tells the two readings apart: Borderless accepts it as true, while the three flags
  // after the empty address do not. Reading them all by one rule would change how existing forms
  // look.
  f.U8(2).U8(7).Z("").U8(2).U8(2).U8(2).I32(-1).I32(-1).I32(-1);
  Bytes all;
  End(Record(all, f));
  TFormStreamContent c = Read(all);
  ASSERT_NE(c.FormObject, nullptr);
  EXPECT_TRUE(c.FormObject->Borderless);
  EXPECT_FALSE(c.FormObject->AlwaysOnTop);
  EXPECT_FALSE(c.FormObject->FullScreen);
  EXPECT_FALSE(c.FormObject->Dragable);
}

// A bevel record: the smallest kind.
Bytes Bevel(const std::string& name) {
  Bytes b;
  b.I16(okBevel);
  Header(b, name).U8(1).U8(0);
  return b;
}

TEST(FormStream, UnknownKindsAndLongerRecordsAreSkipped) {
  Bytes unknown;
  unknown.I16(15).I32(1234).Z("future");
  Bytes padded = Bevel("B1");
  padded.I32(777);  // a newer writer added a field at the end
  Bytes all;
  // The next record is found from the length in front, not from where the reader of a kind
  // stopped. That is what lets it pass both a kind it doesn't know and extra bytes at the end of
  // one it does.
  Record(all, unknown);
  Record(all, padded);
  End(Record(all, Bevel("B2")));
  TFormStreamContent c = Read(all);
  ASSERT_EQ(c.Objects.size(), 2u);
  EXPECT_EQ(c.Objects[0]->Name, "B1");
  EXPECT_EQ(c.Objects[1]->Name, "B2");
  // This level reports that no form record was there and makes no form of its own; the caller has
  // to be ready for null.
  EXPECT_EQ(c.FormObject, nullptr);
}

TEST(FormStream, ForgedLengthsFailInsteadOfLooping) {
  // A negative length would lead backwards, 0 comes with a kind that isn't the end mark, 1 can't
  // hold the two-byte kind, and 1000 reaches past the end of the data.
  for (int64_t length : {-5, 0, 1, 1000}) {
    SCOPED_TRACE(length);
    Bytes all;
    all.I32(length).I16(okBevel);
    End(all);
    EXPECT_THROW(Read(all), EReadError);
  }
}

TEST(FormStream, DuplicateAndInvalidNamesAreRefused) {
  Bytes dup;
  Record(dup, Bevel("Same"));
  // The names differ only in case, which counts as a duplicate.
  End(Record(dup, Bevel("same")));
  TFormStreamContent c;
  EXPECT_THROW(ReadFormStream(dup, c), EReadError);
  // Objects are added as they are read, so a caller that needs all or nothing must read into a
  // separate content first.
  EXPECT_EQ(c.Objects.size(), 1u);  // what came before the fault stays
  Bytes bad;
  // A name can't begin with a digit.
  End(Record(bad, Bevel("1st")));
  EXPECT_THROW(Read(bad), EReadError);
}

TEST(FormStream, AMillionObjectsIsAClearError) {
  Bytes all;
  // The loop runs to the limit inclusive, which gives one object too many. The numbered names keep
  // the duplicate check from failing first and hiding the limit.
  for (size_t i = 0; i <= kMaxFormObjects; ++i) Record(all, Bevel("B" + std::to_string(i)));
  End(all);
  try {
    Read(all);
    FAIL() << "read";
  } catch (const EReadError& e) {
    // The text is compared too, because other faults raise the same exception type.
    EXPECT_STREQ(e.what(), "Too many objects on a dialog form");
  }
}

TEST(FormStream, EveryTruncationAndFlipFailsCleanly) {
  TMyObjectList list;
  for (const auto& make : EveryKind()) list.push_back(make());
  const std::vector<uint8_t> bytes = WriteFormStream(list);
  for (size_t n = 0; n < bytes.size(); ++n) {
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<int64_t>(n));
    TFormStreamContent c;
    // Every shorter prefix must fail, the empty one included, as must one that lacks just the last
    // byte of the end mark.
    EXPECT_THROW(ReadFormStream(cut, c), EReadError) << n;
  }
  for (size_t i = 0; i < bytes.size(); i += 3) {
    std::vector<uint8_t> flipped = bytes;
    // This inverts four of the byte's eight bits. The changed stream may still be readable, so the
    // test accepts a result as well as EReadError, but no other exception.
    flipped[i] ^= 0xA5;
    TFormStreamContent c;
    try {
      ReadFormStream(flipped, c);
    } catch (const EReadError&) {
    }
  }
}

TEST(FormRecords, AnEventWithoutScriptIsNamedNone) {
  auto lookup = [](int32_t id, std::string& name) { name = "Script_" + std::to_string(id); };
  // The number -1 gives "[none]" before the lookup is considered, so a missing lookup does no harm
  // there. For other numbers without a lookup, the third argument is returned as it stands.
  EXPECT_EQ(GetScriptName(-1, lookup), "[none]");
  EXPECT_EQ(GetScriptName(-1, nullptr), "[none]");
  EXPECT_EQ(GetScriptName(4, lookup), "Script_4");
  EXPECT_EQ(GetScriptName(4, nullptr, "as is"), "as is");
}

// ---- values ----

TEST(FormValues, EachKindReadsAndSetsItsOwnValue) {
  TMyCheckBox check;
  check.SetValue(std::string());  // an empty checked value: the empty text checks it
  EXPECT_TRUE(check.Checked);
  check.CheckedValue = "on";
  // The box is checked when the text equals its CheckedValue, so any other text unchecks it, and
  // an unchecked box has an empty value.
  check.SetValue(std::string("off"));
  EXPECT_FALSE(check.Checked);
  EXPECT_EQ(VarToText(check.GetValue()), "");
  check.SetValue(std::string("on"));
  EXPECT_EQ(VarToText(check.CurrentValue), "on");

  TMyComboBox combo;
  combo.Items = {"a", "b"};
  // In list mode the value has to be one of the items and is turned into an index. In normal mode,
  // tested further down, free text is kept as it is.
  combo.Mode = ddmlist;
  combo.SetValue(std::string("b"));
  EXPECT_EQ(combo.ItemIndex, 1);
  combo.SetValue(std::string("zz"));  // not an item: nothing selected
  EXPECT_EQ(combo.ItemIndex, -1);
  EXPECT_EQ(VarToText(combo.GetValue()), "");
  combo.Mode = ddmnormal;
  combo.SetValue(std::string("free"));
  EXPECT_EQ(VarToText(combo.GetValue()), "free");

  TMyMemo memo;
  // Both kinds of line break split the text, but reading joins the lines with CR LF and adds none
  // at the end, so the text may come back different from what was set.
  memo.SetValue(std::string("a\r\nb\nc"));
  EXPECT_EQ(memo.Lines, (TStrings{"a", "b", "c"}));
  EXPECT_EQ(VarToText(memo.GetValue()), "a\r\nb\r\nc");

  TMyBevel bevel;  // no value of its own: setting it changes nothing
  bevel.SetValue(std::string("x"));
  EXPECT_EQ(VarToText(bevel.GetValue()), "");
}

TEST(FormValues, ResetRestoresWhatWasReadAndEmptiesSubmitValues) {
  TMyObjectList list;
  auto edit = std::make_unique<TMyEdit>();
  edit->Name = "E";
  edit->Text = "start";
  auto button = std::make_unique<TMyButton>();
  button->Name = "B";
  button->SubmitValue = "go";
  list.push_back(std::move(edit));
  list.push_back(std::move(button));
  // The trip through the stream matters: a reset goes back to the value that was read, so the
  // objects need to have been read first.
  TFormStreamContent c = Read(WriteFormStream(list));
  EXPECT_EQ(VarToText(c.Objects[1]->GetValue()), "go");
  c.Objects[0]->SetValue(std::string("changed"));
  for (auto& o : c.Objects) o->ResetValue();
  EXPECT_EQ(c.Objects[0]->Text, "start");
  // A button isn't set back to "go"; its submit value is emptied.
  EXPECT_EQ(VarToText(c.Objects[1]->GetValue()), "");
}

// ---- pages and movies ----

class PageFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::path(TemporaryFiles().NewFileName("dir"));
    // The new name may already stand for a file, which would keep a directory from being created
    // there.
    std::filesystem::remove(root_);
    std::filesystem::create_directories(root_ / "page" / "Pics");
    std::filesystem::create_directories(root_ / "out");
    Write(root_ / "page" / "Pics" / "A.gif", "GIF-A");
    // Lies beside the page folder, not in it, so a path has to leave the folder to reach it.
    Write(root_ / "secret.txt", "secret");
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  // The temporary stream is closed at the end of the statement, so the file is complete when the
  // test goes on.
  static void Write(const std::filesystem::path& p, const std::string& text) { std::ofstream(p) << text; }
  static std::string ReadText(const std::filesystem::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::filesystem::path root_;
};

TEST_F(PageFiles, PackingKeepsCaseStaysInThePageFolderAndPacksOnce) {
  TMyHTMLFile page;
  page.FileName = (root_ / "page" / "index.html").string();
  page.Lines = {"<img src=\"Pics\\A.gif\">"};
  // The secret file exists under both of its paths, so it must be left out for where it lies and
  // not because it can't be found. The empty name must be passed over as well.
  page.PackImages({"Pics\\A.gif", "Pics/A.gif", "pics/a.gif", "../secret.txt", (root_ / "secret.txt").string(), ""});
  // The packed form is a count, then for each picture its name and its data with the length in
  // front.
  TReadOnlyMemoryStream in(page.Resources.data(), static_cast<int64_t>(page.Resources.size()));
  // "Pics/A.gif" names the same file under another spelling: packed once.
  ASSERT_EQ(ReadInteger(in), 1);
  // The name is stored as first written, with its backslash and capitals, so that it still matches
  // the text in the page.
  EXPECT_EQ(ReadString(in), "Pics\\A.gif");
  TMemoryStream data;
  ReadSizedStream(data, in);
  EXPECT_EQ(std::string(data.Bytes().begin(), data.Bytes().end()), "GIF-A");
}

TEST_F(PageFiles, PackingTakesThePicturesThePageNamesAndNothingOutsideItsFolder) {
  Write(root_ / "page" / "B.png", "PNG-B");
  TMyHTMLFile page;
  page.FileName = (root_ / "page" / "index.html").string();
  // The names are taken from the src of img tags, whether the tag is in capitals, the value has no
  // quotes or other attributes surround it. The link to B.png doesn't count as a picture by
  // itself, and missing.gif is passed over without an error.
  page.Lines = {"<html><img src=\"Pics/A.gif\"><IMG SRC=../secret.txt>",
                "<img src=\"" + (root_ / "secret.txt").string() + "\"><a href=B.png>not a picture</a>",
                "<img alt=x src=B.png width=3><img src=Pics\\A.gif><img src=missing.gif>"};
  page.PackImages();
  TReadOnlyMemoryStream in(page.Resources.data(), static_cast<int64_t>(page.Resources.size()));
  ASSERT_EQ(ReadInteger(in), 2);
  // Pictures follow the order of their first mention; the later Pics\A.gif is the same file and
  // adds nothing.
  const char* expected[][2] = {{"Pics/A.gif", "GIF-A"}, {"B.png", "PNG-B"}};
  for (const auto& e : expected) {
    EXPECT_EQ(ReadString(in), e[0]);
    TMemoryStream data;
    ReadSizedStream(data, in);
    EXPECT_EQ(std::string(data.Bytes().begin(), data.Bytes().end()), e[1]);
  }
  // No bytes may be left over, so the count agrees with what was packed.
  EXPECT_EQ(in.Remaining(), 0);
}

TEST_F(PageFiles, ExtractWritesThePageAndOnlyPicturesInsideItsFolder) {
  TMyHTMLFile page;
  // Only the last part of this Windows path is used for the file written to the folder.
  page.FileName = "C:\\site\\index.html";
  page.Lines = {"<p>hi</p>"};
  Bytes res;
  // The one picture that stays inside comes first, and the three refused ones follow. Their data
  // must be read past even so, and refusing them raises no exception.
  res.I32(4);
  res.Z("img\\deep/x.gif").I32(2).U8('o').U8('k');
  res.Z("../escape.gif").I32(1).U8('x');
  res.Z("/abs.gif").I32(1).U8('x');
  res.Z("C:\\drive.gif").I32(1).U8('x');
  page.Resources = res;
  const std::string folder = (root_ / "out").string() + "/";
  const std::string path = page.Extract(folder);
  EXPECT_EQ(path, folder + "index.html");
  // Each line is written with CR LF, the last one included.
  EXPECT_EQ(ReadText(path), "<p>hi</p>\r\n");
  EXPECT_EQ(ReadText(root_ / "out" / "img" / "deep" / "x.gif"), "ok");
  EXPECT_FALSE(std::filesystem::exists(root_ / "escape.gif"));
  EXPECT_FALSE(std::filesystem::exists("/abs.gif"));
  size_t files = 0;
  // Counting the files also catches a refused picture that ended up in the folder under some other
  // name; the two expected are the page and x.gif.
  for (const auto& e : std::filesystem::recursive_directory_iterator(root_ / "out")) files += e.is_regular_file();
  EXPECT_EQ(files, 2u);
}

TEST_F(PageFiles, ExtractRefusesAForgedPictureCount) {
  TMyHTMLFile page;
  page.FileName = "index.html";
  Bytes res;
  // The count claims a million pictures but the data holds a single empty one, so the call has to
  // fail rather than trust the number.
  res.I32(1000000).Z("a").I32(0);
  page.Resources = res;
  EXPECT_THROW(page.Extract((root_ / "out").string() + "/"), EReadError);
}

TEST(FlashMovie, AnAddressGivesAFileOnlyWhenTheDownloadBroughtAMovie) {
  TMyFlashFile f;
  f.Mode = 2;
  f.URL = "http://x/m.swf";
  EXPECT_EQ(f.Extract(), "");  // nobody to download it
  std::vector<uint8_t> fetched;
  int32_t failWith = 0;
  // The function captures by reference, so changing fetched and failWith between the calls changes
  // what the next download reports.
  f.OnDownload = [&](const std::string& url, int32_t, int32_t, int32_t, int32_t, std::vector<uint8_t>& movie, bool,
                     int32_t& failed, int32_t) {
    EXPECT_EQ(url, "http://x/m.swf");
    movie = fetched;
    failed = failWith;
  };
  EXPECT_EQ(f.Extract(), "");  // reported success, but no bytes came
  fetched = {'F', 'W', 'S'};
  failWith = 404;
  // The bytes are there this time, but a failure code other than 0 outweighs them.
  EXPECT_EQ(f.Extract(), "");
  failWith = 0;
  const std::string path = f.Extract();
  ASSERT_FALSE(path.empty());
  // The file holds just the three bytes of the download.
  EXPECT_EQ(std::filesystem::file_size(path), 3u);
}

}  // namespace
}  // namespace tuvo
