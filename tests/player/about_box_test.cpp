#include "player/about_box.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>

#include "player/temp_folder.h"
#include "player_test_support.h"

namespace tuvo {
namespace {

TEST(AboutBox, DefaultTextsAndLayout) {
  testing::App();
  TfmTuvoViewerAbout about;
  EXPECT_EQ(about.windowTitle(), QString("About"));
  EXPECT_EQ(about.size(), QSize(316, 110));
  EXPECT_EQ(about.lbAppName->text(), QString("Screen Tuvo Player"));
  EXPECT_EQ(about.lbCreated->text(), QString("Created with"));
  EXPECT_EQ(about.lblApp->text(), QString("Screen Tuvo"));
  EXPECT_EQ(about.btnOK->text(), QString("&OK"));
  EXPECT_EQ(about.btnOK->geometry(), QRect(240, 84, 69, 20));
  EXPECT_EQ(about.Icon->geometry(), QRect(6, 10, 32, 32));
  EXPECT_TRUE(about.Info->isReadOnly());
  EXPECT_TRUE(about.Info->toPlainText().startsWith(
      "This program was created using Screen Tuvo a Deskling creation software. Please visit our web site at"));
  EXPECT_TRUE(about.Info->toPlainText().endsWith(QString::fromLatin1(kMakerWebAddress)));
}

TEST(AboutBox, LinkOpensTheMakersAddressWithReference) {
  testing::App();
  TfmTuvoViewerAbout about;
  std::string opened;
  about.OpenAddress = [&opened](const std::string& a) { opened = a; };
  about.lblAppClick();
  EXPECT_EQ(opened, std::string(kMakerWebAddress) + "?ref=Tuvo");
}

TEST(AboutBox, OkEndsWithModalResultOne) {
  testing::App();
  TfmTuvoViewerAbout about;
  about.btnOK->click();
  EXPECT_EQ(about.result(), 1);
}

TEST(PlayerTempFolder, SystemFolderCreatedWithTrailingSeparator) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string missing = dir.path().toStdString() + "/a/b";
  const char* old = std::getenv("TMPDIR");
  const std::string saved = old ? old : "";
  setenv("TMPDIR", missing.c_str(), 1);
  const std::string folder = player::GetTempFolder();
  const std::string again = player::GetTempFolder();
  if (saved.empty())
    unsetenv("TMPDIR");
  else
    setenv("TMPDIR", saved.c_str(), 1);
  // The user's own folder inside the system folder, which was made for it.
  EXPECT_EQ(folder.rfind(missing + "/", 0), 0u) << folder;
  EXPECT_EQ(folder.back(), '/');
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_EQ(again, folder);  // the same folder whether or not it had to be made
}

}  // namespace
}  // namespace tuvo
