// Settings of both programs (registry values of the current user under the
// product key), number formatting, folders, the program's version and the
// network state.
#pragma once

#include <QImage>
#include <cstdint>
#include <string>
#include <vector>

#include "util/stream_io.h"

namespace tuvo {

// The product folder name: the settings key and the editor's temporary folder.
inline constexpr const char* kProductFolder = "Screen Tuvo Design";

// Name "A\B\Value" gives Key "SOFTWARE\Screen Tuvo Design\A\B\" and Name "Value";
// a name without a backslash gives Key "SOFTWARE\Screen Tuvo Design\".
void SplitRegistryPath(std::string& name, std::string& key);

// Write failures show "Error writing registry"; read failures (a value of the
// other type, an unreadable hive) show "Error reading registry" and give the default.
// A value that was never written gives the default without a message.
void WriteRegString(const std::string& name, const std::string& value);
std::string ReadRegString(const std::string& name, const std::string& defaultValue);
void WriteRegInteger(const std::string& name, int32_t value);
int32_t ReadRegInteger(const std::string& name, int32_t defaultValue);

// 1234567 -> "1,234,567"; at most two separators (1234567890 -> "1234,567,890").
std::string FormatThousands(int32_t value);

// The system's temporary folder (TMPDIR, else /tmp), ending with '/'.
std::string GetSystemTempFolder();
// The editor's temporary folder: system temporary folder + "Screen Tuvo Design/",
// created (0700) when missing. When that name is taken by another user, or is not
// a plain folder of ours, "Screen Tuvo Design-<uid>/" is used instead.
std::string GetTempFolder();
// The user's documents folder (XDG), without a trailing '/'.
std::string GetMyDocumentsFolder();
// The running program's file (/proc/self/exe) and its folder ending with '/'.
std::string GetProgramFileName();
std::string GetProgramFolder();

// "major.minor" with the release appended directly when not 0 (1.0.3 -> "1.03");
// build receives the build number.
std::string GetFileVersionText(std::string& build);

// A copy of the whole primary screen; a null image without a screen (offscreen).
QImage CaptureScreen();

// Appends the names (without folder) of the files and folders that match the
// wildcard mask ('*' and '?', letter case ignored; "*.*" matches every name),
// e.g. "/path/to/lib/*.xml". "." and ".." are not listed. No match: unchanged.
void ListFiles(const std::string& mask, TStrings& list);

// Whether some network interface other than loopback is up with an address.
bool IsInternetConnected();
// One network interface as IsInternetConnected weighs it.
struct TInterfaceState {
  bool Up = false;
  bool Running = false;
  bool Loopback = false;
  std::vector<std::string> Addresses;  // IPv4 or IPv6 text
};
// True when an interface that is up, running and not loopback has an address that
// is neither loopback nor link-local.
bool HasInternetInterface(const std::vector<TInterfaceState>& interfaces);

// The user's HTTP proxy as "host:port" (or "host"): the first non-empty of the
// environment's http_proxy, HTTP_PROXY, https_proxy and HTTPS_PROXY, without its
// scheme, path and user name and password; else from
// "Software\Microsoft\Windows\CurrentVersion\Internet Settings": "ProxyServer" when
// "ProxyEnable" is 1, cut to its "http=" entry. Throws platform::ERegistryError when
// that value is read and "ProxyServer" exists without an integer "ProxyEnable".
std::string GetProxyServer();
// An environment proxy value as GetProxyServer gives it.
std::string ProxyFromEnvironmentText(const std::string& value);

}  // namespace tuvo
