/*
 * Stores and restores the small building blocks of a project stream, and creates, copies and frees
 * the records kept in memory. A count read through ReadCompactCount or ReadCheckedCount passes
 * CheckCount before the caller gets it, while ReadCompactInt hands back the raw number. Disposal
 * runs downwards from an event to its frames and their action lists. Pictures are shared between
 * frames, and of the routines here AssignFrame alone adjusts their RefCount.
 */
#include "model/records.h"

#include <QImage>
#include <algorithm>

#include "util/rv_bitmap.h"
#include "util/stream_io.h"

namespace tuvo {

// Indexed by TAnimationEventSlot, so the order must follow that enum; a missing name would leave a
// null pointer at the end.
const std::array<const char*, kEventScriptCount> kAnimationEventNames = {
    "OnAnimationStart", "OnAnimationEnd",    "OnDrawFrame",     "OnLeftClick",
    "OnOffScreen",      "OnLoop",            "OnHitTaskBar",    "OnHitTopScreen",
    "OnHitRightScreen", "OnHitBottomScreen", "OnHitLeftScreen", "OnMove",
    "OnBeginDrag",      "OnEndDrag",         "OnDoubleClick"};

// 255 is the marker, so it cannot stand for itself: 254 takes one byte, while 255 and -1 take
// five.
void WriteCompactInt(int32_t value, TStream& stream) {
  if (value >= 0 && value <= 254) {
    WriteByte(static_cast<uint8_t>(value), stream);
  } else {
    WriteByte(255, stream);
    WriteInteger(value, stream);
  }
}

int32_t ReadCompactInt(TStream& stream) {
  uint8_t b = ReadByte(stream);
  if (b == 255) return ReadInteger(stream);
  return b;
}

void CheckCount(TStream& stream, int64_t count, int32_t minRecordSize) {
  if (count < 0) throw EReadError("Invalid count");
  // The product is formed in 64 bits, so a large Int32 count cannot wrap round and pass. With
  // 13-byte records, 10 of them need at least 130 bytes left; a minimum below 1 counts as 1.
  if (count * std::max<int64_t>(minRecordSize, 1) > stream.Remaining())
    throw EReadError("Count larger than the data left");
}

int32_t ReadCompactCount(TStream& stream, int32_t minRecordSize) {
  int32_t count = ReadCompactInt(stream);
  CheckCount(stream, count, minRecordSize);
  return count;
}

int32_t ReadCheckedCount(TStream& stream, int32_t minRecordSize) {
  int32_t count = ReadInteger(stream);
  CheckCount(stream, count, minRecordSize);
  return count;
}

std::string ReadZString(TStream& stream) {
  std::string s;
  char buffer[256];
  for (;;) {
    int64_t start = stream.Position();
    int64_t got = stream.Read(buffer, sizeof buffer);
    if (got <= 0) throw EReadError("Text without its end");
    for (int64_t i = 0; i < got; ++i) {
      if (buffer[i] == 0) {
        // The block read usually runs past the terminator, so the position goes back to just
        // behind it: with start 100 and the 0 at i = 5, the next read begins at 106. The stream
        // must therefore allow seeking.
        stream.SetPosition(start + i + 1);
        return s;
      }
      s.push_back(buffer[i]);
    }
  }
}

std::vector<uint8_t> WriteMovementParams(const std::vector<TMovementParam>& params) {
  TMemoryStream s;
  for (const TMovementParam& p : params) {
    WriteByte(p.Type, s);
    // For other types Value is not stored and comes back as 0. An integer entry followed by a type
    // 0 entry gives 5 + 1 = 6 bytes.
    if (p.Type == mpInteger || p.Type == mpAnimation) WriteInteger(p.Value, s);
  }
  return s.TakeBytes();
}

std::vector<TMovementParam> ReadMovementParams(const std::vector<uint8_t>& data) {
  TReadOnlyMemoryStream s(data.data(), static_cast<int64_t>(data.size()));
  std::vector<TMovementParam> params;
  while (s.Remaining() > 0) {
    TMovementParam p;
    p.Type = ReadByte(s);
    p.Value = (p.Type == mpInteger || p.Type == mpAnimation) ? ReadInteger(s) : 0;
    params.push_back(p);
  }
  return params;
}

std::unique_ptr<TTuvoEvent> NewTuvoEvent() {
  auto event = std::make_unique<TTuvoEvent>();
  // The TTuvoEvent constructor does not add these lines, so an event made without this routine
  // starts with an empty OldActions.
  for (int i = 0; i < 11; ++i) event->OldActions.push_back(NewExeAction());
  return event;
}

std::unique_ptr<TTuvoFrame> NewTuvoFrame() { return std::make_unique<TTuvoFrame>(); }
std::unique_ptr<TTuvoSound> NewTuvoSound() { return std::make_unique<TTuvoSound>(); }
std::unique_ptr<TTuvoMenu> NewTuvoMenu() { return std::make_unique<TTuvoMenu>(); }
std::unique_ptr<TPlayList> NewPlayList() { return std::make_unique<TPlayList>(); }

std::unique_ptr<TPlayList> ReadPlayList(TStream& s) {
  auto list = NewPlayList();
  list->Name = ReadString(s);
  list->Description = ReadString(s);
  list->PlayRandom = ReadByte(s);
  list->Reserved = static_cast<int16_t>(ReadWord(s));
  ReadStrings(list->Entries, s);
  // Read only to move past it, so that a following playlist starts at the right byte.
  ReadInteger(s);
  return list;
}

void DisposeTuvoFrame(std::unique_ptr<TTuvoFrame>& frame) {
  if (!frame) return;
  ClearActionList(frame->OldActions);
  frame.reset();
}

// Leaves the pointer null, so a second call does nothing.
void DisposeTuvoEvent(std::unique_ptr<TTuvoEvent>& event) {
  if (!event) return;
  for (auto& frame : event->Frames) DisposeTuvoFrame(frame);
  ClearActionList(event->OldActions);
  event.reset();
}

// Sounds, OldActions, Picture and Mask of dest stay as they were.
void CopyFrameProperties(const TTuvoFrame& source, TTuvoFrame& dest) {
  dest.Kind = source.Kind;
  dest.X = source.X;
  dest.Y = source.Y;
  dest.Transparent = source.Transparent;
  dest.TransparentColor = source.TransparentColor;
  dest.Delay = source.Delay;
  dest.URL = source.URL;
  dest.ScriptId = source.ScriptId;
}

TRVBitmapPtr NewURLPicture() {
  // A small page with a blue frame and three text lines, one underlined like a link.
  QImage image(32, 32, QImage::Format_ARGB32);
  image.fill(0xFFFFFFFF);
  const QRgb blue = 0xFF0033CC;
  for (int i = 0; i < 32; ++i) {
    image.setPixel(i, 0, blue);
    image.setPixel(i, 31, blue);
    image.setPixel(0, i, blue);
    image.setPixel(31, i, blue);
  }
  for (int x = 5; x < 27; ++x) {
    image.setPixel(x, 9, 0xFF808080);
    image.setPixel(x, 15, blue);
    image.setPixel(x, 17, blue);
    image.setPixel(x, 23, 0xFF808080);
  }
  auto picture = std::make_shared<TRVBitmap>();
  picture->Assign(image);
  return picture;
}

void AssignFrame(const TTuvoFrame& source, TTuvoFrame& dest) {
  TRVBitmapPtr picture = source.Picture;  // source may be dest
  // When both frames already share the picture, the count drops and rises again, for example 2, 1,
  // 2; the local pointer keeps the picture alive meanwhile.
  if (dest.Picture) --dest.Picture->RefCount;
  // A frame without a source picture lets go of its old one too, so the count
  // never leaves out a frame that still points at the picture.
  dest.Picture = picture;
  if (dest.Picture) ++dest.Picture->RefCount;
  CopyFrameProperties(source, dest);
}

}  // namespace tuvo
