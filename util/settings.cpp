/*
 * Keeps the programs' settings as registry values and answers small questions about the
 * surroundings: folders, version, screen, network and proxy. The four registry functions share one
 * route: SplitRegistryPath turns the caller's name into a key and a value name, a fresh TRegistry
 * opens the key, and an exception from the access becomes a message. The network check first
 * gathers one state per interface and leaves the verdict to HasInternetInterface, which works on
 * plain data. Nothing is cached here, so each call looks at the system again.
 */
#include "util/settings.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/registry.h"
#include "platform/runtime_folder.h"
#include "util/report.h"

#ifndef TUVO_VERSION_MAJOR
// The four numbers stand or fall together: only the major one is tested, so a build that defines
// it must define the other three as well.
#define TUVO_VERSION_MAJOR 0
#define TUVO_VERSION_MINOR 0
#define TUVO_VERSION_PATCH 0
#define TUVO_VERSION_BUILD 0
#endif

namespace tuvo {

using platform::ERegistryError;
using platform::RootKey;
using platform::TRegistry;

// Both arguments are written: key is rebuilt from the product key, and name shrinks to what
// follows its last backslash. For "A\B\Value" the loop moves "A\", then "B\", and leaves "Value".
void SplitRegistryPath(std::string& name, std::string& key) {
  key = std::string("SOFTWARE\\") + kProductFolder + "\\";
  size_t p;
  while ((p = name.find('\\')) != std::string::npos) {
    key += name.substr(0, p + 1);
    name.erase(0, p + 1);
  }
}

void WriteRegString(const std::string& name, const std::string& value) {
  std::string value_name = name, key;
  SplitRegistryPath(value_name, key);
  TRegistry reg(RootKey::CurrentUser);
  if (!reg.OpenKey(key, true)) return;
  try {
    reg.WriteString(value_name, value);
  } catch (const std::exception&) {
    ReportMessage("Error writing registry");
  }
}

void WriteRegInteger(const std::string& name, int32_t value) {
  std::string value_name = name, key;
  SplitRegistryPath(value_name, key);
  TRegistry reg(RootKey::CurrentUser);
  if (!reg.OpenKey(key, true)) return;
  try {
    reg.WriteInteger(value_name, value);
  } catch (const std::exception&) {
    ReportMessage("Error writing registry");
  }
}

std::string ReadRegString(const std::string& name, const std::string& defaultValue) {
  std::string value_name = name, key;
  SplitRegistryPath(value_name, key);
  try {
    TRegistry reg(RootKey::CurrentUser);
    if (reg.OpenKey(key, false) && reg.ValueExists(value_name)) return reg.ReadString(value_name);
  } catch (const std::exception&) {
    ReportMessage("Error reading registry");
  }
  return defaultValue;
}

int32_t ReadRegInteger(const std::string& name, int32_t defaultValue) {
  std::string value_name = name, key;
  SplitRegistryPath(value_name, key);
  try {
    TRegistry reg(RootKey::CurrentUser);
    if (reg.OpenKey(key, false) && reg.ValueExists(value_name)) return reg.ReadInteger(value_name);
  } catch (const std::exception&) {
    ReportMessage("Error reading registry");
  }
  return defaultValue;
}

std::string FormatThousands(int32_t value) {
  // Widened to 64 bits first, since the lowest int32_t has no positive counterpart in 32 bits.
  int64_t v = value;
  std::string s = std::to_string(v < 0 ? -v : v);
  // For 1234567 the first insert gives "1234,567", 8 characters, so the second goes in at index 1:
  // "1,234,567". 999999 becomes 7 characters and keeps one comma.
  if (s.size() >= 4) s.insert(s.size() - 3, ",");
  if (s.size() >= 8) s.insert(s.size() - 7, ",");  // above 999999: "1234,567" and longer
  return v < 0 ? "-" + s : s;
}

std::string GetSystemTempFolder() {
  const char* tmp = std::getenv("TMPDIR");
  // A relative or empty TMPDIR is ignored, so the result is an absolute path.
  std::string r = tmp && *tmp == '/' ? tmp : "/tmp";
  if (r.back() != '/') r += '/';
  return r;
}

namespace {

// Makes each parent in turn, then the folder itself: "/a/b" makes "/a", then "/a/b". The results
// of mkdir are ignored because it also fails for folders that exist already. The search starts at
// index 1 to pass over the root's slash.
void MakePath(const std::string& dir) {
  for (size_t p = dir.find('/', 1); p != std::string::npos; p = dir.find('/', p + 1))
    ::mkdir(dir.substr(0, p).c_str(), 0700);
  ::mkdir(dir.c_str(), 0700);
}

// Matches the whole name byte by byte and folds only A to Z, so a '?' takes one byte, not one
// UTF-8 character.
bool MatchMask(const char* mask, const char* name) {
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
  while (*mask) {
    if (*mask == '*') {
      while (*mask == '*') ++mask;
      if (!*mask) return true;
      // Tries the rest of the mask at each place in the name: for "*.xml" and "a.b.xml" the try at
      // ".b.xml" fails and the one at ".xml" succeeds.
      for (const char* n = name; *n; ++n)
        if (MatchMask(mask, n)) return true;
      return MatchMask(mask, "");
    }
    if (!*name) return false;
    if (*mask != '?' && lower(*mask) != lower(*name)) return false;
    ++mask;
    ++name;
  }
  return !*name;
}

}  // namespace

std::string GetTempFolder() {
  std::string base = GetSystemTempFolder();
  // TMPDIR may name a folder that does not exist yet. The trailing '/' is cut off for MakePath.
  MakePath(base.substr(0, base.size() - 1));
  std::string dir = base + kProductFolder;
  if (!platform::MakePrivateFolder(dir)) {
    dir = base + kProductFolder + "-" + std::to_string(::geteuid());
    platform::MakePrivateFolder(dir);
  }
  return dir + "/";
}

// HOME stands in when Qt knows no documents folder; without either the result is empty. The
// trimming stops at one character, so "/" stays "/".
std::string GetMyDocumentsFolder() {
  std::string r = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
  if (r.empty()) {
    const char* home = std::getenv("HOME");
    r = home ? home : "";
  }
  while (r.size() > 1 && r.back() == '/') r.pop_back();
  return r;
}

std::string GetProgramFileName() {
  std::string buf(PATH_MAX, '\0');
  ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
  if (n <= 0) return {};
  // readlink writes no terminating zero; its count alone tells where the path ends.
  buf.resize(static_cast<size_t>(n));
  return buf;
}

std::string GetProgramFolder() {
  std::string exe = GetProgramFileName();
  size_t p = exe.rfind('/');
  return p == std::string::npos ? std::string() : exe.substr(0, p + 1);
}

std::string GetFileVersionText(std::string& build) {
  build = std::to_string(TUVO_VERSION_BUILD);
  std::string r = std::to_string(TUVO_VERSION_MAJOR) + "." + std::to_string(TUVO_VERSION_MINOR);
  if (TUVO_VERSION_PATCH != 0) r += std::to_string(TUVO_VERSION_PATCH);
  return r;
}

QImage CaptureScreen() {
  if (!qGuiApp) return {};
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return {};
  return screen->grabWindow(0).toImage();
}

void ListFiles(const std::string& mask, TStrings& list) {
  std::string m = mask;
  for (char& c : m)
    if (c == '\\') c = '/';
  size_t slash = m.rfind('/');
  std::string dir = slash == std::string::npos ? "." : m.substr(0, slash + 1);
  std::string pattern = slash == std::string::npos ? m : m.substr(slash + 1);
  // Taken literally, "*.*" would ask for a dot and leave out names such as "README".
  if (pattern == "*.*") pattern = "*";
  DIR* d = ::opendir(dir.c_str());
  // A folder that cannot be opened counts as one without matches. Otherwise names are added in the
  // order readdir gives them, unsorted.
  if (!d) return;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    if (MatchMask(pattern.c_str(), name.c_str())) list.push_back(name);
  }
  ::closedir(d);
}

namespace {

// An IPv4 or IPv6 address (an IPv6 one may carry a "%scope") that is neither
// loopback nor link-local; false for text that is no address.
bool IsRoutableAddress(const std::string& text) {
  auto v4Routable = [](uint32_t a) { return (a >> 24) != 127 && (a >> 16) != 0xA9FE; };
  in_addr v4{};
  if (::inet_pton(AF_INET, text.c_str(), &v4) == 1) return v4Routable(ntohl(v4.s_addr));
  in6_addr v6{};
  // inet_pton takes no scope suffix, so "fe80::1%eth0" is cut to "fe80::1" first.
  if (::inet_pton(AF_INET6, text.substr(0, text.find('%')).c_str(), &v6) != 1) return false;
  if (IN6_IS_ADDR_V4MAPPED(&v6)) {
    uint32_t a;
    std::memcpy(&a, v6.s6_addr + 12, 4);
    return v4Routable(ntohl(a));
  }
  return !IN6_IS_ADDR_LOOPBACK(&v6) && !IN6_IS_ADDR_LINKLOCAL(&v6);
}

}  // namespace

bool HasInternetInterface(const std::vector<TInterfaceState>& interfaces) {
  for (const TInterfaceState& i : interfaces) {
    if (!i.Up || !i.Running || i.Loopback) continue;
    for (const std::string& text : i.Addresses)
      if (IsRoutableAddress(text)) return true;
  }
  return false;
}

// Looks only at the local interface list and sends nothing, so true does not prove that the
// internet can be reached.
bool IsInternetConnected() {
  ifaddrs* all = nullptr;
  if (::getifaddrs(&all) != 0) return false;
  // One state per interface name: the system lists each address of an interface apart.
  std::vector<std::pair<std::string, TInterfaceState>> states;
  for (const ifaddrs* a = all; a; a = a->ifa_next) {
    if (!a->ifa_name) continue;
    auto it = std::find_if(states.begin(), states.end(), [a](const auto& s) { return s.first == a->ifa_name; });
    // The first entry of a name sets the flags; later ones only add addresses.
    if (it == states.end()) {
      TInterfaceState s;
      s.Up = (a->ifa_flags & IFF_UP) != 0;
      s.Running = (a->ifa_flags & IFF_RUNNING) != 0;
      s.Loopback = (a->ifa_flags & IFF_LOOPBACK) != 0;
      states.emplace_back(a->ifa_name, std::move(s));
      it = std::prev(states.end());
    }
    char text[INET6_ADDRSTRLEN] = {};
    if (!a->ifa_addr) continue;
    if (a->ifa_addr->sa_family == AF_INET) {
      ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr, text, sizeof text);
    } else if (a->ifa_addr->sa_family == AF_INET6) {
      ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(a->ifa_addr)->sin6_addr, text, sizeof text);
    } else {
      continue;
    }
    it->second.Addresses.emplace_back(text);
  }
  ::freeifaddrs(all);
  std::vector<TInterfaceState> interfaces;
  for (auto& s : states) interfaces.push_back(std::move(s.second));
  return HasInternetInterface(interfaces);
}

std::string ProxyFromEnvironmentText(const std::string& value) {
  std::string s = value;
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.pop_back();
  size_t b = 0;
  while (b < s.size() && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  s = s.substr(b);
  if (const size_t scheme = s.find("://"); scheme != std::string::npos) s = s.substr(scheme + 3);
  if (const size_t slash = s.find('/'); slash != std::string::npos) s.resize(slash);
  // User name and password stay out: the proxy text is shown to scripts.
  if (const size_t at = s.rfind('@'); at != std::string::npos) s = s.substr(at + 1);
  return s.substr(0, 255);
}

std::string GetProxyServer() {
  // Linux programs take the desktop's proxy from the environment.
  for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY"}) {
    const char* value = std::getenv(name);
    if (value == nullptr) continue;
    const std::string proxy = ProxyFromEnvironmentText(value);
    if (!proxy.empty()) return proxy;
  }
  TRegistry reg(RootKey::CurrentUser);
  if (!reg.OpenKey("Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", false))
    return {};
  if (!reg.ValueExists("ProxyServer")) return {};
  if (reg.ReadInteger("ProxyEnable") != 1) return {};
  std::string s = reg.ReadString("ProxyServer");
  size_t p = s.find("http=");
  if (p == std::string::npos) return s;
  // From "ftp=a:21;http=b:80;https=c:443" this takes "b:80;https=c:443", and the cut at ';' leaves
  // "b:80". An "https=" entry is not mistaken for it, as its 's' stands before the '='.
  std::string r = s.substr(p + 5, 255);
  size_t semi = r.find(';');
  return semi == std::string::npos ? r : r.substr(0, semi);
}

}  // namespace tuvo
