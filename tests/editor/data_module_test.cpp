/*
 * Tests the editor's data module, reached through DM(): the built-in pictures, the file icons and
 * the list of temporary files. The fixture gives each test its own folder and calls DestroyDM() in
 * TearDown, so the last test, which destroys the module itself, leads to a second call that must
 * do no harm.
 */
#include "editor/data_module.h"

#include <gtest/gtest.h>

#include "editor/action_pictures.h"
#include "editor_test_support.h"
#include "util/temporary_file.h"

namespace tuvo {
namespace {

using DataModuleTest = test::EditorFixture;

TEST_F(DataModuleTest, HoldsEveryBuiltInPicture) {
  EXPECT_EQ(DM().BuiltInImageCount, 66);
  EXPECT_EQ(DM().ImageList.Count(), 66);
  for (int i = 0; i < DM().ImageList.Count(); ++i) {
    const QIcon icon = DM().ImageList.Icon(i);
    ASSERT_FALSE(icon.isNull()) << i;
    const QImage img = icon.pixmap(16, 16).toImage();
    bool drawn = false;
    // One pixel with nonzero alpha is enough; both loops test drawn, so the scan stops there.
    for (int y = 0; y < img.height() && !drawn; ++y)
      for (int x = 0; x < img.width() && !drawn; ++x) drawn = qAlpha(img.pixel(x, y)) != 0;
    EXPECT_TRUE(drawn) << "picture " << i << " is empty";
  }
  // Valid indexes run from 0 to 65, so 66 is the first past the end.
  EXPECT_TRUE(DM().ImageList.Icon(66).isNull());
  EXPECT_TRUE(DM().ImageList.Icon(-1).isNull());
}

TEST_F(DataModuleTest, FileIconsBySpecialFolderFolderOrExtension) {
  TSysImageList& sys = DM().SysImageList;
  EXPECT_EQ(sys.GetImageIndex("Recycle Bin"), sys.GetImageIndex("rECYCLE bIN"));
  const int wav = sys.GetImageIndex(Path("missing.wav"));
  EXPECT_EQ(sys.GetImageIndex(Path("other.WAV")), wav);  // by extension, existing or not
  EXPECT_GE(sys.GetImageIndex(dir.path()), 0);
  EXPECT_EQ(sys.GetImageIndex(Path("no-extension")), 0);
}

TEST_F(DataModuleTest, FileIconsShowSmallUnlessAskedForLarge) {
  TSysImageList& sys = DM().SysImageList;
  EXPECT_EQ(sys.IconSize(), isSmallIcons);
  const int wav = sys.GetImageIndex(Path("a.wav"));
  const QPixmap small = sys.Pixmap(wav);
  ASSERT_FALSE(small.isNull());
  EXPECT_LE(small.width(), 16);
  sys.SetIconSize(isLargeIcons);
  // An index obtained while small icons were shown must still name the same icon after the size
  // changes.
  EXPECT_EQ(sys.GetImageIndex(Path("a.wav")), wav);
  EXPECT_EQ(sys.ImageSize(), 32);
  EXPECT_LE(sys.Pixmap(wav).width(), 32);
  EXPECT_TRUE(sys.Pixmap(sys.Count()).isNull());
  sys.SetIconSize(isSmallIcons);
}

TEST_F(DataModuleTest, ItsTemporaryFilesGoWithIt) {
  const QString file = WriteFile("preview.bak", "x");
  // Being listed is enough: destroying the module must delete the file.
  DM().DMTemporaryFiles->Files.push_back(file.toStdString());
  DestroyDM();
  EXPECT_FALSE(QFile::exists(file));
}

}  // namespace
}  // namespace tuvo
