/*
 * The conversion runs in two phases. The new bytes of every WAV sound are first gathered in a side
 * list while the project stays untouched, and they are moved into the sounds only after the last
 * progress call. Each early return lies before that second phase, so a caller sees all sounds
 * replaced or none.
 */
#if TUVO_DESIGN_TIME

#include "model/sound_compression.h"

#include <utility>
#include <vector>

#include "util/file_helpers.h"
#include "util/wav_convert.h"

namespace tuvo {
namespace {

bool IsWavSound(const TTuvoSound& s) { return GetMediaKind(s.FileName) == mkWAV; }

}  // namespace

int64_t WavSoundsTotal(const TKPF& Project) {
  int64_t total = 0;
  for (const auto& s : Project.Sounds)
    if (IsWavSound(*s)) total += static_cast<int64_t>(s->Data.size());
  return total;
}

TCompressionResult CompressWavSounds(TKPF& Project, const TWaveFormat& Target,
                                     const std::function<bool(int32_t, int32_t)>& Progress) {
  TCompressionResult result;
  // These pointers refer to sounds owned by Project.Sounds, so Progress must not remove sounds
  // while this runs.
  std::vector<std::pair<TTuvoSound*, std::vector<uint8_t>>> converted;
  std::vector<TTuvoSound*> wavs;
  for (const auto& s : Project.Sounds)
    if (IsWavSound(*s)) wavs.push_back(s.get());
  const int32_t total = static_cast<int32_t>(wavs.size());
  for (int32_t i = 0; i < total; ++i) {
    if (Progress && !Progress(i, total)) {
      result.Cancelled = true;
      return result;
    }
    TTuvoSound& sound = *wavs[static_cast<size_t>(i)];
    try {
      converted.emplace_back(&sound, ConvertWav(sound.Data.data(), static_cast<int64_t>(sound.Data.size()), Target));
    } catch (const std::exception& e) {
      result.Error = sound.FileName + ": " + e.what();
      return result;
    }
  }
  // The last chance to cancel. Without WAV sounds it is the only call, as Progress(0, 0).
  if (Progress && !Progress(total, total)) {
    result.Cancelled = true;
    return result;
  }
  for (auto& [sound, bytes] : converted) {
    sound->Data = std::move(bytes);
    sound->Size = static_cast<int32_t>(sound->Data.size());
    sound->TempFile.clear();
  }
  result.Converted = total;
  if (total > 0) Project.SetModified(true);
  return result;
}

}  // namespace tuvo

#endif
