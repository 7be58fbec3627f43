/*
 * Creates uniquely named files in a folder per user and keeps a record of what must be deleted.
 * Each instance holds its lists in memory and mirrors them in the settings under a key made of
 * boot, pid, process start time and instance number. NewFileName adds to both copies, and Cleanup
 * deletes what it can and saves the rest. At start, CleanupLeftovers goes through the keys of
 * processes that have ended, before the program-wide instance is created; destroying that instance
 * deletes its files and, if nothing is left, its key.
 */
#include "util/temporary_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>

#include "platform/registry.h"
#include "platform/runtime_folder.h"
#include "util/report.h"
#include "util/settings.h"
#include "util/stream.h"

namespace tuvo {

namespace {

// SplitList skips exactly three characters per separator, so a change of length here must be made
// there too.
constexpr const char* kSeparator = ";%;";
// Below the product key: one subkey per instance of a running process.
constexpr const char* kListsKey = "TemporaryLists";

// Tells apart several instances in one process, which share the rest of the key.
std::atomic<int> g_instances{0};
// The process-wide name counter; it is never advanced, so names read "0_<random>".
int32_t g_nameCounter = 0;

// Seeded once, at first use. The engine changes its state on each draw, so NewFileName holds
// g_randomMutex while using it.
std::mt19937& Random() {
  static std::mt19937 rng{std::random_device{}()};
  return rng;
}
std::mutex g_randomMutex;

// Reads to the end instead of asking for a size, since files under /proc report 0. A file that
// cannot be opened gives an empty string.
std::string ReadSmallFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// lstat looks at a symbolic link itself, so a link whose target is gone still counts as present
// and can be unlinked.
bool PathExists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// A symbolic link to a folder does not count as a folder, so DeleteListed drops it from the list
// and leaves it in place.
bool FolderExists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ProductKey() { return std::string("SOFTWARE\\") + kProductFolder; }

std::string JoinList(const TStrings& list) {
  std::string r;
  for (const auto& e : list) r += kSeparator + e;
  return r;
}

// Drops the entries that are gone or could be removed now.
void DeleteListed(TStrings& list, bool folders) {
  TStrings kept;
  for (const auto& e : list) {
    bool exists = folders ? FolderExists(e) : PathExists(e);
    if (!exists) continue;
    if ((folders ? ::rmdir(e.c_str()) : ::unlink(e.c_str())) == 0) continue;
    kept.push_back(e);
  }
  list = std::move(kept);
}

// The first 8 hex digits of the boot id, without its dashes. Pids and start times begin anew with
// each boot, so without this part an old key could match a new process. The result has no '_',
// which separates the fields of a list key.
std::string BootId() {
  std::string id = ReadSmallFile("/proc/sys/kernel/random/boot_id");
  std::string r;
  for (char c : id)
    if (std::isxdigit(static_cast<unsigned char>(c)) && r.size() < 8) r += c;
  return r.empty() ? "0" : r;
}

}  // namespace

std::string ProcessIdentity(int pid) {
  // Field 22 of /proc/<pid>/stat is the start time; the name before it may hold
  // spaces and parentheses, so fields are counted after the last ')'.
  std::string stat = ReadSmallFile("/proc/" + std::to_string(pid) + "/stat");
  size_t close = stat.rfind(')');
  if (close == std::string::npos) return {};
  std::istringstream rest(stat.substr(close + 1));
  std::string field;
  // The first field after the ')' is number 3, so twenty reads leave field 22 in the variable.
  for (int i = 3; i <= 22; ++i)
    if (!(rest >> field)) return {};
  return BootId() + "_" + std::to_string(pid) + "_" + field;
}

bool IsListOwnerRunning(const std::string& listKey) {
  // "<boot>_<pid>_<start>_<instance>"
  size_t a = listKey.find('_');
  // A '_' that is missing carries npos through to c, so one test covers all three searches.
  size_t b = a == std::string::npos ? a : listKey.find('_', a + 1);
  size_t c = b == std::string::npos ? b : listKey.find('_', b + 1);
  if (c == std::string::npos) return false;
  int pid = 0;
  try {
    pid = std::stoi(listKey.substr(a + 1, b - a - 1));
  } catch (const std::exception&) {
    return false;
  }
  if (pid <= 0) return false;
  // The pid alone is not enough, because the system reuses pids. For "1a2b3c4d_812_5530_1" the pid
  // is 812, and the process must still give "1a2b3c4d_812_5530". A pid with no process gives an
  // empty identity, which does not match.
  return ProcessIdentity(pid) == listKey.substr(0, c);
}

TTemporaryFile::TTemporaryFile() {
  listKey_ = ProcessIdentity(static_cast<int>(::getpid())) + "_" + std::to_string(++g_instances);
  Files = SplitList(ReadRegString(ValueName("DeleteList"), ""));
  Folders = SplitList(ReadRegString(ValueName("DeleteFolder"), ""));
}

TTemporaryFile::~TTemporaryFile() {
  Cleanup();
  // If something could not be deleted, the key stays, and a later CleanupLeftovers tries again.
  if (Files.empty() && Folders.empty()) {
    platform::TRegistry reg;
    if (reg.OpenKey(ProductKey() + "\\" + kListsKey, false)) {
      try {
        // An exception must not leave the destructor; a key that remains is handled at a later
        // start.
        reg.DeleteKey(listKey_);
      } catch (const std::exception&) {
      }
    }
  }
}

std::string TTemporaryFile::ValueName(const char* value) const {
  return std::string(kListsKey) + "\\" + listKey_ + "\\" + value;
}

TStrings TTemporaryFile::SplitList(const std::string& value) {
  TStrings r;
  std::string rest = value;
  size_t p;
  while ((p = rest.find(kSeparator)) != std::string::npos) {
    // A separator at position 0 adds no entry: ";%;a;%;b" first loses its leading separator, then
    // gives "a" and, from the rest, "b".
    if (p > 0) r.push_back(rest.substr(0, p));
    rest.erase(0, p + 3);
  }
  if (!rest.empty()) r.push_back(rest);
  return r;
}

void TTemporaryFile::SaveLists() {
  WriteRegString(ValueName("DeleteList"), JoinList(Files));
  WriteRegString(ValueName("DeleteFolder"), JoinList(Folders));
}

void TTemporaryFile::Cleanup() {
  // Files go first, because rmdir removes a folder only once it is empty.
  DeleteListed(Files, false);
  DeleteListed(Folders, true);
  SaveLists();
}

std::string TTemporaryFile::PrivateFolder() {
  std::string base = ReadRegString("TemporaryFolder", "");
  if (base.empty()) base = GetSystemTempFolder();
  for (char& c : base)
    if (c == '\\') c = '/';
  if (base.back() != '/') base += '/';
  // The effective user id keeps users who share one temporary folder apart.
  std::string dir = base + "tuvo-" + std::to_string(::geteuid());
  if (!platform::MakePrivateFolder(dir)) {
    // A folder that is there but was refused is reported as denied access, not as already
    // existing.
    if (errno == 0 || errno == EEXIST) errno = EACCES;
    throw EFCreateError(dir);
  }
  return dir + "/";
}

std::string TTemporaryFile::NewFileName(const std::string& ext) {
  std::string folder = PrivateFolder();
  // "txt" and ".txt" give the same name.
  std::string e = !ext.empty() && ext[0] == '.' ? ext.substr(1) : ext;
  std::uniform_int_distribution<int> draw(0, 65534);
  for (int attempt = 0; attempt < 10000; ++attempt) {
    int n;
    {
      std::lock_guard lock(g_randomMutex);
      n = draw(Random());
    }
    std::string name =
        folder + std::to_string(g_nameCounter) + "_" + std::to_string(n) + "." + e;
    // O_EXCL makes the test for an existing name and the creation one step, so two processes
    // cannot get the same file. A taken name leads to another draw; any other error ends the
    // search.
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      throw EFCreateError(name);
    }
    ::close(fd);
    // Listed at once, so a crash right now still leaves nothing behind.
    Files.push_back(name);
    // Appends to the stored value instead of calling SaveLists, so entries a caller has added but
    // not yet saved stay unsaved. The first name goes in without a separator, a form SplitList
    // accepts.
    std::string current = ReadRegString(ValueName("DeleteList"), "");
    WriteRegString(ValueName("DeleteList"), current.empty() ? name : current + kSeparator + name);
    return name;
  }
  errno = EEXIST;
  throw EFCreateError(folder);
}

void TTemporaryFile::WriteTempFile(const std::string& ext, const void* buffer, int64_t size,
                                   std::string& fileName) {
  // Outside the try block: a failure to create the file raises to the caller, while a failure to
  // write is reported and empties fileName. The file stays listed for deletion in that case.
  fileName = NewFileName(ext);
  try {
    TFileStream f(fileName, TFileStream::Mode::OpenReadWrite);
    f.WriteBuffer(buffer, size);
  } catch (const std::exception&) {
    ReportError("Error creating temporary file");
    fileName.clear();
  }
}

void TTemporaryFile::CleanupLeftovers() {
  platform::TRegistry reg;
  std::string key = ProductKey() + "\\" + kListsKey;
  if (!reg.OpenKey(key, false)) return;
  for (const auto& owner : reg.GetKeyNames()) {
    // Lists of live processes, this one included, are left alone.
    if (IsListOwnerRunning(owner)) continue;
    std::string prefix = std::string(kListsKey) + "\\" + owner + "\\";
    TStrings files = SplitList(ReadRegString(prefix + "DeleteList", ""));
    TStrings folders = SplitList(ReadRegString(prefix + "DeleteFolder", ""));
    DeleteListed(files, false);
    DeleteListed(folders, true);
    try {
      if (files.empty() && folders.empty()) {
        reg.DeleteKey(owner);
        continue;
      }
    } catch (const std::exception&) {
    }
    // What could not be deleted is tried again at the next start.
    WriteRegString(prefix + "DeleteList", JoinList(files));
    WriteRegString(prefix + "DeleteFolder", JoinList(folders));
  }
}

namespace {
// Destroyed at exit when StopTemporaryFiles was not called; what it uses then
// (registry, report hook) is never destroyed.
std::unique_ptr<TTemporaryFile>& Global() {
  static std::unique_ptr<TTemporaryFile> instance;
  return instance;
}
}  // namespace

TTemporaryFile& TemporaryFiles() {
  // Also creates a new instance when called after StopTemporaryFiles.
  if (!Global()) Global() = std::make_unique<TTemporaryFile>();
  return *Global();
}

void StartTemporaryFiles() {
  TTemporaryFile::CleanupLeftovers();
  TemporaryFiles().Cleanup();
}

void StopTemporaryFiles() { Global().reset(); }

}  // namespace tuvo
