// Several characters in one player process: 1, 5 and 20 copies of the demo character
// on a virtual X screen, each count in a fresh process of this program, left to run
// on their own. Targets: each further character costs at most 5 MB of peak memory,
// and CPU grows no faster than the number of characters.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_xvfb.h"
#include "player/application.h"
#include "player/host_form.h"

namespace tuvo {
namespace {

const char* const kDemo = TUVO_BINARY_DIR "/bin/demo.kpf";

// The kernel's high-water mark of resident memory for this process, in kB. The prefix is six
// characters long and stol skips the blanks after it; 0 means the line was not found.
long PeakKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

// User plus system time of the whole process, all threads included.
double CpuSeconds() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The characters run on their own timers; the loop sleeps in between.
void Run(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// One measured process: copies characters, settled for a second, then watched.
int Measure(int argc, char** argv, int copies, int seconds) {
  // Has to precede QApplication; the display comes from the DISPLAY value that Report puts in the
  // environment.
  qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  player::SetCommandLineParameters({kDemo});
  TfmPlayer host;
  host.FormCreate();
  // Nothing is printed on this path, so Report gets no sample from this run.
  if (host.Engines().empty()) return 1;
  TCustomKPFPlayer* first = host.Engines().front().get();
  // Starts at 1 because the first character already exists: 5 copies means four added here.
  for (int i = 1; i < copies; ++i) host.AddPlayer(first->Handle, kDemo, nullptr);
  Run(1000);
  // CPU is counted from here, leaving out start-up and settling, while the peak memory printed
  // below covers the whole process life.
  const double cpu0 = CpuSeconds();
  Run(seconds * 1000);
  const double cpu = CpuSeconds() - cpu0;
  // Report parses these four fields with sscanf, so their order and number must match there.
  std::printf("%d %ld %.4f %zu\n", copies, PeakKb(), cpu, host.LivePlayers().size());
  std::fflush(stdout);
  return 0;
}

using bench::StartXvfb;

struct Sample {
  int copies = 0;
  long peakKb = 0;
  double cpu = 0;
  int live = 0;
};

int Report(int argc, char** argv) {
  // An unset or non-numeric variable reads as 0 and falls back to 10 seconds.
  int seconds = qEnvironmentVariableIntValue("TUVO_SEVERAL_SECONDS");
  if (seconds <= 0) seconds = 10;
  if (!QFile::exists(kDemo)) {
    std::printf("several characters skipped: %s is missing\n", kDemo);
    return 0;
  }
  QCoreApplication app(argc, argv);
  QProcess server;
  const std::string display = StartXvfb(server);
  if (display.empty()) {
    std::printf("several characters skipped: needs Xvfb\n");
    return 0;
  }
  std::vector<Sample> samples;
  // The single character must come first: samples[0] is the baseline for the comparisons below.
  for (int copies : {1, 5, 20}) {
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", QString::fromStdString(display));
    run.setProcessEnvironment(env);
    // Errors pass through to this process's own stderr, while stdout stays captured for parsing.
    run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    run.start(QString::fromLocal8Bit(argv[0]),
              {"--measure", QString::number(copies), QString::number(seconds)});
    // The child needs the watched seconds plus one to settle; the rest of the 60 is slack for
    // starting up.
    if (!run.waitForFinished((seconds + 60) * 1000)) {
      run.kill();
      run.waitForFinished(5000);
    }
    Sample s;
    if (std::sscanf(run.readAllStandardOutput().constData(), "%d %ld %lf %d", &s.copies, &s.peakKb, &s.cpu, &s.live) == 4)
      samples.push_back(s);
  }
  server.terminate();
  server.waitForFinished(5000);
  // Runs without a full result line were not stored, so a short list means at least one failed.
  if (samples.size() != 3) {
    std::printf("several characters: a measured run failed\n");
    return 1;
  }
  const Sample& one = samples[0];
  for (const Sample& s : samples) {
    std::printf("%2d demo characters (%d running), %d s on Xvfb: peak RSS %.1f MB, CPU %.2f %% of one core\n", s.copies,
                s.live, seconds, s.peakKb / 1024.0, s.cpu / seconds * 100);
    if (s.copies == 1) continue;
    // The growth over the baseline, shared among the added characters: 60,000 kB for one and
    // 80,480 kB for five gives 20,480 / 1024 / 4 = 5 MB.
    const double perMb = double(s.peakKb - one.peakKb) / 1024.0 / (s.copies - 1);
    const double growth = one.cpu > 0 ? s.cpu / one.cpu : 0;
    std::printf("   each further character: %.2f MB (target <= 5 MB); CPU x%.2f for x%d characters (target <= x%d)\n",
                perMb, growth, s.copies, s.copies);
  }
  return 0;
}

}  // namespace
}  // namespace tuvo

int main(int argc, char** argv) {
  // The same program serves as parent and child; Report starts it again with these arguments for
  // each count.
  if (argc == 4 && std::strcmp(argv[1], "--measure") == 0)
    return tuvo::Measure(argc, argv, std::atoi(argv[2]), std::atoi(argv[3]));
  benchmark::Initialize(&argc, argv);
  return tuvo::Report(argc, argv);
}
