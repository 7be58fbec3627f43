/*
 * Writes a copy of a packed program in which the variable records are replaced by the project's
 * current persistent values. BuildSavedProgram works in memory: it finds the payload through the
 * 8-byte trailer, copies everything up to the flags, filters the records that follow and appends
 * new ones with an end record and trailer. SaveProgramWithVariables wraps it with the file work,
 * writing a temporary file and renaming it over the target. A failure before the rename leaves an
 * existing target untouched.
 */
#include "player/actions/saved_program.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>

#include "model/build_payload.h"
#include "model/packed_payload.h"
#include "model/variables.h"
#include "util/stream.h"

namespace tuvo {
namespace {

// Reads within [pos, end) only; every read says whether it fitted.
class Reader {
 public:
  // The caller must pass pos no greater than end, and both within the vector. The reads keep pos_
  // at or below end_, so the unsigned difference end_ - pos_ cannot wrap.
  Reader(const std::vector<uint8_t>& b, size_t pos, size_t end) : b_(b), pos_(pos), end_(end) {}
  bool Int32(int32_t& v) {
    if (end_ - pos_ < 4) return false;
    uint32_t u = 0;
    // Lowest byte first in the file: the bytes 01 02 00 00 give 2 * 256 + 1 = 513.
    for (int i = 3; i >= 0; --i) u = (u << 8) | b_[pos_ + static_cast<size_t>(i)];
    v = static_cast<int32_t>(u);
    pos_ += 4;
    return true;
  }
  bool Skip(int32_t n) {
    if (n < 0 || static_cast<size_t>(n) > end_ - pos_) return false;
    pos_ += static_cast<size_t>(n);
    return true;
  }
  bool ZString(std::string* s) {
    const size_t start = pos_;
    while (pos_ < end_ && b_[pos_] != 0) ++pos_;
    if (pos_ >= end_) return false;
    if (s) s->assign(reinterpret_cast<const char*>(b_.data() + start), pos_ - start);
    ++pos_;
    return true;
  }
  size_t Pos() const { return pos_; }

 private:
  const std::vector<uint8_t>& b_;
  size_t pos_, end_;
};

void PutInt32(std::vector<uint8_t>& out, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

void PutInt32At(std::vector<uint8_t>& out, size_t at, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  for (size_t i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(u >> (8 * i));
}

bool IsUserVariable(const TTuvoVariable& v) { return v.Kind == vkUser || v.Kind > vkSystem; }

void WriteVariableRecord(std::vector<uint8_t>& out, const TTuvoVariable& v) {
  PutInt32(out, xrVariableValue);
  // The length is written as 0 and patched once the data is there. It counts from the Id on: an
  // integer takes 4 + 1 + 4 = 9 bytes, the text "hello" 4 + 1 + 5 + 1 = 11.
  const size_t lengthAt = out.size();
  PutInt32(out, 0);
  const size_t start = out.size();
  PutInt32(out, v.Id);
  out.push_back(v.ValueType);
  if (v.ValueType == vtInteger) {
    PutInt32(out, VarToInt(v.InitialValue));
  } else if (v.ValueType == vtString) {
    const std::string text = VarToText(v.InitialValue);
    // A text record ends at its first zero byte.
    out.insert(out.end(), text.begin(), std::find(text.begin(), text.end(), '\0'));
    out.push_back(0);
  }
  PutInt32At(out, lengthAt, static_cast<int32_t>(out.size() - start));
}

bool ReadWhole(const std::string& file, std::vector<uint8_t>& out) {
  try {
    TMemoryStream bytes;
    bytes.LoadFromFile(file);
    out = bytes.TakeBytes();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool WriteAll(int fd, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A short write is continued from done; a return of 0 counts as failure, so the loop cannot
    // spin without progress.
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

std::string FolderOfPath(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  // "game" gives ".", "/game" gives "/" and "/opt/game" gives "/opt".
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool BuildSavedProgram(const std::vector<uint8_t>& program, const TKPF& project, std::vector<uint8_t>& out,
                       TSavedProgramTexts* texts) {
  // Clearing comes first, so out must not be the same vector as program; on failure it stays
  // empty.
  out.clear();
  const size_t size = program.size();
  if (size < 8) return false;
  const size_t trailer = size - 8;
  int32_t offset = 0, mark = 0;
  Reader tail(program, trailer, size);
  if (!tail.Int32(offset) || !tail.Int32(mark) || mark != kBuildMark) return false;
  // The payload has to begin after the stub and before the trailer: in a file of 1000 bytes the
  // trailer starts at 992, so an offset of 992 or more is refused.
  if (offset < StubEnd(program.data(), static_cast<int64_t>(size)) || offset < 0 ||
      static_cast<size_t>(offset) >= trailer)
    return false;

  Reader r(program, static_cast<size_t>(offset), trailer);
  int32_t projectSize = 0;
  TSavedProgramTexts read;
  if (!r.Int32(projectSize) || !r.Skip(projectSize) || !r.ZString(&read.EditorVersion) ||
      !r.ZString(&read.Description) || !r.ZString(&read.Title) || !r.Int32(read.Flags))
    return false;
  // The part before the records is copied byte for byte, which is why the old offset can be reused
  // in the new trailer.
  std::vector<uint8_t> result(program.begin(), program.begin() + static_cast<std::ptrdiff_t>(r.Pos()));
  for (;;) {
    const size_t start = r.Pos();
    int32_t type = 0, length = 0;
    if (!r.Int32(type)) return false;  // no end record before the trailer
    if (type == kBuildRecordEnd) break;
    if (!r.Int32(length) || !r.Skip(length)) return false;
    // An embedded file has a zero-ended text behind its counted data. It must be read here, or the
    // next record would be looked for in the middle of it.
    if (type == kBuildEmbeddedFileRecord && !r.ZString(nullptr)) return false;
    if (type == xrVariableValue) continue;  // replaced by this save's records
    result.insert(result.end(), program.begin() + static_cast<std::ptrdiff_t>(start),
                  program.begin() + static_cast<std::ptrdiff_t>(r.Pos()));
  }
  for (const auto& v : project.Variables)
    if (v->Persistent && IsUserVariable(*v)) WriteVariableRecord(result, *v);
  PutInt32(result, kBuildRecordEnd);
  PutInt32(result, offset);
  PutInt32(result, kBuildMark);
  if (texts) *texts = std::move(read);
  out = std::move(result);
  return true;
}

bool SaveProgramWithVariables(const std::string& source, const std::string& target, const TKPF& project,
                              TSavedProgramTexts* texts) {
  if (target.empty()) return false;
  std::vector<uint8_t> bytes, saved;
  if (!ReadWhole(source, bytes)) return false;
  if (!BuildSavedProgram(bytes, project, saved, texts)) return false;
  bytes.clear();
  bytes.shrink_to_fit();

  mode_t mode = 0755;
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) {
    // A read-only program stays as it is, though its folder would let us replace it.
    if (!S_ISREG(st.st_mode) || ::access(target.c_str(), W_OK) != 0) return false;
    // An existing target keeps its full mode, including the set-id and sticky bits; a new one
    // takes just the permission bits of the source.
    mode = st.st_mode & 07777;
  } else if (::stat(source.c_str(), &st) == 0) {
    mode = st.st_mode & 0777;
  }
  // The temporary file lies in the target's folder because rename works only within one file
  // system. It also lets source and target be the same file, even while that program runs.
  std::string temp = FolderOfPath(target) + "/.tuvo-save-XXXXXX";
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return false;
  temp.assign(name.data());
  // mkstemp creates the file for its owner alone, so the mode is set explicitly. fsync comes
  // before the rename, so that the target's name is not given to data still waiting to be written.
  bool ok = WriteAll(fd, saved) && ::fsync(fd) == 0 && ::fchmod(fd, mode) == 0;
  // close stands first in the condition so that it runs even after an earlier failure, and its own
  // error counts too.
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

}  // namespace tuvo
