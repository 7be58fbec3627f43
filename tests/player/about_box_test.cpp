/*
 * Checks the about box and the player's temp folder lookup. The box tests call testing::App()
 * first, because Qt widgets need a running application object before they are built. They then
 * read the box's public child widgets directly, from fixed texts through measured geometry to the
 * link and the OK button. The folder test needs no widget; it points TMPDIR at a path that does
 * not exist yet and puts the variable back before it checks the results.
 */
#include "player/about_box.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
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
  // Sizes of the box and the OK button are lower bounds, so a wider font may enlarge them; only
  // the icon is held to an exact size.
  EXPECT_GE(about.width(), 316);
  EXPECT_GE(about.height(), 110);
  EXPECT_EQ(about.lbAppName->text(), QString("Screen Tuvo Player"));
  EXPECT_EQ(about.lbCreated->text(), QString("Created with"));
  EXPECT_EQ(about.lblApp->text(), QString("Screen Tuvo"));
  EXPECT_EQ(about.btnOK->text(), QString("&OK"));
  EXPECT_GE(about.btnOK->width(), 69);
  EXPECT_GE(about.btnOK->height(), 20);
  EXPECT_EQ(about.Icon->size(), QSize(32, 32));
  EXPECT_TRUE(about.Info->isReadOnly());
  EXPECT_TRUE(about.Info->toPlainText().startsWith(
      "This program was created using Screen Tuvo a Deskling creation software. Please visit our web site at"));
  EXPECT_TRUE(about.Info->toPlainText().endsWith(QString::fromLatin1(kMakerWebAddress)));
}

// Every text shows whole, nothing overlaps and the text needs no scrolling, at the
// box's own fonts and at twice their size.
TEST(AboutBox, EveryTextShowsAtTheDefaultFontAndAtTwiceItsSize) {
  testing::App();
  for (int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    TfmTuvoViewerAbout about;
    if (scale != 1) {
      QFont form = about.font();
      // pixelSize() returns -1 for a font sized in points, so the doubling relies on the box
      // setting its fonts in pixels.
      form.setPixelSize(form.pixelSize() * scale);
      about.setFont(form);
      // The name label is scaled on its own because a size set on a child is not overridden by its
      // parent's font. This font is read after the box's font has changed, so a merely inherited
      // size would be doubled twice.
      QFont name = about.lbAppName->font();
      name.setPixelSize(name.pixelSize() * scale);
      about.lbAppName->setFont(name);
    }
    about.show();
    // Pending layout and resize events must run before any geometry is read, otherwise the sizes
    // could still be those from before the layout.
    QApplication::processEvents();
    const QRect box = about.rect();
    struct Part {
      const char* name;
      QWidget* widget;
    };
    const Part parts[] = {{"icon", about.Bevel3},     {"name", about.lbAppName}, {"top line", about.Bevel2},
                          {"info", about.Sh},         {"line", about.Bevel1},    {"created", about.lbCreated},
                          {"link", about.lblApp},     {"OK", about.btnOK}};
    // Parts may sit inside nested parents, so each rectangle is mapped into the box's coordinates
    // before it is compared.
    auto placed = [&about](QWidget* w) { return QRect(w->mapTo(&about, QPoint(0, 0)), w->size()); };
    for (const Part& a : parts) {
      EXPECT_TRUE(box.contains(placed(a.widget))) << a.name;
      EXPECT_GE(a.widget->width(), a.widget->minimumSizeHint().width()) << a.name;
      EXPECT_GE(a.widget->height(), a.widget->minimumSizeHint().height()) << a.name;
      for (const Part& b : parts) {
        // Comparing addresses within the one array takes each pair once and never a part with
        // itself: 8 parts give 28 pairs.
        if (&a < &b) {
          EXPECT_FALSE(placed(a.widget).intersects(placed(b.widget))) << a.name << " overlaps " << b.name;
        }
      }
    }
    for (QLabel* label : {about.lbAppName, about.lbCreated, about.lblApp})
      EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text())) << label->text().toStdString();
    // A scroll bar maximum of 0 means the whole text fits into the visible area.
    EXPECT_EQ(about.Info->verticalScrollBar()->maximum(), 0) << "the text needs scrolling";
    EXPECT_TRUE(placed(about.Sh).contains(placed(about.Info)));
    about.hide();
  }
}

TEST(AboutBox, LinkOpensTheMakersAddressWithReference) {
  testing::App();
  TfmTuvoViewerAbout about;
  std::string opened;
  // Replacing the opener captures the address instead of starting a browser.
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
  // Neither a nor b exists yet, so the lookup has to create more than one level.
  const std::string missing = dir.path().toStdString() + "/a/b";
  const char* old = std::getenv("TMPDIR");
  // The value is copied at once because setenv may invalidate the pointer getenv returned. An
  // unset and an empty TMPDIR both become an empty string here, and both end up unset.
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
