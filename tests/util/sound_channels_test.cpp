// The wave and media channels on SDL's dummy audio driver, which plays in real time
// without a sound card.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "sound_fixtures.h"
#include "util/media_player.h"
#include "util/player_wave.h"
#include "util/sound_device.h"
#include "util/sound_library.h"

namespace tuvo {
namespace {

using namespace sound_fixtures;

// Polls the condition every 10 ms against a steady clock, so a change of the wall clock cannot
// stretch or shorten the wait. The last call after the loop gives a condition that came true
// during the final sleep its chance, so a slow machine does not turn success into failure.
bool Within(int ms, const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

class SoundChannels : public ::testing::Test {
 protected:
  // A fatal assertion in SetUp makes GoogleTest skip the test body, so no channel test runs on a
  // device that did not open.
  void SetUp() override { ASSERT_TRUE(OpenSoundDevice()) << SoundLibraryError(); }
};

TEST_F(SoundChannels, TheTestsRunOnTheDummyDriver) {
  const TSoundLibrary* sdl = SoundLibrary();
  // Both null checks are fatal because the lines after them go through these pointers.
  ASSERT_NE(sdl, nullptr);
  ASSERT_NE(sdl->SDL_GetCurrentAudioDriver(), nullptr);
  EXPECT_STREQ(sdl->SDL_GetCurrentAudioDriver(), "dummy");
}

TEST_F(SoundChannels, WavePlaysOnceLoopsAndStops) {
  const auto shortTone = ToneWav(22050, 16, 1, 2205);  // 100 ms
  struct Case {
    const char* Name;
    bool Loop;
    // Both stop times, 10 and 50 ms, are shorter than the 100 ms tone, so Stop interrupts a sound
    // that is still playing rather than one that has already ended.
    int StopAfter;  // ms; -1 never
    bool PlayingAt400;
  } kCases[] = {
      {"once ends by itself", false, -1, false},
      {"loop keeps playing", true, -1, true},
      {"loop stopped", true, 50, false},
      {"once stopped", false, 10, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    TPlayerWave wave;
    wave.WhereWave = wwInRAM;
    // The player gets a bare pointer into shortTone. The vector is declared outside the loop and
    // so outlives every player made here.
    wave.WaveData = shortTone.data();
    wave.WaveSize = int64_t(shortTone.size());
    wave.Loop = c.Loop;
    ASSERT_TRUE(wave.Play()) << wave.LastError;
    EXPECT_TRUE(wave.Playing());
    if (c.StopAfter >= 0) {
      Pause(c.StopAfter);
      wave.Stop();
      EXPECT_FALSE(wave.Playing());
    }
    // Four tone lengths: a wave played once has long ended by now, while a looping one has started
    // over several times. In the stopped cases the wait also shows that the sound does not come
    // back.
    Pause(400);
    EXPECT_EQ(wave.Playing(), c.PlayingAt400);
  }
}

TEST_F(SoundChannels, SeveralWavesSoundAtOnce) {
  // 22050 samples at 22050 Hz last one second, and looping keeps the waves going, so none can end
  // by itself while the others are checked.
  const auto tone = ToneWav(22050, 8, 1, 22050);
  std::vector<std::unique_ptr<TPlayerWave>> waves;
  for (int i = 0; i < 3; ++i) {
    auto w = std::make_unique<TPlayerWave>();
    w->WhereWave = wwInRAM;
    w->WaveData = tone.data();
    w->WaveSize = int64_t(tone.size());
    w->Loop = true;
    ASSERT_TRUE(w->Play());
    waves.push_back(std::move(w));
  }
  for (auto& w : waves) EXPECT_TRUE(w->Playing());
  // Destroys the middle player while it sounds. Its two neighbours must keep their channels, so
  // destruction may release nothing but its own.
  waves[1].reset();
  EXPECT_TRUE(waves[0]->Playing());
  EXPECT_TRUE(waves[2]->Playing());
}

TEST_F(SoundChannels, BadWaveDataFailsWithAReason) {
  const auto good = ToneWav(22050, 16, 1, 100);
  // The bad inputs are no bytes, the bare tag, the first 30 bytes of a real wave, and 200 bytes
  // without any RIFF tag.
  const std::vector<std::vector<uint8_t>> kBad = {
      {},
      {'R', 'I', 'F', 'F'},
      std::vector<uint8_t>(good.begin(), good.begin() + 30),
      std::vector<uint8_t>(200, 0x55),
  };
  for (const auto& bytes : kBad) {
    TPlayerWave wave;
    wave.WhereWave = wwInRAM;
    // For the empty vector data() may be null, so Play also has to cope with a null pointer of
    // size 0.
    wave.WaveData = bytes.data();
    wave.WaveSize = int64_t(bytes.size());
    EXPECT_FALSE(wave.Play());
    EXPECT_FALSE(wave.LastError.empty());
    EXPECT_FALSE(wave.Playing());
  }
  // Here WhereWave keeps its default and just a name is given. Play must return false for the
  // missing file instead of throwing.
  TPlayerWave missing;
  missing.WaveName = "/nonexistent/sound.wav";
  EXPECT_FALSE(missing.Play());
}

TEST_F(SoundChannels, MediaWithoutAKindIsNotAssigned) {
  TMyMediaPlayer media;
  // Written as try and catch rather than EXPECT_THROW because the message text is compared too.
  // ADD_FAILURE is reached when Play returns normally.
  try {
    media.Play();
    ADD_FAILURE();
  } catch (const MyMediaException& e) {
    EXPECT_STREQ(e.what(), "Device not assigned");
  }
}

TEST(MediaKinds, FileExtensionsAndMediaKindsMapToDeviceKinds) {
  // The extension counts in any case ("a.MP3", "a.Xm") and behind a backslash path. A dot in a
  // folder name does not count, so "dir.mid/a" has no kind. 0 stands for no device kind.
  const struct {
    const char* File;
    uint16_t Kind;
  } kFiles[] = {{"a.mid", dkMIDI}, {"a.MP3", dkMP3}, {"c:\\x\\a.wav", dkWAV}, {"a.mod", dkMOD}, {"a.itz", dkITZ},
                {"a.s3m", dkS3M},  {"a.Xm", dkXM},   {"a.mpp", dkMPP},       {"a.ogg", 0},      {"dir.mid/a", 0}};
  for (const auto& f : kFiles) EXPECT_EQ(DeviceKindOfFile(f.File), f.Kind) << f.File;
  // Number 102 gives dkMP3Memory, whereas the extension .mp3 above gives dkMP3. The gaps at 101
  // and 111, and 0 itself, give no kind.
  const struct {
    int16_t Media;
    uint16_t Kind;
  } kMedia[] = {{100, dkMIDI}, {102, dkMP3Memory}, {104, dkMOD}, {105, dkITZ}, {106, dkS3M},
                {107, dkXM},   {108, dkMPP},       {101, 0},     {111, 0},     {0, 0}};
  for (const auto& m : kMedia) EXPECT_EQ(DeviceKindOfMediaKind(m.Media), m.Kind) << m.Media;
}

// Owns the bytes of one fixture. The tests hand out pointers into Bytes, so a case has to live as
// long as the player opened on it.
struct MusicCase {
  const char* Name;
  uint16_t Kind;
  std::vector<uint8_t> Bytes;
};

std::vector<MusicCase> Music() {
  return {{"MIDI", dkMIDI, OneNoteMidi()}, {"MP3", dkMP3Memory, SilentMp3(40)}, {"module", dkMOD, SquareModule()}};
}

TEST_F(SoundChannels, MidiMp3AndModulesPlayFromMemory) {
  ASSERT_FALSE(GeneralMidiSoundFont().empty()) << "tools/install-deps.sh installs a General MIDI sound font";
  // The range-for keeps the vector returned by Music() alive until the loop ends, so m.Bytes stays
  // valid for the player in the body.
  for (const MusicCase& m : Music()) {
    SCOPED_TRACE(m.Name);
    TMyMediaPlayer media;
    media.DeviceKind = m.Kind;
    ASSERT_NO_THROW(media.OpenFromMemory(m.Bytes.data(), int64_t(m.Bytes.size())));
    EXPECT_TRUE(media.GetFileName().empty()) << "no temporary file";
    // Opening rewrites the kind: a player opened as dkMP3Memory reports dkMP3 afterwards. Code
    // that looks at DeviceKind after opening must expect the changed value.
    if (m.Kind == dkMP3Memory) {
      EXPECT_EQ(media.DeviceKind, dkMP3);
    }
    media.Loop = true;
    media.Play();
    EXPECT_TRUE(media.Playing()) << media.GetErrorMessage();
    Pause(1200);  // past the end of every fixture: looping goes on
    EXPECT_TRUE(media.Playing());
    media.Stop();
    EXPECT_FALSE(media.Playing());
    media.Close();
    EXPECT_FALSE(media.Opened());
  }
}

TEST_F(SoundChannels, NonLoopingMusicEndsAndAModuleRestartsFromItsBeginning) {
  const auto midi = OneNoteMidi();
  TMyMediaPlayer media;
  media.DeviceKind = dkMIDI;
  media.OpenFromMemory(midi.data(), int64_t(midi.size()));
  media.Play();
  // The synthesizer lets the last note ring out before the song counts as ended.
  EXPECT_TRUE(Within(8000, [&] { return !media.Playing(); }));

  const auto mod = SquareModule();
  TMyMediaPlayer module;
  module.DeviceKind = dkMOD;
  module.OpenFromMemory(mod.data(), int64_t(mod.size()));
  for (int i = 0; i < 2; ++i) {
    module.Play();
    EXPECT_TRUE(module.Playing());
    EXPECT_LT(module.GetPosition(), 300) << "pass " << i;
    Pause(200);
    module.Stop();
  }
}

TEST_F(SoundChannels, TwoMediaChannelsPlayTogether) {
  const auto midi = OneNoteMidi();
  const auto mod = SquareModule();
  TMyMediaPlayer first, second;
  first.DeviceKind = dkMIDI;
  first.OpenFromMemory(midi.data(), int64_t(midi.size()));
  // Both players loop, so neither can fall silent by reaching its end. If the first stops after
  // second.Close(), closing one channel has disturbed the other.
  first.Loop = true;
  second.DeviceKind = dkMOD;
  second.OpenFromMemory(mod.data(), int64_t(mod.size()));
  second.Loop = true;
  first.Play();
  second.Play();
  EXPECT_TRUE(first.Playing());
  EXPECT_TRUE(second.Playing()) << second.GetErrorMessage();
  Pause(100);
  EXPECT_TRUE(first.Playing());
  second.Close();
  EXPECT_TRUE(first.Playing());
}

TEST_F(SoundChannels, AWavMediaFileDoesNotLoop) {
  const std::string name = ::testing::TempDir() + "media_loop.wav";
  const auto tone = ToneWav(22050, 16, 1, 2205);
  FILE* f = std::fopen(name.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(tone.data(), 1, tone.size(), f);
  std::fclose(f);
  TMyMediaPlayer media;
  // DeviceKind is not set by hand here; after Open it is dkWAV for a name ending in .wav.
  media.SetFileName(name);
  media.Open();
  EXPECT_EQ(media.DeviceKind, dkWAV);
  media.Loop = true;
  media.Play();
  EXPECT_TRUE(media.Playing());
  // Loop was set, yet the 100 ms tone must end. If the flag were honoured for this kind, Playing
  // would stay true and Within would run out after two seconds.
  EXPECT_TRUE(Within(2000, [&] { return !media.Playing(); }));
  std::remove(name.c_str());
}

TEST_F(SoundChannels, LyingOrTruncatedMusicGivesAClearError) {
  for (const MusicCase& m : Music()) {
    SCOPED_TRACE(m.Name);
    const std::vector<std::vector<uint8_t>> kBad = {
        {}, std::vector<uint8_t>(m.Bytes.begin(), m.Bytes.begin() + 10), std::vector<uint8_t>(300, 0)};
    for (const auto& bytes : kBad) {
      TMyMediaPlayer media;
      media.DeviceKind = m.Kind;
      // Two outcomes are accepted: the decoder takes the bytes and the player can be played and
      // closed, or it throws with a message that is not empty and leaves the player unopened.
      try {
        media.OpenFromMemory(bytes.data(), int64_t(bytes.size()));
        // Some decoders take anything; playing it must still be safe.
        media.Play();
        media.Close();
      } catch (const MyMediaException& e) {
        EXPECT_GT(std::strlen(e.what()), 0u);
        EXPECT_FALSE(media.Opened());
      }
    }
    // Every cut of a real file loads or fails cleanly.
    for (size_t n = 0; n < m.Bytes.size(); n += std::max<size_t>(1, m.Bytes.size() / 23)) {
      // The step is a 23rd of the size but at least 1, since a step of 0 would never end the loop.
      // A file of 230 bytes is cut at 0, 10, 20 and so on up to 220; the full length is not among
      // the cuts.
      TMyMediaPlayer media;
      media.DeviceKind = m.Kind;
      // MIDI is held to a stricter rule: every cut tried must throw. The other kinds may accept a
      // shortened file, so for them either result passes.
      if (m.Kind == dkMIDI) {
        EXPECT_THROW(media.OpenFromMemory(m.Bytes.data(), int64_t(n)), MyMediaException) << n;
        continue;
      }
      // Just MyMediaException is swallowed. An exception of another type escapes the test body,
      // which GoogleTest reports as a failure.
      try {
        media.OpenFromMemory(m.Bytes.data(), int64_t(n));
      } catch (const MyMediaException&) {
      }
    }
  }
  TMyMediaPlayer missing;
  // SetFileName stands outside the expectation: naming a missing file is accepted, and the error
  // is due when Open is called.
  missing.SetFileName("/nonexistent/song.mid");
  EXPECT_THROW(missing.Open(), MyMediaException);
}

}  // namespace
}  // namespace tuvo
