// The one memory block that holds a loaded project's pictures and sounds. Pictures and
// sounds point into it and never free it; it lives until the next load, the shutdown or
// the engine's destruction.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace tuvo {

class TStream;

class EMemoryFileError : public std::runtime_error {
 public:
  EMemoryFileError() : std::runtime_error("Unable to map file.") {}
};

class TRVMemoryFile {
 public:
  // An empty fileName makes an anonymous block of maxSize bytes (the only form the
  // player uses); otherwise the named file is sized to maxSize and mapped read/write.
  // Raises EMemoryFileError when the mapping cannot be made.
  TRVMemoryFile(const std::string& fileName, int64_t maxSize);
  ~TRVMemoryFile();
  TRVMemoryFile(const TRVMemoryFile&) = delete;
  TRVMemoryFile& operator=(const TRVMemoryFile&) = delete;

  uint8_t* Memory() const { return memory_; }
  int64_t Size() const { return size_; }

  // Grows or shrinks an anonymous block, keeping its content up to the smaller size.
  // The block may move: only call it before pointers into it are handed out.
  void Resize(int64_t newSize);

 private:
  int fd_ = -1;
  uint8_t* memory_ = nullptr;
  int64_t size_ = 0;
  size_t mapped_ = 0;  // bytes actually mapped (at least one page)
};

// Inflates one whole zlib stream straight into a new anonymous block, so the loader
// can read pictures in place without a second copy. Returns nullptr when the data is
// not one complete zlib stream or inflates past maxSize.
std::unique_ptr<TRVMemoryFile> InflateToMemoryFile(const uint8_t* data, int64_t size, int64_t maxSize);
// The same from the next size bytes of a stream, read a piece at a time.
std::unique_ptr<TRVMemoryFile> InflateToMemoryFile(TStream& stream, int64_t size, int64_t maxSize);

}  // namespace tuvo
