#include "editor/project_dialogs.h"

#include <gtest/gtest.h>

#include "fake_project_dialogs.h"
#include "model/kpf_editor.h"

namespace tuvo {
namespace {

// A dialog not built yet reads as cancelled and leaves the values the caller put in,
// so that the command opening it changes nothing.
TEST(ProjectDialogsTest, DialogsNotBuiltYetAnswerCancelled) {
  IProjectDialogs& d = ProjectDialogs();
  std::string name = "Box";
  std::vector<uint8_t> records = {1, 2};
  TKPFEditor editor;
  // The form conversion exists: records it cannot read stay as they were.
  EXPECT_FALSE(d.ConvertForm(nullptr, editor, name, 0, records));
  EXPECT_EQ(records, (std::vector<uint8_t>{1, 2}));
  EXPECT_EQ(name, "Box");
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
