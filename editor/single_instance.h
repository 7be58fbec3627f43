// Keeps a second copy of the same program file from opening beside a running one:
// the second start hands its command line to the first copy and ends. Copies
// under another file name do not see each other.
#pragma once

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>

namespace tuvo {
namespace platform {
class NamedLock;
class WindowEndpoint;
}  // namespace platform

class TRVSingleInstance : public QObject {
  Q_OBJECT
 public:
  // name: the program's own file name without its folder. One guard per process
  // (a second one throws std::logic_error "Only one instance is allowed").
  explicit TRVSingleInstance(std::string name, QObject* parent = nullptr);
  ~TRVSingleInstance() override;

  // The check. True: this copy runs (it is the first, or the guard cannot work
  // here). False: another copy runs and has been handed arguments (or could not
  // be reached); this copy ends.
  bool Loaded(const QStringList& arguments);

  // In the first copy: a later start's command line (without the program name).
  std::function<void(const QStringList& arguments)> OnOtherInstance;
  // In a second copy, in place of handing over: called with the arguments.
  std::function<void(const QStringList& arguments)> OnAlreadyRunning;

  // Whether this copy holds the guard.
  bool IsFirst() const;

 private:
  void AlreadyRunning(const QStringList& arguments);
  void Received(int64_t senderPid);

  std::string name_;
  std::unique_ptr<platform::NamedLock> lock_;
  std::unique_ptr<platform::WindowEndpoint> endpoint_;
};

}  // namespace tuvo
