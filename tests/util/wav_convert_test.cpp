/*
 * Checks ConvertWav, which turns a WAV image in memory into another PCM format. Tests build an
 * input with ToneWav, convert it, and load the result through TWavStream, so sizes count sample
 * bytes without the header. Damaged images must either convert or raise EWavConvertError.
 */
#include "util/wav_convert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "sound_fixtures.h"
#include "util/stream.h"

namespace tuvo {
namespace {

using namespace sound_fixtures;

std::unique_ptr<TWavStream> Read(const std::vector<uint8_t>& image) {
  TReadOnlyMemoryStream in(image.data(), int64_t(image.size()));
  auto w = std::make_unique<TWavStream>();
  w->LoadFromWavStream(in);
  return w;
}

std::vector<uint8_t> Convert(const std::vector<uint8_t>& image, const TWaveFormat& target) {
  return ConvertWav(image.data(), int64_t(image.size()), target);
}

TEST(WavConvert, CdQualityBecomes22kHz8BitMonoWithTheExactSampleCount) {
  const auto in = ToneWav(44100, 16, 2, 44100);  // one second
  const auto out = Read(Convert(in, DefaultCompressionFormat()));
  // Halving the rate leaves 22050 frames of the 44100, each a single byte in 8-bit mono.
  EXPECT_EQ(out->Format, PcmFormat(22050, 8, 1));
  EXPECT_EQ(out->Size(), 22050);
}

TEST(WavConvert, TheHeaderIsNotTakenForSamples) {
  // Silence in, silence out: a header read as samples would click at the start.
  std::vector<uint8_t> in = ToneWav(44100, 16, 1, 4410);
  // The samples start after the 44-byte header. Zero is silence in 16-bit samples.
  std::fill(in.begin() + 44, in.end(), 0);
  const auto out = Read(Convert(in, DefaultCompressionFormat()));
  ASSERT_EQ(out->Size(), 2205);
  // 8-bit PCM is unsigned with silence at 0x80. The tolerance of 1 allows for rounding.
  for (uint8_t b : out->Bytes()) ASSERT_NEAR(int(b), 0x80, 1);
}

TEST(WavConvert, TheSecondStageGivesTheChosenFormat) {
  const struct {
    TWaveFormat Target;
    // Rate times bytes per frame: 16-bit stereo at 22050 Hz takes 4 bytes a frame, hence 22050 *
    // 4.
    int64_t Bytes;  // for one second of 48 kHz input
  } kCases[] = {
      {PcmFormat(22050, 8, 1), 22050},
      {PcmFormat(11025, 8, 1), 11025},
      {PcmFormat(22050, 16, 2), 22050 * 4},
      {PcmFormat(44100, 16, 1), 44100 * 2},
      {PcmFormat(8000, 16, 1), 8000 * 2},
  };
  const auto in = ToneWav(48000, 8, 1, 48000);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Target.SamplesPerSec);
    const auto out = Read(Convert(in, c.Target));
    EXPECT_EQ(out->Format, c.Target);
    EXPECT_EQ(out->Size(), c.Bytes);
  }
}

TEST(WavConvert, BadInputAndFormatsGiveTheirReason) {
  TWaveFormat adpcm = PcmFormat(22050, 4, 1);
  adpcm.FormatTag = 0x11;
  try {
    Convert(ToneWav(22050, 8, 1, 100), adpcm);
    ADD_FAILURE();
  } catch (const EWavConvertError& e) {
    EXPECT_STREQ(e.what(), "You can only choose PCM format for this compression");
  }
  EXPECT_THROW(Convert({}, DefaultCompressionFormat()), EWavConvertError);
  EXPECT_THROW(Convert(OneNoteMidi(), DefaultCompressionFormat()), EWavConvertError);
  const auto good = ToneWav(22050, 16, 1, 300);
  // Every cut within the 44-byte header has to be refused.
  for (size_t n = 0; n < 44; ++n)
    EXPECT_THROW(Convert({good.begin(), good.begin() + ptrdiff_t(n)}, DefaultCompressionFormat()), EWavConvertError)
        << n;
  for (size_t i = 0; i < 44; ++i) {
    auto bytes = good;
    bytes[i] ^= 0xFF;
    try {
      // A flipped header byte may still leave a usable file, so success is accepted too. An
      // exception of another type would escape and fail the test.
      Convert(bytes, DefaultCompressionFormat());
    } catch (const EWavConvertError&) {
    }
  }
}

}  // namespace
}  // namespace tuvo
