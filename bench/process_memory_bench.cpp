// What a character process costs in memory on a virtual X screen, against the plainest
// Qt program that walks one small window (bench/reference/naive_qt_window.cpp), both
// started in the same run and left to settle.
// Targets: the demo character's RSS and PSS within 1.15 x of that program's, and each
// further character process (five started one after another) at most 5 MB of PSS.
// What a further process adds is counted two ways: the growth of the summed PSS (which
// also moves with the shares of pages that other programs on the machine map, Qt's
// libraries above all) and, where /proc/<pid>/pagemap shows page frames (root), the
// pages of the new process that no earlier character process maps.
// TUVO_MEMORY_SETTLE_SECONDS changes the settling time (10 s).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "bench/bench_xvfb.h"

namespace tuvo {
namespace {

const QString kPlayer = TUVO_BINARY_DIR "/player/tuvo";
const QString kDemo = TUVO_BINARY_DIR "/bin/demo.kpf";
const QString kNaive = TUVO_BINARY_DIR "/bench/naive_qt_window";

struct Memory {
  long rssKb = 0;
  long pssKb = 0;
  long privateKb = 0;  // Private_Clean + Private_Dirty: pages no other process maps
  bool ok = false;
};

Memory MemoryOf(qint64 pid) {
  Memory m;
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::map<std::string, long> field;
  for (std::string name; rollup >> name;) {
    long kb = 0;
    if (rollup >> kb) field[name] = kb;
    rollup.clear();
    rollup.ignore(1 << 20, '\n');
  }
  m.ok = field.count("Rss:") != 0;
  m.rssKb = field["Rss:"];
  m.pssKb = field["Pss:"];
  m.privateKb = field["Private_Clean:"] + field["Private_Dirty:"];
  return m;
}

double Mb(long kb) { return double(kb) / 1024.0; }

// The demo loads the sound libraries with its first jump's sound: said beside the numbers.
bool SoundLoaded(qint64 pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  for (std::string line; std::getline(maps, line);)
    if (line.find("libSDL2_mixer") != std::string::npos) return true;
  return false;
}

const char* SoundNote(qint64 pid) { return SoundLoaded(pid) ? " (has played a sound: sound libraries loaded)" : ""; }

// The page frames a process has resident; empty when pagemap hides them (not root).
std::unordered_set<uint64_t> PageFrames(qint64 pid) {
  std::unordered_set<uint64_t> frames;
  const std::string base = "/proc/" + std::to_string(pid);
  const int fd = ::open((base + "/pagemap").c_str(), O_RDONLY);
  if (fd < 0) return frames;
  const long page = ::sysconf(_SC_PAGESIZE);
  std::ifstream maps(base + "/maps");
  std::vector<uint64_t> entries;
  for (std::string line; std::getline(maps, line);) {
    unsigned long long from = 0, to = 0;
    if (std::sscanf(line.c_str(), "%llx-%llx", &from, &to) != 2 || to <= from) continue;
    if (line.find("[vsyscall]") != std::string::npos) continue;
    entries.resize(size_t((to - from) / uint64_t(page)));
    const off_t at = off_t(from / uint64_t(page) * sizeof(uint64_t));
    const ssize_t got = ::pread(fd, entries.data(), entries.size() * sizeof(uint64_t), at);
    for (ssize_t i = 0; i < got / ssize_t(sizeof(uint64_t)); ++i) {
      const uint64_t e = entries[size_t(i)];
      const uint64_t frame = e & ((uint64_t{1} << 55) - 1);
      if ((e >> 63) != 0 && frame != 0) frames.insert(frame);
    }
  }
  ::close(fd);
  return frames;
}

class Processes {
 public:
  explicit Processes(std::string display) : display_(std::move(display)) {}
  ~Processes() {
    for (auto& p : running_) Stop(*p);
  }

  QProcess* Start(const QString& program, const QStringList& args) {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", QString::fromStdString(display_));
    env.insert("QT_QPA_PLATFORM", "xcb");
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->setStandardOutputFile(QProcess::nullDevice());
    p->start(program, args);
    if (!p->waitForStarted(5000)) return nullptr;
    running_.push_back(std::move(p));
    return running_.back().get();
  }

  void StopAll() {
    for (auto& p : running_) Stop(*p);
    running_.clear();
  }

 private:
  static void Stop(QProcess& p) {
    if (p.state() == QProcess::NotRunning) return;
    ::kill(pid_t(p.processId()), SIGTERM);
    if (!p.waitForFinished(5000)) {
      p.kill();
      p.waitForFinished(5000);
    }
  }

  std::string display_;
  std::vector<std::unique_ptr<QProcess>> running_;
};

bool Alive(QProcess* p) { return p && p->state() == QProcess::Running; }

// The demo and the naive program side by side: what one character costs over Qt's floor.
bool CompareWithTheFloor(const std::string& display, int settle) {
  Processes run(display);
  QProcess* naive = run.Start(kNaive, {});
  QProcess* demo = run.Start(kPlayer, {kDemo});
  QThread::sleep(static_cast<unsigned long>(settle));
  if (!Alive(naive) || !Alive(demo)) {
    std::printf("memory of one character: a program ended early\n");
    return false;
  }
  const Memory floor = MemoryOf(naive->processId());
  const Memory ours = MemoryOf(demo->processId());
  if (!floor.ok || !ours.ok) {
    std::printf("memory of one character: /proc/<pid>/smaps_rollup is not readable\n");
    return false;
  }
  std::printf("naive Qt window: RSS %.1f MB, PSS %.1f MB, private %.1f MB\n", Mb(floor.rssKb), Mb(floor.pssKb),
              Mb(floor.privateKb));
  std::printf("demo character:  RSS %.1f MB, PSS %.1f MB, private %.1f MB%s\n", Mb(ours.rssKb), Mb(ours.pssKb),
              Mb(ours.privateKb), SoundNote(demo->processId()));
  std::printf("   RSS ratio %.2f (target <= 1.15), PSS ratio %.2f (target <= 1.15), private ratio %.2f\n",
              double(ours.rssKb) / double(floor.rssKb), double(ours.pssKb) / double(floor.pssKb),
              double(ours.privateKb) / double(floor.privateKb));
  return true;
}

// Five demo processes started one after another: what each further one adds, summed
// over all of them (a page shared with the first costs nothing extra).
bool FurtherProcesses(const std::string& display, int settle) {
  constexpr int kCount = 5;
  Processes run(display);
  std::vector<QProcess*> demos;
  Memory before;
  double pssAdded = 0, privateOwn = 0, newOwn = 0;
  std::unordered_set<uint64_t> earlier;  // page frames of the processes started before
  bool framesShown = true;
  for (int i = 1; i <= kCount; ++i) {
    demos.push_back(run.Start(kPlayer, {kDemo}));
    QThread::sleep(static_cast<unsigned long>(i == 1 ? settle : (settle + 1) / 2));
    Memory sum;
    for (QProcess* p : demos) {
      if (!Alive(p)) {
        std::printf("further character processes: a player ended early\n");
        return false;
      }
      const Memory m = MemoryOf(p->processId());
      sum.rssKb += m.rssKb;
      sum.pssKb += m.pssKb;
      sum.privateKb += m.privateKb;
    }
    const Memory last = MemoryOf(demos.back()->processId());
    const std::unordered_set<uint64_t> frames = PageFrames(demos.back()->processId());
    framesShown = framesShown && !frames.empty();
    long unsharedKb = 0;
    for (uint64_t f : frames)
      if (!earlier.count(f)) unsharedKb += ::sysconf(_SC_PAGESIZE) / 1024;
    if (i == 1) {
      std::printf("1 demo process: PSS %.1f MB, private %.1f MB%s\n", Mb(sum.pssKb), Mb(sum.privateKb),
                  SoundNote(demos.back()->processId()));
    } else {
      const long added = sum.pssKb - before.pssKb;
      pssAdded += double(added);
      privateOwn += double(last.privateKb);
      newOwn += double(unsharedKb);
      std::printf("%d demo processes: PSS %.1f MB in all; the new one adds %.2f MB PSS, holds %.2f MB private",
                  i, Mb(sum.pssKb), Mb(added), Mb(last.privateKb));
      if (framesShown) std::printf(", %.2f MB of pages no earlier one maps", Mb(unsharedKb));
      std::printf(", RSS %.1f MB%s\n", Mb(last.rssKb), SoundNote(demos.back()->processId()));
    }
    earlier.insert(frames.begin(), frames.end());
    before = sum;
  }
  std::printf("   each further character process: %.2f MB PSS (target <= 5 MB), %.2f MB private\n",
              pssAdded / (kCount - 1) / 1024.0, privateOwn / (kCount - 1) / 1024.0);
  if (framesShown)
    std::printf("   each further character process: %.2f MB of pages not shared with the earlier ones (target <= 5 MB)\n",
                newOwn / (kCount - 1) / 1024.0);
  else
    std::printf("   (page frames are hidden without root: the pages not shared with the earlier ones are not counted)\n");
  return true;
}

int Report(int argc, char** argv) {
  int settle = qEnvironmentVariableIntValue("TUVO_MEMORY_SETTLE_SECONDS");
  if (settle <= 0) settle = 10;
  for (const QString& f : {kPlayer, kDemo, kNaive})
    if (!QFile::exists(f)) {
      std::printf("process memory skipped: %s is missing\n", qPrintable(f));
      return 0;
    }
  QCoreApplication app(argc, argv);
  QProcess server;
  const std::string display = bench::StartXvfb(server);
  if (display.empty()) {
    std::printf("process memory skipped: needs Xvfb\n");
    return 0;
  }
  const bool ok = CompareWithTheFloor(display, settle) && FurtherProcesses(display, settle);
  server.terminate();
  server.waitForFinished(5000);
  return ok ? 0 : 1;
}

}  // namespace
}  // namespace tuvo

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  return tuvo::Report(argc, argv);
}
