/*
 * Runs one HTTP GET per call with libcurl on a detached worker thread and hands the outcome back
 * through the Qt event loop. The worker gathers the body in memory, then queues a call on the
 * application object, so the callback runs in that object's thread. A replaceable pointer decides
 * whether callers get this downloader or an installed one.
 */
#include "editor/howto_download.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <curl/curl.h>

#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>

namespace tuvo {

namespace {

size_t Collect(char* data, size_t size, size_t count, void* user) {
  auto* body = static_cast<std::vector<uint8_t>*>(user);
  const size_t n = size * count;
  // The sum is tested before the insert, so body can reach 4 << 20 = 4194304 bytes but not pass
  // it.
  if (body->size() + n > static_cast<size_t>(kMaxHowToSize)) return 0;  // aborts the transfer
  body->insert(body->end(), data, data + n);
  return n;
}

class CurlDownload final : public IHowToDownload {
 public:
  void Get(const THowToRequest& request, QObject* context, Done done) override {
    static std::once_flag init;
    // The global setup has to be finished before the first handle is made, and call_once keeps two
    // calls from running it together.
    std::call_once(init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    QPointer<QObject> guard(context);
    std::thread([request, guard = std::move(guard), done = std::move(done)]() mutable {
      std::vector<uint8_t> body;
      std::string error;
      bool ok = false;
      if (CURL* curl = curl_easy_init()) {
        char message[CURL_ERROR_SIZE] = {};
        curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
        curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
        curl_easy_setopt(curl, CURLOPT_USERAGENT, "Mozilla/4.0 (compatible; ICS)");
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
        curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 15L);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, message);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
        if (!request.proxyHost.empty()) {
          curl_easy_setopt(curl, CURLOPT_PROXY, request.proxyHost.c_str());
          const long port = std::strtol(request.proxyPort.c_str(), nullptr, 10);
          // Text that is not a number gives 0 and sets no port, as does 65536.
          if (port > 0 && port < 65536) curl_easy_setopt(curl, CURLOPT_PROXYPORT, port);
        }
        const CURLcode code = curl_easy_perform(curl);
        ok = code == CURLE_OK;
        // The error buffer may stay empty on failure; the general text for the code then stands
        // in.
        if (!ok) error = message[0] ? message : curl_easy_strerror(code);
        curl_easy_cleanup(curl);
      } else {
        error = "no network library";
      }
      QCoreApplication* app = QCoreApplication::instance();
      if (!app) return;
      // The window may be gone by now: it is checked on the GUI thread.
      QMetaObject::invokeMethod(
          app, [guard = std::move(guard), done, ok, body = std::move(body), error] {
            if (guard) done(ok, body, error);
          },
          Qt::QueuedConnection);
    }).detach();
  }
};

CurlDownload g_curl;
IHowToDownload* g_download = nullptr;

}  // namespace

IHowToDownload& HowToDownload() { return g_download ? *g_download : g_curl; }
// Hands back the pointer set before, so a caller can restore it; ownership stays with the caller.
IHowToDownload* SetHowToDownload(IHowToDownload* download) { return std::exchange(g_download, download); }

}  // namespace tuvo
