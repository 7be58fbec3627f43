#include "player/feature_net/curl_transfer.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <string>

namespace tuvo {
namespace {

struct Sink {
  std::vector<uint8_t>* body;
  size_t limit;
  bool tooLarge = false;
};

size_t Write(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const size_t n = size * count;
  if (sink->body->size() + n > sink->limit) {
    sink->tooLarge = true;
    return 0;  // ends the transfer
  }
  sink->body->insert(sink->body->end(), data, data + n);
  return n;
}

// A header value from a script cannot start another header.
std::string HeaderValue(std::string v) {
  std::erase_if(v, [](char ch) { return ch == '\r' || ch == '\n' || ch == '"'; });
  return v;
}

}  // namespace

size_t& MaxHttpAnswer() {
  static size_t limit = size_t(256) << 20;
  return limit;
}

THttpResult CurlTransfer(const THttpRequestSpec& spec) {
  // The TLS library is set up by the first transfer, not at start: most characters
  // never make one, and that set-up is a good part of a player's memory.
  static std::once_flag initialised;
  std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  THttpResult result;
  std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) {
    result.Error = "Cannot start the transfer";
    return result;
  }
  CURL* c = curl.get();
  Sink sink{&result.Body, MaxHttpAnswer()};
  curl_easy_setopt(c, CURLOPT_URL, spec.URL.c_str());
  // A script's address never reads local files or speaks other protocols.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 120L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, 600L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_USERAGENT, spec.Agent.c_str());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Write);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  std::string proxy;
  if (!spec.Proxy.empty()) {
    proxy = spec.Proxy + (spec.ProxyPort.empty() ? std::string() : ":" + spec.ProxyPort);
    curl_easy_setopt(c, CURLOPT_PROXY, proxy.c_str());
    if (!spec.UserName.empty()) {
      curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, spec.UserName.c_str());
      curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, spec.Password.c_str());
    }
  } else {
    curl_easy_setopt(c, CURLOPT_PROXY, "");  // the settings say no proxy
  }
  std::unique_ptr<curl_slist, void (*)(curl_slist*)> headers(nullptr, curl_slist_free_all);
  if (spec.Post) {
    curl_slist* h = nullptr;
    h = curl_slist_append(h, spec.SOAPAction.empty() ? "Content-Type: application/x-www-form-urlencoded"
                                                     : "Content-Type: text/xml");
    if (!spec.SOAPAction.empty()) h = curl_slist_append(h, ("SOAPAction: \"" + HeaderValue(spec.SOAPAction) + "\"").c_str());
    headers.reset(h);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, spec.Body.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(spec.Body.size()));
  }
  const CURLcode code = curl_easy_perform(c);
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  result.Status = static_cast<int32_t>(status);
  if (sink.tooLarge) {
    result.Error = "Answer too large";
  } else if (code != CURLE_OK) {
    result.Error = curl_easy_strerror(code);
  } else if (status >= 400) {
    result.Error = "HTTP error " + std::to_string(status);
  } else {
    result.Ok = true;
  }
  return result;
}

void InstallNetFeature() {
  HttpTransfer() = CurlTransfer;
}

}  // namespace tuvo
