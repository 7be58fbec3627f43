// Compression of a project's WAV sounds before a build: every WAV sound is converted
// to a smaller PCM format, all of them or none.
#pragma once

#if TUVO_DESIGN_TIME

#include <cstdint>
#include <functional>
#include <string>

#include "model/kpf.h"
#include "util/wav_stream.h"

namespace tuvo {

// Sum of the data sizes of the sounds whose file name is a WAV file.
int64_t WavSoundsTotal(const TKPF& Project);

struct TCompressionResult {
  int32_t Converted = 0;  // sounds replaced (0 after a failure or Cancel)
  bool Cancelled = false;
  std::string Error;  // the first failure: "<file name>: <reason>"
};

// Converts every WAV sound (first to PCM 22,050 Hz 8-bit mono, then to Target) and
// replaces the sounds' bytes only when all of them converted; a failure or Cancel
// leaves the project as it was. Progress(done, total) is called before each sound and
// at the end; returning false cancels.
TCompressionResult CompressWavSounds(TKPF& Project, const TWaveFormat& Target,
                                     const std::function<bool(int32_t Done, int32_t Total)>& Progress = {});

}  // namespace tuvo

#endif
