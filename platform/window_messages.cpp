#include "platform/window_messages.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QMetaObject>
#include <QSocketNotifier>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "platform/runtime_folder.h"

namespace tuvo::platform {

namespace {

constexpr char kMagic[8] = {'T', 'U', 'V', 'O', 'M', 'S', 'G', '1'};
constexpr size_t kMaxTitle = 4096;

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}

// This process's endpoints by lower-case title: posts to them skip the socket,
// whose backlog a burst of posts from the receiver's own thread could fill.
std::mutex g_localMutex;
// The pid tells a forked child that these are its parent's.
struct LocalEndpoint {
  WindowEndpoint* endpoint;
  pid_t pid;
  std::string socketPath;
};
std::multimap<std::string, LocalEndpoint>& LocalEndpoints() {
  static std::multimap<std::string, LocalEndpoint> endpoints;
  return endpoints;
}
std::vector<LocalEndpoint> FindLocal(const std::string& title) {
  std::vector<LocalEndpoint> found;
  auto [from, to] = LocalEndpoints().equal_range(Lower(title));
  for (auto it = from; it != to; ++it)
    if (it->second.pid == ::getpid()) found.push_back(it->second);
  return found;
}

std::atomic<uint32_t> g_sharedSerial{0};

std::string Hex(uint64_t v) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  do {
    out.insert(out.begin(), digits[v & 15]);
    v >>= 4;
  } while (v);
  return out;
}

struct Paths {
  std::string socket, lock;
};

// An exclusive title's endpoint is "w-<name>"; a shared title's endpoints are
// "w-<name>.<pid>.<serial>", each with its own lock, so that a second process of a
// title never takes or removes the first one's socket.
bool PathsFor(const std::string& title, TitleSharing sharing, Paths& p) {
  std::string dir = UserRuntimeFolder();
  if (dir.empty()) return false;
  std::string base = RuntimeFileName("", title, true);
  if (sharing == TitleSharing::Shared) base += "." + Hex(static_cast<uint64_t>(::getpid())) + "." + Hex(++g_sharedSerial);
  p.socket = dir + "/w-" + base;
  p.lock = dir + "/l-" + base;
  return p.socket.size() < sizeof(sockaddr_un::sun_path);
}

// Every endpoint socket of title, exclusive and shared.
std::vector<Paths> EndpointsOf(const std::string& title) {
  std::vector<Paths> found;
  const std::string dir = UserRuntimeFolder();
  if (dir.empty()) return found;
  const std::string name = "w-" + RuntimeFileName("", title, true);
  DIR* d = ::opendir(dir.c_str());
  if (!d) return found;
  while (dirent* entry = ::readdir(d)) {
    const std::string n = entry->d_name;
    if (n != name && n.compare(0, name.size() + 1, name + ".") != 0) continue;
    const std::string path = dir + "/" + n;
    if (path.size() >= sizeof(sockaddr_un::sun_path)) continue;
    found.push_back({path, dir + "/l-" + n.substr(2)});
  }
  ::closedir(d);
  return found;
}

void PutLE(std::string& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}

uint64_t GetLE(const char* p, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
  return v;
}

bool PeerIsUs(int fd) {
  ucred cred {};
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  return cred.uid == ::geteuid();
}

// A socket whose lock no one holds belongs to a process that is gone; both go.
void RemoveIfStale(const Paths& p) {
  if (!LockFileHeld(p.lock)) ::unlink(p.socket.c_str());
}

// A connected socket to one endpoint, or -1.
int Connect(const Paths& p) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  timeval timeout{2, 0};  // a receiver whose queue is full does not hang us for good
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  sockaddr_un addr {};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, p.socket.c_str(), p.socket.size() + 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    int err = errno;
    ::close(fd);
    if (err == ECONNREFUSED) RemoveIfStale(p);
    return -1;
  }
  if (!PeerIsUs(fd)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool SendFrame(int fd, const std::string& frame) {
  size_t done = 0;
  while (done < frame.size()) {
    ssize_t n = ::send(fd, frame.data() + done, frame.size() - done, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// A listening socket at path, not blocking, or -1.
int Listen(const std::string& path) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  sockaddr_un addr {};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

// One sender's connection: its socket, the notifier that says it can be read (a
// child of the endpoint) and the bytes of a frame not complete yet.
struct WindowEndpoint::Connection {
  int fd = -1;
  QSocketNotifier* notifier = nullptr;
  std::string buffer;
};

WindowEndpoint::WindowEndpoint(const std::string& title, QObject* parent)
    : WindowEndpoint(title, TitleSharing::Exclusive, parent) {}

WindowEndpoint::WindowEndpoint(const std::string& title, TitleSharing sharing, QObject* parent)
    : QObject(parent), sharing_(sharing) {
  Open(title);
  title_ = title;
}

WindowEndpoint::~WindowEndpoint() {
  Close();
  for (auto& c : connections_) {
    delete c->notifier;
    ::close(c->fd);
  }
}

bool WindowEndpoint::IsListening() const { return serverFd_ >= 0; }

bool WindowEndpoint::SetTitle(const std::string& title) {
  if (IsListening() && Lower(title) == Lower(title_)) {
    title_ = title;
    return true;
  }
  std::string old = title_;
  bool wasListening = IsListening();
  Close();
  if (Open(title)) {
    title_ = title;
    return true;
  }
  if (wasListening) Open(old);
  return false;
}

bool WindowEndpoint::Open(const std::string& title) {
  if (title.size() > kMaxTitle) return false;
  Paths p;
  if (!PathsFor(title, sharing_, p)) return false;
  int fd = LockFile(p.lock);
  if (fd < 0) return false;
  // Holding the lock, any socket file left there is a dead process's.
  ::unlink(p.socket.c_str());
  const int server = Listen(p.socket);
  if (server < 0) {
    UnlockAndRemove(p.lock, fd);
    return false;
  }
  serverFd_ = server;
  serverNotifier_ = new QSocketNotifier(server, QSocketNotifier::Read, this);
  connect(serverNotifier_, &QSocketNotifier::activated, this, &WindowEndpoint::OnNewConnection);
  lockFd_ = fd;
  lockPath_ = p.lock;
  socketPath_ = p.socket;
  std::lock_guard lock(g_localMutex);
  LocalEndpoints().emplace(Lower(title), LocalEndpoint{this, ::getpid(), p.socket});
  return true;
}

void WindowEndpoint::Close() {
  {
    std::lock_guard lock(g_localMutex);
    for (auto it = LocalEndpoints().begin(); it != LocalEndpoints().end();)
      it = it->second.endpoint == this ? LocalEndpoints().erase(it) : std::next(it);
  }
  if (serverFd_ >= 0) {
    delete serverNotifier_;
    serverNotifier_ = nullptr;
    ::close(serverFd_);
    serverFd_ = -1;
    ::unlink(socketPath_.c_str());
  }
  // The lock file goes too: nothing of a closed endpoint stays in the folder.
  UnlockAndRemove(lockPath_, lockFd_);
  lockFd_ = -1;
  lockPath_.clear();
}

void WindowEndpoint::OnNewConnection() {
  for (;;) {
    const int fd = ::accept4(serverFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EINTR) continue;
      return;  // none waiting (or the backlog's error): the notifier says when there is
    }
    if (!PeerIsUs(fd)) {
      ::close(fd);
      continue;
    }
    auto c = std::make_unique<Connection>();
    c->fd = fd;
    c->notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    Connection* raw = c.get();
    connect(c->notifier, &QSocketNotifier::activated, this, [this, raw] { OnData(raw); });
    connections_.push_back(std::move(c));
    if (!OnData(raw)) return;
  }
}

void WindowEndpoint::DropConnection(Connection* c) {
  // Called from the connection's own notifier: it goes once that has returned.
  c->notifier->setEnabled(false);
  c->notifier->deleteLater();
  ::close(c->fd);
  std::erase_if(connections_, [c](const std::unique_ptr<Connection>& p) { return p.get() == c; });
}

bool WindowEndpoint::OnData(Connection* c) {
  bool ended = false;
  char chunk[4096];
  for (;;) {
    const ssize_t n = ::recv(c->fd, chunk, sizeof chunk, 0);
    if (n > 0) {
      c->buffer.append(chunk, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    ended = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
    break;
  }
  // Frames: "TUVOMSG1", UInt16 title length, title, UInt32 msg, Int64 wParam, Int64 lParam.
  QPointer<WindowEndpoint> self(this);
  size_t at = 0;
  for (;;) {
    const std::string& buf = c->buffer;
    if (buf.size() - at < 10) break;
    if (std::memcmp(buf.data() + at, kMagic, 8) != 0) {
      DropConnection(c);
      return true;
    }
    size_t titleLen = GetLE(buf.data() + at + 8, 2);
    size_t frame = 10 + titleLen + 4 + 8 + 8;
    if (titleLen > kMaxTitle) {
      DropConnection(c);
      return true;
    }
    if (buf.size() - at < frame) break;
    const char* d = buf.data() + at;
    std::string title(d + 10, titleLen);
    auto msg = static_cast<uint32_t>(GetLE(d + 10 + titleLen, 4));
    auto w = static_cast<int64_t>(GetLE(d + 14 + titleLen, 8));
    auto l = static_cast<int64_t>(GetLE(d + 22 + titleLen, 8));
    at += frame;
    if (Lower(title) != Lower(title_)) continue;  // another title sharing the hash
    // The handler may delete this endpoint, and with it the connection.
    if (!Deliver(msg, w, l) || !self) return false;
  }
  c->buffer.erase(0, at);
  if (ended) DropConnection(c);
  return true;
}

bool WindowEndpoint::Deliver(uint32_t msg, int64_t wParam, int64_t lParam) {
  QPointer<WindowEndpoint> self(this);
  emit messageReceived(msg, wParam, lParam);
  if (!self) return false;
  if (handler_) handler_(msg, wParam, lParam);
  if (!self) return false;
  if (msg == kWmClose) emit closeRequested();
  return !self.isNull();
}

bool FindWindowByTitle(const std::string& title) {
  {
    std::lock_guard lock(g_localMutex);
    if (!FindLocal(title).empty()) return true;
  }
  for (const Paths& p : EndpointsOf(title)) {
    int fd = Connect(p);
    if (fd < 0) continue;
    ::close(fd);
    return true;
  }
  return false;
}

bool PostWindowMessage(const std::string& title, uint32_t msg, int64_t wParam, int64_t lParam) {
  if (title.size() > kMaxTitle) return false;
  bool delivered = false;
  std::vector<std::string> ours;
  {
    std::lock_guard lock(g_localMutex);
    for (const LocalEndpoint& local : FindLocal(title)) {
      WindowEndpoint* e = local.endpoint;
      // Queued: the endpoint's thread delivers it later, as a posted message; a
      // deleted endpoint's queued calls are dropped.
      QMetaObject::invokeMethod(e, [e, msg, wParam, lParam] { e->Deliver(msg, wParam, lParam); },
                                Qt::QueuedConnection);
      ours.push_back(local.socketPath);
      delivered = true;
    }
  }
  std::string frame(kMagic, 8);
  PutLE(frame, title.size(), 2);
  frame += title;
  PutLE(frame, msg, 4);
  PutLE(frame, static_cast<uint64_t>(wParam), 8);
  PutLE(frame, static_cast<uint64_t>(lParam), 8);
  for (const Paths& p : EndpointsOf(title)) {
    if (std::find(ours.begin(), ours.end(), p.socket) != ours.end()) continue;
    int fd = Connect(p);
    if (fd < 0) continue;
    if (SendFrame(fd, frame)) delivered = true;
    ::close(fd);
  }
  return delivered;
}

}  // namespace tuvo::platform
