// Messages between the programs' processes, keyed by window title: the stand-in
// for finding a top-level window by its title and posting it WM_USER or WM_CLOSE.
// Each endpoint is a local socket in the user's runtime folder; only processes of
// the same user can connect, and the receiver checks the sender's user id. An
// exclusive title has at most one endpoint; a shared title (the players', whose
// copies may run side by side) has one per process, and a message reaches them all.
#pragma once

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QSocketNotifier;

namespace tuvo::platform {

inline constexpr uint32_t kWmClose = 0x0010;
inline constexpr uint32_t kWmUser = 0x0400;

enum class TitleSharing { Exclusive, Shared };

// The receiving side of one title; a process may keep several. Messages arrive
// on the thread that created the endpoint, from its event loop, in the order sent.
class WindowEndpoint : public QObject {
  Q_OBJECT

 public:
  using Handler = std::function<void(uint32_t msg, int64_t wParam, int64_t lParam)>;

  // Listens under title at once; see IsListening.
  explicit WindowEndpoint(const std::string& title, QObject* parent = nullptr);
  WindowEndpoint(const std::string& title, TitleSharing sharing, QObject* parent = nullptr);
  ~WindowEndpoint() override;

  // False when the runtime folder is refused, or, for an exclusive title, when a
  // live exclusive endpoint of this user already has it (titles compare without
  // regard to case).
  bool IsListening() const;
  const std::string& Title() const { return title_; }
  // Moves to another title; on failure the endpoint keeps listening under the old one.
  bool SetTitle(const std::string& title);
  // Called for every message, after messageReceived.
  void SetHandler(Handler handler) { handler_ = std::move(handler); }

 signals:
  void messageReceived(quint32 msg, qint64 wParam, qint64 lParam);
  // WM_CLOSE arrived.
  void closeRequested();

 private:
  friend bool PostWindowMessage(const std::string&, uint32_t, int64_t, int64_t);
  bool Open(const std::string& title);
  void Close();
  struct Connection;
  void OnNewConnection();
  // Reads what the connection has; false when that deleted us.
  bool OnData(Connection* connection);
  void DropConnection(Connection* connection);
  // Hands one message to the signals and the handler; false when that deleted us.
  bool Deliver(uint32_t msg, int64_t wParam, int64_t lParam);

  std::string title_;
  TitleSharing sharing_ = TitleSharing::Exclusive;
  // The listening socket and its notifier (a child of this); -1 while not listening.
  int serverFd_ = -1;
  QSocketNotifier* serverNotifier_ = nullptr;
  std::vector<std::unique_ptr<Connection>> connections_;
  int lockFd_ = -1;
  std::string socketPath_, lockPath_;
  Handler handler_;
};

// Whether a live endpoint of this user has the title.
bool FindWindowByTitle(const std::string& title);
// Queues a message for every endpoint of title; false when none got it. An
// endpoint of this process gets it through its event loop without the socket.
bool PostWindowMessage(const std::string& title, uint32_t msg, int64_t wParam, int64_t lParam);
inline bool PostCloseMessage(const std::string& title) {
  return PostWindowMessage(title, kWmClose, 0, 0);
}

}  // namespace tuvo::platform
