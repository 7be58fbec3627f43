// The how-to list's download: one GET off the GUI thread whose answer comes back on
// it. Tests install a fake.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QObject;

namespace tuvo {

struct THowToRequest {
  std::string url;
  std::string proxyHost;  // empty: no proxy
  std::string proxyPort;
};

class IHowToDownload {
 public:
  virtual ~IHowToDownload() = default;
  // done runs later on the GUI thread, also on failure (ok false, error the reason),
  // unless context is gone by then.
  using Done = std::function<void(bool ok, const std::vector<uint8_t>& body, const std::string& error)>;
  virtual void Get(const THowToRequest& request, QObject* context, Done done) = 0;
};

// The real one (libcurl on a worker thread); SetHowToDownload(nullptr) restores it.
IHowToDownload& HowToDownload();
IHowToDownload* SetHowToDownload(IHowToDownload* download);

// The address the list comes from: the registry string "HowToURL", this by default.
inline constexpr char kDefaultHowToUrl[] = "http://www.rovalen.com/screentuvo/howto.xml";
// Bigger answers are not a how-to list.
inline constexpr int64_t kMaxHowToSize = 4 << 20;

}  // namespace tuvo
