/*
 * Gives memory blocks and files one common way to be read, written and positioned. Read and Write
 * may handle fewer bytes than asked and report the count; ReadBuffer, WriteBuffer and CopyFrom
 * build on them and throw when the count falls short. The memory streams keep their own position,
 * while a file stream leaves it to the descriptor.
 */
#include "util/stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace tuvo {

// The reason comes from errno at this moment, so it must be thrown before another call can change
// errno.
EFOpenError::EFOpenError(const std::string& fileName)
    : EStreamError("Cannot open file \"" + fileName + "\". " + std::strerror(errno)) {}

EFCreateError::EFCreateError(const std::string& fileName)
    : EStreamError("Cannot create file \"" + fileName + "\". " + std::strerror(errno)) {}

// Measures by seeking to the end and back, so the position is the same afterwards.
int64_t TStream::Size() {
  const int64_t pos = Seek(0, SeekOrigin::Current);
  const int64_t end = Seek(0, SeekOrigin::End);
  Seek(pos, SeekOrigin::Begin);
  return end;
}

void TStream::ReadBuffer(void* buffer, int64_t count) {
  if (count < 0) throw EReadError();
  if (count == 0) return;
  // On a short read the bytes that did arrive are in the buffer and the position has moved before
  // the exception.
  if (Read(buffer, count) != count) throw EReadError();
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
  if (count < 0) throw EWriteError();
  if (count == 0) return;
  if (Write(buffer, count) != count) throw EWriteError();
}

// A count of 0 means the whole source from its start; a positive count copies from the source's
// current position. 150000 bytes go in pieces of 65536, 65536 and 18928.
int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  int64_t left = count;
  uint8_t buf[64 * 1024];
  while (left > 0) {
    const int64_t n = std::min<int64_t>(left, sizeof buf);
    source.ReadBuffer(buf, n);
    WriteBuffer(buf, n);
    left -= n;
  }
  return count;
}

// --- TMemoryStream

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
  const int64_t size = Size();
  // Seek may leave the position past the end, where nothing can be read.
  if (count <= 0 || pos_ >= size) return 0;
  const int64_t n = std::min(count, size - pos_);
  std::memcpy(buffer, data_.data() + pos_, static_cast<size_t>(n));
  pos_ += n;
  return n;
}

// Writing past the end fills the gap with zeros: with 4 bytes held and the position at 10, writing
// 2 gives 12 bytes, of which 4 to 9 are zero.
int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  const int64_t end = pos_ + count;
  if (end > Size()) {
    // At least doubling the capacity keeps many small writes from copying the whole block each
    // time.
    if (data_.capacity() < static_cast<size_t>(end))
      data_.reserve(std::max<size_t>(static_cast<size_t>(end), data_.capacity() * 2));
    data_.resize(static_cast<size_t>(end));
  }
  std::memcpy(data_.data() + pos_, buffer, static_cast<size_t>(count));
  pos_ = end;
  return count;
}

int64_t TMemoryStream::Seek(int64_t offset, SeekOrigin origin) {
  int64_t base = 0;
  if (origin == SeekOrigin::Current) base = pos_;
  if (origin == SeekOrigin::End) base = Size();
  // Held at 0 below but not limited above, so a later Write can extend the stream.
  pos_ = std::max<int64_t>(0, base + offset);
  return pos_;
}

void TMemoryStream::SetSize(int64_t newSize) {
  if (newSize < 0) throw EWriteError();
  data_.resize(static_cast<size_t>(newSize));
  if (pos_ > newSize) pos_ = newSize;
}

// Hands the block over without copying it and leaves the stream empty and usable.
std::vector<uint8_t> TMemoryStream::TakeBytes() {
  pos_ = 0;
  return std::exchange(data_, {});
}

void TMemoryStream::Clear() {
  data_.clear();
  pos_ = 0;
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
  TFileStream f(fileName, TFileStream::Mode::OpenRead);
  LoadFromStream(f);
}

void TMemoryStream::SaveToFile(const std::string& fileName) const {
  TFileStream f(fileName, TFileStream::Mode::Create);
  f.WriteBuffer(data_.data(), static_cast<int64_t>(data_.size()));
}

// Replaces the old contents and reads the source from its start, wherever it stood. The block is
// resized before reading, so a failed read does not bring the old contents back.
void TMemoryStream::LoadFromStream(TStream& source) {
  source.SetPosition(0);
  const int64_t n = source.Size();
  data_.resize(static_cast<size_t>(n));
  source.ReadBuffer(data_.data(), n);
  pos_ = 0;
}

// --- TReadOnlyMemoryStream

int64_t TReadOnlyMemoryStream::Read(void* buffer, int64_t count) {
  if (count <= 0 || pos_ >= size_) return 0;
  const int64_t n = std::min(count, size_ - pos_);
  std::memcpy(buffer, data_ + pos_, static_cast<size_t>(n));
  pos_ += n;
  return n;
}

// Taking 0 bytes makes WriteBuffer throw for a positive count.
int64_t TReadOnlyMemoryStream::Write(const void*, int64_t) { return 0; }

int64_t TReadOnlyMemoryStream::Seek(int64_t offset, SeekOrigin origin) {
  int64_t base = 0;
  if (origin == SeekOrigin::Current) base = pos_;
  if (origin == SeekOrigin::End) base = size_;
  // Limited at both ends, as this stream cannot grow: at 90 of 100 bytes, a move of 20 stops at
  // 100.
  pos_ = std::clamp<int64_t>(base + offset, 0, size_);
  return pos_;
}

void TReadOnlyMemoryStream::SetSize(int64_t) { throw EWriteError(); }

// --- TFileStream

TFileStream::TFileStream(const std::string& fileName, Mode mode) : fileName_(fileName) {
  switch (mode) {
    case Mode::OpenRead:
      fd_ = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd_ < 0) throw EFOpenError(fileName);
      break;
    case Mode::OpenReadWrite:
      fd_ = ::open(fileName.c_str(), O_RDWR | O_CLOEXEC);
      if (fd_ < 0) throw EFOpenError(fileName);
      break;
    case Mode::Create:
      fd_ = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (fd_ < 0) throw EFCreateError(fileName);
      break;
  }
  struct stat st {};
  // Opening a folder for reading succeeds on Linux, so it is turned away here. The descriptor is
  // closed by hand because the destructor does not run when a constructor throws.
  if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    // Set after the close, which may change errno, so that the message names the right reason.
    errno = EISDIR;
    throw EFOpenError(fileName);
  }
}

TFileStream::~TFileStream() {
  if (fd_ >= 0) ::close(fd_);
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
  int64_t done = 0;
  auto* p = static_cast<uint8_t*>(buffer);
  while (done < count) {
    const ssize_t n = ::read(fd_, p + done, static_cast<size_t>(count - done));
    // A signal that interrupts the call before any byte has moved is no failure; the read is
    // repeated. End of file or an error ends the loop with the bytes got so far.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
  int64_t done = 0;
  const auto* p = static_cast<const uint8_t*>(buffer);
  while (done < count) {
    const ssize_t n = ::write(fd_, p + done, static_cast<size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

int64_t TFileStream::Seek(int64_t offset, SeekOrigin origin) {
  const int whence = origin == SeekOrigin::Begin ? SEEK_SET : origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END;
  const off_t r = ::lseek(fd_, offset, whence);
  // A position before the start throws here, while the memory streams stop at 0.
  if (r < 0) throw EReadError("Stream seek error");
  return r;
}

int64_t TFileStream::Size() {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) throw EReadError();
  return st.st_size;
}

void TFileStream::SetSize(int64_t newSize) {
  if (::ftruncate(fd_, newSize) != 0) throw EWriteError();
  // ftruncate leaves the position alone; without this step a write after shrinking would leave a
  // gap of zeros.
  if (Position() > newSize) SetPosition(newSize);
}

}  // namespace tuvo
