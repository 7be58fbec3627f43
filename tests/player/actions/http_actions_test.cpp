// Script HTTP actions: what each action does with an answer or a failure, the
// background pool of eight workers, and real transfers to a server on this machine.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

#include "action_test_support.h"
#include "player/actions/http_actions.h"
#include "player/actions/stream_actions.h"
#include "player/feature_net/curl_transfer.h"
#include "player/feature_xml/xml_actions.h"
#include "player/player_test_support.h"

namespace tuvo {
namespace {

using testing::E;
using testing::Num;
using testing::S;

// Runs the HTTP actions on a bare project and runner, without a player. The transfer is replaced
// by a lookup in answers that also logs each request, and pictures are only noted down, so a test
// sets its answers, runs a line and then looks at variables, streams and these logs.
class HttpTest : public ::testing::Test {
 protected:
  HttpTest() : runner(project), maker(project, runner) {
    testing::App();
    runner.Closing = &closing;
    // Both hooks are shared by the whole process, so they are copied before the steps below change
    // them.
    savedTransfer = HttpTransfer();
    savedXml = XmlDocumentActions();
    InstallXmlFeature();
    InstallXmlFamily(runner);
    THttpActionHost host;
    // Stands for the player's forms: an object named Photo takes the picture, another name is
    // refused. The call is noted in both cases.
    host.SetObjectPicture = [this](const std::string& name, int32_t property, const std::vector<uint8_t>& data) {
      pictures.push_back({name, property, data.size()});
      return name == "Photo";
    };
    InstallHttpActions(runner, host);
    // An action may call this from a worker thread, hence the lock. An address without an entry in
    // answers fails with status 0, as a server that can't be reached would.
    HttpTransfer() = [this](const THttpRequestSpec& spec) {
      std::lock_guard lock(m);
      requests.push_back(spec);
      auto it = answers.find(spec.URL);
      return it != answers.end() ? it->second : THttpResult{false, 0, "Could not connect", {}};
    };
    SystemValues().LastError = 0;
  }
  // This body runs before the members are destroyed, so the transfer that points at this object is
  // gone before its maps are.
  ~HttpTest() override {
    HttpTransfer() = savedTransfer;
    XmlDocumentActions() = savedXml;
  }
  // The status decides the outcome: 200 gives Ok, while 404 gives a failure with an error text and
  // still carries the body.
  static THttpResult Answer(const std::string& body, int32_t status = 200) {
    THttpResult r;
    r.Ok = status < 400;
    r.Status = status;
    r.Body.assign(body.begin(), body.end());
    if (!r.Ok) r.Error = "HTTP error";
    return r;
  }
  // Adds a script that raises the named variable by one and returns its id, for use as a success
  // or error script. Ids count up from 100, so the first two calls give 100 and 101.
  int32_t Counter(const std::string& name) {
    auto s = std::make_unique<TTuvoScript>();
    s->Id = nextScript++;
    auto line = NewExeAction();
    line->ActionId = scSetNumber;
    line->Flag = 1;
    line->Params = testing::EncodeTokens({maker.V(name), E("<%" + name + "%> + 1")});
    runner.DecodeLine(*line);
    s->Lines.push_back(std::move(line));
    project.Scripts.push_back(std::move(s));
    return project.Scripts.back()->Id;
  }
  std::string Stream(const std::string& var) {
    TMemoryStream* s = runner.Streams().Find(maker.Value(var));
    return s ? std::string(s->Bytes().begin(), s->Bytes().end()) : "<none>";
  }

  // The order of these members matters: the runner is built on the project and the maker on both,
  // and they are destroyed in reverse.
  TKPF project;
  bool closing = false;
  TScriptRunner runner;
  testing::ScriptMaker maker;
  THttpTransfer savedTransfer;
  TXmlActionsMaker savedXml;
  std::mutex m;
  std::map<std::string, THttpResult> answers;
  std::vector<THttpRequestSpec> requests;
  struct Picture {
    std::string name;
    int32_t property;
    size_t size;
  };
  std::vector<Picture> pictures;
  int32_t nextScript = 100;
};

// Takes the three places a download can go in turn. The same pair of counters serves them all, so
// the numbers grow through the test.
TEST_F(HttpTest, DownloadsGoIntoStreamsFilesAndObjects) {
  answers["http://x/data"] = Answer("hello");
  answers["http://x/PIC.GIF"] = Answer("GIF89a");
  answers["http://x/missing"] = Answer("", 404);
  const int32_t ok = Counter("oks"), failed = Counter("fails");
  maker.Run(scNewStream, {maker.V("s")});
  maker.Run(scDownloadToStream, {S("http://x/data"), Num(ok), Num(failed), maker.V("s")});
  EXPECT_EQ(Stream("s"), "hello");
  // The stream is left at its start, so a script can read it at once.
  EXPECT_EQ(runner.Streams().Find(maker.Value("s"))->Position(), 0);
  EXPECT_EQ(maker.Value("oks"), 1);
  maker.Run(scDownloadToStream, {S("http://x/missing"), Num(ok), Num(failed), maker.V("s")});
  EXPECT_EQ(SystemValues().LastError, 404);
  EXPECT_EQ(maker.Value("fails"), 1);
  EXPECT_EQ(Stream("s"), "hello");  // a failure leaves the stream as it was

  QTemporaryDir dir;
  const std::string file = dir.filePath("got.txt").toStdString();
  maker.Run(scDownloadFile, {S("http://x/data"), Num(ok), Num(failed), S(file)});
  std::ifstream in(file);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "hello");
  // This address has no answer, so it fails without any status from a server.
  maker.Run(scDownloadFile, {S("http://nowhere/"), Num(ok), Num(failed), S(file)});
  EXPECT_EQ(maker.Value("fails"), 2);

  // The picture's kind follows the address's extension, letter case ignored.
  maker.Run(scDownloadPicture, {S("http://x/PIC.GIF"), Num(ok), Num(failed), S("Photo")});
  maker.Run(scDownloadPicture, {S("http://x/data"), Num(ok), Num(failed), S("Nobody")});
  ASSERT_EQ(pictures.size(), 2u);
  EXPECT_EQ(pictures[0].property, 21);
  EXPECT_EQ(pictures[1].property, 20);
  // The three successes are the stream, the file and Photo; the three failures are the 404, the
  // unreachable address and the object Nobody.
  EXPECT_EQ(maker.Value("oks"), 3);
  EXPECT_EQ(maker.Value("fails"), 3);  // no object of that name: the error script
  for (const auto& r : requests) EXPECT_FALSE(r.Post);
}

// An answer replaces the current document, and a post sends the current document and then takes
// the reply in its place.
TEST_F(HttpTest, XmlComesIntoAndGoesOutOfTheCurrentDocument) {
  answers["http://x/doc"] = Answer("<r><a/><a/></r>");
  // The inner tag is not closed, so the transfer succeeds but the parsing fails. LastError is then
  // 1 and not an HTTP status.
  answers["http://x/bad"] = Answer("<r><a></r>");
  answers["http://x/soap"] = Answer("<answer/>");
  const int32_t ok = Counter("oks"), failed = Counter("fails");
  maker.Run(scLoadXMLFromURL, {S("http://x/doc"), Num(ok), Num(failed)});
  EXPECT_EQ(SystemValues().LastError, 0);
  maker.Run(scCountXMLElements, {S("a"), maker.V("n")});
  EXPECT_EQ(maker.Value("n"), 2);
  maker.Run(scLoadXMLFromURL, {S("http://x/bad"), Num(ok), Num(failed)});
  EXPECT_EQ(SystemValues().LastError, 1);
  EXPECT_EQ(maker.Value("fails"), 1);

  maker.Run(scLoadXMLFromText, {S("<q>ask</q>")});
  maker.Run(scPostXMLToURL, {S("http://x/soap"), S("urn:Ask"), Num(ok), Num(failed)});
  // Loaded again because the first post has put its reply in the document's place. Without this
  // the second request would carry "<answer/>", and the two bodies would differ.
  maker.Run(scLoadXMLFromText, {S("<q>ask</q>")});
  maker.Run(scPostXMLToURL, {S("http://x/soap"), S("urn:Ask"), Num(ok), Num(failed)});
  std::vector<THttpRequestSpec> posts;
  for (const auto& r : requests)
    if (r.Post) posts.push_back(r);
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(posts[0].SOAPAction, "urn:Ask");
  EXPECT_NE(posts[0].Body.find("<q>ask</q>"), std::string::npos);
  EXPECT_EQ(posts[0].Body, posts[1].Body);  // the document's text each time, nothing more
  maker.Run(scGetXMLRootName, {maker.TV("root")});
  EXPECT_EQ(maker.Text("root"), "answer");
  // One success for the load and two for the posts.
  EXPECT_EQ(maker.Value("oks"), 3);
}

// A transfer that waits until the test lets it go.
struct Gate {
  std::mutex m;
  std::condition_variable cv;
  bool open = false;
  // Counts arrivals and is not lowered again when a thread goes on.
  int waiting = 0;
  // Counts the caller in, tells WaitFor about it, then blocks until Open. Once the gate is open a
  // later caller passes straight through.
  void Wait() {
    std::unique_lock lock(m);
    ++waiting;
    // Workers and the test wait on the same condition, so waking just one thread might wake
    // another worker and leave the test asleep.
    cv.notify_all();
    cv.wait(lock, [this] { return open; });
  }
  // Returns once n transfers have arrived, which makes sure they are under way before the test
  // goes on.
  void WaitFor(int n) {
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return waiting >= n; });
  }
  void Open() {
    std::lock_guard lock(m);
    open = true;
    cv.notify_all();
  }
};

// Holds eight transfers at the gate so that the pool is full when the ninth asks. The gate is
// shared, because a worker's copy of the transfer may still hold it after this function has let
// go.
TEST_F(HttpTest, ThePoolRunsEightAtOnceAndReportsToWhoAsked) {
  auto gate = std::make_shared<Gate>();
  HttpTransfer() = [gate](const THttpRequestSpec& spec) {
    gate->Wait();
    return Answer("data of " + spec.URL);
  };
  const int32_t ok = Counter("oks"), failed = Counter("fails");
  for (int i = 0; i < 9; ++i) {
    const std::string v = "s" + std::to_string(i);
    maker.Run(scNewStream, {maker.V(v)});
    // For i = 8 no worker is free. The action doesn't queue the request: it sets LastError to 404
    // and runs the error script at once.
    maker.Run(scDownloadInBackground, {S("http://x/" + std::to_string(i)), Num(ok), Num(failed), maker.V(v)});
  }
  EXPECT_EQ(SystemValues().LastError, 404);
  EXPECT_EQ(maker.Value("fails"), 1);  // the ninth, at once
  EXPECT_EQ(THttpPool::Instance().BusyCount(), 8);
  gate->WaitFor(8);
  EXPECT_EQ(maker.Value("oks"), 0);  // nothing reports before the answers come
  gate->Open();
  // The answers are reported through this thread's event loop, so the loop below has to keep it
  // turning. The limit of 20 seconds ends the wait if a report doesn't come.
  QElapsedTimer t;
  t.start();
  while (maker.Value("oks") < 8 && t.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(maker.Value("oks"), 8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(Stream("s" + std::to_string(i)), "data of http://x/" + std::to_string(i));
  // The ninth stream exists but got no data.
  EXPECT_EQ(Stream("s8"), "");
  EXPECT_EQ(THttpPool::Instance().BusyCount(), 0);
}

// The project, its runner and its maker are destroyed while their download is still held at the
// gate. The answer then arrives for a runner that is gone, and the worker must still become free.
TEST_F(HttpTest, ABackgroundAnswerForACharacterThatWentTouchesNothing) {
  auto gate = std::make_shared<Gate>();
  HttpTransfer() = [gate](const THttpRequestSpec&) {
    gate->Wait();
    return Answer("late");
  };
  {
    TKPF other;
    TScriptRunner gone(other);
    InstallHttpActions(gone, {});
    testing::ScriptMaker m(other, gone);
    m.Run(scNewStream, {m.V("s")});
    m.Run(scDownloadInBackground, {S("http://x/late"), Num(1), Num(2), m.V("s")});
    // The worker must be inside the transfer before the scope ends, or the order of the two events
    // would be left to chance.
    gate->WaitFor(1);
  }
  gate->Open();
  QElapsedTimer t;
  t.start();
  while (THttpPool::Instance().BusyCount() > 0 && t.elapsed() < 20000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(THttpPool::Instance().BusyCount(), 0);
}

// A tiny HTTP server on the loopback address, served by the test's event loop.
class LoopbackServer : public QObject {
 public:
  // Port 0 lets the system pick a free port, which Url() then asks the server for.
  LoopbackServer() {
    EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    connect(&server, &QTcpServer::newConnection, this, [this] {
      // One signal may stand for several waiting connections, hence the loop.
      while (QTcpSocket* s = server.nextPendingConnection()) {
        connect(s, &QTcpSocket::readyRead, s, [this, s] {
          request += s->readAll();
          // A read may bring just part of the head, so the pieces are gathered until the blank
          // line that ends it. The buffer is shared by the connections, so requests must come one
          // after another.
          if (!request.contains("\r\n\r\n")) return;
          seen.push_back(request);
          const bool missing = request.startsWith("GET /missing");
          const QByteArray body = missing ? QByteArray("gone") : QByteArray("<r><served/></r>");
          s->write((missing ? "HTTP/1.1 404 Not Found\r\n" : "HTTP/1.1 200 OK\r\n") +
                   QByteArray("Content-Length: ") + QByteArray::number(body.size()) +
                   "\r\nConnection: close\r\n\r\n" + body);
          // Qt sends what is still waiting to be written before it closes the socket.
          s->disconnectFromHost();
          request.clear();
        });
      }
    });
  }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(server.serverPort()) + path;
  }
  QTcpServer server;
  QByteArray request;
  std::vector<QByteArray> seen;  // every request's head, as it came
};

// Uses the real transfer. The server lives on this same thread, so a line can finish only if
// events are handled while it waits for its answer.
TEST_F(HttpTest, RealTransfersToALoopbackServer) {
  HttpTransfer() = CurlTransfer;
  LoopbackServer server;
  const int32_t ok = Counter("oks"), failed = Counter("fails");
  maker.Run(scNewStream, {maker.V("s")});
  maker.Run(scDownloadToStream, {S(server.Url("/doc")), Num(ok), Num(failed), maker.V("s")});
  EXPECT_EQ(Stream("s"), "<r><served/></r>");
  maker.Run(scDownloadToStream, {S(server.Url("/missing")), Num(ok), Num(failed), maker.V("s")});
  EXPECT_EQ(SystemValues().LastError, 404);
  EXPECT_EQ(maker.Value("oks"), 1);
  EXPECT_EQ(maker.Value("fails"), 1);
  // Other protocols than http and https are refused: no local file is read.
  THttpRequestSpec spec;
  spec.URL = "file:///etc/passwd";
  const THttpResult local = CurlTransfer(spec);
  EXPECT_FALSE(local.Ok);
  EXPECT_TRUE(local.Body.empty());
  // An answer past the limit is a failure, not a cut answer.
  const size_t saved = MaxHttpAnswer();
  // The answer is 16 bytes long, well past a limit of 4. The limit is shared by the whole process,
  // so it is put back straight after the line.
  MaxHttpAnswer() = 4;
  maker.Run(scDownloadToStream, {S(server.Url("/doc")), Num(ok), Num(failed), maker.V("s")});
  MaxHttpAnswer() = saved;
  EXPECT_EQ(maker.Value("fails"), 2);
}

// The loopback server plays the proxy and keeps what it is sent, so the headers can be checked as
// they went over the wire.
TEST_F(HttpTest, ProxyCredentialsGoToTheProxyOnlyAndHeadersStayOneLine) {
  HttpTransfer() = CurlTransfer;
  LoopbackServer proxy;
  TSystemValues& v = SystemValues();
  // The system values belong to the whole process. They are restored before the checks, because a
  // failed ASSERT would leave the function early.
  const TSystemValues before = v;
  v.Proxy = "127.0.0.1";
  v.ProxyPort = std::to_string(proxy.server.serverPort());
  v.ProxyUsername = "user";
  v.ProxyPassword = "secret";
  const int32_t ok = Counter("oks"), failed = Counter("fails");
  maker.Run(scNewStream, {maker.V("s")});
  // The name ending in .invalid can't be resolved, so an answer proves that the request went
  // through the proxy.
  maker.Run(scDownloadToStream, {S("http://example.invalid/doc"), Num(ok), Num(failed), maker.V("s")});
  maker.Run(scLoadXMLFromText, {S("<q/>")});
  // The line break inside the action text would start a header of its own if it were sent as it
  // stands.
  maker.Run(scPostXMLToURL, {S("http://example.invalid/soap"), S("urn:A\r\nX-Injected: 1"), Num(ok), Num(failed)});
  v = before;
  EXPECT_EQ(Stream("s"), "<r><served/></r>");
  ASSERT_EQ(proxy.seen.size(), 2u);
  for (const QByteArray& head : proxy.seen) {
    EXPECT_TRUE(head.contains("Proxy-Authorization: Basic dXNlcjpzZWNyZXQ=")) << head.toStdString();
    // The leading line break matters: without it the search would also find the end of
    // "Proxy-Authorization:".
    EXPECT_FALSE(head.contains("\r\nAuthorization:")) << head.toStdString();
    EXPECT_FALSE(head.contains("\r\nX-Injected")) << head.toStdString();
  }
  // The break has been taken out and the two parts joined, so the text stays inside the one
  // header.
  EXPECT_TRUE(proxy.seen[1].contains("SOAPAction: \"urn:AX-Injected: 1\""));
}

}  // namespace
}  // namespace tuvo
