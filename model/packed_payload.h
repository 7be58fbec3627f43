// The build payload at the end of a stand-alone program: a player stub, then Int32 n and
// the n bytes of the packed project, the editor's version text, description and title
// (ZStrings), Int32 flags, records (Int32 type, Int32 n, n bytes; a 202 record is followed
// by a ZString file name) ended by type 255, then the Int32 payload offset and Int32 130.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/build_payload.h"

namespace tuvo {

// Record types of the payload that the player handles.
enum TPayloadRecordType : int32_t {
  xrElampDll = 109,
  xrModPlugDll = 110,
  xrEmbeddedFile = kBuildEmbeddedFileRecord,
  xrVariableValue = 203,
};

struct TPayloadRecord {
  int32_t Type = 0;
  const uint8_t* Data = nullptr;  // points into the file's bytes
  int32_t Size = 0;
  std::string Name;  // the ZString after a 202 record, as stored
};

// What could be read of a payload, in reading order; a stage that failed leaves the
// later ones unread (the reader ends silently there).
struct TPackedPayload {
  bool HasProject = false;
  const uint8_t* Project = nullptr;  // the compressed project, inside the file's bytes
  int32_t ProjectSize = 0;
  bool HasTexts = false;
  std::string EditorVersion;
  std::string Description;
  std::string Title;
  int32_t Flags = 0;
  std::vector<TPayloadRecord> Records;  // those read before the end, a bad record or 255
};

// The first byte after the stub when the file is an ELF program, else 0: a payload
// offset below it would point into the player itself.
int64_t StubEnd(const uint8_t* file, int64_t size);

// Reads the trailer and the payload of a whole file held in memory. Returns false,
// leaving out empty, when the mark 130 is missing or the payload offset lies outside
// the file, before the end of the stub or inside the trailer. Every length is checked
// against the bytes that are left before the trailer.
bool ReadPackedPayload(const uint8_t* file, int64_t size, TPackedPayload& out);

// A stored file name reduced to a plain name: the part after the last '/' or '\';
// empty for names that are empty, "." or ".." after that, so they are never used.
std::string PlainFileName(const std::string& name);

}  // namespace tuvo
