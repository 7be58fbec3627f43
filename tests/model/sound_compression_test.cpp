/*
 * Checks the conversion of a project's WAV sounds to a smaller PCM format, with sounds built in
 * memory. Each test fills a TKPFEditor, clears its modified flag where the flag matters, runs the
 * conversion and compares the stored bytes. The rule behind the tests is all or nothing: a failed
 * or cancelled run leaves both the sounds and the flag as they were.
 */
#include "model/sound_compression.h"

#include <gtest/gtest.h>

#include <memory>

#include "model/kpf_editor.h"
#include "sound_fixtures.h"
#include "util/file_helpers.h"
#include "util/stream.h"

namespace tuvo {
namespace {

using namespace sound_fixtures;

void AddSound(TKPFEditor& p, const std::string& name, std::vector<uint8_t> bytes) {
  auto s = NewTuvoSound();
  s->FileName = name;
  s->Kind = GetMediaKind(name);
  // The size must be read before the next line moves the bytes away.
  s->Size = int32_t(bytes.size());
  s->Data = std::move(bytes);
  p.Sounds.push_back(std::move(s));
}

std::vector<std::vector<uint8_t>> Bytes(const TKPF& p) {
  std::vector<std::vector<uint8_t>> out;
  for (const auto& s : p.Sounds) out.push_back(s->Data);
  return out;
}

TEST(SoundCompression, TotalCountsWavSoundsOnly) {
  TKPFEditor p;
  EXPECT_EQ(WavSoundsTotal(p), 0);
  AddSound(p, "a.wav", ToneWav(22050, 8, 1, 1000));
  AddSound(p, "C:\\music\\b.MID", OneNoteMidi());
  AddSound(p, "c.WAV", ToneWav(22050, 8, 1, 501));
  // A WAV file here is a 44-byte header plus its samples: 44 + 1000 = 1044. The second has 501
  // data bytes, and RIFF pads odd chunks to an even length, so 44 + 501 + 1 = 546. The MIDI sound
  // adds nothing.
  EXPECT_EQ(WavSoundsTotal(p), 1044 + 546);
}

TEST(SoundCompression, EveryWavSoundIsStoredInTheSmallerFormat) {
  TKPFEditor p;
  AddSound(p, "cd.wav", ToneWav(44100, 16, 2, 44100));
  AddSound(p, "song.mid", OneNoteMidi());
  p.SetModified(false);
  std::vector<std::pair<int, int>> steps;
  const TCompressionResult r = CompressWavSounds(p, PcmFormat(22050, 8, 1), [&](int32_t d, int32_t t) {
    steps.emplace_back(d, t);
    return true;
  });
  EXPECT_EQ(r.Converted, 1);
  EXPECT_TRUE(r.Error.empty());
  // Progress is reported before the first sound and after each one. The total is 1 because the
  // MIDI sound is not counted.
  EXPECT_EQ(steps, (std::vector<std::pair<int, int>>{{0, 1}, {1, 1}}));
  TReadOnlyMemoryStream in(p.Sounds[0]->Data.data(), int64_t(p.Sounds[0]->Data.size()));
  TWavStream w;
  w.LoadFromWavStream(in);
  EXPECT_EQ(w.Format, PcmFormat(22050, 8, 1));
  // One second of sound, 44100 frames at 44100 Hz, becomes 22050 frames of one byte each.
  EXPECT_EQ(w.Size(), 22050);
  EXPECT_EQ(p.Sounds[0]->Size, int32_t(p.Sounds[0]->Data.size()));
  EXPECT_EQ(p.Sounds[1]->Data, OneNoteMidi());
  EXPECT_TRUE(p.Modified);
}

TEST(SoundCompression, TheFirstFailureIsReportedAndNothingChanges) {
  TKPFEditor p;
  AddSound(p, "good.wav", ToneWav(44100, 16, 1, 4410));
  AddSound(p, "broken.wav", {'R', 'I', 'F', 'F', 1, 2});
  AddSound(p, "also broken.wav", {});
  p.SetModified(false);
  const auto before = Bytes(p);
  const TCompressionResult r = CompressWavSounds(p, PcmFormat(22050, 8, 1));
  EXPECT_EQ(r.Converted, 0);
  // rfind with position 0 tests for a prefix. The good sound before the broken one must not be
  // replaced either, so results may be stored only after the last conversion succeeds.
  EXPECT_EQ(r.Error.rfind("broken.wav: ", 0), 0u) << r.Error;
  EXPECT_EQ(Bytes(p), before);
  EXPECT_FALSE(p.Modified);
}

TEST(SoundCompression, CancelLeavesTheProjectUnchanged) {
  // With two sounds, the callback refuses at 0, 1 or 2 finished sounds. Refusing at 2 still counts
  // as a cancel, although both conversions are done by then.
  for (int cancelAt : {0, 1, 2}) {
    TKPFEditor p;
    AddSound(p, "one.wav", ToneWav(44100, 16, 1, 4410));
    AddSound(p, "two.wav", ToneWav(44100, 16, 1, 4410));
    p.SetModified(false);
    const auto before = Bytes(p);
    const TCompressionResult r =
        CompressWavSounds(p, PcmFormat(22050, 8, 1), [&](int32_t done, int32_t) { return done < cancelAt; });
    EXPECT_TRUE(r.Cancelled) << cancelAt;
    EXPECT_EQ(Bytes(p), before);
    EXPECT_FALSE(p.Modified);
  }
}

}  // namespace
}  // namespace tuvo
