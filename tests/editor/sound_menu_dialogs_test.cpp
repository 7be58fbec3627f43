// The sound, menu-item and playlist dialogs: what they show when filled, what the
// user's clicks do to their values, and what the assign dialog's OK does to the
// animations it was given.
#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "editor/dialogs/add_playlist.h"
#include "editor/dialogs/add_sound.h"
#include "editor/dialogs/assign_sound.h"
#include "editor/dialogs/new_menu.h"
#include "editor_test_support.h"
#include "model/kpf_editor.h"
#include "util/rv_bitmap.h"
#include "util/settings.h"

namespace tuvo {
namespace {

// Remembers the folder each file question started in.
struct FolderDialogs : test::FakeDialogs {
  // Grows by one entry for each file question, cancelled ones included, so folders[1] belongs to
  // the second question of the test.
  std::vector<QString> folders;
  QString AskFileName(QWidget* parent, FileQuestion kind, const QString& folder, const QString& filter) override {
    folders.push_back(folder);
    // The base class still gives the answer, so a test sets fileNames to decide what the user
    // picks and reads fileFilters for the filter.
    return FakeDialogs::AskFileName(parent, kind, folder, filter);
  }
};

// Fixture for the dialogs on their own. While a test runs, files is the installed dialog set, so a
// click on a browse button is answered from the test's values and opens no window.
class SoundMenuDialogsTest : public test::EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    // SetDialogs hands back the set that was installed before, and TearDown needs it to put that
    // set back.
    old = SetDialogs(&files);
  }
  void TearDown() override {
    // The global pointer must leave files before this fixture is destroyed, since files is a
    // member of it. The order mirrors SetUp: last installed, first taken out.
    SetDialogs(old);
    EditorFixture::TearDown();
  }
  QRadioButton* Radio(QGroupBox* group, int i) {
    // The buttons are found by object name, RGPlayProperties0 to RGPlayProperties3. For another
    // index findChild gives null, which the callers here do not check.
    return group->findChild<QRadioButton*>(QStringLiteral("RGPlayProperties%1").arg(i));
  }
  // Returns the index of the checked button, or -1 when none is checked, which is how a dialog
  // shows that no play mode is set.
  int CheckedRadio(QGroupBox* group) {
    for (int i = 0; i < 4; ++i)
      if (Radio(group, i)->isChecked()) return i;
    return -1;
  }
  FolderDialogs files;
  IDialogs* old = nullptr;
};

// ---- Add Sound -------------------------------------------------------------------

TEST_F(SoundMenuDialogsTest, AddSoundBrowsesFromSoundDirAndKeepsTheNewFolder) {
  // The setting is written before the click because the first question must start in it. Picking
  // music/Boing.WAV then stores that file's folder, and the second question must start there.
  WriteRegString("SoundDir", Path("old").toStdString());
  TfmAddSound fm;
  EXPECT_EQ(fm.windowTitle(), "Add Sound");
  // One name for two clicks: the first question uses it up, so the second one counts as cancelled.
  files.fileNames = {Path("music/Boing.WAV")};
  fm.SBAddSound->click();
  EXPECT_EQ(fm.edSoundName->text(), Path("music/Boing.WAV"));
  EXPECT_EQ(ReadRegString("SoundDir", ""), Path("music").toStdString());
  ASSERT_EQ(files.folders.size(), 1u);
  EXPECT_EQ(files.folders[0], Path("old"));
  // The filter reaches the file question in its "label|patterns" form; DialogFilter, tested at the
  // end, turns that form into Qt's.
  EXPECT_EQ(files.fileFilters[0].toStdString(), kSoundFileFilter);

  // A cancelled question changes neither the name nor the folder.
  fm.SBAddSound->click();
  EXPECT_EQ(fm.edSoundName->text(), Path("music/Boing.WAV"));
  EXPECT_EQ(ReadRegString("SoundDir", ""), Path("music").toStdString());
  EXPECT_EQ(files.folders[1], Path("music"));
}

TEST_F(SoundMenuDialogsTest, AddSoundTakesAProjectSoundFromTheListAndItsPlayMode) {
  TfmAddSound fm;
  fm.LBWavs->addItems({"beep.wav", "/snd/song.mid"});
  fm.SetPlayModeItem(0);
  fm.show();
  // The dialog has to be shown first so that the list is laid out and visualItemRect gives a real
  // place. The click goes to the viewport, since that is the widget of an item view that receives
  // mouse events.
  QTest::mouseClick(fm.LBWavs->viewport(), Qt::LeftButton, {}, fm.LBWavs->visualItemRect(fm.LBWavs->item(1)).center());
  EXPECT_EQ(fm.edSoundName->text(), "/snd/song.mid");
  Radio(fm.RGPlayProperties, 2)->click();
  EXPECT_EQ(fm.PlayModeItem(), 2);
  // Clicks on radio buttons cannot bring back the state with none checked, so -1 is tested as a
  // way of its own to reach it.
  fm.SetPlayModeItem(-1);
  EXPECT_EQ(fm.PlayModeItem(), -1);
  fm.btnOK->click();
  EXPECT_EQ(fm.result(), QDialog::Accepted);
}

TEST_F(SoundMenuDialogsTest, RemoveAsksAndClosesWithAbortWhateverTheAnswer) {
  for (UserAnswer answer : {UserAnswer::Yes, UserAnswer::No}) {
    ask.answer = answer;
    // The fixture's record of questions lasts over both turns of the loop; without this the second
    // turn would count two.
    ask.questions.clear();
    TfmAddSound fm;
    fm.edSoundName->setText("beep.wav");
    fm.btnRemove->click();
    // Yes and No close with the same result, so a caller tells them apart by the name: emptied
    // after Yes, kept after No.
    EXPECT_EQ(fm.result(), TfmAddSound::kRemoveResult);
    ASSERT_EQ(ask.questions.size(), 1u);
    EXPECT_EQ(ask.questions[0], "Remove Sound ?");
    EXPECT_EQ(fm.edSoundName->text(), answer == UserAnswer::Yes ? "" : "beep.wav");
  }
}

TEST_F(SoundMenuDialogsTest, TheDialogsAreTranslatedWhenMade) {
  // The keys are the English texts themselves, with the ampersand of "&Remove" as part of the key.
  // A changed caption in a dialog therefore needs the same change here.
  WriteFile("language/fr.ini",
            "[Language]\r\nName=Fr\r\n[STRINGS]\r\nAdd Sound=Ajouter un son\r\n&Remove=&Enlever\r\n"
            "Assign Sound=Attribuer\r\nNew Menu=Nouveau menu\r\nLoad Image=Charger\r\n"
            "Add/Edit Event Playlist=Liste\r\nPlay list randomly=Au hasard\r\nPlay once=Une fois\r\n");
  // The language must be current before the dialogs are made, because each one takes its texts
  // while it is being built.
  SetCurrentLanguageFile("fr.ini");
  TfmAddSound sound;
  EXPECT_EQ(sound.windowTitle(), "Ajouter un son");
  EXPECT_EQ(sound.btnRemove->text(), "&Enlever");
  EXPECT_EQ(Radio(sound.RGPlayProperties, 0)->text(), "Une fois");
  TfmAssignSound assign;
  EXPECT_EQ(assign.windowTitle(), "Attribuer");
  TfmNewMenu menu;
  EXPECT_EQ(menu.windowTitle(), "Nouveau menu");
  EXPECT_EQ(menu.btnLoadImage->text(), "Charger");
  TfmAddPlaylist playlist;
  EXPECT_EQ(playlist.windowTitle(), "Liste");
  EXPECT_EQ(playlist.CBPlayRandom->text(), "Au hasard");
}

// ---- Assign Sound ------------------------------------------------------------------

class AssignSoundTest : public SoundMenuDialogsTest {
 protected:
  // Idle: first frame plays sound 1 (mode 3) after sound 0; Walk: sound 0 only;
  // Empty: no frames; Run: sound 1 on its second frame only.
  void SetUp() override {
    SoundMenuDialogsTest::SetUp();
    // From the outside in, the braces are the frames, the sounds of one frame, and one sound as
    // index and mode. Idle thus has a first frame with sounds 0 and 1 and a second frame without
    // sounds.
    Add("Idle", {{{0, 1}, {1, 3}}, {}});
    Add("Walk", {{{0, 2}}});
    Add("Empty", {});
    Add("Run", {{}, {{1, 1}}});
  }
  void Add(const char* name, const std::vector<std::vector<std::pair<int32_t, uint8_t>>>& frames) {
    auto a = NewTuvoEvent();
    a->Name = name;
    for (const auto& refs : frames) {
      auto f = NewTuvoFrame();
      for (auto [index, mode] : refs) {
        auto s = NewTuvoSound();
        s->Index = index;
        s->Mode = mode;
        // The name follows from the index, so sound 1 carries the name that Open gives the dialog.
        s->FileName = index == 1 ? "boing.wav" : "beep.wav";
        f->Sounds.push_back(std::move(s));
      }
      a->Frames.push_back(std::move(f));
    }
    animations.push_back(std::move(a));
  }
  // Gives index and mode of the first frame's sounds in their order. It must not be called for
  // Empty, whose frame list has no front.
  std::vector<std::pair<int32_t, uint8_t>> First(int animation) {
    std::vector<std::pair<int32_t, uint8_t>> refs;
    for (const auto& s : animations[size_t(animation)]->Frames.front()->Sounds) refs.emplace_back(s->Index, s->Mode);
    return refs;
  }
  std::unique_ptr<TfmAssignSound> Open() {
    auto fm = std::make_unique<TfmAssignSound>();
    // Sound and animations are set before show, because showing is what fills the list and States
    // from them.
    fm->SetSound(1, "boing.wav");
    // The dialog gets plain pointers while the fixture keeps ownership. An OK therefore changes
    // these same objects, and First can read the outcome.
    for (const auto& a : animations) fm->Animations.push_back(a.get());
    fm->show();
    return fm;
  }
  TTuvoEventList animations;
};

TEST_F(AssignSoundTest, ShowsEveryAnimationWithItsAssignmentAndMode) {
  auto fm = Open();
  EXPECT_EQ(fm->lblSound->text(), "boing.wav");
  ASSERT_EQ(fm->CBAnimation->count(), 4);
  const char* names[] = {"Idle", "Walk", "Empty", "Run"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(fm->CBAnimation->item(i)->text(), names[i]);
  EXPECT_EQ(fm->CBAnimation->item(0)->checkState(), Qt::Checked);
  EXPECT_EQ(fm->CBAnimation->item(1)->checkState(), Qt::Unchecked);
  EXPECT_EQ(fm->CBAnimation->item(3)->checkState(), Qt::Unchecked) << "only the first frame counts";
  // An animation without frames is listed but cannot be given the sound.
  EXPECT_FALSE(fm->CBAnimation->item(2)->flags() & Qt::ItemIsUserCheckable);
  EXPECT_FALSE(fm->CBAnimation->item(2)->flags() & Qt::ItemIsEnabled);
  EXPECT_EQ(fm->CBAnimation->currentRow(), 0);
  // The button index is the stored mode less one: Idle plays sound 1 with mode 3, so button 2 is
  // checked.
  EXPECT_EQ(CheckedRadio(fm->RGPlayProperties), 2);
  fm->CBAnimation->setCurrentRow(1);
  // Walk does play something, sound 0 with mode 2, but the dialog is about sound 1, so no button
  // may be checked.
  EXPECT_EQ(CheckedRadio(fm->RGPlayProperties), -1);
  // One value for each row: the mode in the upper 16 bits and 1 in the lower ones if assigned.
  // Idle gives (3 << 16) + 1 = 196609; Run gives 0 because its sound is on the second frame.
  EXPECT_EQ(fm->States, (TSoundAssignStates{(3 << 16) + 1, 0, 0, 0}));
}

TEST_F(AssignSoundTest, OkChangesTheChosenSoundsReferencesOnly) {
  auto fm = Open();
  // Walk: checked without a mode takes "Play once", then "Continous Loop" is chosen.
  fm->CBAnimation->setCurrentRow(1);
  fm->CBAnimation->item(1)->setCheckState(Qt::Checked);
  EXPECT_EQ(CheckedRadio(fm->RGPlayProperties), 0);
  Radio(fm->RGPlayProperties, 2)->click();
  // Run: a mode chosen while unchecked keeps it unassigned.
  fm->CBAnimation->setCurrentRow(3);
  // Button 3 is mode 4. The lower half of Run's state stays 0, so the state becomes 4 << 16 and OK
  // must not add a sound.
  Radio(fm->RGPlayProperties, 3)->click();
  // Idle: unchecked.
  fm->CBAnimation->setCurrentRow(0);
  fm->CBAnimation->item(0)->setCheckState(Qt::Unchecked);
  // Unchecking Idle clears just the lower half and leaves mode 3 in place, while Walk now holds
  // mode 3 with the assigned mark. The lower half alone decides what OK writes.
  EXPECT_EQ(fm->States, (TSoundAssignStates{(3 << 16) + 0, (3 << 16) + 1, 0, 4 << 16}));
  fm->btnOK->click();
  EXPECT_EQ(fm->result(), QDialog::Accepted);
  EXPECT_EQ(First(0), (std::vector<std::pair<int32_t, uint8_t>>{{0, 1}})) << "sound 0 stays, sound 1 goes";
  EXPECT_EQ(First(1), (std::vector<std::pair<int32_t, uint8_t>>{{0, 2}, {1, 3}})) << "Walk's own sound stays first";
  // The new reference takes its file name from SetSound; Walk had no reference to sound 1 to copy
  // from.
  EXPECT_EQ(animations[1]->Frames[0]->Sounds[1]->FileName, "boing.wav");
  EXPECT_TRUE(animations[2]->Frames.empty());
  EXPECT_TRUE(First(3).empty());
  EXPECT_EQ(animations[3]->Frames[1]->Sounds.size(), 1u) << "a later frame is never touched";
}

TEST_F(AssignSoundTest, CancelChangesNothingAndAClickOnTheEmptyRowDoesNothing) {
  auto fm = Open();
  // Walk's new state exists in the dialog alone until OK, which is what the unchanged First(1)
  // after Cancel proves.
  fm->CBAnimation->item(1)->setCheckState(Qt::Checked);
  fm->CBAnimationClickCheck(2);  // as if the disabled row were toggled
  fm->CBAnimation->setCurrentRow(2);
  fm->SetPlayModeItem(1);
  // Neither the toggle nor the mode may be stored for a row without frames, because there is no
  // first frame that could take the sound.
  EXPECT_EQ(fm->States[2], 0);
  fm->btnCancel->click();
  EXPECT_EQ(fm->result(), QDialog::Rejected);
  EXPECT_EQ(First(0), (std::vector<std::pair<int32_t, uint8_t>>{{0, 1}, {1, 3}}));
  EXPECT_EQ(First(1), (std::vector<std::pair<int32_t, uint8_t>>{{0, 2}}));
}

TEST_F(AssignSoundTest, ShowingAgainStartsFromTheAnimations) {
  auto fm = Open();
  fm->CBAnimation->item(1)->setCheckState(Qt::Checked);
  // Showing again must clear the list and States before filling them; otherwise there would be 8
  // rows. The unconfirmed check on Walk is lost, as the animation itself has no sound 1.
  fm->hide();
  fm->show();
  EXPECT_EQ(fm->CBAnimation->count(), 4);
  EXPECT_EQ(fm->CBAnimation->item(1)->checkState(), Qt::Unchecked);
  EXPECT_EQ(fm->States.size(), 4u);
}

// ---- New Menu -----------------------------------------------------------------------

// A 4 x 2 GIF of two frames: the first all red, the second all blue. Each pixel is a
// clear code and a literal, so every code keeps 3 bits.
QByteArray TwoFrameGif() {
  QByteArray g("GIF89a");
  // GIF stores its 16-bit numbers with the low byte first, so 4 is written as 04 00.
  auto word = [&](int v) {
    g.append(char(v & 0xFF));
    g.append(char(v >> 8));
  };
  word(4);
  word(2);
  g.append(char(0x80));  // global colour table of 2 entries
  // The background colour index, followed by the pixel aspect ratio; 0 leaves the latter
  // unspecified.
  g.append(char(0));
  g.append(char(0));
  // The length is given because the colour bytes contain zeros, at which a plain C string would
  // end.
  g.append("\xFF\x00\x00\x00\x00\xFF", 6);
  for (int colour = 0; colour < 2; ++colour) {
    // Starts an image block: left, top, width and height follow, then a flag byte of 0 for no own
    // colour table and no interlacing.
    g.append(char(0x2C));
    word(0);
    word(0);
    word(4);
    word(2);
    g.append(char(0));
    // With a minimum size of 2 the codes start at 3 bits, 4 is the clear code and 5 the end code.
    g.append(char(2));  // LZW minimum code size
    QByteArray data;
    uint32_t bits = 0;
    int count = 0;
    // Packs codes from the lowest bit up and moves out whole bytes. For the first frame 4, 0, 4
    // give the bits 4 + (4 << 6) = 260 after 9 bits, so byte 04 goes out and one bit with value 1
    // stays.
    auto code = [&](int c) {
      bits |= uint32_t(c) << count;
      count += 3;
      while (count >= 8) {
        data.append(char(bits & 0xFF));
        bits >>= 8;
        count -= 8;
      }
    };
    for (int i = 0; i < 8; ++i) {
      // The clear code empties the decoder's table before each pixel, so the code width cannot
      // grow beyond the 3 bits used here.
      code(4);
      code(colour);
    }
    code(5);
    // Sixteen pixel codes and the end code make 51 bits: six full bytes and 3 bits left, which
    // need a seventh byte.
    if (count > 0) data.append(char(bits & 0xFF));
    // One length byte is enough, as 7 is far below the 255 bytes a GIF data block can hold; the
    // zero after the data ends the blocks.
    g.append(char(data.size()));
    g.append(data);
    g.append(char(0));
  }
  g.append(char(0x3B));
  return g;
}

class NewMenuTest : public SoundMenuDialogsTest {
 protected:
  // A 20 x 10 picture: left half red, right half blue, one green pixel at 0,0.
  QString PictureFile(const char* name, const char* format) {
    // Qt reads GIF files but cannot write them, so this format gets the 4 x 2 picture of
    // TwoFrameGif in place of the one drawn below.
    if (QByteArray(format) == "GIF") return WriteFile(QString::fromLatin1(name), TwoFrameGif());
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 0));
    for (int y = 0; y < 10; ++y)
      for (int x = 10; x < 20; ++x) image.setPixel(x, y, qRgb(0, 0, 255));
    image.setPixel(0, 0, qRgb(0, 255, 0));
    const QString p = Path(QString::fromLatin1(name));
    // QImage::save does not make missing folders.
    QDir().mkpath(QFileInfo(p).absolutePath());
    // An EXPECT, since gtest's ASSERT macros cannot be used in a function that returns a value.
    EXPECT_TRUE(image.save(p, format));
    return p;
  }
};

TEST_F(NewMenuTest, TheClickScriptIsShownAndChosenThroughTheChooser) {
  TKPFEditor editor;
  const int32_t hello = editor.AddScript("Hello", "", nullptr, 0);
  const int32_t bye = editor.AddScript("Bye", "", nullptr, 0);
  TfmNewMenu fm;
  fm.Editor = &editor;
  fm.show();
  EXPECT_EQ(fm.lblScriptName->text(), "[None]");
  // Without a chooser a click does nothing.
  fm.lblScriptNameClick();
  EXPECT_EQ(fm.ScriptId, -1);

  std::vector<int32_t> asked;
  int32_t answer = 0;
  // The tag goes both ways. Going in, 0 means no script and otherwise it is the current id plus 2;
  // coming back, 0 means cancelled, -1 none, and another value is the chosen id without the 2.
  fm.OnEditScriptRequest = [&](int32_t& tag) {
    asked.push_back(tag);
    tag = answer;
  };
  struct Step {
    const char* what;
    int32_t answer;
    int32_t asked;  // the Tag the chooser gets
    int32_t scriptId;
    const char* shown;
  };
  // The steps run on one dialog, each from the script the one before left, so their order matters.
  // The third asks with hello + 2 because the second chose hello.
  const Step steps[] = {
      {"cancelled while none: a new script was asked for", 0, 0, -1, "[None]"},
      {"a new script made", hello, 0, hello, "Hello"},
      {"choosing starts at the current script", bye, hello + 2, bye, "Bye"},
      {"cancelled keeps the script", 0, bye + 2, bye, "Bye"},
      {"none chosen", -1, bye + 2, -1, "[None]"},
  };
  for (const Step& s : steps) {
    answer = s.answer;
    QTest::mouseClick(fm.lblScriptName, Qt::LeftButton);
    // Stops the test here if the click asked nothing, as back() on an empty vector is undefined.
    ASSERT_FALSE(asked.empty()) << s.what;
    EXPECT_EQ(asked.back(), s.asked) << s.what;
    EXPECT_EQ(fm.ScriptId, s.scriptId) << s.what;
    EXPECT_EQ(fm.lblScriptName->text(), s.shown) << s.what;
  }
  // A script that no longer exists shows as none.
  fm.ScriptId = 999;
  // FormActivate looks the name up again from ScriptId, and 999 belongs to neither script.
  fm.FormActivate();
  EXPECT_EQ(fm.lblScriptName->text(), "[None]");
}

TEST_F(NewMenuTest, LoadImageTakesTheFirstPictureAt16x16AndKeepsFrameDir) {
  struct Case {
    const char* file;
    const char* format;
  };
  const Case cases[] = {{"pics/a.bmp", "BMP"}, {"pics/b.png", "PNG"}, {"pics/c.gif", "GIF"}, {"pics/d.jpg", "JPG"}};
  for (const Case& c : cases) {
    // Emptied for each format, so the folder found below was stored by this case and not by the
    // one before.
    WriteRegString("FrameDir", "");
    const QString file = PictureFile(c.file, c.format);
    TfmNewMenu fm;
    files.fileNames = {file};
    fm.btnLoadImage->click();
    // The sources are 20 x 10 and, for GIF, 4 x 2, so both shrinking and enlarging must end at 16
    // x 16.
    EXPECT_EQ(fm.Picture->Width, 16) << c.file;
    EXPECT_EQ(fm.Picture->Height, 16) << c.file;
    EXPECT_FALSE(fm.Picture->Empty()) << c.file;
    EXPECT_EQ(ReadRegString("FrameDir", ""), Path("pics").toStdString()) << c.file;
    EXPECT_FALSE(fm.Image32->pixmap().isNull()) << c.file;
  }
  EXPECT_TRUE(files.fileFilters.back().startsWith("All supported picture|*.BMP;*.JPG;*.GIF"));
  // A GIF gives its first frame only.
  TfmNewMenu gif;
  gif.LoadImage(PictureFile("pics/c.gif", "GIF"));
  // The first frame is red all over and the second blue all over, so a pixel in the middle tells
  // the frames apart however the picture was scaled.
  EXPECT_EQ(gif.Picture->GetPixelColor(8, 8), RGBColor(255, 0, 0));
}

TEST_F(NewMenuTest, AFileWithoutAPictureLeavesAnEmptyPictureAndFrameDir) {
  WriteRegString("FrameDir", "/kept");
  TfmNewMenu fm;
  // LoadImage stores the folder itself, so from here on FrameDir is pics and no longer /kept.
  fm.LoadImage(PictureFile("pics/a.bmp", "BMP"));
  ASSERT_FALSE(fm.Picture->Empty());
  const QString bad = WriteFile("junk/bad.bmp", "BM not a bitmap at all");
  files.fileNames = {bad};
  fm.btnLoadImage->click();
  // A failed load drops the picture loaded before, yet the folder of the bad file is not stored:
  // FrameDir stays pics and does not become junk.
  EXPECT_TRUE(fm.Picture->Empty());
  EXPECT_EQ(ReadRegString("FrameDir", ""), Path("pics").toStdString());
  // A cancelled question changes nothing.
  fm.LoadImage(PictureFile("pics/a.bmp", "BMP"));
  // The only file name was used up by the earlier click, so this question is cancelled and the
  // picture just loaded must survive.
  fm.btnLoadImage->click();
  EXPECT_FALSE(fm.Picture->Empty());
}

TEST_F(NewMenuTest, ALeftClickPicksTheKeyColourAndClearImageKeepsIt) {
  TfmNewMenu fm;
  fm.LoadImage(PictureFile("pics/a.bmp", "BMP"));
  fm.show();
  fm.CBTransparent->click();
  EXPECT_TRUE(fm.Picture->Transparent);
  const TColor blue = RGBColor(0, 0, 255);
  // A right click changes nothing.
  QTest::mouseClick(fm.Image32, Qt::RightButton, {}, QPoint(14, 8));
  // The key colour is still 0 from the start, which is black and not a colour of this picture.
  EXPECT_EQ(fm.KeyColor(), 0);
  // Scaled to 16 pixels, the blue right half starts at x = 8, so (14, 8) is blue and (3, 8) is
  // red.
  QTest::mouseClick(fm.Image32, Qt::LeftButton, {}, QPoint(14, 8));
  EXPECT_EQ(fm.KeyColor(), blue);
  EXPECT_EQ(fm.PNColor->palette().color(QPalette::Window), QColor(0, 0, 255));
  // The picture keeps its transparent colour in pixel form, so the TColor has to be converted
  // before comparing.
  EXPECT_EQ(fm.Picture->TransparentColor, ColorToPixel(blue));
  // Every blue pixel shows the checkerboard, the red ones stay.
  const QImage shown = fm.Image32->pixmap().toImage();
  // Tests just that blue is gone, because the colour of the checkerboard depends on the position.
  EXPECT_NE(QColor(shown.pixel(14, 8)), QColor(0, 0, 255));
  EXPECT_EQ(QColor(shown.pixel(3, 8)), QColor(255, 0, 0));

  fm.btnClearImage->click();
  EXPECT_TRUE(fm.Picture->Empty());
  EXPECT_EQ(fm.KeyColor(), blue);
  EXPECT_TRUE(fm.CBTransparent->isChecked());
  // A click on an empty picture picks nothing.
  QTest::mouseClick(fm.Image32, Qt::LeftButton, {}, QPoint(3, 3));
  EXPECT_EQ(fm.KeyColor(), blue);
}

// ---- Playlist ---------------------------------------------------------------------------

TEST_F(SoundMenuDialogsTest, PlaylistEntriesMoveInAndOutAndOkNeedsATitle) {
  TfmAddPlaylist fm;
  fm.edPlaylistTitle->setText("Playlist - 1");
  fm.LBAvail->addItems({"Walk", "Run", "<<Other>>"});
  fm.show();
  // An empty list alone does not disable OK. It does so after a removal has emptied it, as tested
  // further down.
  EXPECT_TRUE(fm.btnOK->isEnabled()) << "a titled playlist can be stored as it opens";
  // Nothing selected: nothing moves.
  fm.btnAdd->click();
  EXPECT_EQ(fm.LBSelected->count(), 0);
  fm.LBAvail->setCurrentRow(0);
  fm.btnAdd->click();
  // A second click with the same row adds the entry again: a playlist may hold duplicates.
  fm.btnAdd->click();
  fm.LBAvail->setCurrentRow(2);
  fm.btnAdd->click();
  ASSERT_EQ(fm.LBSelected->count(), 3);
  EXPECT_EQ(fm.LBSelected->item(0)->text(), "Walk");
  EXPECT_EQ(fm.LBSelected->item(1)->text(), "Walk");
  EXPECT_EQ(fm.LBSelected->item(2)->text(), "<<Other>>");
  EXPECT_EQ(fm.LBAvail->count(), 3) << "the offered entries stay";
  EXPECT_TRUE(fm.btnOK->isEnabled());

  // Without a title a playlist cannot be stored.
  fm.edPlaylistTitle->setText("  ");
  // Blanks do not count as a title.
  EXPECT_FALSE(fm.btnOK->isEnabled());
  fm.btnOK->click();
  EXPECT_EQ(fm.result(), 0) << "a disabled OK closes nothing";
  fm.edPlaylistTitle->setText("Dance");
  EXPECT_TRUE(fm.btnOK->isEnabled());

  for (int i = 0; i < 3; ++i) {
    // Row 0 is selected anew each time because the remaining entries move up after a removal.
    fm.LBSelected->setCurrentRow(0);
    fm.btnRemove->click();
  }
  EXPECT_EQ(fm.LBSelected->count(), 0);
  EXPECT_FALSE(fm.btnOK->isEnabled()) << "removing the last entry disables OK";
  fm.edPlaylistTitle->setText("Dance again");
  // Once the list was emptied by removing, a title no longer brings OK back; an entry has to be
  // added first.
  EXPECT_FALSE(fm.btnOK->isEnabled());
  fm.LBAvail->setCurrentRow(1);
  fm.btnAdd->click();
  EXPECT_TRUE(fm.btnOK->isEnabled());
  fm.btnOK->click();
  EXPECT_EQ(fm.result(), QDialog::Accepted);
}

TEST_F(SoundMenuDialogsTest, APlaylistWithoutATitleCannotBeOkdFromTheStart) {
  TfmAddPlaylist fm;
  fm.show();
  EXPECT_FALSE(fm.btnOK->isEnabled());
  EXPECT_EQ(fm.Reserved, 0);
  fm.edPlaylistTitle->setText("x");
  EXPECT_TRUE(fm.btnOK->isEnabled());
}

TEST_F(SoundMenuDialogsTest, FileFiltersWithSeveralPairsBecomeSeveralFilters) {
  // Lower-case copies follow the original patterns, since file names may be matched with regard to
  // case. Pairs are split at "|" and joined with ";;".
  EXPECT_EQ(DialogFilter("All supported picture|*.BMP;*.JPG|Bitmap files|*.BMP"),
            "All supported picture (*.BMP *.JPG *.bmp *.jpg);;Bitmap files (*.BMP *.bmp)");
  // Patterns that are the same in lower case are not repeated.
  EXPECT_EQ(DialogFilter("Plain Text File|*.txt|All File|*.*"), "Plain Text File (*.txt);;All File (*.*)");
  // The patterns in brackets at the end of the label are dropped, so they do not appear twice.
  EXPECT_EQ(DialogFilter("Deskling Project Files (*.KPF)|*.KPF"), "Deskling Project Files (*.KPF *.kpf)");
}

}  // namespace
}  // namespace tuvo
