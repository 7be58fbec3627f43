/*
 * Keeps a registry of keys and values in text files, one hive file per root key, and an ini file
 * beside them. Reads go through Snapshot, which hands out an immutable tree and parses the file
 * again only when its signature has changed. Changes go through Modify, which takes the thread
 * mutex and then the file lock, reads the file afresh, applies a callback and replaces the file by
 * a rename. A TRegistry object holds just a root and a path, so each call looks its key up anew
 * and sees what other processes have written. The ini functions share the mutex, the lock class
 * and the file replacement, but parse their file at each call without a cache.
 */
#include "platform/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "platform/no_destructor.h"
#include "util/report.h"

namespace tuvo::platform {
namespace {

// Parse refuses a file whose first line differs from this, so changing it makes the existing hives
// count as damaged.
constexpr const char* kHiveHeader = "SCREEN-TUVO-REGISTRY 1";
// The limits Windows puts on names; longer ones fail the same way there.
constexpr size_t kMaxKeyName = 255;
constexpr size_t kMaxValueName = 16383;

// Folds ASCII letters only, whatever the locale; the bytes of UTF-8 characters pass unchanged. The
// map keys are built with it, so a change here would alter which names count as equal.
std::string Lower(const std::string& s) {
  std::string r = s;
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

// Empty parts vanish, so leading, trailing and doubled backslashes do no harm: "\Software\\App\"
// gives {Software, App}.
std::vector<std::string> SplitPath(const std::string& key) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : key) {
    if (c == '\\') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

// ---- the hive file's text form ----

// Control bytes and the bytes the layout itself uses become %HH (not a backslash:
// that separates the parts of a key path).
std::string Escape(const std::string& s) {
  static const char* hex = "0123456789ABCDEF";
  std::string r;
  r.reserve(s.size());
  for (char ch : s) {
    auto c = static_cast<unsigned char>(ch);
    // The percent sign has to be escaped too, or a name that holds "%41" would come back as "A".
    // Example: "a=b" is written as "a%3Db".
    if (c < 0x20 || c == 0x7f || c == '%' || c == '\\' || c == '=' || c == '[' || c == ']') {
      r += '%';
      r += hex[c >> 4];
      r += hex[c & 15];
    } else {
      r += ch;
    }
  }
  return r;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Decodes s from begin up to, but not including, end. A bare backslash or an incomplete or non-hex
// %HH makes it return false, and out may then hold a part of the text.
bool Unescape(const std::string& s, size_t begin, size_t end, std::string& out) {
  out.clear();
  for (size_t i = begin; i < end; ++i) {
    if (s[i] == '\\') return false;
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    if (i + 2 >= end) return false;
    int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
    if (hi < 0 || lo < 0) return false;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return true;
}

bool ParseInt32(const std::string& s, int32_t& out) {
  // The longest valid text is "-2147483648" with 11 characters. The limit also keeps v far inside
  // 64 bits, so the range check after the loop sees the true number: "2147483648" is refused
  // there.
  if (s.empty() || s.size() > 11) return false;
  size_t i = 0;
  bool neg = false;
  if (s[0] == '-') {
    neg = true;
    i = 1;
  }
  if (i >= s.size()) return false;
  int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  if (neg) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return false;
  out = static_cast<int32_t>(v);
  return true;
}

// Only the member that fits type counts: text for String, number for Integer. name keeps the
// spelling for listing, while lookups use the lower-case map key.
struct Value {
  std::string name;
  RegDataType type = RegDataType::None;
  std::string text;
  int32_t number = 0;
};

// A key with its values and subkeys. It owns its children, so erasing one from keys frees the
// whole branch below it.
struct Node {
  std::string name;
  std::map<std::string, Value> values;                 // by lower-case name
  std::map<std::string, std::unique_ptr<Node>> keys;   // by lower-case name

  Node* Child(const std::string& part) {
    auto it = keys.find(Lower(part));
    return it == keys.end() ? nullptr : it->second.get();
  }
  Node* Ensure(const std::string& part) {
    auto& slot = keys[Lower(part)];
    if (!slot) {
      slot = std::make_unique<Node>();
      // The first spelling stays: ensuring "APP" after "App" finds the same slot and leaves the
      // name "App".
      slot->name = part;
    }
    return slot.get();
  }
};

// An empty path gives the root itself. The result points into the tree, so the caller must keep
// the tree alive while using it. The const_cast is there because Child is not a const method,
// though it changes nothing.
const Node* Find(const Node& root, const std::vector<std::string>& path) {
  const Node* n = &root;
  for (const auto& part : path) {
    n = const_cast<Node*>(n)->Child(part);
    if (!n) return nullptr;
  }
  return n;
}

Node* EnsurePath(Node& root, const std::vector<std::string>& path) {
  Node* n = &root;
  for (const auto& part : path) n = n->Ensure(part);
  return n;
}

// Values come directly after their key's line and before any subkey, because Parse assigns a value
// to the last key line read. The root has no line of its own; its values follow the header. A key
// without values still gets its line, so empty keys survive.
void SerializeNode(const Node& n, const std::string& path, std::string& out) {
  if (!path.empty()) out += "[" + path + "]\n";
  for (const auto& [_, v] : n.values) {
    if (v.type == RegDataType::String)
      out += "s " + Escape(v.name) + "=" + Escape(v.text) + "\n";
    else
      out += "i " + Escape(v.name) + "=" + std::to_string(v.number) + "\n";
  }
  for (const auto& [_, k] : n.keys)
    SerializeNode(*k, path.empty() ? Escape(k->name) : path + "\\" + Escape(k->name), out);
}

std::string Serialize(const Node& root) {
  std::string out = std::string(kHiveHeader) + "\n";
  SerializeNode(root, "", out);
  return out;
}

// False when the text is not a hive this program wrote.
bool Parse(const std::string& text, Node& root) {
  // A file of zero bytes counts as an empty hive, not as a damaged one.
  if (text.empty()) return true;
  size_t pos = 0;
  bool first = true;
  Node* current = &root;
  while (pos < text.size()) {
    size_t eol = text.find('\n', pos);
    if (eol == std::string::npos) return false;  // every line ends with a newline
    std::string line = text.substr(pos, eol - pos);
    pos = eol + 1;
    if (first) {
      if (line != kHiveHeader) return false;
      first = false;
      continue;
    }
    if (line.empty()) continue;
    if (line[0] == '[') {
      if (line.back() != ']' || line.size() < 3) return false;
      // Key lines hold the full path, so each starts again from the root.
      current = &root;
      size_t b = 1, e = line.size() - 1;
      // b <= e lets the loop run once more after a trailing backslash, where the empty part is
      // refused. For "[A\B]", e is 4: the parts are "A" (1 to 2) and "B" (3 to 4), then b = 5 ends
      // it.
      while (b <= e) {
        size_t sep = line.find('\\', b);
        if (sep == std::string::npos || sep > e) sep = e;
        std::string part;
        if (!Unescape(line, b, sep, part) || part.empty()) return false;
        current = current->Ensure(part);
        b = sep + 1;
      }
      continue;
    }
    if (line.size() < 3 || (line[0] != 's' && line[0] != 'i') || line[1] != ' ') return false;
    // Escape turns an equals sign inside a name into %3D, so the first one in the line is the
    // separator. The name may be empty: "s =x" is the unnamed value.
    size_t eq = line.find('=', 2);
    if (eq == std::string::npos) return false;
    Value v;
    if (!Unescape(line, 2, eq, v.name)) return false;
    if (line[0] == 's') {
      v.type = RegDataType::String;
      if (!Unescape(line, eq + 1, line.size(), v.text)) return false;
    } else {
      v.type = RegDataType::Integer;
      if (!ParseInt32(line.substr(eq + 1), v.number)) return false;
    }
    // When a name occurs twice under one key, the later line wins.
    current->values[Lower(v.name)] = std::move(v);
  }
  return !first;
}

// ---- files ----

void MakeFolders(const std::string& dir) {
  std::string path;
  size_t pos = 0;
  // Creates one level after the other: "/a/b" tries "/a", then "/a/b". Levels that exist already
  // answer EEXIST and are passed over.
  while (pos <= dir.size()) {
    size_t next = dir.find('/', pos);
    if (next == std::string::npos) next = dir.size();
    path = dir.substr(0, next);
    if (!path.empty() && ::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
      throw ERegistryError("Cannot create the registry folder " + dir);
    pos = next + 1;
  }
}

// False when the file does not exist.
bool ReadWholeFile(const std::string& path, std::string& out) {
  out.clear();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return false;
    throw ERegistryError("Cannot read " + path);
  }
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      throw ERegistryError("Cannot read " + path);
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return true;
}

// write may take less than it was given or be interrupted by a signal, so the loop goes on from
// the bytes done so far.
void WriteAll(int fd, const std::string& text, const std::string& path) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw ERegistryError("Cannot write " + path);
    }
    done += static_cast<size_t>(n);
  }
}

// Writes a temporary file beside path and renames it over path.
void ReplaceFile(const std::string& path, const std::string& text,
                 const std::function<void()>& beforeRename) {
  // The temporary file lies in the same folder because rename works only within one file system.
  // Readers then find either the whole old file or the whole new one.
  std::string tmp = path + ".XXXXXX";
  int fd = ::mkstemp(tmp.data());
  if (fd < 0) throw ERegistryError("Cannot write " + path);
  try {
    WriteAll(fd, text, path);
    // The data must reach the disk before the rename; otherwise a system crash could leave the
    // final name on an incomplete file.
    if (::fsync(fd) != 0) throw ERegistryError("Cannot write " + path);
  } catch (...) {
    ::close(fd);
    ::unlink(tmp.c_str());
    throw;
  }
  ::close(fd);
  // At this point path still names the old file, which the callback can save before it is
  // replaced.
  if (beforeRename) beforeRename();
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    ::unlink(tmp.c_str());
    throw ERegistryError("Cannot write " + path);
  }
}

// Exclusive lock of a file's writers, held while it lives.
class WriteLock {
 public:
  explicit WriteLock(const std::string& path) {
    // The lock sits on a file of its own because the rename gives the hive a new inode: a lock on
    // the old one would not stop a writer that opens the new one.
    std::string lockName = path + ".lock";
    fd_ = ::open(lockName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) throw ERegistryError("Cannot lock " + path);
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) {
        ::close(fd_);
        throw ERegistryError("Cannot lock " + path);
      }
    }
  }
  ~WriteLock() {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
  }
  WriteLock(const WriteLock&) = delete;
  WriteLock& operator=(const WriteLock&) = delete;

 private:
  int fd_ = -1;
};

std::mutex g_mutex;  // guards the cache and serialises this process's writers

// Once per file and process, so a damaged hive does not nag at every read.
void ReportDamaged(const std::string& path) {
  static NoDestructor<std::mutex> mutex;
  static NoDestructor<std::set<std::string>> reported;
  {
    // The mutex covers only the set and is released before the message goes out.
    std::lock_guard lock(mutex.get());
    if (!reported->insert(path).second) return;
  }
  ReportMessage("The settings file " + path +
                " is damaged. It is read as empty and kept aside as " + path +
                ".damaged at the next change.");
}

// Keeps a damaged file under the first free name "<path>.damaged[N]".
void KeepAside(const std::string& path) {
  for (int i = 0; i < 100; ++i) {
    std::string aside = path + ".damaged" + (i ? std::to_string(i + 1) : "");
    // link fails when the name exists, so an earlier copy is not overwritten; the names run
    // ".damaged", ".damaged2", ".damaged3" and so on. The old contents stay reachable under the
    // new name after the rename over path. When no link can be made, the exception stops the
    // replacement and the damaged file stays in place.
    if (::link(path.c_str(), aside.c_str()) == 0) return;
    if (errno != EEXIST) break;
  }
  throw ERegistryError("Cannot keep the damaged file " + path);
}

// Tells whether a file is still the one that was parsed. ReplaceFile brings in a new inode, so
// even a change within the same size and time shows. Two missing files compare equal, which lets
// the empty tree of a missing hive be cached as well.
struct Signature {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = -1;
  int64_t mtimeNs = 0;
  bool operator==(const Signature&) const = default;
};

// Throws for files that exist but cannot be looked at; nullopt-like {size -1} when missing.
Signature StatFile(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return {};
    throw ERegistryError("Cannot read " + path);
  }
  return {st.st_dev, st.st_ino, st.st_size,
          static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// The tree is shared and const: a reader keeps its snapshot while a newer one takes the place in
// the cache.
struct CacheEntry {
  Signature sig;
  std::shared_ptr<const Node> root;
};

// The caller must hold g_mutex while it uses the map.
std::map<std::string, CacheEntry>& Cache() {
  static NoDestructor<std::map<std::string, CacheEntry>> cache;
  return cache.get();
}

// Reads and parses the hive; damaged contents give an empty hive.
std::shared_ptr<Node> LoadHive(const std::string& path, bool& damaged) {
  damaged = false;
  auto root = std::make_shared<Node>();
  std::string text;
  if (!ReadWholeFile(path, text)) return root;
  if (!Parse(text, *root)) {
    damaged = true;
    ReportDamaged(path);
    // Parse may have filled part of the tree before it failed, so a fresh one is used.
    root = std::make_shared<Node>();
  }
  return root;
}

std::shared_ptr<const Node> Snapshot(const std::string& path) {
  Signature sig = StatFile(path);
  {
    std::lock_guard lock(g_mutex);
    auto it = Cache().find(path);
    if (it != Cache().end() && it->second.sig == sig) return it->second.root;
  }
  bool damaged = false;
  // Reading and parsing happen without the mutex, so a slow file does not hold up other threads;
  // two of them may parse the same file at once, which costs time but does no harm.
  std::shared_ptr<const Node> root = LoadHive(path, damaged);
  // A file replaced while we read it is read again next time.
  if (StatFile(path) == sig) {
    std::lock_guard lock(g_mutex);
    Cache()[path] = {sig, root};
  }
  return root;
}

// Applies change to the newest hive under the lock; writes only when it changed something.
void Modify(const std::string& path, const std::function<bool(Node&)>& change) {
  bool damaged = false;
  {
    std::lock_guard threadLock(g_mutex);  // flock does not order the threads of one process
    MakeFolders(path.substr(0, path.rfind('/')));
    WriteLock lock(path);
    std::string text;
    auto root = std::make_shared<Node>();
    // The file itself is read here, not the cache, so that changes other processes made before the
    // lock was taken are kept. It does not go through LoadHive, which would report the damage
    // while the locks are held.
    if (ReadWholeFile(path, text) && !Parse(text, *root)) {
      damaged = true;
      root = std::make_shared<Node>();
    }
    // When change returns false nothing is written, and a damaged file stays where it is.
    if (change(*root)) {
      ReplaceFile(path, Serialize(*root), [&] {
        if (damaged) KeepAside(path);
      });
      // Done while the write lock is still held, so the signature belongs to the tree just written
      // and not to another writer's. The tree must not be changed from here on, since readers
      // share it.
      Cache()[path] = {StatFile(path), root};
    }
  }
  // Reported outside the lock: a message box must not hold up other writers.
  if (damaged) ReportDamaged(path);
}

std::string RootFileName(RootKey root) {
  return root == RootKey::CurrentUser ? "HKEY_CURRENT_USER.hive" : "HKEY_LOCAL_MACHINE.hive";
}

void CheckValueName(const std::string& name) {
  if (name.size() > kMaxValueName) throw ERegistryError("Invalid value name");
}

}  // namespace

// TUVO_REGISTRY_DIR is used as it stands; the other two get the subfolder, so HOME=/home/u gives
// "/home/u/.config/screen-tuvo/registry". A relative XDG_CONFIG_HOME is ignored. The environment
// is read at each call, so a changed variable takes effect at once.
std::string RegistryFolder() {
  const char* dir = std::getenv("TUVO_REGISTRY_DIR");
  std::string r;
  if (dir && *dir) {
    r = dir;
  } else {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && *config == '/') {
      r = config;
    } else {
      const char* home = std::getenv("HOME");
      r = std::string(home && *home ? home : ".") + "/.config";
    }
    r += "/screen-tuvo/registry";
  }
  while (r.size() > 1 && r.back() == '/') r.pop_back();
  return r;
}

std::string HiveFileName(RootKey root) { return RegistryFolder() + "/" + RootFileName(root); }

void TRegistry::SetRootKey(RootKey root) {
  // The open path belongs to the old root and means nothing under the new one.
  CloseKey();
  root_ = root;
}

// With the path empty, value calls now act on the root of the hive.
void TRegistry::CloseKey() {
  open_ = false;
  path_.clear();
}

std::string TRegistry::CurrentPath() const {
  std::string r;
  for (const auto& p : path_) r += (r.empty() ? "" : "\\") + p;
  return r;
}

// A leading backslash starts at the root, anything else below the open key. With Software\App
// open, "Sub" gives Software\App\Sub and "\Sub" gives Sub; an empty key means the open key itself.
std::vector<std::string> TRegistry::Resolve(const std::string& key) const {
  std::vector<std::string> parts;
  if (!(key.size() && key[0] == '\\') && open_) parts = path_;
  for (auto& p : SplitPath(key)) parts.push_back(std::move(p));
  return parts;
}

// path_ is set only at the end, so a failed call leaves the key that was open before in place.
// File errors come back as false, not as an exception.
bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
  auto parts = Resolve(key);
  for (const auto& p : parts)
    if (p.size() > kMaxKeyName) return false;
  try {
    std::string file = HiveFileName(root_);
    if (!Find(*Snapshot(file), parts)) {
      if (!canCreate) return false;
      Modify(file, [&](Node& root) {
        // Checked again under the lock: another process may have made the key since the snapshot,
        // and then no write is needed.
        bool existed = Find(root, parts) != nullptr;
        EnsurePath(root, parts);
        return !existed;
      });
    }
  } catch (const ERegistryError&) {
    return false;
  }
  path_ = std::move(parts);
  open_ = true;
  return true;
}

bool TRegistry::KeyExists(const std::string& key) {
  try {
    return Find(*Snapshot(HiveFileName(root_)), Resolve(key)) != nullptr;
  } catch (const ERegistryError&) {
    return false;
  }
}

bool TRegistry::DeleteKey(const std::string& key) {
  auto parts = Resolve(key);
  // The root itself cannot be deleted, and parts.end() - 1 below needs at least one part.
  if (parts.empty()) return false;
  bool deleted = false;
  Modify(HiveFileName(root_), [&](Node& root) {
    std::vector<std::string> parent(parts.begin(), parts.end() - 1);
    Node* p = const_cast<Node*>(Find(root, parent));
    // Takes all subkeys and values along. An object that has the key open keeps its path, and its
    // next write makes the key again.
    if (p) deleted = p->keys.erase(Lower(parts.back())) > 0;
    return deleted;
  });
  return deleted;
}

bool TRegistry::ValueExists(const std::string& name) {
  return GetDataType(name) != RegDataType::None;
}

RegDataType TRegistry::GetDataType(const std::string& name) {
  // snap must outlive n and it, which point into its tree; another thread may drop that tree from
  // the cache meanwhile.
  const auto snap = Snapshot(HiveFileName(root_));
  const Node* n = Find(*snap, path_);
  if (!n) return RegDataType::None;
  auto it = n->values.find(Lower(name));
  return it == n->values.end() ? RegDataType::None : it->second.type;
}

// A missing key or value gives an empty string; a value of another type throws.
std::string TRegistry::ReadString(const std::string& name) {
  const auto snap = Snapshot(HiveFileName(root_));
  const Node* n = Find(*snap, path_);
  if (!n) return {};
  auto it = n->values.find(Lower(name));
  if (it == n->values.end()) return {};
  if (it->second.type != RegDataType::String)
    throw ERegistryError("Invalid data type for '" + name + "'");
  return it->second.text;
}

int32_t TRegistry::ReadInteger(const std::string& name) {
  const auto snap = Snapshot(HiveFileName(root_));
  const Node* n = Find(*snap, path_);
  const Value* v = nullptr;
  if (n) {
    auto it = n->values.find(Lower(name));
    if (it != n->values.end()) v = &it->second;
  }
  // Unlike ReadString, a missing value throws here too, since no number could stand for "not
  // there".
  if (!v || v->type != RegDataType::Integer)
    throw ERegistryError("Invalid data type for '" + name + "'");
  return v->number;
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
  CheckValueName(name);
  Modify(HiveFileName(root_), [&](Node& root) {
    Value& v = EnsurePath(root, path_)->values[Lower(name)];
    // An overwritten value keeps its first spelling. EnsurePath also brings back a key that was
    // deleted since it was opened.
    if (v.name.empty()) v.name = name;
    v.type = RegDataType::String;
    v.text = value;
    v.number = 0;
    return true;
  });
}

void TRegistry::WriteInteger(const std::string& name, int32_t value) {
  CheckValueName(name);
  Modify(HiveFileName(root_), [&](Node& root) {
    Value& v = EnsurePath(root, path_)->values[Lower(name)];
    if (v.name.empty()) v.name = name;
    v.type = RegDataType::Integer;
    // A write may change the type, so the member of the former type is cleared.
    v.text.clear();
    v.number = value;
    return true;
  });
}

bool TRegistry::DeleteValue(const std::string& name) {
  bool deleted = false;
  Modify(HiveFileName(root_), [&](Node& root) {
    Node* n = const_cast<Node*>(Find(root, path_));
    if (n) deleted = n->values.erase(Lower(name)) > 0;
    return deleted;
  });
  return deleted;
}

// The names come in the order of their lower-case forms, but as they were first spelled.
std::vector<std::string> TRegistry::GetKeyNames() {
  std::vector<std::string> r;
  const auto snap = Snapshot(HiveFileName(root_));
  if (const Node* n = Find(*snap, path_))
    for (const auto& [_, k] : n->keys) r.push_back(k->name);
  return r;
}

std::vector<std::string> TRegistry::GetValueNames() {
  std::vector<std::string> r;
  const auto snap = Snapshot(HiveFileName(root_));
  if (const Node* n = Find(*snap, path_))
    for (const auto& [_, v] : n->values) r.push_back(v.name);
  return r;
}

// ---- system.ini ----

namespace {

// Entries are a list and not a map, so the order of the file survives a rewrite.
struct IniSection {
  std::string name;
  std::vector<std::pair<std::string, std::string>> entries;
};

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

std::vector<IniSection> ParseIni(const std::string& text) {
  std::vector<IniSection> sections;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t eol = text.find('\n', pos);
    if (eol == std::string::npos) eol = text.size();
    // Trim also removes the carriage return, so files with Windows line ends read the same.
    std::string line = Trim(text.substr(pos, eol - pos));
    pos = eol + 1;
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      size_t close = line.find(']');
      sections.push_back({Trim(line.substr(1, close == std::string::npos ? std::string::npos
                                                                         : close - 1)),
                          {}});
      continue;
    }
    size_t eq = line.find('=');
    // Lines without "=" and lines before the first section are skipped. As with blank and comment
    // lines, nothing of them is stored, so a rewrite leaves them out.
    if (eq == std::string::npos || sections.empty()) continue;
    // The first "=" separates: "a=b=c" gives key "a" and value "b=c".
    sections.back().entries.emplace_back(Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)));
  }
  return sections;
}

std::string SerializeIni(const std::vector<IniSection>& sections) {
  std::string out;
  for (const auto& s : sections) {
    out += "[" + s.name + "]\n";
    for (const auto& [k, v] : s.entries) out += k + "=" + v + "\n";
  }
  return out;
}

std::vector<IniSection> LoadIni() {
  std::string text;
  // The result can be ignored: a missing file leaves text empty, which parses to no sections.
  ReadWholeFile(TSystemIni::FileName(), text);
  return ParseIni(text);
}

// Compares without regard to ASCII case and returns the first match. The pointer leads into
// sections, which the caller must keep alive.
const std::string* FindIni(const std::vector<IniSection>& sections, const std::string& section,
                           const std::string& key) {
  for (const auto& s : sections) {
    if (Lower(s.name) != Lower(section)) continue;
    for (const auto& [k, v] : s.entries)
      if (Lower(k) == Lower(key)) return &v;
  }
  return nullptr;
}

// A line break inside a name or value would start a new line in the file and be read as another
// entry: "a\nb" becomes "ab".
std::string OneLine(const std::string& s) {
  std::string r;
  for (char c : s)
    if (c != '\n' && c != '\r') r += c;
  return Trim(r);
}

}  // namespace

std::string TSystemIni::FileName() { return RegistryFolder() + "/system.ini"; }

bool TSystemIni::KeyExists(const std::string& section, const std::string& key) {
  try {
    return FindIni(LoadIni(), section, key) != nullptr;
  } catch (const ERegistryError&) {
    return false;
  }
}

std::string TSystemIni::ReadString(const std::string& section, const std::string& key,
                                   const std::string& defaultValue) {
  try {
    auto sections = LoadIni();
    const std::string* v = FindIni(sections, section, key);
    return v ? *v : defaultValue;
  } catch (const ERegistryError&) {
    return defaultValue;
  }
}

void TSystemIni::WriteString(const std::string& section, const std::string& key,
                             const std::string& value) {
  std::string path = FileName();
  std::lock_guard threadLock(g_mutex);
  MakeFolders(RegistryFolder());
  WriteLock lock(path);
  // Read only after the lock is held, so that an entry another process has just written is not
  // lost.
  auto sections = LoadIni();
  IniSection* target = nullptr;
  for (auto& s : sections)
    if (Lower(s.name) == Lower(section)) target = &s;
  if (!target) {
    sections.push_back({OneLine(section), {}});
    // Taken after push_back, which may move the sections in memory.
    target = &sections.back();
  }
  bool found = false;
  for (auto& [k, v] : target->entries)
    if (Lower(k) == Lower(key)) {
      v = OneLine(value);
      found = true;
    }
  if (!found) target->entries.emplace_back(OneLine(key), OneLine(value));
  ReplaceFile(path, SerializeIni(sections), nullptr);
}

}  // namespace tuvo::platform
