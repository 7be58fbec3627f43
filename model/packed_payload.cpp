/*
 * Reads the payload that follows a player stub, straight out of a file held in memory.
 * ReadPackedPayload takes the trailer first, tests its offset against StubEnd, then walks the
 * payload through a bounded reader that stops at the trailer. Projects and record data stay
 * pointers into the caller's bytes, so that buffer must outlive the result.
 */
#include "model/packed_payload.h"

#include <algorithm>
#include <cstring>

namespace tuvo {
namespace {

// Little-endian reads over a bounded block; every read checks what is left.
class TBoundedReader {
 public:
  TBoundedReader(const uint8_t* data, int64_t pos, int64_t end) : data_(data), pos_(pos), end_(end) {}
  bool Int32(int32_t& v) {
    if (end_ - pos_ < 4) return false;
    const uint8_t* b = data_ + pos_;
    // The top byte is widened to unsigned first, since shifting it by 24 as an int could reach the
    // sign bit.
    v = static_cast<int32_t>(b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24));
    pos_ += 4;
    return true;
  }
  // A ZString must end inside the block.
  bool ZString(std::string& s) {
    const void* zero = std::memchr(data_ + pos_, 0, static_cast<size_t>(end_ - pos_));
    if (zero == nullptr) return false;
    const auto n = static_cast<const uint8_t*>(zero) - (data_ + pos_);
    s.assign(reinterpret_cast<const char*>(data_ + pos_), static_cast<size_t>(n));
    pos_ += n + 1;
    return true;
  }
  bool Bytes(int32_t n, const uint8_t*& p) {
    if (n < 0 || end_ - pos_ < n) return false;
    p = data_ + pos_;
    pos_ += n;
    return true;
  }
  int64_t Pos() const { return pos_; }

 private:
  const uint8_t* data_;
  int64_t pos_;
  int64_t end_;
};

// Little-endian value of up to 8 bytes, built from the last byte down: 34 12 gives 0x1234. The
// caller checks the bounds.
uint64_t Get(const uint8_t* p, int bytes) {
  uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

}  // namespace

int64_t StubEnd(const uint8_t* file, int64_t size) {
  // 64 bytes cover the header of either class; the last field read ends at 62.
  if (size < 64 || std::memcmp(file, "\x7f" "ELF", 4) != 0 || file[5] != 1) return 0;
  const bool is64 = file[4] == 2;
  if (!is64 && file[4] != 1) return 0;
  const uint64_t phoff = is64 ? Get(file + 32, 8) : Get(file + 28, 4);
  const uint64_t shoff = is64 ? Get(file + 40, 8) : Get(file + 32, 4);
  const uint64_t phentsize = Get(file + (is64 ? 54 : 42), 2);
  const uint64_t phnum = Get(file + (is64 ? 56 : 44), 2);
  const uint64_t shentsize = Get(file + (is64 ? 58 : 46), 2);
  const uint64_t shnum = Get(file + (is64 ? 60 : 48), 2);
  // Takes the furthest end of both header tables and each segment's file bytes: sections at 1000,
  // 3 of 64 bytes, reach 1192.
  uint64_t end = std::max(phoff + phnum * phentsize, shoff + shnum * shentsize);
  if (phoff + phnum * phentsize <= static_cast<uint64_t>(size)) {
    for (uint64_t i = 0; i < phnum; ++i) {
      const uint8_t* ph = file + phoff + i * phentsize;
      if (phentsize < (is64 ? 40u : 20u)) break;
      const uint64_t off = is64 ? Get(ph + 8, 8) : Get(ph + 4, 4);
      const uint64_t filesz = is64 ? Get(ph + 32, 8) : Get(ph + 16, 4);
      end = std::max(end, off + filesz);
    }
  }
  return static_cast<int64_t>(std::min<uint64_t>(end, static_cast<uint64_t>(size)));
}

bool ReadPackedPayload(const uint8_t* file, int64_t size, TPackedPayload& out) {
  out = TPackedPayload{};
  if (file == nullptr || size < 8) return false;
  const int64_t trailer = size - 8;
  int32_t offset = 0;
  int32_t mark = 0;
  TBoundedReader tail(file, trailer, size);
  tail.Int32(offset);
  tail.Int32(mark);
  if (mark != kBuildMark) return false;
  // StubEnd is at least 0, so this also refuses a negative offset.
  if (offset < StubEnd(file, size) || offset >= trailer) return false;

  TBoundedReader r(file, offset, trailer);
  if (!r.Int32(out.ProjectSize) || !r.Bytes(out.ProjectSize, out.Project)) {
    // The size may already be set when its bytes prove too few, so both fields are reset. True
    // still means a valid trailer; HasProject tells the rest.
    out.ProjectSize = 0;
    out.Project = nullptr;
    return true;
  }
  out.HasProject = true;
  if (!r.ZString(out.EditorVersion) || !r.ZString(out.Description) || !r.ZString(out.Title) ||
      !r.Int32(out.Flags))
    return true;
  out.HasTexts = true;
  for (;;) {
    TPayloadRecord rec;
    if (!r.Int32(rec.Type) || rec.Type == kBuildRecordEnd) break;
    if (!r.Int32(rec.Size) || !r.Bytes(rec.Size, rec.Data)) break;
    // The name follows the data, so a record is kept only once both are read.
    if (rec.Type == xrEmbeddedFile && !r.ZString(rec.Name)) break;
    out.Records.push_back(std::move(rec));
  }
  return true;
}

std::string PlainFileName(const std::string& name) {
  const size_t slash = name.find_last_of("/\\");
  std::string plain = slash == std::string::npos ? name : name.substr(slash + 1);
  if (plain == "." || plain == "..") plain.clear();
  return plain;
}

}  // namespace tuvo
