// The little-endian primitives every binary format of the system is built from:
// Int8/16/32, doubles, ZString, ShortStr, StringList block and SizedBlock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "util/stream.h"

namespace tuvo {

using TStrings = std::vector<std::string>;

void WriteByte(uint8_t value, TStream& stream);
uint8_t ReadByte(TStream& stream);
void WriteWord(uint16_t value, TStream& stream);
uint16_t ReadWord(TStream& stream);
void WriteInteger(int32_t value, TStream& stream);
int32_t ReadInteger(TStream& stream);
void WriteDouble(TStream& stream, double value);
double ReadDouble(TStream& stream);

// ZString: the bytes, then one 0 byte. Reading stops at a 0 byte or the stream's end.
void WriteString(const std::string& s, TStream& stream);
std::string ReadString(TStream& stream);
// ShortStr: a length byte and at most 255 bytes (longer text is cut).
void WriteShortString(const std::string& s, TStream& stream);
std::string ReadShortString(TStream& stream);
// StringList block: Int32 count, then count ZStrings.
void WriteStrings(const TStrings& strings, TStream& stream);
void ReadStrings(TStrings& strings, TStream& stream);

// SizedBlock: Int32 byte count, then the bytes. A null source writes Int32 0.
void WriteSizedStream(TStream* source, TStream& dest);
// A count beyond the bytes left raises EReadError before anything is allocated.
void ReadSizedStream(TStream& dest, TStream& source);
// A SizedBlock of a file's bytes; returns the file size (0 after a failed copy,
// which leaves an empty block in place of the partial one).
int32_t WriteFileToStream(const std::string& fileName, TStream& stream);
void ReadFileFromStream(const std::string& fileName, TStream& stream);

// Readers over raw byte blocks (script parameter tokens); both check the bounds.
int32_t ReadIntegerFromBuffer(const uint8_t* buffer, int32_t bufferSize, int32_t& index);
std::string ReadStringFromBuffer(const uint8_t* buffer, int32_t bufferSize, int32_t& index);
inline int32_t ReadIntegerFromBuffer(const std::vector<uint8_t>& buffer, int32_t& index) {
  return ReadIntegerFromBuffer(buffer.data(), static_cast<int32_t>(buffer.size()), index);
}
inline std::string ReadStringFromBuffer(const std::vector<uint8_t>& buffer, int32_t& index) {
  return ReadStringFromBuffer(buffer.data(), static_cast<int32_t>(buffer.size()), index);
}

// Inflates source's whole content into dest; never raises: on failure dest is empty.
void DecompressStream(TMemoryStream& source, TMemoryStream& dest);

}  // namespace tuvo
