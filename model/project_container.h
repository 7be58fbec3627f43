// The project file container: one zlib stream holding the ZString magic ("KPF2", older
// files "KPF1") and tagged sections (Int16 tag, Int32 body length, body) ended by tag 255.
// Shared by the editor's writer and reader, the player's loader and kpfdump.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/records.h"
#include "util/stream.h"

namespace tuvo {

inline constexpr const char* kProjectMagic = "KPF2";
inline constexpr const char* kOldProjectMagic = "KPF1";

// Section tags of the project file.
enum TProjectSection : int16_t {
  psOldAnimations128 = 128,
  psSounds = 129,
  psOptions = 131,
  psMenus = 132,
  psMenuImages = 133,
  psPlaylists = 135,
  psMenuExtras = 137,
  psBuildSettings = 136,
  psOldAnimations138 = 138,
  psForms = 139,
  psScripts = 140,
  psBuildFiles = 141,
  psOldVariables = 143,
  psMenuCaptions = 144,
  psEnd = 255,
  psOldAnimations394 = 394,
  psVariables = 399,
  psOldAnimations650 = 650,
  psImagePool = 651,
  psAnimations = 652,
  psInstaller = 653,
  psProjectIds = 654,
  psCursors = 655,
};

// The name of a tag ("psScripts"), or an empty text for a tag no reader knows.
std::string SectionName(int16_t tag);

// Writes one section: the tag and a placeholder length at Begin, the real body length
// over the placeholder at End.
class TSectionWriter {
 public:
  explicit TSectionWriter(TStream& stream) : stream_(stream) {}
  void Begin(int16_t tag);
  void End();
  // A whole section from a ready body.
  void Write(int16_t tag, const void* body, int64_t size);

 private:
  TStream& stream_;
  int64_t lengthAt_ = -1;
};

struct TSectionHeader {
  int16_t Tag = 0;
  int32_t Length = 0;
  int64_t BodyStart = 0;  // stream position of the first body byte
  int64_t BodyEnd() const { return BodyStart + Length; }
};

// Reads a section header. A length that is negative or runs past the end of the
// stream raises EReadError, so no body can be read beyond what the file holds.
TSectionHeader ReadSectionHeader(TStream& stream);

// A section kept as its bytes (dialog forms and cursors until their readers exist,
// so that a save does not drop them).
struct TRawSection {
  int16_t Tag = 0;
  std::vector<uint8_t> Body;
  bool operator==(const TRawSection&) const = default;
};

// The plain content of a project file: never raises; a failure gives empty content.
std::vector<uint8_t> InflateProject(const void* data, int64_t size);
// One zlib stream of the whole plain content at the default level.
std::vector<uint8_t> DeflateProject(const std::vector<uint8_t>& content);

// A frame's key colour as stored: three bytes, lowest first (red, green, blue of 0x00BBGGRR).
void WriteColourBytes(int32_t colour, TStream& stream);
int32_t ReadColourBytes(TStream& stream);

// count bytes read into out, or skipped; EReadError when count is negative or more
// than what is left of the stream.
void ReadCheckedBytes(TStream& stream, int32_t count, std::vector<uint8_t>& out);
void SkipCheckedBytes(TStream& stream, int32_t count);

// One animation record of the animations section, read field by field; both the
// editor's reader and the player's loader use it. poolIndexes receives, per frame, the
// stored image-pool index of a picture frame (-1 for other kinds); the caller resolves
// them once every section is read, so the section order does not matter. Counts and
// sizes are checked against what is left of the stream (EReadError).
std::unique_ptr<TTuvoEvent> ReadAnimationRecord(TStream& stream, std::vector<int32_t>& poolIndexes);

}  // namespace tuvo
