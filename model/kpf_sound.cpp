// The project's four sound channels: which one plays a sound, and how a music
// channel finds the sound's data.
#include <sys/stat.h>

#include <cstdio>
#include <memory>

#include "model/kpf.h"
#include "util/file_helpers.h"
#include "util/media_player.h"
#include "util/player_wave.h"
#include "util/settings.h"
#include "util/sound_device.h"

namespace tuvo {
namespace {

bool IsFile(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Project paths may use either separator.
std::string LocalPath(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

std::string NamePart(const std::string& path) {
  const size_t p = path.find_last_of('/');
  return p == std::string::npos ? path : path.substr(p + 1);
}

// The sound's bytes: the editor keeps them in Data, the player in its media block.
std::pair<const uint8_t*, int64_t> SoundBytes(const TTuvoSound& s) {
#if !TUVO_DESIGN_TIME
  if (s.MediaData) return {s.MediaData, s.Size};
#endif
  return {s.Data.data(), static_cast<int64_t>(s.Data.size())};
}

std::shared_ptr<TPlayerWave> NewWave() {
  auto wave = std::make_shared<TPlayerWave>();
  wave->WhereWave = wwInRAM;
  wave->Async = true;
  return wave;
}

void PlayWave(TPlayerWave& wave, const TTuvoSound& sound, bool loop) {
  const auto [data, size] = SoundBytes(sound);
  wave.WaveData = data;
  wave.WaveSize = size;
  wave.Loop = loop;
  const bool ok = wave.Play();
  // The bytes are only read while the sound starts.
  wave.WaveData = nullptr;
  wave.WaveSize = 0;
  if (!ok) throw MyMediaException(sound.FileName + ": " + wave.LastError);
}

}  // namespace

std::function<void(const std::string&)> TKPF::PlaybackError = [](const std::string& reason) {
  std::fprintf(stderr, "Animation stopped: %s\n", reason.c_str());
};

void TKPF::OpenSoundInPlayer(TMyMediaPlayer& Player, TTuvoSound& Sound, int32_t Mode) {
  Player.Close();
  const std::string file = LocalPath(Sound.FileName);
  const std::string besideProgram = GetProgramFolder() + NamePart(file);
  try {
    if (IsFile(file)) {
      Player.SetFileName(file);
      Player.Open();
    } else if (!NamePart(file).empty() && IsFile(besideProgram)) {
      Player.SetFileName(besideProgram);
      Player.Open();
    } else if (IsFile(Sound.TempFile)) {
      Player.SetFileName(Sound.TempFile);
      Player.Open();
    } else {
      if (const uint16_t kind = DeviceKindOfMediaKind(Sound.Kind)) Player.DeviceKind = kind;
      const auto [data, size] = SoundBytes(Sound);
      Player.OpenFromMemory(data, size);
    }
  } catch (const MyMediaException& e) {
    throw MyMediaException(Sound.FileName + ": " + e.what());
  }
  if (Mode < smOnce || Mode > smLoopSecond) return;
  Player.Loop = Mode == smLoop || Mode == smLoopSecond;
  try {
    Player.Play();
  } catch (const MyMediaException& e) {
    throw MyMediaException(Sound.FileName + ": " + e.what());
  }
}

void TKPF::PlaySoundOnChannels(TKPF& Project, int32_t Index, int32_t Mode) {
  if (Index < 0 || static_cast<size_t>(Index) >= Project.Sounds.size()) return;
  if (!Project.Media1 && Mode != smLoopSecond) Project.Media1 = std::make_shared<TMyMediaPlayer>();
  if (Project.Sounds.empty() || Project.Muted) return;
  // The mixer opens with the first sound; without a device the project goes muted,
  // as it would have been from its creation had the device been opened then.
  if (!OpenSoundDevice()) {
    Project.Muted = true;
    return;
  }
  TTuvoSound& sound = *Project.Sounds[static_cast<size_t>(Index)];
  if (sound.Kind == mkWAV) {
    if (Mode == smLoopSecond) {
      if (Project.Wave2) return;
      Project.Wave2 = NewWave();
      PlayWave(*Project.Wave2, sound, true);
      return;
    }
    if (!Project.Wave1) Project.Wave1 = NewWave();
    if (Mode == smOnce || Mode == smEveryPass || Mode == smLoop) PlayWave(*Project.Wave1, sound, Mode == smLoop);
    return;
  }
  if (Mode == smLoopSecond) {
    if (Project.Media2) return;
    Project.Media2 = std::make_shared<TMyMediaPlayer>();
    OpenSoundInPlayer(*Project.Media2, sound, Mode);
    return;
  }
  OpenSoundInPlayer(*Project.Media1, sound, Mode);
}

void TKPF::InstallSoundChannels() {
  SoundOutput = &TKPF::PlaySoundOnChannels;
  // Opening the mixer costs a player memory and threads it may never need: a device
  // counts as there until the first sound has failed to open it.
  SoundDeviceAvailable = [] { return !SoundDeviceMissing(); };
}

}  // namespace tuvo
