/*
 * Converts numbers, text and whole streams to bytes and back. Multi-byte values are put together
 * by shifts, low byte first, so the result does not depend on the host's byte order. The data
 * carries no type tags, so a reader must make its calls in the order the writer made them. The
 * fixed-size readers go through ReadBuffer and raise on a short stream, while ReadString and the
 * block copies call Read and decide for themselves what an early end means. Blocks start with an
 * Int32 count, then move their bytes through a small stack buffer.
 */
#include "util/stream_io.h"

#include <algorithm>
#include <cstring>

#include "util/compression.h"
#include "util/report.h"

namespace tuvo {
namespace {
constexpr int64_t kCopyBlock = 2048;
}

void WriteByte(uint8_t value, TStream& stream) { stream.WriteBuffer(&value, 1); }

uint8_t ReadByte(TStream& stream) {
  uint8_t v = 0;
  stream.ReadBuffer(&v, 1);
  return v;
}

void WriteWord(uint16_t value, TStream& stream) {
  // 0x1234 is stored as 34 12.
  const uint8_t b[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
  stream.WriteBuffer(b, 2);
}

uint16_t ReadWord(TStream& stream) {
  uint8_t b[2];
  stream.ReadBuffer(b, 2);
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

void WriteInteger(int32_t value, TStream& stream) {
  // Shifting the unsigned form is well defined for negative values too: -2 becomes 0xFFFFFFFE and
  // is stored as FE FF FF FF.
  const auto u = static_cast<uint32_t>(value);
  const uint8_t b[4] = {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
                        static_cast<uint8_t>(u >> 24)};
  stream.WriteBuffer(b, 4);
}

int32_t ReadInteger(TStream& stream) {
  uint8_t b[4];
  stream.ReadBuffer(b, 4);
  // Each byte is widened to 32 unsigned bits before its shift; as a plain int, a top byte of 0x80
  // or more would be shifted into the sign bit.
  return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                              (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24));
}

void WriteDouble(TStream& stream, double value) {
  uint64_t u = 0;
  // Copies the bit pattern, not the numeric value: 1.0 is 0x3FF0000000000000 and is stored as six
  // 0 bytes, then F0 3F.
  std::memcpy(&u, &value, 8);
  uint8_t b[8];
  for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(u >> (8 * i));
  stream.WriteBuffer(b, 8);
}

double ReadDouble(TStream& stream) {
  uint8_t b[8];
  stream.ReadBuffer(b, 8);
  uint64_t u = 0;
  for (int i = 0; i < 8; ++i) u |= static_cast<uint64_t>(b[i]) << (8 * i);
  double v = 0;
  std::memcpy(&v, &u, 8);
  return v;
}

void WriteString(const std::string& s, TStream& stream) {
  // A ZString cannot carry a 0 byte: the text ends at the first one.
  const size_t n = std::min(s.size(), std::strlen(s.c_str()));
  stream.WriteBuffer(s.data(), static_cast<int64_t>(n));
  WriteByte(0, stream);
}

std::string ReadString(TStream& stream) {
  std::string s;
  char c = 0;
  // Read instead of ReadBuffer, so the stream's end closes the text without an error. At the very
  // end the result is empty, just as for a stored empty string.
  while (stream.Read(&c, 1) == 1) {
    if (c == 0) break;
    s.push_back(c);
  }
  return s;
}

void WriteShortString(const std::string& s, TStream& stream) {
  // A text of 300 bytes is written as the length 255 and its first 255 bytes.
  const size_t n = std::min<size_t>(s.size(), 255);
  WriteByte(static_cast<uint8_t>(n), stream);
  stream.WriteBuffer(s.data(), static_cast<int64_t>(n));
}

std::string ReadShortString(TStream& stream) {
  const uint8_t n = ReadByte(stream);
  char buf[256];
  stream.ReadBuffer(buf, n);
  // The text ends at a 0 byte inside the field, but all n bytes have been consumed, so the stream
  // stands at the next value.
  return std::string(buf, strnlen(buf, n));
}

void WriteStrings(const TStrings& strings, TStream& stream) {
  WriteInteger(static_cast<int32_t>(strings.size()), stream);
  for (const auto& s : strings) WriteString(s, stream);
}

void ReadStrings(TStrings& strings, TStream& stream) {
  // Emptied before the count is read, so old lines do not survive an error there.
  strings.clear();
  const int32_t count = ReadInteger(stream);
  // Every line takes at least its 0 byte: a larger count is forged.
  if (count > stream.Remaining()) throw EReadError();
  for (int32_t i = 0; i < count; ++i) strings.push_back(ReadString(stream));
}

void WriteSizedStream(TStream* source, TStream& dest) {
  if (source == nullptr) {
    WriteInteger(0, dest);
    return;
  }
  const int64_t size = source->Size();
  WriteInteger(static_cast<int32_t>(size), dest);
  // The source is copied from its start wherever it stood, and is left at its end.
  source->SetPosition(0);
  uint8_t buf[kCopyBlock];
  while (source->Position() < size) {
    // 5000 bytes go out in pieces of 2048, 2048 and 904.
    const int64_t n = source->Read(buf, std::min(kCopyBlock, size - source->Position()));
    // The count is already written, so a source that ends early has to raise.
    if (n <= 0) throw EReadError();
    dest.WriteBuffer(buf, n);
  }
}

void ReadSizedStream(TStream& dest, TStream& source) {
  const int32_t count = ReadInteger(source);
  if (count < 0 || count > source.Remaining()) throw EReadError();
  dest.SetSize(count);
  dest.SetPosition(0);
  uint8_t buf[kCopyBlock];
  int64_t left = count;
  while (left >= 1 && source.Position() < source.Size()) {
    const int64_t n = source.Read(buf, std::min(kCopyBlock, left));
    if (n <= 0) break;
    dest.WriteBuffer(buf, n);
    left -= n;
  }
  // Rewound so the caller can read the block at once.
  dest.SetPosition(0);
}

int32_t WriteFileToStream(const std::string& fileName, TStream& stream) {
  TFileStream file(fileName, TFileStream::Mode::OpenRead);
  // Where the count goes; the error path returns here to overwrite it with 0. The file is opened
  // before the try block, so a failure to open goes to the caller while the stream is still
  // untouched.
  const int64_t start = stream.Position();
  int64_t size = 0;
  try {
    size = file.Size();
    if (size > INT32_MAX) throw EReadError("File too large");
    WriteInteger(static_cast<int32_t>(size), stream);
    uint8_t buf[kCopyBlock];
    int64_t left = size;
    while (left > 0) {
      const int64_t n = file.Read(buf, std::min(kCopyBlock, left));
      if (n <= 0) throw EReadError();
      stream.WriteBuffer(buf, n);
      left -= n;
    }
  } catch (const std::exception& e) {
    ReportError(e.what());
    // Leave an empty block in place, not a count that promises bytes that are not
    // there; whatever the stream holds beyond the block stays. A stream that cannot
    // take even the count keeps what it has.
    try {
      stream.SetPosition(start);
      WriteInteger(0, stream);
    } catch (const std::exception&) {
      stream.SetPosition(start);
    }
    return 0;
  }
  return static_cast<int32_t>(size);
}

void ReadFileFromStream(const std::string& fileName, TStream& stream) {
  TFileStream file(fileName, TFileStream::Mode::Create);
  try {
    const int32_t count = ReadInteger(stream);
    uint8_t buf[kCopyBlock];
    // A negative count is treated as 0 and leaves an empty file.
    int64_t left = std::max<int32_t>(count, 0);
    while (left > 0 && stream.Position() < stream.Size()) {
      const int64_t n = stream.Read(buf, std::min(kCopyBlock, left));
      if (n <= 0) break;
      file.WriteBuffer(buf, n);
      left -= n;
    }
  } catch (const std::exception& e) {
    ReportError(e.what());
  }
}

int32_t ReadIntegerFromBuffer(const uint8_t* buffer, int32_t bufferSize, int32_t& index) {
  // Subtracting keeps the test from overflowing when index is near the Int32 limit. With 10 bytes,
  // index 6 passes and 7 raises, leaving index unchanged.
  if (index < 0 || bufferSize - index < 4) throw EReadError();
  const uint8_t* b = buffer + index;
  index += 4;
  return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                              (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24));
}

std::string ReadStringFromBuffer(const uint8_t* buffer, int32_t bufferSize, int32_t& index) {
  // An index equal to bufferSize is allowed: it gives an empty string and stays where it is.
  if (index < 0 || index > bufferSize) throw EReadError();
  std::string s;
  while (index < bufferSize && buffer[index] != 0) s.push_back(static_cast<char>(buffer[index++]));
  if (index < bufferSize) ++index;  // the 0 byte
  return s;
}

void DecompressStream(TMemoryStream& source, TMemoryStream& dest) {
  try {
    // Output is collected apart from dest, so source stays intact while it is being read, even if
    // both are the same stream.
    std::vector<uint8_t> out;
    DecompressBuffer(source.Memory(), static_cast<int32_t>(source.Size()), out, 0);
    dest.Clear();
    dest.Bytes() = std::move(out);
    // Replacing the vector through Bytes() does not touch the stream's position.
    dest.SetPosition(0);
  } catch (...) {
    dest.Clear();
  }
}

}  // namespace tuvo
