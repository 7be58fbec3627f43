#include "player/run_on_startup.h"

#include "platform/registry.h"

namespace tuvo {
namespace {
const char* const kRunKey = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";

bool SameTextAscii(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
    if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}
}  // namespace

void SetRunOnStartup(const std::string& ExePath, const std::string& Title, bool On) {
  if (Title.empty()) return;
  try {
    platform::TRegistry reg(platform::RootKey::LocalMachine);
    if (!reg.OpenKey(kRunKey, false)) return;
    if (On)
      reg.WriteString(Title, ExePath);
    else if (reg.ValueExists(Title))
      reg.DeleteValue(Title);
  } catch (...) {
  }
}

bool IsRunOnStartup(const std::string& ExePath, const std::string& Title) {
  if (Title.empty()) return false;
  try {
    platform::TRegistry reg(platform::RootKey::LocalMachine);
    if (!reg.OpenKey(kRunKey, false) || !reg.ValueExists(Title)) return false;
    return SameTextAscii(reg.ReadString(Title), ExePath);
  } catch (...) {
    return false;
  }
}

}  // namespace tuvo
