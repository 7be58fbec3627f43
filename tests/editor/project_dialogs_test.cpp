#include "editor/project_dialogs.h"

#include <gtest/gtest.h>

#include "fake_project_dialogs.h"

namespace tuvo {
namespace {

// Until a dialog is built its call must read as cancelled and leave the values the
// caller put in, so that the command opening it changes nothing.
TEST(ProjectDialogsTest, DialogsNotBuiltYetAnswerCancelled) {
  IProjectDialogs& d = ProjectDialogs();
  TAddFramesChoice frames;
  frames.InsertAfter = 3;
  EXPECT_FALSE(d.AddFrames(nullptr, frames));
  EXPECT_TRUE(frames.Files.empty());
  EXPECT_EQ(frames.InsertAfter, 3);
  std::string url = "http://a";
  EXPECT_FALSE(d.EnterURL(nullptr, "Add URL", url));
  EXPECT_EQ(url, "http://a");
  TResizeCanvasChoice resize;
  EXPECT_FALSE(d.ResizeCanvas(nullptr, resize));
  TResourcesImportChoice import;
  EXPECT_FALSE(d.ResourcesImport(nullptr, import));
}

TEST(ProjectDialogsTest, AFakeIsUsedWhileInstalledAndTheBuiltinComesBack) {
  IProjectDialogs* builtin = &ProjectDialogs();
  {
    test::FakeProjectDialogs fake;
    EXPECT_EQ(&ProjectDialogs(), &fake);
    fake.enterURL = [](const std::string&, std::string& url) {
      url = "http://b";
      return true;
    };
    std::string url;
    EXPECT_TRUE(ProjectDialogs().EnterURL(nullptr, "Add URL", url));
    EXPECT_EQ(url, "http://b");
    EXPECT_EQ(fake.opened, 1);
  }
  EXPECT_EQ(&ProjectDialogs(), builtin);
}

}  // namespace
}  // namespace tuvo
