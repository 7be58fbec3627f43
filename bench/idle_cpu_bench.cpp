// Idle CPU of the demo character against a classic X11 desktop pet, xpenguins (as it
// starts by default: its penguins walk, climb and fall), and a plain Qt program that moves and repaints a 64 x 64 window
// every 110 ms. Each runs alone on its own virtual X screen, without a compositor and
// with xcompmgr; three rounds, interleaved, of 20 s each (TUVO_IDLE_SECONDS changes it)
// after a short settle. Target: the demo at most 1.5 x xpenguins' CPU in the same run.
// TUVO_IDLE_OTHER_PLAYER names another player build to run the demo in the same rounds.
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_xvfb.h"

namespace tuvo {
namespace {

constexpr int kRounds = 3;
constexpr int kSettleMs = 3000;

struct Program {
  const char* name;
  QString path;
  QStringList arguments;
};

void Stop(QProcess& process) {
  if (process.state() == QProcess::NotRunning) return;
  ::kill(pid_t(process.processId()), SIGTERM);
  if (!process.waitForFinished(5000)) {
    process.kill();
    process.waitForFinished(5000);
  }
}

// One window: a fresh screen (with a compositor when asked), the program settled, then
// its CPU over the window as a share of one core; negative when something failed.
double Measure(const Program& program, bool composited, int seconds) {
  QProcess server;
  const std::string display = bench::StartXvfb(server);
  if (display.empty()) {
    Stop(server);
    return -1;
  }
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", QString::fromStdString(display));
  env.insert("QT_QPA_PLATFORM", "xcb");
  QProcess compositor;
  if (composited) {
    compositor.setProcessEnvironment(env);
    compositor.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    compositor.start(QStandardPaths::findExecutable("xcompmgr"), {});
    if (!compositor.waitForStarted(5000)) {
      Stop(server);
      return -1;
    }
    QThread::msleep(500);  // it owns the compositing selection before the program asks
  }
  QProcess run;
  run.setProcessEnvironment(env);
  // Their complaints (no sound card, no runtime folder) would bury the figures.
  run.setStandardOutputFile(QProcess::nullDevice());
  run.setStandardErrorFile(QProcess::nullDevice());
  run.start(program.path, program.arguments);
  double share = -1;
  if (run.waitForStarted(5000)) {
    QThread::msleep(kSettleMs);
    const double before = bench::Cost(run.processId()).cpuSeconds;
    QThread::sleep(static_cast<unsigned long>(seconds));
    const double after = bench::Cost(run.processId()).cpuSeconds;
    if (run.state() == QProcess::Running) share = (after - before) / seconds * 100;
  }
  Stop(run);
  Stop(compositor);
  Stop(server);
  return share;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

int Report() {
  const QString player = TUVO_BINARY_DIR "/player/tuvo";
  const QString demo = TUVO_BINARY_DIR "/bin/demo.kpf";
  const QString naive = TUVO_BINARY_DIR "/bench/naive_qt_window";
  const QString xpenguins = QStandardPaths::findExecutable("xpenguins");
  if (QStandardPaths::findExecutable("Xvfb").isEmpty()) {
    std::printf("idle CPU skipped: needs Xvfb\n");
    return 0;
  }
  if (xpenguins.isEmpty()) {
    std::printf("idle CPU skipped: needs xpenguins (tools/install-deps.sh installs it)\n");
    return 0;
  }
  for (const QString& f : {player, demo, naive})
    if (!QFile::exists(f)) {
      std::printf("idle CPU skipped: %s is missing\n", qPrintable(f));
      return 0;
    }
  int seconds = qEnvironmentVariableIntValue("TUVO_IDLE_SECONDS");
  if (seconds <= 0) seconds = 20;
  const bool haveCompositor = !QStandardPaths::findExecutable("xcompmgr").isEmpty();
  std::vector<Program> programs = {
      {"demo", player, {demo}},
      {"xpenguins", xpenguins, {"-q"}},
      {"naive Qt", naive, {}},
  };
  // Another player build (an earlier one, say) runs the demo in the same rounds.
  const QString other = qEnvironmentVariable("TUVO_IDLE_OTHER_PLAYER");
  if (!other.isEmpty()) programs.push_back({"other player", other, {demo}});
  const size_t count = programs.size();
  int failed = 0;
  for (const bool composited : {false, true}) {
    const char* mode = composited ? "with xcompmgr" : "no compositor";
    if (composited && !haveCompositor) {
      std::printf("idle CPU %s skipped: needs xcompmgr\n", mode);
      continue;
    }
    std::vector<std::vector<double>> shares(count);
    for (int round = 0; round < kRounds; ++round)
      for (size_t i = 0; i < count; ++i) {
        const double s = Measure(programs[i], composited, seconds);
        if (s < 0) {
          std::printf("idle CPU %s: %s did not run through round %d\n", mode, programs[i].name, round + 1);
          ++failed;
          continue;
        }
        shares[i].push_back(s);
        std::printf("  %s, round %d: %s %.2f %% of one core\n", mode, round + 1, programs[i].name, s);
        std::fflush(stdout);
      }
    const double d = Median(shares[0]), x = Median(shares[1]), n = Median(shares[2]);
    std::printf("idle CPU %s, median of %d x %d s: demo %.2f %%, xpenguins %.2f %%, naive Qt %.2f %% of one core\n",
                mode, kRounds, seconds, d, x, n);
    if (x > 0)
      std::printf("   demo/xpenguins ratio %.2f (target <= 1.5 x xpenguins); demo/naive Qt %.2f\n", d / x, n > 0 ? d / n : 0);
    else
      std::printf("   demo/xpenguins ratio not measurable: xpenguins used no clock tick (target <= 1.5 x xpenguins)\n");
    if (count > 3) {
      const double o = Median(shares[3]);
      std::printf("   other player %.2f %%: demo/other player %.2f\n", o, o > 0 ? d / o : 0);
    }
    std::fflush(stdout);
  }
  return failed ? 1 : 0;
}

}  // namespace
}  // namespace tuvo

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  return tuvo::Report();
}
