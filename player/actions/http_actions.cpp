/*
 * Carries out the script actions that fetch or post over HTTP and hands what arrives to the XML
 * document, a file, a stream, a form object or a new character. Execute picks out the success and
 * error scripts and calls Run. Foreground actions go through Request and HttpRequestAndWait, which
 * returns when the transfer has ended; the background action goes through THttpPool and ends in
 * BackgroundDone. Both ways call the installed transfer function through Transfer, and with an
 * application present the pool's results are queued to the main thread.
 */
#include "player/actions/http_actions.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "model/variables.h"
#include "platform/no_destructor.h"
#include "player/action_table.h"
#include "player/actions/stream_actions.h"
#include "player/application.h"
#include "player/script_runner.h"
#include "util/settings.h"

namespace tuvo {
namespace {

bool OnMainThread() {
  return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Runs fn on the main thread later (at once when there is no application).
void PostToMainThread(std::function<void()> fn) {
  if (QCoreApplication* app = QCoreApplication::instance())
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
  else
    fn();
}

// Turns a missing transfer function or a thrown std::exception into a failed result with Status 0.
// It runs on worker threads, where an exception leaving the thread function would end the process.
THttpResult Transfer(const THttpRequestSpec& spec) {
  const THttpTransfer& t = HttpTransfer();
  if (!t) {
    THttpResult r;
    r.Error = "HTTP not available";
    return r;
  }
  try {
    return t(spec);
  } catch (const std::exception& e) {
    THttpResult r;
    r.Error = e.what();
    return r;
  }
}

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

}  // namespace

THttpTransfer& HttpTransfer() {
  static THttpTransfer transfer;
  return transfer;
}

// A worker waits for its next request and hands each result to the main thread.
struct THttpPool::Worker {
  // Guards hasRequest, spec and done, which Start fills and the worker takes.
  std::mutex m;
  std::condition_variable cv;
  bool busy = false;  // read and written on the main thread only
  bool hasRequest = false;
  THttpRequestSpec spec;
  std::function<void(THttpResult)> done;

  void Loop() {
    for (;;) {
      THttpRequestSpec request;
      std::function<void(THttpResult)> report;
      {
        std::unique_lock lock(m);
        // Testing the flag keeps a request that was posted before the worker began to wait, as can
        // happen with a thread just started, and ignores spurious wakeups.
        cv.wait(lock, [this] { return hasRequest; });
        hasRequest = false;
        request = spec;
        report = std::move(done);
      }
      THttpResult result = Transfer(request);
      // The captured this stays valid because the detached thread holds a shared_ptr to the worker
      // and Loop does not return. busy is cleared before the report, so a callback that starts
      // another request can get this same worker.
      PostToMainThread([this, report = std::move(report), result = std::move(result)]() mutable {
        busy = false;
        if (report) report(std::move(result));
      });
    }
  }
};

THttpPool& THttpPool::Instance() {
  // Workers never end while the process runs: the pool outlives every static.
  static platform::NoDestructor<THttpPool> pool;
  return pool.get();
}

bool THttpPool::Start(const THttpRequestSpec& spec, std::function<void(THttpResult)> done) {
  for (int i = 0; i < kHttpWorkers; ++i) {
    // Workers are made one at a time: with three existing and all busy, i reaches 3 and a fourth
    // is created for the request. done is moved only once an idle worker is found, so passing over
    // busy ones leaves it intact.
    if (i >= static_cast<int>(workers_.size())) {
      auto w = std::make_shared<Worker>();
      std::thread([w] { w->Loop(); }).detach();
      workers_.push_back(w);
    }
    Worker& w = *workers_[static_cast<size_t>(i)];
    if (w.busy) continue;
    w.busy = true;
    {
      std::lock_guard lock(w.m);
      w.spec = spec;
      w.done = std::move(done);
      w.hasRequest = true;
    }
    w.cv.notify_one();
    return true;
  }
  return false;
}

int THttpPool::BusyCount() const {
  int n = 0;
  for (const auto& w : workers_) n += w->busy ? 1 : 0;
  return n;
}

THttpResult HttpRequestAndWait(const THttpRequestSpec& spec) {
  if (!OnMainThread()) return Transfer(spec);
  struct Shared {
    std::atomic<bool> finished{false};
    THttpResult result;
  };
  auto shared = std::make_shared<Shared>();
  QEventLoop loop;
  // The queued quit may be delivered after this function has returned and the loop is gone; the
  // QPointer is null by then and the call does nothing.
  QPointer<QEventLoop> guard(&loop);
  // The finished flag, not the quit, decides when the wait is over: a loop ended early is entered
  // again, and a worker that is done before the first check leaves it unentered. A quit posted
  // between the check and exec stays queued, so exec still receives it.
  std::thread worker([shared, spec, guard] {
    shared->result = Transfer(spec);
    shared->finished = true;
    PostToMainThread([guard] {
      if (guard) guard->quit();
    });
  });
  while (!shared->finished) loop.exec();
  worker.join();
  return shared->result;
}

namespace {

// Must be held by a shared_ptr, since weak_from_this gives background requests their link back.
// The handler stored in the runner owns the object, so a result that arrives after the handler is
// gone is dropped.
class THttpActions : public std::enable_shared_from_this<THttpActions> {
 public:
  THttpActions(TScriptRunner& runner, THttpActionHost host) : r_(runner), host_(std::move(host)) {}

  int32_t Execute(TTuvoScript&, TKPFExeAction& line) {
    const int32_t id = line.ActionId & kActionIdMask;
    // scPostXMLToURL has its SOAP action at index 1, which moves the success and error scripts
    // from 1 and 2 to 2 and 3.
    const int32_t success = TScriptRunner::Int(line, id == scPostXMLToURL ? 2 : 1);
    const int32_t error = TScriptRunner::Int(line, id == scPostXMLToURL ? 3 : 2);
    try {
      Run(id, line, success, error);
    } catch (const std::exception& e) {
      // Every action catches its own errors: they run its error script.
      TScriptRunner::SetLastError(1, e.what());
      r_.RunActionScript(error);
    }
    return ccNext;
  }

 private:
  THttpRequestSpec Spec(const std::string& url) const { return ScriptRequestSpec(url); }

  // A synchronous request: an HTTP error sets LAST_ERROR to its status, and then the
  // action's error script runs like for any other failure.
  bool Request(const THttpRequestSpec& spec, std::vector<uint8_t>& body, int32_t error) {
    THttpResult result = HttpRequestAndWait(spec);
    if (!result.Ok) {
      // A server answer of 503 gives 503; a failure before any status came gives -1, because 0 is
      // the value set for success.
      TScriptRunner::SetLastError(result.Status != 0 ? result.Status : -1, result.Error);
      r_.RunActionScript(error);
      return false;
    }
    body = std::move(result.Body);
    return true;
  }

  void LoadIntoDocument(const std::vector<uint8_t>& body, int32_t success, int32_t error) {
    if (!r_.LoadXmlDocument) throw std::runtime_error("XML not available");
    try {
      r_.LoadXmlDocument(reinterpret_cast<const char*>(body.data()), body.size());
    } catch (const std::exception& e) {
      TScriptRunner::SetLastError(1, e.what());
      r_.RunActionScript(error);
      return;
    }
    // Reset before the success script starts, so that the script does not see an earlier error.
    TScriptRunner::SetLastError(0);
    r_.RunActionScript(success);
  }

  void Run(int32_t id, TKPFExeAction& line, int32_t success, int32_t error) {
    auto S = [&](int i) { return r_.EvalString(TScriptRunner::Str(line, i)); };
    std::vector<uint8_t> body;
    switch (id) {
      case scLoadXMLFromURL:
        if (Request(Spec(S(0)), body, error)) LoadIntoDocument(body, success, error);
        break;
      case scPostXMLToURL: {
        THttpRequestSpec spec = Spec(S(0));
        spec.Post = true;
        spec.SOAPAction = S(1);
        // Checked before the transfer, so nothing is posted when there is no document to take the
        // body from.
        if (!r_.XmlDocumentText) throw std::runtime_error("XML not available");
        spec.Body = r_.XmlDocumentText();
        if (Request(spec, body, error)) LoadIntoDocument(body, success, error);
        break;
      }
      case scDownloadFile: {
        const std::string url = S(0);
        std::string file = S(3);
        if (!Request(Spec(url), body, error)) break;
        if (file.find('{') != std::string::npos) file = r_.ExpandFolderTokens(file);
        for (char& c : file)
          if (c == '\\') c = '/';
        // Tested after tokens and backslashes are replaced, so an expansion that begins with a
        // slash is kept. A relative name such as data\list.xml ends up as data/list.xml below the
        // documents folder.
        if (file.empty() || file.front() != '/') file = GetMyDocumentsFolder() + "/" + file;
        TMemoryStream(std::move(body)).SaveToFile(file);
        r_.RunActionScript(success);
        break;
      }
      case scDownloadToStream: {
        TMemoryStream& target = r_.Streams().Get(r_.Var(line, 3).AsInteger());
        if (!Request(Spec(S(0)), body, error)) break;
        target.Clear();
        target.WriteBuffer(body.data(), static_cast<int64_t>(body.size()));
        target.SetPosition(0);
        r_.RunActionScript(success);
        break;
      }
      case scDownloadPicture: {
        const std::string url = S(0);
        const std::string object = S(3);
        if (!Request(Spec(url), body, error)) break;
        const size_t dot = url.find_last_of('.');
        // Decided by the address, not by the bytes: one ending in pic.Gif gives property 21, one
        // ending in pic.png gives 20.
        const bool gif = dot != std::string::npos && Upper(url.substr(dot)) == ".GIF";
        if (!host_.SetObjectPicture || !host_.SetObjectPicture(object, gif ? 21 : 20, body))
          throw std::runtime_error("No object " + object);
        r_.RunActionScript(success);
        break;
      }
      case scDownloadInstance: {
        TTuvoVariable& result = r_.Var(line, 3);
        if (!Request(Spec(S(0)), body, error)) break;
        if (host_.AddInstance) result.SetValue(TVariant(host_.AddInstance(body)));
        r_.RunActionScript(success);
        break;
      }
      case scDownloadInBackground: {
        const int32_t stream = r_.Var(line, 3).AsInteger();
        std::weak_ptr<THttpActions> self = weak_from_this();
        const bool started = THttpPool::Instance().Start(Spec(S(0)), [self, stream, success, error](THttpResult r) {
          auto actions = self.lock();
          if (!actions) return;  // the character went
          actions->BackgroundDone(std::move(r), stream, success, error);
        });
        if (!started) {
          // Here 404 tells the script that all workers were busy; no request was sent.
          TScriptRunner::SetLastError(404);
          r_.RunActionScript(error);
        }
        break;
      }
      default: break;
    }
  }

  void BackgroundDone(THttpResult result, int32_t stream, int32_t success, int32_t error) {
    // Looked up by handle only now, because the stream may have been freed while the transfer ran.
    TMemoryStream* target = r_.Streams().Find(stream);
    if (!result.Ok || !target) {
      r_.RunActionScript(error);
      return;
    }
    target->Clear();
    target->WriteBuffer(result.Body.data(), static_cast<int64_t>(result.Body.size()));
    target->SetPosition(0);
    r_.RunActionScript(success);
  }

  TScriptRunner& r_;
  THttpActionHost host_;
};

}  // namespace

THttpRequestSpec ScriptRequestSpec(const std::string& url) {
  THttpRequestSpec spec;
  // Post, Body and SOAPAction keep their defaults, so the request is not a post until the caller
  // makes it one.
  spec.URL = url;
  const TSystemValues& v = SystemValues();
  spec.Proxy = v.Proxy;
  spec.ProxyPort = v.ProxyPort;
  spec.UserName = v.ProxyUsername;
  spec.Password = v.ProxyPassword;
  spec.Agent = player::ApplicationTitle();
  return spec;
}

void InstallHttpActions(TScriptRunner& runner, THttpActionHost host) {
  auto actions = std::make_shared<THttpActions>(runner, std::move(host));
  runner.FamilyHandlers[static_cast<size_t>(TActionFamily::Http)] =
      [actions](TTuvoScript& script, TKPFExeAction& line) { return actions->Execute(script, line); };
}

}  // namespace tuvo
