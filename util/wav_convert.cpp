/*
 * Turns a WAV file in memory into PCM samples of a requested format and wraps them as a WAV again,
 * using the dynamically reached SDL library for decoding and resampling. ConvertWav decodes the
 * file, brings unusual sample types to 16-bit, then runs ConvertSamples once or twice before
 * writing the result. Every failure found here is thrown as EWavConvertError, so a caller gets
 * either a complete result or an exception.
 */
#include "util/wav_convert.h"

#include "util/sound_library.h"

#include <algorithm>
#include <memory>
#include <string>

namespace tuvo {
namespace {

SDL_AudioFormat SdlFormat(const TWaveFormat& f) {
  if (f.FormatTag != kWaveFormatPcm) throw EWavConvertError("You can only choose PCM format for this compression");
  switch (f.BitsPerSample) {
    case 8: return AUDIO_U8;
    case 16: return AUDIO_S16LSB;
    case 32: return AUDIO_S32LSB;
    default: throw EWavConvertError("Unsupported sample size: " + std::to_string(f.BitsPerSample) + " bits");
  }
}

// Both callers' divisions rest on this check: at least one channel and 8, 16 or 32 bits give a
// frame size above zero, and the rate is never zero.
void CheckFormat(const TWaveFormat& f) {
  if (f.Channels < 1 || f.Channels > 8 || f.SamplesPerSec < 1000 || f.SamplesPerSec > 384000)
    throw EWavConvertError("Unsupported sound format");
  // Called only for its exceptions, which reject a non-PCM tag or another sample size.
  SdlFormat(f);
}

// The converter needs the sound library, though no sound device.
const TSoundLibrary& Library() {
  const TSoundLibrary* sdl = SoundLibrary();
  if (!sdl) throw EWavConvertError("Cannot convert sound: " + SoundLibraryLoadError());
  return *sdl;
}

// unique_ptr calls this only for a non-null stream, which can exist only after Library() has found
// the library.
struct StreamDeleter {
  void operator()(SDL_AudioStream* s) const { SoundLibrary()->SDL_FreeAudioStream(s); }
};

}  // namespace

TWaveFormat DefaultCompressionFormat() { return PcmFormat(22050, 8, 1); }

// The result's length is computed from the frame count, not taken from the resampler. One second
// of 44100 Hz 16-bit stereo is 176400 bytes, or 44100 frames of 4 bytes; at 22050 Hz 8-bit mono it
// gives exactly 22050 bytes. Fractions round down, and empty input gives an empty result.
std::vector<uint8_t> ConvertSamples(const std::vector<uint8_t>& samples, const TWaveFormat& from,
                                    const TWaveFormat& to) {
  CheckFormat(from);
  CheckFormat(to);
  const size_t inFrame = size_t(from.Channels) * (from.BitsPerSample / 8);
  const size_t outFrame = size_t(to.Channels) * (to.BitsPerSample / 8);
  const uint64_t inFrames = samples.size() / inFrame;
  const uint64_t outFrames = inFrames * to.SamplesPerSec / from.SamplesPerSec;
  if (outFrames * outFrame > uint64_t(INT32_MAX)) throw EWavConvertError("Sound too long");
  const TSoundLibrary& sdl = Library();
  std::unique_ptr<SDL_AudioStream, StreamDeleter> stream(sdl.SDL_NewAudioStream(
      SdlFormat(from), uint8_t(from.Channels), int(from.SamplesPerSec), SdlFormat(to), uint8_t(to.Channels),
      int(to.SamplesPerSec)));
  if (!stream) throw EWavConvertError(std::string("Cannot convert sound: ") + sdl.SDL_GetError());
  std::vector<uint8_t> out;
  out.reserve(size_t(outFrames * outFrame));
  std::vector<uint8_t> buffer(65536);
  auto drain = [&] {
    int got;
    // Zero means the stream has nothing ready yet, which is normal between pieces; only a negative
    // count is an error.
    while ((got = sdl.SDL_AudioStreamGet(stream.get(), buffer.data(), int(buffer.size()))) > 0)
      out.insert(out.end(), buffer.begin(), buffer.begin() + got);
    if (got < 0) throw EWavConvertError(std::string("Cannot convert sound: ") + sdl.SDL_GetError());
  };
  // In pieces, so the converted samples never pile up inside the stream.
  constexpr size_t kPiece = 1 << 20;
  const size_t whole = size_t(inFrames * inFrame);
  for (size_t at = 0; at < whole; at += kPiece) {
    const size_t n = std::min(kPiece, whole - at);
    if (sdl.SDL_AudioStreamPut(stream.get(), samples.data() + at, int(n)) != 0)
      throw EWavConvertError(std::string("Cannot convert sound: ") + sdl.SDL_GetError());
    drain();
  }
  // The resampler holds back its last samples until flushed; without this and the second drain the
  // end of the sound would be missing.
  sdl.SDL_AudioStreamFlush(stream.get());
  drain();
  // The resampler's filter may leave a frame more or less: the count is exact.
  const size_t want = size_t(outFrames * outFrame);
  if (out.size() > want) {
    out.resize(want);
  } else if (out.size() < want) {
    std::vector<uint8_t> silence(outFrame, to.BitsPerSample == 8 ? 0x80 : 0);
    // Missing frames repeat the last converted one, which avoids a click; silence is used only
    // when no whole frame came out. Unsigned 8-bit silence is 0x80, not 0.
    if (out.size() >= outFrame) silence.assign(out.end() - ptrdiff_t(outFrame), out.end());
    while (out.size() < want) out.insert(out.end(), silence.begin(), silence.end());
  }
  return out;
}

std::vector<uint8_t> ConvertWav(const uint8_t* image, int64_t size, const TWaveFormat& target) {
  if (!image || size <= 0 || size > INT32_MAX) throw EWavConvertError("Not a valid WAV file.");
  const TSoundLibrary& sdl = Library();
  // SDL decodes the file by its chunks, so the header never counts as samples.
  SDL_AudioSpec spec{};
  Uint8* raw = nullptr;
  Uint32 length = 0;
  // The argument 1 makes SDL close the memory reader itself, even when loading fails.
  if (!sdl.SDL_LoadWAV_RW(sdl.SDL_RWFromConstMem(image, int(size)), 1, &spec, &raw, &length))
    throw EWavConvertError(std::string("Cannot read WAV sound: ") + sdl.SDL_GetError());
  std::vector<uint8_t> samples(raw, raw + length);
  sdl.SDL_FreeWAV(raw);
  // The decoded samples in a format ConvertSamples takes.
  TWaveFormat decoded;
  std::unique_ptr<SDL_AudioStream, StreamDeleter> toS16;
  if (spec.format == AUDIO_U8 || spec.format == AUDIO_S16LSB || spec.format == AUDIO_S32LSB) {
    decoded = PcmFormat(uint32_t(spec.freq), uint16_t(SDL_AUDIO_BITSIZE(spec.format)), spec.channels);
  } else {
    // Float and other sample types: to 16-bit first, at the same rate.
    SDL_AudioCVT cvt;
    if (sdl.SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16LSB, spec.channels, spec.freq) < 0)
      throw EWavConvertError(std::string("Cannot convert sound: ") + sdl.SDL_GetError());
    // SDL converts in place, so the buffer must hold the largest intermediate size, len_mult times
    // the input.
    std::vector<uint8_t> work(samples.size() * size_t(std::max(1, cvt.len_mult)) + 16);
    std::copy(samples.begin(), samples.end(), work.begin());
    cvt.buf = work.data();
    cvt.len = int(samples.size());
    if (cvt.needed && sdl.SDL_ConvertAudio(&cvt) != 0)
      throw EWavConvertError(std::string("Cannot convert sound: ") + sdl.SDL_GetError());
    // The work buffer is larger than the result: 4000 bytes of 32-bit float leave len_cvt at 2000.
    samples.assign(work.begin(), work.begin() + (cvt.needed ? cvt.len_cvt : cvt.len));
    decoded = PcmFormat(uint32_t(spec.freq), 16, spec.channels);
  }
  const TWaveFormat first = DefaultCompressionFormat();
  // Every sound passes through the default format first, so a higher target rate or depth adds no
  // detail beyond it.
  std::vector<uint8_t> stage1 = ConvertSamples(samples, decoded, first);
  std::vector<uint8_t> stage2 = target == first ? std::move(stage1) : ConvertSamples(stage1, first, target);
  TWavStream wav;
  wav.SetFormat({target, 0});
  if (!stage2.empty()) wav.WriteBuffer(stage2.data(), int64_t(stage2.size()));
  TMemoryStream out;
  wav.SaveToWavStream(out);
  return out.TakeBytes();
}

}  // namespace tuvo
