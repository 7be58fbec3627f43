// The frame and animation dialogs: Add Folder's file matching and its settings, the
// frame import list, Add URL, the new-animation dialog's states, Global Setting on a
// project, the hotspot picker and the resources import.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <memory>

#include "editor/dialogs/add_event.h"
#include "editor/dialogs/add_folder.h"
#include "editor/dialogs/add_frame.h"
#include "editor/dialogs/add_url.h"
#include "editor/dialogs/global_setting.h"
#include "editor/dialogs/resources_import.h"
#include "editor/dialogs/select_hotspot.h"
#include "editor/main_window.h"
#include "editor/project_window.h"
#include "editor/widgets/item_radio_group.h"
#include "editor_test_support.h"
#include "model/cursors.h"
#include "model/kpf_editor.h"
#include "model/target_settings.h"
#include "util/rv_bitmap.h"
#include "util/file_helpers.h"
#include "util/settings.h"

namespace tuvo {
namespace {

// Works the frame and animation dialogs by clicking their widgets, with hooks such as askFiles,
// askColour, popupMenu and dialogs.modal answering for the windows they would open. Choices pass
// from one dialog to the next through the stored settings, so tests write or read those directly.
// AddEventTest adds a dialog with event kinds. GlobalSettingTest builds a main window with a
// project, runs the command and compares the project's state before the command and after an undo.
class FrameDialogsTest : public test::EditorFixture {
 protected:
  // A folder of pictures and other files, letter cases mixed.
  std::string PictureFolder() {
    // The last four must not match: another extension, a picture extension that is not the last
    // one, .jpeg, which is none of the four kinds, and a name without a dot.
    for (const char* name : {"b.JPG", "a.jpg", "c.Png", "D.png", "e.bmp", "F.GIF", "g.gif", "notes.txt",
                             "pic.jpg.bak", "x.jpeg", "jpg"})
      WriteFile(QStringLiteral("pics/") + name, "x");
    // A folder whose name ends like a picture's must not be listed as a file.
    QDir().mkpath(Path("pics/folder.jpg"));
    return Path("pics").toStdString();
  }
};

TEST_F(FrameDialogsTest, AddFolderMatchesPictureExtensionsWhateverTheirCase) {
  const std::string folder = PictureFolder();
  const std::string p = folder + "/";
  const struct {
    const char* name;
    // In the rows below the third flag is GIF and the fourth PNG. The first two stand for JPG and
    // BMP.
    TAddFolderExtensions ext;
    // The order ignores case: c.Png comes before D.png, where plain character order would put the
    // capital first.
    TStrings files;
  } cases[] = {
      {"every kind, PNG too, sorted by name",
       {true, true, true, true},
       {p + "a.jpg", p + "b.JPG", p + "c.Png", p + "D.png", p + "e.bmp", p + "F.GIF", p + "g.gif"}},
      {"only GIF", {false, false, true, false}, {p + "F.GIF", p + "g.gif"}},
      {"only PNG", {false, false, false, true}, {p + "c.Png", p + "D.png"}},
      {"JPG and BMP", {true, true, false, false}, {p + "a.jpg", p + "b.JPG", p + "e.bmp"}},
      {"nothing chosen", {false, false, false, false}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AddFolderFiles(folder, c.ext), c.files);
    // A trailing separator changes nothing.
    EXPECT_EQ(AddFolderFiles(folder + "/", c.ext), c.files);
  }
  // An empty folder name and a folder that does not exist both give an empty list, not an error.
  EXPECT_TRUE(AddFolderFiles("", {}).empty());
  EXPECT_TRUE(AddFolderFiles(Path("missing").toStdString(), {}).empty());
}

TEST_F(FrameDialogsTest, AddFolderKeepsItsFolderAndExtensionsInTheSettings) {
  const std::string folder = PictureFolder();
  {
    TfmAddFolder fm;
    EXPECT_EQ(fm.windowTitle(), "Add Folder");
    EXPECT_TRUE(fm.edDir->isReadOnly());
    for (QCheckBox* b : {fm.cbJPG, fm.cbBMP, fm.cbGIF, fm.cbPNG}) EXPECT_TRUE(b->isChecked());  // nothing stored yet
    // Stands in for the folder dialog. It is taken away again after the click because it refers to
    // locals of this test.
    SetFolderChooser([&](const std::string&, const std::string& start) -> std::optional<std::string> {
      EXPECT_EQ(start, "");
      return folder;
    });
    fm.btnBrowse->click();
    SetFolderChooser(nullptr);
    EXPECT_EQ(fm.edDir->text().toStdString(), folder);
    fm.cbJPG->setChecked(false);
    fm.cbBMP->setChecked(false);
    fm.cbPNG->setChecked(false);
    fm.btnOK->click();
    EXPECT_EQ(fm.result(), QDialog::Accepted);
    EXPECT_EQ(fm.Files, (TStrings{folder + "/F.GIF", folder + "/g.gif"}));
  }
  // The stored numbers are the reverse of the ticks: 1 means left out and 0 means taken. JPG was
  // unticked and gives 1, GIF stayed ticked and gives 0. The -1 would show that nothing was
  // stored.
  EXPECT_EQ(ReadRegInteger("AddFolderJPG", -1), 1);
  EXPECT_EQ(ReadRegInteger("AddFolderBMP", -1), 1);
  EXPECT_EQ(ReadRegInteger("AddFolderGIF", -1), 0);
  EXPECT_EQ(ReadRegInteger("AddFolderPNG", -1), 1);
  EXPECT_EQ(ReadRegString("AddFolderDir", ""), folder);
  // A second dialog, made after the first one is gone, has just the settings to start from.
  TfmAddFolder again;
  EXPECT_EQ(again.edDir->text().toStdString(), folder);
  EXPECT_FALSE(again.cbJPG->isChecked());
  EXPECT_FALSE(again.cbBMP->isChecked());
  EXPECT_TRUE(again.cbGIF->isChecked());
  EXPECT_FALSE(again.cbPNG->isChecked());
}

TEST_F(FrameDialogsTest, AddFolderWithoutAFolderChangesNothing) {
  // 1 means the kind is left out, so the box starts unticked.
  WriteRegInteger("AddFolderGIF", 1);
  TfmAddFolder fm;
  EXPECT_FALSE(fm.cbGIF->isChecked());
  fm.cbGIF->setChecked(true);
  fm.btnOK->click();
  EXPECT_EQ(fm.result(), QDialog::Accepted);
  EXPECT_TRUE(fm.Files.empty());
  // GIF was ticked before OK, which would store 0. It is still 1 because without a folder OK
  // stores nothing, and the folder setting is not made either.
  EXPECT_EQ(ReadRegInteger("AddFolderGIF", -1), 1);
  EXPECT_EQ(ReadRegString("AddFolderDir", "none"), "none");
}

TEST_F(FrameDialogsTest, AddFrameStartsWithItsDefaults) {
  TfmAddFrame fm;
  EXPECT_EQ(fm.windowTitle(), "Add Picture to Frame");
  EXPECT_EQ(fm.edDelay->text(), "20");
  EXPECT_EQ(fm.RGPosition->Count(), 4);
  EXPECT_EQ(fm.RGPosition->ItemIndex(), 0);
  EXPECT_EQ(fm.RGPosition->Button(3)->text(), "Stretch Left");
  EXPECT_EQ(fm.RGSpace->ItemIndex(), 1);
  EXPECT_EQ(fm.Shape1->Colour(), clBlack);
  EXPECT_EQ(fm.FileListBox->count(), 0);
  // isHidden is asked because the dialog itself is not shown, and isVisible would be false for its
  // widgets in either case.
  EXPECT_TRUE(fm.Bevel1->isHidden());
}

TEST_F(FrameDialogsTest, AddFileAddsTheChosenFilesSortedAndKeepsTheirFolder) {
  TfmAddFrame fm;
  QString askedFolder, askedFilter;
  fm.askFiles = [&](QWidget*, const QString& folder, const QString& filter) {
    askedFolder = folder;
    askedFilter = filter;
    // Handed over out of order. The expected order ignores case, so Walk1 comes before walk2, and
    // idle before both.
    return QStringList{Path("in/walk2.bmp"), Path("in/Walk1.bmp"), Path("in/idle.png")};
  };
  WriteRegString("FrameDir", "/start");
  fm.btnAddFileClick();
  EXPECT_EQ(askedFolder, "/start");
  // The patterns come in capitals and in small letters, because file dialogs on some systems match
  // names by case.
  EXPECT_TRUE(askedFilter.startsWith("All supported picture (*.BMP *.JPG *.GIF *.AVI *.PNG *.bmp"));
  EXPECT_TRUE(askedFilter.endsWith(";;PNG Files (*.PNG *.png)"));
  EXPECT_EQ(fm.Files(), (TStrings{Path("in/idle.png").toStdString(), Path("in/Walk1.bmp").toStdString(),
                                  Path("in/walk2.bmp").toStdString()}));
  // The row shows the name without its folder, while Files() gives the full path.
  EXPECT_EQ(fm.FileListBox->item(0)->text(), "idle.png");
  EXPECT_EQ(ReadRegString("FrameDir", ""), Path("in").toStdString());
  // A cancelled dialog adds nothing and keeps the folder.
  fm.askFiles = [](QWidget*, const QString&, const QString&) { return QStringList(); };
  fm.btnAddFileClick();
  EXPECT_EQ(fm.FileListBox->count(), 3);
  EXPECT_EQ(ReadRegString("FrameDir", ""), Path("in").toStdString());
}

TEST_F(FrameDialogsTest, AddFrameListMovesRemovesClearsAndSorts) {
  TfmAddFrame fm;
  fm.AddFiles({"/p/c.bmp", "/p/A.bmp", "/p/b.bmp"});
  // The steps share one list, and a step starts from what the one before it left. They cannot be
  // reordered without new expected values.
  const struct {
    const char* name;
    int select;
    // A pointer to a member, so a row of the table can name its button before the loop applies it
    // to fm.
    QPushButton* TfmAddFrame::*button;
    TStrings files;
    int selected;
  } steps[] = {
      {"up on the first row changes nothing", 0, &TfmAddFrame::btnUp, {"/p/c.bmp", "/p/A.bmp", "/p/b.bmp"}, 0},
      {"down moves the row and its selection", 0, &TfmAddFrame::btnDown, {"/p/A.bmp", "/p/c.bmp", "/p/b.bmp"}, 1},
      {"down on the last row changes nothing", 2, &TfmAddFrame::btnDown, {"/p/A.bmp", "/p/c.bmp", "/p/b.bmp"}, 2},
      {"up moves the row and its selection", 2, &TfmAddFrame::btnUp, {"/p/A.bmp", "/p/b.bmp", "/p/c.bmp"}, 1},
      {"sort keeps the row index", 0, &TfmAddFrame::btnSort, {"/p/A.bmp", "/p/b.bmp", "/p/c.bmp"}, 0},
      {"remove drops the selected row", 1, &TfmAddFrame::btnRemove, {"/p/A.bmp", "/p/c.bmp"}, -1},
      {"clear empties the list", 0, &TfmAddFrame::btnClear, {}, -1},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    // The row is chosen anew for a step, so the selection left by the step before does not matter.
    // After remove and clear no row is selected, which is -1.
    fm.FileListBox->setCurrentRow(s.select);
    (fm.*s.button)->click();
    EXPECT_EQ(fm.Files(), s.files);
    EXPECT_EQ(fm.FileListBox->currentRow(), s.selected);
    // Shown names follow their full names.
    for (int i = 0; i < fm.FileListBox->count(); ++i)
      EXPECT_EQ("/p/" + fm.FileListBox->item(i)->text().toStdString(), s.files[size_t(i)]);
  }
  EXPECT_TRUE(fm.Bevel1->isHidden());
}

TEST_F(FrameDialogsTest, SortingIgnoresLetterCase) {
  TfmAddFrame fm;
  fm.AddFiles({"/p/b.bmp", "/p/B.bmp", "/p/a.bmp", "/p/C.bmp"});
  fm.FileListBox->setCurrentRow(3);
  fm.btnSort->click();
  // B.bmp and b.bmp are equal without case. The capital comes first although b.bmp was added
  // first, so the tie is not settled by the order of adding.
  EXPECT_EQ(fm.Files(), (TStrings{"/p/a.bmp", "/p/B.bmp", "/p/b.bmp", "/p/C.bmp"}));
  EXPECT_EQ(fm.FileListBox->currentRow(), 3);
}

TEST_F(FrameDialogsTest, SelectingARowShowsItsPictureOrNothingWhenItCannotBeRead) {
  // 80 x 40 is larger than the preview, so the picture has to be scaled down to a width of at most
  // 50.
  QImage image(80, 40, QImage::Format_RGB32);
  image.fill(Qt::red);
  const QString good = Path("good.png");
  ASSERT_TRUE(image.save(good));
  const QString bad = WriteFile("bad.png", "not a picture");
  TfmAddFrame fm;
  fm.AddFiles({good.toStdString(), bad.toStdString()});
  fm.FileListBox->setCurrentRow(0);
  EXPECT_FALSE(fm.Bevel1->isHidden());
  EXPECT_EQ(fm.FileListBox->toolTip(), good);
  ASSERT_FALSE(fm.Image1->pixmap().isNull());
  EXPECT_LE(fm.Image1->pixmap().width(), 50);
  fm.FileListBox->setCurrentRow(1);
  EXPECT_EQ(fm.FileListBox->toolTip(), bad);
  // The good picture was shown a moment ago, so this also checks that the old preview does not
  // stay up for a file that cannot be read.
  EXPECT_TRUE(fm.Image1->pixmap().isNull());
  EXPECT_EQ(fm.FileListBox->count(), 2);  // the file stays listed
}

TEST_F(FrameDialogsTest, AddFolderOfTheFrameDialogAppendsWhatItFound) {
  const std::string folder = PictureFolder();
  WriteRegString("AddFolderDir", folder);
  // 1 leaves a kind out. Nothing is stored for PNG, so that one alone starts ticked and just c.Png
  // and D.png are found.
  WriteRegInteger("AddFolderJPG", 1);
  WriteRegInteger("AddFolderBMP", 1);
  WriteRegInteger("AddFolderGIF", 1);
  TfmAddFrame fm;
  fm.AddFiles({"/first.bmp"});
  dialogs.modal = [](QDialog& d) {
    // A cast to a reference throws when the dialog has another type, so the test cannot go on with
    // the wrong one.
    auto& folderDialog = dynamic_cast<TfmAddFolder&>(d);
    EXPECT_TRUE(folderDialog.cbPNG->isChecked());
    // A real click is needed, because pressing OK is what looks for the files. The result is then
    // read from the dialog.
    folderDialog.btnOK->click();
    return d.result();
  };
  fm.btnAddFolderClick();
  EXPECT_EQ(fm.Files(), (TStrings{"/first.bmp", folder + "/c.Png", folder + "/D.png"}));
  dialogs.modal = [](QDialog&) { return int(QDialog::Rejected); };
  fm.btnAddFolderClick();
  EXPECT_EQ(fm.Files().size(), 3u);
}

TEST_F(FrameDialogsTest, TheFillColourComesFromTheColourDialog) {
  TfmAddFrame fm;
  // Answers for the colour dialog and gets the swatch's present colour. An empty answer, as in the
  // second hook, means cancelled and keeps the old one.
  fm.Shape1->askColour = [](TColor current) -> std::optional<TColor> {
    EXPECT_EQ(current, clBlack);
    return 0x00336699;
  };
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  // The same press is sent twice. Handling is finished when sendEvent returns, so the new colour
  // can be checked at once.
  QApplication::sendEvent(fm.Shape1, &press);
  EXPECT_EQ(fm.Shape1->Colour(), 0x00336699);
  fm.Shape1->askColour = [](TColor) -> std::optional<TColor> { return std::nullopt; };
  QApplication::sendEvent(fm.Shape1, &press);
  EXPECT_EQ(fm.Shape1->Colour(), 0x00336699);
}

TEST_F(FrameDialogsTest, AddUrlAsksForTheAddress) {
  TfmAddURL fm;
  EXPECT_EQ(fm.windowTitle(), "Add URL");
  fm.edURL->setText("http://example.org/");
  fm.btnOK->click();
  EXPECT_EQ(fm.result(), QDialog::Accepted);
  TfmAddURL cancelled;
  cancelled.btnCancel->click();
  EXPECT_EQ(cancelled.result(), QDialog::Rejected);
}

TEST_F(FrameDialogsTest, TheDialogsTranslateThemselvesWhenCreated) {
  WriteFile("language/nl.ini",
            "[Language]\r\nName=Nederlands\r\n[STRINGS]\r\nAdd URL=URL toevoegen\r\nAdd Folder=Map toevoegen\r\n"
            "Add Picture to Frame=Plaatje\r\nAdd a new animation's Event=Nieuwe animatie\r\n"
            "Resources Import=Invoer\r\nSelect Hotspot=Hete plek\r\nMovement Wizard=Beweging\r\n");
  // Must come before the dialogs are made, because they translate themselves when created.
  SetCurrentLanguageFile("nl.ini");
  EXPECT_EQ(TfmAddURL().windowTitle(), "URL toevoegen");
  EXPECT_EQ(TfmAddFolder().windowTitle(), "Map toevoegen");
  EXPECT_EQ(TfmAddFrame().windowTitle(), "Plaatje");
  EXPECT_EQ(TfmAddEvent().windowTitle(), "Nieuwe animatie");
  // These two were never translated.
  EXPECT_EQ(TfmResourcesImport().windowTitle(), "Resources Import");
  EXPECT_EQ(TfmSelectHotspot().windowTitle(), "Select Hotspot");
}

// ---- new animation ----

class AddEventTest : public FrameDialogsTest {
 protected:
  void SetUp() override {
    FrameDialogsTest::SetUp();
    plugins = std::make_unique<TKPFPlugins>("/nowhere");
    // The kinds are put in by hand, so the test does not depend on files in the plugins' folder.
    plugins->EventList = {{0, "Normal", ""}, {1, "Start up", ""}, {2, "Exit", ""}};
    fm = std::make_unique<TfmAddEvent>();
    fm->Plugins = plugins.get();
  }
  void Show(QStringList titles) {
    // The titles go in before the dialog is shown, because showing decides whether the project's
    // list can be used.
    fm->CBTitle->addItems(titles);
    fm->show();
  }
  // Declared before fm, so it is destroyed after it. The dialog keeps a bare pointer to it.
  std::unique_ptr<TKPFPlugins> plugins;
  std::unique_ptr<TfmAddEvent> fm;
};

TEST_F(AddEventTest, ShowingStartsWithTheFileAndTheFirstEventKind) {
  Show({"Idle", "Walk"});
  EXPECT_TRUE(fm->edFilename->text().isEmpty());
  EXPECT_FALSE(fm->btnOK->isEnabled());
  EXPECT_FALSE(fm->CBUseImage->isChecked());
  EXPECT_TRUE(fm->CBUseImage->isEnabled());
  EXPECT_FALSE(fm->CBTitle->isEnabled());
  // The list has two titles, yet none is chosen while the dialog asks for a file.
  EXPECT_EQ(fm->CBTitle->currentIndex(), -1);
  ASSERT_EQ(fm->RGEventType->Count(), 3);
  EXPECT_EQ(fm->RGEventType->Button(2)->text(), "Exit");
  EXPECT_EQ(fm->RGEventType->ItemIndex(), 0);
}

TEST_F(AddEventTest, OkNeedsAFileThatExistsOrAChosenAnimation) {
  Show({"Idle"});
  const QString file = WriteFile("walk.gif", "GIF89a");
  const struct {
    // Path("") is the test's own folder. It exists but is not a file, so OK stays off as it does
    // for a name that is not there.
    QString name;
    bool ok;
  } names[] = {{"", false}, {Path("missing.gif"), false}, {Path(""), false}, {file, true}};
  for (const auto& n : names) {
    fm->edFilename->setText(n.name);
    EXPECT_EQ(fm->btnOK->isEnabled(), n.ok) << n.name.toStdString();
  }
  fm->edFilename->clear();
  // The file name is empty at this point, so OK comes on through the chosen animation alone.
  // Ticking the box picks the first title.
  fm->CBUseImage->click();
  EXPECT_TRUE(fm->CBTitle->isEnabled());
  EXPECT_FALSE(fm->edFilename->isEnabled());
  EXPECT_EQ(fm->CBTitle->currentIndex(), 0);
  EXPECT_TRUE(fm->btnOK->isEnabled());
  fm->CBUseImage->click();
  EXPECT_FALSE(fm->CBTitle->isEnabled());
  EXPECT_TRUE(fm->edFilename->isEnabled());
  EXPECT_FALSE(fm->btnOK->isEnabled());  // back to a file, which is still missing
}

TEST_F(AddEventTest, WithoutAnimationsTheProjectsListCannotBeUsed) {
  Show({});
  EXPECT_FALSE(fm->CBUseImage->isEnabled());
}

TEST_F(AddEventTest, TheFileButtonUsesThePictureFolder) {
  Show({});
  const QString file = WriteFile("anims/jump.gif", "GIF89a");
  // The same setting that the Add Picture to Frame dialog uses, so both dialogs start in the
  // folder last used by either.
  WriteRegString("FrameDir", "/old");
  QString asked;
  fm->askFile = [&](QWidget*, const QString& folder, const QString& filter) {
    asked = folder;
    EXPECT_TRUE(filter.endsWith(";;PNG Files (*.PNG *.png)"));
    return file;
  };
  fm->btnBrowse->click();
  EXPECT_EQ(asked, "/old");
  EXPECT_EQ(fm->edFilename->text(), file);
  EXPECT_TRUE(fm->btnOK->isEnabled());
  EXPECT_EQ(ReadRegString("FrameDir", ""), Path("anims").toStdString());
}

// ---- Global Setting ----

TRVBitmapPtr Picture(uint16_t w, uint16_t h, const std::vector<uint32_t>& pixels, bool transparent, uint32_t key) {
  auto p = std::make_shared<TRVBitmap>();
  p->Width = w;
  p->Height = h;
  // The pixels are given row by row, w * h of them, after the size has been set.
  p->SetPixels(pixels);
  p->Transparent = transparent;
  // The bitmap keeps its key as a pixel value, while a frame keeps it as a colour made by
  // PixelToColor.
  p->TransparentColor = key;
  // One frame uses the picture. State() lists this count, so an undo that left a wrong number of
  // uses would be seen.
  p->RefCount = 1;
  return p;
}

// A main window with a project: animation "Walk" of two 3 x 2 frames with a key-colour
// border column and one more animation that nothing touches.
class GlobalSettingTest : public test::EditorFixture {
 public:
  // Opaque magenta in pixel form, with the alpha in the top byte.
  static constexpr uint32_t kKey = 0xFFFF00FFu;
  void SetUp() override {
    EditorFixture::SetUp();
    Build();
  }
  // A fresh window and project.
  void Build() {
    // The old window goes before the new one is made. A plain assignment would build the new
    // window first and have two alive for a moment.
    window.reset();
    window = std::make_unique<TfmTuvo>(QStringList());
    // A bare pointer that is set anew by each Build. The fixture deletes the window and not the
    // project, so project is not to be used after window.reset().
    project = new TfmProject(Path("p.kpf"));
    window->AddProjectWindow(project);
    TKPFEditor& e = project->Project();
    // Counts the notification and passes it on, so the window still reacts, for example by
    // enabling undo.
    e.OnCommand = [this](const void* sender, uint8_t code, const CommandParam& a, const CommandParam& b) {
      ++notifications;
      window->EditorNotify(sender, code, a, b);
    };
    for (int i = 0; i < 2; ++i) {
      auto a = NewTuvoEvent();
      a->Id = i + 1;
      a->Name = i == 0 ? "Walk" : "Idle";
      a->Width = 3;
      a->Height = 2;
      for (int f = 0; f < 2; ++f) {
        auto frame = NewTuvoFrame();
        // A colour of its own for each frame: Walk has 0x10 and 0x20, Idle has 0x11 and 0x21.
        const uint32_t c = 0xFF000000u | uint32_t(0x10 * (f + 1) + i);
        // The rows are c, blue, key and c, c, key. The single blue pixel at 1, 0 makes a flip
        // visible in either direction, and the key-colour column on the right is what a trim can
        // take away.
        frame->Picture = Picture(3, 2, {c, 0xFF0000FFu, kKey, c, c, kKey}, true, kKey);
        frame->Transparent = 1;
        frame->TransparentColor = PixelToColor(kKey);
        frame->Delay = 12;
        // The pool and the frame share one picture object and do not hold two copies.
        e.ImagePool.push_back(frame->Picture);
        a->Frames.push_back(std::move(frame));
      }
      e.Animations.push_back(std::move(a));
    }
    // Ids 1 and 2 are taken by the loop above.
    e.NextAnimationId = 3;
    project->ShowProject();
    // Makes Walk the current animation, the one the command works on.
    e.ExecuteCommand(ecSelectAnimation, TEditArgs(e.AnimationIndexById(1)));
    // Cleared after the setup, so a later true comes from the command. The count of notifications
    // is set back last for the same reason.
    e.Modified = false;
    project->Undo() = UndoRecord();
    project->Undo().kind = 7;  // something the command must not leave behind
    notifications = 0;
  }
  void TearDown() override {
    // The window goes before the fixture it was built on is taken down.
    window.reset();
    EditorFixture::TearDown();
  }
  TKPFEditor& E() { return project->Project(); }
  // Every animation's size and every frame's properties and pixels (a trim gives
  // new pool pictures, so the pool's order may differ after an undo).
  std::string State() {
    std::string out;
    for (const auto& a : E().Animations) {
      out += a->Name + " " + std::to_string(a->Width) + "x" + std::to_string(a->Height) + ":";
      for (const auto& f : a->Frames) {
        out += " d" + std::to_string(f->Delay) + " t" + std::to_string(f->Transparent) + " k" +
               std::to_string(f->TransparentColor) + " @" + std::to_string(f->X) + "," + std::to_string(f->Y);
        // A frame without a picture is listed with its properties alone.
        if (!f->Picture) continue;
        out += " pt" + std::to_string(f->Picture->Transparent) + " r" + std::to_string(f->Picture->RefCount) + " [";
        for (int y = 0; y < f->Picture->Height; ++y)
          for (int x = 0; x < f->Picture->Width; ++x) out += std::to_string(f->Picture->GetPixel(x, y)) + " ";
        out += "]";
      }
      out += "\n";
    }
    return out;
  }
  // Looked up by id at each call, so it finds the animation again after a command or an undo has
  // changed the list.
  TTuvoEvent& Walk() { return *E().AnimationById(1); }
  TTuvoEvent& Idle() { return *E().AnimationById(2); }

  std::unique_ptr<TfmTuvo> window;
  TfmProject* project = nullptr;
  int notifications = 0;
};

TEST_F(GlobalSettingTest, TheDialogStartsClearedAtEveryActivation) {
  TfmGlobalSetting fm;
  // Changed before the dialog is shown, so the checks below prove that showing sets the box and
  // its text back.
  fm.CBTrim->setChecked(true);
  fm.CBSetPosition->setText("x");
  fm.show();
  EXPECT_EQ(fm.windowTitle(), "Global Setting");
  for (QCheckBox* b : {fm.CBSetDelay, fm.CBNotrans, fm.CBTrim, fm.CBSetPosition}) EXPECT_FALSE(b->isChecked());
  EXPECT_EQ(fm.CBSetPosition->text(), "Flip animation");
  ASSERT_EQ(fm.CBPosition->count(), 2);
  EXPECT_EQ(fm.CBPosition->itemText(1), "Vertical");
  EXPECT_EQ(fm.edNewDelay->value(), 15);
  // The delay and the direction can be edited once their own box is ticked.
  EXPECT_FALSE(fm.edNewDelay->isEnabled());
  EXPECT_FALSE(fm.CBPosition->isEnabled());
  fm.CBSetDelay->setChecked(true);
  EXPECT_TRUE(fm.edNewDelay->isEnabled());
  fm.CBSetPosition->setChecked(true);
  EXPECT_TRUE(fm.CBPosition->isEnabled());
}

TEST_F(GlobalSettingTest, TheDialogTranslatesItselfAtEveryActivation) {
  WriteFile("language/nl.ini", "[Language]\r\nName=Nederlands\r\n[STRINGS]\r\nFlip animation=Spiegelen\r\n"
                                "Vertical=Verticaal\r\n");
  SetCurrentLanguageFile("nl.ini");
  TfmGlobalSetting fm;
  fm.show();
  EXPECT_EQ(fm.CBSetPosition->text(), "Spiegelen");
  // Shown a second time, the dialog starts again from the English texts, so the translation must
  // come out the same.
  fm.hide();
  fm.show();
  EXPECT_EQ(fm.CBSetPosition->text(), "Spiegelen");
  EXPECT_EQ(fm.CBPosition->itemText(1), "Verticaal");
}

// fill makes the user's choices in the open dialog. check looks at Walk after OK and before the
// undo.
struct GlobalCase {
  const char* name;
  std::function<void(TfmGlobalSetting&)> fill;
  std::function<void(GlobalSettingTest&)> check;
};

TEST_F(GlobalSettingTest, OkChangesTheCurrentAnimationThroughTheEditCommands) {
  const GlobalCase cases[] = {
      {"only a new delay of 30",
       [](TfmGlobalSetting& d) {
         d.CBSetDelay->setChecked(true);
         d.edNewDelay->setValue(30);
       },
       [](GlobalSettingTest& t) {
         for (const auto& f : t.Walk().Frames) EXPECT_EQ(f->Delay, 30);
         // A new delay must leave the transparency as it was.
         EXPECT_TRUE(t.Walk().Frames[0]->Transparent);
       }},
      {"no transparency",
       [](TfmGlobalSetting& d) { d.CBNotrans->setChecked(true); },
       [](GlobalSettingTest& t) {
         for (const auto& f : t.Walk().Frames) {
           EXPECT_EQ(f->Transparent, 0);
           EXPECT_FALSE(f->Picture->Transparent);
           EXPECT_EQ(f->Picture->GetPixel(2, 0), kKey);  // the pixels stay
           EXPECT_EQ(f->Delay, 12);
         }
       }},
      {"flip left-right",
       [](TfmGlobalSetting& d) {
         d.CBSetPosition->setChecked(true);
         d.CBPosition->setCurrentIndex(0);
       },
       [](GlobalSettingTest& t) {
         // Row 0 goes from c, blue, key to key, blue, c. The middle pixel stays where it is, and c
         // is 0xFF000010 in Walk's first frame.
         EXPECT_EQ(t.Walk().Frames[0]->Picture->GetPixel(0, 0), kKey);
         EXPECT_EQ(t.Walk().Frames[0]->Picture->GetPixel(1, 0), 0xFF0000FFu);
         EXPECT_EQ(t.Walk().Frames[0]->Picture->GetPixel(2, 0), 0xFF000010u);
       }},
      {"flip top-bottom",
       [](TfmGlobalSetting& d) {
         d.CBSetPosition->setChecked(true);
         d.CBPosition->setCurrentIndex(1);
       },
       [](GlobalSettingTest& t) {
         // The rows change places, so the blue pixel goes from 1, 0 down to 1, 1 and the c that
         // was below it comes up.
         EXPECT_EQ(t.Walk().Frames[0]->Picture->GetPixel(1, 0), 0xFF000010u);
         EXPECT_EQ(t.Walk().Frames[0]->Picture->GetPixel(1, 1), 0xFF0000FFu);
       }},
      {"trim drops the key-colour column",
       [](TfmGlobalSetting& d) { d.CBTrim->setChecked(true); },
       [](GlobalSettingTest& t) {
         // The key-colour column goes, and both the picture and the animation shrink from 3 to 2.
         EXPECT_EQ(t.Walk().Width, 2);
         EXPECT_EQ(t.Walk().Frames[0]->Picture->Width, 2);
       }},
  };
  for (const GlobalCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new project for each case, so no case sees the changes or the undo record of the one
    // before.
    Build();
    ASSERT_EQ(E().CurrentAnimation(), &Walk());
    dialogs.modal = [&](QDialog& d) {
      // Shown before the choices are made, because showing the dialog clears its boxes.
      d.show();
      c.fill(dynamic_cast<TfmGlobalSetting&>(d));
      return int(QDialog::Accepted);
    };
    const std::string before = State();
    ASSERT_TRUE(RunGlobalSetting(*project, window.get()));
    c.check(*this);
    // The record of kind 7 planted by Build has been replaced. The kind is the same whichever
    // change was chosen.
    EXPECT_EQ(project->Undo().kind, 28);
    EXPECT_TRUE(window->actUndo->isEnabled());
    EXPECT_TRUE(E().Modified);
    // A case changes two frames, and still the window hears of it once.
    EXPECT_EQ(notifications, 1);  // one batch, one notification
    // Idle has the same kind of frames, so a command that ran over the whole project would show up
    // here.
    for (const auto& f : Idle().Frames) {
      EXPECT_EQ(f->Delay, 12);
      EXPECT_TRUE(f->Transparent);
    }
    EXPECT_EQ(Idle().Width, 3);
    // One undo gives the project back as it was.
    project->PUUndoClick();
    EXPECT_EQ(State(), before);
    // The undo has used up the record, so a second undo has nothing to go back to.
    EXPECT_EQ(project->Undo().kind, 0);
  }
}

TEST_F(GlobalSettingTest, CancelChangesNothing) {
  dialogs.modal = [](QDialog& d) {
    d.show();
    auto& g = dynamic_cast<TfmGlobalSetting&>(d);
    g.CBSetDelay->setChecked(true);
    g.CBTrim->setChecked(true);
    g.CBNotrans->setChecked(true);
    return int(QDialog::Rejected);
  };
  EXPECT_FALSE(RunGlobalSetting(*project, window.get()));
  EXPECT_FALSE(E().Modified);
  EXPECT_EQ(notifications, 0);
  EXPECT_EQ(Walk().Frames[0]->Delay, 12);
  EXPECT_EQ(Walk().Width, 3);
  // Still the record from Build, so a cancel does not touch the undo either.
  EXPECT_EQ(project->Undo().kind, 7);
}

TEST_F(GlobalSettingTest, ADelayTheFramesCannotHoldIsRefusedFrameByFrame) {
  dialogs.modal = [](QDialog& d) {
    auto& g = dynamic_cast<TfmGlobalSetting&>(d);
    g.CBSetDelay->setChecked(true);
    g.edNewDelay->setValue(70000);
    return int(QDialog::Accepted);
  };
  // The dialog was accepted, so the command returns true although no frame took the delay. Since
  // nothing changed, the project does not count as modified.
  EXPECT_TRUE(RunGlobalSetting(*project, window.get()));
  for (const auto& f : Walk().Frames) EXPECT_EQ(f->Delay, 12);
  EXPECT_FALSE(E().Modified);
}

TEST_F(GlobalSettingTest, WithoutACurrentAnimationNothingOpens) {
  // No animation is current, so the command must return before it makes a dialog. opened counts
  // whether one was run.
  E().CurrentIndex = -1;
  int opened = 0;
  dialogs.modal = [&](QDialog&) {
    ++opened;
    return int(QDialog::Accepted);
  };
  EXPECT_FALSE(RunGlobalSetting(*project, window.get()));
  EXPECT_EQ(opened, 0);
}

// ---- hotspot and resources import ----

TEST_F(FrameDialogsTest, TheHotspotDialogShowsTheCursorAndPicksPixels) {
  TRVCursorList cursors;
  TRVCursorItem& cursor = cursors.Add();
  QImage picture(32, 32, QImage::Format_RGB32);
  picture.fill(qRgb(10, 20, 30));
  picture.setPixel(31, 0, qRgb(200, 100, 50));
  cursor.SetBitmap(picture);
  cursor.SetHotSpot(4, 5);
  // No key colour, so the box starts unticked and the swatch is hidden.
  cursor.SetTransparentColor(clColorNone);
  TfmSelectHotspot fm;
  int menus = 0;
  // Takes the place of the popup menu, which would wait for the user. The test then triggers the
  // menu's actions itself.
  fm.popupMenu = [&](QMenu* menu, const QPoint&) {
    EXPECT_EQ(menu, fm.PUSelect);
    ++menus;
  };
  fm.Fill(cursor);
  EXPECT_EQ(fm.edSpotx->value(), 4);
  EXPECT_EQ(fm.edSpotY->value(), 5);
  EXPECT_FALSE(fm.CBTransparent->isChecked());
  EXPECT_TRUE(fm.ShTransparent->isHidden());
  // The red cross around the hot spot.
  EXPECT_EQ(fm.Shown.pixel(2, 5), qRgb(255, 0, 0));
  EXPECT_EQ(fm.Shown.pixel(4, 7), qRgb(255, 0, 0));
  EXPECT_EQ(fm.Shown.pixel(1, 5), qRgb(10, 20, 30));
  EXPECT_EQ(fm.Shown.pixel(5, 6), qRgb(10, 20, 30));

  // The cursor is shown four times as large, so the click at 126, 1 is pixel 126 / 4 = 31 and 1 /
  // 4 = 0, the top right corner.
  fm.ImgCursorMouseDown(QPoint(31 * 4 + 2, 1));
  EXPECT_EQ(menus, 1);
  EXPECT_EQ(fm.ClickX, 31);
  EXPECT_EQ(fm.ClickY, 0);
  fm.SelectAsHotspot->trigger();
  EXPECT_EQ(fm.edSpotx->value(), 31);
  EXPECT_EQ(fm.edSpotY->value(), 0);
  // The left arm's end, 31 - 2. The right arm would leave the 32 pixel picture, so the cross is
  // cut off there.
  EXPECT_EQ(fm.Shown.pixel(29, 0), qRgb(255, 0, 0));

  fm.ImgCursorMouseDown(QPoint(0, 0));
  fm.SelectAsTransparent->trigger();
  EXPECT_TRUE(fm.CBTransparent->isChecked());
  EXPECT_FALSE(fm.ShTransparent->isHidden());
  // Pixel 0, 0 has red 10, green 20 and blue 30, and red goes into the lowest byte: 0A, then 14,
  // then 1E.
  EXPECT_EQ(fm.ShTransparent->Colour(), 0x001E140A);
  EXPECT_EQ(qAlpha(fm.Shown.pixel(10, 10)), 0);  // the key colour is see-through
}

TEST_F(FrameDialogsTest, TheHotspotDialogShowsACursorsKeyColour) {
  TRVCursorList cursors;
  TRVCursorItem& cursor = cursors.Add();
  QImage picture(32, 32, QImage::Format_RGB32);
  picture.fill(qRgb(1, 2, 3));
  cursor.SetBitmap(picture);
  // The picture's own colour, red 1, green 2 and blue 3, with red in the lowest byte.
  cursor.SetTransparentColor(0x00030201);
  TfmSelectHotspot fm;
  dialogs.modal = [](QDialog&) { return int(QDialog::Accepted); };
  // Execute fills the dialog from the cursor before running it, so there is no call to Fill here.
  EXPECT_EQ(fm.Execute(cursor), QDialog::Accepted);
  EXPECT_TRUE(fm.CBTransparent->isChecked());
  EXPECT_FALSE(fm.ShTransparent->isHidden());
  EXPECT_EQ(fm.ShTransparent->Colour(), 0x00030201);
}

TEST_F(FrameDialogsTest, ResourcesImportOffersBothKinds) {
  TfmResourcesImport fm;
  EXPECT_TRUE(fm.CBSounds->isChecked());
  EXPECT_TRUE(fm.CBAnimations->isChecked());
  // One kind alone is enough for OK to be accepted.
  fm.CBSounds->setChecked(false);
  fm.btnOK->click();
  EXPECT_EQ(fm.result(), QDialog::Accepted);
}

}  // namespace
}  // namespace tuvo
