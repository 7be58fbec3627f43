#include "player/packed_program.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include "model/packed_payload.h"
#include "player/kpf_player.h"
#include "player/temp_folder.h"
#include "util/temporary_file.h"
#include "util/stream_io.h"

namespace tuvo {
namespace {

// A read-only view of a whole file.
class TFileView {
 public:
  explicit TFileView(const std::string& fileName) {
    fd_ = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) return;
    void* p = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd_, 0);
    if (p == MAP_FAILED) return;
    data_ = static_cast<const uint8_t*>(p);
    size_ = st.st_size;
  }
  ~TFileView() {
    if (data_) ::munmap(const_cast<uint8_t*>(data_), static_cast<size_t>(size_));
    if (fd_ >= 0) ::close(fd_);
  }
  TFileView(const TFileView&) = delete;
  TFileView& operator=(const TFileView&) = delete;
  const uint8_t* Data() const { return data_; }
  int64_t Size() const { return size_; }

 private:
  int fd_ = -1;
  const uint8_t* data_ = nullptr;
  int64_t size_ = 0;
};

// Bytes [start, start + size) of a file as a read-only stream of their own, read as
// they are asked for.
class TFileRange : public TStream {
 public:
  TFileRange(const std::string& fileName, int64_t start, int64_t size)
      : file_(fileName, TFileStream::Mode::OpenRead), start_(start), size_(size) {}
  int64_t Read(void* buffer, int64_t count) override {
    count = std::clamp<int64_t>(count, 0, size_ - pos_);
    if (count == 0) return 0;
    file_.SetPosition(start_ + pos_);
    const int64_t n = file_.Read(buffer, count);
    if (n > 0) pos_ += n;
    return n;
  }
  int64_t Write(const void*, int64_t) override { throw EWriteError(); }
  int64_t Seek(int64_t offset, SeekOrigin origin) override {
    const int64_t base = origin == SeekOrigin::Begin ? 0 : origin == SeekOrigin::Current ? pos_ : size_;
    pos_ = std::clamp<int64_t>(base + offset, 0, size_);
    return pos_;
  }
  int64_t Size() override { return size_; }
  void SetSize(int64_t) override { throw EWriteError(); }

 private:
  TFileStream file_;
  int64_t start_, size_, pos_ = 0;
};

std::string Trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// Writes the bytes beside target and renames them over it: a file or link that was
// planted under that name is replaced, never written through.
bool ReplaceWith(const std::string& target, const uint8_t* data, int32_t size) {
  std::string temp = target + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  bool ok = true;
  for (int32_t done = 0; ok && done < size;) {
    const ssize_t n = ::write(fd, data + done, static_cast<size_t>(size - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else done += static_cast<int32_t>(n);
  }
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

// True when target is already a plain file of ours with exactly these bytes: another
// run of the same program put it there and still uses it.
bool HoldsSameBytes(const std::string& target, const uint8_t* data, int32_t size) {
  struct stat st {};
  if (::lstat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
      st.st_size != size)
    return false;
  const int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  bool same = true;
  uint8_t buffer[65536];
  for (int32_t done = 0; same && done < size;) {
    const ssize_t n = ::read(fd, buffer, std::min<size_t>(sizeof buffer, static_cast<size_t>(size - done)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || std::memcmp(buffer, data + done, static_cast<size_t>(n)) != 0) same = false;
    else done += static_cast<int32_t>(n);
  }
  ::close(fd);
  return same;
}

void ApplyVariableValue(TKPF& project, const TPayloadRecord& record) {
  TReadOnlyMemoryStream s(record.Data, record.Size);
  const int32_t id = ReadInteger(s);
  const uint8_t type = ReadByte(s);
  TTuvoVariable* v = project.VariableById(id);
  // Only the user's variables are stored; a system variable would act on the desktop.
  if (v == nullptr || v->IsSystem()) return;
  if (type == 0) {
    v->SetValue(TVariant(ReadInteger(s)));
  } else if (type == 1) {
    v->SetValue(TVariant(ReadString(s)));
  }
}

}  // namespace

bool HasPackedProject(const std::string& fileName) {
  try {
    TFileView file(fileName);
    TPackedPayload payload;
    return ReadPackedPayload(file.Data(), file.Size(), payload) && payload.HasProject;
  } catch (...) {
    return false;
  }
}

bool LoadPackedProgram(TKPF& project, const std::string& fileName, const std::string& folder,
                       const std::function<void(TStream&)>& loadProject, TStrings* ownFiles) {
  try {
    TFileView file(fileName);
    TPackedPayload payload;
    if (!ReadPackedPayload(file.Data(), file.Size(), payload)) return false;
    if (!payload.HasProject) return true;
    {
      // Read from the file as it is inflated: the packed project is never copied whole.
      TFileRange stream(fileName, payload.Project - file.Data(), payload.ProjectSize);
      loadProject(stream);
    }
    if (!payload.HasTexts) return true;
    project.EditorVersion = payload.EditorVersion;
    project.Description = payload.Description;
    project.Title = Trimmed(payload.Title).empty() ? "Screen Tuvo" : payload.Title;
    project.TrailerFlags = payload.Flags;
    std::set<std::string> written;
    for (const TPayloadRecord& r : payload.Records) {
      std::string name;
      switch (r.Type) {
        case xrElampDll: name = "elamp.dll"; break;
        case xrModPlugDll: name = "npmod32.dll"; break;
        case xrEmbeddedFile: name = PlainFileName(r.Name); break;
        case xrVariableValue: ApplyVariableValue(project, r); break;
        default: break;
      }
      // Within one start the first record of a name wins; a different file left
      // before is replaced, so a planted file never stands in for ours.
      if (name.empty() || folder.empty() || written.count(name)) continue;
      written.insert(name);
      const std::string target = folder + name;
      // Left to the run that made it, which deletes it when it ends.
      if (HoldsSameBytes(target, r.Data, r.Size)) {
        if (ownFiles) ownFiles->push_back(target);
        continue;
      }
      if (ReplaceWith(target, r.Data, r.Size)) {
        project.ExtractedFiles.push_back(target);
        if (ownFiles) ownFiles->push_back(target);
      }
    }
  } catch (...) {
    // A damaged payload ends the reading; whatever was loaded stays.
  }
  return true;
}

void TCustomKPFPlayer::LoadFromExecutable(const std::string& FileName) {
  std::string folder;
  try {
    folder = player::GetPrivateTempFolder();
  } catch (const std::exception&) {
    // Without a folder of our own nothing is extracted.
  }
  LoadPackedProgram(*this, FileName.empty() ? std::string(kOwnProgramFile) : FileName, folder,
                    [this](TStream& project) { LoadFromStream(project); }, &EmbeddedFiles);
}

}  // namespace tuvo
