#include "util/file_helpers.h"

#include <cstdint>
#include <utility>

namespace tuvo {

int16_t GetMediaKind(const std::string& fileName) {
  size_t sep = fileName.find_last_of("/\\");
  size_t dot = fileName.rfind('.');
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return mkNone;
  std::string ext = fileName.substr(dot);
  for (char& c : ext)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  static const std::pair<const char*, int16_t> kinds[] = {
      {".GIF", mkGIF}, {".BMP", mkBMP}, {".JPG", mkJPG}, {".SWF", mkSWF}, {".PNG", mkPNG},
      {".MID", mkMID}, {".WAV", mkWAV}, {".MP3", mkMP3}, {".MOD", mkMOD}, {".ITZ", mkITZ},
      {".S3M", mkS3M}, {".XM", mkXM},   {".MPP", mkMPP}, {".GYP", mkGYP}};
  for (const auto& [e, kind] : kinds)
    if (ext == e) return kind;
  return mkNone;
}

int32_t SafeStrToInt(const std::string& s) {
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && s[i] == '-') {
    negative = true;
    ++i;
  }
  if (i >= s.size()) return 0;
  int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return 0;
    v = v * 10 + (s[i] - '0');
    if (v > int64_t{INT32_MAX} + 1) return 0;
  }
  if (negative) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return 0;
  return static_cast<int32_t>(v);
}

}  // namespace tuvo
