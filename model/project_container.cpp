/*
 * Frames the plain content of a project file as tagged sections and packs or inflates that content
 * as a whole. A writer calls Begin, puts the body straight into the same stream and calls End,
 * which goes back to fill in the length; a reader takes a header, then reads the body or jumps to
 * BodyEnd. Sizes found in the data are compared with the bytes left before they are used.
 * Animation records are read here for the editor and the player alike, so their field order must
 * match the editor's animation writer.
 */
#include "model/project_container.h"

#include "util/compression.h"
#include "util/stream_io.h"

namespace tuvo {

std::string SectionName(int16_t tag) {
  switch (tag) {
    case psOldAnimations128: return "psOldAnimations128";
    case psSounds: return "psSounds";
    case psOptions: return "psOptions";
    case psMenus: return "psMenus";
    case psMenuImages: return "psMenuImages";
    case psPlaylists: return "psPlaylists";
    case psMenuExtras: return "psMenuExtras";
    case psBuildSettings: return "psBuildSettings";
    case psOldAnimations138: return "psOldAnimations138";
    case psForms: return "psForms";
    case psScripts: return "psScripts";
    case psBuildFiles: return "psBuildFiles";
    case psOldVariables: return "psOldVariables";
    case psMenuCaptions: return "psMenuCaptions";
    case psEnd: return "psEnd";
    case psOldAnimations394: return "psOldAnimations394";
    case psVariables: return "psVariables";
    case psOldAnimations650: return "psOldAnimations650";
    case psImagePool: return "psImagePool";
    case psAnimations: return "psAnimations";
    case psInstaller: return "psInstaller";
    case psProjectIds: return "psProjectIds";
    case psCursors: return "psCursors";
    default: return {};
  }
}

void TSectionWriter::Begin(int16_t tag) {
  WriteWord(static_cast<uint16_t>(tag), stream_);
  lengthAt_ = stream_.Position();
  WriteInteger(0, stream_);
}

void TSectionWriter::End() {
  const int64_t end = stream_.Position();
  // The 4 is the length field itself: with the field at position 10 and the body ending at 30, the
  // stored length is 30 - 10 - 4 = 16.
  const int64_t length = end - lengthAt_ - 4;
  // lengthAt_ is -1 while no section is open, so End without Begin, or a second End, raises here.
  // Sections cannot nest: an inner Begin would overwrite the outer position.
  if (lengthAt_ < 0 || length > INT32_MAX) throw EWriteError("Section too large");
  stream_.SetPosition(lengthAt_);
  WriteInteger(static_cast<int32_t>(length), stream_);
  // Back to the end, or the next write would land on top of the body just finished.
  stream_.SetPosition(end);
  lengthAt_ = -1;
}

void TSectionWriter::Write(int16_t tag, const void* body, int64_t size) {
  Begin(tag);
  stream_.WriteBuffer(body, size);
  End();
}

TSectionHeader ReadSectionHeader(TStream& stream) {
  TSectionHeader h;
  h.Tag = static_cast<int16_t>(ReadWord(stream));
  h.Length = ReadInteger(stream);
  h.BodyStart = stream.Position();
  // Compared by subtraction in 64 bits, so a huge length cannot wrap: with 100 bytes and a body
  // starting at 40, a length of 60 passes and 61 raises.
  if (h.Length < 0 || h.Length > stream.Size() - h.BodyStart)
    throw EReadError("Section " + std::to_string(h.Tag) + " runs past the end of the file");
  return h;
}

std::vector<uint8_t> InflateProject(const void* data, int64_t size) {
  std::vector<uint8_t> out;
  // The decompressor takes a 32-bit size; a larger input is refused before the cast below could
  // cut it.
  if (size <= 0 || size > INT32_MAX) return out;
  try {
    DecompressBuffer(data, static_cast<int32_t>(size), out);
  } catch (...) {
    out.clear();
  }
  return out;
}

std::vector<uint8_t> DeflateProject(const std::vector<uint8_t>& content) {
  return CompressBuffer(content);
}

void WriteColourBytes(int32_t colour, TStream& stream) {
  const auto c = static_cast<uint32_t>(colour);
  // The top byte is not stored: 0x01223344 goes out as 44 33 22 and reads back as 0x00223344.
  const uint8_t b[3] = {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c >> 16)};
  stream.WriteBuffer(b, 3);
}

int32_t ReadColourBytes(TStream& stream) {
  uint8_t b[3];
  stream.ReadBuffer(b, 3);
  return static_cast<int32_t>(b[0] | (b[1] << 8) | (b[2] << 16));
}

void ReadCheckedBytes(TStream& stream, int32_t count, std::vector<uint8_t>& out) {
  // Checked before the resize, so a damaged count cannot ask for a huge buffer.
  if (count < 0 || count > stream.Remaining()) throw EReadError();
  out.resize(static_cast<size_t>(count));
  stream.ReadBuffer(out.data(), count);
}

void SkipCheckedBytes(TStream& stream, int32_t count) {
  if (count < 0 || count > stream.Remaining()) throw EReadError();
  stream.Seek(count, SeekOrigin::Current);
}

namespace {

std::unique_ptr<TTuvoFrame> ReadFrameRecord(TStream& stream, int32_t& poolIndex) {
  auto frame = NewTuvoFrame();
  poolIndex = -1;
  frame->Kind = static_cast<int16_t>(ReadWord(stream));
  if (frame->Kind == fkPicture) {
    frame->X = static_cast<int16_t>(ReadWord(stream));
    frame->Y = static_cast<int16_t>(ReadWord(stream));
    frame->Delay = static_cast<int16_t>(ReadWord(stream));
    poolIndex = ReadInteger(stream);
    frame->Transparent = ReadByte(stream);
    frame->TransparentColor = ReadColourBytes(stream);
    // The record holds the delay twice. Both words must be read to stay aligned, and this second
    // one wins.
    frame->Delay = static_cast<int16_t>(ReadWord(stream));
    const int32_t maskSize = ReadInteger(stream);
    if (maskSize < 0 || maskSize > stream.Remaining()) throw EReadError();
    frame->Mask.SetSize(maskSize);
    frame->Mask.SetPosition(0);
    stream.ReadBuffer(frame->Mask.Memory(), maskSize);
  } else if (frame->Kind == fkURL) {
    frame->URL = ReadString(stream);
  } else {
    // Another kind is taken as a length and that many bytes; skipping them keeps the sounds and
    // script id that follow readable.
    SkipCheckedBytes(stream, ReadInteger(stream));
  }
  const int32_t refs = ReadCompactCount(stream, 5);
  for (int32_t i = 0; i < refs; ++i) {
    auto ref = NewTuvoSound();
    ref->Index = ReadInteger(stream);
    ref->Mode = ReadByte(stream);
    frame->Sounds.push_back(std::move(ref));
  }
  frame->ScriptId = ReadInteger(stream);
  return frame;
}

}  // namespace

std::unique_ptr<TTuvoEvent> ReadAnimationRecord(TStream& stream, std::vector<int32_t>& poolIndexes) {
  poolIndexes.clear();
  auto a = NewTuvoEvent();
  a->Id = ReadInteger(stream);
  a->Name = ReadShortString(stream);
  a->Height = static_cast<int16_t>(ReadWord(stream));
  a->Width = static_cast<int16_t>(ReadWord(stream));
  a->Group = ReadWord(stream);
  a->LoopCount = static_cast<int16_t>(ReadWord(stream));
  a->Alpha = ReadByte(stream);
  a->StartX = ReadShortString(stream);
  a->StartY = ReadShortString(stream);
  a->MovementType = ReadByte(stream);
  if (a->MovementType != 0) {
    a->MovementSize = ReadInteger(stream);
    ReadCheckedBytes(stream, a->MovementSize, a->MovementData);
  }
  if (ReadByte(stream) != 0) {
    // Extension block: its first byte is the cursor; newer fields after it are skipped.
    const int32_t k = ReadInteger(stream);
    if (k < 0 || k > stream.Remaining()) throw EReadError();
    // With k of 0 the cursor keeps its default; with k of 3 one byte is the cursor and 2 are
    // skipped.
    if (k >= 1) {
      a->Cursor = ReadByte(stream);
      SkipCheckedBytes(stream, k - 1);
    }
  }
  const int32_t ids = ReadCheckedCount(stream, 4);
  for (int32_t i = 0; i < ids; ++i) {
    const int32_t id = ReadInteger(stream);
    // Surplus ids are still read, so the frame count after them is found at the right byte.
    if (i < kEventScriptCount) a->EventScripts[static_cast<size_t>(i)] = id;
  }
  const int32_t frames = ReadCheckedCount(stream, 2 + 1 + 4);
  for (int32_t i = 0; i < frames; ++i) {
    int32_t poolIndex = -1;
    a->Frames.push_back(ReadFrameRecord(stream, poolIndex));
    // Pushed in step with Frames: entry i belongs to frame i, which the caller relies on.
    poolIndexes.push_back(poolIndex);
  }
  return a;
}

}  // namespace tuvo
