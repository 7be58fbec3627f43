// The stubs of this build's stub library: every one is a player program, and one
// that leaves a feature out does not depend on that feature's outside library.
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "model/build_payload.h"
#include "model/target_settings.h"

namespace tuvo {
namespace {

struct StubUnit {
  int64_t Flag = 0, Size = 0, Start = 0;
};

std::vector<StubUnit> ReadIndex(const std::string& file) {
  pugi::xml_document doc;
  EXPECT_TRUE(doc.load_file(file.c_str())) << file;
  std::vector<StubUnit> units;
  for (pugi::xml_node u : doc.document_element().children("unit"))
    units.push_back({u.child("flag").text().as_llong(), u.child("size").text().as_llong(),
                     u.child("startingposition").text().as_llong()});
  return units;
}

std::vector<uint8_t> ReadRange(const std::string& file, int64_t start, int64_t size) {
  std::ifstream in(file, std::ios::binary);
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  in.seekg(start);
  in.read(reinterpret_cast<char*>(bytes.data()), size);
  EXPECT_EQ(in.gcount(), size);
  return bytes;
}

template <typename T>
bool At(const std::vector<uint8_t>& b, uint64_t off, T& out) {
  if (off > b.size() || b.size() - off < sizeof(T)) return false;
  std::memcpy(&out, b.data() + off, sizeof(T));
  return true;
}

// The shared libraries a 64-bit ELF program asks the loader for (DT_NEEDED).
bool NeededLibraries(const std::vector<uint8_t>& elf, std::vector<std::string>& out) {
  Elf64_Ehdr eh;
  if (!At(elf, 0, eh) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64)
    return false;
  auto section = [&](uint32_t i, Elf64_Shdr& sh) {
    return i < eh.e_shnum && At(elf, eh.e_shoff + uint64_t{i} * eh.e_shentsize, sh);
  };
  for (uint32_t i = 0; i < eh.e_shnum; ++i) {
    Elf64_Shdr dyn, strtab;
    if (!section(i, dyn) || dyn.sh_type != SHT_DYNAMIC) continue;
    if (!section(dyn.sh_link, strtab)) return false;
    for (uint64_t o = 0; o + sizeof(Elf64_Dyn) <= dyn.sh_size; o += sizeof(Elf64_Dyn)) {
      Elf64_Dyn d;
      if (!At(elf, dyn.sh_offset + o, d)) return false;
      if (d.d_tag == DT_NULL) break;
      if (d.d_tag != DT_NEEDED) continue;
      const uint64_t name = strtab.sh_offset + d.d_un.d_val;
      if (name >= elf.size()) return false;
      out.emplace_back(reinterpret_cast<const char*>(elf.data() + name),
                       strnlen(reinterpret_cast<const char*>(elf.data() + name), elf.size() - name));
    }
    return true;
  }
  return false;
}

TEST(StubVariantsTest, LibraryHoldsTheFullPlayerAndOneWithoutAnyOptionalFeature) {
  const TKPFPlugins settings(TUVO_STUB_LIBRARY_DIR);
  const auto units = ReadIndex(settings.GetLibraryXML());
  bool full = false, bare = false;
  for (const StubUnit& u : units) {
    full = full || u.Flag == 0;
    bare = bare || u.Flag == kAllFeaturesUnneeded;
  }
  EXPECT_TRUE(full);
  EXPECT_TRUE(bare);
}

TEST(StubVariantsTest, StubThatLeavesAFeatureOutDoesNotLoadItsLibrary) {
  // The outside library behind each optional feature. MP3 and modules have none of
  // their own: the mixer that plays them plays WAV and MIDI in every player too.
  const struct {
    uint8_t Bit;
    const char* Library;
  } kFeatureLibraries[] = {
      {kFeatureGif, "libgif."}, {kFeatureXml, "libpugixml."},
      {kFeatureNet, "libcurl"}, {kFeatureCry, "libnettle."},
  };
  const TKPFPlugins settings(TUVO_STUB_LIBRARY_DIR);
  const auto units = ReadIndex(settings.GetLibraryXML());
  ASSERT_FALSE(units.empty());
  for (const StubUnit& u : units) {
    const auto stub = ReadRange(settings.GetLibraryName(), u.Start, u.Size);
    std::vector<std::string> needed;
    ASSERT_TRUE(NeededLibraries(stub, needed)) << "stub " << u.Flag << " is not a program";
    EXPECT_FALSE(needed.empty()) << u.Flag;
    for (const auto& f : kFeatureLibraries) {
      if (!(u.Flag & f.Bit)) continue;
      for (const std::string& lib : needed)
        EXPECT_NE(lib.rfind(f.Library, 0), 0u) << "stub " << u.Flag << " leaves out feature " << int{f.Bit}
                                               << " but needs " << lib;
    }
  }
}

// The network library (and the TLS libraries behind it), the sound libraries and the
// cipher library are loaded by the first transfer, sound and sealed text: no stub, not
// even the full player, asks the loader for them at start.
TEST(StubVariantsTest, NoStubLoadsTheNetworkSoundOrCipherLibrariesAtStart) {
  const TKPFPlugins settings(TUVO_STUB_LIBRARY_DIR);
  const auto units = ReadIndex(settings.GetLibraryXML());
  ASSERT_FALSE(units.empty());
  for (const StubUnit& u : units) {
    std::vector<std::string> needed;
    ASSERT_TRUE(NeededLibraries(ReadRange(settings.GetLibraryName(), u.Start, u.Size), needed)) << u.Flag;
    for (const std::string& lib : needed)
      for (const char* late : {"libcurl", "libSDL2", "libnettle"})
        EXPECT_NE(lib.rfind(late, 0), 0u) << "stub " << u.Flag << " needs " << lib;
  }
}

}  // namespace
}  // namespace tuvo
