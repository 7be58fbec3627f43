/*
 * Starts programs through QProcess and keeps autostart entries as .desktop files under the
 * configuration folder. Writing, removing and testing an entry all derive its path from the title
 * through AutostartFileName, so the same title must be passed each time. An entry's text is built
 * first, each argument quoted and then the line escaped, and reaches its final name by a rename.
 */
#include "platform/shell.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <QStringList>
#include <cerrno>
#include <cstdlib>

namespace tuvo::platform {

namespace {

QString Local(const std::string& s) { return QString::fromLocal8Bit(s.data(), static_cast<qsizetype>(s.size())); }

std::string ConfigHome() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored and HOME is used instead.
  if (xdg && *xdg == '/') return xdg;
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.config";
}

// A desktop entry's string escapes: backslash, and control characters.
std::string EscapeValue(const std::string& s) {
  std::string r;
  for (char c : s) {
    switch (c) {
      case '\\': r += "\\\\"; break;
      case '\n': r += "\\n"; break;
      case '\t': r += "\\t"; break;
      case '\r': r += "\\r"; break;
      default: r += c;
    }
  }
  return r;
}

// One Exec argument: quoted when it holds a reserved character; '%' doubled.
std::string ExecArgument(const std::string& arg) {
  static const std::string reserved = " \t\n\"'\\><~|&;$*?#()`=";
  // An empty argument becomes "" in quotes, as it would otherwise vanish from the line.
  bool quote = arg.empty() || arg.find_first_of(reserved) != std::string::npos;
  std::string r;
  if (quote) r += '"';
  for (char c : arg) {
    // '%' starts a field code in an Exec line, so 50% is written as 50%%; it does not call for
    // quotes by itself.
    if (c == '%') {
      r += "%%";
      continue;
    }
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) r += '\\';
    r += c;
  }
  if (quote) r += '"';
  return r;
}

bool WriteFileAtomically(const std::string& path, const std::string& text) {
  // The temporary file lies in the same folder as path, so the rename stays on one file system and
  // readers see the old or the new text, not a part.
  std::string tmp = path + ".XXXXXX";
  int fd = ::mkstemp(tmp.data());
  if (fd < 0) return false;
  size_t done = 0;
  bool ok = true;
  while (ok && done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else done += static_cast<size_t>(n);
  }
  // mkstemp creates the file with mode 0600.
  ok = ok && ::fchmod(fd, 0644) == 0;
  // close stands first so that it runs even after a failed write; its own error also fails the
  // whole write.
  ok = ::close(fd) == 0 && ok;
  if (ok && ::rename(tmp.c_str(), path.c_str()) == 0) return true;
  ::unlink(tmp.c_str());
  return false;
}

}  // namespace

bool ShellOpen(const std::string& target) {
  if (target.empty()) return false;
  // xdg-open reads a leading '-' as an option of its own.
  std::string arg = target[0] == '-' ? "./" + target : target;
  return QProcess::startDetached(QStringLiteral("xdg-open"), {Local(arg)});
}

bool StartDetached(const std::string& program, const std::vector<std::string>& args,
                   const std::string& workingDir, int64_t* pid) {
  QStringList list;
  for (const auto& a : args) list << Local(a);
  qint64 id = 0;
  bool ok = QProcess::startDetached(Local(program), list, Local(workingDir), &id);
  // On failure the caller's pid is left as it was.
  if (ok && pid) *pid = id;
  return ok;
}

std::string AutostartFileName(const std::string& title) {
  std::string name;
  for (char c : title) {
    auto u = static_cast<unsigned char>(c);
    // Bytes from 0x80 up are kept, so UTF-8 titles survive, while "a/b" becomes "a_b".
    name += (c == '/' || u < 0x20 || u == 0x7f) ? '_' : c;
  }
  if (name.empty() || name == "." || name == "..") name = "_" + name;
  return ConfigHome() + "/autostart/" + name + ".desktop";
}

std::string DesktopExecLine(const std::string& program, const std::vector<std::string>& args) {
  std::string line = ExecArgument(program);
  for (const auto& a : args) {
    line += ' ';
    line += ExecArgument(a);
  }
  // Two layers, in this order: the argument a$b is first quoted as "a\$b", then the string escape
  // doubles the backslash, giving "a\\$b" in the file.
  return EscapeValue(line);
}

bool WriteAutostartEntry(const std::string& title, const std::string& program,
                         const std::vector<std::string>& args) {
  std::string config = ConfigHome();
  ::mkdir(config.c_str(), 0700);
  ::mkdir((config + "/autostart").c_str(), 0755);
  std::string text = "[Desktop Entry]\nType=Application\nName=" + EscapeValue(title) +
                     "\nExec=" + DesktopExecLine(program, args) +
                     "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
  // The mkdir results are not checked; if the folder is still absent, mkstemp fails and this
  // returns false.
  return WriteFileAtomically(AutostartFileName(title), text);
}

bool RemoveAutostartEntry(const std::string& title) {
  std::string path = AutostartFileName(title);
  // An entry that was already absent counts as removed.
  return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

bool AutostartEntryExists(const std::string& title) {
  return ::access(AutostartFileName(title).c_str(), F_OK) == 0;
}

}  // namespace tuvo::platform
