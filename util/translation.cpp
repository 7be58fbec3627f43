#include "util/translation.h"

#include "util/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

namespace tuvo {
namespace fs = std::filesystem;

namespace {

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

std::string Lower(std::string s) {
  for (auto& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

bool HasAsciiLetter(const std::string& s) {
  return std::any_of(s.begin(), s.end(),
                     [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

// One INI file as read: its raw lines (kept for writing the per-user copy) and its
// values by lower-case section and key.
struct IniFile {
  std::vector<std::string> lines;
  std::map<std::string, std::map<std::string, std::string>> values;

  const std::string* Find(const std::string& section, const std::string& key) const {
    auto s = values.find(Lower(section));
    if (s == values.end()) return nullptr;
    auto k = s->second.find(Lower(key));
    return k == s->second.end() ? nullptr : &k->second;
  }
};

bool ReadIni(const fs::path& path, IniFile& ini) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string line, section;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ini.lines.push_back(line);
    const std::string t = Trim(line);
    if (t.empty() || t[0] == ';') continue;
    if (t[0] == '[') {
      const auto close = t.find(']');
      if (close != std::string::npos) section = Lower(Trim(t.substr(1, close - 1)));
      continue;
    }
    const auto eq = t.find('=');
    if (eq == std::string::npos) continue;
    std::string value = Trim(t.substr(eq + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    const std::string key = Lower(UnescapeIniKey(Trim(t.substr(0, eq))));
    ini.values[section].emplace(key, UnescapeIniKey(value));  // the first of a key wins
  }
  return !in.bad();
}

fs::path ProgramFolder() { return fs::path(GetProgramFolder()).parent_path(); }  // drop the trailing '/'

struct State {
  std::mutex mutex;
  std::string currentFile;
  std::vector<std::string> folders;  // empty = default
  std::string userFolder;            // empty = default
  // What was read for loadedFile; read again only when the language changes.
  std::string loadedFile;
  bool loaded = false;
  IniFile merged;
  fs::path shippedPath;
  // New texts not yet in the per-user copy of pendingFile (shipped as pendingShipped).
  std::vector<std::pair<std::string, std::string>> pending;
  std::string pendingFile;
  fs::path pendingShipped;
  bool flushQueued = false;

  ~State();
};

bool FlushLocked(State& s);

State::~State() {
  try {
    FlushLocked(*this);
  } catch (...) {
  }
}

State& S() {
  static State s;
  return s;
}

std::vector<std::string> FoldersLocked(State& s) {
  if (!s.folders.empty()) return s.folders;
  const fs::path dir = ProgramFolder();
  return {(dir / "language").string(), (dir / ".." / "bin" / "language").lexically_normal().string()};
}

std::string UserFolderLocked(State& s) {
  if (!s.userFolder.empty()) return s.userFolder;
  fs::path base;
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x)
    base = x;
  else if (const char* h = std::getenv("HOME"); h && *h)
    base = fs::path(h) / ".config";
  else
    base = fs::temp_directory_path();
  return (base / "Screen Tuvo Design" / "language").string();
}

// The file of that name in folder; names chosen on another system may differ in case.
fs::path FindFileIgnoringCase(const fs::path& folder, const std::string& name) {
  std::error_code ec;
  if (name.empty() || name.find('/') != std::string::npos) return {};
  if (fs::is_regular_file(folder / name, ec)) return folder / name;
  const std::string wanted = Lower(name);
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (Lower(it->path().filename().string()) == wanted && it->is_regular_file(ec)) return it->path();
  return {};
}

// Reads the chosen file (and the per-user copy over it); false when it is missing.
bool LoadLocked(State& s) {
  if (s.loaded && s.loadedFile == s.currentFile) return true;
  s.loaded = false;
  s.merged = IniFile{};
  s.shippedPath.clear();
  for (const auto& folder : FoldersLocked(s)) {
    s.shippedPath = FindFileIgnoringCase(folder, s.currentFile);
    if (!s.shippedPath.empty()) break;
  }
  if (s.shippedPath.empty() || !ReadIni(s.shippedPath, s.merged)) return false;
  IniFile user;
  if (ReadIni(fs::path(UserFolderLocked(s)) / s.currentFile, user)) {
    for (auto& [section, keys] : user.values)
      for (auto& [key, value] : keys) {
        auto& slot = s.merged.values[section][key];
        if (slot.empty()) slot = value;  // the shipped translation wins
      }
  }
  s.loadedFile = s.currentFile;
  s.loaded = true;
  return true;
}

// Writes bytes to a new file beside path and renames it over path only once every
// byte is on disk.
bool ReplaceFileContent(const fs::path& path, const std::string& bytes) {
  std::string temp = path.string() + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  bool ok = ::fchmod(fd, 0644) == 0;
  for (size_t done = 0; ok && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else done += static_cast<size_t>(n);
  }
  if (ok && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

// Writes the texts collected since the last write into the per-user copy, which
// starts as a copy of the shipped file: all of them at once, through a temporary file
// renamed over the copy, so a failed write (a full disk) leaves the copy as it was.
// The texts stay collected for the next try when it fails.
bool FlushLocked(State& s) {
  if (s.pending.empty()) return true;
  const fs::path dir = UserFolderLocked(s);
  const fs::path path = dir / s.pendingFile;
  IniFile file;
  if (!ReadIni(path, file)) {
    file = IniFile{};
    ReadIni(s.pendingShipped, file);
  }
  for (const auto& [section, key] : s.pending) {
    // Insert after the last entry of the section, or add the section at the end.
    const std::string wanted = Lower(section);
    std::string current;
    size_t insertAt = std::string::npos;
    for (size_t i = 0; i < file.lines.size(); ++i) {
      const std::string t = Trim(file.lines[i]);
      if (!t.empty() && t[0] == '[' && t.find(']') != std::string::npos) {
        current = Lower(Trim(t.substr(1, t.find(']') - 1)));
        if (current == wanted) insertAt = i + 1;
        continue;
      }
      if (current == wanted && !t.empty()) insertAt = i + 1;
    }
    const std::string entry = EscapeIniKey(key) + "=";
    if (insertAt == std::string::npos) {
      file.lines.push_back("[" + section + "]");
      file.lines.push_back(entry);
    } else {
      file.lines.insert(file.lines.begin() + static_cast<std::ptrdiff_t>(insertAt), entry);
    }
  }
  std::string bytes;
  for (const auto& l : file.lines) bytes += l + "\r\n";
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (!ReplaceFileContent(path, bytes)) return false;
  s.pending.clear();
  return true;
}

// Collects a new text for the per-user copy. With an event loop the copy is written
// once the texts of the current step (a window's creation) are in; without one, when
// the language changes, on FlushTranslationCopy and at exit.
void AddToUserCopyLocked(State& s, const std::string& section, const std::string& key) {
  if (s.pending.empty()) {
    s.pendingFile = s.currentFile;
    s.pendingShipped = s.shippedPath;
  }
  s.pending.emplace_back(section, key);
  if (s.flushQueued) return;
  if (QCoreApplication* app = QCoreApplication::instance()) {
    s.flushQueued = true;
    QMetaObject::invokeMethod(app, [] { FlushTranslationCopy(); }, Qt::QueuedConnection);
  }
}

}  // namespace

const std::string& CurrentLanguageFile() { return S().currentFile; }

void SetCurrentLanguageFile(const std::string& fileName) {
  std::lock_guard lock(S().mutex);
  if (S().currentFile != fileName) {
    FlushLocked(S());
    S().loaded = false;  // read again at the next lookup
  }
  S().currentFile = fileName;
}

bool FlushTranslationCopy() {
  std::lock_guard lock(S().mutex);
  S().flushQueued = false;
  try {
    return FlushLocked(S());
  } catch (...) {
    return false;
  }
}

std::vector<std::string> LanguageFolders() {
  std::lock_guard lock(S().mutex);
  return FoldersLocked(S());
}

void SetLanguageFolders(std::vector<std::string> folders) {
  std::lock_guard lock(S().mutex);
  FlushLocked(S());
  S().folders = std::move(folders);
  S().loaded = false;
}

std::string UserLanguageFolder() {
  std::lock_guard lock(S().mutex);
  return UserFolderLocked(S());
}

void SetUserLanguageFolder(std::string folder) {
  std::lock_guard lock(S().mutex);
  FlushLocked(S());
  S().userFolder = std::move(folder);
  S().loaded = false;
}

void ResetTranslationCache() {
  std::lock_guard lock(S().mutex);
  FlushLocked(S());
  S().loaded = false;
}

std::string TranslateText(const std::string& text, const std::string& section) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  const std::string key = Trim(text);
  if (key.empty() || text == "-" || s.currentFile.empty() || text[0] == '[') return text;
  try {
    if (!LoadLocked(s)) {
      s.currentFile.clear();  // no further translation during this run
      return text;
    }
    if (const std::string* v = s.merged.Find(section, key)) return v->empty() ? text : *v;
    if (HasAsciiLetter(key)) {
      s.merged.values[Lower(section)][Lower(key)] = std::string();
      AddToUserCopyLocked(s, section, key);
    }
  } catch (...) {
    s.currentFile.clear();
  }
  return text;
}

void AddLanguageFile(const std::string& fileName, LanguageList& list) {
  IniFile ini;
  try {
    if (!ReadIni(fileName, ini)) return;
  } catch (...) {
    return;
  }
  std::string text;
  if (const std::string* name = ini.Find("Language", "Name")) text = *name;
  if (const std::string* author = ini.Find("Language", "Author")) text += " - " + *author;
  if (!text.empty()) list.emplace_back(text, fs::path(fileName).filename().string());
}

void ListLanguages(LanguageList& list) {
  list.clear();
  std::vector<std::string> folders;
  {
    std::lock_guard lock(S().mutex);
    folders = FoldersLocked(S());
  }
  std::vector<std::string> seen;
  for (const auto& folder : folders) {
    std::error_code ec;
    std::vector<fs::path> files;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      const fs::path& p = it->path();
      if (it->is_directory(ec) || Lower(p.extension().string()) != ".ini") continue;
      files.push_back(p);
    }
    std::sort(files.begin(), files.end());
    for (const auto& p : files) {
      const std::string name = Lower(p.filename().string());
      if (std::find(seen.begin(), seen.end(), name) != seen.end()) continue;  // shadowed
      seen.push_back(name);
      AddLanguageFile(p.string(), list);
    }
  }
}

std::string EscapeIniKey(const std::string& text) {
  const bool plain = text.find_first_of("=\r\n") == std::string::npos &&
                     (text.empty() || (text[0] != ';' && text[0] != '[' && text[0] != '\\'));
  if (plain) return text;
  std::string out = "\\";
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '=': out += "\\e"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      default: out += c;
    }
  }
  return out;
}

std::string UnescapeIniKey(const std::string& key) {
  if (key.empty() || key[0] != '\\') return key;
  std::string out;
  for (size_t i = 1; i < key.size(); ++i) {
    if (key[i] != '\\' || i + 1 == key.size()) {
      out += key[i];
      continue;
    }
    switch (key[++i]) {
      case 'e': out += '='; break;
      case 'r': out += '\r'; break;
      case 'n': out += '\n'; break;
      case '\\': out += '\\'; break;
      default: out += '\\'; out += key[i];
    }
  }
  return out;
}

}  // namespace tuvo
