// The player-stub library "tuvos.dll" and its index "dataxml.xml": prebuilt player
// programs that leave out optional features, kept one after another, and the
// choice of the smallest one that still has every feature a project needs.
//
// Index:  <root> <flagstr>gif,xml,...</flagstr>
//                <unit><flag>F</flag><size>N</size><startingposition>S</startingposition></unit> ...
// A word's position in flagstr is its bit in the unit flags; a unit's flag is the
// set of features the stub leaves out (0: every feature).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/icon_resource.h"

namespace tuvo {

// Feature-byte bits of a build (set = the project does not need the feature) and
// the index's words for them.
struct TStubFeature {
  const char* Word;
  uint8_t FeatureBit;
};
inline constexpr TStubFeature kStubFeatures[] = {
    {"gif", 1}, {"xml", 2}, {"ocx", 4}, {"mp3", 8}, {"mod", 16}, {"net", 32}, {"cry", 64},
};

struct TStubChoice {
  int64_t Size = 0;   // 0: no stub fits (or the index is unreadable)
  int64_t Start = 0;  // offset in the stub library
};

// Picks the unit for a feature byte from the index text; never raises.
TStubChoice ChooseStub(const std::string& indexXml, uint8_t features);

// Patches the icon over the last marker that starts within the first searchLength
// bytes of data; false, with nothing written, when there is no marker or the image
// would reach past size.
bool PatchIconBytes(uint8_t* data, size_t size, size_t searchLength, const TIconPicture& icon);
// Offset of the last marker in data[0, searchLength), or -1.
int64_t FindLastIconMarker(const uint8_t* data, size_t size, size_t searchLength);

}  // namespace tuvo
