// The dialog forms of a project: names and lookups over a form's records, and the
// forms section of the project file in both directions.
#include "model/forms/tuvo_form.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "model/build_payload.h"
#include "model/kpf_editor.h"
#include "project_fixtures.h"
#include "util/compression.h"
#include "util/report.h"

namespace tuvo {
namespace {

// The tests rely on this order. Names are listed in the order of the records, and the image comes
// last so that cutting the end of the stream damages nothing else.
std::vector<uint8_t> SampleRecords(const std::string& formName = "Form1") {
  TMyObjectList list;
  auto form = std::make_unique<TMyForm>();
  form->Name = formName;
  list.push_back(std::move(form));
  auto edit = std::make_unique<TMyEdit>();
  edit->Name = "Edit1";
  list.push_back(std::move(edit));
  auto page = std::make_unique<TMyHTML>();
  page->Name = "Web1";
  list.push_back(std::move(page));
  auto image = std::make_unique<TMyImage>();
  image->Name = "Pic";
  image->Image.Kind = kPictureGif;
  // Three bytes are no complete GIF; the flag checked by the tests has to follow from the
  // picture's kind or these first bytes.
  image->Image.Data = {'G', 'I', 'F'};
  list.push_back(std::move(image));
  return WriteFormStream(list);
}

// Listed names are prefixed with the name of the TTuvoForm, so renaming the form needs no change
// to its records.
TEST(TuvoForm, NamesUseTheFormsOwnNameAndLookupsIgnoreCase) {
  TTuvoForm f;
  f.Name = "Settings";  // differs from the form object's "Form1"
  f.SetRecords(SampleRecords());
  EXPECT_EQ(f.GetControlNames(), (TStrings{"Settings", "Settings.Edit1", "Settings.Web1", "Settings.Pic"}));
  EXPECT_EQ(f.GetHTMLControlNames(), TStrings{"Settings.Web1"});
  EXPECT_EQ(f.GetImageControlNames(), TStrings{"Settings.Pic"});
  ASSERT_NE(f.FindControl("EDIT1"), nullptr);
  EXPECT_EQ(f.FindControl("EDIT1")->Kind(), okEdit);
  // Lookup takes the bare names stored in the records, so the form object answers to "form1" and
  // not to "Settings".
  EXPECT_EQ(f.FindControl("form1")->Kind(), okForm);
  EXPECT_EQ(f.FindControl("nothing"), nullptr);
  EXPECT_TRUE(f.HasBrowserControl());
  EXPECT_TRUE(f.UsesGif);
}

TEST(TuvoForm, ADamagedStreamKeepsItsBytesAndSaysWhy) {
  std::vector<uint8_t> records = SampleRecords();
  // The last 10 bytes lie inside the image record, so the form, the edit and the page before it
  // stay readable.
  records.resize(records.size() - 10);
  TTuvoForm f;
  f.SetRecords(records);
  EXPECT_FALSE(f.ReadError().empty());
  EXPECT_EQ(f.Content().Objects.size(), 3u);  // the page and the rest before the cut
  TMemoryStream out;
  // Saving has to write the stored bytes and not encode the three readable objects again, or the
  // cut image would be lost for good.
  f.SaveToStream(out);
  out.SetPosition(0);
  TTuvoForm back;
  back.LoadFromStream(out);
  EXPECT_EQ(back.Records(), records);  // nothing of the damaged stream is lost on a save
}

// A form holding nothing but the form object must raise neither flag, or a build would carry
// features it has no use for.
TEST(TuvoForm, TheFeatureFlagsOfABuildFollowTheForms) {
  TTuvoForm plain;
  TMyObjectList list;
  list.push_back(std::make_unique<TMyForm>());
  plain.SetRecords(WriteFormStream(list));
  EXPECT_FALSE(plain.HasBrowserControl());
  EXPECT_FALSE(plain.UsesGif);
  TBuildFeatureFacts none, both;
  both.FormHasBrowserControl = both.FormUsesGif = true;
  // Both facts are set together, so this shows that the pair changes the result, not what each one
  // adds.
  EXPECT_NE(ComputeBuildFeatures(none), ComputeBuildFeatures(both));
}

// Uses EXPECT_TRUE because the fatal ASSERT macros return without a value and do not compile in a
// function that returns one.
std::vector<uint8_t> WriteProject(TKPFEditor& p) {
  TMemoryStream out;
  EXPECT_TRUE(p.WriteProject(out, false, false, 255, false, false));
  return out.Bytes();
}

void LoadProject(TKPFEditor& p, const std::vector<uint8_t>& file) {
  TMemoryStream in(file);
  p.LoadFromStream(in);
}

// The expected section is put together by hand, so a mistake made alike in writer and reader still
// shows.
TEST(FormsSection, FormsGoThroughTheEditorsWriterAndBothReaders) {
  TKPFEditor p;
  // The next id is stored on its own and is not worked out from the ids 3 and 4 in use.
  p.NextFormId = 9;
  for (int i = 0; i < 2; ++i) {
    auto f = std::make_unique<TTuvoForm>();
    f->Id = 3 + i;
    f->Name = i ? "SSCONFIG" : "Main";
    f->SetRecords(SampleRecords(f->Name));
    p.Forms.push_back(std::move(f));
  }
  const std::vector<uint8_t> file = WriteProject(p);
  // The section's body exactly as laid out: next id, count, then id, name, block.
  const std::vector<uint8_t> content = InflateProject(file.data(), static_cast<int64_t>(file.size()));
  fixtures::Bytes body;
  body.i32(9).i32(2);
  for (const auto& f : p.Forms) {
    body.i32(f->Id).z(f->Name).i32(static_cast<int32_t>(f->Records().size()));
    body.raw(f->Records());
  }
  const std::vector<uint8_t> section = fixtures::Bytes().section(139, body).b;
  // Searched for anywhere in the unpacked content, which leaves the order of the sections open.
  EXPECT_NE(std::search(content.begin(), content.end(), section.begin(), section.end()), content.end());

  TKPFEditor back;
  LoadProject(back, file);
  EXPECT_EQ(back.NextFormId, 9);
  ASSERT_EQ(back.Forms.size(), 2u);
  EXPECT_EQ(back.Forms[1]->Id, 4);
  EXPECT_EQ(back.Forms[1]->Records(), p.Forms[1]->Records());
  EXPECT_EQ(back.FormByName("ssconfig"), back.Forms[1].get());
  // Writing the loaded project again must give the same bytes, which also covers the fields not
  // checked one by one.
  EXPECT_EQ(WriteProject(back), file);
}

// With no form there is no section to hold the next id, so the 7 is lost and the loaded project
// starts again at 1.
TEST(FormsSection, AProjectWithoutFormsWritesNoSection) {
  TKPFEditor p;
  p.NextFormId = 7;
  TKPFEditor back;
  LoadProject(back, WriteProject(p));
  EXPECT_EQ(back.NextFormId, 1);
}

TEST(FormsSection, AForgedFormCountIsADamagedFile) {
  fixtures::Bytes c;
  c.z("KPF2");
  // The count claims 0x7FFFFFFF forms while the data holds a single one, so the reader must run
  // out of data without first making room for them all.
  c.section(139, fixtures::Bytes().i32(1).i32(0x7FFFFFFF).i32(1).z("f").i32(0));
  c.section(255, fixtures::Bytes());
  std::vector<std::string> messages;
  // The load reports the damage through this handler and does not throw. The previous handler is
  // put back right after the load so that later tests are not affected.
  ReportHandler previous = SetReportHandler([&](ReportKind, const std::string& t) { messages.push_back(t); });
  TKPFEditor p;
  LoadProject(p, fixtures::FileOf(c.b));
  SetReportHandler(previous);
  EXPECT_EQ(messages, (std::vector<std::string>{"Error decoding file : Stream read error"}));
  EXPECT_TRUE(p.Forms.empty());
}

TEST(FormsSection, OldFilesOfferEachPictureFormForConversion) {
  QImage img(2, 2, QImage::Format_RGB32);
  // Red, green and blue differ so that a swapped byte order shows: the colour offered is 0x302010,
  // with red in the lowest byte.
  img.fill(qRgb(0x10, 0x20, 0x30));
  QByteArray bmp;
  QBuffer buf(&bmp);
  buf.open(QIODevice::WriteOnly);
  ASSERT_TRUE(img.save(&buf, "BMP"));
  TMyObjectList list;
  auto form = std::make_unique<TMyForm>();
  form->Name = "Shaped";
  form->Borderless = true;
  form->Background.Kind = kPictureBmp;
  form->Background.Data.assign(bmp.begin(), bmp.end());
  list.push_back(std::move(form));
  const std::vector<uint8_t> records = WriteFormStream(list);
  // The second form has no picture and must not be offered, even in an old file.
  list.clear();
  list.push_back(std::make_unique<TMyForm>());
  const std::vector<uint8_t> plain = WriteFormStream(list);

  for (const char* magic : {"KPF1", "KPF2"}) {
    SCOPED_TRACE(magic);
    fixtures::Bytes c;
    c.z(magic);
    // A KPF1 file carries one more string after the magic. Without it the sections would be read
    // from the wrong place.
    if (std::string(magic) == "KPF1") c.z("screentuvo.dll");
    fixtures::Bytes body;
    body.i32(3).i32(2);
    body.i32(1).z("Shaped").i32(static_cast<int32_t>(records.size())).raw(records);
    body.i32(2).z("Plain").i32(static_cast<int32_t>(plain.size())).raw(plain);
    c.section(139, body);
    c.section(255, fixtures::Bytes());
    TKPFEditor p;
    std::vector<std::pair<std::string, int32_t>> offered;
    // Only records the offer. The expected result is one call for the old format and none for
    // KPF2.
    p.OnConvertForm = [&](TKPFEditor*, TTuvoForm& f, int32_t colour) { offered.emplace_back(f.Name, colour); };
    LoadProject(p, fixtures::FileOf(c.b));
    if (std::string(magic) == "KPF1")
      EXPECT_EQ(offered, (std::vector<std::pair<std::string, int32_t>>{{"Shaped", 0x302010}}));
    else
      EXPECT_TRUE(offered.empty());
  }
}

}  // namespace
}  // namespace tuvo
