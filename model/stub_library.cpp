/*
 * A stub is found through the XML index, and its byte range is copied from the library file to the
 * end of a stream, where the icon image can then be overwritten. ChooseStub works on text alone;
 * ExtractStub feeds it the index file and checks the answer against the library's real size before
 * copying. Trouble with the index or the library comes back as a zero size.
 */
#include "model/stub_library.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>

#include <pugixml.hpp>

#include "model/target_settings.h"
#include "util/stream.h"

namespace tuvo {

#if TUVO_DESIGN_TIME

namespace {

std::string Trimmed(const char* s) {
  std::string t(s);
  size_t b = 0, e = t.size();
  while (b < e && std::isspace(static_cast<unsigned char>(t[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(t[e - 1]))) --e;
  return t.substr(b, e - b);
}

struct NotANumber {};

// The whole trimmed text must be a number: " 12 " gives 12, while "12k" or a missing element
// throws NotANumber, which makes ChooseStub reject the entire index.
int64_t Number(pugi::xml_node n) {
  std::string t = Trimmed(n.text().get());
  int64_t v = 0;
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (t.empty() || ec != std::errc() || p != t.data() + t.size()) throw NotANumber{};
  return v;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

TStubChoice ChooseStub(const std::string& indexXml, uint8_t features) {
  pugi::xml_document doc;
  if (!doc.load_buffer(indexXml.data(), indexXml.size())) return {};
  pugi::xml_node root = doc.document_element();
  if (!root) return {};
  try {
    pugi::xml_node flagstr = root.child("flagstr");
    // A flagstr directly under the root is preferred; otherwise the first one at any depth is
    // taken.
    if (!flagstr) flagstr = root.find_node([](pugi::xml_node n) { return std::string(n.name()) == "flagstr"; });
    std::vector<std::string> words;
    std::string list = flagstr.text().get();
    for (size_t b = 0; b <= list.size();) {
      size_t e = list.find(',', b);
      if (e == std::string::npos) e = list.size();
      words.push_back(Lower(Trimmed(list.substr(b, e - b).c_str())));
      b = e + 1;
    }
    // Translates feature bits into the index's own bit order. With flagstr "gif,xml,mp3" and
    // features 9 (gif 1 + mp3 8), allowed gets bits 0 and 2, which is 5. A unit with flag 4 then
    // fits, while one with flag 6 would also leave out xml and is skipped.
    uint64_t allowed = 0;
    for (const TStubFeature& f : kStubFeatures) {
      if (!(features & f.FeatureBit)) continue;
      auto it = std::find(words.begin(), words.end(), f.Word);
      // Positions from 64 on have no bit in the mask, and shifting that far would be undefined.
      if (it != words.end() && it - words.begin() < 64) allowed |= uint64_t{1} << (it - words.begin());
    }

    // Above any real size, so that a stub of 16 MiB or more can still be chosen.
    int64_t best = std::numeric_limits<int64_t>::max();
    TStubChoice choice;
    for (pugi::xml_node unit : root.children()) {
      if (std::string(unit.name()) != "unit") continue;
      pugi::xml_node flag = unit.child("flag");
      if (!flag) continue;
      const uint64_t f = static_cast<uint64_t>(Number(flag));
      if (f != 0 && (f & allowed) != f) continue;
      const int64_t size = Number(unit.child("size"));
      // Of two fitting units of equal size the earlier one stays.
      if (size >= best) continue;
      best = size;
      choice.Size = size;
      if (pugi::xml_node start = unit.child("startingposition")) choice.Start = Number(start);
    }
    if (choice.Size <= 0 || choice.Start < 0) return {};
    return choice;
  } catch (const NotANumber&) {
    return {};
  }
}

int64_t FindLastIconMarker(const uint8_t* data, size_t size, size_t searchLength) {
  constexpr auto kMarker = IconMarker();
  const size_t limit = std::min(size, searchLength);
  if (limit < kIconMarkerSize) return -1;
  // The test comes before the decrement, so offset 0 is still tried and the unsigned index is
  // never used after wrapping. The marker must end within limit, not just start there.
  for (size_t i = limit - kIconMarkerSize + 1; i-- > 0;)
    if (data[i] == kMarker[0] && std::equal(kMarker.begin(), kMarker.end(), data + i)) return static_cast<int64_t>(i);
  return -1;
}

bool PatchIconBytes(uint8_t* data, size_t size, size_t searchLength, const TIconPicture& icon) {
  const int64_t at = FindLastIconMarker(data, size, searchLength);
  if (at < 0) return false;
  const size_t image = static_cast<size_t>(at) + kIconImageOffset;
  if (image + kIconImageSize > size) return false;
  EncodeIconImage(icon, data + image);
  return true;
}

int64_t TKPFPlugins::ExtractStub(TMemoryStream& stream, uint8_t flags) const {
  try {
    TMemoryStream index;
    index.LoadFromFile(GetLibraryXML());
    const std::string text(reinterpret_cast<const char*>(index.Memory()), static_cast<size_t>(index.Size()));
    const TStubChoice choice = ChooseStub(text, flags);
    if (choice.Size <= 0) return 0;
    TFileStream library(GetLibraryName(), TFileStream::Mode::OpenRead);
    // Compares by subtraction because Start + Size, both taken from the index, could overflow.
    // Start is checked first so that the difference is not negative. With a library of 1000 bytes,
    // Start 900 and Size 200 fail because 200 > 100.
    if (choice.Start > library.Size() || choice.Size > library.Size() - choice.Start) return 0;
    library.SetPosition(choice.Start);
    const int64_t before = stream.Size();
    stream.Seek(0, SeekOrigin::End);
    try {
      stream.CopyFrom(library, choice.Size);
    } catch (...) {
      // Cuts off a partial copy, so the caller's stream has its former length when 0 is returned.
      stream.SetSize(before);
      return 0;
    }
    return choice.Size;
  } catch (...) {
    return 0;
  }
}

bool TKPFPlugins::PatchIcon(TMemoryStream& image, const TIconPicture& icon, int64_t searchLength) {
  const size_t size = static_cast<size_t>(image.Size());
  const size_t limit = searchLength < 0 ? size : std::min(size, static_cast<size_t>(searchLength));
  // The icon must lie inside the searched bytes: data after the stub is the user's.
  return PatchIconBytes(image.Memory(), limit, limit, icon);
}

#endif  // TUVO_DESIGN_TIME

}  // namespace tuvo
