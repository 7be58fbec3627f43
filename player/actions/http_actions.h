// Script HTTP actions: a synchronous request per action (the event loop runs while a
// worker thread transfers), or a background request on the process-wide pool of at
// most 8 worker threads, whose results come back on the main thread to the character
// that asked. The transfer itself belongs to the network feature's library.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/script.h"

namespace tuvo {

class TScriptRunner;

struct THttpRequestSpec {
  std::string URL;
  std::string Proxy, ProxyPort, UserName, Password;
  std::string Agent;
  bool Post = false;
  std::string Body;        // posted as it is
  std::string SOAPAction;  // a "SOAPAction" header and "text/xml" when not empty
};

struct THttpResult {
  bool Ok = false;
  int32_t Status = 0;  // the server's status code, 0 when none came
  std::string Error;   // why it failed
  std::vector<uint8_t> Body;
};

// A blocking transfer; it may run on any thread. Set by the network feature; unset in
// programs built without it, whose HTTP actions then fail.
using THttpTransfer = std::function<THttpResult(const THttpRequestSpec&)>;
THttpTransfer& HttpTransfer();

// The worker pool shared by every character of the process.
constexpr int kHttpWorkers = 8;
class THttpPool {
 public:
  // Hands the request to the first idle worker (making workers as needed); done runs
  // later on the main thread. False when all 8 are busy.
  bool Start(const THttpRequestSpec& spec, std::function<void(THttpResult)> done);
  int BusyCount() const;
  static THttpPool& Instance();

 private:
  struct Worker;
  std::vector<std::shared_ptr<Worker>> workers_;
};

// The character's part of the HTTP actions.
struct THttpActionHost {
  // The dialog-form object of that name gets the picture (property 20, or 21 for GIF);
  // false when it cannot.
  std::function<bool(const std::string& ObjectName, int32_t Property, const std::vector<uint8_t>& Data)>
      SetObjectPicture;
  // Starts another character of this process from a project in memory; its handle, or 0.
  std::function<int32_t(const std::vector<uint8_t>& Project)> AddInstance;
};

// A script's request for an address: the proxy values of the system variables and the
// character's title as the agent.
THttpRequestSpec ScriptRequestSpec(const std::string& url);

// The synchronous request of an action: the transfer on a worker thread while the main
// thread's event loop runs (directly without an application).
THttpResult HttpRequestAndWait(const THttpRequestSpec& spec);

// Installs the family in runner.FamilyHandlers.
void InstallHttpActions(TScriptRunner& runner, THttpActionHost host);

}  // namespace tuvo
