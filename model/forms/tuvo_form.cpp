/*
 * Keeps a dialog form as raw record bytes and caches the objects read from them. SetRecords
 * replaces the bytes and drops the cache; Content rebuilds it, and the name lists and searches
 * work on its result. Saving writes the raw bytes, so a change made to a cached object is not
 * saved. The section functions store a list of forms by handing the stream to one form after
 * another.
 */
#include "model/forms/tuvo_form.h"

#include <QImage>
#include <cctype>

namespace tuvo {

namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

// Reads the new bytes at once, because UsesGif is a plain field that needs the objects. The cache
// must be dropped first, or Content would answer from the old records.
void TTuvoForm::SetRecords(std::vector<uint8_t> Records) {
  Records_ = std::move(Records);
  Content_.reset();
  ReadError_.clear();
  UsesGif = Content().UsesGif;
}

const TFormStreamContent& TTuvoForm::Content() const {
  if (!Content_) {
    // Set before reading, so a throw leaves the objects read so far in the cache and the damaged
    // bytes are not read again.
    Content_ = std::make_unique<TFormStreamContent>();
    try {
      ReadFormStream(Records_, *Content_);
    } catch (const std::exception& e) {
      ReadError_ = e.what();
    }
  }
  return *Content_;
}

const std::string& TTuvoForm::ReadError() const {
  Content();
  return ReadError_;
}

void TTuvoForm::SaveToStream(TStream& Stream) const {
  WriteInteger(Id, Stream);
  WriteString(Name, Stream);
  WriteInteger(static_cast<int32_t>(Records_.size()), Stream);
  if (!Records_.empty()) Stream.WriteBuffer(Records_.data(), static_cast<int64_t>(Records_.size()));
}

void TTuvoForm::LoadFromStream(TStream& Stream) {
  Id = ReadInteger(Stream);
  Name = ReadString(Stream);
  const int32_t n = ReadInteger(Stream);
  // Checked before the buffer is sized, so a damaged length cannot ask for a huge block.
  if (n < 0 || n > Stream.Remaining()) throw EReadError();
  std::vector<uint8_t> records(static_cast<size_t>(n));
  if (n > 0) Stream.ReadBuffer(records.data(), n);
  SetRecords(std::move(records));
}

TStrings TTuvoForm::NamesOf(bool (*Wanted)(const TMyObject&)) const {
  TStrings names;
  for (const auto& o : Content().Objects) {
    if (!Wanted(*o)) continue;
    names.push_back(o->Kind() == okForm ? Name : Name + "." + o->Name);
  }
  return names;
}

TStrings TTuvoForm::GetControlNames() const {
  return NamesOf([](const TMyObject&) { return true; });
}

TStrings TTuvoForm::GetHTMLControlNames() const {
  return NamesOf([](const TMyObject& o) { return o.Kind() == okHTML; });
}

TStrings TTuvoForm::GetImageControlNames() const {
  return NamesOf([](const TMyObject& o) { return o.Kind() == okImage; });
}

// The pointer belongs to the cached content and dies with the next SetRecords.
TMyObject* TTuvoForm::FindControl(const std::string& ObjectName) const {
  const std::string wanted = Lower(ObjectName);
  TMyObject* found = nullptr;
  for (const auto& o : Content().Objects)
    if (Lower(o->Name) == wanted) found = o.get();
  return found;
}

bool TTuvoForm::HasBrowserControl() const {
  for (const auto& o : Content().Objects)
    if (o->Kind() == okHTML || o->Kind() == okFlash) return true;
  return false;
}

void WriteFormsSection(int32_t NextFormId, const TTuvoFormList& Forms, TStream& Stream) {
  WriteInteger(NextFormId, Stream);
  WriteInteger(static_cast<int32_t>(Forms.size()), Stream);
  for (const auto& f : Forms) f->SaveToStream(Stream);
}

void ReadFormsSection(TStream& Stream, int32_t& NextFormId, TTuvoFormList& Forms) {
  Forms.clear();
  NextFormId = ReadInteger(Stream);
  const int32_t n = ReadInteger(Stream);
  // Every form takes at least its id, its name's 0 byte and its block length.
  if (n < 0 || n > Stream.Remaining() / 9) throw EReadError();
  for (int32_t i = 0; i < n; ++i) {
    auto form = std::make_unique<TTuvoForm>();
    form->LoadFromStream(Stream);
    Forms.push_back(std::move(form));
  }
}

int32_t PictureTopLeftColour(const TMyFormBackground& Picture) {
  if (!Picture.HasData()) return -1;
  QImage image;
  if (!image.loadFromData(Picture.Data.data(), static_cast<int>(Picture.Data.size())) || image.isNull()) return -1;
  const QRgb p = image.pixel(0, 0);
  // Red 255, green 128, blue 0 gives 0x000080FF. The top byte stays 0, so no colour equals -1.
  return static_cast<int32_t>(qRed(p) | (qGreen(p) << 8) | (qBlue(p) << 16));
}

}  // namespace tuvo
