/*
 * Lets the first copy of a program run and makes a later one hand over its arguments. Loaded has
 * to run first: it takes a named lock, and the copy that gets it opens a message endpoint titled
 * after the same name. A copy that finds the lock held writes its arguments to a file named after
 * its process id and posts that id, from which the first copy finds, reads and removes the file
 * before calling OnOtherInstance.
 */
#include "editor/single_instance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <stdexcept>
#include <unistd.h>

#include "platform/named_lock.h"
#include "platform/runtime_folder.h"
#include "platform/window_messages.h"

namespace tuvo {
namespace {

TRVSingleInstance* g_instance = nullptr;

// A private message of the guard: lParam is the sending process's id, whose
// arguments wait in a file of the user's runtime folder.
constexpr uint32_t kHandOverMessage = platform::kWmUser + 1;
constexpr qint64 kMaxHandOverBytes = 1 << 20;

std::string EndpointTitle(const std::string& name) { return "TRVSingleInstance " + name; }

// Sender and receiver both build the path here, so name and pid must match on both sides; it is
// empty without a runtime folder.
QString HandOverFile(const std::string& name, int64_t pid) {
  const std::string dir = platform::UserRuntimeFolder();
  if (dir.empty()) return {};
  return QString::fromStdString(dir + "/" +
                                platform::RuntimeFileName("args-" + std::to_string(pid) + "-", name, false));
}

}  // namespace

TRVSingleInstance::TRVSingleInstance(std::string name, QObject* parent) : QObject(parent), name_(std::move(name)) {
  if (g_instance) throw std::logic_error("Only one instance is allowed");
  g_instance = this;
}

TRVSingleInstance::~TRVSingleInstance() {
  if (g_instance == this) g_instance = nullptr;
}

bool TRVSingleInstance::IsFirst() const { return lock_ && lock_->Acquired(); }

bool TRVSingleInstance::Loaded(const QStringList& arguments) {
  lock_ = std::make_unique<platform::NamedLock>(name_);
  if (!lock_->Acquired()) {
    if (!platform::NamedLock::IsHeld(name_)) return true;  // no runtime folder: run without the guard
    AlreadyRunning(arguments);
    return false;
  }
  endpoint_ = std::make_unique<platform::WindowEndpoint>(EndpointTitle(name_));
  endpoint_->SetHandler([this](uint32_t msg, int64_t, int64_t lParam) {
    if (msg == kHandOverMessage) Received(lParam);
  });
  return true;
}

void TRVSingleInstance::AlreadyRunning(const QStringList& arguments) {
  if (OnAlreadyRunning) {
    OnAlreadyRunning(arguments);
    return;
  }
  const int64_t pid = ::getpid();
  const QString path = HandOverFile(name_, pid);
  if (path.isEmpty()) return;
  {
    // The inner block closes the file before the message is posted, so the receiver finds it
    // complete.
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // A command-line argument cannot contain a null character, so spaces survive: "a b" and "c"
    // come back as two arguments.
    f.write(arguments.join(QChar(0)).toUtf8());
  }
  // The first copy may still be starting: give it a moment to listen.
  const std::string title = EndpointTitle(name_);
  QDeadlineTimer deadline(3000);
  while (!platform::PostWindowMessage(title, kHandOverMessage, 0, pid)) {
    if (deadline.hasExpired()) {
      // After three seconds without a listener nobody will collect the file, so the sender removes
      // it.
      QFile::remove(path);
      return;
    }
    QThread::msleep(50);
  }
}

void TRVSingleInstance::Received(int64_t senderPid) {
  if (senderPid <= 0) return;
  QFile f(HandOverFile(name_, senderPid));
  if (!f.open(QIODevice::ReadOnly)) return;
  const QByteArray bytes = f.read(kMaxHandOverBytes);
  f.close();
  f.remove();
  QStringList arguments = QString::fromUtf8(bytes).split(QChar(0));
  // Splitting empty text yields one empty string, which here means no arguments.
  if (arguments.size() == 1 && arguments[0].isEmpty()) arguments.clear();
  if (OnOtherInstance) OnOtherInstance(arguments);
}

}  // namespace tuvo
