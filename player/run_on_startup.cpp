#include "player/run_on_startup.h"

#include "platform/registry.h"
#include "platform/shell.h"

namespace tuvo {
namespace {

const char* const kRunKey = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";

bool SameTextAscii(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace

void SetRunOnStartup(const std::string& ExePath, const std::string& Title, bool On) {
  if (Title.empty()) return;
  try {
    platform::TRegistry reg(platform::RootKey::LocalMachine);
    // The stand-in store starts empty, so the key is made when it is missing.
    if (!reg.OpenKey(kRunKey, On)) return;
    if (On)
      reg.WriteString(Title, ExePath);
    else if (reg.ValueExists(Title))
      reg.DeleteValue(Title);
  } catch (...) {
    return;
  }
  // What the desktop actually starts at login; without it the Run value alone would
  // promise a start that never comes, so it goes again.
  if (!On) {
    platform::RemoveAutostartEntry(Title);
    return;
  }
  if (platform::WriteAutostartEntry(Title, ExePath)) return;
  try {
    platform::TRegistry reg(platform::RootKey::LocalMachine);
    if (reg.OpenKey(kRunKey, false)) reg.DeleteValue(Title);
  } catch (...) {
  }
}

bool IsRunOnStartup(const std::string& ExePath, const std::string& Title) {
  if (Title.empty()) return false;
  try {
    platform::TRegistry reg(platform::RootKey::LocalMachine);
    if (!reg.OpenKey(kRunKey, false) || !reg.ValueExists(Title)) return false;
    if (!SameTextAscii(reg.ReadString(Title), ExePath)) return false;
  } catch (...) {
    return false;
  }
  return platform::AutostartEntryExists(Title);
}

}  // namespace tuvo
