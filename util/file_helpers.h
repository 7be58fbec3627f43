// File kinds by extension, picture import, tolerant integer conversion, and
// starting outside programs.
#pragma once

#include <cstdint>
#include <string>

namespace tuvo {

// Media kinds: the codes the frame, sound and import records store.
inline constexpr int16_t mkNone = 0;
inline constexpr int16_t mkGIF = 50;
inline constexpr int16_t mkBMP = 51;
inline constexpr int16_t mkJPG = 52;
inline constexpr int16_t mkSWF = 53;
inline constexpr int16_t mkPNG = 54;
inline constexpr int16_t mkMID = 100;
inline constexpr int16_t mkWAV = 101;
inline constexpr int16_t mkMP3 = 102;
inline constexpr int16_t mkMOD = 104;
inline constexpr int16_t mkITZ = 105;
inline constexpr int16_t mkS3M = 106;
inline constexpr int16_t mkXM = 107;
inline constexpr int16_t mkMPP = 108;
inline constexpr int16_t mkGYP = 111;

// The media kind of a file name's extension (letter case ignored; ".JPEG" is 0).
// A '\' counts as a folder separator too.
int16_t GetMediaKind(const std::string& fileName);

// An optional "-" and one or more digits whose value fits in Int32; anything else is 0.
int32_t SafeStrToInt(const std::string& s);

}  // namespace tuvo
