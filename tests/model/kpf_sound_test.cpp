// Which channel plays a project sound, on SDL's dummy audio driver.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "fake_frame_timer.h"
#include "model/kpf_editor.h"
#include "sound_fixtures.h"
#include "util/file_helpers.h"
#include "util/media_player.h"
#include "util/player_wave.h"
#include "util/sound_device.h"

namespace tuvo {
namespace {

using namespace sound_fixtures;

std::unique_ptr<TTuvoSound> Sound(const std::string& name, int16_t kind, std::vector<uint8_t> bytes) {
  auto s = NewTuvoSound();
  s->FileName = name;
  s->Kind = kind;
  s->Size = int32_t(bytes.size());
  s->Data = std::move(bytes);
  return s;
}

enum SoundIndex { kWave, kOtherWave, kMidi, kModule, kBadMidi, kUnknown };

class ChannelRules : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(OpenSoundDevice());
    p.Sounds.push_back(Sound("c:\\sounds\\tone.wav", mkWAV, ToneWav(22050, 16, 1, 22050)));
    p.Sounds.push_back(Sound("other.wav", mkWAV, ToneWav(11025, 8, 1, 11025)));
    p.Sounds.push_back(Sound("song.mid", mkMID, OneNoteMidi()));
    p.Sounds.push_back(Sound("song.mod", mkMOD, SquareModule()));
    p.Sounds.push_back(Sound("broken.mid", mkMID, {'M', 'T', 'h', 'd', 0, 0}));
    p.Sounds.push_back(Sound("thing.xyz", mkNone, {1, 2, 3}));
  }
  void Play(int index, int mode) { TKPF::PlaySoundOnChannels(p, index, mode); }
  TKPFEditor p;
};

struct ChannelCase {
  const char* Name;
  int Index, Mode;
  bool Wave1Plays, Wave2Plays, Media1Exists, Media1Plays, Media2Plays;
};

TEST_F(ChannelRules, EachKindAndModeGoesToItsChannel) {
  const ChannelCase kCases[] = {
      {"wave once", kWave, 1, true, false, true, false, false},
      {"wave every pass", kWave, 2, true, false, true, false, false},
      {"wave looping", kWave, 3, true, false, true, false, false},
      {"wave second channel", kWave, 4, false, true, false, false, false},
      {"wave unknown mode", kWave, 7, false, false, true, false, false},
      {"midi once", kMidi, 1, false, false, true, true, false},
      {"module looping", kModule, 3, false, false, true, true, false},
      {"midi second channel", kMidi, 4, false, false, false, false, true},
      {"no such sound", 99, 1, false, false, false, false, false},
  };
  for (const ChannelCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    p.StopSounds();
    Play(c.Index, c.Mode);
    EXPECT_EQ(p.Wave1 && p.Wave1->Playing(), c.Wave1Plays);
    EXPECT_EQ(p.Wave2 && p.Wave2->Playing(), c.Wave2Plays);
    EXPECT_EQ(bool(p.Media1), c.Media1Exists);
    EXPECT_EQ(p.Media1 && p.Media1->Playing(), c.Media1Plays);
    EXPECT_EQ(p.Media2 && p.Media2->Playing(), c.Media2Plays);
  }
  p.StopSounds();
}

TEST_F(ChannelRules, LoopingFollowsTheMode) {
  Play(kMidi, 3);
  EXPECT_TRUE(p.Media1->Loop);
  Play(kMidi, 1);
  EXPECT_FALSE(p.Media1->Loop);
  Play(kWave, 3);
  EXPECT_TRUE(p.Wave1->Loop);
  Play(kWave, 2);
  EXPECT_FALSE(p.Wave1->Loop);
  p.StopSounds();
}

TEST_F(ChannelRules, TheSecondChannelIsOnlyMadeWhileItDoesNotExist) {
  Play(kWave, 4);
  TPlayerWave* wave2 = p.Wave2.get();
  ASSERT_TRUE(wave2 && wave2->Playing());
  wave2->Stop();
  Play(kOtherWave, 4);
  EXPECT_EQ(p.Wave2.get(), wave2);
  EXPECT_FALSE(wave2->Playing()) << "an existing second channel changes nothing";

  Play(kMidi, 4);
  TMyMediaPlayer* media2 = p.Media2.get();
  ASSERT_TRUE(media2 && media2->Playing());
  Play(kModule, 4);
  EXPECT_EQ(p.Media2.get(), media2);
  EXPECT_EQ(media2->DeviceKind, dkMIDI);
  p.StopSounds();
  EXPECT_FALSE(p.Wave1 || p.Wave2 || p.Media1 || p.Media2);
}

TEST_F(ChannelRules, MuteSilencesEveryChannelAndStopKeepsTheSecondOnes) {
  Play(kWave, 1);
  Play(kWave, 4);
  Play(kMidi, 3);
  Play(kModule, 4);
  ASSERT_TRUE(p.Wave1 && p.Wave2 && p.Media1 && p.Media2);
  EXPECT_TRUE(p.Media2->Playing()) << "two music channels sound together";
  p.StopAnimation();  // the first channels end with the animation
  EXPECT_FALSE(p.Wave1 || p.Media1);
  ASSERT_TRUE(p.Wave2 && p.Media2);
  EXPECT_TRUE(p.Wave2->Playing());
  EXPECT_TRUE(p.Media2->Playing());
  p.Mute();
  EXPECT_TRUE(p.Muted);
  EXPECT_FALSE(p.Wave1 || p.Wave2 || p.Media1 || p.Media2);
}

TEST_F(ChannelRules, MutedProjectsPlayNothing) {
  p.Mute();
  p.PlaySound(kWave, 1);
  p.PlaySound(kMidi, 1);
  EXPECT_FALSE(p.Wave1);
  EXPECT_FALSE(p.Media1 && p.Media1->Playing());
}

TEST_F(ChannelRules, MusicComesFromMemoryWithoutATemporaryFile) {
  Play(kMidi, 1);
  ASSERT_TRUE(p.Media1);
  EXPECT_TRUE(p.Media1->GetFileName().empty());
  EXPECT_TRUE(p.Sounds[kMidi]->TempFile.empty());
  p.StopSounds();
}

TEST_F(ChannelRules, AnExistingFileOfTheSoundIsPlayedInsteadOfItsBytes) {
  const std::string file = ::testing::TempDir() + "channel_rules_song.mid";
  const auto midi = OneNoteMidi();
  FILE* f = std::fopen(file.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(midi.data(), 1, midi.size(), f);
  std::fclose(f);
  p.Sounds[kBadMidi]->FileName = file;  // its own bytes would not play
  ASSERT_NO_THROW(Play(kBadMidi, 1));
  EXPECT_EQ(p.Media1->GetFileName(), file);
  EXPECT_TRUE(p.Media1->Playing());

  p.Sounds[kBadMidi]->FileName = "gone.mid";
  p.Sounds[kBadMidi]->TempFile = file;
  ASSERT_NO_THROW(Play(kBadMidi, 1));
  EXPECT_EQ(p.Media1->GetFileName(), file);
  p.StopSounds();
  std::remove(file.c_str());
}

TEST_F(ChannelRules, SoundsThatCannotPlayRaiseTheirReason) {
  try {
    Play(kBadMidi, 1);
    ADD_FAILURE();
  } catch (const MyMediaException& e) {
    EXPECT_EQ(std::string(e.what()).rfind("broken.mid: ", 0), 0u) << e.what();
  }
  p.Media1.reset();  // a fresh channel has no kind to fall back on
  try {
    Play(kUnknown, 1);
    ADD_FAILURE();
  } catch (const MyMediaException& e) {
    EXPECT_STREQ(e.what(), "thing.xyz: Device not assigned");
  }
  p.Sounds[kWave]->Data.resize(20);
  EXPECT_THROW(Play(kWave, 1), MyMediaException);
}

TEST(PreviewSounds, AFrameSoundThatCannotPlayStopsThePreviewAndSaysWhy) {
  ASSERT_TRUE(OpenSoundDevice());
  auto keepOutput = TKPF::SoundOutput;
  auto keepError = TKPF::PlaybackError;
  TKPF::SoundOutput = &TKPF::PlaySoundOnChannels;
  std::vector<std::string> reasons;
  TKPF::PlaybackError = [&](const std::string& r) { reasons.push_back(r); };
  {
    TKPFEditor p;
    p.Sounds.push_back(Sound("broken.mid", mkMID, {'x'}));
    auto animation = NewTuvoEvent();
    auto frame = NewTuvoFrame();
    auto ref = NewTuvoSound();
    ref->Index = 0;
    ref->Mode = smOnce;
    frame->Sounds.push_back(std::move(ref));
    animation->Frames.push_back(std::move(frame));
    animation->Frames.push_back(NewTuvoFrame());
    p.AddAnimation(std::move(animation));
    p.SelectAnimation(0);
    p.StartAnimation();
    EXPECT_EQ(p.FrameIndex, -1);
    EXPECT_FALSE(p.FrameTimer->Enabled());
  }
  TKPF::SoundOutput = keepOutput;
  TKPF::PlaybackError = keepError;
  ASSERT_EQ(reasons.size(), 1u);
  EXPECT_NE(reasons[0].find("broken.mid"), std::string::npos);
}

// The mixer opens with the first sound, not with the project: a project made before
// any sound counts the device as there, and the first sound finding none mutes it.
TEST(SoundDevice, OpensWithTheFirstSoundAndWithoutOneThatSoundMutesTheProject) {
  auto keepOutput = TKPF::SoundOutput;
  auto keepAvailable = TKPF::SoundDeviceAvailable;
  const char* driver = std::getenv("SDL_AUDIODRIVER");
  const std::string keepDriver = driver ? driver : "";
  CloseSoundDevice();
  TKPF::InstallSoundChannels();
  {
    TKPFEditor p;
    EXPECT_FALSE(SoundDeviceOpen()) << "making a project opens nothing";
    EXPECT_FALSE(p.Muted);
    p.Sounds.push_back(Sound("tone.wav", mkWAV, ToneWav(22050, 16, 1, 2205)));
    TKPF::PlaySoundOnChannels(p, 0, smOnce);
    EXPECT_TRUE(SoundDeviceOpen()) << "the first sound opens the device";
    ASSERT_TRUE(p.Wave1);
    p.StopSounds();
  }
  CloseSoundDevice();
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  {
    TKPFEditor p;
    EXPECT_FALSE(p.Muted);
    p.Sounds.push_back(Sound("tone.wav", mkWAV, ToneWav(22050, 16, 1, 2205)));
    EXPECT_NO_THROW(TKPF::PlaySoundOnChannels(p, 0, smOnce));
    EXPECT_TRUE(p.Muted);
    EXPECT_FALSE(p.Wave1);
    TKPFEditor later;
    EXPECT_TRUE(later.Muted) << "once the device is known missing, projects start muted";
  }
  if (keepDriver.empty())
    unsetenv("SDL_AUDIODRIVER");
  else
    setenv("SDL_AUDIODRIVER", keepDriver.c_str(), 1);
  CloseSoundDevice();
  TKPF::SoundOutput = keepOutput;
  TKPF::SoundDeviceAvailable = keepAvailable;
}

TEST(DemoCharacter, PlaysItsOwnSoundWhenItJumps) {
  ASSERT_TRUE(OpenSoundDevice());
  auto keepOutput = TKPF::SoundOutput;
  auto keepTimer = TKPF::MakeFrameTimer;
  TKPF::SoundOutput = &TKPF::PlaySoundOnChannels;
  TKPF::MakeFrameTimer = [] { return std::unique_ptr<IFrameTimer>(std::make_unique<test::FakeFrameTimer>()); };
  {
    TKPFEditor demo;
    demo.LoadFromFile(TUVO_BINARY_DIR "/bin/demo.kpf");
    ASSERT_EQ(demo.Sounds.size(), 1u);
    EXPECT_EQ(demo.Sounds[0]->Kind, mkWAV);
    const int32_t jump = demo.AnimationIndexByName("Jump");
    ASSERT_GE(jump, 0);
    demo.SelectAnimation(jump);
    demo.StartAnimation();
    ASSERT_TRUE(demo.Wave1);
    EXPECT_TRUE(demo.Wave1->Playing()) << demo.Wave1->LastError;
    demo.StopSounds();
  }
  TKPF::SoundOutput = keepOutput;
  TKPF::MakeFrameTimer = keepTimer;
}

}  // namespace
}  // namespace tuvo
