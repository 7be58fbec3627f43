// Small sound files built byte by byte from their formats: a PCM WAV, a one-note
// MIDI file, a four-channel ProTracker module and silent MPEG-1 Layer III frames.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tuvo::sound_fixtures {

inline void Put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
inline void Put32(std::vector<uint8_t>& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
inline void PutId(std::vector<uint8_t>& b, const char* id) { b.insert(b.end(), id, id + 4); }

// A WAV file of frames sample frames of a 440 Hz tone in PCM.
inline std::vector<uint8_t> ToneWav(uint32_t rate, uint16_t bits, uint16_t channels, uint32_t frames) {
  std::vector<uint8_t> data;
  for (uint32_t i = 0; i < frames; ++i) {
    const double v = std::sin(2 * M_PI * 440.0 * i / rate) * 0.5;
    for (uint16_t c = 0; c < channels; ++c) {
      if (bits == 8)
        data.push_back(uint8_t(128 + int(v * 127)));
      else
        Put16(data, uint16_t(int16_t(v * 32767)));
    }
  }
  std::vector<uint8_t> b;
  PutId(b, "RIFF");
  Put32(b, uint32_t(36 + data.size() + (data.size() & 1)));
  PutId(b, "WAVE");
  PutId(b, "fmt ");
  Put32(b, 16);
  const uint16_t align = uint16_t(channels * bits / 8);
  Put16(b, 1);
  Put16(b, channels);
  Put32(b, rate);
  Put32(b, rate * align);
  Put16(b, align);
  Put16(b, bits);
  PutId(b, "data");
  Put32(b, uint32_t(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  if (data.size() & 1) b.push_back(0);
  return b;
}

// Format 0, one track: middle C for a quarter note at 120 bpm.
inline std::vector<uint8_t> OneNoteMidi() {
  std::vector<uint8_t> b = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96};
  const std::vector<uint8_t> track = {0x00, 0xC0, 0x00,              // piano
                                      0x00, 0x90, 0x3C, 0x64,        // note on
                                      0x60, 0x80, 0x3C, 0x40,        // note off after 96 ticks
                                      0x00, 0xFF, 0x2F, 0x00};       // end of track
  b.insert(b.end(), {'M', 'T', 'r', 'k', 0, 0, 0, uint8_t(track.size())});
  b.insert(b.end(), track.begin(), track.end());
  return b;
}

// "M.K." module: one pattern, sample 1 (a square wave) struck on channel 0, row 0.
inline std::vector<uint8_t> SquareModule() {
  std::vector<uint8_t> b(20, 0);
  std::memcpy(b.data(), "fixture", 7);
  for (int s = 0; s < 31; ++s) {
    std::vector<uint8_t> h(30, 0);
    if (s == 0) {
      h[22] = 0, h[23] = 16;  // length in words, big-endian
      h[25] = 64;             // volume
      h[29] = 1;              // repeat length 1: no loop
    }
    b.insert(b.end(), h.begin(), h.end());
  }
  b.push_back(1);    // song length
  b.push_back(127);  // restart
  b.insert(b.end(), 128, 0);
  b.insert(b.end(), {'M', '.', 'K', '.'});
  std::vector<uint8_t> pattern(64 * 4 * 4, 0);
  pattern[0] = 0x01, pattern[1] = 0xAC, pattern[2] = 0x10;  // sample 1, period 428
  b.insert(b.end(), pattern.begin(), pattern.end());
  for (int i = 0; i < 32; ++i) b.push_back(i < 16 ? 0x60 : 0xA0);
  return b;
}

// frames silent frames: MPEG-1 Layer III, 128 kbit/s, 44.1 kHz, mono, no padding.
inline std::vector<uint8_t> SilentMp3(int frames) {
  std::vector<uint8_t> b;
  for (int f = 0; f < frames; ++f) {
    std::vector<uint8_t> frame(417, 0);
    frame[0] = 0xFF, frame[1] = 0xFB, frame[2] = 0x90, frame[3] = 0xC0;
    b.insert(b.end(), frame.begin(), frame.end());
  }
  return b;
}

}  // namespace tuvo::sound_fixtures
