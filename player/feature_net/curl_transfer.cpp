/*
 * Performs one blocking HTTP request and reports its outcome in a result record. CurlTransfer
 * takes the libcurl functions from LoadCurl, sets up an easy handle from the request and runs it;
 * while it runs, libcurl calls Write, which collects the answer in the result's Body through a
 * Sink. InstallNetFeature makes this the transfer that HttpTransfer() yields.
 */
#include "player/feature_net/curl_transfer.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <memory>
#include <string>

#include "util/shared_library.h"

namespace tuvo {
namespace {

// libcurl and the TLS and authentication libraries behind it are loaded by the first
// transfer, not at start: most characters never make one, and loaded and set up they
// are a good part of a player's memory.
struct Curl {
  decltype(&curl_global_init) global_init = nullptr;
  decltype(&curl_easy_init) easy_init = nullptr;
  decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&curl_easy_setopt) easy_setopt = nullptr;
  decltype(&curl_easy_perform) easy_perform = nullptr;
  decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&curl_easy_strerror) easy_strerror = nullptr;
  decltype(&curl_slist_append) slist_append = nullptr;
  decltype(&curl_slist_free_all) slist_free_all = nullptr;
  bool loaded = false;
};

// Loading and global_init run once, inside the static's initialiser, so threads starting their
// first transfers together do not repeat them. A failure is kept for the rest of the program.
const Curl& LoadCurl() {
  static const Curl curl = [] {
    Curl c;
    void* library = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!library) return c;
    c.loaded = ResolveSymbol(library, "curl_global_init", c.global_init) && ResolveSymbol(library, "curl_easy_init", c.easy_init) &&
               ResolveSymbol(library, "curl_easy_cleanup", c.easy_cleanup) &&
               ResolveSymbol(library, "curl_easy_setopt", c.easy_setopt) &&
               ResolveSymbol(library, "curl_easy_perform", c.easy_perform) &&
               ResolveSymbol(library, "curl_easy_getinfo", c.easy_getinfo) &&
               ResolveSymbol(library, "curl_easy_strerror", c.easy_strerror) &&
               ResolveSymbol(library, "curl_slist_append", c.slist_append) &&
               ResolveSymbol(library, "curl_slist_free_all", c.slist_free_all) &&
               c.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    // The library stays loaded for the rest of the program.
    return c;
  }();
  return curl;
}

// Passed to Write by pointer. It and the body it points to must outlive easy_perform.
struct Sink {
  std::vector<uint8_t>* body;
  size_t limit;
  bool tooLarge = false;
};

size_t Write(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const size_t n = size * count;
  // Checked before appending, so the body never exceeds the limit: with a limit of 100 and 90
  // bytes held, a piece of 10 is taken and one of 20 is refused whole.
  if (sink->body->size() + n > sink->limit) {
    sink->tooLarge = true;
    return 0;  // ends the transfer
  }
  sink->body->insert(sink->body->end(), data, data + n);
  return n;
}

// A header value from a script cannot start another header.
std::string HeaderValue(std::string v) {
  // Quotes go too, because the value is placed between quotes in the SOAPAction header.
  std::erase_if(v, [](char ch) { return ch == '\r' || ch == '\n' || ch == '"'; });
  return v;
}

}  // namespace

// Returned by reference so that it can be assigned. CurlTransfer copies the value at its start, so
// a change affects later transfers only.
size_t& MaxHttpAnswer() {
  static size_t limit = size_t(256) << 20;
  return limit;
}

THttpResult CurlTransfer(const THttpRequestSpec& spec) {
  THttpResult result;
  const Curl& lib = LoadCurl();
  if (!lib.loaded) {
    result.Error = "Cannot start the transfer";
    return result;
  }
  // The deleter comes from the loaded table, so the handle is released on every return below.
  std::unique_ptr<CURL, void (*)(CURL*)> curl(lib.easy_init(), lib.easy_cleanup);
  if (!curl) {
    result.Error = "Cannot start the transfer";
    return result;
  }
  CURL* c = curl.get();
  Sink sink{&result.Body, MaxHttpAnswer()};
  lib.easy_setopt(c, CURLOPT_URL, spec.URL.c_str());
  // A script's address never reads local files or speaks other protocols.
  lib.easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  lib.easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  lib.easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  lib.easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
  lib.easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
  // Three time limits work together: 30 seconds to connect, 120 seconds at under 1 byte per
  // second, and 600 seconds for the whole transfer.
  lib.easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  lib.easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 120L);
  lib.easy_setopt(c, CURLOPT_TIMEOUT, 600L);
  // Keeps libcurl from using signals for its timeouts, which would disturb a program with several
  // threads.
  lib.easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  lib.easy_setopt(c, CURLOPT_USERAGENT, spec.Agent.c_str());
  lib.easy_setopt(c, CURLOPT_WRITEFUNCTION, Write);
  lib.easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  std::string proxy;
  if (!spec.Proxy.empty()) {
    proxy = spec.Proxy + (spec.ProxyPort.empty() ? std::string() : ":" + spec.ProxyPort);
    lib.easy_setopt(c, CURLOPT_PROXY, proxy.c_str());
    if (!spec.UserName.empty()) {
      lib.easy_setopt(c, CURLOPT_PROXYUSERNAME, spec.UserName.c_str());
      lib.easy_setopt(c, CURLOPT_PROXYPASSWORD, spec.Password.c_str());
    }
  } else {
    lib.easy_setopt(c, CURLOPT_PROXY, "");  // the settings say no proxy
  }
  // libcurl keeps only a pointer to the header list, so the list has to live until easy_perform
  // returns. For a request that is not a post it stays null.
  std::unique_ptr<curl_slist, void (*)(curl_slist*)> headers(nullptr, lib.slist_free_all);
  if (spec.Post) {
    curl_slist* h = nullptr;
    h = lib.slist_append(h, spec.SOAPAction.empty() ? "Content-Type: application/x-www-form-urlencoded"
                                                     : "Content-Type: text/xml");
    if (!spec.SOAPAction.empty()) h = lib.slist_append(h, ("SOAPAction: \"" + HeaderValue(spec.SOAPAction) + "\"").c_str());
    headers.reset(h);
    lib.easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    // The body is not copied either; spec must stay unchanged during the transfer. Giving the size
    // separately lets the body contain zero bytes.
    lib.easy_setopt(c, CURLOPT_POSTFIELDS, spec.Body.data());
    lib.easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(spec.Body.size()));
  }
  const CURLcode code = lib.easy_perform(c);
  // Stays 0 when no HTTP answer arrived, for example after a failed connection.
  long status = 0;
  lib.easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  result.Status = static_cast<int32_t>(status);
  // Tested first: refusing data also makes easy_perform fail, and its general write error would
  // hide the real reason.
  if (sink.tooLarge) {
    result.Error = "Answer too large";
  } else if (code != CURLE_OK) {
    result.Error = lib.easy_strerror(code);
  } else if (status >= 400) {
    // The body received so far stays in the result, so after a 404 the server's error page can
    // still be read.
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
