/*
 * Tests messages sent between windows of different processes by title, over Unix sockets in a
 * private runtime folder, and the named locks kept in the same folder. Posting returns once a
 * message is handed over; the receiver's handler and signals run later from its event loop, so
 * tests post first and then wait with WaitFor. Several tests fork, or build sockets and lock files
 * by hand, to play other processes that are alive, killed or still starting. The folder comes from
 * the environment, so the fixture sets that before any endpoint or lock is made.
 */
#include "platform/window_messages.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/file.h>
#include <sys/un.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdlib>
#include <climits>
#include <cstring>
#include <memory>
#include <tuple>
#include <vector>

#include <filesystem>
#include <fstream>

#include "platform/named_lock.h"
#include "platform/runtime_folder.h"

namespace tuvo::platform {
namespace {

using Message = std::tuple<uint32_t, int64_t, int64_t>;

// Each test runs with a runtime folder of its own and an application object.
class ProcessMessagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    old_ = old ? old : "";
    runtime_ = dir_.path().toStdString() + "/run";
    ASSERT_EQ(mkdir(runtime_.c_str(), 0700), 0);
    setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    if (!QCoreApplication::instance()) {
      // QCoreApplication keeps a reference to argc and uses argv for as long as it lives, so these
      // must outlast this method.
      static int argc = 1;
      static char name[] = "platform_tests";
      static char* argv[] = {name, nullptr};
      app_ = std::make_unique<QCoreApplication>(argc, argv);
    }
  }
  void TearDown() override {
    // The application goes after the test body's own endpoints, which are local to the body and
    // already destroyed here.
    app_.reset();
    setenv("XDG_RUNTIME_DIR", old_.c_str(), 1);
  }
  // Runs the event loop until done() or five seconds passed.
  template <class F>
  bool WaitFor(F done) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asking once more lets a condition count that was met in the last round before the time ran
    // out.
    return done();
  }
  QTemporaryDir dir_;
  std::string old_, runtime_;
  std::unique_ptr<QCoreApplication> app_;
};

TEST_F(ProcessMessagesTest, RuntimeFolderIsPrivate) {
  std::string dir = UserRuntimeFolder();
  EXPECT_EQ(dir, runtime_ + "/screen-tuvo");
  struct stat st {};
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Opened up by someone: closed again.
  chmod(dir.c_str(), 0777);
  // Asking for the folder is what repairs it: the call returns the same path and sets the mode
  // back to 0700.
  EXPECT_EQ(UserRuntimeFolder(), dir);
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// Without a runtime folder, locks and sockets live in the private temporary folder,
// not under a name anyone could take first in the shared one.
TEST_F(ProcessMessagesTest, WithoutARuntimeFolderThePrivateTemporaryFolderServes) {
  const char* oldTmp = std::getenv("TMPDIR");
  const std::string savedTmp = oldTmp ? oldTmp : "";
  const std::string tmp = dir_.path().toStdString() + "/tmp";
  ASSERT_EQ(mkdir(tmp.c_str(), 0755), 0);
  // The trailing slash must not show up doubled in the path compared below.
  setenv("TMPDIR", (tmp + "/").c_str(), 1);
  unsetenv("XDG_RUNTIME_DIR");
  const std::string dir = UserRuntimeFolder();
  // The folder name carries the effective user id, so different users get different folders below
  // the same temporary one.
  EXPECT_EQ(dir, tmp + "/tuvo-" + std::to_string(geteuid()));
  struct stat st {};
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  {
    WindowEndpoint e("Without Runtime");
    EXPECT_TRUE(e.IsListening());
    EXPECT_TRUE(FindWindowByTitle("Without Runtime"));
  }
  setenv("TMPDIR", savedTmp.c_str(), 1);
  // An unset variable was saved as empty text, so it is removed again and not left set to nothing.
  if (savedTmp.empty()) unsetenv("TMPDIR");
}

// The files of a lock or an endpoint are gone once it is; asking about a lock leaves
// none, and one a killed holder left goes at the next look.
TEST_F(ProcessMessagesTest, NothingStaysInTheFolderOnceLocksAndEndpointsAreGone) {
  // This call also creates the folder, which must exist before entries() can list it.
  const std::string dir = UserRuntimeFolder();
  auto entries = [&] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
    return names;
  };
  {
    NamedLock lock("TUVOSSCRSemaphore");
    ASSERT_TRUE(lock.Acquired());
    WindowEndpoint e("Screen Tuvo Viewer");
    ASSERT_TRUE(e.IsListening());
    EXPECT_EQ(entries().size(), 3u);  // the lock, the endpoint's socket and its lock
  }
  EXPECT_EQ(entries(), std::vector<std::string>{});
  EXPECT_FALSE(NamedLock::IsHeld("Nobody"));
  EXPECT_EQ(entries(), std::vector<std::string>{});

  const std::string left = dir + "/" + RuntimeFileName("lock-", "Crashed", false);
  // The temporary stream closes at the end of the statement. What stays is a file with no lock on
  // it, so IsHeld answers by the lock and not by whether the file exists.
  std::ofstream(left).put('x');
  EXPECT_FALSE(NamedLock::IsHeld("Crashed"));
  EXPECT_EQ(entries(), std::vector<std::string>{});
  {
    NamedLock again("Crashed");
    EXPECT_TRUE(again.Acquired());
    EXPECT_TRUE(NamedLock::IsHeld("Crashed"));
    // A second lock object is refused even within the same process, so the lock also keeps two
    // parts of one program apart.
    NamedLock second("Crashed");
    EXPECT_FALSE(second.Acquired());
  }
  EXPECT_EQ(entries(), std::vector<std::string>{});
}

TEST_F(ProcessMessagesTest, LinkInPlaceOfTheRuntimeFolderIsRefused) {
  std::string target = runtime_ + "/elsewhere";
  // The target is a private folder of the same user, so only the link itself can be the reason for
  // the refusal. An empty path is the sign of failure, and endpoints and locks then report that
  // they do not work instead of using another place.
  ASSERT_EQ(mkdir(target.c_str(), 0700), 0);
  ASSERT_EQ(symlink(target.c_str(), (runtime_ + "/screen-tuvo").c_str()), 0);
  EXPECT_EQ(UserRuntimeFolder(), "");
  WindowEndpoint e("Refused");
  EXPECT_FALSE(e.IsListening());
  EXPECT_FALSE(NamedLock("X").Acquired());
}

TEST_F(ProcessMessagesTest, TwoEndpointsExchangeMessages) {
  WindowEndpoint host("Screen Tuvo Viewer"), second("ZEMI_GAGAH0");
  ASSERT_TRUE(host.IsListening());
  ASSERT_TRUE(second.IsListening());
  std::vector<Message> atHost, atSecond;
  // One endpoint is watched through its signal and the other through its handler, so both ways of
  // delivery are covered.
  QObject::connect(&host, &WindowEndpoint::messageReceived, [&](quint32 m, qint64 w, qint64 l) {
    atHost.emplace_back(m, w, l);
  });
  second.SetHandler([&](uint32_t m, int64_t w, int64_t l) { atSecond.emplace_back(m, w, l); });
  int closes = 0;
  QObject::connect(&second, &WindowEndpoint::closeRequested, [&] { ++closes; });

  EXPECT_TRUE(FindWindowByTitle("screen tuvo viewer"));  // titles ignore letter case
  EXPECT_TRUE(FindWindowByTitle("ZEMI_GAGAH0"));
  EXPECT_FALSE(FindWindowByTitle("ZEMI_GAGAH1"));
  EXPECT_TRUE(PostWindowMessage("ZEMI_GAGAH0", kWmUser, 128, 3));
  EXPECT_TRUE(PostWindowMessage("ZEMI_GAGAH0", kWmUser, 130, 130));
  EXPECT_TRUE(PostWindowMessage("Screen Tuvo Viewer", kWmUser, 61536, -1));
  // A close message arrives twice over: as an ordinary message with kWmClose and two zeros, and as
  // the closeRequested signal. That is why three messages are expected at the second endpoint
  // after two posts.
  EXPECT_TRUE(PostCloseMessage("zemi_gagah0"));
  // Posting to a title nobody owns returns false, so the sender learns that there was no receiver.
  EXPECT_FALSE(PostWindowMessage("ZEMI_GAGAH1", kWmUser, 1, 1));
  ASSERT_TRUE(WaitFor([&] { return atSecond.size() == 3 && atHost.size() == 1; }));
  EXPECT_EQ(atSecond, (std::vector<Message>{{kWmUser, 128, 3}, {kWmUser, 130, 130}, {kWmClose, 0, 0}}));
  EXPECT_EQ(atHost, (std::vector<Message>{{kWmUser, 61536, -1}}));
  EXPECT_EQ(closes, 1);
}

// Another process posts through the socket.
TEST_F(ProcessMessagesTest, MessagesFromAnotherProcessArrive) {
  WindowEndpoint host("Host Title");
  ASSERT_TRUE(host.IsListening());
  std::vector<Message> got;
  host.SetHandler([&](uint32_t m, int64_t w, int64_t l) { got.emplace_back(m, w, l); });
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  // The child must leave through _exit, or it would run the parent's destructors and remove the
  // socket and folder still in use.
  if (pid == 0) {
    bool ok = FindWindowByTitle("HOST TITLE") && !FindWindowByTitle("Nobody") &&
              PostWindowMessage("Host Title", kWmUser, 131, 131) &&
              PostWindowMessage("host title", kWmUser, -5, INT64_MIN) && PostCloseMessage("Host Title");
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  // The parent does not run its event loop while it waits here, so the child's posts have to
  // succeed without any answer from the receiver.
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ASSERT_TRUE(WaitFor([&] { return got.size() == 3; }));
  // The negative number and INT64_MIN show that both parameters cross as full signed 64-bit
  // values, and in the order they were posted.
  EXPECT_EQ(got, (std::vector<Message>{{kWmUser, 131, 131}, {kWmUser, -5, INT64_MIN}, {kWmClose, 0, 0}}));
}

TEST_F(ProcessMessagesTest, ABurstOfPostsToOurOwnEndpointArrivesInOrder) {
  WindowEndpoint e("Self");
  std::vector<int64_t> got;
  e.SetHandler([&](uint32_t, int64_t w, int64_t) { got.push_back(w); });
  // All 500 posts are made before the loop runs once, so none of them may wait for the receiver to
  // read.
  for (int i = 0; i < 500; ++i) ASSERT_TRUE(PostWindowMessage("Self", kWmUser, i, 0));
  EXPECT_TRUE(got.empty());  // posted, not sent: nothing runs before the event loop
  ASSERT_TRUE(WaitFor([&] { return got.size() == 500; }));
  for (int i = 0; i < 500; ++i) EXPECT_EQ(got[i], i);
}

TEST_F(ProcessMessagesTest, HandlerMayDeleteItsEndpoint) {
  auto e = std::make_unique<WindowEndpoint>("Closing");
  int calls = 0;
  e->SetHandler([&](uint32_t, int64_t, int64_t) {
    // The count is raised before the reset because destroying the endpoint may also destroy the
    // handler that is running, and its captures with it.
    ++calls;
    e.reset();
  });
  ASSERT_TRUE(PostCloseMessage("Closing"));
  ASSERT_TRUE(PostCloseMessage("Closing"));
  ASSERT_TRUE(WaitFor([&] { return !e; }));
  // The second close message was already posted when the endpoint went away. This extra round
  // gives it the chance to arrive, and the count of 1 shows that it was dropped.
  QCoreApplication::processEvents();
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(FindWindowByTitle("Closing"));
}

TEST_F(ProcessMessagesTest, TitleIsTakenOnceAndFreedWithItsEndpoint) {
  auto first = std::make_unique<WindowEndpoint>("Deskling");
  ASSERT_TRUE(first->IsListening());
  WindowEndpoint second("DESKLING");
  EXPECT_FALSE(second.IsListening());
  first.reset();
  EXPECT_FALSE(FindWindowByTitle("Deskling"));
  // The refused endpoint does not take over by itself when the title becomes free; it has to ask
  // again with SetTitle.
  EXPECT_TRUE(second.SetTitle("Deskling"));
  EXPECT_TRUE(FindWindowByTitle("Deskling"));
}

TEST_F(ProcessMessagesTest, SetTitleMovesTheEndpoint) {
  WindowEndpoint e("Old Title");
  WindowEndpoint other("Taken");
  ASSERT_TRUE(e.IsListening());
  // A failed move changes nothing: the new title has to be won before the old one is given up, or
  // the endpoint would end up with neither.
  EXPECT_FALSE(e.SetTitle("Taken"));
  EXPECT_TRUE(FindWindowByTitle("Old Title"));  // still under the old one
  EXPECT_TRUE(e.SetTitle("New Title"));
  EXPECT_FALSE(FindWindowByTitle("Old Title"));
  EXPECT_TRUE(FindWindowByTitle("New Title"));
  EXPECT_EQ(e.Title(), "New Title");
}

TEST_F(ProcessMessagesTest, LongAndOddTitlesWork) {
  // With 300 characters the title is longer than a socket path or a single file name may be on
  // Linux, so it cannot be used as it stands.
  std::string longTitle(300, 'x');
  std::string odd = "a/b\\c d\xe9\n";
  WindowEndpoint a(longTitle), b(odd);
  ASSERT_TRUE(a.IsListening());
  ASSERT_TRUE(b.IsListening());
  std::vector<Message> got;
  a.SetHandler([&](uint32_t m, int64_t w, int64_t l) { got.emplace_back(m, w, l); });
  // A title one character shorter must not be found, so a shortened name still has to tell long
  // titles with the same beginning apart.
  EXPECT_FALSE(FindWindowByTitle(std::string(299, 'x')));
  EXPECT_TRUE(FindWindowByTitle(odd));
  EXPECT_TRUE(PostWindowMessage(longTitle, 7, 8, 9));
  ASSERT_TRUE(WaitFor([&] { return got.size() == 1; }));
  EXPECT_EQ(got[0], Message(7, 8, 9));
}

// Raw bytes to an endpoint's socket, as another process would send them.
void SendRaw(const std::string& title, const std::string& bytes) {
  std::string path = UserRuntimeFolder() + "/w-" + RuntimeFileName("", title, true);
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, path.c_str());
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(fd);
}

TEST_F(ProcessMessagesTest, FrameLayoutAndGarbageFromAPeer) {
  WindowEndpoint e("Target");
  std::vector<Message> got;
  e.SetHandler([&](uint32_t m, int64_t w, int64_t l) { got.emplace_back(m, w, l); });
  // The 17 bytes are 8 of magic, 2 of length and 7 of rubbish. The length reads as 65535, and the
  // endpoint must go on working after it.
  SendRaw("Target", std::string("TUVOMSG1\xff\xffrubbish", 17));  // title length beyond the limit
  SendRaw("Target", "NOTMAGIC and more bytes");
  // "TUVOMSG1", UInt16 title length, title, UInt32 msg, Int64 wParam, Int64 lParam.
  std::string frame = std::string("TUVOMSG1") + std::string("\x06\x00", 2) + "target" +
                      std::string("\x00\x04\x00\x00", 4) + std::string("\x80\x00\x00\x00\x00\x00\x00\x00", 8) +
                      std::string("\xfe\xff\xff\xff\xff\xff\xff\xff", 8);
  // Numbers are little-endian: 00 04 00 00 is 0x400, which is kWmUser, 0x80 is 128, and fe
  // followed by ff bytes is -2. The frame has 8 + 2 + 6 + 20 = 36 bytes, so the cut copy of 20
  // ends right after the message number and must not be delivered.
  SendRaw("Target", frame + frame.substr(0, 20));  // one whole frame and a cut one
  // Here substr(16) is the part after the title, so this frame is complete and well formed and is
  // dropped only because the title is not the endpoint's.
  SendRaw("Target", std::string("TUVOMSG1\x05\x00Other", 15) + frame.substr(16));  // another title
  ASSERT_TRUE(WaitFor([&] { return got.size() == 1; }));
  EXPECT_EQ(got[0], Message(kWmUser, 128, -2));
  // One more round lets a wrongly accepted frame show up before the count is checked again.
  QCoreApplication::processEvents();
  EXPECT_EQ(got.size(), 1u);
}

TEST_F(ProcessMessagesTest, SocketOfADeadProcessIsCleanedUp) {
  // What a killed process leaves: its socket file, bound but no longer listening.
  std::string path = UserRuntimeFolder() + "/w-" + RuntimeFileName("", "Crashed", true);
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, path.c_str());
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // Closing a bound Unix socket does not remove its file, so the path stays behind and connecting
  // to it is refused.
  close(fd);
  ASSERT_EQ(access(path.c_str(), F_OK), 0);
  EXPECT_FALSE(FindWindowByTitle("Crashed"));
  // The lookup itself removed the dead file, so no separate cleaning step is needed before the
  // title can be used again.
  EXPECT_NE(access(path.c_str(), F_OK), 0);
  EXPECT_FALSE(PostWindowMessage("Crashed", 1, 1, 1));
  WindowEndpoint e("Crashed");
  EXPECT_TRUE(e.IsListening());
}

TEST_F(ProcessMessagesTest, NamedLockIsExclusive) {
  NamedLock a("TUVOSSCRSemaphore");
  ASSERT_TRUE(a.Acquired());
  EXPECT_TRUE(NamedLock::IsHeld("TUVOSSCRSemaphore"));
  EXPECT_FALSE(NamedLock::IsHeld("tuvosscrsemaphore"));  // names keep their case
  NamedLock b("TUVOSSCRSemaphore");
  EXPECT_FALSE(b.Acquired());
  // Release frees the lock while its object lives on. The refused lock b does not pick it up, so a
  // new object has to be made.
  a.Release();
  EXPECT_FALSE(NamedLock::IsHeld("TUVOSSCRSemaphore"));
  NamedLock c("TUVOSSCRSemaphore");
  EXPECT_TRUE(c.Acquired());
}

// A child holds the lock, then is killed: the lock goes with it.
TEST_F(ProcessMessagesTest, NamedLockHeldByAChildIsFreedWhenItIsKilled) {
  // toParent tells the parent when the lock is taken. Nothing is ever written to toChild, so the
  // child's read blocks and keeps the lock held.
  int toParent[2], toChild[2];
  ASSERT_EQ(pipe(toParent), 0);
  ASSERT_EQ(pipe(toChild), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    NamedLock lock("EditorInstance");
    char c = lock.Acquired() ? 'y' : 'n';
    if (write(toParent[1], &c, 1) != 1) _exit(1);
    if (read(toChild[0], &c, 1) < 0) _exit(1);  // held until killed
    _exit(0);
  }
  char c = 0;
  // Waiting for the byte makes sure the child has tried for the lock before the parent looks at
  // it.
  ASSERT_EQ(read(toParent[0], &c, 1), 1);
  EXPECT_EQ(c, 'y');
  EXPECT_TRUE(NamedLock::IsHeld("EditorInstance"));
  EXPECT_FALSE(NamedLock("EditorInstance").Acquired());
  // SIGKILL lets no destructor run, so the lock can only be freed by the system as the process
  // ends.
  kill(pid, SIGKILL);
  int status = 0;
  // The child has to be gone before the next check, or its lock might still be held.
  waitpid(pid, &status, 0);
  EXPECT_FALSE(NamedLock::IsHeld("EditorInstance"));
  EXPECT_TRUE(NamedLock("EditorInstance").Acquired());
  for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) close(fd);
}

// The socket and lock file names of one shared endpoint, as a process pid would make them.
std::pair<std::string, std::string> SharedFiles(const std::string& title, const std::string& tag) {
  const std::string base = RuntimeFileName("", title, true) + "." + tag;
  return {UserRuntimeFolder() + "/w-" + base, UserRuntimeFolder() + "/l-" + base};
}

// Returns the open descriptor, which the caller must close, or -1 on failure. Without listening,
// the file exists but refuses connections, which looks the same for a dead owner and for one still
// starting.
int BoundSocket(const std::string& path, bool listening) {
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, path.c_str());
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return -1;
  if (listening && listen(fd, 8) != 0) return -1;
  return fd;
}

TEST_F(ProcessMessagesTest, SharedTitleHasAnEndpointPerOwnerAndEveryOneHearsAMessage) {
  auto a = std::make_unique<WindowEndpoint>("ZEMI_GAGAH1", TitleSharing::Shared);
  WindowEndpoint b("zemi_gagah1", TitleSharing::Shared);
  ASSERT_TRUE(a->IsListening());
  ASSERT_TRUE(b.IsListening());
  int gotA = 0, gotB = 0;
  // Only messages with 130 as the first parameter are counted, so the sums below give the number
  // of posts that reached each owner.
  a->SetHandler([&](uint32_t, int64_t w, int64_t) { gotA += w == 130; });
  b.SetHandler([&](uint32_t, int64_t w, int64_t) { gotB += w == 130; });

  // A third owner in another process: a child listening on a shared socket of its own.
  const auto [sock, lock] = SharedFiles("ZEMI_GAGAH1", "ffff.1");
  int toParent[2];
  ASSERT_EQ(pipe(toParent), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int lf = open(lock.c_str(), O_RDWR | O_CREAT, 0600);
    // The lock is taken before the socket appears. In the other order a sender could find a socket
    // without a held lock and clear it away as a dead one.
    if (lf < 0 || flock(lf, LOCK_EX) != 0) _exit(1);
    int fd = BoundSocket(sock, true);
    char c = fd >= 0 ? 'y' : 'n';
    if (write(toParent[1], &c, 1) != 1) _exit(1);
    int conn = accept(fd, nullptr, nullptr);
    char frame[64];
    // The loop reads until the sender closes the connection. A whole frame is 10 + 11 + 20 = 41
    // bytes, which fits the buffer, and the first parameter starts 4 bytes after the title, at 25.
    ssize_t n = 0, got;
    while ((got = read(conn, frame + n, sizeof frame - size_t(n))) > 0) n += got;
    // "TUVOMSG1", title length 11, the title, msg, wParam 130.
    c = n == 10 + 11 + 20 && std::memcmp(frame, "TUVOMSG1", 8) == 0 && frame[10 + 11 + 4] == char(130) ? 'm' : 'x';
    if (write(toParent[1], &c, 1) != 1) _exit(1);
    // Leaving this way removes neither file, while the system frees the lock. That is the state of
    // an owner that died.
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(toParent[0], &c, 1), 1);
  // Posting before the child listens would miss it, so the test stops here if the child could not
  // set up its socket.
  ASSERT_EQ(c, 'y');
  EXPECT_TRUE(PostWindowMessage("ZEMI_GAGAH1", kWmUser, 130, 130));
  ASSERT_EQ(read(toParent[0], &c, 1), 1);
  EXPECT_EQ(c, 'm');
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WaitFor([&] { return gotA == 1 && gotB == 1; }));
  // The child is gone: its leftovers are cleared by the next post, which still reaches
  // the owners that live.
  EXPECT_TRUE(PostWindowMessage("ZEMI_GAGAH1", kWmUser, 130, 130));
  EXPECT_NE(access(sock.c_str(), F_OK), 0);
  EXPECT_NE(access(lock.c_str(), F_OK), 0);
  ASSERT_TRUE(WaitFor([&] { return gotA == 2 && gotB == 2; }));
  // One owner leaving takes only its own socket.
  a.reset();
  EXPECT_TRUE(FindWindowByTitle("ZEMI_GAGAH1"));
  EXPECT_TRUE(PostWindowMessage("ZEMI_GAGAH1", kWmUser, 130, 130));
  ASSERT_TRUE(WaitFor([&] { return gotB == 3; }));
  close(toParent[0]);
  close(toParent[1]);
}

TEST_F(ProcessMessagesTest, DeadSharedOwnerBlocksNothing) {
  // A killed process leaves its socket bound but not listening, and a lock no one holds.
  const auto [sock, lock] = SharedFiles("Phoenix", "4d2.1");
  int fd = BoundSocket(sock, false);
  ASSERT_GE(fd, 0);
  close(fd);
  // Opened and closed at once, the lock file exists but nobody holds it.
  close(open(lock.c_str(), O_RDWR | O_CREAT, 0600));
  EXPECT_FALSE(FindWindowByTitle("Phoenix"));
  EXPECT_NE(access(sock.c_str(), F_OK), 0);
  EXPECT_NE(access(lock.c_str(), F_OK), 0);
  EXPECT_FALSE(PostWindowMessage("Phoenix", kWmUser, 130, 130));
  WindowEndpoint next("Phoenix", TitleSharing::Shared);
  ASSERT_TRUE(next.IsListening());
  EXPECT_TRUE(FindWindowByTitle("Phoenix"));

  // A socket that refuses while its owner still holds the lock (it is about to listen)
  // is left alone.
  const auto [busy, busyLock] = SharedFiles("Phoenix", "4d3.1");
  int held = open(busyLock.c_str(), O_RDWR | O_CREAT, 0600);
  // A lock from flock belongs to the open file and not to the process, so it also holds against a
  // second opening of the file in this same process.
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  fd = BoundSocket(busy, false);
  ASSERT_GE(fd, 0);
  // The post succeeds because the living endpoint receives it; the socket that refuses must not
  // turn the result into a failure.
  EXPECT_TRUE(PostWindowMessage("Phoenix", kWmUser, 1, 1));
  // Only the held lock sets this socket apart from the dead one above, and it is enough to keep
  // the file in place.
  EXPECT_EQ(access(busy.c_str(), F_OK), 0);
  close(fd);
  close(held);
}

TEST_F(ProcessMessagesTest, SharedAndExclusiveOwnersOfATitleAreBothReached) {
  WindowEndpoint exclusive("Screen Tuvo Viewer");
  // An exclusive owner keeps out a second exclusive one but not a shared one, so both can listen
  // under the same title.
  WindowEndpoint shared("Screen Tuvo Viewer", TitleSharing::Shared);
  ASSERT_TRUE(exclusive.IsListening());
  ASSERT_TRUE(shared.IsListening());
  int closes = 0;
  QObject::connect(&exclusive, &WindowEndpoint::closeRequested, [&] { ++closes; });
  QObject::connect(&shared, &WindowEndpoint::closeRequested, [&] { ++closes; });
  EXPECT_TRUE(PostCloseMessage("screen tuvo viewer"));
  // A single post must reach both owners, so the shared counter has to come to 2.
  ASSERT_TRUE(WaitFor([&] { return closes == 2; }));
  // A shared endpoint moves to another title and leaves the old one to the others.
  EXPECT_TRUE(shared.SetTitle("ZEMI_GAGAH0"));
  EXPECT_TRUE(FindWindowByTitle("ZEMI_GAGAH0"));
  EXPECT_TRUE(FindWindowByTitle("Screen Tuvo Viewer"));
}

}  // namespace
}  // namespace tuvo::platform
