// What the benchmarks that run programs on a virtual X screen share: the screen itself
// (Xvfb, 1280 x 800 x 24, found by its display number) and a process's CPU and memory.
#pragma once

#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>

namespace tuvo::bench {

// A virtual X screen of the benchmark's own; its display (":N"), or "" without Xvfb.
inline std::string StartXvfb(QProcess& server) {
  const QString xvfb = QStandardPaths::findExecutable("Xvfb");
  if (xvfb.isEmpty()) return {};
  int fds[2];
  if (::pipe(fds) != 0) return {};
  server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  server.start(xvfb, {"-displayfd", QString::number(fds[1]), "-screen", "0", "1280x800x24", "-nolisten", "tcp",
                      "-noreset"});
  ::close(fds[1]);
  std::string number;
  char ch;
  while (::read(fds[0], &ch, 1) == 1 && ch != '\n') number += ch;
  ::close(fds[0]);
  return number.empty() ? std::string() : ":" + number;
}

struct ProcessCost {
  double cpuSeconds = 0;  // user and system time so far
  long peakKb = 0;        // VmHWM
};

inline ProcessCost Cost(qint64 pid) {
  ProcessCost c;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  // The command name may hold spaces and parentheses: the fields start after the last ')'.
  const size_t close = text.rfind(')');
  if (close != std::string::npos && close + 2 < text.size()) {
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
      if (i == 14) utime = std::stoull(field);
      if (i == 15) stime = std::stoull(field);
    }
    c.cpuSeconds = double(utime + stime) / double(::sysconf(_SC_CLK_TCK));
  }
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) c.peakKb = std::stol(line.substr(6));
  return c;
}

}  // namespace tuvo::bench
