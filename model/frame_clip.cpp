/*
 * Turns one frame into a self-contained byte record and back, and copies a frame directly in
 * memory. The reader takes the fields in exactly the order the writer puts them, so both must
 * change together. Frames built here get a picture object of their own, which the caller has to
 * add to a pool if one is to hold it.
 */
#include "model/frame_clip.h"

#include <cstring>

#include "util/rv_bitmap.h"
#include "util/stream.h"
#include "util/stream_io.h"

namespace tuvo {

namespace {
// Has no terminating zero, so sizeof gives exactly the 8 bytes written and compared.
constexpr char kMagic[8] = {'T', 'U', 'V', 'O', 'F', 'R', 'M', '1'};
constexpr int32_t kMaxUrl = 1 << 16;
}  // namespace

std::vector<uint8_t> WriteFrameClip(const TTuvoFrame& frame) {
  TMemoryStream s;
  s.Write(kMagic, sizeof kMagic);
  WriteWord(static_cast<uint16_t>(frame.Kind), s);
  // Negative values survive the cast: -5 is written as 65531 and the reader's int16_t cast makes
  // it -5 again.
  WriteWord(static_cast<uint16_t>(frame.X), s);
  WriteWord(static_cast<uint16_t>(frame.Y), s);
  WriteByte(frame.Transparent, s);
  WriteInteger(frame.TransparentColor, s);
  WriteWord(static_cast<uint16_t>(frame.Delay), s);
  WriteInteger(frame.ScriptId, s);
  WriteInteger(static_cast<int32_t>(frame.URL.size()), s);
  s.Write(frame.URL.data(), static_cast<int64_t>(frame.URL.size()));
  TRVBitmap picture;
  // Without a picture an empty bitmap is written, because the reader expects a picture record in
  // any case.
  if (frame.Picture) CopyRVBitmap(*frame.Picture, picture);
  picture.SaveToStream(s);
  return s.TakeBytes();
}

std::unique_ptr<TTuvoFrame> ReadFrameClip(const std::vector<uint8_t>& bytes) {
  if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) return nullptr;
  try {
    TMemoryStream s(bytes);
    s.Seek(sizeof kMagic, SeekOrigin::Begin);
    auto frame = NewTuvoFrame();
    frame->Kind = static_cast<int16_t>(ReadWord(s));
    frame->X = static_cast<int16_t>(ReadWord(s));
    frame->Y = static_cast<int16_t>(ReadWord(s));
    frame->Transparent = ReadByte(s);
    frame->TransparentColor = ReadInteger(s);
    frame->Delay = static_cast<int16_t>(ReadWord(s));
    frame->ScriptId = ReadInteger(s);
    const int32_t urlSize = ReadInteger(s);
    // Tested before the resize, so a damaged length neither allocates much nor reads past the end.
    if (urlSize < 0 || urlSize > kMaxUrl || urlSize > s.Size() - s.Position()) return nullptr;
    frame->URL.resize(static_cast<size_t>(urlSize));
    if (s.Read(frame->URL.data(), urlSize) != urlSize) return nullptr;
    auto picture = std::make_shared<TRVBitmap>();
    picture->LoadFromStream(s);
    // Bytes left over after the picture mean a different layout, so the record is refused.
    if (s.Position() != s.Size()) return nullptr;
    picture->RefCount = 1;
    frame->Picture = std::move(picture);
    return frame;
  } catch (const std::exception&) {
    return nullptr;
  }
}

std::unique_ptr<TTuvoFrame> CopyFrameWithPicture(const TTuvoFrame& frame, bool sounds) {
  auto copy = NewTuvoFrame();
  CopyFrameProperties(frame, *copy);
  auto picture = std::make_shared<TRVBitmap>();
  if (frame.Picture) CopyRVBitmap(*frame.Picture, *picture);
  picture->RefCount = 1;
  copy->Picture = std::move(picture);
  if (sounds)
    for (const auto& ref : frame.Sounds) {
      copy->Sounds.push_back(std::make_unique<TTuvoSound>(*ref));
      // The copied reference must not keep naming the original's temporary file.
      copy->Sounds.back()->TempFile.clear();
    }
  return copy;
}

}  // namespace tuvo
