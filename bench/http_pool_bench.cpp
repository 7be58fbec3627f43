// 100 GET requests of 1 MB each from a server on this machine: through the player's
// pool of background workers, against one curl handle fetching them one after the
// other. Aim: the pool at least as fast (ratio of the second time to the first >= 1).
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "player/actions/http_actions.h"
#include "player/feature_net/curl_transfer.h"

namespace {

using namespace tuvo;

constexpr int kRequests = 100;
constexpr size_t kAnswer = size_t(1) << 20;

// Answers every request on the loopback address with 1 MB, one thread per connection.
class Server {
 public:
  // The address keeps port 0 from its zeroed struct, so the system picks a free port, and
  // getsockname reads back which one. Url() needs that port, so it must be known before the
  // constructor returns.
  Server() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 64);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    // Filled before the accept thread starts and only read afterwards, so the connection threads
    // share it without a lock.
    body_ = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kAnswer) + "\r\nConnection: close\r\n\r\n" +
            std::string(kAnswer, 'x');
    std::thread([this] {
      for (;;) {
        const int c = ::accept(fd_, nullptr, nullptr);
        if (c < 0) return;
        std::thread([this, c] {
          char buf[4096];
          std::string head;
          // The request's head may arrive in pieces, so reading goes on until the blank line that
          // ends it. Its content is ignored, since each request gets the same answer.
          while (head.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::read(c, buf, sizeof buf);
            if (n <= 0) break;
            head.append(buf, static_cast<size_t>(n));
          }
          // A write may take only part of the megabyte; done marks where the next one continues.
          for (size_t done = 0; done < body_.size();) {
            const ssize_t n = ::write(c, body_.data() + done, body_.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
          }
          ::close(c);
        }).detach();
      }
    }).detach();
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/data"; }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::string body_;
};

Server& TheServer() {
  // Never deleted, because the detached threads keep using the object through this.
  static Server* s = new Server;  // serves until the program ends
  return *s;
}

// next() starts requests until the pool refuses one or 100 are started, and each finished request
// calls it again to fill the freed place. The counters are plain ints without a lock, so the
// callbacks have to arrive on this thread, through the events processed while waiting. They hold
// references to this round's locals, so the round may not end before all 100 have finished.
void ThroughThePool(benchmark::State& state) {
  HttpTransfer() = CurlTransfer;
  THttpRequestSpec spec;
  spec.URL = TheServer().Url();
  for (auto _ : state) {
    int started = 0, finished = 0;
    std::function<void()> next;
    next = [&] {
      while (started < kRequests && THttpPool::Instance().Start(spec, [&](THttpResult r) {
        benchmark::DoNotOptimize(r.Body.size());
        ++finished;
        next();
      }))
        ++started;
    };
    next();
    while (finished < kRequests) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kRequests * static_cast<int64_t>(kAnswer));
}
// The transfers run on other threads, so this thread's CPU time would miss most of the work; wall
// time counts it.
BENCHMARK(ThroughThePool)->Unit(benchmark::kMillisecond)->UseRealTime();

size_t Discard(char*, size_t size, size_t count, void* total) {
  *static_cast<size_t*>(total) += size * count;
  // curl takes any other count as a write error and aborts the transfer.
  return size * count;
}

void OneHandleInTurn(benchmark::State& state) {
  const std::string url = TheServer().Url();
  // The handle is reused, but the server closes each connection after its answer, so every request
  // still connects anew.
  CURL* c = curl_easy_init();
  size_t total = 0;
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Discard);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &total);
  for (auto _ : state)
    for (int i = 0; i < kRequests; ++i) curl_easy_perform(c);
  curl_easy_cleanup(c);
  benchmark::DoNotOptimize(total);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kRequests * static_cast<int64_t>(kAnswer));
}
BENCHMARK(OneHandleInTurn)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  InstallNetFeature();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
