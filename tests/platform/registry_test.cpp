/*
 * Tests a registry kept in text files, one hive file for each root key, and the small ini file
 * that stands beside them. The fixture points TUVO_REGISTRY_DIR at a folder inside a temporary one
 * before a test touches the registry, so nothing reaches the user's own hives. Many tests write
 * through one TRegistry and read through another or from the file itself, which shows that a write
 * is stored at once and not when the object goes away. Other tests damage the file on purpose or
 * write to it from two processes.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "util/report.h"
#include "test_files.h"

namespace tuvo::platform {
namespace {

using test::ReadFile;
using test::WriteFile;

// Every test gets an empty registry folder of its own and records reports.
class RegistryTest : public ::testing::Test {
 protected:
  // The "reg" folder is only named here, not created. A test that writes a file into it directly
  // has to make it first.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    folder_ = dir_.path().toStdString() + "/reg";
    old_ = std::getenv("TUVO_REGISTRY_DIR") ? std::getenv("TUVO_REGISTRY_DIR") : "";
    setenv("TUVO_REGISTRY_DIR", folder_.c_str(), 1);
    prev_ = SetReportHandler([this](ReportKind, const std::string& t) { reports_.push_back(t); });
  }
  void TearDown() override {
    // The recording handler captures this fixture, so it has to be taken out before the fixture is
    // destroyed.
    SetReportHandler(prev_);
    setenv("TUVO_REGISTRY_DIR", old_.c_str(), 1);
  }
  QTemporaryDir dir_;
  std::string folder_, old_;
  ReportHandler prev_;
  std::vector<std::string> reports_;
};

TEST_F(RegistryTest, HivesLiveInTheRegistryFolder) {
  EXPECT_EQ(RegistryFolder(), folder_);
  EXPECT_EQ(HiveFileName(RootKey::CurrentUser), folder_ + "/HKEY_CURRENT_USER.hive");
  EXPECT_EQ(HiveFileName(RootKey::LocalMachine), folder_ + "/HKEY_LOCAL_MACHINE.hive");
}

TEST_F(RegistryTest, OpenWithoutCreateFailsForMissingKeyAndCreatesNothing) {
  TRegistry reg;
  EXPECT_FALSE(reg.OpenKey("Software\\Nothing", false));
  EXPECT_FALSE(reg.HasOpenKey());
  // A failed open must leave no trace on disk, not even an empty hive.
  EXPECT_FALSE(QFile::exists(QString::fromStdString(HiveFileName(RootKey::CurrentUser))));
}

TEST_F(RegistryTest, StringsAndIntegersRoundTripWithNamesIgnoringCase) {
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Screen Tuvo Design\\Sub", true));
    reg.WriteString("FrameDir", "/home/u/pics");
    reg.WriteInteger("Count", -123456);
    // These characters are the ones a line-based text format could trip over: the separator,
    // brackets, a backslash, line ends, a control byte and a byte outside ASCII. The value name
    // below holds a separator and a bracket too.
    std::string odd("a=b[c]\\d\n\r\x01\xff", 12);
    reg.WriteString("odd=name]\\x", odd);
  }
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("SOFTWARE\\screen tuvo design\\SUB", false));
  // The path is reported as the caller spelled it in OpenKey, not in the case the key was created
  // with.
  EXPECT_EQ(reg.CurrentPath(), "SOFTWARE\\screen tuvo design\\SUB");
  EXPECT_EQ(reg.ReadString("framedir"), "/home/u/pics");
  EXPECT_EQ(reg.ReadInteger("COUNT"), -123456);
  EXPECT_EQ(reg.ReadString("odd=name]\\x"), std::string("a=b[c]\\d\n\r\x01\xff", 12));
  EXPECT_EQ(reg.GetDataType("count"), RegDataType::Integer);
  EXPECT_EQ(reg.GetDataType("FrameDir"), RegDataType::String);
  EXPECT_EQ(reg.GetDataType("none"), RegDataType::None);
  // Names keep the case they were first written with.
  EXPECT_EQ(reg.GetValueNames(), (std::vector<std::string>{"Count", "FrameDir", "odd=name]\\x"}));
  // Writing under another spelling replaces the value but keeps the stored name, so the list still
  // starts with "Count".
  reg.WriteInteger("COUNT", 7);
  EXPECT_EQ(reg.GetValueNames()[0], "Count");
  EXPECT_TRUE(reports_.empty());
}

TEST_F(RegistryTest, WrongTypeAndMissingIntegerRaise) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("K", true));
  reg.WriteString("S", "text");
  reg.WriteInteger("I", 1);
  EXPECT_THROW(reg.ReadInteger("S"), ERegistryError);
  EXPECT_THROW(reg.ReadString("I"), ERegistryError);
  // A missing integer raises, while a missing string reads as empty. Callers who want a default
  // integer must check for the value first.
  EXPECT_THROW(reg.ReadInteger("missing"), ERegistryError);
  EXPECT_EQ(reg.ReadString("missing"), "");
  // Names that are too long are refused in two ways: a value name of 16384 characters raises,
  // while a key name of 256 characters makes OpenKey return false.
  EXPECT_THROW(reg.WriteString(std::string(16384, 'n'), "x"), ERegistryError);
  EXPECT_FALSE(reg.OpenKey(std::string(256, 'k'), true));
}

TEST_F(RegistryTest, RelativeAndAbsolutePaths) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("A", true));
  ASSERT_TRUE(reg.OpenKey("B\\\\C\\", true));  // relative to A, empty parts skipped
  EXPECT_EQ(reg.CurrentPath(), "A\\B\\C");
  // The leading backslash starts from the root although A\B\C is open; without it the path would
  // be taken below that key.
  ASSERT_TRUE(reg.OpenKey("\\A", false));
  EXPECT_EQ(reg.CurrentPath(), "A");
  EXPECT_EQ(reg.GetKeyNames(), std::vector<std::string>{"B"});
  EXPECT_TRUE(reg.KeyExists("\\a\\b\\c"));
  // Without a leading backslash the name is looked up below the open key, A.
  EXPECT_TRUE(reg.KeyExists("b"));
  // With no key open, names are relative to the root, so the list now shows A itself.
  reg.CloseKey();
  EXPECT_EQ(reg.GetKeyNames(), std::vector<std::string>{"A"});
}

TEST_F(RegistryTest, DeleteValueAndKey) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("A\\B", true));
  reg.WriteString("V", "1");
  EXPECT_TRUE(reg.ValueExists("v"));
  EXPECT_TRUE(reg.DeleteValue("V"));
  EXPECT_FALSE(reg.DeleteValue("V"));
  EXPECT_FALSE(reg.ValueExists("v"));
  reg.WriteString("W", "2");
  // Closing first makes "a" below mean the root's key. With A\B still open it would be looked up
  // beneath that.
  reg.CloseKey();
  EXPECT_TRUE(reg.DeleteKey("a"));  // with everything below it
  EXPECT_FALSE(reg.KeyExists("A\\B"));
  // Deleting what is already gone returns false, as it does for a value above.
  EXPECT_FALSE(reg.DeleteKey("A"));
}

TEST_F(RegistryTest, HivesAreSeparate) {
  TRegistry user(RootKey::CurrentUser), machine(RootKey::LocalMachine);
  ASSERT_TRUE(machine.OpenKey("\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", true));
  machine.WriteString("Deskling", "/opt/deskling");
  EXPECT_FALSE(user.KeyExists("\\Software\\Microsoft"));
  // A second object on the same root sees the value, while the object on the other root does not
  // even have the parent key.
  TRegistry again(RootKey::LocalMachine);
  ASSERT_TRUE(again.OpenKey("\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", false));
  EXPECT_EQ(again.ReadString("deskling"), "/opt/deskling");
}

TEST_F(RegistryTest, HiveFileLayout) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Soft\\Ke=y", true));
  reg.WriteInteger("N", 5);
  reg.WriteString("T", "a\nb");
  // The file is compared while reg still has its key open, so both writes must already be on disk.
  // The parent key gets a section of its own, each value line starts with its type, and characters
  // that would break a line are escaped: "=" in the key becomes %3D and the line end in the text
  // becomes %0A.
  EXPECT_EQ(ReadFile(HiveFileName(RootKey::CurrentUser)),
            "SCREEN-TUVO-REGISTRY 1\n[Soft]\n[Soft\\Ke%3Dy]\ni N=5\ns T=a%0Ab\n");
}

TEST_F(RegistryTest, ChangesOfAnotherWriterAreSeen) {
  TRegistry a, b;
  ASSERT_TRUE(a.OpenKey("K", true));
  ASSERT_TRUE(b.OpenKey("K", false));
  a.WriteInteger("X", 1);
  EXPECT_EQ(b.ReadInteger("X"), 1);
  // The second change matters: b has already read 1, so a value it had kept from that read would
  // show here.
  a.WriteInteger("X", 2);
  EXPECT_EQ(b.ReadInteger("X"), 2);
  // A key deleted under an open one comes back on the next write.
  TRegistry c;
  EXPECT_TRUE(c.DeleteKey("K"));
  // The key b has open no longer exists; asking for a value in it answers false and does not
  // raise.
  EXPECT_FALSE(b.ValueExists("X"));
  b.WriteInteger("Y", 3);
  EXPECT_TRUE(c.KeyExists("K"));
}

TEST_F(RegistryTest, DamagedHiveIsReportedOnceReadAsEmptyAndKeptAside) {
  std::string hive = HiveFileName(RootKey::CurrentUser);
  QDir().mkpath(QString::fromStdString(folder_));
  // One integer that does not parse is enough to make the whole hive count as damaged, key K
  // included.
  const std::string damaged = "SCREEN-TUVO-REGISTRY 1\n[K]\ni N=notanumber\n";
  WriteFile(hive, damaged);
  TRegistry reg;
  EXPECT_FALSE(reg.OpenKey("K", false));
  EXPECT_FALSE(reg.KeyExists("K"));
  // Two reads of the same bad file give a single report.
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_NE(reports_[0].find("damaged"), std::string::npos);
  // Reading does not touch the file.
  EXPECT_EQ(ReadFile(hive), damaged);
  ASSERT_TRUE(reg.OpenKey("K", true));
  // By the time this write is done, the bad file has been copied to the ".damaged" name, so its
  // content survives the new hive.
  reg.WriteInteger("N", 1);
  EXPECT_EQ(reports_.size(), 1u);
  EXPECT_EQ(ReadFile(hive + ".damaged"), damaged);
  EXPECT_EQ(reg.ReadInteger("N"), 1);
}

// Bad hive files of every kind read as empty, never crash.
TEST_F(RegistryTest, TruncatedAndFlippedHivesNeverCrash) {
  std::string hive = HiveFileName(RootKey::CurrentUser);
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("A\\B", true));
    reg.WriteString("S", "x\\y");
    reg.WriteInteger("I", -5);
  }
  const std::string good = ReadFile(hive);
  // Replaces the hive with the given text and reads it through a new object. A value may be
  // missing or raise ERegistryError; any other exception or a crash fails the test.
  auto probe = [&](const std::string& text) {
    WriteFile(hive, text);
    TRegistry reg;
    if (reg.OpenKey("A\\B", false)) {
      reg.GetValueNames();
      (void)reg.GetDataType("S");
      try {
        reg.ReadString("S");
        reg.ReadInteger("I");
      } catch (const ERegistryError&) {
      }
    }
  };
  // Tries every cut, from an empty file to one that lacks only its last byte.
  for (size_t n = 0; n < good.size(); ++n) probe(good.substr(0, n));
  for (size_t i = 0; i < good.size(); ++i) {
    std::string t = good;
    // XOR with a non-zero constant changes every byte it is applied to, so no round repeats the
    // good file.
    t[i] = static_cast<char>(t[i] ^ 0x5A);
    probe(t);
  }
  SUCCEED();
}

// Two processes writing at once: every value of both is in the hive afterwards.
TEST_F(RegistryTest, TwoProcessesWritingAtOnceLoseNothing) {
  constexpr int kValues = 60;
  pid_t children[2];
  for (int c = 0; c < 2; ++c) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Each child opens the hive after the fork, so the two share no registry object and can meet
      // only in the file.
      TRegistry reg;
      if (!reg.OpenKey("Shared", true)) _exit(2);
      for (int i = 0; i < kValues; ++i)
        reg.WriteInteger("P" + std::to_string(c) + "_" + std::to_string(i), i);
      // _exit skips destructors, so the child does not remove the temporary folder it shares with
      // the parent, and its values must already be in the file by now.
      _exit(0);
    }
    children[c] = pid;
  }
  // Both children must have finished before the count is taken.
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Shared", false));
  // The names carry the child's number, P0_0 to P0_59 and P1_0 to P1_59, so none overlap and 2 *
  // 60 = 120 must be there. If one process wrote back a copy read before the other's change, some
  // would be missing.
  EXPECT_EQ(reg.GetValueNames().size(), 2u * kValues);
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < kValues; ++i)
      EXPECT_EQ(reg.ReadInteger("p" + std::to_string(c) + "_" + std::to_string(i)), i);
}

TEST_F(RegistryTest, SystemIniSectionsAndKeys) {
  QDir().mkpath(QString::fromStdString(folder_));
  // Line ends are mixed on purpose: after a write they are all plain line feeds.
  WriteFile(TSystemIni::FileName(), "[boot]\r\nSCRNSAVE.EXE=old.scr\r\nshell=x\r\n[other]\nk=v\n");
  EXPECT_TRUE(TSystemIni::KeyExists("Boot", "scrnsave.exe"));
  EXPECT_FALSE(TSystemIni::KeyExists("other", "scrnsave.exe"));
  EXPECT_EQ(TSystemIni::ReadString("BOOT", "Shell", "-"), "x");
  EXPECT_EQ(TSystemIni::ReadString("none", "k", "-"), "-");
  // An existing key is changed in place and keeps its spelling, while a section that does not
  // exist is added at the end of the file.
  TSystemIni::WriteString("boot", "scrnsave.exe", "/opt/my.scr");
  TSystemIni::WriteString("New", "a", "b");
  EXPECT_EQ(ReadFile(TSystemIni::FileName()),
            "[boot]\nSCRNSAVE.EXE=/opt/my.scr\nshell=x\n[other]\nk=v\n[New]\na=b\n");
}

}  // namespace
}  // namespace tuvo::platform
