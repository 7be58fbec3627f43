/*
 * Keeps a block of memory from mmap, anonymous or backed by a file, and inflates zlib data
 * straight into an anonymous one. Both InflateToMemoryFile forms only supply compressed input
 * through a callback; InflatePieces runs the decoder, grows the block as output arrives and trims
 * it at the end. The block may move while it grows, so the write position is worked out again from
 * Memory() on each round. Failures inside the inflating code come back as nullptr, while the class
 * itself throws.
 */
#include "player/memory_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

#include "util/stream.h"

namespace tuvo {
namespace {

size_t PageRound(int64_t size) {
  const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const size_t n = std::max<size_t>(static_cast<size_t>(size), 1);
  // Rounds up to whole pages, with at least one because mmap refuses a length of zero: with
  // 4096-byte pages, 0 gives 4096 and 5000 gives 8192.
  return (n + page - 1) / page * page;
}

}  // namespace

TRVMemoryFile::TRVMemoryFile(const std::string& fileName, int64_t maxSize) {
  if (maxSize < 0) throw EMemoryFileError();
  mapped_ = PageRound(maxSize);
  int flags = MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE;
  if (!fileName.empty()) {
    fd_ = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0 || ::ftruncate(fd_, maxSize) != 0) {
      // The destructor does not run when a constructor throws, so the descriptor has to be closed
      // here.
      if (fd_ >= 0) ::close(fd_);
      throw EMemoryFileError();
    }
    flags = MAP_SHARED;
  }
  void* p = ::mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, flags, fd_, 0);
  if (p == MAP_FAILED) {
    if (fd_ >= 0) ::close(fd_);
    throw EMemoryFileError();
  }
  memory_ = static_cast<uint8_t*>(p);
  size_ = maxSize;
}

TRVMemoryFile::~TRVMemoryFile() {
  if (memory_ != nullptr) ::munmap(memory_, mapped_);
  if (fd_ >= 0) ::close(fd_);
}

void TRVMemoryFile::Resize(int64_t newSize) {
  if (newSize < 0 || fd_ >= 0) throw EMemoryFileError();
  const size_t want = PageRound(newSize);
  // Within the same pages only size_ changes: with 4096-byte pages, 5000 to 6000 bytes stays at
  // 8192 mapped. A failed mremap leaves the old mapping and the members as they were.
  if (want != mapped_) {
    void* p = ::mremap(memory_, mapped_, want, MREMAP_MAYMOVE);
    if (p == MAP_FAILED) throw EMemoryFileError();
    memory_ = static_cast<uint8_t*>(p);
    mapped_ = want;
  }
  size_ = newSize;
}

namespace {

// Inflates one zlib stream whose input comes in pieces from next (it gives the next
// piece, empty at the end) into a new anonymous block.
std::unique_ptr<TRVMemoryFile> InflatePieces(int64_t size, int64_t maxSize,
                                             const std::function<std::pair<const uint8_t*, size_t>()>& next) {
  if (size <= 0) return nullptr;
  // Pictures are already packed, so the project seldom inflates to much more than its
  // size. Pages of the block that are never written are never made.
  int64_t capacity = std::min<int64_t>(std::max<int64_t>(size * 2, 64 * 1024), maxSize);
  std::unique_ptr<TRVMemoryFile> block;
  try {
    block = std::make_unique<TRVMemoryFile>(std::string(), capacity);
  } catch (const EMemoryFileError&) {
    return nullptr;
  }
  z_stream z{};
  z.zalloc = [](voidpf, uInt items, uInt n) -> voidpf { return std::calloc(items, n); };
  z.zfree = [](voidpf, voidpf address) { std::free(address); };
  if (inflateInit(&z) != Z_OK) return nullptr;
  bool ok = false;
  bool inputEnded = false;
  try {
    for (;;) {
      // The next piece is fetched only once the last is used up, since a callback may reuse its
      // buffer. An empty piece marks the end for good.
      if (z.avail_in == 0 && !inputEnded) {
        const auto [piece, length] = next();
        z.next_in = const_cast<Bytef*>(piece);
        z.avail_in = static_cast<uInt>(length);
        inputEnded = length == 0;
      }
      const int64_t produced = static_cast<int64_t>(z.total_out);
      // A full block doubles up to maxSize: 10000 compressed bytes start at 65536, then go to
      // 131072. Output that fills maxSize before the stream has ended is refused.
      if (produced == capacity) {
        if (capacity >= maxSize) break;
        capacity = std::min(capacity * 2, maxSize);
        block->Resize(capacity);
      }
      z.next_out = block->Memory() + produced;
      z.avail_out = static_cast<uInt>(std::min<int64_t>(capacity - produced, UINT32_MAX));
      const int r = inflate(&z, Z_NO_FLUSH);
      if (r == Z_STREAM_END) {
        ok = true;
        break;
      }
      // Z_BUF_ERROR only means that no progress was possible this round; more input or a larger
      // block can cure it.
      if (r != Z_OK && r != Z_BUF_ERROR) break;
      // No input left and room to spare: the stream was cut short.
      if (inputEnded && z.avail_in == 0 && z.avail_out != 0) break;
    }
    // Cuts the block to the bytes really produced, so Size() is the content's length and spare
    // pages are given back.
    if (ok) block->Resize(static_cast<int64_t>(z.total_out));
  } catch (const EMemoryFileError&) {
    ok = false;
  }
  inflateEnd(&z);
  if (!ok) return nullptr;
  return block;
}

}  // namespace

std::unique_ptr<TRVMemoryFile> InflateToMemoryFile(const uint8_t* data, int64_t size, int64_t maxSize) {
  // The upper limit also keeps the length within zlib's 32-bit input count.
  if (data == nullptr || size <= 0 || size > INT32_MAX) return nullptr;
  bool given = false;
  return InflatePieces(size, maxSize, [&]() -> std::pair<const uint8_t*, size_t> {
    if (given) return {nullptr, 0};
    given = true;
    return {data, static_cast<size_t>(size)};
  });
}

std::unique_ptr<TRVMemoryFile> InflateToMemoryFile(TStream& stream, int64_t size, int64_t maxSize) {
  if (size <= 0 || size > INT32_MAX) return nullptr;
  // A piece at a time: the whole compressed file is never held next to its content.
  constexpr int64_t kPiece = 1 << 20;
  std::vector<uint8_t> buffer(static_cast<size_t>(std::min(size, kPiece)));
  int64_t left = size;
  return InflatePieces(size, maxSize, [&]() -> std::pair<const uint8_t*, size_t> {
    // A short read is fine, as left falls by what really came; a read of nothing ends the input,
    // and the decoder then rejects an incomplete stream.
    const int64_t n = left > 0 ? stream.Read(buffer.data(), std::min<int64_t>(left, kPiece)) : 0;
    if (n <= 0) return {nullptr, 0};
    left -= n;
    return {buffer.data(), static_cast<size_t>(n)};
  });
}

}  // namespace tuvo
