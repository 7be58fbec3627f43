/*
 * Parses a RIFF/WAVE image into a format record plus the raw sample bytes, and writes the two back
 * as a new image. Loading walks the chunks in file order and keeps the format, fact and data
 * bodies; other chunks are skipped and so do not survive a save. Sample bytes are never decoded
 * here, so compressed data passes through unchanged. The file variants wrap the stream variants,
 * and a recorded file name locks the format against SetFormat.
 */
#include "util/wav_stream.h"

#include <algorithm>
#include <cstring>

#include "util/stream_io.h"

namespace tuvo {
namespace {

// Compares exactly four bytes, since chunk ids have no terminator; the trailing space in "fmt "
// counts.
bool SameId(const char* id, const char* want) { return std::memcmp(id, want, 4) == 0; }

void WriteId(const char* id, TStream& s) { s.WriteBuffer(id, 4); }

void WriteFormat(const TWaveFormat& f, TStream& s) {
  WriteWord(f.FormatTag, s);
  WriteWord(f.Channels, s);
  WriteInteger(static_cast<int32_t>(f.SamplesPerSec), s);
  WriteInteger(static_cast<int32_t>(f.AvgBytesPerSec), s);
  WriteWord(f.BlockAlign, s);
  WriteWord(f.BitsPerSample, s);
}

// Low byte first: 0x22 0x56 gives 0x5622, which is 22050.
uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Each byte is widened to unsigned before shifting, so a top byte of 0x80 or more cannot shift
// into the sign bit of an int.
uint32_t DWord(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

// Bits are rounded up to whole bytes per sample: 12 bits take 2 bytes. 22050 Hz, 16 bits, 2
// channels gives BlockAlign 4 and AvgBytesPerSec 88200.
TWaveFormat PcmFormat(uint32_t samplesPerSec, uint16_t bitsPerSample, uint16_t channels) {
  TWaveFormat f;
  f.FormatTag = kWaveFormatPcm;
  f.Channels = channels;
  f.SamplesPerSec = samplesPerSec;
  f.BitsPerSample = bitsPerSample;
  f.BlockAlign = static_cast<uint16_t>(channels * ((bitsPerSample + 7) / 8));
  f.AvgBytesPerSec = samplesPerSec * f.BlockAlign;
  return f;
}

void TCustomWavStream::LoadFromWavFile(const std::string& fileName) {
  TFileStream file(fileName, TFileStream::Mode::OpenRead);
  LoadFromWavStream(file);
  // Set only after a successful load, so a load that throws leaves the previous name.
  FileName = fileName;
}

void TCustomWavStream::LoadFromWavStream(TStream& source) {
  char id[4];
  char form[4];
  const int64_t size = source.Size();
  if (size - source.Position() < 12) throw EWavStreamError("Not a valid WAV file.");
  source.ReadBuffer(id, 4);
  // The RIFF size is read only to step over it; the loop is bounded by the real end of the source.
  ReadInteger(source);
  source.ReadBuffer(form, 4);
  if (!SameId(id, "RIFF") || !SameId(form, "WAVE")) throw EWavStreamError("Not a valid WAV file.");

  bool haveFormat = false;
  while (source.Position() < size - 1) {
    // A few stray bytes after the last chunk are not another chunk.
    if (size - source.Position() < 8) break;
    source.ReadBuffer(id, 4);
    const int32_t chunkSize = ReadInteger(source);
    const int64_t left = size - source.Position();
    // A negative size would seek backwards and read the same chunks forever.
    if (chunkSize < 0) throw EWavStreamError("Invalid chunk size in WAV file.");
    // Checked before any buffer is allocated, so a false size cannot request up to 2 GB.
    if (chunkSize > left) throw EWavStreamError("Truncated WAV file.");
    if (SameId(id, "fmt ")) {
      if (chunkSize < 16) throw EWavStreamError("Invalid format chunk in WAV file.");
      std::vector<uint8_t> body(static_cast<size_t>(chunkSize));
      source.ReadBuffer(body.data(), chunkSize);
      const uint8_t* p = body.data();
      Format.FormatTag = Word(p);
      Format.Channels = Word(p + 2);
      Format.SamplesPerSec = DWord(p + 4);
      Format.AvgBytesPerSec = DWord(p + 8);
      Format.BlockAlign = Word(p + 12);
      Format.BitsPerSample = Word(p + 14);
      cbSize = chunkSize >= 18 ? Word(p + 16) : 0;
      // The declared count is clipped to what the chunk holds: a 20-byte chunk claiming 32 extra
      // bytes yields 2. A 16-byte chunk yields none.
      const size_t extra = std::min<size_t>(cbSize, body.size() > 18 ? body.size() - 18 : 0);
      ExtraFormat.assign(body.begin() + std::min<ptrdiff_t>(18, chunkSize),
                         body.begin() + std::min<ptrdiff_t>(18, chunkSize) + static_cast<ptrdiff_t>(extra));
      haveFormat = true;
    } else if (SameId(id, "fact")) {
      Fact.resize(static_cast<size_t>(chunkSize));
      source.ReadBuffer(Fact.data(), chunkSize);
    } else if (SameId(id, "data")) {
      if (chunkSize > 0) {
        std::vector<uint8_t> bytes(static_cast<size_t>(chunkSize));
        source.ReadBuffer(bytes.data(), chunkSize);
        WriteBuffer(bytes.data(), chunkSize);
      }
    } else {
      source.Seek(chunkSize, SeekOrigin::Current);
    }
    // Chunks of odd size are followed by a pad byte (the last one may lack it).
    if ((chunkSize & 1) && source.Position() < size) source.Seek(1, SeekOrigin::Current);
  }
  if (!haveFormat) throw EWavStreamError("No format chunk in WAV file.");
  // Rewinds so that the caller reads from the first sample.
  SetPosition(0);
}

// The image is finished in memory before the file is opened, so an error while building it leaves
// an existing file untouched.
void TCustomWavStream::SaveToWavFile(const std::string& fileName) {
  TMemoryStream image;
  SaveToWavStream(image);
  TFileStream file(fileName, TFileStream::Mode::Create);
  file.WriteBuffer(image.Memory(), image.Size());
}

void TCustomWavStream::SaveToWavStream(TStream& dest) {
  const int64_t keep = Position();
  const int64_t start = dest.Position();
  WriteId("RIFF", dest);
  // Placeholder for the RIFF size, patched once the end is known.
  WriteInteger(0, dest);
  WriteId("WAVE", dest);
  // PCM needs nothing past the 16 bytes; other formats keep cbSize and its bytes.
  const bool extended = Format.FormatTag != kWaveFormatPcm;
  WriteId("fmt ", dest);
  const int32_t formatSize = extended ? 18 + static_cast<int32_t>(ExtraFormat.size()) : 16;
  WriteInteger(formatSize, dest);
  WriteFormat(Format, dest);
  if (extended) {
    // The count comes from ExtraFormat rather than cbSize, so it matches the bytes that follow.
    WriteWord(static_cast<uint16_t>(ExtraFormat.size()), dest);
    if (!ExtraFormat.empty()) dest.WriteBuffer(ExtraFormat.data(), static_cast<int64_t>(ExtraFormat.size()));
    if (formatSize & 1) WriteByte(0, dest);
  }
  if (!Fact.empty()) {
    WriteId("fact", dest);
    WriteInteger(static_cast<int32_t>(Fact.size()), dest);
    dest.WriteBuffer(Fact.data(), static_cast<int64_t>(Fact.size()));
    if (Fact.size() & 1) WriteByte(0, dest);
  }
  const int64_t dataSize = Size();
  if (dataSize > INT32_MAX - 64) throw EWavStreamError("WAV data too large.");
  WriteId("data", dest);
  WriteInteger(static_cast<int32_t>(dataSize), dest);
  if (dataSize > 0) dest.WriteBuffer(Memory(), dataSize);
  // The pad byte is not counted in the chunk's own size but is in the RIFF size.
  if (dataSize & 1) WriteByte(0, dest);
  const int64_t end = dest.Position();
  // The size excludes the id and the size field itself. PCM with 3 data bytes and no fact chunk
  // takes 12 + 24 + 12 = 48 bytes, so 40 is stored. Offsets are relative to start, so dest may
  // already hold other data.
  dest.SetPosition(start + 4);
  WriteInteger(static_cast<int32_t>(end - start - 8), dest);
  dest.SetPosition(end);
  SetPosition(keep);
}

void TCustomWavStream::SetFormat(const TWaveFormatEx& format) {
  if (!FileName.empty()) throw EWavStreamError("Cannot change the format of an existing file");
  Format = format.Format;
  cbSize = format.cbSize;
}

}  // namespace tuvo
