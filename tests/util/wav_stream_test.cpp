/*
 * Checks how TWavStream reads and writes WAV files: chunk order, pad bytes, compressed formats,
 * and the errors for damaged input. WavBytes assembles an image chunk by chunk, starting from
 * Header, and Done fills in the RIFF size. Load and Save then pass images through memory streams,
 * so a test can compare whole files byte for byte.
 */
#include "util/wav_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "util/stream_io.h"

namespace tuvo {
namespace {

// Little-endian bytes of a WAV file, chunk by chunk.
struct WavBytes {
  std::vector<uint8_t> b;
  WavBytes& Id(const char* id) {
    b.insert(b.end(), id, id + 4);
    return *this;
  }
  WavBytes& U16(uint32_t v) {
    // Only the low 16 bits are kept, low byte first. U32 relies on this to write its two halves.
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
    return *this;
  }
  WavBytes& U32(uint32_t v) {
    U16(v & 0xFFFF);
    return U16(v >> 16);
  }
  WavBytes& Raw(const std::vector<uint8_t>& v) {
    b.insert(b.end(), v.begin(), v.end());
    return *this;
  }
  WavBytes& Fmt16(uint16_t tag, uint16_t ch, uint32_t rate, uint16_t bits) {
    // Bytes per frame: 16-bit stereo gives 4, so at 44100 Hz the byte rate is 176400.
    const uint16_t align = uint16_t(ch * bits / 8);
    return Id("fmt ").U32(16).U16(tag).U16(ch).U32(rate).U32(rate * align).U16(align).U16(bits);
  }
  // Fixes the RIFF size once every chunk is in.
  std::vector<uint8_t> Done() {
    std::vector<uint8_t> out = b;
    // The RIFF size leaves out its own 8 bytes of id and length, so at least 8 bytes must have
    // been added before Done is called.
    const uint32_t riff = uint32_t(out.size() - 8);
    for (int i = 0; i < 4; ++i) out[4 + i] = uint8_t(riff >> (8 * i));
    return out;
  }
};

// The zero holds the place of the size until Done.
WavBytes Header() { return WavBytes{}.Id("RIFF").U32(0).Id("WAVE"); }

std::vector<uint8_t> Ramp(size_t n) {
  std::vector<uint8_t> v(n);
  // The step of 7 is odd, so 256 neighbouring bytes all differ and shifted or lost data shows up.
  for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 7 + 3);
  return v;
}

std::unique_ptr<TWavStream> Load(const std::vector<uint8_t>& bytes) {
  TReadOnlyMemoryStream in(bytes.data(), int64_t(bytes.size()));
  auto w = std::make_unique<TWavStream>();
  w->LoadFromWavStream(in);
  return w;
}

std::vector<uint8_t> Save(TWavStream& w) {
  TMemoryStream out;
  w.SaveToWavStream(out);
  return out.Bytes();
}

TEST(WavStream, ThousandDataBytesRoundTripToTheExactHeaderAndSizes) {
  const auto samples = Ramp(1000);
  const auto file = Header().Fmt16(1, 1, 22050, 8).Id("data").U32(1000).Raw(samples).Done();
  // 12 bytes of RIFF header, 24 of format chunk, 8 of data header and 1000 samples.
  ASSERT_EQ(file.size(), 1044u);
  auto loaded = Load(file);
  TWavStream& w = *loaded;
  EXPECT_EQ(w.Size(), 1000);
  EXPECT_EQ(w.Position(), 0);
  EXPECT_EQ(w.Format, PcmFormat(22050, 8, 1));
  // Moves off the start, so the test shows both that saving writes all the data and that it
  // restores the position.
  w.Seek(17, SeekOrigin::Begin);
  const auto saved = Save(w);
  EXPECT_EQ(saved, file);
  EXPECT_EQ(saved[4] | saved[5] << 8 | saved[6] << 16 | saved[7] << 24, 1036);
  EXPECT_EQ(w.Position(), 17) << "saving keeps the stream's own position";
}

TEST(WavStream, ChunksBetweenFormatAndDataAreSkippedWithTheirPadByte) {
  const auto samples = Ramp(6);
  // If the pad byte after the odd LIST chunk were not skipped, the next chunk id would be read one
  // byte too early and "data" would be missed.
  const auto file = Header()
                        .Fmt16(1, 2, 44100, 16)
                        .Id("LIST").U32(5).Raw({'I', 'N', 'F', 'O', 'x'}).Raw({0})  // odd: one pad byte
                        .Id("data").U32(4).Raw({1, 2, 3, 4})
                        .Id("junk").U32(3).Raw({9, 9, 9})  // the last chunk may lack its pad byte
                        .Done();
  auto loaded = Load(file);
  TWavStream& w = *loaded;
  EXPECT_EQ(w.Bytes(), (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(w.Format.Channels, 2);
  EXPECT_EQ(w.Format.SamplesPerSec, 44100u);
}

TEST(WavStream, OddDataIsPaddedWhenSaved) {
  TWavStream w;
  w.SetFormat({PcmFormat(8000, 8, 1), 0});
  w.WriteBuffer("\x01\x02\x03", 3);
  const auto saved = Save(w);
  // The header, three samples and one pad byte. The stored length stays 3, which is why reloading
  // gives back no fourth sample.
  ASSERT_EQ(saved.size(), 44u + 3 + 1);
  EXPECT_EQ(saved.back(), 0);
  EXPECT_EQ(Load(saved)->Bytes(), (std::vector<uint8_t>{1, 2, 3}));
}

TEST(WavStream, PcmWithAnEighteenByteFormatKeepsCbSizeAndSavesSixteen) {
  // The two bytes beyond the usual 16 hold cbSize, here zero.
  auto f = Header().Id("fmt ").U32(18).U16(1).U16(1).U32(11025).U32(11025).U16(1).U16(8).U16(0);
  const auto file = f.Id("data").U32(2).Raw({7, 8}).Done();
  auto loaded = Load(file);
  TWavStream& w = *loaded;
  EXPECT_EQ(w.cbSize, 0);
  const auto saved = Save(w);
  // Byte 16 is the low byte of the format chunk's length, after the 12-byte RIFF header and the
  // 4-byte id. With no extra data, cbSize is dropped on saving.
  EXPECT_EQ(saved[16], 16);
  EXPECT_EQ(saved.size(), 44u + 2);
}

TEST(WavStream, CompressedFormatKeepsItsExtraBytesAndFactChunk) {
  // IMA ADPCM: 20-byte format with cbSize 2 (samples per block), then "fact".
  const auto file = Header()
                        .Id("fmt ").U32(20).U16(0x11).U16(1).U32(22050).U32(11100).U16(512).U16(4).U16(2).U16(1017)
                        .Id("fact").U32(4).U32(1017)
                        .Id("data").U32(8).Raw(Ramp(8))
                        .Done();
  auto loaded = Load(file);
  TWavStream& w = *loaded;
  EXPECT_EQ(w.cbSize, 2);
  // 1017 is 0x03F9, stored low byte first.
  EXPECT_EQ(w.ExtraFormat, (std::vector<uint8_t>{0xF9, 0x03}));
  EXPECT_EQ(w.Fact, (std::vector<uint8_t>{0xF9, 0x03, 0, 0}));
  EXPECT_EQ(Save(w), file);
}

TEST(WavStream, EmptyDataChunkLoadsAsAnEmptyStream) {
  auto loaded = Load(Header().Fmt16(1, 1, 22050, 8).Id("data").U32(0).Done());
  TWavStream& w = *loaded;
  EXPECT_EQ(w.Size(), 0);
}

TEST(WavStream, BadFilesGiveAClearError) {
  // Each image breaks one rule. The size 0xFFFFFFF0 is -16 as a signed 32-bit number, "data past
  // the end" announces 100 bytes but has 10, and the short format chunk has 8 bytes where 16 are
  // needed.
  const struct {
    const char* Name;
    std::vector<uint8_t> Bytes;
    const char* Message;
  } kCases[] = {
      {"not RIFF", WavBytes{}.Id("RIFX").U32(4).Id("WAVE").Done(), "Not a valid WAV file."},
      {"AVI", WavBytes{}.Id("RIFF").U32(4).Id("AVI ").Done(), "Not a valid WAV file."},
      {"too short", {'R', 'I', 'F', 'F'}, "Not a valid WAV file."},
      {"negative size", Header().Fmt16(1, 1, 8000, 8).Id("LIST").U32(0xFFFFFFF0).Raw(Ramp(20)).Done(),
       "Invalid chunk size in WAV file."},
      {"data past the end", Header().Fmt16(1, 1, 8000, 8).Id("data").U32(100).Raw(Ramp(10)).Done(),
       "Truncated WAV file."},
      {"short format", Header().Id("fmt ").U32(8).U32(1).U32(2).Done(), "Invalid format chunk in WAV file."},
      {"no format", Header().Id("data").U32(2).Raw({1, 2}).Done(), "No format chunk in WAV file."},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    try {
      Load(c.Bytes);
      ADD_FAILURE() << "loaded";
    } catch (const EWavStreamError& e) {
      EXPECT_STREQ(e.what(), c.Message);
    }
  }
}

TEST(WavStream, TruncatedOrFlippedFilesLoadOrFailCleanly) {
  // Combines a compressed format, a fact chunk, a skipped odd chunk and data, so that damage
  // reaches each of these reading paths.
  const auto file = Header()
                        .Id("fmt ").U32(20).U16(0x11).U16(1).U32(22050).U32(11100).U16(512).U16(4).U16(2).U16(1017)
                        .Id("fact").U32(4).U32(1017)
                        .Id("LIST").U32(3).Raw({1, 2, 3, 0})
                        .Id("data").U32(16).Raw(Ramp(16))
                        .Done();
  auto attempt = [](const std::vector<uint8_t>& bytes) {
    try {
      auto loaded = Load(bytes);
  TWavStream& w = *loaded;
      // A damaged length must not yield more data than the input holds.
      EXPECT_LE(w.Size(), int64_t(bytes.size()));
    } catch (const EWavStreamError&) {
    } catch (const EStreamError&) {
    }
  };
  for (size_t n = 0; n <= file.size(); ++n) attempt({file.begin(), file.begin() + ptrdiff_t(n)});
  for (size_t i = 0; i < file.size(); ++i)
    for (uint8_t mask : {uint8_t(0x80), uint8_t(0xFF), uint8_t(0x01)}) {
      // In a length field, 0x80 can turn the value huge or negative and 0x01 shifts it slightly,
      // while 0xFF inverts the whole byte.
      auto bytes = file;
      bytes[i] ^= mask;
      attempt(bytes);
    }
}

TEST(WavStream, FilesRoundTripAndTheFormatOfALoadedFileIsFixed) {
  const std::string name = ::testing::TempDir() + "wav_stream_test.wav";
  TWavStream made;
  made.SetFormat({PcmFormat(22050, 16, 2), 0});
  const auto samples = Ramp(400);
  made.WriteBuffer(samples.data(), 400);
  made.SaveToFile(name);
  TWavStream loaded;
  loaded.LoadFromFile(name);
  EXPECT_EQ(loaded.FileName, name);
  EXPECT_EQ(loaded.Bytes(), samples);
  EXPECT_EQ(loaded.Format, PcmFormat(22050, 16, 2));
  try {
    // The format could be set on the new stream above, but after LoadFromFile it belongs to the
    // file and a change must be refused.
    loaded.SetFormat({PcmFormat(8000, 8, 1), 0});
    ADD_FAILURE();
  } catch (const EWavStreamError& e) {
    EXPECT_STREQ(e.what(), "Cannot change the format of an existing file");
  }
  std::remove(name.c_str());
}

}  // namespace
}  // namespace tuvo
