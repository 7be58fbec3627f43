#include "util/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QNetworkInterface>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <cstdlib>

#include "platform/registry.h"
#include "util/report.h"

namespace tuvo {
namespace {

using platform::RootKey;
using platform::TRegistry;

class ScopedEnv {
 public:
  // A null value unsets the variable for the scope.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ScopedEnv(const char* name, const std::string& value) : ScopedEnv(name, value.c_str()) {}
  ~ScopedEnv() {
    if (had_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  bool had_ = false;
  std::string old_;
};

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    env_ = std::make_unique<ScopedEnv>("TUVO_REGISTRY_DIR", dir_.path().toStdString() + "/reg");
    // The desktop's proxy comes first; these tests set it themselves.
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY"})
      proxyEnv_.push_back(std::make_unique<ScopedEnv>(name, nullptr));
    prev_ = SetReportHandler([this](ReportKind, const std::string& t) { reports_.push_back(t); });
  }
  void TearDown() override { SetReportHandler(prev_); }
  QTemporaryDir dir_;
  std::unique_ptr<ScopedEnv> env_;
  std::vector<std::unique_ptr<ScopedEnv>> proxyEnv_;
  ReportHandler prev_;
  std::vector<std::string> reports_;
};

TEST(SplitRegistryPath, PartsBeforeTheLastBackslashNameSubkeys) {
  struct Case {
    const char* name;
    const char* key;
    const char* value;
  } cases[] = {
      {"FrameDir", "SOFTWARE\\Screen Tuvo Design\\", "FrameDir"},
      {"Title\\Score", "SOFTWARE\\Screen Tuvo Design\\Title\\", "Score"},
      {"A\\B\\C", "SOFTWARE\\Screen Tuvo Design\\A\\B\\", "C"},
  };
  for (const auto& c : cases) {
    std::string name = c.name, key;
    SplitRegistryPath(name, key);
    EXPECT_EQ(key, c.key) << c.name;
    EXPECT_EQ(name, c.value) << c.name;
  }
}

TEST_F(SettingsTest, ValuesLandInTheProductKeyAndItsSubkeys) {
  WriteRegString("FrameDir", "/pics");
  WriteRegInteger("Title\\Score", 42);
  WriteRegString("A\\B\\C", "deep");
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("SOFTWARE\\Screen Tuvo Design", false));
  EXPECT_EQ(reg.ReadString("FrameDir"), "/pics");
  ASSERT_TRUE(reg.OpenKey("Title", false));
  EXPECT_EQ(reg.ReadInteger("Score"), 42);
  ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\Screen Tuvo Design\\A\\B", false));
  EXPECT_EQ(reg.ReadString("C"), "deep");
  EXPECT_EQ(ReadRegString("framedir", "-"), "/pics");
  EXPECT_EQ(ReadRegInteger("TITLE\\score", 0), 42);
  EXPECT_TRUE(reports_.empty());
}

TEST_F(SettingsTest, MissingValueGivesTheDefaultWithoutAMessage) {
  EXPECT_EQ(ReadRegString("Never", "dflt"), "dflt");
  EXPECT_EQ(ReadRegInteger("Never\\Written", -7), -7);
  WriteRegInteger("Other", 1);
  EXPECT_EQ(ReadRegString("Never", "dflt"), "dflt");
  EXPECT_TRUE(reports_.empty());
}

TEST_F(SettingsTest, ValueOfTheOtherTypeShowsErrorReadingRegistry) {
  WriteRegString("S", "text");
  WriteRegInteger("I", 3);
  EXPECT_EQ(ReadRegInteger("S", 9), 9);
  EXPECT_EQ(ReadRegString("I", "d"), "d");
  EXPECT_EQ(reports_, (std::vector<std::string>{"Error reading registry", "Error reading registry"}));
}

TEST_F(SettingsTest, FailedWriteShowsErrorWritingRegistryAndWritesNothing) {
  WriteRegString(std::string(20000, 'x'), "v");
  EXPECT_EQ(reports_, std::vector<std::string>{"Error writing registry"});
  // A key that cannot be created is skipped silently.
  reports_.clear();
  WriteRegString(std::string(300, 'k') + "\\v", "v");
  EXPECT_TRUE(reports_.empty());
}

TEST(FormatThousands, AtMostTwoSeparators) {
  struct Case {
    int32_t value;
    const char* text;
  } cases[] = {{0, "0"},           {999, "999"},
               {1000, "1,000"},    {-1000, "-1,000"},
               {999999, "999,999"}, {1000000, "1,000,000"},
               {-1000000, "-1,000,000"}, {1234567, "1,234,567"},
               {1234567890, "1234,567,890"}, {INT32_MIN, "-2147,483,648"}};
  for (const auto& c : cases) EXPECT_EQ(FormatThousands(c.value), c.text) << c.value;
}

TEST_F(SettingsTest, TempFolderIsCreatedUnderTheSystemTemporaryFolder) {
  ScopedEnv tmp("TMPDIR", dir_.path().toStdString() + "/t");
  EXPECT_EQ(GetSystemTempFolder(), dir_.path().toStdString() + "/t/");
  std::string folder = GetTempFolder();
  EXPECT_EQ(folder, dir_.path().toStdString() + "/t/Screen Tuvo Design/");
  struct stat st {};
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(SettingsTest, TempFolderRefusesALinkPlantedInItsPlace) {
  ScopedEnv tmp("TMPDIR", dir_.path().toStdString());
  std::string target = dir_.path().toStdString() + "/elsewhere";
  QDir().mkpath(QString::fromStdString(target));
  ASSERT_EQ(symlink(target.c_str(), (dir_.path().toStdString() + "/Screen Tuvo Design").c_str()), 0);
  EXPECT_EQ(GetTempFolder(),
            dir_.path().toStdString() + "/Screen Tuvo Design-" + std::to_string(geteuid()) + "/");
}

TEST(Folders, ProgramFolderHoldsTheRunningProgram) {
  std::string exe = GetProgramFileName();
  ASSERT_FALSE(exe.empty());
  EXPECT_EQ(exe.substr(0, GetProgramFolder().size()), GetProgramFolder());
  EXPECT_EQ(GetProgramFolder().back(), '/');
  EXPECT_TRUE(QFile::exists(QString::fromStdString(exe)));
  EXPECT_FALSE(GetMyDocumentsFolder().empty());
}

TEST(Version, MajorMinorAndReleaseWithoutSeparator) {
  std::string build = "x";
  std::string text = GetFileVersionText(build);
  // The project is 1.0.3: release 3 follows the minor number directly.
  EXPECT_EQ(text, "1.03");
  EXPECT_EQ(build, "0");
}

TEST_F(SettingsTest, ListFilesMatchesTheMaskIgnoringCase) {
  std::string d = dir_.path().toStdString();
  for (const char* n : {"a.XML", "b.xml", "c.txt", "noext"}) {
    QFile f(QString::fromStdString(d + "/" + n));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  QDir().mkpath(QString::fromStdString(d + "/sub.xml"));
  TStrings list{"kept"};
  ListFiles(d + "/*.xml", list);
  std::sort(list.begin() + 1, list.end());
  EXPECT_EQ(list, (TStrings{"kept", "a.XML", "b.xml", "sub.xml"}));
  TStrings all;
  ListFiles(d + "\\*.*", all);  // a backslash separates folders too
  EXPECT_EQ(all.size(), 5u);
}

TEST_F(SettingsTest, ListFilesWithoutMatchLeavesTheListAlone) {
  TStrings list{"x"};
  ListFiles(dir_.path().toStdString() + "/*.none", list);
  ListFiles("/no/such/folder/*", list);
  EXPECT_EQ(list, TStrings{"x"});
}

TEST_F(SettingsTest, ProxyServerFromInternetSettings) {
  struct Case {
    const char* server;
    int enable;
    const char* result;
  } cases[] = {
      {"http=proxy.local:8080;https=secure.local:443", 1, "proxy.local:8080"},
      {"https=secure.local:443;http=proxy.local:3128", 1, "proxy.local:3128"},
      {"proxy.local:8080", 1, "proxy.local:8080"},
      {"proxy.local:8080", 0, ""},
  };
  for (const auto& c : cases) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", true));
    reg.WriteString("ProxyServer", c.server);
    reg.WriteInteger("ProxyEnable", c.enable);
    EXPECT_EQ(GetProxyServer(), c.result) << c.server;
  }
}

TEST_F(SettingsTest, ProxyServerWithoutKeyIsEmptyAndWithoutEnableRaises) {
  EXPECT_EQ(GetProxyServer(), "");
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", true));
  EXPECT_EQ(GetProxyServer(), "");
  reg.WriteString("ProxyServer", "p:1");
  EXPECT_THROW(GetProxyServer(), platform::ERegistryError);
  reg.WriteString("ProxyEnable", "1");
  EXPECT_THROW(GetProxyServer(), platform::ERegistryError);
}

TEST_F(SettingsTest, ProxyServerFromTheEnvironmentComesFirst) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", true));
  reg.WriteString("ProxyServer", "registry.local:1");
  reg.WriteInteger("ProxyEnable", 1);
  struct Case {
    const char* http;
    const char* https;
    const char* result;
  } cases[] = {
      {"http://proxy.example:3128/", nullptr, "proxy.example:3128"},
      {"proxy.example:8080", nullptr, "proxy.example:8080"},
      {"http://user:secret@proxy.example:3128", nullptr, "proxy.example:3128"},
      {"  http://spaced.example:80  ", nullptr, "spaced.example:80"},
      {nullptr, "https://secure.example:443", "secure.example:443"},
      {"http://plain.example:1", "https://secure.example:2", "plain.example:1"},
      {"", "", "registry.local:1"},  // set but empty: the stand-in key
      {nullptr, nullptr, "registry.local:1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.http ? c.http : "(unset)");
    ScopedEnv http("http_proxy", c.http);
    ScopedEnv https("https_proxy", c.https);
    EXPECT_EQ(GetProxyServer(), c.result);
  }
  // The upper-case names count too.
  ScopedEnv upper("HTTP_PROXY", "http://upper.example:9");
  EXPECT_EQ(GetProxyServer(), "upper.example:9");
}

TEST(Network, ConnectedOnlyThroughAnInterfaceThatIsUpWithARoutableAddress) {
  const TInterfaceState lo{true, true, true, {"127.0.0.1", "::1"}};
  const TInterfaceState eth{true, true, false, {"192.168.1.20"}};
  const TInterfaceState down{false, false, false, {"192.168.1.21"}};
  const TInterfaceState notRunning{true, false, false, {"10.0.0.2"}};
  const TInterfaceState linkLocal{true, true, false, {"169.254.3.4", "fe80::1"}};
  const TInterfaceState v6{true, true, false, {"fe80::2", "2001:db8::5"}};
  const TInterfaceState noAddress{true, true, false, {}};
  const struct {
    const char* what;
    std::vector<TInterfaceState> interfaces;
    bool connected;
  } cases[] = {
      {"no interfaces", {}, false},
      {"loopback only", {lo}, false},
      {"an interface that is down", {lo, down}, false},
      {"up but not running", {notRunning}, false},
      {"link-local addresses only", {lo, linkLocal}, false},
      {"up without an address", {noAddress}, false},
      {"a routable IPv4 address", {lo, down, eth}, true},
      {"a routable IPv6 address", {v6}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(HasInternetInterface(c.interfaces), c.connected) << c.what;
}

TEST(Screen, CaptureWithoutApplicationIsEmpty) {
  if (QCoreApplication::instance()) GTEST_SKIP() << "an application object exists";
  EXPECT_TRUE(CaptureScreen().isNull());
}

TEST(Network, TheConnectedStateFollowsTheSystemsInterfaces) {
  // Whatever this machine has: the answer is the one its interfaces give.
  std::vector<TInterfaceState> states;
  for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
    TInterfaceState s;
    s.Up = (i.flags() & QNetworkInterface::IsUp) != 0;
    s.Running = (i.flags() & QNetworkInterface::IsRunning) != 0;
    s.Loopback = (i.flags() & QNetworkInterface::IsLoopBack) != 0;
    for (const QNetworkAddressEntry& a : i.addressEntries()) s.Addresses.push_back(a.ip().toString().toStdString());
    states.push_back(s);
  }
  EXPECT_EQ(IsInternetConnected(), HasInternetInterface(states));
}

}  // namespace
}  // namespace tuvo
